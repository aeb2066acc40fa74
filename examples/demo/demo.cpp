// The demo: a host that draws one picture with what the library does, through the public
// headers only, and saves it as out/demo.png (libpng) and out/demo.bmp (a DIB the library
// fills), with out/demo-key.txt naming each band and panel by its place and the column of each
// raster operation.
//
// At the top, a row of fountain fills: linear, radial, rectangular and conical through the fill
// dispatch, then the fast linear, radial, conical and square forms. Below them a band holds every
// raster operation, one column each, painted in one colour over a striped rainbow through a soft
// mask that fades from nothing at the bottom to full at the top. Below it sit images of other types, each
// drawn into the RGB picture by the stretch blit, which converts as it copies: a small grey ripple enlarged
// with the cubic filter, the corner of a CMYK tile mosaic that costs no pixel memory, a black-and-white
// target with the bounding box the library found, a paletted ramp, a 16-bit-per-channel gradient, and a
// selection with hard edges (a star and a ring) in a soft mask, feathered both ways with a
// Gaussian falloff and painted through onto a dark square. The row above them turns, rotates,
// shears and four-corner distorts one small card. On the right, two effects: a grey gradient
// screened into black and white by a turned halftone dot, and an orange disc composited over a
// fading blue square by Porter-Duff, the result tinted toward white where its alpha is low.
// Along the top, shapes drawn through the render state: a dark panel with a star filled under
// each rule, a polygon with a fountain through its shape, a fan of aliased and anti-aliased
// lines, rectangle outlines drawn with XOR, and anti-aliased rings of a polygon.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rip/rip.h"

namespace {

constexpr int32_t kWidth = 1560;  // 37 columns of 30 pixels, then the effects beside the panels
constexpr int32_t kEffectsLeft = 1130;
constexpr int32_t kHeight = 1640;
constexpr int32_t kCurvesBottom =
    1225;  // curves, contexts, meshes, patterns and a deskewed page above the shapes
constexpr int32_t kShapesBottom = 1000;  // the drawn shapes fill the rows above the fountains
constexpr int32_t kTransformRow = 250;   // the bottom of the row of transformed panels
constexpr int32_t kBandBottom = 470;     // the raster operations fill the rows up to kBandTop
constexpr int32_t kBandTop = 780;
constexpr int32_t kFountainBottom = 800;  // the fountains stand in a row above the band
constexpr int32_t kFountainHeight = 180;
constexpr int32_t kPanel = 160;
constexpr int32_t kPanelGap = 21;
constexpr int32_t kRipple = 48;  // the ripple is drawn this small and enlarged

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

CLR_COLORSPEC Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  CLR_COLORSPEC spec{};
  spec.model = kColorModelRgb;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = blue;
  spec.components.bytes[1] = green;
  spec.components.bytes[2] = red;
  return spec;
}

CLR_COLORSPEC Gray(uint8_t value) {
  CLR_COLORSPEC spec{};
  spec.model = kColorModelGray;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = value;
  return spec;
}

void Hue(double h, uint8_t* bgr) {
  const double r = 0.5 + 0.5 * std::cos(h), g = 0.5 + 0.5 * std::cos(h - 2.094),
               b = 0.5 + 0.5 * std::cos(h + 2.094);
  bgr[0] = uint8_t(40 + 200 * b);
  bgr[1] = uint8_t(40 + 200 * g);
  bgr[2] = uint8_t(40 + 200 * r);
}

uint32_t Stride(uint32_t bits, int32_t width) { return ((bits * uint32_t(width) + 7) / 8 + 3) & ~3u; }

// The rainbow behind the raster operations: hues up the picture, darker diagonal stripes.
bool PaintBackground(_rimage* picture) {
  const uint32_t stride = Stride(24, kWidth);
  std::vector<uint8_t> rows(std::size_t(stride) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = rows.data() + std::size_t(y) * stride + 3 * std::size_t(x);
      Hue(y * 0.011 + x * 0.0015, p);
      if (((x + y) / 24) % 2) {
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * 4 / 5);
      }
    }
  }
  return RIPSetImageData(picture, 0, 0, kWidth, kHeight, stride, rows.data(), kRopCopy) == 1;
}

// The names of the raster operations, in code order, for the key of their band.
constexpr const char* kRopNames[kRopNone] = {
    "copy",
    "and",
    "or",
    "xor",
    "and not",
    "invert destination",
    "invert source",
    "add",
    "add - 255",
    "multiply",
    "divide",
    "lighten",
    "darken",
    "multiply lightness",
    "hue and saturation",
    "hue",
    "saturation",
    "brightness",
    "channel 0 (blue)",
    "channel 1 (green)",
    "channel 2 (red)",
    "channel 3",
    "nothing (22)",
    "nothing (23)",
    "difference",
    "subtract",
    "multiply inverted",
    "copy by inverted coverage",
    "screen",
    "overlay",
    "soft light",
    "hard light",
    "dissolve",
    "colour dodge",
    "colour burn",
    "nothing (35)",
    "exclusion",
};

// The key beside the picture: what each band and panel shows, by its place in demo.png, and
// which column of the raster-operation band holds which operation.
bool WriteKey(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fputs(
      "demo.png is 1560 x 1640 pixels. Places are given as PNG rows, counted down from the top row\n"
      "(the library counts y up from the bottom: y = 1639 - row), and columns x from the left.\n"
      "From the top, six bands:\n"
      "\n"
      "1. Curves, rows 0-414:\n"
      "   x   10- 499  a dark panel: top left an anti-aliased ellipse with an aliased outline round\n"
      "                it; beside it a pie of wedges under a white arc; top right a rounded\n"
      "                rectangle outline and one filled with a fountain; bottom left a white\n"
      "                anti-aliased ring round an aliased teal one, and Beziers fanning from one\n"
      "                point; a device curve filled at 1/256 pixel (the heart); thick polylines\n"
      "                (green: round joins at 1/256 pixel, orange: mitres, aliased); bottom right a\n"
      "                gradient bent along an arch\n"
      "   x  510- 799  a rasterizer context's card: an even-odd star, a disc of four Bezier arcs\n"
      "                with a spiral of anti-aliased segments, a row of square outlines\n"
      "   x  985-1160  a Coons patch mesh of two by three patches, a hue at every node\n"
      "   x 1170-1360  bitmap pattern fills of one tile: turned and mirrored (top), staggered\n"
      "                rows like bricks (middle), sheared and scaled with smoothing (bottom)\n"
      "   x 1375-1544  a scanned page turned by 6 degrees (top) and the page deskewing gives\n"
      "                back (bottom)\n"
      "2. Shapes, rows 430-634, on a dark panel, from the left: a pentagram filled even-odd\n"
      "   (hollow centre), one filled by non-zero winding, a star filled with a fountain through\n"
      "   its shape, a fan of lines (aliased right, anti-aliased left), rectangle outlines drawn\n"
      "   with XOR (crossings flip back), an anti-aliased spiral\n"
      "3. Fountains, rows 660-839, eight panels of 128 pixels from x 10, 138 apart: through the\n"
      "   fill mode linear, radial (an ellipse given by its extents), rectangular to the edges,\n"
      "   conical smoothed; through the fast fill linear smoothed, radial, conical, square.\n"
      "   x 1150-1549  flood fills: nested walls round a closed room; the room flooded with a\n"
      "                checked pattern, the corridors with a fountain the flood keeps to them\n"
      "4. Raster operations, rows 860-1169: one operation a column of 30 pixels (listed below),\n"
      "   painted in one colour over the striped rainbow through a soft mask that fades in\n"
      "   upwards\n"
      "5. Transforms and brushes, rows 1230-1389, panels of 160 pixels: x 21-180 a card turned a\n"
      "   quarter, x 202-361 turned by 30 degrees onto paper, x 383-542 sheared, x 564-723 laid\n"
      "   onto a trapezoid, x 760-919 turned by 25 degrees with three shears; x 1130-1530 three\n"
      "   soft-brush strokes (dabs building up, multiplied in, faded to half)\n"
      "6. Images of other types and effects, rows 1450-1609, panels of 160 pixels: x 21-180 a\n"
      "   grey ripple enlarged with the cubic filter, x 202-361 the corner of a CMYK tile mosaic\n"
      "   that holds no pixels, x 383-542 a black-and-white target with the bounding box found\n"
      "   (red), x 564-723 a paletted ramp, x 745-904 a 16-bit-per-channel gradient, x 926-1085 a\n"
      "   star and a ring feathered in a soft mask; x 1130-1289 a grey gradient screened by a\n"
      "   turned halftone dot, x 1318-1477 an orange disc composited over a fading blue square\n"
      "\n"
      "The raster operations of band 4, from the left:\n",
      file);
  for (uint32_t code = 0; code < kRopNone; ++code)
    std::fprintf(file, "  x %4u-%4u  code %2u  %s\n", code * 30, code * 30 + 29, code, kRopNames[code]);
  return std::fclose(file) == 0;
}

