// The transforms cut into tasks against the same call on the calling thread alone: at thread
// limits of 1, 2, 3 and the processor count the bytes are those of one task, progress rises to
// its total, and a stop fails the call with no tile left locked. Images are tiled and in one
// block, of every type each road takes, large enough to cross several tile rows and columns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/handles.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"
#include "transform/quad_tasks.h"
#include "transform/shear.h"
#include "transform/transform_fixture.h"
#include "transform/turns.h"

namespace rip::test {
namespace {

using TransformTasksTest = TransformTest;

std::uint8_t Pattern(int x, int y, int b) { return std::uint8_t(x * 7 + y * 3 + b * 40 + (x * y >> 5)); }
// An alpha of every value, with runs of 0 wide enough to leave whole neighbourhoods bare.
std::uint8_t AlphaPattern(int x, int y, int) {
  return (x / 9 + y / 7) % 5 == 0 ? 0 : std::uint8_t(x * 5 + y);
}

// What a road produced: every byte of its result and of the result's alpha image.
using Road = std::function<std::vector<std::uint8_t>(_tag_RS& rs)>;

std::vector<std::uint8_t> Bytes(_rimage& image) {
  std::vector<std::uint8_t> out =
      image.bits_per_plane * image.planes >= 8 ? Read(image) : std::vector<std::uint8_t>{};
  if (image.bits_per_plane * image.planes < 8) {
    const std::uint32_t stride = std::uint32_t((std::int64_t(image.width) * image.bits_per_plane + 7) / 8);
    out.resize(std::size_t(stride) * image.height);
    EXPECT_EQ(RIPGetImageDataEx(&image, 0, 0, image.width, image.height, stride, out.data()), 1);
  }
  if (_rimage* alpha = RIPGetAlpha(&image)) {
    const std::vector<std::uint8_t> more = Read(*alpha);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

// The road on the calling thread alone, then at each limit: the same bytes, and (when
// `check_progress`) progress that never falls and ends at its total.
void ExpectEveryLimitGivesOneTasksBytes(const Road& road, bool check_progress = true) {
  const SmallPieces small_pieces;
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
  const std::vector<std::uint8_t> want = road(*rs);
  if (check_progress) watch.ExpectRisingToTheTotal();
  for (const std::int32_t limit : {1, 2, 3, std::int32_t(MTGetCPUCount())}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    watch = ProgressWatch{};
    EXPECT_TRUE(road(*rs) == want);
    if (check_progress) watch.ExpectRisingToTheTotal();
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// A source image that owns the alpha image set on it.
struct SourceImage : PixelImage {
  using PixelImage::PixelImage;
  ~SourceImage() { RIPDestroyImage(image.alpha); }
};
using Kept = std::vector<std::unique_ptr<SourceImage>>;

// A source of `type`, `w` x `h`, filled with the pattern, with an alpha image when asked.
PixelImage& Source(Kept& keep, IMAGETYPE type, std::int32_t w, std::int32_t h, std::uint32_t storage,
                   bool alpha) {
  keep.push_back(std::make_unique<SourceImage>(type, w, h, storage));
  PixelImage& image = *keep.back();
  EXPECT_TRUE(image.created);
  image.Fill(Pattern);
  if (alpha) {
    _rimage* mask = RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0);
    EXPECT_NE(mask, nullptr);
    std::vector<std::uint8_t> values(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) values[std::size_t(y * w + x)] = AlphaPattern(x, y, 0);
    EXPECT_EQ(RIPSetImageData(mask, 0, 0, w, h, std::uint32_t(w), values.data(), kRopCopy), 1);
    RIPSetAlpha(nullptr, nullptr, &image.image, mask, nullptr);
  }
  return image;
}

MATRIX Rotation(double degrees, double scale, double tx, double ty) {
  const double a = degrees * 3.141592653589793 / 180.0;
  return MATRIX{
      {scale * std::cos(a), -scale * std::sin(a), tx, scale * std::sin(a), scale * std::cos(a), ty}};
}

struct Case {
  IMAGETYPE type;
  bool alpha;
};

TEST_F(TransformTasksTest, AffineRowsInTasksGiveTheBytesOfOneTask) {
  const Case cases[] = {{kImageRgb24, false},     {kImageRgb24, true},       {kImageLab24, false},
                        {kImageCmyk32, false},    {kImageGray8, false},      {kImageGray8, true},
                        {kImageSoftMask8, false}, {kImageRgb48, false},      {kImageCmyk64, false},
                        {kImageGray16, true},     {kImageBlackWhite1, false}};
  for (const Case& c : cases) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      for (const bool bilinear : {false, true}) {
        if (bilinear && c.type == kImageBlackWhite1) continue;
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " alpha " << c.alpha << " storage "
                                          << storage << " bilinear " << bilinear);
        Kept keep;
        PixelImage& source = Source(keep, c.type, 500, 420, storage, c.alpha);
        const std::int32_t h = c.type == kImageBlackWhite1 ? 1500 : 720;
        ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
          PixelImage dst(c.type, 340, h, storage);
          EXPECT_TRUE(dst.created);
          dst.Fill([](int x, int y, int b) { return std::uint8_t(x + 5 * y + 11 * b + 1); });
          RIPSetStretchMode(&rs, bilinear ? kStretchBilinear : kStretchNearest);
          EXPECT_EQ(RIPAffineDistortEx(&rs, &source.image, &dst.image, nullptr, nullptr,
                                       Rotation(31, 1.6, 420, -260)),
                    1);
          return dst.Pixels();
        });
      }
    }
  }
}

