// The sinks of tiled images against a model of each paint worked out pixel by pixel: records
// and runs that cross tile edges, an alpha image with tiles of one value beside tiles of bytes,
// and a tile that cannot be locked.
#include "raster/sinks/tiled_sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "rip/library.h"
#include "rip/rasterizer.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using I64 = std::int64_t;
using TiledSinkTest = test::StartedLibraryTest<5>;

// Each value picks both the sink call and the model rule in the switch of the test, and the flush
// at its end. A new value needs all three, and an entry in the instantiation to run at all.
enum class Paint {
  kCoveragePixels,
  kSolidPixels,
  kColorPixels,
  kSolidRuns,
  kCoverageRuns,
  kVerticalRuns,
  kPatternRuns,
  kDotted
};

// The alpha image of the model: tiles of one value, set after the bytes are written.
struct AlphaModel {
  // Tile [0][0] keeps its bytes, [0][1] is 0, [1][0] is 255 and [1][1] is 77, so one alpha image
  // covers nothing, full and partial weight beside varying bytes. The clamp to 1 in At keeps
  // coordinates past the second tile inside the table.
  static constexpr int kSolid[2][2] = {{-1, 0}, {255, 77}};  // [tile row][tile column], -1: bytes
  int tile_w, tile_h;
  int At(int ax, int ay) const {
    const int s = kSolid[std::min(ay / tile_h, 1)][std::min(ax / tile_w, 1)];
    // The formula must stay the same as the one alpha.Fill uses in the test, or the byte tile of
    // the model and of the image drift apart.
    return s >= 0 ? s : (ax * 7 + ay * 3) % 256;
  }
};

// Weights run from 0 to 256 and the shift rounds down. From 0 towards 240, weight 255 gives 61200
// >> 8 = 239, one short; weight 256 gives exactly 240. Downwards, 255 towards 0 at weight 64 gives
// 255 - 64 = 191, since -63.75 floors to -64.
int Blend(int d, int c, int w) { return d + (((c - d) * w) >> 8); }

// Holds the expected image as packed rows of three bytes a pixel and repeats each paint one pixel
// at a time. Set, Mix and Alpha do no bounds check, so a caller asks In first.
class Model {
 public:
  // The clip includes all four of its edges. A null alpha means that every pixel weighs 255, and
  // the origin then goes unused. The alpha model is kept by pointer and must outlive this object.
  Model(int w, int h, const RRECT& clip, const AlphaModel* alpha, POINT alpha_origin)
      : w_(w), clip_(clip), alpha_(alpha), origin_(alpha_origin), px_(std::size_t(w * h * 3)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int b = 0; b < 3; ++b) px_[Index(x, y, b)] = std::uint8_t(Start(x, y, b));
      }
    }
  }
  // Also passed to img.Fill, which gives the image and the model the same start. The step of 80
  // between channels makes swapped bytes show up as differences.
  static int Start(int x, int y, int b) { return (x * 5 + y * 11 + b * 80) % 256; }
  // Rows count upwards here: top is the larger y and bottom the smaller. The coordinates are 64
  // bits wide, as are the run loops that call this.
  bool In(I64 x, I64 y) const {
    return x >= clip_.left && x <= clip_.right && y >= clip_.bottom && y <= clip_.top;
  }
  // Moves from image to alpha coordinates: with the origin (20, 10), image pixel (20, 10) reads
  // alpha pixel (0, 0).
  int Alpha(I64 x, I64 y) const { return alpha_ ? alpha_->At(int(x - origin_.x), int(y - origin_.y)) : 255; }
  void Mix(I64 x, I64 y, const int c[3], int w) {
    for (int b = 0; b < 3; ++b) px_[Index(x, y, b)] = std::uint8_t(Blend(px_[Index(x, y, b)], c[b], w));
  }
  void Set(I64 x, I64 y, const int c[3]) {
    for (int b = 0; b < 3; ++b) px_[Index(x, y, b)] = std::uint8_t(c[b]);
  }
  // Full alpha stores the colour instead of mixing it, because Mix at 255 would stop one short of
  // a higher value. Alpha 0 leaves the pixel alone.
  void Solid(I64 x, I64 y, const int c[3]) {
    const int a = Alpha(x, y);
    if (a == 255) Set(x, y, c);
    if (a > 0 && a < 255) Mix(x, y, c, a);
  }
  std::size_t Index(I64 x, I64 y, int b) const { return std::size_t((y * w_ + x) * 3 + b); }
  const std::vector<std::uint8_t>& Pixels() const { return px_; }

 private:
  int w_;
  RRECT clip_;
  const AlphaModel* alpha_;
  POINT origin_;
  std::vector<std::uint8_t> px_;
};

