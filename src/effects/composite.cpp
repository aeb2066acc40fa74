// Porter-Duff compositing of a source with its alpha image onto a destination with its alpha
// image, the four walked together by the tile parser. 1-bit and paletted destinations are
// composited through grey or RGB copies of the part that changes.
#include <cstring>
#include <memory>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "effects/porter_duff.h"
#include "rip/convert.h"
#include "rip/effects.h"
#include "rip/tile_parser.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// One row of a piece: the destination and its alpha are written, the source and its alpha
// read; a step of 0 repeats one pixel (a solid tile or an absent alpha image).
struct RowPointers {
  std::uint8_t* destination;
  // Holds one byte per pixel whatever the colour type, so it is indexed by x while the colour
  // pointer moves by whole pixels.
  std::uint8_t* destination_alpha;
  const std::uint8_t* source;
  // Counted in bytes between neighbouring pixels, so that the row loop needs no test for the
  // repeated case.
  std::size_t source_step;
  const std::uint8_t* source_alpha;
  std::size_t source_alpha_step;
};

using CompositeRowFn = void (*)(const RowPointers& row, std::int32_t width, const std::uint8_t* table);

// Runs one operator over one row, with operator, sample type and channel count fixed at compile
// time so that the branches on the colour rule cost nothing per pixel. The operator first turns
// the two alphas into the result alpha and the weights, then the weights mix each channel.
template <class Op, class Sample, int kChannels>
void CompositeRow(const RowPointers& row, std::int32_t width, const std::uint8_t* table) {
  // The full scale of a colour sample, used by the mix alone; alpha stays one byte even beside
  // 16-bit colour.
  constexpr std::uint32_t kMax = sizeof(Sample) == 1 ? 255 : 65535;
  std::uint8_t* d = row.destination;
  const std::uint8_t* s = row.source;
  const std::uint8_t* sa = row.source_alpha;
  for (std::int32_t x = 0; x < width;
       ++x, d += sizeof(Sample) * kChannels, s += row.source_step, sa += row.source_alpha_step) {
    Weights w;
    // Reads the old destination alpha and fills the weights, so it has to come before the store on
    // the next line overwrites that alpha.
    const std::uint32_t alpha = Op::Alpha(table, row.destination_alpha[x], sa[0], w);
    row.destination_alpha[x] = std::uint8_t(alpha);
    // The new alpha is already stored here. Colour is left as it was where the result is fully
    // transparent or the operator keeps the destination's colour, so a transparent pixel may still
    // hold old colour bytes.
    if (alpha == 0 || Op::kColor == ColorRule::kDestination) continue;
    // The pixels go through local arrays because the row pointers are plain bytes, and a 16-bit
    // sample may not be read through them directly without regard to alignment.
    Sample dc[kChannels], sc[kChannels];
    std::memcpy(dc, d, sizeof dc);
    std::memcpy(sc, s, sizeof sc);
    for (int c = 0; c < kChannels; ++c) {
      if constexpr (Op::kColor == ColorRule::kZero) {
        dc[c] = 0;
      } else if constexpr (Op::kColor == ColorRule::kSource) {
        dc[c] = sc[c];
      } else {
        dc[c] = Sample(PorterDuffMix<kMax>(dc[c], sc[c], w));
      }
    }
    std::memcpy(d, dc, sizeof dc);
  }
}

// The row kernel of an operator for a working type; null for a type not composited.
template <class Op>
CompositeRowFn RowFor(std::int32_t type) {
  return DispatchImageType(type, CompositeRowFn{nullptr}, [](auto tag) -> CompositeRowFn {
    using Traits = PixelTraits<decltype(tag)::value>;
    if constexpr (Traits::kFacts.sample == SampleKind::kByte || Traits::kFacts.sample == SampleKind::kWord)
      return CompositeRow<Op, typename Traits::Sample, Traits::kChannels>;
    else
      return nullptr;
  });
}

// Turns the run-time operator and type into one kernel pointer, so the choice is made once per
// call and not per pixel. It stays null when no kernel fits; Composite checks both values before
// any walk calls it.
CompositeRowFn ChooseRow(std::int32_t op, std::int32_t type) {
  CompositeRowFn chosen = nullptr;
  DispatchPorterDuff(op, [&](auto operation) { chosen = RowFor<decltype(operation)>(type); });
  return chosen;
}

// Reaches the cell callback as an address in the parser's user value, so it must outlive the Parse
// call; Walk's callers keep it alive until Walk returns.
struct CompositeContext {
  CompositeRowFn row;
  const std::uint8_t* table;
};

// These values serve both as the parser's image numbers and as indices into the entries of a
// CompositeCall, so the initialiser in RIPCompositeImages must list its images in this order.
enum Entry : std::uint32_t { kDestination, kDestinationAlpha, kSource, kSourceAlpha, kEntries };