TEST_F(TransformTasksTest, ShearPassesInTasksGiveTheBytesOfOneTask) {
  const Case cases[] = {{kImageRgb24, false}, {kImageRgb24, true},  {kImageCmyk32, false},
                        {kImageGray8, true},  {kImageRgb48, false}, {kImageCmyk64, false},
                        {kImageGray16, false}};
  for (const Case& c : cases) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      Kept keep;
      PixelImage& source = Source(keep, c.type, 610, 540, storage, c.alpha);
      for (const std::int32_t mode : {kShearWholePixels, 1, kShearAreaWeighted}) {
        for (const bool horizontal : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "type " << c.type << " alpha " << c.alpha << " storage "
                                            << storage << " mode " << mode << " horizontal " << horizontal);
          ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
            ImageHandle out;
            CarriedPoint point{3, 4};
            EXPECT_EQ(
                ShearImage(&rs, &source.image, horizontal ? -0.37 : 0.61, horizontal, out, mode, &point),
                kAffine2Ok);
            if (!out) return std::vector<std::uint8_t>{};
            return Bytes(*out);
          });
        }
      }
    }
  }
}

// A host that runs no tile store gets single blocks, whose columns are cut into tasks too.
TEST_F(TransformTasksTest, ShearsWithoutATileStoreInTasksGiveTheBytesOfOneTask) {
  while (RIPIsTileManagerActive()) RIPShutdownTileManager();
  for (const Case& c : {Case{kImageGray8, false}, Case{kImageRgb24, true}}) {
    Kept keep;
    PixelImage& source = Source(keep, c.type, 610, 540, kStorageTiled, c.alpha);
    ASSERT_NE(source.image.memory_type, kMemoryTiled);
    for (const std::int32_t mode : {kShearWholePixels, 1, kShearAreaWeighted}) {
      for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " mode " << mode << " horizontal " << horizontal);
        ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
          ImageHandle out;
          EXPECT_EQ(ShearImage(&rs, &source.image, horizontal ? 0.29 : -0.43, horizontal, out, mode, nullptr),
                    kAffine2Ok);
          if (!out) return std::vector<std::uint8_t>{};
          EXPECT_NE(out->memory_type, kMemoryTiled);
          return Bytes(*out);
        });
      }
    }
    ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
      const double a = 7 * 3.141592653589793 / 180;
      _rimage* out = nullptr;
      EXPECT_EQ(RIPAffineDistort2(&rs, &source.image, std::cos(a), -std::sin(a), std::sin(a), std::cos(a),
                                  &out, kShearWholePixels, kStretchBilinear, nullptr),
                kAffine2Ok);
      if (!out) return std::vector<std::uint8_t>{};
      ImageHandle held(out);
      return Bytes(*out);
    });
  }
}

