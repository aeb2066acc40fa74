// Soft masks keyed by colour: each pixel's value follows a ramp over its distance from the
// nearest key colour whose tolerance range holds it, in the colour space the mode names.
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/palette.h"
#include "core/saturate.h"
#include "mask/color/channel_values.h"
#include "mask/soft_lines.h"
#include "mask/soft_mask.h"
#include "rip/color_info.h"
#include "rip/mask.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// Degrees in a full hue circle. Pixel hues run from 0 to 359, but the end of a key's arc may be
// 360 itself.
constexpr std::int32_t kCircle = 360;

// How many channels a mode compares, and whether the first of them is a hue.
struct ModeFacts {
  std::int32_t channels;
  bool hue;
};

// Modes without a case, kChromaAutomatic and kChromaColorManagement among them, get no facts.
// SetChromaSoftMask therefore has to resolve those two before it asks here.
std::optional<ModeFacts> FactsOf(CHROMAMODE mode) {
  switch (mode) {
    case kChromaHue:
      return ModeFacts{1, true};
    case kChromaSaturation:
    case kChromaBrightness:
    case kChromaGray:
      return ModeFacts{1, false};
    case kChromaHsb:
      return ModeFacts{3, true};
    case kChromaRgb:
    case kChromaPalette:
    case kChromaLab:
      return ModeFacts{3, false};
    case kChromaCmyk:
      return ModeFacts{4, false};
    default:
      return std::nullopt;
  }
}

// The mode a key takes by itself on each colour model it reads.
constexpr std::array<std::pair<COLORMODEL, CHROMAMODE>, 5> kAutomaticModes = {{
    {kColorModelRgb, kChromaRgb},
    {kColorModelCmyk, kChromaCmyk},
    {kColorModelGray, kChromaGray},
    {kColorModelPaletteIndex, kChromaPalette},
    {kColorModelLab, kChromaLab},
}};

// Goes from the image type to its colour model and from there to the table above. The answer is
// only a candidate: ServesType tests the exact image type afterwards and may still refuse it.
std::optional<CHROMAMODE> AutomaticMode(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (facts == nullptr || !facts->in_records) return std::nullopt;
  for (const auto& [model, mode] : kAutomaticModes) {
    if (model == facts->model) return mode;
  }
  return std::nullopt;
}

// The four hue, saturation and brightness modes convert the pixel first, so they take several
// image types. The others compare raw channels or palette colours and need the one kind of image
// whose channels match the key's. For a paletted image in the converting modes the palette is not
// checked here; the caller does that.
bool ServesType(CHROMAMODE mode, const _rimage& image) {
  const std::int32_t t = image.type;
  switch (mode) {
    case kChromaHue:
    case kChromaSaturation:
    case kChromaBrightness:
    case kChromaHsb:
      return t == kImageRgb24 || t == kImageCmyk32 || t == kImageGray8 || t == kImageSoftMask8 ||
             t == kImageLab24 || t == kImagePaletted;
    case kChromaRgb:
      return t == kImageRgb24;
    case kChromaGray:
      return t == kImageGray8 || t == kImageSoftMask8;
    case kChromaCmyk:
      return t == kImageCmyk32;
    case kChromaPalette:
      return t == kImagePaletted && image.palette;
    case kChromaLab:
      return t == kImageLab24;
    default:
      return false;
  }
}