struct Case {
  Paint paint;
  bool alpha;
};

class TiledPaintTest : public TiledSinkTest, public ::testing::WithParamInterface<Case> {};

// Random records over a 3 x 3 grid of tiles, painted by the sink and by the model.
TEST_P(TiledPaintTest, MatchesTheModel) {
  const Case c = GetParam();
  const int w = 400, h = 330;
  PixelImage img(kImageRgb24, w, h);
  ASSERT_TRUE(img.created);
  // Without this check an image that fitted in one tile would leave the tile edges untested.
  ASSERT_FALSE(RIPIsSingleTileImage(&img.image));
  img.Fill(Model::Start);
  // At the origin (20, 10) this size covers columns 20 to 390 and rows 10 to 320, which leaves a
  // border of the 400 x 330 image on every side where nothing may be painted.
  PixelImage alpha(kImageSoftMask8, 371, 311);
  ASSERT_TRUE(alpha.created);
  const AlphaModel alpha_model{alpha.image.tile_width, alpha.image.tile_height};
  // The loop below reaches tiles[1][1], so the alpha image needs at least two tiles each way.
  ASSERT_LT(alpha_model.tile_w, 371);
  ASSERT_LT(alpha_model.tile_h, 311);
  alpha.Fill([](int x, int y, int) { return std::uint8_t((x * 7 + y * 3) % 256); });
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      const int s = AlphaModel::kSolid[row][column];
      if (s < 0) continue;
      CLR_COLORSPEC grey{};
      grey.model = kColorModelGray;
      grey.format = kColorSpecFormat;
      grey.components.bytes[0] = std::uint8_t(s);
      ASSERT_EQ(RIPSetTileColor(&alpha.image.tiles[row][column], &grey), 1u);
    }
  }
  const POINT origin{20, 10};
  // The order is left, top, right, bottom, with inclusive edges, hence h - 1 and w - 1.
  RRECT clip{0, h - 1, w - 1, 0};
  if (c.alpha) {
    img.image.alpha = &alpha.image;
    img.image.alpha_rect = RRECT{origin.x, origin.y + 310, origin.x + 370, origin.y};
    clip = img.image.alpha_rect;
  }
  Model model(w, h, clip, c.alpha ? &alpha_model : nullptr, origin);
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(dynamic_cast<CRIPTiled24Bitmap*>(sink.get()), nullptr);
  const std::uint32_t color = 0x3060F0;  // 0x00BBGGRR
  // Pixels are stored blue, green, red, while the colour value has red in its low byte, so the
  // bytes come out of 0x3060F0 from the high end down.
  const int bgr[3] = {0x30, 0x60, 0xF0};
  sink->SetColor(color);
  // The dots are counted from this point and not from the start of a line; the phase in the
  // kDotted case subtracts the same 3 and 5.
  sink->SetDottedReference({3, 5});

  // A fixed seed, different for each pair of paint and alpha, makes a failing case repeat on the
  // next run.
  std::mt19937 rng(unsigned(c.paint) * 2 + c.alpha);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 300; ++i) {
    // Positions reach five pixels past each side, so some records must be clipped or dropped.
    // Values up to 300 test what happens above 255.
    const int x = pick(-5, w + 4), y = pick(-5, h + 4), value = pick(0, 300);
    const int length = pick(1, 350);
    switch (c.paint) {
      case Paint::kCoveragePixels:
        sink->AppendCoverage(x, y, value);
        if (!model.In(x, y)) break;
        // Only the low byte of a pixel's coverage counts: 300 weighs 44, and under alpha 77 it
        // weighs 44 * 77 >> 8 = 13. Without an alpha image the product is left out, since
        // multiplying by 255 and shifting would turn 44 into 43.
        if (const int a = model.Alpha(x, y); a > 0)
          model.Mix(x, y, bgr, c.alpha ? ((value & 255) * a) >> 8 : value & 255);
        break;
      case Paint::kSolidPixels:
        sink->Append(&CRIPBitmap::FlushSolidPixels, x, y, 0);
        if (!model.In(x, y)) break;
        // Model::Solid does not fit here: with an alpha image, single solid pixels are mixed even
        // at alpha 255, so 0 towards 240 ends at 239, where a solid run would store 240.
        if (!c.alpha) {
          model.Set(x, y, bgr);
        } else if (const int a = model.Alpha(x, y); a > 0) {
          model.Mix(x, y, bgr, a);
        }
        break;
      case Paint::kColorPixels: {
        // Gives three different bytes: value 1 becomes 3, 2, 1 from the low byte up. A value above
        // 255 also spills into a fourth byte, which the model leaves out.
        const std::uint32_t own = std::uint32_t(value) * 0x010203u;
        sink->Append(&CRIPBitmap::FlushColorPixels, x, y, own);
        const int bytes[3] = {int(own & 255), int((own >> 8) & 255), int((own >> 16) & 255)};
        // Pixels with their own colour ignore the alpha weight and obey only the rectangle, so
        // they are set even over the alpha tile of 0.
        if (model.In(x, y)) model.Set(x, y, bytes);
        break;
      }
      case Paint::kSolidRuns:
      case Paint::kCoverageRuns:
      case Paint::kPatternRuns:
        if (c.paint == Paint::kCoverageRuns) {
          sink->AppendCoverageRun(x, y, value, length);
        } else {
          sink->Append(
              c.paint == Paint::kSolidRuns ? &CRIPBitmap::FlushSolidRuns : &CRIPBitmap::FlushPatternRuns, x,
              y, std::uint32_t(length));
        }
        // Alpha is looked up again for each pixel, because one run can pass from a tile of bytes
        // into a tile of one value.
        for (I64 px = x; px < I64(x) + length; ++px) {
          if (!model.In(px, y)) continue;
          const int a = model.Alpha(px, y);
          if (c.paint == Paint::kSolidRuns) {
            model.Solid(px, y, bgr);
          } else if (c.paint == Paint::kPatternRuns) {
            // The pattern takes no partial weight: any alpha below 255 leaves the pixel as it was.
            // The lattice hangs on the absolute position and the origin (0, h), not on the start
            // of the run.
            if (a == 255 && InUrlPattern(px, y, 0, h)) model.Set(px, y, bgr);
          } else if (!c.alpha && value >= 255) {
            model.Set(px, y, bgr);
          } else if (!c.alpha) {
            model.Mix(px, y, bgr, value + 1);  // a run below full coverage weighs one more
          } else if (a > 0) {
            // Value 128 under alpha 77 weighs 77 * 129 >> 8 = 38. From 255 up the weight is the
            // alpha alone, so full coverage under alpha 255 still mixes at 255 and is not stored
            // outright.
            model.Mix(px, y, bgr, value >= 255 ? a : (a * (value + 1)) >> 8);
          }
        }
        break;
      case Paint::kVerticalRuns:
        sink->Append(&CRIPBitmap::FlushVerticalRuns, x, y, std::uint32_t(length));
        // A vertical run starts at y and goes towards larger y, the upward direction of the image.
        for (I64 py = y; py < I64(y) + length; ++py) {
          if (model.In(x, py)) model.Solid(x, py, bgr);
        }
        break;
      case Paint::kDotted: {
        const bool across = i % 2 == 0;
        // Both ends belong to the line, hence length - 1; a length of 1 gives two equal points.
        const POINT a{x, y}, b{across ? x + length - 1 : x, across ? y : y + length - 1};
        // Every third line is sent with its ends swapped, which must change neither the pixels nor
        // the answer. The answer is 1 even for a line that misses the image.
        EXPECT_EQ(sink->DottedLine(i % 3 ? a : b, i % 3 ? b : a), 1);
        for (int k = 0; k < length; ++k) {
          const I64 px = across ? x + k : x, py = across ? y : y + k;
          // The remainder of a negative number is negative in C++, so 4 is added before the second
          // one. At x = 0 the phase is -3, which becomes 1 and is on; x = 1 and 2 give 2 and 3 and
          // are off.
          const I64 phase = across ? px - 3 : py - 5;
          if (model.In(px, py) && ((phase % 4) + 4) % 4 < 2 && model.Alpha(px, py) == 255)
            model.Set(px, py, bgr);
        }
        break;
      }
    }
  }
  // Appended records wait in the sink until its buffer fills or a flush comes, so comparing before
  // this would miss the last ones. Dotted lines take the default and must leave nothing pending on
  // their own.
  switch (c.paint) {  // the end of the drawing: flush what is pending, as the writer does
    case Paint::kCoveragePixels:
      sink->FlushCoveragePixels();
      break;
    case Paint::kSolidPixels:
      sink->FlushSolidPixels();
      break;
    case Paint::kColorPixels:
      sink->FlushColorPixels();
      break;
    case Paint::kSolidRuns:
      sink->FlushSolidRuns();
      break;
    case Paint::kCoverageRuns:
      sink->FlushCoverageRuns();
      break;
    case Paint::kVerticalRuns:
      sink->FlushVerticalRuns();
      break;
    case Paint::kPatternRuns:
      sink->FlushPatternRuns();
      break;
    default:
      break;
  }
  EXPECT_EQ(sink->Count(), 0);
  EXPECT_FALSE(sink->Failed());
  const auto got = img.Pixels();
  const auto& want = model.Pixels();
  int wrong = 0;
  // Stops after five wrong bytes, as one misplaced run could otherwise report thousands.
  for (std::size_t i = 0; i < got.size() && wrong < 5; ++i) {
    if (got[i] != want[i]) {
      ++wrong;
      ADD_FAILURE() << "pixel " << (i / 3) % w << "," << (i / 3) / w << " byte " << i % 3 << ": "
                    << int(got[i]) << " want " << int(want[i]);
    }
  }
  // The solid alpha tiles were read as their value, never expanded.
  if (c.alpha) {
    EXPECT_NE(RIPGetTileColor(&alpha.image.tiles[1][1]), nullptr);
  }
  // Locals are destroyed in reverse order, so alpha goes before img; clearing the pointer keeps
  // img from referring to a destroyed image.
  img.image.alpha = nullptr;
}