// Every raster operation in its own column, through a soft mask that fades in upwards.
bool PaintOperations(_tag_RS* rs, _rimage* picture) {
  const int32_t band_height = kBandTop - kBandBottom;
  _rimage* fade = RIPCreateImageEx(kImageSoftMask8, 30, band_height, 0, 0, kImageStorageTiled, nullptr, 0);
  if (!fade) return false;
  std::vector<uint8_t> ramp(std::size_t(Stride(8, 30)) * band_height);
  for (int32_t y = 0; y < band_height; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      const double edge = std::min(1.0, std::min(x, 29 - x) / 3.0);  // soft column edges
      ramp[std::size_t(y) * Stride(8, 30) + x] = uint8_t(255.0 * y / (band_height - 1) * edge);
    }
  }
  bool ok = RIPSetImageData(fade, 0, 0, 30, band_height, Stride(8, 30), ramp.data(), kRopCopy) == 1;
  const CLR_COLORSPEC ink = Rgb(255, 150, 40);
  for (uint32_t code = 0; code < kRopNone && ok; ++code) {
    const int32_t left = int32_t(code) * 30;
    const RRECT where = {left, kBandTop - 1, left + 29, kBandBottom};
    ok = RIPScanlineROP(rs, picture, left, kBandBottom, 30, band_height, nullptr, nullptr, fade, &where, &ink,
                        code | kBlitUseSourceAlpha) == 1;
  }
  RIPDestroyImage(fade);
  return ok;
}

// Draws the lower-left w x h of `image` over the panel at (left, bottom), converted into the
// picture's type and stretched to the panel's size with the render state's filter.
bool ShowPanel(_tag_RS* rs, _rimage* picture, _rimage* image, int32_t w, int32_t h, int32_t left,
               int32_t bottom) {
  return RIPStretchBlitInContext(rs, picture, left, bottom, kPanel, kPanel, nullptr, image, 0, 0, w, h,
                                 nullptr, kRopCopy) == 1;
}

_rimage* GrayRipple() {
  _rimage* image = RIPCreateImageEx(kImageGray8, kRipple, kRipple, 0, 0, kImageStorageTiled, nullptr, 0);
  std::vector<uint8_t> rows(std::size_t(Stride(8, kRipple)) * kRipple);
  const double scale = double(kPanel) / kRipple;
  for (int32_t y = 0; y < kRipple; ++y) {
    for (int32_t x = 0; x < kRipple; ++x) {
      const double r = scale * std::hypot(x + 0.5 - kRipple / 2.0, y + 0.5 - kRipple / 2.0);
      rows[std::size_t(y) * Stride(8, kRipple) + x] =
          uint8_t(127.5 + 127.5 * std::cos(r * 0.25) * std::exp(-r / 120));
    }
  }
  RIPSetImageData(image, 0, 0, kRipple, kRipple, Stride(8, kRipple), rows.data(), kRopCopy);
  return image;
}

// Whole tiles painted one colour each stay one colour: the mosaic holds no pixels.
_rimage* CmykMosaic() {
  const CLR_COLORSPEC paper = Rgb(250, 250, 245);
  _rimage* image =
      RIPCreateImageEx2(kImageCmyk32, 1024, 1024, 0, 0, kImageStorageTiled, &paper, 0, ColorInfo());
  if (!image) return nullptr;
  const int32_t tw = RIPGetRIMAGETileWidth(image), th = RIPGetRIMAGETileHeight(image);
  _tag_RS* rs = RIPCreateRSEx(ColorInfo());
  for (int32_t j = 0; j * th < 1024; ++j) {
    for (int32_t i = 0; i * tw < 1024; ++i) {
      if ((i + j) % 3 == 0) continue;
      uint8_t bgr[3];
      Hue(i * 0.9 + j * 0.5, bgr);
      const CLR_COLORSPEC colour = Rgb(bgr[2], bgr[1], bgr[0]);
      RIPScanlineROP(rs, image, i * tw, j * th, tw, th, nullptr, nullptr, nullptr, nullptr, &colour,
                     kRopCopy);
    }
  }
  RIPDestroyRS(rs);
  return image;
}

// A 1-bit target of rings, plus the box around its black pixels.
_rimage* Target(RRECT& box) {
  const CLR_COLORSPEC white = Gray(255);
  _rimage* image =
      RIPCreateImageEx2(kImageBlackWhite1, kPanel, kPanel, 0, 0, kImageStorageTiled, &white, 0, ColorInfo());
  _tag_RS* rs = RIPCreateRSEx(ColorInfo());
  const CLR_COLORSPEC black = Gray(0);
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) {
      const double r = std::hypot(x - 0.53 * kPanel, y - 0.45 * kPanel);
      if (r < 0.37 * kPanel && int(r / (kPanel / 21.0)) % 2 == 0) RIPSetPixelAt(rs, image, &black, x, y);
    }
  }
  RIPDestroyRS(rs);
  RIPGetImageBBox(image, &box, 0, 0, kPanel, kPanel, &white, &white);
  return image;
}

_rimage* PalettedRamp() {
  _rimage* image =
      RIPCreateImageEx(kImageCreatePaletted8, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  std::vector<uint8_t> rows(std::size_t(Stride(8, kPanel)) * kPanel);
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) {
      // Cube index 36 r + 6 g + b of the display palette.
      rows[std::size_t(y) * Stride(8, kPanel) + x] =
          uint8_t(36 * (x * 6 / kPanel) + 6 * (y * 6 / kPanel) + 3);
    }
  }
  RIPSetImageData(image, 0, 0, kPanel, kPanel, Stride(8, kPanel), rows.data(), kRopCopy);
  return image;
}

_rimage* DeepGradient() {
  _rimage* image = RIPCreateImageEx(kImageRgb48, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  const uint32_t stride = Stride(48, kPanel);
  std::vector<uint8_t> rows(std::size_t(stride) * kPanel);
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) {
      const uint16_t words[3] = {uint16_t(65535 * y / (kPanel - 1)), uint16_t(20000),
                                 uint16_t(65535 * x / (kPanel - 1))};
      std::memcpy(rows.data() + std::size_t(y) * stride + 6 * std::size_t(x), words, 6);
    }
  }
  RIPSetImageData(image, 0, 0, kPanel, kPanel, stride, rows.data(), kRopCopy);
  return image;
}

bool DrawBox(_rimage* picture, const RRECT& box, int32_t left, int32_t bottom) {
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC red = Rgb(230, 30, 40);
  bool ok = true;
  for (int32_t x = box.left - 2; x <= box.right + 2; ++x) {
    ok &= RIPSetPixelAt(rs, picture, &red, left + x, bottom + box.bottom - 2) == 1;
    ok &= RIPSetPixelAt(rs, picture, &red, left + x, bottom + box.top + 2) == 1;
  }
  for (int32_t y = box.bottom - 2; y <= box.top + 2; ++y) {
    ok &= RIPSetPixelAt(rs, picture, &red, left + box.left - 2, bottom + y) == 1;
    ok &= RIPSetPixelAt(rs, picture, &red, left + box.right + 2, bottom + y) == 1;
  }
  RIPDestroyRS(rs);
  return ok;
}