// Called by the parser for a piece in which each of the four images has one data pointer and one
// stride. It composites the piece row by row and returns 0 to go on.
std::int32_t CompositeCell(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info) {
  uintptr_t user = 0;
  parser->GetUserValue(&user);
  const auto& context = *reinterpret_cast<const CompositeContext*>(user);
  _tag_RS* rs = nullptr;
  std::int32_t width = 0, height = 0;
  info->GetRenderState(&rs);
  info->GetWidth(&width);
  info->GetHeight(&height);
  std::uint8_t* data[kEntries];
  std::uint32_t stride[kEntries], bits[kEntries];
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    info->GetData(i, &data[i]);
    info->GetBytesPerRow(i, &stride[i]);
    info->GetPixelSize(i, &bits[i], nullptr);
  }
  // A solid tile has no rows: its one pixel is read again and again.
  const auto step = [&](Entry i) -> std::size_t { return stride[i] == 0 ? 0 : bits[i] / 8; };
  // Steps are whole bytes: 24 bits give 3. A 1-bit pixel would give 0 and repeat, which is one
  // reason such images are converted before the walk.
  RowPointers row{data[kDestination], data[kDestinationAlpha], data[kSource],
                  step(kSource),      data[kSourceAlpha],      step(kSourceAlpha)};
  RowProgress progress(rs, std::uint32_t(height));
  for (std::int32_t y = 0; y < height; ++y) {
    context.row(row, width, context.table);
    row.destination += stride[kDestination];
    row.destination_alpha += stride[kDestinationAlpha];
    row.source += stride[kSource];
    row.source_alpha += stride[kSourceAlpha];
    // Progress is asked after each finished row, so a stop leaves the rows done so far composited.
    if (!progress.Advance()) return kEffectStopped;
  }
  return 0;
}

bool IsAlphaType(std::int32_t type) { return type == kImageGray8 || type == kImageSoftMask8; }

bool IsCompositeType(std::int32_t type) { return IsColourType(type); }

// Where an image's pixel lies relative to the destination's: image pixel = destination pixel
// + offset.
struct Placed {
  _rimage* image;
  std::int32_t offset_x, offset_y;
};

// Narrows `area` (destination pixels) to what the image and its clip rectangle cover.
bool NarrowTo(RRECT& area, const Placed& placed) {
  if (placed.image == nullptr) return true;
  const _rimage& image = *placed.image;
  RRECT inside;
  if (!IntersectRect(RRECT{0, image.height - 1, image.width - 1, 0}, image.clip_rect, inside)) return false;
  // Solves image = destination + offset for the destination. An image 50 pixels wide at offset -7
  // spans 0 to 49, which becomes 7 to 56 here. The subtraction is done in 64 bits and clamped so
  // extreme offsets cannot wrap.
  const RRECT moved{SaturateCast<std::int32_t>(std::int64_t{inside.left} - placed.offset_x),
                    SaturateCast<std::int32_t>(std::int64_t{inside.top} - placed.offset_y),
                    SaturateCast<std::int32_t>(std::int64_t{inside.right} - placed.offset_x),
                    SaturateCast<std::int32_t>(std::int64_t{inside.bottom} - placed.offset_y)};
  return IntersectRect(area, moved, area);
}

// Left exceeds right and bottom exceeds top, which Composite takes as nothing to do, after it has
// checked the arguments.
inline constexpr RRECT kEmptyArea{0, -1, -1, 0};

struct CompositeCall {
  _tag_RS* rs;
  Placed entries[kEntries];
  RRECT area;  // destination pixels
  std::int32_t op;
};

std::int32_t Walk(const CompositeCall& call, const CompositeContext& context) {
  IRIPTileParser* made = nullptr;
  if (RIPCreateTileParser2(&made, kEntries) != 0) return kEffectNoMemory;
  const TileParserHandle parser(made);
  // Both edges of the rectangle are inclusive, hence the added 1: left 10 and right 19 make 10
  // pixels.
  parser->SetWidth(call.area.right - call.area.left + 1);
  parser->SetHeight(call.area.top - call.area.bottom + 1);
  parser->SetCallback(CompositeCell);
  parser->SetUserValue(reinterpret_cast<uintptr_t>(&context));
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    parser->SetImage(i, call.entries[i].image);
    parser->SetOffsetX(i,
                       SaturateCast<std::int32_t>(std::int64_t{call.area.left} + call.entries[i].offset_x));
    parser->SetOffsetY(i,
                       SaturateCast<std::int32_t>(std::int64_t{call.area.bottom} + call.entries[i].offset_y));
  }
  for (std::uint32_t i : {std::uint32_t{kSource}, std::uint32_t{kSourceAlpha}}) {
    parser->SetReadOnly(i, 1);
    parser->SetColorSpecRead(i, 1);
  }
  std::uint32_t status = 0;
  parser->Parse(call.rs, &status);
  return std::int32_t(status);
}