// Own-colour pixels run only with an alpha image, the setting in which their disregard of its
// weight can show.
INSTANTIATE_TEST_SUITE_P(EveryPaint, TiledPaintTest,
                         ::testing::Values(Case{Paint::kCoveragePixels, false},
                                           Case{Paint::kCoveragePixels, true},
                                           Case{Paint::kSolidPixels, false}, Case{Paint::kSolidPixels, true},
                                           Case{Paint::kColorPixels, true}, Case{Paint::kSolidRuns, false},
                                           Case{Paint::kSolidRuns, true}, Case{Paint::kCoverageRuns, false},
                                           Case{Paint::kCoverageRuns, true},
                                           Case{Paint::kVerticalRuns, false},
                                           Case{Paint::kVerticalRuns, true}, Case{Paint::kPatternRuns, false},
                                           Case{Paint::kPatternRuns, true}, Case{Paint::kDotted, false},
                                           Case{Paint::kDotted, true}));

// The same records give the same bytes in tiles and in one block, with and without an alpha
// image.
TEST_F(TiledSinkTest, TiledPaintsWhatOneBlockPaints) {
  for (const bool with_alpha : {false, true}) {
    // The two images differ only in storage, so any difference in the result comes from the way
    // the sinks reach their pixels.
    PixelImage tiled(kImageRgb24, 300, 320), block(kImageRgb24, 300, 320, kStorageOneBlock);
    PixelImage alpha(kImageSoftMask8, 300, 320, kStorageOneBlock);
    ASSERT_FALSE(RIPIsSingleTileImage(&tiled.image));
    for (PixelImage* img : {&tiled, &block}) img->Fill(Model::Start);
    alpha.Fill([](int x, int y, int) {
      // Bands of 0 on the left and 255 on the right enclose a varying middle, so long runs meet
      // zero, partial and full weight in one go.
      return std::uint8_t(x < 40 ? 0 : x > 250 ? 255 : (x * 3 + y) % 256);
    });
    std::vector<std::unique_ptr<CRIPBitmap>> sinks;
    for (PixelImage* img : {&tiled, &block}) {
      if (with_alpha) {
        img->image.alpha = &alpha.image;
        img->image.alpha_rect = RRECT{0, 319, 299, 0};
      }
      sinks.push_back(MakePixelSink(img->image));
      ASSERT_NE(sinks.back(), nullptr);
      sinks.back()->SetColor(0x20C040);
    }
    std::mt19937 rng(with_alpha ? 5 : 6);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 400; ++i) {
      // The numbers are drawn once, outside the loop over the sinks. Drawing them inside would
      // hand each sink different records.
      const int x = pick(0, 299), y = pick(0, 319), value = pick(0, 300), length = pick(1, 300), kind = i % 6;
      for (auto& sink : sinks) {
        switch (kind) {
          case 0:
            sink->AppendCoverage(x, y, value);
            break;
          case 1:
            sink->Append(&CRIPBitmap::FlushSolidPixels, x, y, 0);
            break;
          case 2:
            sink->Append(&CRIPBitmap::FlushSolidRuns, x, y, std::uint32_t(length));
            break;
          case 3:
            sink->AppendCoverageRun(x, y, value, length);
            break;
          case 4:
            sink->Append(&CRIPBitmap::FlushVerticalRuns, x, y, std::uint32_t(length));
            break;
          case 5:
            sink->Append(&CRIPBitmap::FlushPatternRuns, x, y, std::uint32_t(length));
            break;
        }
        // The order of this table must match the cases above, as kind indexes both. Flushing after
        // each record keeps the paints in the order they were sent, which matters because blends
        // depend on what is already there.
        void (CRIPBitmap::*flushes[6])() = {&CRIPBitmap::FlushCoveragePixels, &CRIPBitmap::FlushSolidPixels,
                                            &CRIPBitmap::FlushSolidRuns,      &CRIPBitmap::FlushCoverageRuns,
                                            &CRIPBitmap::FlushVerticalRuns,   &CRIPBitmap::FlushPatternRuns};
        ((*sink).*flushes[kind])();
      }
    }
    EXPECT_EQ(tiled.Pixels(), block.Pixels()) << with_alpha;
    tiled.image.alpha = block.image.alpha = nullptr;
  }
}