// Without a tile store a shear's new image is one block, which a whole-pixel vertical shear
// fills by rows; with the store its tiles start as the fill and the lines write only what they
// cover. Both give the same bytes, for every sampling.
TEST_F(TransformTasksTest, ShearsIntoOneBlockGiveTheBytesOfShearsIntoTiles) {
  while (RIPIsTileManagerActive()) RIPShutdownTileManager();
  const Case cases[] = {
      {kImageGray8, true}, {kImageRgb24, true}, {kImageGray16, true}, {kImageCmyk32, false}};
  struct Shear {
    std::int32_t mode;
    bool horizontal;
    double k;
  };
  const Shear shears[] = {{kShearWholePixels, false, 0.31},
                          {kShearWholePixels, false, -0.77},
                          {kShearWholePixels, false, 0.012},
                          {kShearWholePixels, true, -0.42},
                          {1, true, 0.58},
                          {1, false, -0.36},
                          {kShearAreaWeighted, true, 0.23},
                          {kShearAreaWeighted, false, 0.47}};
  Kept keep;
  std::vector<PixelImage*> sources;
  for (const Case& c : cases) sources.push_back(&Source(keep, c.type, 530, 470, kStorageTiled, c.alpha));
  // An alpha image smaller than its picture, placed inside it, and a clip rectangle that cuts
  // both: the lines start inside the alpha image, away from its corner.
  PixelImage& placed = Source(keep, kImageRgb24, 530, 470, kStorageTiled, false);
  _rimage* mask = RIPCreateImageEx(kImageSoftMask8, 330, 290, 0, 0, kImageStorageTiled, nullptr, 0);
  ASSERT_NE(mask, nullptr);
  std::vector<std::uint8_t> values(std::size_t(330) * 290);
  for (int y = 0; y < 290; ++y)
    for (int x = 0; x < 330; ++x) values[std::size_t(y * 330 + x)] = AlphaPattern(x, y, 0);
  ASSERT_EQ(RIPSetImageData(mask, 0, 0, 330, 290, 330, values.data(), kRopCopy), 1);
  RIPSetAlpha(nullptr, nullptr, &placed.image, mask, nullptr);
  const RRECT alpha_rect{70, 40 + 289, 70 + 329, 40}, clip{130, 400, 520, 90};
  RIPSetAlphaRect(nullptr, &placed.image, &alpha_rect);
  RIPSetClipRect(nullptr, &placed.image, &clip);
  sources.push_back(&placed);
  const auto run = [&](bool tiled) {
    std::vector<std::vector<std::uint8_t>> results;
    for (PixelImage* source : sources) {
      for (const Shear& shear : shears) {
        ImageHandle out;
        EXPECT_EQ(ShearImage(nullptr, &source->image, shear.k, shear.horizontal, out, shear.mode, nullptr),
                  kAffine2Ok);
        if (!out) return results;
        EXPECT_EQ(out->memory_type == kMemoryTiled, tiled);
        results.push_back(Bytes(*out));
      }
    }
    return results;
  };
  const std::vector<std::vector<std::uint8_t>> one_block = run(false);
  ASSERT_TRUE(Start(ManagerOptions{}));
  const std::vector<std::vector<std::uint8_t>> tiles = run(true);
  ASSERT_EQ(tiles.size(), one_block.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_TRUE(tiles[i] == one_block[i])
        << "source " << i / std::size(shears) << " shear " << i % std::size(shears);
  }
}

