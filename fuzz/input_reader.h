// The arguments a fuzz target hands to the exports, drawn from its input bytes: mostly values
// near the small images the targets draw on, often the extremes a host may pass by mistake
// (the 32-bit limits, +-2^30, NaN and infinities, rectangles larger than any image), and now
// and then any value at all. Past the end of the input every value reads as 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/tasks.h"

namespace fuzz {

inline void Check(bool truth) {
  if (!truth) __builtin_trap();
}

// Starts the library once for the process, with every task on the calling thread. A worker
// first lent in the middle of an input registers its thread-local destructors then, and the
// leak check that follows such an input takes those records for a leak; on images this small
// lending threads costs more than it saves, too.
inline bool Start() {
  static const bool started =
      RIPInitialize() == 1 && MTSetThreadLimit(0, kThreadModeOversubscribe) == kTaskOk;
  return started;
}

// Every image type a host may name, with codes that name none.
inline constexpr IMAGETYPE kImageTypes[] = {
    kImageRgb24,           kImageCmyk32,   kImageGray8,           kImageBlackWhite1, kImageCreatePaletted8,
    kImageCreatePaletted4, kImagePaletted, kImageLab24,           kImageRgb48,       kImageCmyk64,
    kImageGray16,          kImageFloat32,  kImagePalettedShared8, kImageValue32,     kImageSoftMask8,
    IMAGETYPE(0),          IMAGETYPE(2),   IMAGETYPE(100)};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class T>
  T Raw() {
    T value{};
    const std::size_t n = size_ < sizeof value ? size_ : sizeof value;
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  std::uint8_t Byte() { return Raw<std::uint8_t>(); }
  bool Bit() { return Byte() & 1; }
  // One of the `count` entries of a table.
  template <class T, std::size_t count>
  T Pick(const T (&table)[count]) {
    return table[Byte() % count];
  }

  // A coordinate or length: around `near` (from -near / 4 to near * 5 / 4) most of the time,
  // else an extreme or any value.
  std::int32_t Int(std::int32_t near) {
    const std::uint8_t kind = Byte();
    if (kind < 176) {
      const std::int64_t span = std::int64_t(near) * 3 / 2 + 1;
      return std::int32_t(std::int64_t(Raw<std::uint16_t>() % span) - near / 4);
    }
    if (kind < 240) return Extreme();
    return Raw<std::int32_t>();
  }
  std::int32_t Extreme() {
    static constexpr std::int32_t kExtremes[] = {std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::min() + 1,
                                                 std::numeric_limits<std::int32_t>::max(),
                                                 std::numeric_limits<std::int32_t>::max() - 1,
                                                 1 << 30,
                                                 -(1 << 30),
                                                 (1 << 30) + 1,
                                                 -(1 << 30) - 1,
                                                 0,
                                                 -1,
                                                 1,
                                                 1 << 23,
                                                 -(1 << 23),
                                                 65536,
                                                 -65536,
                                                 1000000};
    return Pick(kExtremes);
  }
  // A value of a bounded range, for arguments whose extremes are known to be refused or
  // too slow to be worth a fuzzer's time: from -near / 4 to near * 5 / 4 only.
  std::int32_t Near(std::int32_t near) {
    const std::int64_t span = std::int64_t(near) * 3 / 2 + 1;
    return std::int32_t(std::int64_t(Raw<std::uint16_t>() % span) - near / 4);
  }

  double Real(double near) {
    const std::uint8_t kind = Byte();
    if (kind < 160) return (double(Raw<std::uint16_t>()) / 65535.0 * 1.5 - 0.25) * near;
    static constexpr double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          0.0,
                                          -0.0,
                                          1e300,
                                          -1e300,
                                          1e-300,
                                          std::numeric_limits<double>::denorm_min(),
                                          2147483648.0,
                                          -2147483649.0,
                                          1073741824.0};
    if (kind < 224) return Pick(kSpecial);
    return Raw<double>();
  }

  // A factor of a map: from -near / 4 to near * 5 / 4, or a value that is no usable factor
  // (NaN, infinite, zero, denormal), never a huge finite one whose result would be too large
  // to make.
  double Factor(double near) {
    static constexpr double kUnusable[] = {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           0.0,
                                           -0.0,
                                           std::numeric_limits<double>::denorm_min(),
                                           1e-300};
    if (Byte() < 200) return (double(Raw<std::uint16_t>()) / 65535.0 * 1.5 - 0.25) * near;
    return Pick(kUnusable);
  }

  // A rectangle {left, top, right, bottom} about an image of w x h: mostly inside or across
  // it, else with extreme or inverted corners.
  RRECT Rect(std::int32_t w, std::int32_t h) {
    if (Byte() < 200) {
      std::int32_t left = Near(w), right = Near(w), bottom = Near(h), top = Near(h);
      if (left > right) std::swap(left, right);
      if (bottom > top) std::swap(bottom, top);
      return RRECT{left, top, right, bottom};
    }
    return RRECT{Int(w), Int(h), Int(w), Int(h)};
  }
  // The same with every corner held near the image.
  RRECT NearRect(std::int32_t w, std::int32_t h) {
    std::int32_t left = Near(w), right = Near(w), bottom = Near(h), top = Near(h);
    if (Byte() < 230) {
      if (left > right) std::swap(left, right);
      if (bottom > top) std::swap(bottom, top);
    }
    return RRECT{left, top, right, bottom};
  }

  // A colour of any model and format: mostly well formed, now and then any bytes.
  CLR_COLORSPEC Color() {
    CLR_COLORSPEC color{};
    if (Byte() < 224) {
      static constexpr COLORMODEL kModels[] = {
          kColorModelRgb, kColorModelCmyk,        kColorModelGray,       kColorModelGray16,
          kColorModelLab, kColorModelRgb48,       kColorModelBlackWhite, kColorModelPaletteIndex,
          kColorModelHsb, kColorModelFourChannel, kColorModelNone};
      color.model = Pick(kModels);
      color.format = kColorSpecFormat;
      for (auto& b : color.components.bytes) b = Byte();
    } else {
      std::memcpy(&color, data_, size_ < sizeof color ? size_ : sizeof color);
      Raw<CLR_COLORSPEC>();
    }
    return color;
  }

  // A word of flags: mostly the named bits `named`, now and then any bits.
  std::uint32_t Flags(std::uint32_t named) {
    return Byte() < 240 ? Raw<std::uint32_t>() & named : Raw<std::uint32_t>();
  }

  std::size_t Left() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace fuzz