// A star and a ring, hard-edged in a soft mask, feathered both ways and painted through in a
// warm white over a dark square at (left, bottom).
bool DrawFeatheredPanel(_rimage* picture, int32_t left, int32_t bottom) {
  _rimage* soft = RIPCreateImageEx(kImageSoftMask8, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  if (!soft) return false;
  std::vector<uint8_t> rows(std::size_t(Stride(8, kPanel)) * kPanel);
  const double c = kPanel / 2.0;
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c, r = std::hypot(dx, dy);
      const double star = 28 + 16 * std::cos(5 * std::atan2(dy, dx));
      const bool on = r < star || (r > 58 && r < 68);
      rows[std::size_t(y) * Stride(8, kPanel) + x] = on ? 255 : 0;
    }
  }
  bool ok = RIPSetImageData(soft, 0, 0, kPanel, kPanel, Stride(8, kPanel), rows.data(), kRopCopy) == 1;
  ok = ok && RIPFeatherSoftMask(nullptr, soft, 14, kFeatherBothWays, kFeatherGaussian, 0, nullptr) == 1;
  const CLR_COLORSPEC dark = Rgb(25, 30, 45), light = Rgb(255, 240, 210);
  const RRECT where = {left, bottom + kPanel - 1, left + kPanel - 1, bottom};
  ok = ok && RIPScanlineROP(nullptr, picture, left, bottom, kPanel, kPanel, nullptr, nullptr, nullptr,
                            nullptr, &dark, kRopCopy) == 1;
  ok = ok && RIPScanlineROP(nullptr, picture, left, bottom, kPanel, kPanel, nullptr, nullptr, soft, &where,
                            &light, std::uint32_t{kRopCopy} | kBlitUseSourceAlpha) == 1;
  RIPDestroyImage(soft);
  return ok;
}

bool DrawPanels(_tag_RS* rs, _rimage* picture) {
  RRECT box{};
  _rimage* panels[5] = {GrayRipple(), CmykMosaic(), Target(box), PalettedRamp(), DeepGradient()};
  bool ok = true;
  for (int i = 0; i < 5 && ok; ++i) {
    ok = panels[i] != nullptr;
    if (!ok) break;
    // The ripple is enlarged smoothly; the mosaic is much larger than its panel, so only its
    // lower-left corner shows; the others fill their panels one to one.
    const int32_t side = i == 0 ? kRipple : kPanel;
    const STRETCHMODE before = RIPSetStretchMode(rs, i == 0 ? kStretchCubic : kStretchNearest);
    const int32_t left = kPanelGap + i * (kPanel + kPanelGap);
    ok = ShowPanel(rs, picture, panels[i], side, side, left, 30);
    RIPSetStretchMode(rs, before);
    if (i == 2) ok = ok && DrawBox(picture, box, left, 30);
  }
  for (_rimage* p : panels) RIPDestroyImage(p);
  return ok && DrawFeatheredPanel(picture, kPanelGap + 5 * (kPanel + kPanelGap), 30);
}

// A radial grey gradient screened by a circular dot at 15 degrees.
_rimage* Halftone() {
  _rimage* grey = RIPCreateImageEx(kImageGray8, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  _rimage* bits = RIPCreateImageEx(kImageBlackWhite1, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  std::vector<uint8_t> rows(std::size_t(Stride(8, kPanel)) * kPanel);
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) {
      const double r = std::hypot(x - kPanel / 2.0, y - kPanel / 2.0) / (kPanel * 0.7);
      rows[std::size_t(y) * Stride(8, kPanel) + x] = uint8_t(255.0 * std::min(1.0, r));
    }
  }
  const bool ok =
      grey && bits &&
      RIPSetImageData(grey, 0, 0, kPanel, kPanel, Stride(8, kPanel), rows.data(), kRopCopy) == 1 &&
      RIPSetBWFromGrayWithHalftone(bits, 0, 0, grey, 0, 0, kPanel, kPanel, kHalftoneCircularDot, 15, 10) == 1;
  RIPDestroyImage(grey);
  if (!ok) RIPDestroyImage(bits);
  return ok ? bits : nullptr;
}

// An 8-bit image of f(x, y).
template <class F>
_rimage* Alpha(F f) {
  _rimage* image = RIPCreateImageEx(kImageSoftMask8, kPanel, kPanel, 0, 0, kImageStorageTiled, nullptr, 0);
  std::vector<uint8_t> rows(std::size_t(Stride(8, kPanel)) * kPanel);
  for (int32_t y = 0; y < kPanel; ++y) {
    for (int32_t x = 0; x < kPanel; ++x) rows[std::size_t(y) * Stride(8, kPanel) + x] = f(x, y);
  }
  if (image && RIPSetImageData(image, 0, 0, kPanel, kPanel, Stride(8, kPanel), rows.data(), kRopCopy) != 1) {
    RIPDestroyImage(image);
    return nullptr;
  }
  return image;
}

// A soft orange disc over a blue square that fades out to the right, source over; where the
// result is transparent it is tinted toward white.
_rimage* Composite() {
  const CLR_COLORSPEC blue = Rgb(40, 80, 220), orange = Rgb(255, 150, 40), white = Rgb(255, 255, 255);
  _rimage* dst = RIPCreateImageEx(kImageRgb24, kPanel, kPanel, 0, 0, kImageStorageTiled, &blue, 0);
  _rimage* src = RIPCreateImageEx(kImageRgb24, kPanel, kPanel, 0, 0, kImageStorageTiled, &orange, 0);
  _rimage* dst_alpha = Alpha([](int32_t x, int32_t y) {
    return uint8_t(x > 17 && x < 126 && y > 17 && y < 126 ? 255 - x * 255 / 126 : 0);
  });
  _rimage* src_alpha = Alpha([](int32_t x, int32_t y) {
    const double r = std::hypot(x - 97.0, y - 97.0);
    return uint8_t(r < 42 ? 230 : r < 59 ? 230 * (59 - r) / 17 : 0);
  });
  const bool ok =
      dst && src && dst_alpha && src_alpha &&
      RIPCompositeImages(nullptr, dst, 0, 0, dst_alpha, 0, 0, src, 0, 0, src_alpha, 0, 0, kPanel, kPanel,
                         kPorterDuffSourceOver) == kEffectOk &&
      RIPTintImageWithGRAYImage(nullptr, dst, 0, 0, dst_alpha, 0, 0, kPanel, kPanel, &white, 255, 1) == 1;
  RIPDestroyImage(src);
  RIPDestroyImage(dst_alpha);
  RIPDestroyImage(src_alpha);
  if (!ok) RIPDestroyImage(dst);
  return ok ? dst : nullptr;
}

bool DrawEffects(_tag_RS* rs, _rimage* picture) {
  _rimage* panels[2] = {Halftone(), Composite()};
  bool ok = panels[0] && panels[1];
  for (int i = 0; i < 2 && ok; ++i)
    ok = ShowPanel(rs, picture, panels[i], kPanel, kPanel, kEffectsLeft + i * (kPanel + 28), 30);
  for (_rimage* p : panels) RIPDestroyImage(p);
  return ok;
}

// A fill mode of `kind` from deep blue through orange to pale yellow.
FILLMODE* FountainMode(FILLKIND kind, int32_t angle) {
  const CLR_COLORSPEC colors[3] = {Rgb(20, 30, 120), Rgb(240, 120, 30), Rgb(255, 250, 200)};
  const uint32_t positions[3] = {0, 60, 100};
  return RIPCreateFillMode(kind, 64, 3, colors, positions, nullptr, nullptr, angle, 0, 0, 0, nullptr, nullptr,
                           kFillFourConnected);
}

// A fast fountain record of `kind` from dark green through white to violet.
QDV_FOUNTAINFILL FastFountain(FOUNTAINKIND kind, int32_t angle) {
  QDV_FOUNTAINFILL fill{};
  fill.kind = kind;
  fill.angle = angle;
  fill.steps = 0;
  fill.blend = kFountainBlendCustom;
  fill.color_count = 3;
  fill.colors[0] = {Rgb(10, 80, 40), 0, 0};
  fill.colors[1] = {Rgb(250, 250, 250), 40, 0};
  fill.colors[2] = {Rgb(120, 40, 160), 100, 0};
  return fill;
}