// The whole chain of passes: a rotation alone, a mirrored one (with its flip) and one that also
// scales and shears, each of whose steps report into the call's progress.
TEST_F(TransformTasksTest, RotationsByShearsInTasksGiveTheBytesOfOneTask) {
  struct Linear {
    double a, b, c, d;
  };
  for (const IMAGETYPE type : {kImageGray8, kImageRgb24, kImageBlackWhite1}) {
    Kept keep;
    PixelImage& source = Source(keep, type, 700, 500, kStorageTiled, false);
    for (const double degrees : {7.0, -23.0, 131.0}) {
      const double a = degrees * 3.141592653589793 / 180, cos = std::cos(a), sin = std::sin(a);
      const Linear maps[] = {{cos, -sin, sin, cos}, {cos, sin, sin, -cos}, {1.3 * cos, 0.4, 0.8 * sin, 0.9}};
      for (const Linear& m : maps) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " degrees " << degrees << " matrix " << m.a
                                          << " " << m.b << " " << m.c << " " << m.d);
        ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
          _rimage* out = nullptr;
          EXPECT_EQ(
              RIPAffineDistort2(&rs, &source.image, m.a, m.b, m.c, m.d, &out, 0, kStretchBilinear, nullptr),
              kAffine2Ok);
          if (!out) return std::vector<std::uint8_t>{};
          ImageHandle held(out);
          return Bytes(*out);
        });
      }
    }
  }
}

TEST_F(TransformTasksTest, ExactTurnsInTasksGiveTheBytesOfOneTask) {
  const IMAGETYPE types[] = {kImageRgb24,  kImageCmyk32, kImageGray8,      kImageRgb48,
                             kImageCmyk64, kImageGray16, kImageBlackWhite1};
  for (const IMAGETYPE type : types) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      Kept keep;
      PixelImage& source = Source(keep, type, type == kImageBlackWhite1 ? 1500 : 700, 610, storage, false);
      for (const int quarters : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " storage " << storage << " quarters " << quarters);
        ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
          ImageHandle turned = quarters == 2 ? RotateImage180(&rs, source.image)
                                             : RotateImage90(&rs, source.image, quarters == 3);
          EXPECT_TRUE(turned);
          return turned ? Bytes(*turned) : std::vector<std::uint8_t>{};
        });
      }
    }
  }
}

TEST_F(TransformTasksTest, FourCornerPassesInTasksGiveTheBytesOfOneTask) {
  const Case cases[] = {{kImageRgb24, false},      {kImageRgb24, true},   {kImageLab24, false},
                        {kImageCmyk32, false},     {kImageGray8, true},   {kImageSoftMask8, false},
                        {kImageRgb48, false},      {kImageCmyk64, false}, {kImageGray16, false},
                        {kImageBlackWhite1, false}};
  // Top-left, top-right, bottom-right and bottom-left: a quadrilateral whose cells overlap
  // their neighbours', so that the order of the writes shows, and a trapezoid whose source rows
  // land on level lines, each close to the rows of one task only.
  const std::int32_t quads[2][8] = {{40, 760, 390, 700, 430, 0, 0, 55}, {60, 700, 380, 700, 430, 0, 0, 0}};
  for (const Case& c : cases) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      Kept keep;
      // The 1-bit form cuts the source's rows: a tiled 1-bit source needs two tile rows.
      const std::int32_t h = c.type == kImageBlackWhite1 ? 1400 : 330;
      PixelImage& source = Source(keep, c.type, 460, h, storage, c.alpha);
      const RRECT rect{0, h - 1, 459, 0};
      for (const auto& points : quads) {
        for (const std::int32_t form : {0, 1, 2}) {  // plain, the 1-bit form, smooth
          // The 1-bit form takes 1-bit images alone, which the smooth pass leaves to the plain one.
          const bool bits = c.type == kImageBlackWhite1;
          if (form == 1 ? !bits : form == 2 && bits) continue;
          SCOPED_TRACE(::testing::Message() << "type " << c.type << " alpha " << c.alpha << " storage "
                                            << storage << " form " << form << " quad " << points[0]);
          ExpectEveryLimitGivesOneTasksBytes(
              [&](_tag_RS& rs) {
                RIPSetStretchMode(&rs, form == 2 ? kStretchBilinear : kStretchNearest);
                ImageHandle out(
                    RIPMasterLinearDistort(&rs, nullptr, &source.image, &rect, points, form == 1));
                EXPECT_TRUE(out);
                return out ? Bytes(*out) : std::vector<std::uint8_t>{};
              },
              form != 1);  // the 1-bit form reports no progress
        }
      }
    }
  }
}

