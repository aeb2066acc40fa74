// Black and white (one bit a pixel, most significant first, set = white). Every code comes
// down to one of seven bit operations; runs start at any bit of their first byte. Coverage
// is all or nothing: a zero byte leaves its pixel, any other applies the operation.
#include <cstring>

#include "core/bit_row.h"
#include "rop/kernel_tables.h"
#include "rop/pixel_loops.h"

namespace rip {
namespace {

// BitOperation passes these values as int beside its markers -1 and -2, so they must stay
// non-negative.
enum class BitOp : std::uint8_t { kCopy, kAnd, kOr, kXor, kAndNot, kInvertDestination, kInvertSource };

// The operation on eight (or fewer) pixels at once.
template <BitOp kOp>
constexpr std::uint8_t Apply(std::uint8_t d, std::uint8_t s) {
  switch (kOp) {
    case BitOp::kCopy:
      return s;
    case BitOp::kAnd:
      return d & s;
    case BitOp::kOr:
      return d | s;
    case BitOp::kXor:
      return d ^ s;
    case BitOp::kAndNot:
      return static_cast<std::uint8_t>(d & ~s);
    case BitOp::kInvertDestination:
      return static_cast<std::uint8_t>(~d);
    case BitOp::kInvertSource:
      return static_cast<std::uint8_t>(~s);
  }
  return d;
}

// A cursor over single bits of a row.
struct BitCursor {
  // Get and Put touch the current pixel only; Next moves on to the following byte after bit 7. Bit
  // 3 has the mask 0x10.
  std::uint8_t* byte;
  int bit;  // 0 = most significant
  int Get() const { return (*byte >> (7 - bit)) & 1; }
  void Put(int v) {
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit);
    *byte = static_cast<std::uint8_t>(v ? *byte | mask : *byte & ~mask);
  }
  void Next() {
    if (++bit == 8) bit = 0, ++byte;
  }
};

// The offset may reach past the first byte: 13 gives byte 1, bit 5. The const is dropped so that
// one cursor type serves both rows; a cursor made from a source row must only be read.
BitCursor Cursor(const std::uint8_t* row, int offset) {
  return {const_cast<std::uint8_t*>(row) + (offset >> 3), offset & 7};
}

template <BitOp kOp>
void ApplyBit(BitCursor& d, const BitCursor& s) {
  // The inversions also set the seven upper bits (~1 is 0xFE), so the result is cut to its lowest
  // bit before Put tests it for non-zero.
  d.Put(Apply<kOp>(static_cast<std::uint8_t>(d.Get()), static_cast<std::uint8_t>(s.Get())) & 1);
}

template <BitOp kOp>
void RowPlain(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
  BitCursor d = Cursor(dst, args.destination_bit_offset);
  BitCursor s = Cursor(src, args.source_bit_offset);
  // Single pixels up to the destination's first whole byte, whole bytes, single pixels.
  for (; count > 0 && d.bit != 0; --count, d.Next(), s.Next()) ApplyBit<kOp>(d, s);
  // If 8 pixels remain here, the destination is at a byte boundary, while the source may still be
  // shifted. With s.bit = 3, five bits come from s.byte[0] and three from s.byte[1]. The next byte
  // is read only when s.bit is not 0, so an aligned source is never read past its last pixel.
  for (; count >= 8; count -= 8, ++d.byte, ++s.byte) {
    const std::uint8_t bits =
        s.bit == 0 ? s.byte[0] : static_cast<std::uint8_t>((s.byte[0] << s.bit) | (s.byte[1] >> (8 - s.bit)));
    *d.byte = Apply<kOp>(*d.byte, bits);
  }
  // The up to seven pixels left over go singly, which keeps the remaining bits of the last
  // destination byte.
  for (; count > 0; --count, d.Next(), s.Next()) ApplyBit<kOp>(d, s);
}

template <BitOp kOp>
void RowCover(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
              const std::uint8_t* coverage) {
  BitCursor d = Cursor(dst, args.destination_bit_offset);
  BitCursor s = Cursor(src, args.source_bit_offset);
  // Both cursors advance on uncovered pixels too, to stay in step with coverage[i].
  for (std::uint32_t i = 0; i < count; ++i, d.Next(), s.Next())
    if (coverage[i] != 0) ApplyBit<kOp>(d, s);
}

// Any non-zero colour value counts as white, not 1 alone.
bool White(const ROPSPANARGS& args) { return args.color.components.value != 0; }

// Same head, whole bytes and tail as RowPlain, so neighbouring pixels in the end bytes keep their
// values.
void ToggleRun(std::uint8_t* row, int offset, std::uint32_t count) {
  BitCursor d = Cursor(row, offset);
  for (; count > 0 && d.bit != 0; --count, d.Next()) d.Put(!d.Get());
  for (; count >= 8; count -= 8) *d.byte = static_cast<std::uint8_t>(~*d.byte), ++d.byte;
  for (; count > 0; --count, d.Next()) d.Put(!d.Get());
}

template <BitOp kOp>
void SpanSolid(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  const bool c = White(args);
  const int o = args.bit_offset;
  // With one source bit for the whole run, each operation reduces to setting, clearing, toggling
  // or leaving the run. AND with white and OR with black change nothing, so those cases do no
  // work.
  switch (kOp) {
    case BitOp::kCopy:
      SetBitRun(dst, o, count, c);
      break;
    case BitOp::kAnd:
      if (!c) SetBitRun(dst, o, count, false);
      break;
    case BitOp::kOr:
      if (c) SetBitRun(dst, o, count, true);
      break;
    case BitOp::kXor:
      if (c) ToggleRun(dst, o, count);
      break;
    case BitOp::kAndNot:
      if (c) SetBitRun(dst, o, count, false);
      break;
    case BitOp::kInvertDestination:
      ToggleRun(dst, o, count);
      break;
    case BitOp::kInvertSource:
      SetBitRun(dst, o, count, !c);
      break;
  }
}

void ToggleCovered(std::uint8_t* row, int offset, const std::uint8_t* coverage, std::uint32_t count) {
  BitCursor d = Cursor(row, offset);
  for (std::uint32_t i = 0; i < count; ++i, d.Next())
    if (coverage[i] != 0) d.Put(!d.Get());
}

template <BitOp kOp>
void SpanCover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
               const std::uint8_t* coverage) {
  const bool c = White(args);
  const int o = args.bit_offset;
  // The same reduction as in SpanSolid, with the coverage bytes choosing the pixels.
  switch (kOp) {
    case BitOp::kCopy:
      SetBitsFromBytes(dst, o, coverage, count, c);
      break;
    case BitOp::kAnd:
      if (!c) SetBitsFromBytes(dst, o, coverage, count, false);
      break;
    case BitOp::kOr:
      if (c) SetBitsFromBytes(dst, o, coverage, count, true);
      break;
    case BitOp::kXor:
      if (c) ToggleCovered(dst, o, coverage, count);
      break;
    case BitOp::kAndNot:
      if (c) SetBitsFromBytes(dst, o, coverage, count, false);
      break;
    case BitOp::kInvertDestination:
      ToggleCovered(dst, o, coverage, count);
      break;
    case BitOp::kInvertSource:
      SetBitsFromBytes(dst, o, coverage, count, !c);
      break;
  }
}