// The components of a key or tolerance in the mode's model; `wide` for 16-bit components.
bool SpecComponents(CHROMAMODE mode, const CLR_COLORSPEC& spec, std::int32_t (&out)[4], bool& wide) {
  wide = false;
  switch (mode) {
    case kChromaHue:
    case kChromaSaturation:
    case kChromaBrightness:
    case kChromaHsb: {
      if (spec.model != kColorModelHsb) return false;
      const std::int32_t hsb[3] = {spec.components.hsb.hue, spec.components.hsb.saturation,
                                   spec.components.hsb.brightness};
      // A single-component mode puts its component in slot 0, where HsbChannels puts the pixel's.
      // For kChromaSaturation first is 1, the loop runs once, and out[0] becomes hsb[1].
      const std::int32_t first = mode == kChromaSaturation ? 1 : mode == kChromaBrightness ? 2 : 0;
      for (std::int32_t c = 0; c < (mode == kChromaHsb ? 3 : 1); ++c) out[c] = hsb[first + c];
      return true;
    }
    case kChromaRgb:
    case kChromaPalette:
      // Sixteen-bit components are taken for kChromaRgb but not for kChromaPalette, whose specs
      // fall through to the 8-bit check and are refused there unless they are kColorModelRgb.
      if (spec.model == kColorModelRgb48 && mode == kChromaRgb) {
        wide = true;
        out[0] = spec.rgb48_blue, out[1] = spec.components.words[0], out[2] = spec.components.words[1];
        return true;
      }
      if (spec.model != kColorModelRgb) return false;
      for (int c = 0; c < 3; ++c) out[c] = spec.components.bytes[c];
      return true;
    case kChromaGray:
      if (spec.model == kColorModelGray16) {
        wide = true;
        out[0] = spec.components.words[0];
        return true;
      }
      if (spec.model != kColorModelGray) return false;
      out[0] = spec.components.bytes[0];
      return true;
    case kChromaCmyk:
      if (spec.model != kColorModelCmyk) return false;
      for (int c = 0; c < 4; ++c) out[c] = spec.components.bytes[c];
      return true;
    case kChromaLab:
      if (spec.model != kColorModelLab) return false;
      for (int c = 0; c < 3; ++c) out[c] = spec.components.bytes[c];
      return true;
    default:
      return false;
  }
}

// One key: per channel its value and the ends of its range, and the ramp of each orthant (bit
// c set: the pixel lies below the key on channel c).
struct KeyRange {
  // For a hue, lo may be greater than key, or hi less, when that side's arc crosses 0. On other
  // channels lo may be negative and hi may pass 255.
  std::int32_t lo[4] = {}, key[4] = {}, hi[4] = {};
  // Indices into the keyer's ramps_, not values. Only the first 2^channels entries are set.
  std::array<std::int32_t, 16> ramp{};
};

// Holds the keys and their precomputed ramps, and turns a pixel's channels into a mask value. The
// keys are added first; after that Value only reads, which is what lets several tasks share one
// keyer. Overlapping keys do not depend on their order, since the strongest effect wins: the
// maximum when selecting, the minimum otherwise.
class ChromaKeyer {
 public:
  ChromaKeyer(ModeFacts facts, std::int32_t softness, bool select)
      : facts_(facts), softness_(softness), select_(select), background_(select ? 0 : 255) {}

  // Works in a local range and stores it last, so a refused key leaves keys_ unchanged. The lower
  // tolerance, key and upper tolerance must all fit the mode's model and agree in width, because
  // they are added and subtracted below.
  bool AddKey(CHROMAMODE mode, const CLR_COLORSPEC& lower, const CLR_COLORSPEC& key,
              const CLR_COLORSPEC& upper) {
    std::int32_t l[4] = {}, k[4] = {}, u[4] = {};
    bool lw = false, kw = false, uw = false;
    if (!SpecComponents(mode, lower, l, lw) || !SpecComponents(mode, key, k, kw) ||
        !SpecComponents(mode, upper, u, uw) || lw != kw || kw != uw)
      return false;
    KeyRange range;
    for (std::int32_t c = 0; c < facts_.channels; ++c) {
      if (c == 0 && facts_.hue) {
        // Clamping the tolerances to 0 to 360 means one turn of the circle is enough to bring an
        // arc's end back into range.
        const std::int32_t below = std::clamp(l[0], 0, kCircle), above = std::clamp(u[0], 0, kCircle);
        range.key[0] = k[0];
        // A tolerance of a whole circle makes that side's arc the whole circle.
        range.lo[0] = below == kCircle ? (k[0] == kCircle ? 0 : k[0] + 1)
                                       : (k[0] - below < 0 ? k[0] - below + kCircle : k[0] - below);
        // Key 350 with tolerance 20 reaches 370, which wraps to 10. With a tolerance of 360 the
        // arc ends just before the key: key 5 gives hi 4, an extent of 359 steps.
        range.hi[0] = above == kCircle ? (k[0] == 0 ? kCircle : k[0] - 1)
                                       : (k[0] + above > 359 ? k[0] + above - kCircle : k[0] + above);
      } else if (kw) {
        // The sum is formed at 16 bits and shifted afterwards, so a tolerance under 256 can still
        // count. Key 32768 with tolerance 128 on both sides gives key 128, lo 127 and hi 128.
        range.key[c] = k[c] >> 8;
        range.lo[c] = (k[c] - l[c]) >> 8;
        range.hi[c] = (k[c] + u[c]) >> 8;
      } else {
        range.key[c] = k[c];
        // The ends are not clipped to 0 and 255, which would shorten the ramp. Key 10 with
        // tolerance 30 gives lo -20, so a pixel of 0 is 10 steps along a ramp of 30.
        range.lo[c] = k[c] - l[c];
        range.hi[c] = k[c] + u[c];
      }
    }
    // An orthant's extent is the sum of its sides over the channels. With lower tolerance 10 and
    // upper 20 on three channels, orthant 0 has extent 60, orthant 1 has 50 and orthant 7 has 30.
    // A pixel inside the range is at most that far from the key, so its distance is a valid index
    // into the ramp.
    for (std::int32_t orthant = 0; orthant < (1 << facts_.channels); ++orthant) {
      std::int32_t extent = 0;
      for (std::int32_t c = 0; c < facts_.channels; ++c) extent += SideExtent(range, c, (orthant >> c) & 1);
      range.ramp[std::size_t(orthant)] = RampFor(extent);
    }
    keys_.push_back(range);
    return true;
  }

