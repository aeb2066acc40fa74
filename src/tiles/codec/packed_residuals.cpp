#include "tiles/codec/packed_residuals.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tiles/codec/bit_stream.h"

namespace rip {
namespace {

constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<std::uint8_t>(ResidualClass(static_cast<std::int8_t>(v)));
  return table;
}();

// The two forms differ in their sample, their group limit and how the header splits.
struct Form8 {
  static constexpr int kGroupLimit = 32;
  static constexpr int kCountBits = 5;
  static std::uint32_t Sample(const std::uint8_t* src, std::int64_t i) { return src[i]; }
  static int Class(std::uint32_t sample) { return kByteClass[sample]; }
  static void Store(std::uint8_t* dst, std::int64_t i, std::uint32_t v) {
    dst[i] = static_cast<std::uint8_t>(v);
  }
  // The byte at the final bit position counts, even when no bit of it is used.
  static std::uint64_t Length(std::uint64_t bits) { return bits / 8 + 1; }
};

struct Form16 {
  static constexpr int kGroupLimit = 16;
  static constexpr int kCountBits = 4;
  static std::uint32_t Sample(const std::uint8_t* src, std::int64_t i) {
    std::uint16_t v;
    std::memcpy(&v, src + 2 * i, 2);
    return v;
  }
  static int Class(std::uint32_t sample) { return ResidualClass(static_cast<std::int16_t>(sample)); }
  static void Store(std::uint8_t* dst, std::int64_t i, std::uint32_t v) {
    const auto word = static_cast<std::uint16_t>(v);
    std::memcpy(dst + 2 * i, &word, 2);
  }
  static std::uint64_t Length(std::uint64_t bits) { return (bits + 7) / 8; }
};

template <class Form>
std::int64_t Pack(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src, std::int64_t count) {
  BitWriter out(dst, capacity);
  std::int64_t i = 0;
  while (i < count) {
    // A group grows while one more value costs less than a header; a run of values much
    // narrower than the group, or the group limit, ends it.
    const std::int64_t start = i;
    int width = Form::Class(Form::Sample(src, i));
    int savings = 0;
    int n = 1;
    // The classes follow the noise of the pixels, so the step is worked out without
    // branches on them (a narrower value adds to the savings, any other clears them); only
    // the end of a group is a jump.
    for (++i; i < count && n < Form::kGroupLimit; ++i, ++n) {
      const int k = Form::Class(Form::Sample(src, i));
      const int d = k - width;
      const int next_savings = (savings - d) & (d >> 31);
      const bool wider_costs_more = (d > 0) & (n * d > 8);
      const bool narrow_run = (next_savings > 10) & (d <= -3);
      if (wider_costs_more | narrow_run) break;
      width = std::max(width, k);
      savings = next_savings;
    }
    out.Put(static_cast<std::uint32_t>(n - 1) | static_cast<std::uint32_t>(width) << Form::kCountBits, 8);
    if (width > 0) {
      const int bits = width + 1;
      const std::uint32_t mask = (1u << bits) - 1;
      for (std::int64_t k = start; k < start + n; ++k) out.Put(Form::Sample(src, k) & mask, bits);
    }
  }
  const std::uint64_t length = count > 0 ? Form::Length(out.BitCount()) : 0;
  if (!out.Finish(length)) return -1;
  return static_cast<std::int64_t>(length);
}

// Reads one group's values of `bits` bits each, sign-extended to the sample width.
template <class Form, bool kFast>
void UnpackValues(BitReader& in, std::uint8_t* dst, std::int64_t at, int n, int bits) {
  const int shift = 32 - bits;
  auto store = [&](int k, std::uint32_t raw) {
    Form::Store(dst, at + k, static_cast<std::uint32_t>(static_cast<std::int32_t>(raw << shift) >> shift));
  };
  if constexpr (kFast) {
    // One load serves as many values as its 57 bits hold.
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    const int per_load = 57 / bits;
    for (int k = 0; k < n;) {
      std::uint64_t word = in.PeekFast();
      const int take = std::min(n - k, per_load);
      for (int j = 0; j < take; ++j, word >>= bits) store(k + j, static_cast<std::uint32_t>(word & mask));
      in.Skip(static_cast<std::uint64_t>(take) * static_cast<unsigned>(bits));
      k += take;
    }
  } else {
    for (int k = 0; k < n; ++k) store(k, in.Read(bits));
  }
}

template <class Form>
bool Unpack(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src, std::size_t src_size) {
  constexpr int kMaxGroupBits = 8 + Form::kGroupLimit * 16;
  BitReader in(src, src_size);
  std::int64_t done = 0;
  while (done < count) {
    if (in.Overran()) return false;
    const bool fast = in.FastFor(kMaxGroupBits);
    const std::uint32_t header = fast ? in.Fast(8) : in.Read(8);
    const int n = static_cast<int>(header & ((1u << Form::kCountBits) - 1)) + 1;
    const int width = static_cast<int>(header >> Form::kCountBits);
    if (n > count - done) return false;  // an encoder of this count never writes such a group
    if (width == 0) {
      for (int k = 0; k < n; ++k) Form::Store(dst, done + k, 0);
    } else if (fast) {
      UnpackValues<Form, true>(in, dst, done, n, width + 1);
    } else {
      UnpackValues<Form, false>(in, dst, done, n, width + 1);
    }
    done += n;
  }
  return !in.Overran();
}

}  // namespace

std::int64_t PackResiduals8(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                            std::int64_t count) {
  return Pack<Form8>(dst, capacity, src, count);
}

std::int64_t PackResiduals16(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                             std::int64_t count) {
  return Pack<Form16>(dst, capacity, src, count);
}

bool UnpackResiduals8(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src, std::size_t src_size) {
  return Unpack<Form8>(dst, count, src, src_size);
}

bool UnpackResiduals16(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src, std::size_t src_size) {
  return Unpack<Form16>(dst, count, src, src_size);
}

}  // namespace rip
