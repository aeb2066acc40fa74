// Selections by example: acceptance tables sampled under a mask, the mask of the pixels they
// accept, and a mask grown to the connected regions of similar colour it touches.
#include <array>

#include "core/door.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/rle_runs.h"
#include "image/color_spec.h"
#include "mask/bit_plane.h"
#include "mask/color/channel_values.h"
#include "mask/mask_images.h"
#include "mask/rle_encode.h"
#include "mask/soft_mask.h"
#include "rip/blit.h"
#include "rip/fill.h"
#include "rip/mask.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

using Counts = std::array<std::uint64_t, 256>;
using Table = std::array<std::uint32_t, 256>;

// Calls each(a, b) for every stretch a .. b of on pixels of mask row `row` within x0 .. x1.
template <class Each>
void ForOnStretches(const RLEROW& row, std::int32_t x0, std::int32_t x1, Each&& each) {
  // Each pass handles one run, cut at x1, and goes on just past it. At x = 10 with 5 pixels
  // remaining and x1 = 12, the stretch is 10 .. 12 and the loop ends. A position without a run
  // ends the row early.
  for (std::int32_t x = x0; x <= x1;) {
    std::int32_t remaining = 0;
    const RLERUN* run = FindRunAt(row, x, &remaining);
    if (!run) return;
    const std::int32_t end = std::min(x1, x + remaining - 1);
    if (run->value == kRleRunOn) each(x, end);
    x = end + 1;
  }
}

// The image's channel count decides how many tables are needed, so pointers beyond that count may
// be null.
bool HasTables(const COLORTOLERANCE& tables, std::int32_t channels) {
  for (std::int32_t c = 0; c < channels; ++c) {
    if (!tables.table[c]) return false;
  }
  return true;
}

// Counts the values of the pixels of `area` under the sample mask, channel by channel.
bool CountSampled(_rimage& image, const ChannelLayout& layout, const RMASK& sample, const RRECT& area,
                  std::array<Counts, 4>& counts, std::uint64_t& total) {
  // Holds the channel values of one stretch, up to a tile's width, and is reused for every row.
  std::vector<std::uint8_t> values(std::size_t(std::max(image.tile_width, 1)) * std::size_t(layout.channels));
  const RLEMASK& data = *sample.data;
  // Adds n pixels of the same value at once: each channel's count grows by n, but total grows by n
  // just once, so it counts pixels and not channel values.
  auto add = [&](const std::uint8_t* v, std::uint64_t n) {
    for (std::int32_t c = 0; c < layout.channels; ++c) counts[std::size_t(c)][v[c]] += n;
    total += n;
  };
  return WalkChannelValues(
      image, layout, area,
      [&](const RRECT& r, const std::uint8_t* v) {
        // The whole rectangle shares one set of values, so it is enough to count its pixels under
        // the mask and add them in one go. A count of zero changes nothing.
        std::uint64_t covered = 0;
        for (std::int32_t y = r.bottom; y <= r.top; ++y)
          ForOnStretches(data.row_data[y], r.left, r.right,
                         [&](std::int32_t a, std::int32_t b) { covered += std::uint64_t(b - a + 1); });
        add(v, covered);
        return true;
      },
      [&](const TilePiece& piece) {
        for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
          ForOnStretches(data.row_data[y], piece.rect.left, piece.rect.right,
                         [&](std::int32_t a, std::int32_t b) {
                           // The values arrive interleaved, layout.channels bytes for each pixel,
                           // which is why pixel i starts at i * channels below.
                           RowChannelValues(layout, piece, a, y, b - a + 1, values.data());
                           for (std::int32_t i = 0; i <= b - a; ++i)
                             add(&values[std::size_t(i * layout.channels)], 1);
                         });
        }
        return true;
      });
}

// Accepts the sampled values of one channel without its low and high tails, each of fewer than
// `t` sampled pixels. Both tails are measured in counts.
Table TrimmedTable(const Counts& counts, std::uint64_t t) {
  // For example, counts of 1, 5, 6 and 1 at the values 10 .. 13 with t = 3 accept 11 and 12. From
  // below, the sum is 1 at 10 and reaches 6 at 11, so 11 is the first value kept. From above, it
  // is 1 at 13 and reaches 7 at 12, so 13 is dropped.
  Table table{};
  std::uint64_t below = 0;
  // Stays at 256 when all the counts together do not reach t, which leaves the table empty.
  std::int32_t lo = 256;
  for (std::int32_t v = 0; v < 256; ++v) {
    below += counts[std::size_t(v)];
    if (below >= t) {
      lo = v;
      break;
    }
  }
  // Values that were not sampled stay 0 even between two accepted ones. Closing such gaps is left
  // to the widening.
  for (std::int32_t v = lo; v < 256; ++v) table[std::size_t(v)] = counts[std::size_t(v)] ? 1 : 0;
  std::uint64_t above = 0;
  for (std::int32_t v = 255; v >= 0; --v) {
    above += counts[std::size_t(v)];
    // The value that brings the sum up to t is kept, so the test must come before the entry is
    // cleared.
    if (above >= t) break;
    table[std::size_t(v)] = 0;
  }
  return table;
}