  std::uint8_t Background() const { return background_; }

  // The value of a pixel of channel values `p` (the hue 0 to 359).
  std::uint8_t Value(const std::int32_t* p) const {
    // A pixel outside all the ranges keeps this background value.
    std::uint8_t value = background_;
    for (const KeyRange& key : keys_) {
      std::int32_t rest = 0, orthant = 0;
      bool inside = true;
      // A hue in channel 0 is left for the arc tests below, because a plain comparison with lo and
      // hi fails for an arc that crosses 0.
      for (std::int32_t c = facts_.hue ? 1 : 0; c < facts_.channels && inside; ++c) {
        inside = p[c] >= key.lo[c] && p[c] <= key.hi[c];
        // Distances add up channel by channel, the same measure as the ramp's extent. A pixel 3, 0
        // and 4 steps from the key is at distance 7.
        rest += p[c] < key.key[c] ? key.key[c] - p[c] : p[c] - key.key[c];
        // A channel equal to the key counts as the upper side.
        if (p[c] < key.key[c]) orthant |= 1 << c;
      }
      if (!inside) continue;
      auto take = [&](std::int32_t d, std::int32_t o) {
        const std::vector<std::uint8_t>& ramp = ramps_[std::size_t(key.ramp[std::size_t(o)])];
        const std::uint8_t v = ramp[std::size_t(d)];
        value = select_ ? std::max(value, v) : std::min(value, v);
      };
      if (!facts_.hue) {
        take(rest, orthant);
        continue;
      }
      // A hue is measured along each side's arc that holds it, never along the other.
      const std::int32_t h = p[0], k = key.key[0], lo = key.lo[0], hi = key.hi[0];
      // With lo 350 and key 10 the arc crosses 0, so a hue belongs to it if it is at least 350 or
      // at most 10.
      const bool on_below = lo <= k ? (h >= lo && h <= k) : (h >= lo || h <= k);
      const bool on_above = k <= hi ? (h >= k && h <= hi) : (h >= k || h <= hi);
      // For key 10 and hue 355 the distance is 10 - 355 + 360 = 15. Bit 0 selects a ramp built
      // from the lower hue tolerance. A hue can lie on both arcs, at the key itself or with wide
      // tolerances; then both values are taken and the stronger stays.
      if (on_below) take(rest + k - h + (h > k ? kCircle : 0), orthant | 1);
      if (on_above) take(rest + h - k + (h < k ? kCircle : 0), orthant);
    }
    return value;
  }