// A row line's reach against the passes' own arithmetic: a box row's first value ((a x + b y) + c)
// from the pixel's coordinates as floats, then one addition of a a pixel, from several box lefts
// to the target's right. Wherever the stepped value is 0 or of the other sign than the exact one,
// the pixel must lie in the reach. Far from the origin the rounding reaches past the lines'
// exact heights, which the count of such pixels shows.
TEST(FourCornerBandsTest, RowLineReachHoldsEveryPixelWhoseSteppedValueRoundsAcross) {
  using namespace quad;  // NOLINT: the map's own names
  // Lines a x + b y + c = 0 through a pixel row at the target's left or right, c rounded to a
  // float there: far from the origin the line then lies a fraction of a row off that row, and
  // the rounded products put pixels of the row on it or past it. On a steep line the pixel at
  // the row's end is reached by some two thousand rounded steps, whose error exceeds the first
  // value's; c is moved a float either way so that it meets the line's side of the row.
  struct Case {
    const char* name;
    RRECT target;  // left, top, right, bottom
    float a, b;
    std::int32_t row;  // the row the line passes at the target's left (or right)
    bool at_right;
    int nudge;  // floats by which c is moved from there
  };
  const Case cases[] = {
      {"level, far out", {1000000, 2000100, 1004095, 2000000}, 0, -4097, 2000040, false, 0},
      {"level, far out, the other way", {1000000, 2000100, 1004095, 2000000}, 0, 4097, 2000041, false, 0},
      {"climbing, far out", {1000000, 2000100, 1004095, 2000000}, -3, 4099, 2000040, false, 0},
      {"falling, far out", {-3000000, -700000, -2997953, -700120}, -90.25f, -2047, -700011, false, 0},
      {"near the origin", {0, 200, 2047, 0}, 1.5f, -2047, 100, false, 0},
      {"steep", {0, 4000, 2047, 0}, -1.7500123f, 1.0312489f, 3400, true, -1},
      {"steep, nudged up", {0, 4000, 2047, 0}, -1.7500123f, 1.0312489f, 3400, true, 1},
      {"steeper", {0, 4000, 2047, 0}, -1.8125077f, 1.0078193f, 3700, true, -1},
      {"steeper, nudged up", {0, 4000, 2047, 0}, -1.8125077f, 1.0078193f, 3700, true, 1},
      {"steep, falling", {0, 4000, 2047, 0}, 1.7500123f, 1.0078193f, 300, true, -1},
      {"steep, falling, nudged up", {0, 4000, 2047, 0}, 1.7500123f, 1.0078193f, 300, true, 1},
      {"steeper, falling", {0, 4000, 2047, 0}, 1.8125077f, 1.0312489f, 200, true, -1},
      {"steeper, falling, nudged up", {0, 4000, 2047, 0}, 1.8125077f, 1.0312489f, 200, true, 1},
  };
  long outside = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QUADDISTORTCONTEXT q;
    q.target = c.target;
    QUADLINE line;
    line.a = c.a, line.b = c.b, line.degenerate = false;
    line.c = float(-(double(c.a) * (c.at_right ? c.target.right : c.target.left) + double(c.b) * c.row));
    for (int k = 0; k < std::abs(c.nudge); ++k) line.c = std::nextafter(line.c, c.nudge * INFINITY);
    double low = 0, high = 0;
    ASSERT_TRUE(RowLineReach(q, line, low, high));
    const double ends[2] = {-(double(line.a) * c.target.left + line.c) / line.b,
                            -(double(line.a) * c.target.right + line.c) / line.b};
    const double exact_low = std::min(ends[0], ends[1]), exact_high = std::max(ends[0], ends[1]);
    const std::int32_t width = c.target.right - c.target.left;
    for (const std::int32_t from : {0, 1, 7, width / 3, width / 2, width - 9, width}) {
      const std::int32_t left = c.target.left + from;
      // The rows about the line's ends, where the reach is tested.
      const auto bottom = std::max(std::int32_t(std::floor(exact_low)) - 2, c.target.bottom);
      const auto top = std::min(std::int32_t(std::ceil(exact_high)) + 2, c.target.top);
      for (std::int32_t py = bottom; py <= top; ++py) {
        if (py > exact_low + 2 && py < exact_high - 2) py = std::int32_t(std::floor(exact_high)) - 2;
        float v = line.a * float(left) + line.b * float(py) + line.c;
        for (std::int32_t px = left; px <= c.target.right; ++px, v += line.a) {
          const long double e = (long double)line.a * px + (long double)line.b * py + line.c;
          if (e == 0 || (v != 0 && (v > 0) == (e > 0))) continue;
          EXPECT_TRUE(py >= low && py <= high) << "pixel " << px << ", " << py;
          outside += py < exact_low || py > exact_high;
        }
      }
    }
  }
  EXPECT_GT(outside, 0);
}