// A row of fountains: four through the fill dispatch (linear, an ellipse, rectangles to
// the edges, a smooth cone), four through the fast fill (linear, radial, conical, square).
bool DrawFountains(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t kWide = 128, kGap = 10;
  bool ok = true;
  const FILLKIND kinds[4] = {kFillKindLinear, kFillKindRadial, kFillKindRectEdges, kFillKindConical};
  for (int i = 0; i < 4 && ok; ++i) {
    const int32_t left = kGap + i * (kWide + kGap);
    const RRECT panel{left, kFountainBottom + kFountainHeight - 1, left + kWide - 1, kFountainBottom};
    FILLMODE* before = RIPSetFillMode(rs, FountainMode(kinds[i], 30));
    const POINT centre{left + kWide / 2, kFountainBottom + kFountainHeight / 2};
    const double extent1 = 60, extent2 = 35, angle = 30;
    if (i == 3) rs->antialias_mode = kAntialiasPixel;
    ok = i == 1 ? RIPDrawFill(rs, picture, &panel, nullptr, &centre, &extent1, &extent2, &angle) == 1
                : RIPDrawFill(rs, picture, &panel, nullptr, nullptr, nullptr, nullptr, nullptr) == 1;
    rs->antialias_mode = kAntialiasNone;
    RIPDestroyFillMode(RIPSetFillMode(rs, before));
  }
  const FOUNTAINKIND fast[4] = {kFountainLinear, kFountainRadial, kFountainConical, kFountainSquare};
  for (int i = 0; i < 4 && ok; ++i) {
    const int32_t left = kGap + (i + 4) * (kWide + kGap);
    const RRECT panel{left, kFountainBottom + kFountainHeight - 1, left + kWide - 1, kFountainBottom};
    QDV_FOUNTAINFILL fill = FastFountain(fast[i], 20000000);
    ok = RIPFastFountainFill(rs, &fill, picture, &panel, &panel, i == 0 ? uint32_t(kFountainSmooth) : 0u,
                             nullptr) == 1;
  }
  return ok;
}

// A star of `points` tips around (cx, cy).
std::vector<POINT> Star(int32_t cx, int32_t cy, double outer, double inner, int points, double turn = 0) {
  std::vector<POINT> star;
  for (int i = 0; i < 2 * points; ++i) {
    const double r = i % 2 ? inner : outer, a = turn + M_PI / 2 + i * M_PI / points;
    star.push_back({int32_t(std::lround(cx + r * std::cos(a))), int32_t(std::lround(cy + r * std::sin(a)))});
  }
  return star;
}

// The shapes along the top: outlines, fills of both rules, a fountain through a polygon, lines
// of each anti-aliasing mode and XOR outlines.
bool DrawShapes(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t b = kShapesBottom;
  bool ok = true;
  const CLR_COLORSPEC panel_colour = Rgb(24, 26, 40);
  ok &= RIPSolidRectangle(rs, picture, 10, b + 5, kWidth - 20, 205, &panel_colour) == 1;
  FILLMODE* before = RIPSetFillMode(rs, nullptr);

  // A pentagram under even-odd (hollow centre) and under non-zero winding, with outlines.
  const FILLCONNECTIVITY rules[2] = {kFillFourConnected, kFillNonZeroWinding};
  for (int i = 0; i < 2; ++i) {
    std::vector<POINT> pentagram;
    for (int k = 0; k < 5; ++k) {
      const double a = M_PI / 2 + k * 4 * M_PI / 5;
      pentagram.push_back({int32_t(std::lround(90 + i * 190 + 85 * std::cos(a))),
                           int32_t(std::lround(b + 105 + 85 * std::sin(a)))});
    }
    const CLR_COLORSPEC gold = Rgb(250, 190, 40);
    RIPDestroyFillMode(
        RIPSetFillMode(rs, RIPCreateFillMode(kFillKindSolid, 0, 1, &gold, nullptr, nullptr, nullptr, 0, 0, 0,
                                             0, nullptr, nullptr, rules[i])));
    rs->antialias_mode = kAntialiasPixel;
    ok &= RIPPolygon(rs, picture, pentagram.data(), 5) == 1;
    rs->antialias_mode = kAntialiasNone;
  }

  // A star laid with a fountain through its shape.
  RIPDestroyFillMode(RIPSetFillMode(rs, FountainMode(kFillKindRadial, 0)));
  const std::vector<POINT> star = Star(480, b + 105, 95, 40, 7);
  ok &= RIPPolygon(rs, picture, star.data(), int32_t(star.size())) == 1;

  // A fan of lines: aliased on the right half, anti-aliased on the left.
  const CLR_COLORSPEC white = Rgb(240, 240, 255);
  RIPSetOutlineClr(nullptr, rs, &white);
  for (int i = 0; i <= 12; ++i) {
    const double a = i * M_PI / 12;
    const POINT from{700, b + 20};
    const POINT to{int32_t(std::lround(700 + 170 * std::cos(a))),
                   int32_t(std::lround(b + 20 + 170 * std::sin(a)))};
    rs->antialias_mode = i < 6 ? kAntialiasNone : kAntialiasPixel;
    ok &= RIPLine(rs, picture, &from, &to) == 1;
  }
  rs->antialias_mode = kAntialiasNone;

  // Rectangle outlines drawn with XOR: where two overlap, the crossing pixels flip back.
  RIPDestroyFillMode(
      RIPSetFillMode(rs, RIPCreateFillMode(kFillKindNone, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                           0, nullptr, nullptr, kFillFourConnected)));
  const CLR_COLORSPEC cyan = Rgb(0, 220, 255);
  RIPSetOutlineClr(nullptr, rs, &cyan);
  const uint32_t rop = RIPSetROP(rs, kRopXor);
  for (int i = 0; i < 6; ++i) {
    const POINT corner{884 + i * 12, b + 20 + i * 12};
    ok &= RIPRectangle(rs, picture, &corner, 96 - i * 6, 110) == 1;
  }
  RIPSetROP(rs, rop);

  // An anti-aliased polyline spiral.
  std::vector<POINT> spiral;
  for (int i = 0; i < 60; ++i) {
    const double a = i * 0.35, r = 4 + i * 1.0;
    spiral.push_back(
        {int32_t(std::lround(1035 + r * std::cos(a))), int32_t(std::lround(b + 110 + r * std::sin(a)))});
  }
  const CLR_COLORSPEC pink = Rgb(255, 120, 200);
  RIPSetOutlineClr(nullptr, rs, &pink);
  rs->antialias_mode = kAntialiasPixel;
  ok &= RIPPolyLine(rs, picture, spiral.data(), int32_t(spiral.size())) == 1;
  rs->antialias_mode = kAntialiasNone;

  RIPDestroyFillMode(RIPSetFillMode(rs, before));
  return ok;
}

// Fills one colour into the render state's fill mode.
void SolidFill(_tag_RS* rs, const CLR_COLORSPEC& colour) {
  RIPDestroyFillMode(
      RIPSetFillMode(rs, RIPCreateFillMode(kFillKindSolid, 0, 1, &colour, nullptr, nullptr, nullptr, 0, 0, 0,
                                           0, nullptr, nullptr, kFillNonZeroWinding)));
}