 private:
  std::int32_t SideExtent(const KeyRange& r, std::int32_t c, bool below) const {
    const bool hue = c == 0 && facts_.hue;
    // For key 10 and lo 350 the difference is -340, and adding the circle gives the true arc of
    // 20.
    if (below) return r.key[c] - r.lo[c] + (hue && r.lo[c] > r.key[c] ? kCircle : 0);
    return r.hi[c] - r.key[c] + (hue && r.hi[c] < r.key[c] ? kCircle : 0);
  }

  // The ramp of extent E, shared by every orthant of that extent: the key's own value up to
  // E - s and then a straight run to the background over the last s steps.
  std::int32_t RampFor(std::int32_t extent) {
    if (const auto found = by_extent_.find(extent); found != by_extent_.end()) return found->second;
    // One entry per distance from 0 to the extent inclusive, so zero tolerances still leave one
    // entry for an exact match.
    std::vector<std::uint8_t> ramp(std::size_t(std::max(extent, 0)) + 1);
    // Softness is the percentage of the extent used for the fade. Extent 60 at softness 50 gives s
    // = 30, start = 30 and q = 8.5, so distance 40 yields 170 when selecting and 85 otherwise.
    // Above 100 the start falls below 0 and even an exact match is weakened.
    const std::int64_t s = std::int64_t(extent) * softness_ / 100;
    for (std::int32_t d = 0; d <= extent; ++d) {
      std::int32_t v;
      // A hard edge: the whole range gets the key's full value. This covers zero or negative
      // softness, and extents so small that the division gives 0, such as extent 1 at softness 50.
      if (s <= 0) {
        v = select_ ? 255 : 0;
      } else {
        const double start = double(extent - s), q = 255.0 / double(s);
        if (select_) {
          v = d < start ? 255 : TruncToInt(255.0 - (d - start) * q);
        } else {
          v = d <= start ? 0 : TruncToInt((d - start) * q);
        }
      }
      ramp[std::size_t(d)] = std::uint8_t(std::clamp(v, 0, 255));
    }
    ramps_.push_back(std::move(ramp));
    // Keys hold this index instead of a pointer, because ramps_ may reallocate as further extents
    // are added.
    return by_extent_[extent] = std::int32_t(ramps_.size() - 1);
  }

  ModeFacts facts_;
  std::int32_t softness_;
  bool select_;
  std::uint8_t background_;
  std::vector<KeyRange> keys_;
  std::vector<std::vector<std::uint8_t>> ramps_;
  std::map<std::int32_t, std::int32_t> by_extent_;
};

// The hue, saturation and brightness of a colour, as the mode reads them.
bool HsbChannels(const CLR_COLORSPEC& color, WAppColorInfo* info, CHROMAMODE mode, std::int32_t* p) {
  CLR_COLORSPEC hsb{};
  if (!WClrConvert::ConvertToModel(&hsb, kColorModelHsb, &color, info)) return false;
  // A hue of 360 is folded to 0, which keeps it within the 360-entry table and the range Value
  // expects.
  const std::int32_t all[3] = {hsb.components.hsb.hue % kCircle, hsb.components.hsb.saturation,
                               hsb.components.hsb.brightness};
  if (mode == kChromaHsb) {
    for (int c = 0; c < 3; ++c) p[c] = all[c];
  } else {
    p[0] = all[mode == kChromaSaturation ? 1 : mode == kChromaBrightness ? 2 : 0];
  }
  return true;
}

// What each pixel of the image becomes: from its raw channel values directly, through a table
// of its one channel (or palette index), or through its hue, saturation and brightness.
class PixelValues {
 public:
  // Only references to the keyer and image are kept, so both must outlive this object. The keys
  // must be complete before Prepare, which stores their results in the table.
  PixelValues(const ChromaKeyer& keyer, CHROMAMODE mode, const _rimage& image, WAppColorInfo* info)
      : keyer_(keyer), mode_(mode), image_(image), info_(info) {}