// A tiled RGB image under a sink of solid runs, and the bytes the runs should leave.
struct SolidRunCanvas {
  // The expected bytes are copied after the fill and before any paint. The sink can be null, and
  // Run and Painted use it unchecked, so a test asserts on it first.
  SolidRunCanvas(int w, int h) : img(kImageRgb24, w, h), w(w), h(h) {
    img.Fill([](int x, int y, int b) { return std::uint8_t(Model::Start(x, y, b)); });
    want = img.Pixels();
    sink = MakePixelSink(img.image);
    if (sink) sink->SetColor(0x20C040);
  }
  // The sink gets the run unclipped, and only the expected bytes are clipped here: Run(-5, y, 410)
  // on a width of 400 should set columns 0 to 399. Runs share one colour, so overlaps need no
  // ordering.
  void Run(int x, int y, int length) {
    sink->Append(&CRIPBitmap::FlushSolidRuns, x, y, std::uint32_t(length));
    const std::uint8_t bgr[3] = {0x20, 0xC0, 0x40};  // 0x00BBGGRR as the bytes blue, green, red
    if (y < 0 || y >= h) return;
    for (int k = std::max(x, 0); k < std::min(x + length, w); ++k)
      std::copy(bgr, bgr + 3, want.begin() + (std::ptrdiff_t(y) * w + k) * 3);
  }
  // Flushes first, since the last runs may still be pending, and also fails when the sink could
  // not lock a tile.
  bool Painted() {
    sink->FlushSolidRuns();
    return !sink->Failed() && img.Pixels() == want;
  }
  // Declared before the sink, so that it is destroyed after the sink made from it.
  PixelImage img;
  int w, h;
  std::vector<std::uint8_t> want;
  std::unique_ptr<CRIPBitmap> sink;
};