// The curves above the shapes: ellipses and rings, a pie of wedges, rounded rectangles,
// Beziers, a device curve, thick polylines with their joins and a gradient bent along a path.
bool DrawCurves(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t b = kCurvesBottom;
  bool ok = true;
  const CLR_COLORSPEC panel = Rgb(30, 24, 36), white = Rgb(240, 240, 250);
  ok &= RIPSolidRectangle(rs, picture, 10, b, 490, 405, &panel) == 1;
  FILLMODE* before = RIPSetFillMode(rs, nullptr);
  const auto at = [&](int32_t x, int32_t y) {
    const POINT p{x, y};
    RIPSetCurrentPosition(rs, &p);
  };

  // An anti-aliased ellipse, an aliased outline around it and an anti-aliased ring.
  rs->antialias_mode = kAntialiasPixel;
  SolidFill(rs, Rgb(250, 190, 40));
  at(80, b + 300);
  ok &= RIPEllipse(rs, picture, 110, 80) == 1;
  rs->antialias_mode = kAntialiasNone;
  const CLR_COLORSPEC teal = Rgb(40, 220, 200);
  ok &= RIPEllipseThick(rs, picture, 130, 100, &teal, 1) == 1;
  at(80, b + 120);
  rs->antialias_mode = kAntialiasPixel;
  ok &= RIPEllipseThick(rs, picture, 120, 90, &white, 9) == 1;
  rs->antialias_mode = kAntialiasNone;
  ok &= RIPEllipseThick(rs, picture, 70, 50, &teal, 5) == 1;

  // A pie of wedges with white arcs round them.
  const int32_t cuts[] = {0, 1250, 2300, 3000, 3600};
  const CLR_COLORSPEC slices[] = {Rgb(230, 70, 60), Rgb(70, 190, 90), Rgb(60, 110, 230), Rgb(240, 200, 60)};
  for (int i = 0; i < 4; ++i) {
    SolidFill(rs, slices[i]);
    at(225, b + 300);
    ok &= RIPArc(rs, picture, 72, 72, cuts[i], cuts[i + 1]) == 1;
  }
  RIPDestroyFillMode(
      RIPSetFillMode(rs, RIPCreateFillMode(kFillKindNone, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                           0, nullptr, nullptr, kFillFourConnected)));
  RIPSetOutlineClr(nullptr, rs, &white);
  at(225, b + 300);
  ok &= RIPArc(rs, picture, 80, 80, 200, 1500) == 1;

  // Rounded rectangles: an outline and an anti-aliased fill through a fountain.
  const POINT outline_corner{320, b + 320};
  ok &= RIPRoundRectangle(rs, picture, &outline_corner, 165, 70, 36, 28) == 1;
  RIPDestroyFillMode(RIPSetFillMode(rs, FountainMode(kFillKindLinear, 0)));
  rs->antialias_mode = kAntialiasPixel;
  const POINT fill_corner{320, b + 235};
  ok &= RIPRoundRectangle(rs, picture, &fill_corner, 165, 70, 50, 50) == 1;
  rs->antialias_mode = kAntialiasNone;

  // Beziers fanning out from one point.
  for (int i = 0; i < 6; ++i) {
    const CLR_COLORSPEC colour = Rgb(uint8_t(120 + 25 * i), uint8_t(90 + 20 * i), 255);
    RIPSetOutlineClr(nullptr, rs, &colour);
    const POINT p0{20, b + 20}, p1{60 + 10 * i, b + 200}, p2{110, b - 20 + 25 * i}, p3{160, b + 40 + 22 * i};
    ok &= RIPBezier(rs, picture, &p0, &p1, &p2, &p3) == 1;
  }

  // A device curve of two Beziers and a line, filled at 1/256 pixel.
  DEVRCURVE* heart = RIPCreateDevRCurve(8);
  const std::pair<POINT, uint32_t> nodes[] = {{{230, b + 20}, kCurveMoveTo},
                                              {{300, b + 90}, kCurveBezierControl},
                                              {{250, b + 170}, kCurveBezierControl},
                                              {{230, b + 120}, kCurveBezierEnd},
                                              {{210, b + 170}, kCurveBezierControl},
                                              {{160, b + 90}, kCurveBezierControl},
                                              {{230, b + 20}, kCurveBezierEnd | kCurveClose}};
  for (const auto& [p, node] : nodes) ok &= heart && RIPAddDevRCurvePoint(heart, &p, node) == 1;
  SolidFill(rs, Rgb(235, 60, 120));
  rs->antialias_mode = kAntialiasSubpixel;
  ok &= RIPCurve(rs, picture, heart) == 1;
  rs->antialias_mode = kAntialiasNone;
  RIPDestroyDevRCurve(heart);

  // Thick polylines: round joins at 1/256 pixel, mitres aliased.
  std::vector<POINT> zigzag;
  for (int i = 0; i < 6; ++i) zigzag.push_back({320 + 32 * i, b + (i % 2 ? 215 : 170)});
  const CLR_COLORSPEC lime = Rgb(150, 230, 60), orange = Rgb(255, 150, 40);
  RIPSetOutlineClr(nullptr, rs, &lime);
  rs->antialias_mode = kAntialiasSubpixel;
  ok &= RIPThickPolyline(rs, picture, zigzag.data(), 6, 11, kStrokeJoinRound) == 1;
  rs->antialias_mode = kAntialiasNone;
  for (POINT& p : zigzag) p.y -= 55;
  RIPSetOutlineClr(nullptr, rs, &orange);
  ok &= RIPThickPolyline(rs, picture, zigzag.data(), 6, 7, kStrokeJoinPointed) == 1;

  // A gradient bent along an arch, laid onto the panel.
  _rimage* source = RIPCreateImageEx(kImageRgb24, 240, 24, 0, 0, kImageStorageTiled, nullptr, 0);
  _rimage* source_alpha = RIPCreateImageEx(kImageGray8, 240, 24, 0, 0, kImageStorageTiled, nullptr, 0);
  _rimage* bent = RIPCreateImageEx(kImageRgb24, 150, 100, 0, 0, kImageStorageTiled, nullptr, 0);
  _rimage* bent_alpha = RIPCreateImageEx(kImageSoftMask8, 150, 100, 0, 0, kImageStorageTiled, nullptr, 0);
  ok &= source && source_alpha && bent && bent_alpha;
  if (ok) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 240; ++x)
        rows.insert(rows.end(), {uint8_t(255 - x), uint8_t((x / 12 + y / 6) % 2 ? 230 : 60), uint8_t(x)});
    ok &= RIPSetImageData(source, 0, 0, 240, 24, 240 * 3, rows.data(), kRopCopy) == 1;
    const POINT arch[] = {{10, 15}, {30, 110}, {120, 110}, {140, 15}};
    RIPSetBackgroundClr(nullptr, rs, &panel);
    ok &= RIPDrawImageToPath(rs, source, bent, source_alpha, bent_alpha, arch, 0, 4, 24, nullptr, nullptr) ==
          kImagePathDone;
    std::vector<uint8_t> pixels(150 * 3 * 100);
    ok &= RIPGetImageDataEx(bent, 0, 0, 150, 100, 150 * 3, pixels.data()) == 1 &&
          RIPSetImageData(picture, 330, b + 5, 150, 100, 150 * 3, pixels.data(), kRopCopy) == 1;
  }
  RIPDestroyImage(source);
  RIPDestroyImage(source_alpha);
  RIPDestroyImage(bent);
  RIPDestroyImage(bent_alpha);

  RIPDestroyFillMode(RIPSetFillMode(rs, before));
  return ok;
}

// Floods beside the fountains: nested walls, the outer three with a gap, round a closed room.
// The room is flooded with a checked pattern, the corridors between the walls with a fountain
// that the flood confines to them.
bool DrawFloods(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t kLeft = 1150, kRight = 1549, kBottom = kFountainBottom,
                    kTop = kFountainBottom + kFountainHeight - 1;
  const CLR_COLORSPEC wall = Rgb(30, 30, 40), room = Rgb(250, 250, 245);
  bool ok =
      RIPSolidRectangle(rs, picture, kLeft, kBottom, kRight - kLeft + 1, kTop - kBottom + 1, &wall) == 1;
  // Walls 4 pixels thick every 20 pixels inwards; the open gap alternates between sides.
  for (int32_t ring = 0; ring < 4 && ok; ++ring) {
    const int32_t l = kLeft + 4 + ring * 20, r = kRight - 4 - ring * 20, b = kBottom + 4 + ring * 20,
                  t = kTop - 4 - ring * 20;
    ok = RIPSolidRectangle(rs, picture, l, b, r - l + 1, t - b + 1, &room) == 1 &&
         RIPSolidRectangle(rs, picture, l + 16, b + 16, r - l - 31, t - b - 31, &wall) == 1;
    const int32_t gap = ring % 2 ? l + 20 : r - 36;
    if (ring < 3) ok = ok && RIPSolidRectangle(rs, picture, gap, b + 16, 16, 4, &room) == 1;
  }
  const int32_t cl = kLeft + 84, cr = kRight - 84, cb = kBottom + 84, ct = kTop - 84;
  ok = ok && RIPSolidRectangle(rs, picture, cl, cb, cr - cl + 1, ct - cb + 1, &room) == 1;
  // A 12 x 12 pattern: two colours in a check of 6-pixel squares.
  _rimage* check = RIPCreateImageEx(kImageRgb24, 12, 12, 0, 0, kImageStorageTiled, nullptr, 0);
  ok = ok && check;
  const CLR_COLORSPEC light = Rgb(250, 210, 60), dark = Rgb(200, 40, 60);
  for (int32_t q = 0; q < 4 && ok; ++q)
    ok = RIPSolidRectangle(nullptr, check, (q % 2) * 6, (q / 2) * 6, 6, 6,
                           (q % 2) == (q / 2) ? &light : &dark) == 1;
  const CLR_COLORSPEC exact = Rgb(0, 0, 0);
  FILLMODE* before =
      RIPSetFillMode(rs, RIPCreateFillMode(kFillKindImage, 0, 0, nullptr, nullptr, &exact, &exact, 0, 0, 0, 0,
                                           check, nullptr, kFillFourConnected));
  const POINT centre{(cl + cr) / 2, (cb + ct) / 2};
  ok = ok && RIPFloodFill(rs, picture, &centre) == 1;
  RIPDestroyFillMode(RIPSetFillMode(rs, FountainMode(kFillKindLinear, 0)));
  // Its tolerances are black, that is none: the flood takes only the corridors' own colour.
  const POINT corridor{kLeft + 8, kBottom + 8};
  ok = ok && RIPFloodFill(rs, picture, &corridor) == 1;
  RIPDestroyFillMode(RIPSetFillMode(rs, before));
  RIPDestroyImage(check);
  return ok;
}