  // Picks the route that Of will follow, and must succeed before Of is called. Conversion failures
  // in a palette show up here, before SetChromaSoftMask has touched the soft mask.
  bool Prepare() {
    const bool hsb_mode = mode_ == kChromaHue || mode_ == kChromaSaturation || mode_ == kChromaBrightness ||
                          mode_ == kChromaHsb;
    if (image_.type == kImagePaletted) {
      // One value a palette entry.
      by_table_ = true;
      table_.assign(256, 0);
      // Indices at or past this count are refused by Of, although the table has 256 slots.
      entries_ = std::min<std::int32_t>(image_.palette->count, 256);
      for (std::int32_t j = 0; j < entries_; ++j) {
        const RPALETTEENTRY& e = image_.palette->entries[j];
        // Blue, green, red is the order in which SpecComponents lists a key's RGB components. The
        // converting modes overwrite it below.
        std::int32_t p[4] = {e.blue, e.green, e.red, 0};
        if (hsb_mode) {
          CLR_COLORSPEC rgb = GrayOrRgb(e);
          if (!HsbChannels(rgb, info_, mode_, p)) return false;
        }
        table_[std::size_t(j)] = keyer_.Value(p);
      }
      return true;
    }
    // Only images that are not paletted get here. These modes compare a single channel, so all
    // possible results fit in a small table.
    if (mode_ == kChromaGray || mode_ == kChromaSaturation || mode_ == kChromaBrightness ||
        mode_ == kChromaHue) {
      // One value a channel value, looked up after conversion.
      by_table_ = true;
      // The hue, saturation and brightness modes still convert each pixel, and the table then
      // replaces the search through the keys. Paletted images leave this false, since their
      // entries were converted above.
      hsb_ = mode_ != kChromaGray;
      entries_ = mode_ == kChromaHue ? kCircle : 256;
      table_.assign(std::size_t(entries_), 0);
      // Passing the address of a single integer is enough because these modes have one channel, so
      // Value reads nothing past p[0].
      for (std::int32_t v = 0; v < entries_; ++v) table_[std::size_t(v)] = keyer_.Value(&v);
      return true;
    }
    // Three or four channels are too many for a table. Value runs for each pixel, after conversion
    // in kChromaHsb and on the raw channels in the other modes.
    hsb_ = mode_ == kChromaHsb;
    return true;
  }

  // The value of one pixel of raw channel values; nothing for a colour that cannot be
  // converted or an index beyond the palette.
  std::optional<std::uint8_t> Of(const std::uint8_t* raw) const {
    std::int32_t p[4] = {};
    if (hsb_) {
      CLR_COLORSPEC color{};
      if (!RIPSetColorSpecFromPixelEx(&color, raw, image_.type) || !HsbChannels(color, info_, mode_, p))
        return {};
    } else {
      // Four bytes are read whatever the channel count, so callers must pass a buffer of at least
      // four, with unused channels zeroed.
      for (int c = 0; c < 4; ++c) p[c] = raw[c];
    }
    if (!by_table_) return keyer_.Value(p);
    // Catches a palette index beyond the entries and a converted component beyond the table.
    if (p[0] < 0 || p[0] >= entries_) return {};
    return table_[std::size_t(p[0])];
  }

 private:
  static CLR_COLORSPEC GrayOrRgb(const RPALETTEENTRY& e) {
    CLR_COLORSPEC rgb{};
    rgb.model = kColorModelRgb;
    rgb.format = kColorSpecFormat;
    rgb.components.bytes[0] = e.blue, rgb.components.bytes[1] = e.green, rgb.components.bytes[2] = e.red;
    return rgb;
  }

  const ChromaKeyer& keyer_;
  CHROMAMODE mode_;
  const _rimage& image_;
  WAppColorInfo* info_;
  bool by_table_ = false;
  bool hsb_ = false;
  std::int32_t entries_ = 0;
  std::vector<std::uint8_t> table_;
};

