// Conversions into 1-bit and paletted images through RIPConvertImageToImage, for every render
// type, against a model written here from the formulas: the thresholds, the ordered matrices
// with their phases, the Floyd-Steinberg and twelve-neighbour weights, the subdivision shares
// and the nearest entries. Tiled images and single blocks; the rectangle crosses tile borders and
// is large enough to be split into tasks were the destination not paletted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "color/dither_render_mode.h"
#include "core/random.h"
#include "public/image_fixture.h"
#include "tiles/image_storage.h"

namespace rip {
namespace {

using rip_test::Image;

// Converts random images through RIPConvertImageToImage and compares the pixels with a model that
// computes the same results from formulas. The main test reads the source rectangle back as Colour
// values and hands them to EntryModel with both images; Expect picks the direct or the general
// road for the render type and returns the accepted values for each pixel, or a failure. The model
// also asks the images for their tile borders, because some dither phases and the subdivision
// blocks start at them. Separate tests cover what the model leaves open: jittered diffusion,
// splitting into tasks, grey images with a palette, empty rectangles and sources reduced through
// RGB.
struct Colour {
  int r, g, b;
};

// The recursive 8 x 8 Bayer matrix: M2n = [[4 Mn, 4 Mn + 2], [4 Mn + 3, 4 Mn + 1]].
std::array<std::array<int, 8>, 8> BayerMatrix() {
  std::array<std::array<int, 8>, 8> m{};
  // Each pass doubles the filled corner: 0 becomes 0 2 over 3 1, whose first row then grows to 0 8
  // 2 10. After the pass from 4 to 8 the matrix holds the values 0 to 63 once each.
  for (int size = 1; size < 8; size *= 2) {
    // A copy is needed because the pass writes over the corner that it reads from.
    const auto prev = m;
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        const int v = 4 * prev[r][c];
        m[r][c] = v, m[r][c + size] = v + 2, m[r + size][c] = v + 3, m[r + size][c + size] = v + 1;
      }
    }
  }
  return m;
}
const auto kBayer = BayerMatrix();