// Three bitmap pattern fills of one small asymmetric tile in the band above the floods:
// turned and mirrored in both directions, in rows staggered by half a tile like bricks, and
// sheared and scaled with smoothing.
bool DrawPatterns(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t kLeft = 1170, kRight = 1360, kBottom = kCurvesBottom, kTop = 1630;
  _rimage* tile = RIPCreateImageEx(kImageRgb24, 20, 12, 0, 0, kImageStorageTiled, nullptr, 0);
  if (!tile) return false;
  const CLR_COLORSPEC cream = Rgb(245, 235, 210), brick = Rgb(170, 60, 40), ink = Rgb(30, 60, 120);
  bool ok = RIPSolidRectangle(nullptr, tile, 0, 0, 20, 12, &cream) == 1 &&
            RIPSolidRectangle(nullptr, tile, 1, 1, 18, 10, &brick) == 1 &&
            RIPSolidRectangle(nullptr, tile, 3, 6, 6, 4, &ink) == 1;
  const double deg = M_PI / 180;
  const RRECT top{kLeft, kTop, kRight, 1500}, middle{kLeft, 1490, kRight, 1360},
      bottom{kLeft, 1350, kRight, kBottom};
  const MATRIX turned{{1.4 * std::cos(25 * deg), -1.4 * std::sin(25 * deg), kLeft, 1.4 * std::sin(25 * deg),
                       1.4 * std::cos(25 * deg), 1500}};
  const MATRIX bricks{{1.5, 0, kLeft, 0, 1.5, 1360}};
  const MATRIX sheared{{2.2, 1.1, kLeft, 0.3, 1.8, kBottom}};
  const double half = 50;
  ok = ok && RIPDrawBitmapFill(rs, picture, &top, tile, &turned, nullptr,
                               kBitmapFillMirrorX | kBitmapFillMirrorY) == 1;
  ok = ok && RIPDrawBitmapFill(rs, picture, &middle, tile, &bricks, &half, kBitmapFillStaggerRows) == 1;
  ok = ok && RIPDrawBitmapFill(rs, picture, &bottom, tile, &sheared, nullptr, kBitmapFillSmooth) == 1;
  RIPDestroyImage(tile);
  return ok;
}

bool WritePng(_rimage* picture, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);  // the library keeps blue, green, red
    std::vector<uint8_t> row(std::size_t(Stride(24, kWidth)));
    for (int32_t y = kHeight - 1; y >= 0 && ok; --y) {  // PNG rows run top down
      ok = RIPGetImageData(picture, 0, y, kWidth, 1, row.data()) == 1;
      if (ok) png_write_row(png, row.data());
    }
    if (ok) png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

// Shows the picture on a memory device of `depth` bits through the display (an 8-bit device
// with its palette realized, ordered dither) and saves what the device holds.
bool WriteDisplayed(_rimage* picture, int32_t depth, const std::string& path) {
  HDC device = RIPCreateMemoryDevice(kWidth, kHeight, depth, 96);
  _RDISPLAY* display = device ? RIPInitializeDisplayEx(device) : nullptr;
  bool ok = display != nullptr;
  if (ok && RIPIsDisplayPaletted(display)) ok = RIPRealizePalette(display, device, ColorInfo()) > 0;
  const RRECT whole{0, 0, kWidth - 1, kHeight - 1};
  ok = ok && RIPDisplayImageRect(display, device, picture, &whole, nullptr) != 0;
  FILE* file = ok ? std::fopen(path.c_str(), "wb") : nullptr;
  ok = file != nullptr;
  png_structp png = ok ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ok = ok && png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(std::size_t(kWidth) * 3);
    for (int32_t y = 0; y < kHeight; ++y) {  // device rows run top down, as PNG rows do
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t color = RIPGetDevicePixelColor(device, x, y);
        row[3 * std::size_t(x)] = uint8_t(color >> 16);
        row[3 * std::size_t(x) + 1] = uint8_t(color >> 8);
        row[3 * std::size_t(x) + 2] = uint8_t(color);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (file) std::fclose(file);
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
  return ok;
}

void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

bool WriteBmp(_rimage* picture, const std::string& path) {
  const uint32_t stride = Stride(24, kWidth);
  std::vector<uint8_t> file(14 + 40 + std::size_t(stride) * kHeight);
  file[0] = 'B', file[1] = 'M';
  Put32(file, 2, uint32_t(file.size()));
  Put32(file, 10, 54);
  Put32(file, 14, 40);
  Put32(file, 18, kWidth);
  Put32(file, 22, kHeight);
  file[26] = 1;           // planes
  file[28] = 24;          // bits
  Put32(file, 38, 3780);  // 96 pixels an inch
  Put32(file, 42, 3780);
  if (RIPCopyImagetoDIB(nullptr, file.data() + 14, file.size() - 14, picture) == 0) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

// A small picture to transform: hue stripes under a dark grid.
_rimage* GridCard(int32_t side) {
  _rimage* image = RIPCreateImageEx(kImageRgb24, side, side, 0, 0, kImageStorageTiled, nullptr, 0);
  if (!image) return nullptr;
  const uint32_t stride = Stride(24, side);
  std::vector<uint8_t> rows(std::size_t(stride) * side);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      uint8_t* p = rows.data() + std::size_t(y) * stride + 3 * std::size_t(x);
      Hue(x * 0.02 + y * 0.01, p);
      if (x % 26 < 3 || y % 26 < 3) p[0] = p[1] = p[2] = 40;
    }
  }
  RIPSetImageData(image, 0, 0, side, side, stride, rows.data(), kRopCopy);
  return image;
}

// The card turned a quarter, turned by 30 degrees onto a background, sheared, and laid onto a
// trapezoid; the smooth ones sample bilinearly.
bool DrawTransforms(_tag_RS* rs, _rimage* picture) {
  _rimage* card = GridCard(110);
  if (!card) return false;
  const CLR_COLORSPEC paper = Rgb(245, 240, 225);
  const STRETCHMODE before = RIPSetStretchMode(rs, kStretchBilinear);
  _rimage* panels[4] = {};
  panels[0] = RIPCreateImageEx(kImageRgb24, 110, 110, 0, 0, kImageStorageTiled, &paper, 0);
  bool ok = panels[0] && RIPAffineDistort(rs, card, panels[0], nullptr, MATRIX{{0, 1, 0, -1, 0, 109}}) == 1;
  panels[1] = RIPRotateImageWithClr(rs, card, 30000000, 0, &paper);
  panels[2] = RIPCreateImageEx(kImageRgb24, kPanel, kPanel, 0, 0, kImageStorageTiled, &paper, 0);
  RIPSetBackgroundClr(nullptr, rs, &paper);
  ok = ok && panels[1] && panels[2] &&
       RIPAffineDistort(rs, card, panels[2], nullptr, MATRIX{{0.95, 0.4, 4, -0.15, 1.0, 25}}) == 1;
  const RRECT whole{0, 109, 109, 0};
  const int32_t trapezoid[8] = {38, 147, 122, 147, 156, 8, 4, 8};
  panels[3] = RIPCreateImageEx(kImageRgb24, kPanel, kPanel, 0, 0, kImageStorageTiled, &paper, 0);
  ok = ok && panels[3] && RIPLinearDistort(rs, panels[3], card, &whole, trapezoid) == panels[3];
  for (int i = 0; i < 4 && ok; ++i) {
    const int32_t side = std::min(RIPGetWidth(panels[i]), kPanel);
    const int32_t left = kPanelGap + i * (kPanel + kPanelGap) + (kPanel - side) / 2;
    ok = RIPStretchBlitInContext(rs, picture, left, kTransformRow + (kPanel - side) / 2, side, side, nullptr,
                                 panels[i], 0, 0, side, side, nullptr, kRopCopy) == 1;
  }
  RIPSetStretchMode(rs, before);
  for (_rimage* p : panels) RIPDestroyImage(p);
  RIPDestroyImage(card);
  return ok;
}