// A 1-bit or paletted pair composited through copies of the area in grey or RGB, the
// destination's copy converted back under its clip rectangle.
std::int32_t CompositeThroughCopies(CompositeCall call, IMAGETYPE working) {
  const std::int32_t width = call.area.right - call.area.left + 1;
  const std::int32_t height = call.area.top - call.area.bottom + 1;
  Placed& dst = call.entries[kDestination];
  Placed& src = call.entries[kSource];
  const ImageHandle dst_copy(
      RIPCreateImageEx2(working, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const ImageHandle src_copy(
      RIPCreateImageEx2(working, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!dst_copy || !src_copy) return kEffectNoMemory;
  if (RIPConvertImageToImage(nullptr, src_copy.get(), 0, 0, src.image, call.area.left + src.offset_x,
                             call.area.bottom + src.offset_y, width, height) == 0 ||
      RIPConvertImageToImage(nullptr, dst_copy.get(), 0, 0, dst.image, call.area.left, call.area.bottom,
                             width, height) == 0) {
    return kEffectConversionFailed;
  }
  // Kept aside because dst refers to the entry in the call, which is about to be pointed at the
  // copy.
  _rimage* destination = dst.image;
  const RRECT area = call.area;
  // The copies stand where the area's bottom-left corner is their pixel (0, 0).
  dst = {dst_copy.get(), -area.left, -area.bottom};
  // With area.left at 100 the offset is -100, so destination pixel 100 reads column 0 of the copy.
  // The alpha entries keep their own images and offsets.
  src = {src_copy.get(), -area.left, -area.bottom};
  const CompositeContext context{ChooseRow(call.op, working), Div255Table()};
  // The colours are converted back only after a complete walk.
  if (const std::int32_t status = Walk(call, context); status != kEffectOk) return status;
  return RIPConvertImageToImage(nullptr, destination, area.left, area.bottom, dst_copy.get(), 0, 0, width,
                                height) != 0
             ? kEffectOk
             : kEffectConversionFailed;
}

std::int32_t Composite(CompositeCall call) {
  const _rimage* dst = call.entries[kDestination].image;
  const _rimage* src = call.entries[kSource].image;
  const _rimage* dst_alpha = call.entries[kDestinationAlpha].image;
  const _rimage* src_alpha = call.entries[kSourceAlpha].image;
  if (dst == nullptr || src == nullptr || dst_alpha == nullptr || src_alpha == nullptr)
    return kEffectBadArgument;
  // Equal colour types let a single kernel serve both images, and the range check on the operator
  // keeps the kernel from being null.
  if (dst->type != src->type || !IsCompositeType(dst->type) || !IsAlphaType(dst_alpha->type) ||
      !IsAlphaType(src_alpha->type) || call.op < 0 || call.op >= kPorterDuffOperators) {
    return kEffectBadArgument;
  }
  const std::uint8_t* table = Div255Table();
  if (table == nullptr) return kEffectBadArgument;
  if (call.area.left > call.area.right || call.area.bottom > call.area.top) return kEffectOk;
  // Each image trims the area in turn, so what remains lies inside all four and their clip
  // rectangles. No common pixel counts as success, not as an error.
  for (const Placed& placed : call.entries) {
    if (!NarrowTo(call.area, placed)) return kEffectOk;
  }
  if (dst->type == kImageBlackWhite1) return CompositeThroughCopies(call, kImageGray8);
  if (dst->type == kImagePaletted) return CompositeThroughCopies(call, kImageRgb24);
  return Walk(call, {ChooseRow(call.op, dst->type), table});
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPCompositeImages(_tag_RS* rs, _rimage* destination, int32_t dx, int32_t dy,
                                              _rimage* destination_alpha, int32_t dax, int32_t day,
                                              _rimage* source, int32_t sx, int32_t sy, _rimage* source_alpha,
                                              int32_t sax, int32_t say, int32_t width, int32_t height,
                                              PORTERDUFFOP op) {
  return rip::Door<int32_t>(kEffectNoMemory, [&]() -> int32_t {
    using rip::SaturateCast;
    // With dx 10 and sx 3 the offset is -7, so destination pixel 10 reads source pixel 3. An alpha
    // image's own position is subtracted further: sax 2 gives -9, alpha pixel 1.
    const std::int64_t to_source_x = std::int64_t{sx} - dx, to_source_y = std::int64_t{sy} - dy;
    rip::CompositeCall call{
        rs,
        {{destination, 0, 0},
         {destination_alpha, SaturateCast<int32_t>(-std::int64_t{dax}),
          SaturateCast<int32_t>(-std::int64_t{day})},
         {source, SaturateCast<int32_t>(to_source_x), SaturateCast<int32_t>(to_source_y)},
         {source_alpha, SaturateCast<int32_t>(to_source_x - sax), SaturateCast<int32_t>(to_source_y - say)}},
        rip::kEmptyArea,
        op};
    if (width >= 1 && height >= 1) {
      // The y axis runs upward, so dy is the bottom row: dy 5 and height 3 give bottom 5 and top
      // 7.
      call.area = RRECT{dx, SaturateCast<int32_t>(std::int64_t{dy} + height - 1),
                        SaturateCast<int32_t>(std::int64_t{dx} + width - 1), dy};
    }
    return rip::Composite(call);
  });
}