// Solid runs in an image far larger than the caches, stored past them, set exactly their
// pixels, at every alignment and length.
TEST_F(TiledSinkTest, SolidRunsOfAHugeImageSetTheirPixels) {
  constexpr int kW = 3500, kH = 3300;
  SolidRunCanvas canvas(kW, kH);
  ASSERT_TRUE(canvas.img.created);
  ASSERT_NE(canvas.sink, nullptr);
  std::mt19937 rng(9);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 600; ++i) {
    // Two of three runs are short, to vary alignment and ends; the third may be as long as the
    // image is wide. Many pass the right edge and must be cut there.
    const int x = pick(0, kW - 1), y = pick(0, kH - 1), length = i % 3 ? pick(1, 200) : pick(1, kW);
    canvas.Run(x, y, length);
  }
  EXPECT_TRUE(canvas.Painted());
}

// Runs of one colour stacked on rows one above another, as a filled figure sends them: whole
// tile rows, whole images, runs ending inside a tile, stacks that cross tile rows and flushes,
// and stacks sent downwards; in an image held in the caches and in one stored past them.
TEST_F(TiledSinkTest, StackedSolidRunsSetTheirPixels) {
  for (const auto& [w, h] : {std::pair{400, 330}, std::pair{3500, 3300}}) {
    SolidRunCanvas canvas(w, h);
    ASSERT_TRUE(canvas.img.created);
    ASSERT_NE(canvas.sink, nullptr);
    const int tw = canvas.img.image.tile_width;
    std::mt19937 rng{std::uint32_t(w)};
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 60; ++i) {
      int x = 0, length = 0;
      switch (i % 4) {
        case 0:  // beyond the image on both sides
          x = -5, length = w + 10;
          break;
        case 1:  // one column of tiles, whole
          x = pick(0, (w - 1) / tw) * tw, length = tw;
          // Starts on a tile edge. The last column may be narrower than a tile, and then the run
          // also passes the side of the image.
          break;
        case 2:  // two columns of tiles and a piece
          x = pick(0, w / tw - 1) * tw, length = 2 * tw + pick(-3, 3);
          // The offset of up to three pixels ends the run just before, on or just after a tile
          // edge.
          break;
        default:
          x = pick(0, w - 1), length = pick(1, w);
      }
      // Stacks may begin below row 0 and end above the top row. The direction turns on i % 5 and
      // the shape on i % 4, so over 60 rounds each shape is also sent downwards.
      const int rows = pick(1, 200), y0 = pick(-10, h - 1), down = i % 5 == 4;
      for (int k = 0; k < rows; ++k) canvas.Run(x, down ? y0 + rows - 1 - k : y0 + k, length);
    }
    EXPECT_TRUE(canvas.Painted()) << w;
  }
}