// Walks the soft mask's tiles over `area` and the image's tiles beneath, writing value(piece,
// x, y, n, out) for every row of each image piece and value(solid) for one-colour tiles.
template <class SolidValue, class RowValues>
bool WriteSoftMask(_tag_RS* rs, _rimage& soft_mask, _rimage& image, const ChannelLayout& layout,
                   const RRECT& area, SolidValue&& solid_value, RowValues&& row_values) {
  TileWalk walk(soft_mask, area, kLockReadWrite);
  // Progress is counted in soft mask tiles, with at least one unit.
  RowProgress progress(rs, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& out : walk) {
    const bool ok = WalkChannelValues(
        image, layout, out.rect,
        [&](const RRECT& r, const std::uint8_t* values) {
          const std::optional<std::uint8_t> v = solid_value(values);
          // A pixel without a value ends the walk and fails the whole call; it is not replaced by
          // the background.
          if (!v) return false;
          for (std::int32_t y = r.bottom; y <= r.top; ++y)
            std::memset(out.At(r.left, y), *v, std::size_t(r.right - r.left + 1));
          return true;
        },
        [&](const TilePiece& in) {
          for (std::int32_t y = in.rect.bottom; y <= in.rect.top; ++y) {
            if (!row_values(in, y, out.At(in.rect.left, y))) return false;
          }
          return true;
        });
    // Tiles written before a failure or a stop keep their new values, which is why both callers
    // refresh the encoding even then.
    if (!ok || !progress.Advance()) return false;
  }
  return walk.Succeeded();
}

// The colour context's own test decides each pixel, so there are no keys, tolerances or ramps and
// the result is just 0 or 255. Unlike the other modes, it runs as one walk on the calling thread.
std::int32_t KeyByColorManagement(_tag_RS* rs, _rimage& soft_mask, _rimage& image, const RRECT& area,
                                  bool select) {
  if (image.type != kImageRgb24 && image.type != kImageLab24) return 0;
  WAppColorInfo* info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  if (!info) return 0;
  const ChannelLayout layout = *ChannelLayoutOf(image);
  const std::int32_t is_lab = image.type == kImageLab24 ? 1 : 0;
  const std::uint8_t keyed = select ? 255 : 0, other = select ? 0 : 255;
  // One flag per pixel of a row; a piece is no wider than an image tile.
  std::vector<std::uint32_t> flags(std::size_t(std::max(image.tile_width, 1)));
  const bool ok = WriteSoftMask(
      rs, soft_mask, image, layout, area,
      [&](const std::uint8_t* values) -> std::optional<std::uint8_t> {
        std::uint32_t flag = 0;
        if (!info->TestRowColors(&flag, values, is_lab, 1, 1)) return {};
        return flag ? keyed : other;
      },
      [&](const TilePiece& in, std::int32_t y, std::uint8_t* out) {
        const std::int32_t n = in.Width();
        // A whole row is tested in one call, directly on the tile's pixels.
        if (!info->TestRowColors(flags.data(), in.At(in.rect.left, y), is_lab, n, 1)) return false;
        for (std::int32_t i = 0; i < n; ++i) out[i] = flags[std::size_t(i)] ? keyed : other;
        return true;
      });
  return ok ? 1 : 0;
}