// Both forms are built from the same kOp, so a code cannot get different operations with and
// without coverage.
template <BitOp kOp>
constexpr RopRowKernelPair kRowPair{&RowPlain<kOp>, &RowCover<kOp>};
template <BitOp kOp>
constexpr RopSpanKernelPair kSpanPair{&SpanSolid<kOp>, &SpanCover<kOp>};

// The bit operation of each code: -1 nothing to do, -2 not supported.
constexpr int BitOperation(int code) {
  switch (code) {
    case kRopCopy:
    case kRopChannel0:
    case kRopSoftLight:
    case kRopHardLight:
    case kRopDissolve:
    case kRopBrightness:
      return static_cast<int>(BitOp::kCopy);
    // On the values 0 and 1, the product, the minimum and d + s - 1 held at 0 all equal AND: 1 + 1
    // - 1 = 1, 1 + 0 - 1 = 0.
    case kRopAnd:
    case kRopAddMinus255:
    case kRopMultiply:
    case kRopDarken:
    case kRopColorBurn:
      return static_cast<int>(BitOp::kAnd);
    // The maximum, the sum held at 1 and d + s - d * s all equal OR.
    case kRopOr:
    case kRopAdd:
    case kRopLighten:
    case kRopScreen:
    case kRopColorDodge:
      return static_cast<int>(BitOp::kOr);
    // Both |d - s| and d + s - 2 * d * s equal XOR: two white pixels give 0.
    case kRopXor:
    case kRopDifference:
    case kRopExclusion:
      return static_cast<int>(BitOp::kXor);
    // d - s held at 0 and d * (1 - s) are 1 only for a white destination under a black source.
    case kRopAndNot:
    case kRopSubtract:
    case kRopMultiplyInverted:
      return static_cast<int>(BitOp::kAndNot);
    case kRopInvertDestination:
      return static_cast<int>(BitOp::kInvertDestination);
    case kRopInvertSource:
      return static_cast<int>(BitOp::kInvertSource);
    case kRopDivide:
    case kRopMultiplyLightness:
    case kRopCopyInvertedCoverage:
      return -2;
    // A code without a case of its own lands here and leaves the row as it is.
    default:
      return -1;
  }
}

// The compile-time branches keep the markers -1 and -2 from being cast to a BitOp and
// instantiating kernels for it.
template <int kCode>
constexpr RopRowKernelPair RowSlot() {
  constexpr int op = BitOperation(kCode);
  if constexpr (op == -2)
    return kRowNull;
  else if constexpr (op == -1)
    return kRowNothing;
  else
    return kRowPair<static_cast<BitOp>(op)>;
}

// Brightness needs its own test ahead of the last branch, because BitOperation maps it to a copy
// for the rows.
template <int kCode>
constexpr RopSpanKernelPair SpanSlot() {
  constexpr int op = BitOperation(kCode);
  if constexpr (op == -2)
    return kSpanNull;
  else if constexpr (op == -1 || kCode == kRopBrightness)
    return kSpanNothing;  // a row copies 17, a span not
  else
    return kSpanPair<static_cast<BitOp>(op)>;
}

}  // namespace

// The code arrives as a type whose value is a constant, which RowSlot needs for its template
// argument. constinit makes the compiler reject a table that would have to be filled at run time,
// so static initialisers in other units can already use it.
constinit const RopRowTable kBlackWhiteRowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return RowSlot<decltype(code)::value>(); });
constinit const RopSpanTable kBlackWhiteSpanKernels =
    MakeKernelTable<RopSpanKernelPair>([](auto code) { return SpanSlot<decltype(code)::value>(); });

}  // namespace rip