// Every accepted value u also accepts u - below .. u + above, within 0 .. 255.
Table Widened(const Table& table, std::int32_t below, std::int32_t above) {
  // The result goes into a table of its own. Widening in place would let a value that was just
  // accepted widen again when u reaches it, and the acceptance would creep up to 255. With below =
  // 5 and above = 10, an accepted 100 gives 95 .. 110, and an accepted 3 gives 0 .. 13.
  Table out{};
  for (std::int32_t u = 0; u < 256; ++u) {
    if (!table[std::size_t(u)]) continue;
    for (std::int32_t v = std::max(u - below, 0); v <= std::min(u + above, 255); ++v) out[std::size_t(v)] = 1;
  }
  return out;
}

// A tolerance colour in the image's model, 16-bit models cut to their high bytes.
bool ToleranceBytes(_tag_RS& rs, const _rimage& image, const CLR_COLORSPEC& in, CLR_COLORSPEC& out) {
  if (!RIPConvertCLRToImageType(rs.color_info, &out, &image, &in)) return false;
  // The tables have 256 entries a channel, so a 16-bit tolerance is brought to the same scale:
  // 0x1234 becomes 0x12, and anything under 0x0100 becomes 0. The bytes are taken out before
  // MakeColorSpec replaces the colour that holds them.
  if (out.model == kColorModelRgb48) {
    const std::uint8_t b = std::uint8_t(out.rgb48_blue >> 8), g = std::uint8_t(out.components.words[0] >> 8),
                       r = std::uint8_t(out.components.words[1] >> 8);
    out = MakeColorSpec(kColorModelRgb);
    out.components.bytes[0] = b, out.components.bytes[1] = g, out.components.bytes[2] = r;
  } else if (out.model == kColorModelGray16) {
    const std::uint8_t g = std::uint8_t(out.components.words[0] >> 8);
    out = MakeColorSpec(kColorModelGray);
    out.components.bytes[0] = g;
  }
  return true;
}

// The paletted form of widening: entries whose colour lies within the tolerances of an
// accepted entry's colour, channel by channel (blue, green, red), are accepted too.
Table WidenedEntries(const RPALETTE& palette, const Table& table, const CLR_COLORSPEC& lower,
                     const CLR_COLORSPEC& upper) {
  // Starts from the accepted entries and adds to them. The loop tests `table` and not `out`, so an
  // entry accepted for its nearness does not pass acceptance on to its own neighbours.
  Table out = table;
  // The tables end at 256 entries, however many the palette claims.
  const std::int32_t entries = std::min<std::int32_t>(palette.count, 256);
  for (std::int32_t v = 0; v < entries; ++v) {
    if (!table[std::size_t(v)]) continue;
    const RPALETTEENTRY& a = palette.entries[v];
    const std::int32_t centre[3] = {a.blue, a.green, a.red};
    for (std::int32_t j = 0; j < entries; ++j) {
      const RPALETTEENTRY& e = palette.entries[j];
      const std::int32_t colour[3] = {e.blue, e.green, e.red};
      bool inside = true;
      for (int c = 0; c < 3 && inside; ++c) {
        // With a centre of 100, a lower tolerance of 5 and an upper one of 10, the channel accepts
        // 95 .. 110. One channel outside its limits is enough to reject the entry.
        inside = colour[c] >= std::max(centre[c] - lower.components.bytes[c], 0) &&
                 colour[c] <= std::min(centre[c] + upper.components.bytes[c], 255);
      }
      if (inside) out[std::size_t(j)] = 1;
    }
  }
  return out;
}