// Three strokes of soft-brush dabs beside the transformed panels, right of them: a soft round
// tip copied from a soft mask, painted along waves at low opacity so that the dabs build up,
// then multiplied in, then faded to half.
bool DrawBrushStrokes(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t kTip = 29, kLeft = kEffectsLeft, kStrokeWidth = 400;
  const CLR_COLORSPEC paper = Rgb(250, 246, 235);
  if (RIPSolidRectangle(nullptr, picture, kLeft, kTransformRow, kStrokeWidth, kPanel, &paper) != 1)
    return false;
  _rimage* tip = RIPCreateImageEx(kImageSoftMask8, kTip, kTip, 0, 0, kImageStorageTiled, nullptr, 0);
  if (!tip) return false;
  std::vector<uint8_t> rows(std::size_t(Stride(8, kTip)) * kTip);
  for (int32_t y = 0; y < kTip; ++y) {
    for (int32_t x = 0; x < kTip; ++x) {
      const double r = std::hypot(x - kTip / 2, y - kTip / 2) / (kTip / 2.0);
      rows[std::size_t(y) * Stride(8, kTip) + x] = uint8_t(r >= 1 ? 0 : 255.0 * (1 - r * r) * (1 - r * r));
    }
  }
  bool ok = RIPSetImageData(tip, 0, 0, kTip, kTip, Stride(8, kTip), rows.data(), kRopCopy) == 1;
  const CLR_COLORSPEC ink = Rgb(40, 90, 200);
  SOFTBRUSH* brush =
      RIPCreateSoftBrush(kTip, kBrushShapeGiven, 100, 0, 0, 100, kBrushFalloffLinear, &ink, tip);
  RIPDestroyImage(tip);
  ok = ok && brush;
  if (!ok) return false;
  SOFTBRUSH* previous = RIPSetSoftBrush(rs, brush);
  const uint8_t opacity = RIPSetOpacity(rs, 70);
  const uint32_t rop = RIPGetROP(rs);
  const CLR_COLORSPEC inks[3] = {ink, Rgb(230, 120, 40), Rgb(30, 150, 90)};
  for (int stroke = 0; stroke < 3 && ok; ++stroke) {
    if (stroke == 1) {  // a flat elliptic tip, turned, multiplied in
      RIPSetROP(rs, kRopMultiply);
      RIPSetOpacity(rs, 200);
      brush = RIPCreateSoftBrush(kTip, kBrushShapeEllipse, 45, 35, 0, 100, kBrushFalloffQuadratic, &inks[1],
                                 nullptr);
      ok = brush != nullptr;
      RIPDestroySoftBrush(RIPSetSoftBrush(rs, brush));
    } else if (stroke == 2) {  // a rectangular tip with a steep falloff, faded
      RIPSetROP(rs, rop);
      RIPSetOpacity(rs, 255);
      brush = RIPCreateSoftBrush(kTip - 8, kBrushShapeRectangle, 60, -20, 10, 100, kBrushFalloffSteep,
                                 &inks[2], nullptr);
      ok = brush != nullptr && RIPFadeSoftBrush(brush, 50) == 1;
      RIPDestroySoftBrush(RIPSetSoftBrush(rs, brush));
    }
    for (int32_t x = kTip; x < kStrokeWidth - kTip && ok; x += 4) {
      const int32_t y = kTransformRow + 40 * (stroke + 1) + int32_t(18 * std::sin(x / 30.0 + stroke));
      ok = RIPDrawSoftBrushAt(rs, picture, kLeft + x, y) == 1;
    }
  }
  RIPSetROP(rs, rop);
  RIPSetOpacity(rs, opacity);
  RIPDestroySoftBrush(RIPSetSoftBrush(rs, previous));
  return ok;
}

// The card turned by 25 degrees and stretched by three shears with area weights, laid over
// the paper through the coverage the shears leave, right of the transformed panels.
bool DrawShearRotation(_tag_RS* rs, _rimage* picture) {
  _rimage* card = GridCard(110);
  if (!card) return false;
  const double a = 25 * 3.141592653589793 / 180;
  _rimage* turned = nullptr;
  bool ok = RIPAffineDistort2(rs, card, 1.1 * std::cos(a), -0.9 * std::sin(a), 1.1 * std::sin(a),
                              0.9 * std::cos(a), &turned, 2, 2, nullptr) == kAffine2Ok &&
            turned;
  const int32_t left = 760, w = ok ? std::min(RIPGetWidth(turned), kPanel) : 0;
  const int32_t h = ok ? std::min(RIPGetHeight(turned), kPanel) : 0;
  ok = ok && RIPStretchBlitInContext(rs, picture, left + (kPanel - w) / 2, kTransformRow + (kPanel - h) / 2,
                                     w, h, nullptr, turned, 0, 0, w, h, nullptr,
                                     uint32_t(kRopCopy) | kBlitUseSourceAlpha) == 1;
  RIPDestroyImage(turned);
  RIPDestroyImage(card);
  return ok;
}

// A Coons mesh of two by three patches with bent edges and a hue at every node, left of the
// effects above the shapes; in each row the second patch takes the first's right edge.
bool DrawCoonsMesh(_tag_RS* rs, _rimage* picture) {
  const auto node = [](int i, int j) {
    return POINT{
        985 + 80 * i + (i == 1 ? int32_t(std::lround(14 * std::sin(1.3 * j))) : 0),
        kCurvesBottom + 15 + 125 * j + (j == 1 || j == 2 ? int32_t(std::lround(16 * std::cos(2.1 * i))) : 0)};
  };
  const auto color = [](int i, int j) {
    uint8_t bgr[3];
    Hue(0.9 * i + 1.7 * j, bgr);
    return Rgb(bgr[2], bgr[1], bgr[0]);
  };
  // A control point of the mesh line from node a to node b, a third (k = 1) or two thirds
  // (k = 2) along it and bent sideways; the same point whichever way the line is walked, so
  // that the patches on either side share their edge.
  const auto control = [](POINT a, POINT b, int k) {
    if (a.x > b.x || (a.x == b.x && a.y > b.y)) {
      std::swap(a, b);
      k = 3 - k;
    }
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const double bend = 12.0 * std::sin(0.05 * (a.x + 2 * a.y));
    return POINT{int32_t(std::lround(a.x + dx * k / 3 - dy / length * bend)),
                 int32_t(std::lround(a.y + dy * k / 3 + dx / length * bend))};
  };
  std::vector<POINT> points;
  std::vector<uint8_t> flags;
  std::vector<CLR_COLORSPEC> colors;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) {
      // P0 upper left, P3 lower left, P6 lower right, P9 upper right.
      const POINT corners[4] = {node(i, j + 1), node(i, j), node(i + 1, j), node(i + 1, j + 1)};
      const CLR_COLORSPEC corner_colors[4] = {color(i, j + 1), color(i, j), color(i + 1, j),
                                              color(i + 1, j + 1)};
      POINT patch[12];
      for (int e = 0; e < 4; ++e) {
        const POINT a = corners[e], b = corners[(e + 1) % 4];
        patch[3 * e] = a;
        patch[3 * e + 1] = control(a, b, 1);
        patch[3 * e + 2] = control(a, b, 2);
      }
      const bool shares = i == 1;
      flags.push_back(shares ? kCoonsPatchSharesEdge : kCoonsPatchOwnEdges);
      points.insert(points.end(), patch + (shares ? 4 : 0), patch + 12);
      colors.insert(colors.end(), corner_colors + (shares ? 2 : 0), corner_colors + 4);
    }
  }
  flags.push_back(kCoonsMeshEnd);
  return RIPDrawCoonsPatchFill(rs, picture, nullptr, points.data(), flags.data(), colors.data(), 0) == 1;
}