// The column lines made for the call and the row lines that the strips are worked from, each
// made for a run of boundaries at once, are bit for bit the lines made one at a time (which the
// rows are walked by): on quadrilaterals whose edges are corrected and not, mirrored, and with an
// edge of no length, over boundaries beyond the rectangle on each side.
TEST(FourCornerBandsTest, LinesMadeTogetherAreTheLinesMadeOneByOne) {
  using namespace quad;  // NOLINT: the map's own names
  const float corners[][8] = {{300, 2048, 1751, 2048, 2048, 0, 0, 0},
                              {60, 700, 381, 701, 431, 0, 0, 0},
                              {-17.5f, 94, 146, 94, 120, 5, 9, 5},
                              {146, 94, -17, 94, -17, 5, 146, 5},
                              {40, 40, 40, 40, 430, 0, 0, 55}};
  auto same = [](float u, float v) {
    return std::bit_cast<std::uint32_t>(u) == std::bit_cast<std::uint32_t>(v);
  };
  for (const auto& corner : corners) {
    SCOPED_TRACE(::testing::Message() << "corners from " << corner[0] << ", " << corner[1]);
    QUADDISTORTCONTEXT q;
    for (int k = 0; k < 4; ++k) q.corner[k] = FPoint{corner[2 * k], corner[2 * k + 1]};
    SetSourceRect(q, RRECT{-3, 200, 157, 7});
    BuildColumnLines(q);
    ASSERT_EQ(q.columns.size(), std::size_t(q.width) + 3);
    for (std::size_t i = 0; i < q.columns.size(); ++i) {
      QUADLINE line;
      FPoint bottom;
      BuildColumnLine(q, q.rect.left - 1 + std::int32_t(i), line, bottom);
      const QUADLINE& made = q.columns[i];
      EXPECT_TRUE(same(made.a, line.a) && same(made.b, line.b) && same(made.c, line.c) &&
                  made.degenerate == line.degenerate && same(q.column_a[i], line.a) &&
                  same(q.column_b[i], line.b) && same(q.column_c[i], line.c) &&
                  same(q.column_points[i].x, bottom.x) && same(q.column_points[i].y, bottom.y))
          << "column boundary " << i;
    }
    const std::int32_t first = q.rect.bottom - 2, count = q.height + 4;
    std::vector<float> a(static_cast<std::size_t>(count)), b(a), c(a);
    bool sound = true;
    for (std::int32_t i = 0; i < count; ++i) {
      QUADLINE line;
      FPoint left;
      RowLine(q, first + i, line, left);
      sound = sound && !line.degenerate;
      a[std::size_t(i)] = line.a, b[std::size_t(i)] = line.b, c[std::size_t(i)] = line.c;
    }
    std::vector<float> ra(a.size()), rb(a.size()), rc(a.size());
    EXPECT_EQ(RowLinesOf(q, first, a.size(), ra.data(), rb.data(), rc.data()), sound);
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(same(ra[i], a[i]) && same(rb[i], b[i]) && same(rc[i], c[i])) << "row boundary " << i;
  }
}