// Returns 1 on success and 0 on failure. Every failure comes before the first write to the
// caller's tables, so a 0 leaves them as they were.
std::int32_t GenerateColorTolerance(_rimage* image, RMASK* sample, _tag_RS* rs, COLORTOLERANCE* tables) {
  if (!image || !image->tiles || !sample || !sample->data || sample->data->kind != kRleMaskBits || !rs ||
      !rs->fill_mode || !tables)
    return 0;
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(*image);
  // Each channel's table pointer is checked here because the results are later copied through them
  // without another test.
  if (!layout || image->type == kImageCmyk64 || !HasTables(*tables, layout->channels)) return 0;
  const bool bits = image->type == kImageBlackWhite1, paletted = image->type == kImagePaletted;
  if (paletted && !image->palette) return 0;
  // The tolerances first, so that nothing is written when they cannot be had.
  CLR_COLORSPEC lower{}, upper{};
  if (!ToleranceBytes(*rs, *image, rs->fill_mode->lower_tolerance, lower) ||
      !ToleranceBytes(*rs, *image, rs->fill_mode->upper_tolerance, upper))
    return 0;

  std::array<Counts, 4> counts{};
  std::uint64_t total = 0;
  RRECT area{};
  // The smaller of the mask's own size and that of its run data is used, so that row_data is not
  // indexed past its rows.
  const RRECT sampled{0, std::min(sample->height, sample->data->rows) - 1,
                      std::min(sample->width, sample->data->width) - 1, 0};
  // A sample that does not meet the image is no error: the counts stay zero, and the tables come
  // out accepting nothing.
  if (IntersectRect(WholeImageRect(*image), sampled, area)) {
    ScopedProgress progress(rs, 1, 1);
    if (!CountSampled(*image, *layout, *sample, area, counts, total)) return 0;
  }

  // A 1-bit image has just two values, so no tails are cut and any sampled pixel counts. White
  // lies above black: a nonzero upper tolerance takes sampled black up to white, and a nonzero
  // lower one takes white down to black. Only entries 0 and 1 of the table are written.
  if (bits) {
    bool black = counts[0][0] > 0, white = counts[0][1] > 0;
    if (black && upper.components.value) white = true;
    if (white && lower.components.value) black = true;
    tables->table[0][0] = black ? 1 : 0;
    tables->table[0][1] = white ? 1 : 0;
    return 1;
  }
  // A tail must hold fewer than one 64th of the sampled pixels to be cut: 6400 pixels give t =
  // 100. The minimum of 1 keeps every sampled value of a small sample and still gives an empty
  // table when nothing was sampled.
  const std::uint64_t t = std::max<std::uint64_t>(total / 64, 1);
  for (std::int32_t c = 0; c < layout->channels; ++c) {
    Table table{};
    if (paletted) {
      // Neighbouring palette indices need not have similar colours, so cutting tails by index
      // would mean nothing. Every sampled entry is kept and the widening compares colours.
      for (std::size_t v = 0; v < 256; ++v) table[v] = counts[0][v] ? 1 : 0;
      table = WidenedEntries(*image->palette, table, lower, upper);
    } else {
      table = Widened(TrimmedTable(counts[std::size_t(c)], t), lower.components.bytes[c],
                      upper.components.bytes[c]);
    }
    // Writes 256 entries, so each table the caller supplies must have room for that many.
    std::copy(table.begin(), table.end(), tables->table[c]);
  }
  return 1;
}

// The 1-bit image of the image's size, set where every channel is accepted within the clip
// rectangle.
ImageHandle ClassifySimilar(_tag_RS* rs, _rimage& image, const ChannelLayout& layout,
                            const COLORTOLERANCE& tables) {
  ImageHandle bits = NewScratchImage(kImageBlackWhite1, image.width, image.height);
  if (!bits) return nullptr;
  RRECT area{};
  // A clip rectangle that misses the image gives the new image as it is, not a failure.
  if (!IntersectRect(WholeImageRect(image), image.clip_rect, area)) return bits;
  auto accept = [&](const std::uint8_t* v) {
    // Channels are judged independently, so combinations that were not sampled can pass: samples
    // of (10, 200) and (50, 20) also accept (10, 20).
    for (std::int32_t c = 0; c < layout.channels; ++c) {
      if (!tables.table[c][v[c]]) return false;
    }
    return true;
  };
  if (!ClassifyIntoBitsOnEveryCore(rs, image, layout, area, *bits, true, accept)) return nullptr;
  return bits;
}

RMASK* CreateSimilarColorMask(_tag_RS* rs, _rimage* image, const COLORTOLERANCE* tables) {
  if (!image || !image->tiles || !tables) return nullptr;
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(*image);
  if (!layout || !HasTables(*tables, layout->channels)) return nullptr;
  // The 1-bit image serves only to build the mask and is dropped on return. The caller gets the
  // mask.
  ImageHandle bits = ClassifySimilar(rs, *image, *layout, *tables);
  return bits ? RIPCreateMaskFromBWImage(bits.get()) : nullptr;
}