// A rasterizer context draws in its own logical units into a one-block card, which is then
// copied into the band above the shapes: an even-odd star, a disc of four Bezier arcs, a
// spiral of one-pixel anti-aliased segments and a row of square outlines.
bool DrawWithContext(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t left = 510, width = 290, height = 405;
  const CLR_COLORSPEC night = Rgb(18, 22, 40);
  _rimage* card = RIPCreateImageEx(kImageRgb24, width, height, 0, 0, kImageStorageOneBlock, &night, 0);
  CRasterizerContext* rc = card ? CreateRC(card) : nullptr;
  bool ok = rc != nullptr;
  if (ok) {
    // Logical units of a tenth of a pixel, y downward from the card's top row.
    rc->SetMappingMode({0, 0}, {0, height - 1}, {10, 10}, {1, -1});
    std::vector<POINT> star;
    for (int i = 0; i < 9; ++i) {
      const double a = M_PI / 2 + i * 4 * M_PI / 9;
      star.push_back(
          {int32_t(std::lround(1450 + 1200 * std::cos(a))), int32_t(std::lround(1300 - 1200 * std::sin(a)))});
    }
    rc->SetColor(0x0040C0F8);  // 0x00BBGGRR
    ok = rc->Polygon(star.data(), int32_t(star.size())) == 1;
    const double k = 0.5523 * 500, cx = 1450, cy = 3000;
    const POINT disc[] = {{int32_t(cx + 500), int32_t(cy)},     {int32_t(cx + 500), int32_t(cy + k)},
                          {int32_t(cx + k), int32_t(cy + 500)}, {int32_t(cx), int32_t(cy + 500)},
                          {int32_t(cx - k), int32_t(cy + 500)}, {int32_t(cx - 500), int32_t(cy + k)},
                          {int32_t(cx - 500), int32_t(cy)},     {int32_t(cx - 500), int32_t(cy - k)},
                          {int32_t(cx - k), int32_t(cy - 500)}, {int32_t(cx), int32_t(cy - 500)},
                          {int32_t(cx + k), int32_t(cy - 500)}, {int32_t(cx + 500), int32_t(cy - k)},
                          {int32_t(cx + 500), int32_t(cy)}};
    std::vector<NODETYPE> arcs(13, kNodeBezierTo);
    arcs[0] = kNodeMoveTo;
    rc->SetColor(0x00F08040);
    ok = ok && rc->PolyFill(disc, arcs.data(), 13) == 1;
    std::vector<POINT> spiral;
    for (int i = 0; i < 400; ++i) {
      const double a = i * 0.09, r = 40 + i * 1.4;
      spiral.push_back(
          {int32_t(std::lround(1450 + r * std::cos(a))), int32_t(std::lround(3000 + r * std::sin(a)))});
    }
    rc->SetColor(0x00FFFFFF);
    ok = ok && rc->PolyLine(spiral.data(), int32_t(spiral.size())) == 1;
    rc->SetColor(0x0060E060);
    for (int i = 0; i < 5; ++i) {
      const int32_t x = 250 + i * 520, y = 3650;
      const POINT square[] = {{x, y}, {x + 280, y + 50}, {x + 230, y + 330}, {x - 50, y + 280}, {x, y}};
      ok = ok && rc->PolyLine(square, 5) == 1;
    }
    ok = ok && rc->RectFill({200, 4000, 2700, 4040}) == 1;
  }
  DeleteRC(rc);
  ok = ok && RIPStretchBlitInContext(rs, picture, left, kCurvesBottom, width, height, nullptr, card, 0, 0,
                                     width, height, nullptr, kRopCopy) == 1;
  RIPDestroyImage(card);
  return ok;
}

// A small scanned page of justified paragraphs in blue ink, turned by 6 degrees, and the page
// that deskewing gives back, one above the other in the band right of the curves.
bool DrawDeskew(_tag_RS* rs, _rimage* picture) {
  constexpr int32_t kPageWidth = 600, kPageHeight = 690;
  constexpr uint32_t k200Dpi = 200 * 39370;
  auto dark = [](double x, double y) {
    constexpr double kMargin = 70, kPitch = 33, kXHeight = 19;
    if (x < kMargin || x >= kPageWidth - kMargin || y < kMargin || y >= kPageHeight - kMargin) return false;
    const double from_top = kPageHeight - kMargin - y;
    const int32_t line = int32_t(from_top / kPitch);
    if (line % 7 == 6 || from_top - line * kPitch >= kXHeight) return false;
    const int32_t letter = int32_t((x - kMargin) / 13);
    const int32_t word = 4 + (line * 5 + letter / 7) % 5;
    return letter % (word + 1) != word && std::fmod(x - kMargin, 13.0) < 9;
  };
  const double a = 6 * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
  std::vector<uint8_t> rows(std::size_t(kPageWidth) * 3 * kPageHeight);
  for (int32_t y = 0; y < kPageHeight; ++y) {
    for (int32_t x = 0; x < kPageWidth; ++x) {
      const double dx = x + 0.5 - kPageWidth / 2.0, dy = y + 0.5 - kPageHeight / 2.0;
      const bool ink = dark(kPageWidth / 2.0 + dx * c + dy * s, kPageHeight / 2.0 - dx * s + dy * c);
      uint8_t* p = &rows[(std::size_t(y) * kPageWidth + x) * 3];
      p[0] = ink ? 130 : 240, p[1] = ink ? 50 : 248, p[2] = ink ? 30 : 250;
    }
  }
  _rimage* skewed = RIPCreateImageEx(kImageRgb24, kPageWidth, kPageHeight, k200Dpi, k200Dpi,
                                     kImageStorageTiled, nullptr, 0);
  bool ok = skewed && RIPSetImageData(skewed, 0, 0, kPageWidth, kPageHeight, kPageWidth * 3, rows.data(),
                                      kRopCopy) == 1;
  const CLR_COLORSPEC low = Rgb(200, 200, 200), high = Rgb(255, 255, 255);
  _rimage* straight = ok ? RIPDeskewImage(rs, skewed, &low, &high) : nullptr;
  ok = ok && straight;
  const STRETCHMODE before = RIPSetStretchMode(rs, kStretchBilinear);
  constexpr int32_t kLeft = 1375, kShownWidth = 170, kShownHeight = 195;
  ok = ok &&
       RIPStretchBlitInContext(rs, picture, kLeft, kCurvesBottom + 205, kShownWidth, kShownHeight, nullptr,
                               skewed, 0, 0, kPageWidth, kPageHeight, nullptr, kRopCopy) == 1 &&
       RIPStretchBlitInContext(rs, picture, kLeft, kCurvesBottom + 5, kShownWidth, kShownHeight, nullptr,
                               straight, 0, 0, kPageWidth, kPageHeight, nullptr, kRopCopy) == 1;
  RIPSetStretchMode(rs, before);
  RIPDestroyImage(straight);
  RIPDestroyImage(skewed);
  return ok;
}

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "out";
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (!RIPInitializeEx(&ColorInfo)) return 1;
  const std::string swap = (std::filesystem::temp_directory_path() / "rip-demo-swap").string();
  std::filesystem::create_directories(swap, made);
  if (!RIPInitializeTileManager(10, 0, 65536, 4, 1, swap.c_str(), nullptr, nullptr)) return 1;
  _rimage* picture =
      RIPCreateImageEx(kImageRgb24, kWidth, kHeight, 3780, 3780, kImageStorageTiled, nullptr, 0);
  _tag_RS* rs = RIPCreateRSEx(ColorInfo());
  bool ok = picture && rs && PaintBackground(picture) && PaintOperations(rs, picture) &&
            DrawPanels(rs, picture) && DrawTransforms(rs, picture) && DrawShearRotation(rs, picture) &&
            DrawEffects(rs, picture) && DrawFountains(rs, picture) && DrawShapes(rs, picture) &&
            DrawBrushStrokes(rs, picture) && DrawFloods(rs, picture) && DrawWithContext(rs, picture) &&
            DrawPatterns(rs, picture) && DrawDeskew(rs, picture) && DrawCoonsMesh(rs, picture) &&
            DrawCurves(rs, picture);
  const std::string png = folder + "/demo.png", bmp = folder + "/demo.bmp", key = folder + "/demo-key.txt";
  const std::string shown8 = folder + "/demo-display-8bit.png", shown24 = folder + "/demo-display-24bit.png";
  ok = ok && WritePng(picture, png) && WriteBmp(picture, bmp) && WriteKey(key) &&
       WriteDisplayed(picture, 8, shown8) && WriteDisplayed(picture, 24, shown24);
  RIPDestroyRS(rs);
  RIPDestroyImage(picture);
  RIPShutdownTileManager();
  RIPShutdown();
  std::filesystem::remove_all(swap, made);
  if (!ok) {
    std::fprintf(stderr, "demo: drawing failed\n");
    return 1;
  }
  std::printf("%s\n%s\n%s\n%s\n%s\n", png.c_str(), bmp.c_str(), key.c_str(), shown8.c_str(), shown24.c_str());
  return 0;
}