// Quadrilaterals whose top side runs the other way from the bottom one: part way up, the row
// lines turn over, and a row whose two lines face opposite ways draws beyond both of them, not
// between. Each against one task, plain and smooth.
TEST_F(TransformTasksTest, FourCornerRowsThatTurnOverGiveTheBytesOfOneTask) {
  struct Turned {
    std::int32_t w, h, dw, dh;
    bool smooth;
    std::int32_t points[8];
  };
  const Turned shapes[] = {{404, 205, 843, 479, false, {839, 318, 418, 318, 503, -28, 218, -28}},
                           {417, 119, 254, 158, true, {209, 95, 80, 95, 164, 50, -45, 50}}};
  for (const Turned& shape : shapes) {
    Kept keep;
    PixelImage& source = Source(keep, kImageRgb24, shape.w, shape.h, kStorageOneBlock, false);
    const RRECT rect{0, shape.h - 1, shape.w - 1, 0};
    SCOPED_TRACE(::testing::Message() << "quad " << shape.points[0] << " smooth " << shape.smooth);
    ExpectEveryLimitGivesOneTasksBytes([&](_tag_RS& rs) {
      RIPSetStretchMode(&rs, shape.smooth ? kStretchBilinear : kStretchNearest);
      PixelImage dst(kImageRgb24, shape.dw, shape.dh, kStorageOneBlock);
      EXPECT_EQ(RIPLinearDistort(&rs, &dst.image, &source.image, &rect, shape.points), &dst.image);
      return Bytes(dst.image);
    });
  }
}

// The 1-bit form's tasks set bits plainly on the rows no other task is expected to reach,
// atomically on rows two may reach, and leave a box beyond their expected rows to the caller.
// Quadrilaterals whose rows reach where no edge predicts (one with a dent, one whose edges
// cross), whose rows stand on end or slope across many tasks, and one larger than its
// destination on every side, each against one task.
TEST_F(TransformTasksTest, OneBitFormInTasksGivesTheBytesOfOneTaskOnEveryShape) {
  const Quad shapes[] = {
      {"dented", {0, 900, 400, 900, 400, 0, 300, 700}},
      {"crossed", {0, 900, 400, 900, 0, 0, 400, 0}},
      {"on end", {50, 0, 50, 459, 1450, 459, 1450, 0}},
      {"sloped", {0, 800, 460, 1000, 520, 100, 40, -50}},
      {"past every side", {-200, 1300, 500, 1200, 450, -300, -100, -250}},
  };
  for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
    Kept keep;
    PixelImage& source = Source(keep, kImageBlackWhite1, 460, 1400, storage, false);
    const RRECT rect{0, 1399, 459, 0};
    for (const Quad& shape : shapes) {
      SCOPED_TRACE(::testing::Message() << shape.name << " storage " << storage);
      ExpectEveryLimitGivesOneTasksBytes(
          [&](_tag_RS& rs) {
            // Set bits beforehand, which the call clears.
            PixelImage dst(kImageBlackWhite1, 600, 1000, storage);
            dst.Fill([](int x, int y, int) { return std::uint8_t((x + y) % 3 == 0); });
            EXPECT_EQ(RIPMasterLinearDistort(&rs, &dst.image, &source.image, &rect, shape.points, 1),
                      &dst.image);
            return Bytes(dst.image);
          },
          false);
    }
  }
}