// The rectangle fill of a tiled image honours its alpha image too.
TEST_F(TiledSinkTest, RectFillHonoursTheAlphaImage) {
  PixelImage img(kImageRgb24, 300, 200);
  PixelImage alpha(kImageSoftMask8, 300, 200);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  alpha.Fill([](int x, int, int) { return std::uint8_t(x < 100 ? 0 : x < 200 ? 128 : 255); });
  img.image.alpha = &alpha.image;
  img.image.alpha_rect = RRECT{0, 199, 299, 0};
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(0xFF);                                   // red
  EXPECT_EQ(sink->RectFill(RRECT{50, 10, 250, 160}), 1);  // top below bottom is ordered
  const auto px = img.Pixels();
  // Pairs of columns on either side of each change: the left edge of the rectangle, the alpha
  // steps at 100 and 200, and the right edge, where 250 is still painted and 251 is not. Partial
  // alpha gives 255 * 128 >> 8 = 127.
  for (const int x : {49, 50, 99, 100, 199, 200, 250, 251}) {
    const int want = x < 100 || x > 250 ? 0 : x < 200 ? 255 * 128 >> 8 : 255;
    EXPECT_EQ(px[std::size_t((80 * 300 + x) * 3 + 2)], want) << x;
  }
  // Row 161 lies just past the rectangle, at a column where alpha is 255, so only the rectangle
  // can keep it at 0.
  EXPECT_EQ(px[std::size_t((161 * 300 + 210) * 3 + 2)], 0);
  img.image.alpha = nullptr;
}