// Luminance times ten, 0 to 2550. Callers divide by 10 or compare with thresholds ten times as
// large; a grey g gives exactly 10 g, so dividing returns g.
int Sum(const Colour& c) { return 3 * c.r + 6 * c.g + c.b; }
int Dist(const Colour& a, const Colour& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}
// The first of the nearest entries.
int Nearest(const std::vector<Colour>& entries, const Colour& c) {
  // Needs at least one entry. The strict comparison below keeps the lower index on a tie, which
  // matters for palettes with repeated or equally distant colours, and an exact match ends the
  // search.
  int best = 0, best_d = Dist(entries[0], c);
  for (int i = 1; i < int(entries.size()) && best_d > 0; ++i) {
    const int d = Dist(entries[std::size_t(i)], c);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

// The low three bits of the index switch red, green and blue, at 128 below index 8 and at 255 from
// there on: 3 is {128, 128, 0} and 9 is {255, 0, 0}. Index 8 would be a second black, so it holds
// the light grey 192 instead.
std::vector<Colour> Standard16() {
  std::vector<Colour> out;
  for (int i = 0; i < 16; ++i) {
    const int level = i < 8 ? 128 : 255;
    out.push_back({i & 1 ? level : 0, i & 2 ? level : 0, i & 4 ? level : 0});
  }
  out[8] = {192, 192, 192};
  return out;
}
// A 6 x 6 x 6 cube in steps of 51 with red changing slowest, then 20 greys from index 216. For
// example 43 = 36 + 6 + 1 is {51, 51, 51}, and 217 is grey 13.
std::vector<Colour> Display236() {
  std::vector<Colour> out;
  for (int i = 0; i < 216; ++i) out.push_back({i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51});
  for (int k = 0; k < 20; ++k) out.push_back({k * 255 / 19, k * 255 / 19, k * 255 / 19});
  return out;
}

// An index by arithmetic, which is not always the nearest entry. Equal channels use the grey ramp,
// except that 0 and the greys from 249 up take the cube's black and white: 128 gives 216 + 673 /
// 67 = 226, which is grey 134. One step off grey goes to the cube: {128, 128, 129} gets level 3
// three times, index 129, although entry 226 is closer.
int System236Index(const Colour& c) {
  if (c.r == c.g && c.g == c.b) {
    const int a = c.r;
    if (a == 0) return 0;
    if (5 * a + 33 >= 1275) return 215;
    return 216 + (5 * a + 33) / 67;
  }
  const auto level = [](int v) { return std::min(255, v + 25) / 51; };
  return 36 * level(c.r) + 6 * level(c.g) + level(c.b);
}

// Rounds the colour once to the dark levels 0 and 128 and once to the bright levels 0 and 255,
// then weighs the better of the two against the light grey at index 8. {200, 10, 10} is 5384 from
// dark red and 3225 from bright red, so it gives 9; {190, 190, 190} is 12 from the light grey and
// gives 8. On equal distances the dark colour goes before the bright one, and both go before the
// light grey.
int Nearest16(const Colour& c) {
  const int v[3] = {c.r, c.g, c.b};
  int dark = 0, bright = 8, dd = 0, db = 0;
  for (int k = 0; k < 3; ++k) {
    const int ld = v[k] < 64 ? 0 : 128, lb = v[k] < 128 ? 0 : 255;
    if (ld) dark |= 1 << k;
    if (lb) bright |= 1 << k;
    dd += (v[k] - ld) * (v[k] - ld), db += (v[k] - lb) * (v[k] - lb);
  }
  // When no channel reaches 128, bright is a bare 8 measured as black. It can't win then, because
  // the dark rounding is at least as close in each channel.
  const int ds = Dist(c, {192, 192, 192});
  if (dd > db) return db <= ds ? bright : 8;
  return dd <= ds ? dark : 8;
}

// The ordered 16-colour index of a colour at phase (px, py).
int Ordered16(const Colour& c, int px, int py, int intensity) {
  // The first matrix index is the x phase here, while the display palette's cube below takes the y
  // phase first. Swapping them transposes the pattern.
  const int t = kBayer[px & 7][py & 7];
  // Channels are rounded to 0 to 64, so that they can be compared with the matrix values 0 to 63.
  int a[3] = {(c.r + 2) >> 2, (c.g + 2) >> 2, (c.b + 2) >> 2};
  const int hi = std::max({a[0], a[1], a[2]});
  int bright = 0;
  // Up to 32 a colour is made from black and the dark entries, so its channels are doubled. Above
  // that the largest channel is full and the brightness bit takes up the rest: {255, 128, 0}
  // becomes 64, 32, 0 with bright at 64.
  for (int& v : a) {
    if (hi <= 32)
      v = 2 * v;
    else
      v = v == hi ? 64 : v + hi > 64 ? v + 64 - hi : 2 * v;
  }
  if (hi > 32) bright = 2 * hi - 64;
  int index = 0;
  // With those values and an intensity of 80, a phase of 10 sets red, green and bright, index 11;
  // a phase of 40 drops green, index 9; a phase of 60 leaves 0.
  for (int k = 0; k < 3; ++k)
    if (a[k] * intensity > 100 * t) index |= 1 << k;
  if (bright * intensity > 100 * t) index |= 8;
  return index;
}

enum class Src { kRgb, kGray, kGray16, kPal8, kPal4 };
// The standard and display palettes have index formulas of their own in the model; the other two
// are random palettes that have to be searched.
enum class Dst { kBits, kPal4Standard, kPal4Own, kPal8Display, kPal8Own };

constexpr int kWidth = 340, kHeight = 300;
// The rectangle: w x h at (sx, sy) in the source and (dx, dy) in the destination.
constexpr int kW = 320, kH = 290, kSx = 5, kSy = 3, kDx = 11, kDy = 2;
// Below 100 on purpose of the formulas: at 100 a conversion that ignored the intensity would still
// match the model.
constexpr int kIntensity = 80;

// When succeeds is false, ok stays empty and must not be read. Otherwise pixel (i, r) is at r * kW
// + i, and a pixel with a single accepted value holds it twice.
struct Expectation {
  bool succeeds = true;
  bool exact = true;                   // false: checked elsewhere (jittered)
  std::vector<std::array<int, 2>> ok;  // per pixel of the rectangle, two accepted values
};

// The test fills this as an aggregate in member order, so moving a member changes what the
// initializer means. The images are borrowed and must outlive the model.
class EntryModel {
 public:
  Src src;
  Dst dst;
  std::vector<Colour> colour;  // the rectangle's source pixels as colours, bottom row first
  std::vector<Colour> dst_entries;
  _rimage* src_image;
  _rimage* dst_image;

  int Depth() const {
    return dst == Dst::kBits ? 1 : dst == Dst::kPal8Display || dst == Dst::kPal8Own ? 8 : 4;
  }
  // The two grey sources are thresholded on a scale of 0 to 255, the others on the tenfold one of
  // Sum. A paletted source counts as colour even where its entries are grey.
  bool GrayKind() const { return src == Src::kGray || src == Src::kGray16; }
  const Colour& At(int i, int r) const { return colour[std::size_t(r * kW + i)]; }

  // The bottom-left corner of the piece that holds rectangle pixel (i, r), in destination
  // coordinates: pieces lie inside one destination tile and one source tile.
  std::array<int, 2> PieceOrigin(int i, int r) const {
    // The source tile's corner is moved into destination coordinates before the largest edge is
    // taken. With a source tile starting at x = 256 and a destination tile at 0, the piece starts
    // at 256 - 5 + 11 = 262.
    const TILE* d = GetTileRecordAt(dst_image, kDx + i, kDy + r);
    const TILE* s = GetTileRecordAt(src_image, kSx + i, kSy + r);
    return {std::max({kDx, d->rect.left, s->rect.left - kSx + kDx}),
            std::max({kDy, d->rect.bottom, s->rect.bottom - kSy + kDy})};
  }

  Expectation Expect(RENDERTYPE type) const {
    Expectation e;
    const bool diffusion = type == kRenderTypeFloydSteinberg || type == kRenderTypeStucki ||
                           type == kRenderTypeJarvisJudiceNinke || type == kRenderTypeSubdivision;
    // Diffusion has a direct conversion into 1 bit and into 8-bit palettes, the latter without
    // subdivision, and none from 4-bit sources. In the remaining cases a diffusion type is
    // modelled as the threshold: Floyd-Steinberg into a 4-bit palette gives nearest entries, not a
    // failure.
    const bool direct =
        diffusion && src != Src::kPal4 && (Depth() == 1 || (Depth() == 8 && type != kRenderTypeSubdivision));
    if (direct) return Direct(type);
    return General(diffusion ? kRenderTypeThreshold : type);
  }

 private:
  static std::array<int, 2> One(int v) { return {v, v}; }

  // The rule is called along each row from the bottom one up, which is the order in which ok is
  // indexed.
  Expectation PerPixel(const auto& rule) const {
    Expectation e;
    for (int r = 0; r < kH; ++r)
      for (int i = 0; i < kW; ++i) e.ok.push_back(rule(i, r));
    return e;
  }
  static Expectation Fails() {
    Expectation e;
    e.succeeds = false;
    return e;
  }

  // Nearest entry, with the tables that the untouched paths of each source use.
  int NearestOf(const Colour& c) const {
    // The fixed palettes have to be matched by their formulas for these sources, because a search
    // through the entries can return another index.
    if (src == Src::kRgb && dst == Dst::kPal8Display) return System236Index(c);
    if (src == Src::kRgb && dst == Dst::kPal4Standard) return Nearest16(c);
    if (src == Src::kPal4 && dst == Dst::kPal4Standard) return Nearest16(c);
    return Nearest(dst_entries, c);
  }
  // The ordered 16-colour result is an index into the standard palette. For another destination,
  // the display palette included, that index is turned into its colour and the nearest entry is
  // looked up.
  int Remap16(int index) const {
    static const std::vector<Colour> standard = Standard16();
    return dst == Dst::kPal4Standard ? index : Nearest(dst_entries, standard[std::size_t(index)]);
  }

  Expectation General(RENDERTYPE type) const {
    const int t = static_cast<int>(type);
    if (src == Src::kPal4) return GeneralFromPal4(type);
    if (Depth() == 1) {
      if (type == kRenderTypeThreshold)
        return PerPixel([&](int i, int r) { return One(Sum(At(i, r)) / 10 >= 128); });
      // A render type outside this range, such as the 0 in the test's list, makes the conversion
      // into 1 bit fail.
      if (t < 3 || t > 6) return Fails();
      const ORDEREDDITHER& d = type == kRenderTypeClusteredDot8    ? ClusteredDot8Dither()
                               : type == kRenderTypeClusteredDot16 ? ClusteredDot16Dither()
                                                                   : Bayer8Dither();
      return PerPixel([&](int i, int r) {
        const int x = kDx + i, y = kDy + r;
        // The phase comes from destination coordinates, so the pattern runs on unbroken over tile
        // borders. Masking with side - 1 works only while the side is a power of two.
        const int m = d.matrix[(y & (d.side - 1)) * d.side + (x & (d.side - 1))];
        int threshold;
        // The intensity blends the matrix threshold with mid grey. At 80 the grey threshold is 25
        // for m = 0 and 127 where m is half of d.levels; the colour formula is the same on the
        // tenfold scale.
        if (type == kRenderTypeOrdered) {
          threshold = GrayKind() ? (m * kIntensity * 254 / d.levels + (100 - kIntensity) * 127) / 100
                                 : (m * kIntensity * 2540 / d.levels + (100 - kIntensity) * 1275) / 100;
        } else {
          // No intensity here, and the division comes before the multiplication, so its remainder
          // is lost; reordering the two could move the thresholds. At m = 0 the threshold is 0,
          // and black still stays black because the value has to be greater.
          threshold = GrayKind() ? 256 / d.levels * m : 2560 / d.levels * m;
        }
        const int value = GrayKind() ? At(i, r).g : Sum(At(i, r));
        return One(value > threshold);
      });
    }
    // Paletted destinations. 16-bit grey takes the nearest entries whatever the render type.
    if (src == Src::kGray16 || type == kRenderTypeThreshold)
      return PerPixel([&](int i, int r) { return One(NearestOf(At(i, r))); });
    if (type == kRenderTypeOrdered16Colors) {
      // The vertical phase runs backwards from the bottom of each piece: with y0 = 262, row 265
      // uses phase 259. So the pattern depends on where the tiles split the rectangle, while the
      // horizontal phase is the plain destination x.
      return PerPixel([&](int i, int r) {
        const auto [x0, y0] = PieceOrigin(i, r);
        const int y = kDy + r;
        return One(Remap16(Ordered16(At(i, r), kDx + i, y0 - (y - y0), kIntensity)));
      });
    }
    // The clustered dots and unknown types reach this point and fail for palettes, while they were
    // no obstacle to a 16-bit grey source above.
    if (type != kRenderTypeOrdered) return Fails();
    if (dst == Dst::kPal4Own) return Fails();
    if (dst == Dst::kPal4Standard) {
      return PerPixel([&](int i, int r) {
        const auto [x0, y0] = PieceOrigin(i, r);
        return One(Ordered16(At(i, r), kDx + i, 2 * y0 - (kDy + r), kIntensity));
      });
    }
    if (dst == Dst::kPal8Display) {
      return PerPixel([&](int i, int r) {
        const auto [x0, y0] = PieceOrigin(i, r);
        const int t8 = kBayer[(2 * y0 - (kDy + r)) & 7][(kDx + i) & 7];
        const Colour& c = At(i, r);
        if (src == Src::kGray) {
          // On the remainder between the greys 255 q / 19 and 255 (q + 1) / 19, as the cube does.
          const int q = 19 * c.g / 255, remainder = 19 * c.g - 255 * q;
          // Grey 100 lies between steps 7 and 8 of the ramp: 1900 - 1785 leaves 115. The upper
          // grey is taken while 115 * 80 * 63 exceeds t8 * 25500, that is for phases 0 to 22, so
          // the result is 224 there and 223 elsewhere.
          return One(216 + q + (q < 19 && remainder * kIntensity * 63 > t8 * 25500 ? 1 : 0));
        }
        // Each channel goes up one cube level in a share of the phases: 100 is level 1 with 49
        // left over, and it becomes level 2 for phases 0 to 48.
        const auto cube = [&](int v) {
          return v / 51 + ((v - 51 * (v / 51)) * kIntensity * 63 > t8 * 5100 && v / 51 < 5 ? 1 : 0);
        };
        return One(36 * cube(c.r) + 6 * cube(c.g) + cube(c.b));
      });
    }
    // A palette of its own at 8 bits: the nearest entry, or the nearest other one.
    return PerPixel([&](int i, int r) {
      // The model does not predict which of the two entries a pixel gets, only the pair. An exact
      // match leaves no choice.
      const int k = Nearest(dst_entries, At(i, r));
      if (Dist(dst_entries[std::size_t(k)], At(i, r)) == 0) return One(k);
      int alt = -1;
      for (int j = 0; j < int(dst_entries.size()); ++j) {
        // The second entry is the one nearest to the first entry, not to the source colour.
        // Entries that repeat the first one's colour are passed over, and if there are no others
        // alt stays -1, which no pixel can equal.
        const int d = Dist(dst_entries[std::size_t(j)], dst_entries[std::size_t(k)]);
        if (d != 0 && (alt < 0 || d < Dist(dst_entries[std::size_t(alt)], dst_entries[std::size_t(k)])))
          alt = j;
      }
      return std::array<int, 2>{k, alt};
    });
  }

  // 4-bit sources have no direct conversion: into 1 bit they are thresholded whatever the render
  // type; into palettes they map to nearest entries unless the render type asks for 16 colours.
  Expectation GeneralFromPal4(RENDERTYPE type) const {
    // Multiplying by 3277 and shifting by 15 divides by ten: 1280 gives 128 and turns white, 1279
    // gives 127 and stays black.
    if (Depth() == 1) return PerPixel([&](int i, int r) { return One(Sum(At(i, r)) * 3277 >> 15 >= 128); });
    // Into 8 bits even an unknown render type maps to nearest entries, where the other sources
    // fail. Into 4 bits only the threshold does; the ordered 16 colours go on below and the rest
    // fail.
    const bool map = type == kRenderTypeThreshold || (type != kRenderTypeOrdered16Colors && 4 < Depth());
    if (map) return PerPixel([&](int i, int r) { return One(NearestOf(At(i, r))); });
    if (type != kRenderTypeOrdered16Colors) return Fails();
    return PerPixel([&](int i, int r) {
      const auto [x0, y0] = PieceOrigin(i, r);
      return One(Remap16(Ordered16(At(i, r), kDx + i, 2 * y0 - (kDy + r), kIntensity)));
    });
  }

  // Division truncates towards zero for both signs: -112 becomes -89, not -90.
  static int Scale(int err) { return err * kIntensity / 100; }

  Expectation Direct(RENDERTYPE type) const {
    Expectation e;
    e.ok.assign(std::size_t(kW) * kH, {0, 0});
    const auto put = [&](int i, int r, int v) { e.ok[std::size_t(r * kW + i)] = One(v); };
    if (Depth() == 1) {
      // These two are jittered, so no pixel can be foretold. The caller must look at exact before
      // it uses the zeros in ok.
      if (type == kRenderTypeStucki || type == kRenderTypeJarvisJudiceNinke) {
        e.exact = false;
        return e;
      }
      if (type == kRenderTypeSubdivision) {
        Subdivide(put);
        return e;
      }
      // Floyd-Steinberg on the luminance, every row left to right.
      std::vector<int> err(kW + 2, 0);
      // One array holds both rows of errors: pixel p is kept in slot p + 1, old values to the
      // right of the current pixel and new ones to the left.
      for (int r = 0; r < kH; ++r) {
        int carry = 0;
        for (int i = 0; i < kW; ++i) {
          const int s = Scale(carry);
          // err[i], err[i + 1] and err[i + 2] are the errors of the row before at i - 1, i and i +
          // 1, with weights 1, 5 and 3; the left neighbour in this row has 7. The slot is
          // overwritten in the next line, after its old value was last needed.
          const int t = 16 * (Sum(At(i, r)) / 10) + err[i] + 5 * err[i + 1] + 3 * err[i + 2] + 7 * s;
          err[i] = s;
          const int v = t / 16;
          put(i, r, v >= 128);
          carry = v >= 128 ? v - 255 : v;
        }
        // The loop stores an error one pixel late, so the last pixel's has to be added here or the
        // next row would read an old one.
        err[kW] = Scale(carry);
      }
      return e;
    }
    if (type == kRenderTypeFloydSteinberg) {
      // Three channels, serpentine, each pixel the nearest entry of the clamped colour.
      std::array<std::vector<int>, 3> err;
      for (auto& run : err) run.assign(kW + 2, 0);
      for (int r = 0; r < kH; ++r) {
        int carry[3] = {0, 0, 0};
        // Even rows run left to right and odd rows back, so the neighbours with weights 1 and 3
        // swap sides with the direction.
        const bool forward = r % 2 == 0;
        for (int n = 0; n < kW; ++n) {
          const int i = forward ? n : kW - 1 - n;
          const Colour& c = At(i, r);
          const int in[3] = {c.r, c.g, c.b};
          int v[3];
          for (int k = 0; k < 3; ++k) {
            std::vector<int>& run = err[std::size_t(k)];
            const int s = Scale(carry[k]);
            const int sum = forward ? 16 * in[k] + run[i] + 7 * s + 5 * run[i + 1] + 3 * run[i + 2]
                                    : 16 * in[k] + run[i + 2] + 7 * s + 5 * run[i + 1] + 3 * run[i];
            (forward ? run[i] : run[i + 2]) = s;
            // The carry further down is taken from this clamped value, so whatever went past 0 or
            // 255 is dropped and not passed on.
            v[k] = std::clamp(sum / 16, 0, 255);
          }
          const int index = Nearest(dst_entries, {v[0], v[1], v[2]});
          const Colour& got = dst_entries[std::size_t(index)];
          const int out[3] = {got.r, got.g, got.b};
          for (int k = 0; k < 3; ++k) carry[k] = v[k] - out[k];
          put(i, r, index);
        }
        // The last pixel of a backward row is x = 0, whose slot is 1; that of a forward row is kW
        // - 1, in slot kW.
        for (int k = 0; k < 3; ++k) err[std::size_t(k)][forward ? kW : 1] = Scale(carry[k]);
      }
      return e;
    }
    // Stucki or Jarvis-Judice-Ninke into palette indices, left to right, two rows of history.
    const bool stucki = type == kRenderTypeStucki;
    // The weights of the pixels two and one to the left. With the five of the row before and the
    // five of the row before that, they add up to the divisor: 12 + 20 + 10 = 42 for Stucki and 12
    // + 23 + 13 = 48 for the other.
    const int now[2] = {stucki ? 4 : 5, stucki ? 8 : 7};
    const int before[5] = {stucki ? 2 : 3, stucki ? 4 : 5, stucki ? 8 : 7, stucki ? 4 : 5, stucki ? 2 : 3};
    const int older[5] = {1, stucki ? 2 : 3, stucki ? 4 : 5, stucki ? 2 : 3, 1};
    const int divisor = stucki ? 42 : 48;
    std::array<std::array<std::vector<int>, 3>, 3> rows;  // [channel][0 now, 1 before, 2 older]
    for (auto& channel : rows)
      for (auto& row : channel) row.assign(kW + 4, 0);
    for (int r = 0; r < kH; ++r) {
      for (int i = 0; i < kW; ++i) {
        const Colour& c = At(i, r);
        const int in[3] = {c.r, c.g, c.b};
        int v[3];
        for (int k = 0; k < 3; ++k) {
          const auto& ch = rows[std::size_t(k)];
          // Pixels are kept two slots in, so the reads from -2 to +2 stay inside the row at both
          // edges and find zeros there.
          const int p = i + 2;
          int sum = now[0] * ch[0][p - 2] + now[1] * ch[0][p - 1];
          for (int d = -2; d <= 2; ++d) sum += before[d + 2] * ch[1][p + d] + older[d + 2] * ch[2][p + d];
          v[k] = std::clamp(in[k] + sum / divisor, 0, 255);
        }
        const int index = Nearest(dst_entries, {v[0], v[1], v[2]});
        const Colour& got = dst_entries[std::size_t(index)];
        const int out[3] = {got.r, got.g, got.b};
        for (int k = 0; k < 3; ++k) rows[std::size_t(k)][0][std::size_t(i + 2)] = Scale(v[k] - out[k]);
        put(i, r, index);
      }
      // The older row has to be saved first, or it would receive the current one. The current row
      // needs no clearing: the next pass reads only the slots it has already written and the two
      // zeros at the left edge.
      for (auto& ch : rows) ch[2] = ch[1], ch[1] = ch[0];
    }
    return e;
  }

  // Subdivision: blocks of the grey image that is walked (the source itself when grey, else a
  // grey copy of the rectangle at the origin) within one of its tiles.
  void Subdivide(const auto& put) const {
    // At intensity 80 the bias is 0.4. It is added before rounding down, and the cap below 1 keeps
    // a black block from gaining a white pixel.
    const double bias = std::min(kIntensity * 0.005, 0.99);
    int ox = 0, oy = 0;
    Image temporary;
    const _rimage* walked = src_image;
    if (src == Src::kGray) {
      ox = kSx, oy = kSy;
    } else {
      // Only the tile borders of this image are used, so it is never filled; the greys come from
      // the colours in the model. It is tiled even where the source is one block.
      temporary.reset(RIPCreateImageEx2(kImageGray8, kW, kH, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
      walked = temporary.get();
    }
    // Rectangles in the walked image's coordinates: left, bottom, right, top.
    struct Box {
      // All four edges are inclusive, which is why Area adds one to each side.
      int l, b, rt, t;
      std::int64_t Area() const { return std::int64_t{rt - l + 1} * (t - b + 1); }
    };
    const auto grey = [&](int x, int y) { return Sum(At(x - ox, y - oy)) / 10; };
    const auto sum = [&](const Box& k) {
      std::int64_t s = 0;
      for (int y = k.b; y <= k.t; ++y)
        for (int x = k.l; x <= k.rt; ++x) s += grey(x, y);
      return s;
    };
    // Hands out count white pixels by halving the box until single pixels are left. The count
    // never exceeds the box's area, and the two halves always get exactly count together. The
    // lambda takes itself as an argument in order to recurse.
    const auto share = [&](auto& self, const Box& k, std::int64_t count) -> void {
      if (k.l == k.rt && k.b == k.t) {
        put(k.l - ox, k.b - oy, count != 0);
        return;
      }
      Box first, second;
      // A box taller than wide is cut into a bottom and a top half, with the bottom first; any
      // other is cut into left and right, with the right half first. The order matters because the
      // first share is rounded and the second gets what remains.
      if (k.t - k.b > k.rt - k.l) {
        const int m = (k.b + k.t) / 2;
        first = {k.l, k.b, k.rt, m}, second = {k.l, m + 1, k.rt, k.t};
      } else {
        const int m = (k.l + k.rt) / 2;
        first = {m + 1, k.b, k.rt, k.t}, second = {k.l, k.b, m, k.t};
      }
      const std::int64_t s1 = sum(first), s2 = sum(second);
      std::int64_t c1 = 0;
      // The first half's share follows its part of the brightness: with count 2 and sums of 300
      // and 100 it gets floor(1.5 + 0.4) = 1. The check avoids dividing by zero in a black box.
      if (s1 + s2 != 0)
        c1 = std::min(std::int64_t(std::floor(double(s1) * double(count) / double(s1 + s2) + bias)),
                      first.Area());
      std::int64_t c2 = count - c1;
      // What doesn't fit in the second half goes back to the first, which has room for it because
      // count is at most the area of both.
      if (c2 > second.Area()) c1 = count - second.Area(), c2 = second.Area();
      self(self, first, c1);
      self(self, second, c2);
    };
    for (int y = oy; y <= oy + kH - 1;) {
      const int top = std::min(GetTileRecordAt(walked, ox, y)->rect.top, oy + kH - 1);
      for (int x = ox; x <= ox + kW - 1;) {
        const int right = std::min(GetTileRecordAt(walked, x, y)->rect.right, ox + kW - 1);
        const Box block{x, y, right, top};
        // A block of 10 x 10 pixels of grey 51 gives 5100 / 255 + 0.4 = 20.4, so 20 white pixels.
        // Rounding happens once a block, so other block borders could give another total.
        const auto k = std::min(std::int64_t(std::floor(double(sum(block)) / 255.0 + bias)), block.Area());
        share(share, block, k);
        x = right + 1;
      }
      y = top + 1;
    }
  }
};

class ReductionEntryTest : public rip_test::ImageLibrary {};

// The palette is used by the two paletted kinds only and may be null for the others.
Image MakeSource(Src kind, RPALETTE* palette, IMAGESTORAGE storage) {
  switch (kind) {
    case Src::kRgb:
      return Image(RIPCreateImageEx2(kImageRgb24, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    case Src::kGray:
      return Image(RIPCreateImageEx2(kImageGray8, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    case Src::kGray16:
      return Image(RIPCreateImageEx2(kImageGray16, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    case Src::kPal8:
    case Src::kPal4:
      return Image(RIPCreatePalettedImageEx2(palette, kWidth, kHeight, kind == Src::kPal8 ? 8 : 4, 1, 0, 0,
                                             storage, nullptr, 0, nullptr));
  }
  return nullptr;
}

int Bits(const _rimage& image) { return int(image.bits_per_plane); }

std::vector<std::uint8_t> ReadAll(_rimage* image) {
  std::vector<std::uint8_t> out(rip_test::Stride(image->bits_per_plane, image->width) *
                                std::size_t(image->height));
  EXPECT_EQ(RIPGetImageData(image, 0, 0, image->width, image->height, out.data()), 1);
  return out;
}
int IndexAt(const std::vector<std::uint8_t>& data, const _rimage& image, int x, int y) {
  const int bits = Bits(image);
  const std::uint8_t* row = &data[rip_test::Stride(bits, image.width) * std::size_t(y)];
  const int at = x * bits;
  // Pixels are packed from the top bits down: at 4 bits x = 3 starts at bit 12 and is the low half
  // of byte 1; at 8 bits the shift is 0.
  return (row[at / 8] >> (8 - bits - at % 8)) & ((1 << bits) - 1);
}

std::vector<Colour> Entries(const RPALETTE* palette) {
  std::vector<Colour> out;
  for (int i = 0; i < palette->count; ++i)
    out.push_back({palette->entries[i].red, palette->entries[i].green, palette->entries[i].blue});
  return out;
}

// The seed fixes the colours, so each run sees the same palette. The caller destroys it.
RPALETTE* RandomPalette(int count, std::uint32_t seed) {
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, std::int16_t(count));
  const auto bytes = rip_test::RandomBytes(3 * std::size_t(count), seed);
  for (int i = 0; i < count; ++i)
    RIPSetPaletteEntry(palette, std::uint16_t(i), bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
  return palette;
}

// Goes through five sources, two storages, five destinations and ten render types. The comparison
// covers the whole destination: inside the rectangle a pixel must have an accepted value, outside
// it must keep its old one.
TEST_F(ReductionEntryTest, EveryRenderTypeIntoBitsAndPalettesMatchesTheModel) {
  RPALETTE* source8 = RandomPalette(200, 1);  // indices past 200 read entry 0
  RPALETTE* source4 = RandomPalette(11, 2);
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  RPALETTE* standard = RIPCreatePalette(kPaletteStandard16, 0);
  RPALETTE* own4 = RandomPalette(12, 3);
  RPALETTE* own8 = RandomPalette(40, 4);
  // The fixed palettes hold the colours that the model gives them.
  ASSERT_EQ(Entries(display).size(), 236u);
  ASSERT_EQ(Entries(standard).size(), 16u);
  // Nearest entries are only comparable if both sides hold the same colours in the same order, so
  // this is settled before any conversion runs.
  for (int i = 0; i < 236; ++i) ASSERT_EQ(Dist(Entries(display)[i], Display236()[std::size_t(i)]), 0) << i;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Dist(Entries(standard)[i], Standard16()[std::size_t(i)]), 0) << i;

  const RENDERTYPE types[] = {
      kRenderTypeThreshold,      kRenderTypeFloydSteinberg,  kRenderTypeOrdered, kRenderTypeClusteredDot8,
      kRenderTypeClusteredDot16, kRenderTypeOrdered16Colors, kRenderTypeStucki,  kRenderTypeJarvisJudiceNinke,
      kRenderTypeSubdivision,    static_cast<RENDERTYPE>(0)};
  for (const Src src : {Src::kRgb, Src::kGray, Src::kGray16, Src::kPal8, Src::kPal4}) {
    RPALETTE* src_palette = src == Src::kPal8 ? source8 : source4;
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      Image source = MakeSource(src, src_palette, storage);
      ASSERT_NE(source, nullptr);
      const std::uint32_t stride = rip_test::Stride(source->bits_per_plane, kWidth);
      const auto bytes = rip_test::RandomBytes(stride * kHeight, 10 + std::uint32_t(src));
      ASSERT_EQ(RIPSetImageData(source.get(), 0, 0, kWidth, kHeight, stride, bytes.data(), kRopCopy), 1);
      const auto stored = ReadAll(source.get());
      std::vector<Colour> colour;
      for (int r = 0; r < kH; ++r) {
        for (int i = 0; i < kW; ++i) {
          const int x = kSx + i, y = kSy + r;
          const std::uint8_t* p = &stored[stride * std::size_t(y)];
          switch (src) {
            case Src::kRgb:
              // Pixels are stored blue, green, red.
              colour.push_back({p[3 * x + 2], p[3 * x + 1], p[3 * x]});
              break;
            case Src::kGray:
              colour.push_back({p[x], p[x], p[x]});
              break;
            case Src::kGray16:
              // The model sees the high byte of a 16-bit grey only.
              colour.push_back({p[2 * x + 1], p[2 * x + 1], p[2 * x + 1]});
              break;
            default: {
              int index = IndexAt(stored, *source, x, y);
              // Random 4-bit pixels reach 15 while the palette has 11 entries, so indices 11 to 15
              // take this path as well.
              if (index >= src_palette->count) index = 0;
              colour.push_back(Entries(src_palette)[std::size_t(index)]);
            }
          }
        }
      }
      for (const Dst dst :
           {Dst::kBits, Dst::kPal4Standard, Dst::kPal4Own, Dst::kPal8Display, Dst::kPal8Own}) {
        RPALETTE* dst_palette = dst == Dst::kPal4Standard  ? standard
                                : dst == Dst::kPal4Own     ? own4
                                : dst == Dst::kPal8Display ? display
                                                           : own8;
        const int depth = dst == Dst::kPal4Standard || dst == Dst::kPal4Own ? 4 : 8;
        for (const RENDERTYPE type : types) {
          SCOPED_TRACE(::testing::Message() << "source " << int(src) << " destination " << int(dst)
                                            << " render type " << int(type) << " storage " << int(storage));
          Image target(
              dst == Dst::kBits
                  ? RIPCreateImageEx2(kImageBlackWhite1, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr)
                  : RIPCreatePalettedImageEx2(dst_palette, kWidth, kHeight, std::uint32_t(depth), 1, 0, 0,
                                              storage, nullptr, 0, nullptr));
          ASSERT_NE(target, nullptr);
          const std::uint32_t dst_stride = rip_test::Stride(target->bits_per_plane, kWidth);
          // Noise in the destination shows up writes outside the rectangle, which a blank image
          // could hide. For the 40-entry palette it is brought down to valid indices.
          auto noise = rip_test::RandomBytes(dst_stride * kHeight, 99);
          if (dst == Dst::kPal8Own)
            for (auto& b : noise) b %= 40;
          ASSERT_EQ(RIPSetImageData(target.get(), 0, 0, kWidth, kHeight, dst_stride, noise.data(), kRopCopy),
                    1);
          const auto before = ReadAll(target.get());

          EntryModel model{src,          dst,
                           colour,       dst == Dst::kBits ? std::vector<Colour>{} : Entries(dst_palette),
                           source.get(), target.get()};
          const Expectation want = model.Expect(type);
          if (!want.exact) continue;
          _tag_RS* rs = RIPCreateRS();
          rs->render_type = type;
          rs->dither_intensity = kIntensity;
          const int answer =
              RIPConvertImageToImage(rs, target.get(), kDx, kDy, source.get(), kSx, kSy, kW, kH);
          // A diffusion type may run as the threshold inside, but the caller's render state must
          // still hold the type it was given.
          EXPECT_EQ(rs->render_type, type);
          RIPDestroyRS(rs);
          ASSERT_EQ(answer, want.succeeds ? 1 : 0);
          if (!want.succeeds) continue;
          const auto after = ReadAll(target.get());
          // Stops after three wrong pixels in one combination, since a wrong formula could
          // otherwise report tens of thousands.
          int wrong = 0;
          for (int y = 0; y < kHeight && wrong < 3; ++y) {
            for (int x = 0; x < kWidth && wrong < 3; ++x) {
              const int i = x - kDx, r = y - kDy;
              const int got = IndexAt(after, *target, x, y);
              if (i >= 0 && i < kW && r >= 0 && r < kH) {
                const auto& ok = want.ok[std::size_t(r * kW + i)];
                if (got != ok[0] && got != ok[1]) {
                  ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", not " << ok[0];
                  ++wrong;
                }
              } else if (got != IndexAt(before, *target, x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " outside the rectangle changed";
                ++wrong;
              }
            }
          }
        }
      }
    }
  }
  for (RPALETTE* p : {source8, source4, display, standard, own4, own8}) RIPDestroyPalette(p);
}

// The jittered diffusions into 1 bit repeat with the same seed, give the same bits on tiled
// images as on single blocks, and keep the mean of a uniform grey; white and black stay pure.
TEST_F(ReductionEntryTest, JitteredDiffusionRepeatsWithTheSeedAndKeepsTheMean) {
  RPALETTE* grey_ramp = RIPCreatePalette(kPaletteGrayRamp, 0);
  constexpr int kSide = 96;
  for (const RENDERTYPE type : {kRenderTypeStucki, kRenderTypeJarvisJudiceNinke}) {
    for (const Src src : {Src::kRgb, Src::kGray, Src::kGray16, Src::kPal8}) {
      for (const int level : {0, 50, 128, 201, 255}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << int(type) << " source " << int(src) << " level " << level);
        std::vector<std::uint8_t> runs[3];
        int n = 0;
        // Two tiled runs check that the seed repeats the result, and the one-block run checks that
        // tiles don't change the order in which random numbers are used.
        for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageTiled, kImageStorageOneBlock}) {
          Image source(src == Src::kPal8 ? RIPCreatePalettedImageEx2(grey_ramp, kWidth, kHeight, 8, 1, 0, 0,
                                                                     storage, nullptr, 0, nullptr)
                                         : MakeSource(src, nullptr, storage).release());
          const std::uint32_t stride = rip_test::Stride(source->bits_per_plane, kWidth);
          // One byte value serves all four sources: equal channels in RGB, a high byte of level in
          // 16-bit grey, and an index into the grey ramp.
          std::vector<std::uint8_t> bytes(stride * kHeight, std::uint8_t(level));
          ASSERT_EQ(RIPSetImageData(source.get(), 0, 0, kWidth, kHeight, stride, bytes.data(), kRopCopy), 1);
          Image target(
              RIPCreateImageEx2(kImageBlackWhite1, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
          _tag_RS* rs = RIPCreateRS();
          rs->render_type = type;
          SeedRandom(77);
          // The source rectangle runs from 230 to 325 and from 190 to 285, so it crosses x = 256
          // and y = 256, and it starts elsewhere than the destination's.
          ASSERT_EQ(RIPConvertImageToImage(rs, target.get(), 200, 180, source.get(), 230, 190, kSide, kSide),
                    1);
          RIPDestroyRS(rs);
          // 96 pixels are 12 whole bytes, so the rows are read without padding and the bits can be
          // counted over the whole buffer. The tolerance of 5 levels is about 180 of the 9216
          // pixels.
          runs[n].resize(std::size_t(kSide) * kSide / 8);
          ASSERT_EQ(RIPGetImageDataEx(target.get(), 200, 180, kSide, kSide, kSide / 8, runs[n].data()), 1);
          ++n;
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(runs[0], runs[2]);
        int white = 0;
        for (const std::uint8_t byte : runs[0]) white += __builtin_popcount(byte);
        const double mean = 255.0 * white / (kSide * kSide);
        if (level == 0 || level == 255)
          EXPECT_EQ(mean, level);
        else
          EXPECT_NEAR(mean, level, 5.0);
      }
    }
  }
  RIPDestroyPalette(grey_ramp);
}

// Large conversions split into tasks (packed pixels by rows only, here across the 1-bit
// tiles' rows), but never into palettes. A split hands each task its own copy of the colour context.
class CountedContext : public WAppColorInfo {
 public:
  // Atomic, because copies may be made on more than one thread. It is shared by all contexts, so
  // the test sets it to 0 before each conversion.
  static inline std::atomic<int> copies{0};
  CountedContext() = default;
  CountedContext(const CountedContext& other) : WAppColorInfo(other) {}
  WAppColorInfo* CopyACI() const override {
    ++copies;
    return new CountedContext(*this);
  }
};

TEST_F(ReductionEntryTest, PalettedDestinationsRunAsOneTask) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  RPALETTE* standard = RIPCreatePalette(kPaletteStandard16, 0);
  // The pixels are never set: the test looks only at whether copies of the context were made,
  // which shows that the work was split.
  Image source(RIPCreateImageEx2(kImageGray8, 700, 1400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  struct Case {
    _rimage* made;
    bool split;
  } cases[] = {
      {RIPCreateImageEx2(kImageRgb24, 700, 1400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr), true},
      {RIPCreateImageEx2(kImageBlackWhite1, 700, 1400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr), true},
      {RIPCreatePalettedImageEx2(standard, 700, 1400, 4, 1, 0, 0, kImageStorageTiled, nullptr, 0, nullptr),
       false},
      {RIPCreatePalettedImageEx2(display, 700, 1400, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0, nullptr),
       false},
  };
  for (const Case& c : cases) {
    Image target(c.made);
    CountedContext context;
    CountedContext::copies = 0;
    _tag_RS* rs = RIPCreateRS();
    rs->render_type = kRenderTypeThreshold;
    rs->color_info = &context;
    ASSERT_EQ(RIPConvertImageToImage(rs, target.get(), 3, 0, source.get(), 0, 0, 690, 1400), 1);
    // The context is a local object, so it is detached before the render state is destroyed.
    rs->color_info = nullptr;
    RIPDestroyRS(rs);
    EXPECT_EQ(CountedContext::copies.load() > 0, c.split)
        << int(target->type) << " " << target->bits_per_plane;
  }
  RIPDestroyPalette(standard);
  RIPDestroyPalette(display);
}

// A grey image that carries a palette is grey to the direct conversions and paletted to the
// pieces. An empty rectangle fails on the direct road and succeeds, writing nothing, on the other.
TEST_F(ReductionEntryTest, GrayWithAPaletteAndEmptyRectanglesByRoad) {
  RPALETTE* white = RIPCreatePalette(kPaletteColor, 256);
  // With all entries white and all pixels 0, the two readings of the image are opposites: black as
  // grey, white through the palette.
  for (int i = 0; i < 256; ++i) RIPSetPaletteEntry(white, std::uint16_t(i), 255, 255, 255);
  Image grey(RIPCreateImageEx2(kImageGray8, 16, 4, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const std::vector<std::uint8_t> black(16 * 4, 0);
  ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, 16, 4, 16, black.data(), kRopCopy), 1);
  grey->palette = white;
  // The flag marks the palette as not the image's own; the test detaches and destroys it itself at
  // the end.
  grey->flags |= kImagePaletteNotOwned;
  for (const RENDERTYPE type : {kRenderTypeFloydSteinberg, kRenderTypeThreshold}) {
    Image bits(RIPCreateImageEx2(kImageBlackWhite1, 16, 4, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
    _tag_RS* rs = RIPCreateRS();
    rs->render_type = type;
    ASSERT_EQ(RIPConvertImageToImage(rs, bits.get(), 0, 0, grey.get(), 0, 0, 16, 4), 1);
    EXPECT_EQ(grey->type, kImageGray8);
    std::vector<std::uint8_t> out(4 * 4);
    ASSERT_EQ(RIPGetImageData(bits.get(), 0, 0, 16, 4, out.data()), 1);
    for (int r = 0; r < 4; ++r) {
      // 16 pixels fill the first two of a row's four bytes. Floyd-Steinberg takes the direct road
      // and sees grey 0; the threshold takes the other and sees white entries.
      EXPECT_EQ(out[std::size_t(4 * r)], type == kRenderTypeThreshold ? 0xFF : 0x00) << int(type);
      EXPECT_EQ(out[std::size_t(4 * r + 1)], type == kRenderTypeThreshold ? 0xFF : 0x00) << int(type);
    }
    EXPECT_EQ(RIPConvertImageToImage(rs, bits.get(), 0, 0, grey.get(), 0, 0, 0, 4),
              type == kRenderTypeThreshold ? 1 : 0);
    // A rectangle that starts at x = 20 in an image 16 wide has nothing left after cutting, so it
    // is answered like the one of width 0.
    EXPECT_EQ(RIPConvertImageToImage(rs, bits.get(), 20, 0, grey.get(), 0, 0, 4, 4),
              type == kRenderTypeThreshold ? 1 : 0);
    RIPDestroyRS(rs);
  }
  grey->palette = nullptr;
  RIPDestroyPalette(white);
}

// Lab, CMYK, 48-bit RGB and 64-bit sources reach 1-bit and paletted images through 24-bit RGB:
// converting them straight gives what converting their RGB gives (for error diffusion through a
// temporary RGB image, or, from 64-bit sources, which have no direct conversion, as thresholds). One-block
// images, so that both roads see the same pieces.
TEST_F(ReductionEntryTest, OtherSourcesReduceAsTheirRgbDoes) {
  constexpr int kSide = 120;
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  RPALETTE* standard = RIPCreatePalette(kPaletteStandard16, 0);
  const auto make = [&](int which) {
    if (which == 0)
      return Image(RIPCreateImageEx2(kImageBlackWhite1, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0,
                                     nullptr));
    return Image(RIPCreatePalettedImageEx2(which == 1 ? display : standard, kSide, kSide, which == 1 ? 8 : 4,
                                           1, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
  };
  for (const IMAGETYPE type : {kImageLab24, kImageCmyk32, kImageRgb48, kImageCmyk64}) {
    Image source(RIPCreateImageEx2(type, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
    const std::uint32_t stride = rip_test::Stride(source->bits_per_plane, kSide);
    const auto bytes = rip_test::RandomBytes(stride * kSide, std::uint32_t(type));
    ASSERT_EQ(RIPSetImageData(source.get(), 0, 0, kSide, kSide, stride, bytes.data(), kRopCopy), 1);
    Image rgb(RIPCreateImageEx2(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, nullptr));
    ASSERT_EQ(RIPConvertImageToImage(nullptr, rgb.get(), 0, 0, source.get(), 0, 0, kSide, kSide), 1);
    for (int which = 0; which < 3; ++which) {
      // The list for 1 bit holds no jittered type: the two conversions compared below would draw
      // different random numbers unless SeedRandom came before each.
      const std::vector<RENDERTYPE> types =
          which == 0 ? std::vector<RENDERTYPE>{kRenderTypeThreshold, kRenderTypeOrdered,
                                               kRenderTypeClusteredDot8, kRenderTypeOrdered16Colors}
          : which == 1
              ? std::vector<RENDERTYPE>{kRenderTypeThreshold, kRenderTypeOrdered, kRenderTypeOrdered16Colors,
                                        kRenderTypeFloydSteinberg, kRenderTypeStucki}
              : std::vector<RENDERTYPE>{kRenderTypeThreshold, kRenderTypeOrdered, kRenderTypeOrdered16Colors};
      for (const RENDERTYPE render : types) {
        SCOPED_TRACE(::testing::Message()
                     << "source " << int(type) << " into " << which << " type " << int(render));
        Image straight = make(which), through = make(which);
        _tag_RS* rs = RIPCreateRS();
        rs->render_type = render;
        ASSERT_EQ(RIPConvertImageToImage(rs, straight.get(), 0, 0, source.get(), 0, 0, kSide, kSide), 1);
        // 64-bit sources have no direct conversion: diffusion runs as the threshold road.
        if (type == kImageCmyk64 && (render == kRenderTypeFloydSteinberg || render == kRenderTypeStucki))
          rs->render_type = kRenderTypeThreshold;
        ASSERT_EQ(RIPConvertImageToImage(rs, through.get(), 0, 0, rgb.get(), 0, 0, kSide, kSide), 1);
        RIPDestroyRS(rs);
        EXPECT_EQ(ReadAll(straight.get()), ReadAll(through.get()));
      }
    }
  }
  RIPDestroyPalette(standard);
  RIPDestroyPalette(display);
}

}  // namespace
}  // namespace rip