// The candidates of growing: the accepted pixels and those under the mask, less what a black
// alpha pixel hides.
bool GrowCandidates(_tag_RS* rs, _rimage& image, const ChannelLayout& layout, RMASK& mask,
                    BitPlane& allowed) {
  Table storage[4] = {};
  // The tables are pointers into `storage`, which must therefore live as long as they are used.
  COLORTOLERANCE tables{{storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data()}};
  ScopedProgress steps(rs, 1, 2);
  // The mask is its own sample, so what counts as similar is judged by the pixels it already
  // covers. This call needs rs and its fill mode, so growing fails without them.
  if (!GenerateColorTolerance(&image, &mask, rs, &tables)) return false;
  steps.Advance();
  ImageHandle bits = ClassifySimilar(rs, image, layout, tables);
  if (!bits) return false;
  CLR_COLORSPEC white = MakeColorSpec(kColorModelBlackWhite);
  white.components.value = 1;
  const RRECT place{0, mask.height - 1, mask.width - 1, 0};
  // Paints 1 through the mask onto the accepted pixels. Without this, a covered pixel whose value
  // was cut off with a tail would be no candidate and could not seed the flood.
  if (!RIPScanlineROP(nullptr, bits.get(), 0, 0, mask.width, mask.height, &mask, &place, nullptr, nullptr,
                      &white, std::uint32_t{kRopCopy} | kBlitUseSourceMask))
    return false;
  // The alpha image comes last so that it also takes away pixels that were added from the mask. It
  // is combined pixel for pixel, so a different size is a failure.
  if (_rimage* alpha = image.alpha) {
    if (alpha->width != bits->width || alpha->height != bits->height) return false;
    if (!RIPStretchBlitInContext(nullptr, bits.get(), 0, 0, bits->width, bits->height, nullptr, alpha, 0, 0,
                                 alpha->width, alpha->height, nullptr, kRopAnd))
      return false;
  }
  return allowed.Allocate(bits->width, bits->height) && allowed.ReadFrom(*bits);
}

// Image, mask and run data must agree in size, because the same x and y index the mask rows and
// both bit planes.
std::int32_t GrowSimilarColorMask(_tag_RS* rs, _rimage* image, RMASK* mask) {
  if (!image || !image->tiles || !mask || !mask->data || mask->width != image->width ||
      mask->height != image->height || mask->data->rows != mask->height || mask->data->width != mask->width)
    return 0;
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(*image);
  if (!layout) return 0;
  BitPlane allowed, grown;
  if (!GrowCandidates(rs, *image, *layout, *mask, allowed) || !grown.Allocate(mask->width, mask->height))
    return 0;
  // Every candidate the mask covers seeds the flood, so that a covered pixel the alpha image
  // hides loses no region that it touches.
  for (std::int32_t y = 0; y < mask->height; ++y) {
    ForOnStretches(mask->data->row_data[y], 0, mask->width - 1, [&](std::int32_t a, std::int32_t b) {
      // All seeds flood into the same plane, so the regions they reach add up to one result.
      for (std::int32_t x = a; x <= b; ++x) FloodRegion4(allowed, grown, x, y);
    });
  }
  ImageHandle result = NewScratchImage(kImageBlackWhite1, mask->width, mask->height);
  if (!result || !grown.WriteTo(*result)) return 0;
  // The mask is replaced only here, after its rows have served as sample and as seeds. A failure
  // in an earlier step leaves its contents as they were.
  return EncodeImageIntoMask(mask, result.get(), nullptr) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPGenerateColorTolerance(_rimage* image, RMASK* sample, _tag_RS* rs,
                                                     COLORTOLERANCE* tables) {
  return rip::Door<int32_t>(0, [&] { return rip::GenerateColorTolerance(image, sample, rs, tables); });
}

extern "C" RIP_API RMASK* RIPCreateSimilarColorMask(_tag_RS* rs, _rimage* image,
                                                    const COLORTOLERANCE* tables) {
  return rip::Door<RMASK*>(nullptr, [&] { return rip::CreateSimilarColorMask(rs, image, tables); });
}

extern "C" RIP_API int32_t RIPGrowSimilarColorMask(_tag_RS* rs, _rimage* image, RMASK* mask) {
  // A null image or mask, or a size mismatch, gives 0, the same result as a failure during the
  // work.
  return rip::Door<int32_t>(0, [&] { return rip::GrowSimilarColorMask(rs, image, mask); });
}