TEST_F(TiledSinkTest, SoftMaskAndCmykInTiles) {
  PixelImage mask(kImageSoftMask8, 600, 300);
  ASSERT_TRUE(mask.created);
  ASSERT_FALSE(RIPIsSingleTileImage(&mask.image));
  mask.Fill([](int x, int, int) { return std::uint8_t(x < 300 ? 100 : 200); });
  auto sink = MakePixelSink(mask.image);
  ASSERT_NE(dynamic_cast<CRIPTiledSoftMaskBitmap*>(sink.get()), nullptr);
  // The expected values below need this edge well left of column 300, where the mask changes from
  // 100 to 200.
  const int seam = mask.image.tile_width;  // the first tile edge
  sink->AppendCoverage(seam, 1, 128);
  // The flush between the two equal records makes sure that the second one works on the stored
  // 177.
  sink->FlushCoveragePixels();
  sink->AppendCoverage(seam, 1, 128);
  sink->FlushCoveragePixels();
  sink->AppendCoverageRun(seam - 10, 2, 60, 20);  // lower than the 100 there: kept
  // Spans both halves of the mask: the 100s rise to 150 and the 200s stay.
  sink->AppendCoverageRun(seam - 10, 3, 150, 400);
  sink->FlushCoverageRuns();
  // A length of 299 from row 0 ends at row 298, so row 299 must keep its 100.
  sink->Append(&CRIPBitmap::FlushVerticalRuns, seam + 1, 0, 299);
  sink->FlushVerticalRuns();
  // The right edge lies past the image and is cut at column 599.
  EXPECT_EQ(sink->RectFill(RRECT{590, 290, 700, 250}), 1);
  const auto m = mask.Pixels();
  const auto at = [&](int x, int y) { return int(m[std::size_t(y * 600 + x)]); };
  EXPECT_EQ(at(seam, 1), 216);  // 100 -> 177 -> 216: coverage accumulates towards 255
  EXPECT_EQ(at(seam + 5, 2), 100);
  EXPECT_EQ(at(seam - 10, 3), 150);
  EXPECT_EQ(at(seam + 300, 3), 200);
  EXPECT_EQ(at(seam + 1, 0), 255);
  EXPECT_EQ(at(seam + 1, 298), 255);
  EXPECT_EQ(at(seam + 1, 299), 100);
  EXPECT_EQ(at(595, 270), 255);
  EXPECT_EQ(at(589, 270), 200);
  EXPECT_EQ(sink->DottedLine({0, 0}, {9, 0}), 0);

  PixelImage cmyk(kImageCmyk32, 500, 300);
  ASSERT_FALSE(RIPIsSingleTileImage(&cmyk.image));
  auto ink = MakePixelSink(cmyk.image);
  ASSERT_NE(dynamic_cast<CRIPTiledCMYKBitmap*>(ink.get()), nullptr);
  ink->Append(&CRIPBitmap::FlushSolidRuns, 0, 0, 100);  // not a paint of CMYK sinks
  ink->FlushSolidRuns();
  // Every pixel gets its own colour and column, on row x % 300, so x = 301 lands on row 1. The low
  // byte is the first one stored, which gives (1 + x) & 255 below.
  for (int x = 0; x < 500; x += 7) ink->Append(&CRIPBitmap::FlushColorPixels, x, x % 300, 0x04030201u + x);
  ink->FlushColorPixels();
  const auto c = cmyk.Pixels();
  for (int x = 0; x < 500; x += 7) EXPECT_EQ(c[std::size_t(((x % 300) * 500 + x) * 4)], (1 + x) & 255) << x;
  EXPECT_EQ(c[4], 0);
}