// Checks the arguments, resolves the mode, builds the keyer and its lookup, and only then fills
// and writes the soft mask. A bad key or mode therefore returns 0 with the mask unchanged, while a
// failure during the walk returns 0 with it partly written.
std::int32_t SetChromaSoftMask(_tag_RS* rs, _rimage* soft_mask, _rimage* image, CLR_COLORSPEC* lowers,
                               CLR_COLORSPEC* keys, CLR_COLORSPEC* uppers, std::int32_t count,
                               std::int32_t softness, bool select, CHROMAMODE mode) {
  if (!IsByteMask(soft_mask) || !image || !image->tiles) return 0;
  RRECT area{};
  const bool overlap = IntersectRect(soft_mask->clip_rect, image->clip_rect, area);
  // This mode ignores the key lists, count and softness. It writes only the overlap, so mask
  // pixels outside it keep their values.
  if (mode == kChromaColorManagement) {
    if (!overlap) return (image->type == kImageRgb24 || image->type == kImageLab24) ? 1 : 0;
    const std::int32_t keyed = KeyByColorManagement(rs, *soft_mask, *image, area, select);
    return RefreshSoftMaskEncoding(*soft_mask, &area) ? keyed : 0;
  }
  if (mode == kChromaAutomatic) {
    const std::optional<CHROMAMODE> automatic = AutomaticMode(image->type);
    if (!automatic) return 0;
    mode = *automatic;
  }
  const std::optional<ModeFacts> facts = FactsOf(mode);
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(*image);
  // Needed for the hue, saturation and brightness modes, which ServesType accepts on a paletted
  // image without looking at the palette that Prepare reads.
  if (image->type == kImagePaletted && !image->palette) return 0;
  if (!facts || !layout || !ServesType(mode, *image) || !lowers || !keys || !uppers || count < 1) return 0;
  WAppColorInfo* info = rs ? rs->color_info : nullptr;
  if (mode == kChromaPalette) {
    // The caller's three lists are converted in place, because AddKey accepts only RGB specs in
    // this mode. They stay converted after the call, even if a later step fails.
    for (CLR_COLORSPEC* list : {lowers, keys, uppers}) {
      for (std::int32_t i = 0; i < count; ++i) {
        if (!ColorSpecToRGBSpec(list[i], image->palette, list[i], info)) return 0;
      }
    }
  }
  ChromaKeyer keyer(*facts, softness, select);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!keyer.AddKey(mode, lowers[i], keys[i], uppers[i])) return 0;
  }
  PixelValues values(keyer, mode, *image, info);
  if (!values.Prepare()) return 0;
  // Fills the whole soft mask, not just the overlap, so pixels beyond the image read as not keyed.
  // Without any overlap this fill is the entire result, and the call can still succeed.
  if (!RIPMemsetData(soft_mask, keyer.Background())) return 0;
  bool ok = true;
  if (overlap) {
    // Runs of the soft mask's tile rows side by side, each writing its own tiles. The hue,
    // saturation and brightness of a pixel come from formulas alone, whatever the colour
    // context, so they are worked out on any thread.
    RRECT parts[kMostPieces];
    // This count is the number of pieces and hides the number of keys within the block.
    const int count = CutLinePieces(*soft_mask, area, false, parts);
    ok = ForLinePieces(rs, count, parts, [&](const RRECT& part, _tag_RS* own) {
      // Each task needs its own row buffer; the lookup and the keyer are shared, which works
      // because both are only read by now.
      std::vector<std::uint8_t> raw(std::size_t(std::max(image->tile_width, 1)) *
                                    std::size_t(layout->channels));
      return WriteSoftMask(
          own, *soft_mask, *image, *layout, part, [&](const std::uint8_t* v) { return values.Of(v); },
          [&](const TilePiece& in, std::int32_t y, std::uint8_t* out) {
            const std::int32_t n = in.Width(), ch = layout->channels;
            RowChannelValues(*layout, in, in.rect.left, y, n, raw.data());
            for (std::int32_t i = 0; i < n; ++i) {
              // Padded with zeros to the four bytes that Of reads. A gray pixel has one channel,
              // so the other three stay 0.
              std::uint8_t pixel[4] = {};
              std::memcpy(pixel, &raw[std::size_t(i * ch)], std::size_t(ch));
              const std::optional<std::uint8_t> v = values.Of(pixel);
              if (!v) return false;
              out[i] = *v;
            }
            return true;
          });
    });
  }
  // Covers the whole mask because the fill did, and runs even when the walk failed, since some
  // tiles may have changed.
  const bool encoded = RefreshSoftMaskEncoding(*soft_mask, nullptr);
  return ok && encoded ? 1 : 0;
}

}  // namespace
}  // namespace rip

// Returns 1 on success and 0 otherwise. Except in kChromaColorManagement, the three arrays must
// each hold count specs, matched by position. A nonzero select gives keyed pixels 255 on a
// background of 0; zero reverses the two.
extern "C" RIP_API int32_t RIPSetChromaSoftMask(_tag_RS* rs, _rimage* soft_mask, _rimage* image,
                                                CLR_COLORSPEC* lower_tolerances, CLR_COLORSPEC* keys,
                                                CLR_COLORSPEC* upper_tolerances, int32_t count,
                                                int32_t softness, int32_t select, CHROMAMODE mode) {
  return rip::Door<int32_t>(0, [&] {
    return rip::SetChromaSoftMask(rs, soft_mask, image, lower_tolerances, keys, upper_tolerances, count,
                                  softness, select != 0, mode);
  });
}
