// Streams of codes packed least significant bit first: stream bit p is bit p % 8 of byte
// p / 8. Both coders of the compressed tile data use them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rip {

static_assert(std::endian::native == std::endian::little, "the coders load little-endian words directly");

inline std::uint64_t LoadWord64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Writes codes of up to 25 bits into a destination of fixed capacity. Running out of room
// is remembered, not written past; Finish reports it.
class BitWriter {
 public:
  BitWriter(std::uint8_t* dst, std::size_t capacity) : dst_(dst), capacity_(capacity) {}

  // `value` holds no bits above `bits`.
  void Put(std::uint32_t value, int bits) {
    pending_ |= std::uint64_t{value} << filled_;
    filled_ += bits;
    if (filled_ >= 32) Spill();
  }

  std::uint64_t BitCount() const { return bytes_ * 8 + static_cast<std::uint64_t>(filled_); }

  // Writes out the pending bits, then zero bytes up to `total_bytes` in all; false when the
  // destination cannot hold them.
  bool Finish(std::uint64_t total_bytes) {
    if (overflow_ || total_bytes > capacity_ || total_bytes * 8 < BitCount()) return false;
    for (std::uint64_t at = bytes_; at < total_bytes; ++at) {
      const std::uint64_t shift = (at - bytes_) * 8;
      dst_[at] = shift < 64 ? static_cast<std::uint8_t>(pending_ >> shift) : 0;
    }
    return true;
  }

 private:
  void Spill() {
    if (bytes_ + 4 <= capacity_) {
      const auto low = static_cast<std::uint32_t>(pending_);
      std::memcpy(dst_ + bytes_, &low, 4);
    } else {
      overflow_ = true;
    }
    bytes_ += 4;
    pending_ >>= 32;
    filled_ -= 32;
  }

  std::uint8_t* dst_;
  std::size_t capacity_;
  std::uint64_t bytes_ = 0;  // bytes spilled (or that would have been)
  std::uint64_t pending_ = 0;
  int filled_ = 0;
  bool overflow_ = false;
};

// Reads codes of up to 25 bits from a source of fixed size. Bits past the end read as 0 and
// Overran() tells; a decoder checks it before it trusts what it read.
class BitReader {
 public:
  BitReader(const std::uint8_t* src, std::size_t size) : src_(src), size_(size) {}

  std::uint64_t Position() const { return position_; }
  bool Overran() const { return position_ > std::uint64_t{size_} * 8; }
  // Bits left before the end of the source (0 once past it).
  std::uint64_t BitsLeft() const { return Overran() ? 0 : std::uint64_t{size_} * 8 - position_; }

  // True when the next `bits` bits can be read with Fast().
  bool FastFor(std::uint64_t bits) const { return (position_ + bits) / 8 + 8 <= size_; }

  // At least 57 bits from the current position, lowest first; needs FastFor(0).
  std::uint64_t PeekFast() const { return LoadWord64(src_ + position_ / 8) >> (position_ % 8); }
  void Skip(std::uint64_t bits) { position_ += bits; }

  // Needs FastFor(bits) over all the bits read so.
  std::uint32_t Fast(int bits) {
    const std::uint64_t word = LoadWord64(src_ + position_ / 8) >> (position_ % 8);
    position_ += static_cast<unsigned>(bits);
    return static_cast<std::uint32_t>(word) & ((1u << bits) - 1);
  }

  std::uint32_t Read(int bits) {
    if (position_ / 8 + 8 <= size_) return Fast(bits);
    std::uint64_t word = 0;
    for (std::uint64_t at = position_ / 8, shift = 0; at < size_ && shift < 64; ++at, shift += 8) {
      word |= std::uint64_t{src_[at]} << shift;
    }
    word >>= position_ % 8;
    position_ += static_cast<unsigned>(bits);
    return static_cast<std::uint32_t>(word) & ((1u << bits) - 1);
  }

 private:
  const std::uint8_t* src_;
  std::size_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace rip