// A tile whose load fails leaves its part unpainted and the sink failed until it is reset.
std::uint32_t FailSecondColumn(void* buffer, std::int32_t left, std::int32_t, std::uint32_t* solid,
                               TILELOADOPERATION operation, std::uintptr_t) {
  // Only loading is made to fail; every other operation reports success.
  if (operation != kTileLoad) return 1;
  // With tiles 144 pixels wide the columns start at 0, 144 and 288, so this hits just the second
  // one.
  if (left > 0 && left < 200) return 0;
  std::memset(buffer, 0, 151 * 432);
  *solid = 0;
  return 1;
}

class FailingLoadTest : public test::TileStoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    test::ManagerOptions options;
    options.load = FailSecondColumn;
    options.memory_percent = 5;
    ASSERT_TRUE(Start(options));
  }
  // Undoes SetUp in reverse: the tile store is torn down while the library is still running.
  void TearDown() override {
    TileStoreTest::TearDown();
    RIPShutdown();
  }
};

TEST_F(FailingLoadTest, AFailedLockIsSticky) {
  test::TestImage img(kImageRgb24, 400, 100);
  ASSERT_TRUE(CreateImageTiles(img.image, kStorageTiled, nullptr, 1));
  // The positions below rest on this width: column 143 is the last of the first tile and 144 the
  // first of the one that fails.
  ASSERT_EQ(img.image.tile_width, 144);
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(0xFF);
  sink->Append(&CRIPBitmap::FlushSolidRuns, 10, 5, 50);
  sink->FlushSolidRuns();
  EXPECT_FALSE(sink->Failed());
  sink->Append(&CRIPBitmap::FlushSolidRuns, 100, 6, 100);  // into the second column of tiles
  sink->FlushSolidRuns();
  EXPECT_TRUE(sink->Failed());
  // Records that could not be painted are dropped, not kept for another try.
  EXPECT_EQ(sink->Count(), 0);
  sink->Append(&CRIPBitmap::FlushSolidRuns, 10, 7, 20);
  sink->FlushSolidRuns();
  EXPECT_TRUE(sink->Failed());  // a later success does not clear it
  sink->ResetFailure();
  EXPECT_FALSE(sink->Failed());
  // The tile's data is read directly, so it is locked for the two checks and unlocked after them.
  ASSERT_EQ(RIPLockTileForRead(&img.Tile(0, 0)), 1u);
  EXPECT_EQ(img.Tile(0, 0).data[5 * img.Tile(0, 0).bytes_per_row + 3 * 10 + 2], 255);
  // The run that failed in the second tile still painted its part of the first, up to that tile's
  // last column.
  EXPECT_EQ(img.Tile(0, 0).data[6 * img.Tile(0, 0).bytes_per_row + 3 * 143 + 2], 255);
  RIPUnlockTile(&img.Tile(0, 0));
}

// The anti-aliased context answers what its sink met: a fill over a tile that cannot be
// locked fails, one beside it succeeds.
TEST_F(FailingLoadTest, AContextFillOverATileThatCannotBeLockedFails) {
  test::TestImage img(kImageRgb24, 400, 100);
  ASSERT_TRUE(CreateImageTiles(img.image, kStorageTiled, nullptr, 1));
  CRasterizerContext* rc = CreateRC(&img.image);
  ASSERT_NE(rc, nullptr);
  rc->SetColor(0xFF);
  // The first triangle stays within columns 10 to 60 of the first tile; the second lies wholly in
  // the column of tiles that fails to load.
  const POINT beside[] = {{10, 10}, {60, 10}, {60, 60}};
  const POINT over[] = {{150, 10}, {190, 10}, {190, 60}};
  EXPECT_EQ(rc->Polygon(beside, 3), 1);
  EXPECT_EQ(rc->Polygon(over, 3), 0);
  EXPECT_EQ(rc->Polygon(beside, 3), 1);  // each fill answers for itself
  DeleteRC(rc);
}

}  // namespace
}  // namespace rip
