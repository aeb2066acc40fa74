// Runs of 1-bit pixels, eight a byte, the first pixel in the most significant bit. A bit
// offset (0 to 7) names the first pixel's bit within the first byte; bits outside the run
// are never changed.
#pragma once

#include <cstdint>

namespace rip {

// Copies `count` pixels; the two rows may start at different bit offsets. The rows must not
// overlap unless they are the same row at the same offset.
void CopyBitRow(std::uint8_t* dst, int dst_bit_offset, const std::uint8_t* src, int src_bit_offset,
                std::uint32_t count) noexcept;

// Sets (value true) or clears `count` bits from the bit offset on.
void SetBitRun(std::uint8_t* row, int bit_offset, std::uint32_t count, bool value) noexcept;

// As SetBitRun, for only those pixels whose byte in `bytes` is not 0.
void SetBitsFromBytes(std::uint8_t* row, int bit_offset, const std::uint8_t* bytes, std::uint32_t count,
                      bool value) noexcept;

}  // namespace rip