// A progress callback that lets the call start and then stops it at every report.
struct StopAfterFirst {
  int heard = 0;
  static std::int32_t Hear(std::uint32_t, std::uint32_t, void* data) {
    return ++static_cast<StopAfterFirst*>(data)->heard < 2;
  }
};

bool AnyTileLocked(PixelImage& image) {
  if (image.image.memory_type != kMemoryTiled) return false;
  for (int r = 0; r < image.image.tile_rows; ++r)
    for (int c = 0; c < image.image.tile_columns; ++c)
      if (image.Tile(c, r).lock_count != 0) return true;
  return false;
}

// On one task a stop always fails the call. Cut into tasks it fails the call whenever it reaches
// a task with work left; the tasks report through the calling thread, so on many threads the work
// may all be done first, and then the call has the bytes of one task. Either way no tile stays
// locked.
TEST_F(TransformTasksTest, AStopInAnyTaskFailsTheCallAndLeavesNoTileLocked) {
  const SmallPieces small_pieces;
  Kept keep;
  PixelImage& source = Source(keep, kImageRgb24, 600, 500, kStorageTiled, false);
  const MATRIX m = Rotation(20, 1, 100, 50);
  const RRECT rect{0, 499, 599, 0};
  const std::int32_t points[8] = {0, 799, 599, 799, 599, 0, 30, 10};
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
  RenderStateHandle plain(RIPCreateRS());
  RIPSetStretchMode(plain.get(), kStretchBilinear);
  PixelImage whole(kImageRgb24, 600, 800);
  ASSERT_EQ(RIPAffineDistortEx(plain.get(), &source.image, &whole.image, nullptr, nullptr, m), 1);
  const std::vector<std::uint8_t> want = whole.Pixels();
  for (const std::int32_t limit : {0, 1, 3, std::int32_t(MTGetCPUCount())}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    RenderStateHandle rs(RIPCreateRS());
    StopAfterFirst stop;
    rs->progress = &StopAfterFirst::Hear;
    rs->progress_data = &stop;
    RIPSetStretchMode(rs.get(), kStretchBilinear);
    PixelImage dst(kImageRgb24, 600, 800);
    ASSERT_TRUE(dst.created);
    const std::int32_t answer = RIPAffineDistortEx(rs.get(), &source.image, &dst.image, nullptr, nullptr, m);
    if (limit == 0) {
      EXPECT_EQ(answer, 0);
    } else if (answer != 0) {
      EXPECT_TRUE(dst.Pixels() == want);
    }
    EXPECT_FALSE(AnyTileLocked(dst));
    EXPECT_FALSE(AnyTileLocked(source));
    stop = StopAfterFirst{};
    ImageHandle out;
    const std::int32_t code =
        ShearImage(rs.get(), &source.image, 0.4, false, out, kShearAreaWeighted, nullptr);
    EXPECT_TRUE(code == kAffine2Aborted ? !out : code == kAffine2Ok && limit != 0 && out);
    EXPECT_FALSE(AnyTileLocked(source));
    stop = StopAfterFirst{};
    PixelImage onto(kImageRgb24, 600, 800);
    ASSERT_TRUE(onto.created);
    _rimage* laid = RIPLinearDistort(rs.get(), &onto.image, &source.image, &rect, points);
    if (limit == 0) {
      EXPECT_EQ(laid, nullptr);
    }
    EXPECT_FALSE(AnyTileLocked(onto));
    EXPECT_FALSE(AnyTileLocked(source));
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
