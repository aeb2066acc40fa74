// Deskew: pages of text-like blocks at 300 dots per inch, turned by a known angle, measure that
// angle; the parts of the measurement against models of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "core/handles.h"
#include "core/rgb_spec.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "support/library_start.h"
#include "support/small_pieces.h"
#include "transform/deskew/deskew_detector.h"
#include "transform/deskew_pages.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using DeskewTest = TransformTest;

constexpr std::uint32_t k300Dpi = 300 * 39370;
constexpr double kPi = 3.14159265358979323846;

// A page of paragraphs, justified or ragged on the right: lines of words, each word a row of
// letter strokes (dark rectangles), a blank line between paragraphs. Coordinates in pixels of the
// upright page, y upward.
struct TextPage {
  struct Line {
    double bottom, top;
    std::vector<std::pair<double, double>> strokes;  // left and right edges, sorted
  };
  std::int32_t width, height;
  std::vector<Line> lines;

  bool Dark(double x, double y) const {
    for (const Line& line : lines) {
      if (y < line.bottom || y >= line.top) continue;
      const auto after = std::upper_bound(line.strokes.begin(), line.strokes.end(), std::pair{x, 1e300});
      return after != line.strokes.begin() && x < std::prev(after)->second;
    }
    return false;
  }
};

TextPage MakeTextPage(std::int32_t width, std::int32_t height, std::uint32_t seed, bool ragged = false) {
  std::mt19937 random(seed);
  TextPage page{width, height, {}};
  const double margin = width / 8.0, pitch = 50, x_height = 28;
  std::int32_t in_paragraph = 0;
  for (double top = height - margin; top - x_height > margin; top -= pitch) {
    if (++in_paragraph == 8) {  // the blank line between paragraphs
      in_paragraph = 0;
      continue;
    }
    TextPage::Line line{top - x_height, top, {}};
    const double end = width - margin - (ragged ? double(random() % 150) : 0.0);
    for (double x = margin; x < end;) {
      const std::int32_t letters = 2 + std::int32_t(random() % 7);
      for (std::int32_t k = 0; k < letters && x < end; ++k) {
        const double w = 10 + double(random() % 8);
        line.strokes.push_back({x, std::min(x + w, end)});
        x += w + 6;
      }
      x += 18;
    }
    if (!ragged) line.strokes.back().second = end;
    page.lines.push_back(line);
  }
  return page;
}

// Which pixels of the page turned by `degrees` counter-clockwise about its centre are dark.
std::vector<bool> RenderTurned(const TextPage& page, double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  const double cx = page.width / 2.0, cy = page.height / 2.0;
  std::vector<bool> dark(std::size_t(page.width) * page.height);
  for (std::int32_t y = 0; y < page.height; ++y) {
    for (std::int32_t x = 0; x < page.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      dark[std::size_t(y) * page.width + x] = page.Dark(cx + dx * c + dy * s, cy - dx * s + dy * c);
    }
  }
  return dark;
}

// The dark pixels as an image: 1-bit (set is white), grey, or RGB with the dark pixels blue.
ImageHandle PageImage(IMAGETYPE type, const std::vector<bool>& dark, std::int32_t width, std::int32_t height,
                      std::uint32_t resolution = k300Dpi, IMAGESTORAGE storage = kImageStorageTiled) {
  ImageHandle image(RIPCreateImageEx(type, width, height, resolution, resolution, storage, nullptr, 0));
  const std::int32_t bits = std::int32_t(image->planes * image->bits_per_plane);
  const std::size_t stride = (std::size_t(width) * bits + 7) / 8;
  std::vector<std::uint8_t> rows(stride * height, 0);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + stride * y;
    for (std::int32_t x = 0; x < width; ++x) {
      const bool d = dark[std::size_t(y) * width + x];
      if (type == kImageBlackWhite1) {
        if (!d) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      } else if (type == kImageGray8) {
        row[x] = d ? 40 : 245;
      } else {  // blue ink on white paper: bytes blue, green, red
        row[3 * x] = 255;
        row[3 * x + 1] = row[3 * x + 2] = d ? 0 : 255;
      }
    }
  }
  EXPECT_EQ(RIPSetImageData(image.get(), 0, 0, width, height, std::uint32_t(stride), rows.data(), kRopCopy),
            1);
  return image;
}

// Every pixel of the image, rows packed to whole bytes, bottom first.
std::vector<std::uint8_t> Pixels(_rimage& image) {
  const std::size_t stride = (std::size_t(image.width) * image.planes * image.bits_per_plane + 7) / 8;
  std::vector<std::uint8_t> out(stride * image.height);
  EXPECT_EQ(RIPGetImageDataEx(&image, 0, 0, image.width, image.height, std::uint32_t(stride), out.data()), 1);
  return out;
}

const CLR_COLORSPEC kPaperLow = RgbSpec(200, 200, 200);
const CLR_COLORSPEC kPaperHigh = RgbSpec(255, 255, 255);

std::int32_t MeasuredSkew(_rimage& image) {
  RenderStateHandle rs(RIPCreateRS());
  std::int32_t angle = 999;
  EXPECT_TRUE(MeasurePageSkew(*rs, image, kPaperLow, kPaperHigh, angle));
  return angle;
}

TEST_F(DeskewTest, PagesOfTextMeasureTheirSkew) {
  // Justified paragraphs give their angle exactly; ragged lines spoil the bounding box's corners,
  // and the angle comes within a degree.
  for (const bool ragged : {false, true}) {
    const TextPage page = MakeTextPage(1200, 1500, 7, ragged);
    for (const IMAGETYPE type : {kImageBlackWhite1, kImageGray8}) {
      for (const std::int32_t degrees : {1, -1, 2, -2, 3, -4, 5, -6, 8, -9, 11, -12, 15, -15}) {
        const ImageHandle image = PageImage(type, RenderTurned(page, degrees), page.width, page.height);
        EXPECT_NEAR(MeasuredSkew(*image), degrees, ragged ? 1 : 0) << "type " << type << " ragged " << ragged;
      }
    }
  }
}

#ifdef RIP_DESKEW_PAGES
TEST_F(DeskewTest, ScannedPagesMeasureTheirSkew) {
  // Pages set in a real font, turned by a bicubic rotation, blurred and noisy or thresholded. No
  // page may be turned more than a degree away from its skew, a page between two whole degrees
  // goes to one of them, and of each layout's whole-degree pages at most one may miss its angle.
  // A page of a lone photograph has no text to measure; its edges must still come within a degree.
  const std::vector<deskew_pages::PageEntry> pages = deskew_pages::ReadManifest(RIP_DESKEW_PAGES);
  ASSERT_EQ(pages.size(), 64u);
  std::map<std::string, std::int32_t> missed;
  for (const deskew_pages::PageEntry& page : pages) {
    deskew_pages::PnmPixels pnm;
    ASSERT_TRUE(deskew_pages::ReadPnm(std::string(RIP_DESKEW_PAGES) + "/" + page.file, pnm)) << page.file;
    const deskew_pages::PageImage image = deskew_pages::LoadPage(pnm, page.dpi);
    ASSERT_NE(image, nullptr);
    const std::int32_t angle = MeasuredSkew(*image);
    const bool whole = page.degrees == std::round(page.degrees);
    EXPECT_NEAR(angle, page.degrees, whole ? 1.0 : 0.5) << page.file;
    if (page.kind != "picture") missed[page.kind] += whole && angle != page.degrees;
  }
  for (const auto& [kind, misses] : missed) EXPECT_LE(misses, 1) << kind;
}
#endif

// The grey working page at no more than 50 dots per inch, as the measurement reduces it.
ImageHandle ReducedPage(const TextPage& page, double degrees) {
  const ImageHandle image = PageImage(kImageGray8, RenderTurned(page, degrees), page.width, page.height);
  return ImageHandle(ReduceImageTo50Dpi(*image));
}

TEST_F(DeskewTest, ProjectionFindsTheLinesOfText) {
  const TextPage page = MakeTextPage(1200, 1500, 11);
  for (const std::int32_t degrees : {2, -3, 7, -10, 14}) {
    const ImageHandle reduced = ReducedPage(page, degrees);
    ASSERT_EQ(reduced->width, 200);
    DeskewDetector detector;
    ASSERT_TRUE(detector.MeasureProjectionAngle(*reduced));
    EXPECT_NEAR(detector.projection_angle, degrees, 1);
  }
  // No change of colour anywhere: nothing decides.
  const CLR_COLORSPEC white = RgbSpec(255, 255, 255);
  ImageHandle blank(RIPCreateImageEx(kImageBlackWhite1, 300, 300, 100 * 39370, 100 * 39370,
                                     kImageStorageOneBlock, &white, 0));
  DeskewDetector detector;
  detector.projection_angle = 5;
  EXPECT_FALSE(detector.MeasureProjectionAngle(*blank));
  EXPECT_EQ(detector.projection_angle, 0);
}

TEST_F(DeskewTest, ImagesTooCoarseForBlocksAreMeasuredWhole) {
  // At 15 dots per inch a block of two inches holds no whole 32-pixel word.
  constexpr std::int32_t kSide = 160;
  TextPage stripes{kSide, kSide, {}};
  for (double y = 10; y + 4 < kSide - 10; y += 9) {
    TextPage::Line line{y, y + 4, {}};
    for (double x = 10; x < kSide - 10; x += 7) line.strokes.push_back({x, x + 4});
    stripes.lines.push_back(line);
  }
  const ImageHandle block =
      PageImage(kImageBlackWhite1, RenderTurned(stripes, 4), kSide, kSide, 15 * 39370, kImageStorageOneBlock);
  DeskewDetector detector;
  std::int32_t angle = 0;
  ASSERT_TRUE(detector.MeasureBWBlocks(*block, angle));
  EXPECT_NEAR(angle, 4, 1);
}

TEST_F(DeskewTest, BoundingBoxEstimateIgnoresTheMargins) {
  // One block of content far from the page's centre: the margins around it must not count.
  TextPage block{1000, 1200, {}};
  block.lines.push_back({700, 1000, {{550, 900}}});
  for (const std::int32_t degrees : {1, -3, 5, -12}) {
    const ImageHandle image = PageImage(kImageGray8, RenderTurned(block, degrees), block.width, block.height);
    RenderStateHandle rs(RIPCreateRS());
    DeskewDetector detector;
    ASSERT_TRUE(detector.EstimateFromBBox(*rs, *image, kPaperLow, kPaperHigh));
    EXPECT_EQ(detector.bbox_angle, degrees);
    EXPECT_TRUE(detector.bbox_agreed) << degrees;
  }
  // A single dot in the corner has no extent, so no slant.
  TextPage dot{200, 200, {}};
  dot.lines.push_back({0, 1, {{0, 1}}});
  const ImageHandle image = PageImage(kImageGray8, RenderTurned(dot, 0), dot.width, dot.height);
  RenderStateHandle rs(RIPCreateRS());
  DeskewDetector detector;
  detector.bbox_angle = 9;
  ASSERT_TRUE(detector.EstimateFromBBox(*rs, *image, kPaperLow, kPaperHigh));
  EXPECT_EQ(detector.bbox_angle, 0);
  EXPECT_TRUE(detector.bbox_agreed);
}

TEST_F(DeskewTest, BlueInkCountsAsDark) {
  const TextPage page = MakeTextPage(1200, 1500, 3);
  const ImageHandle image = PageImage(kImageRgb24, RenderTurned(page, 7), page.width, page.height);
  EXPECT_EQ(MeasuredSkew(*image), 7);
}

TEST_F(DeskewTest, DeskewTurnsThePageBackAndLeavesTheCallersSettings) {
  const TextPage page = MakeTextPage(1200, 1500, 5);
  for (const IMAGETYPE type : {kImageGray8, kImageBlackWhite1, kImageGray16, kImageCmyk32}) {
    // 1-bit pages are drawn in bits: a dithered conversion would speckle the paper.
    const bool drawn = type == kImageGray8 || type == kImageBlackWhite1;
    ImageHandle image = PageImage(drawn ? type : kImageGray8, RenderTurned(page, 6), page.width, page.height);
    if (!drawn) {
      ImageHandle wide(
          RIPCreateImageEx(type, page.width, page.height, k300Dpi, k300Dpi, kImageStorageTiled, nullptr, 0));
      ASSERT_EQ(RIPConvertImageToImage(nullptr, wide.get(), 0, 0, image.get(), 0, 0, page.width, page.height),
                1);
      image = std::move(wide);
    }
    const std::vector<std::uint8_t> before = Pixels(*image);
    RenderStateHandle rs(RIPCreateRS());
    RIPSetStretchMode(rs.get(), kStretchCubic);
    ImageHandle straight(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, &kPaperHigh));
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->type, type);
    EXPECT_EQ(straight->width, page.width);
    EXPECT_EQ(straight->height, page.height);
    EXPECT_EQ(RIPGetStretchMode(rs.get()), kStretchCubic);
    EXPECT_EQ(Pixels(*image), before);
    EXPECT_EQ(MeasuredSkew(*straight), 0) << "type " << type;
  }
}

// The measurement's angles and the turn go to tasks: at thread limits of 1, 2, 3 and the
// processor count the projection reads the angle of one task, and a page comes back with the
// bytes of one task (which the corners alone could give).
TEST_F(DeskewTest, DeskewInTasksGivesTheBytesOfOneTask) {
  const SmallPieces small_pieces;
  const TextPage page = MakeTextPage(1200, 1500, 13);
  const ImageHandle reduced = ReducedPage(page, 5);
  const auto projection = [&] {
    DeskewDetector detector;
    EXPECT_TRUE(detector.MeasureProjectionAngle(*reduced));
    return detector.projection_angle;
  };
  ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
  const std::int32_t alone = projection();
  EXPECT_NEAR(alone, 5, 1);
  for (const std::int32_t limit : {1, 2, 3, std::int32_t(MTGetCPUCount())}) {
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    EXPECT_EQ(projection(), alone) << "limit " << limit;
  }
  for (const IMAGETYPE type : {kImageBlackWhite1, kImageGray8}) {
    const ImageHandle image = PageImage(type, RenderTurned(page, 5), page.width, page.height);
    RenderStateHandle rs(RIPCreateRS());
    ASSERT_EQ(MTSetThreadLimit(0, kThreadModeOversubscribe), kTaskOk);
    const ImageHandle alone(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, &kPaperHigh));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(MeasuredSkew(*alone), 0) << "type " << type;
    const std::vector<std::uint8_t> want = Pixels(*alone);
    for (const std::int32_t limit : {1, 2, 3, std::int32_t(MTGetCPUCount())}) {
      ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      const ImageHandle turned(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, &kPaperHigh));
      ASSERT_NE(turned, nullptr);
      EXPECT_TRUE(Pixels(*turned) == want) << "type " << type << " limit " << limit;
    }
    MTSetThreadLimit(-1, kThreadModeOversubscribe);
  }
}

// A 1-bit page's grey working copy is the library's conversion of it: rows of a width that
// leaves a part byte, over the tiles of both storages, in one task and in many.
TEST_F(DeskewTest, TheGreyCopyOfABitPageIsItsConversion) {
  const SmallPieces small_pieces;
  for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
    PixelImage page(kImageBlackWhite1, 1203, 700, storage);
    ASSERT_TRUE(page.created);
    page.Fill([](int x, int y, int) { return std::uint8_t((x * 5 + y * 3) % 7 < 3 || x % 13 == y % 11); });
    PixelImage converted(kImageGray8, 1203, 700, storage);
    ASSERT_TRUE(converted.created);
    RenderStateHandle rs(RIPCreateRS());
    ASSERT_TRUE(RIPConvertImageToImage(rs.get(), &converted.image, 0, 0, &page.image, 0, 0, 1203, 700));
    const std::vector<std::uint8_t> want = converted.Pixels();
    for (const std::int32_t limit : {0, std::int32_t(MTGetCPUCount())}) {
      ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      PixelImage grey(kImageGray8, 1203, 700, storage);
      ASSERT_TRUE(grey.created);
      ASSERT_TRUE(CopyBitsToGrey(page.image, grey.image));
      EXPECT_TRUE(grey.Pixels() == want) << "storage " << storage << " limit " << limit;
    }
    MTSetThreadLimit(-1, kThreadModeOversubscribe);
    PixelImage narrow(kImageGray8, 1202, 700, storage);
    EXPECT_FALSE(CopyBitsToGrey(page.image, narrow.image));
    EXPECT_FALSE(CopyBitsToGrey(converted.image, converted.image));
  }
}

TEST_F(DeskewTest, UnmeasurablePagesComeBackUnturnedAndBadInputFails) {
  const TextPage page = MakeTextPage(1200, 1500, 9);
  const std::vector<bool> dark = RenderTurned(page, 5);
  RenderStateHandle rs(RIPCreateRS());
  // Too small to reduce, and a resolution under one dot per inch: nothing measured.
  struct Case {
    std::int32_t width, height;
    std::uint32_t resolution;
  } cases[] = {{5, 5, k300Dpi}, {1200, 1500, 30000}};
  for (const Case& c : cases) {
    std::vector<bool> part(std::size_t(c.width) * c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x)
        part[std::size_t(y) * c.width + x] = dark[std::size_t(y) * 1200 + x];
    }
    const ImageHandle image = PageImage(kImageGray8, part, c.width, c.height, c.resolution);
    ImageHandle copy(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, &kPaperHigh));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Pixels(*copy), Pixels(*image)) << c.width;
  }
  const ImageHandle image = PageImage(kImageGray8, dark, 1200, 1500);
  EXPECT_EQ(RIPDeskewImage(nullptr, image.get(), &kPaperLow, &kPaperHigh), nullptr);
  EXPECT_EQ(RIPDeskewImage(rs.get(), nullptr, &kPaperLow, &kPaperHigh), nullptr);
  EXPECT_EQ(RIPDeskewImage(rs.get(), image.get(), nullptr, &kPaperHigh), nullptr);
  EXPECT_EQ(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, nullptr), nullptr);
}

TEST_F(DeskewTest, EveryTypeGivesATurnedCopyOrNothing) {
  const TextPage page = MakeTextPage(400, 500, 2);
  const ImageHandle grey =
      PageImage(kImageGray8, RenderTurned(page, 4), page.width, page.height, 100 * 39370);
  for (const IMAGETYPE type :
       {kImageRgb24, kImageCmyk32, kImageCreatePaletted8, kImageCreatePaletted4, kImageLab24, kImageRgb48,
        kImageCmyk64, kImageGray16, kImageFloat32, kImageValue32, kImageSoftMask8}) {
    ImageHandle image(
        RIPCreateImageEx(type, page.width, page.height, 100 * 39370, 100 * 39370, kImageStorageTiled,
                         type == kImageFloat32 || type == kImageValue32 ? nullptr : &kPaperHigh, 0));
    ASSERT_NE(image, nullptr) << type;
    RIPConvertImageToImage(nullptr, image.get(), 0, 0, grey.get(), 0, 0, page.width, page.height);
    RenderStateHandle rs(RIPCreateRS());
    ImageHandle straight(RIPDeskewImage(rs.get(), image.get(), &kPaperLow, &kPaperHigh));
    if (!straight) continue;
    EXPECT_EQ(straight->type, image->type);
    EXPECT_EQ(straight->width, page.width);
    EXPECT_EQ(straight->height, page.height);
  }
}

using DeskewParts = rip::test::StartedTest;

TEST_F(DeskewParts, ContrastLinesAndSineAngles) {
  struct Contrast {
    std::int32_t l1, l2, s1, s2;
    bool contrast;
  } lines[] = {{255, 255, 0, 0, true},
               {255, 255, 0, 255, false},
               {40, 40, 0, 0, false},
               {200, 190, 115, 115, false},
               {126, 126, 60, 62, true}};
  for (const Contrast& c : lines) {
    EXPECT_EQ(IsContrastLine(c.l1, c.l2, c.s1, c.s2), c.contrast) << c.l1 << " " << c.s1 << " " << c.s2;
  }
  // dx, dy: the distances of an edge scan and the bottom-left answer.
  struct Slope {
    double dx, dy;
    std::int32_t angle;
  } slopes[] = {{7, 4, -30}, {10, 10, 45}, {1, 100, 0}, {100, 1, -1}};
  for (const Slope& s : slopes) EXPECT_EQ(AngleOfSine(s.dy / std::hypot(s.dx, s.dy)), s.angle) << s.dx;
}

TEST_F(DeskewParts, EdgeScansAndTheDecisions) {
  // A row that rises before it falls: from the left the fall at x = 2 counts; from the right the
  // rise sets the start and the fall at x = 0 ends the scan.
  const std::uint8_t values[3] = {200, 250, 100};
  ImageHandle row(RIPCreateImageEx(kImageGray8, 3, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  std::copy_n(values, 3, RIPGetImageDataPtr(row.get(), 0, 0));
  GrayLineReader lines(*row);
  DeskewDetector detector;
  detector.frame = {0, 2, 0, 0};
  detector.FindEdgePositions(lines);
  EXPECT_EQ(detector.edges[kBottomFromLeft], 2);
  EXPECT_EQ(detector.edges[kBottomFromRight], 0);
  // A frame never found: every corner fails at once.
  detector.frame = {};
  detector.edges.fill(0);
  EXPECT_FALSE(detector.MeasureCornerBottomLeft(lines) || detector.MeasureCornerBottomRight(lines) ||
               detector.MeasureCornerTopRight(lines) || detector.MeasureCornerTopLeft(lines));

  struct Corners {
    std::int32_t angles[4];
    std::int32_t mean;
    bool agreed;
  } corners[] = {{{2, 3, 2, 3}, 2, true}, {{2, 3, -5, 3}, 0, false}, {{-2, -3, -2, -2}, -2, true}};
  for (const Corners& c : corners) {
    detector.AverageCornerAngles(c.angles);
    EXPECT_EQ(detector.bbox_angle, c.mean);
    EXPECT_EQ(detector.bbox_agreed, c.agreed);
  }
  // The mirrored page confirms the angle to within a degree; the page as it stands gives it.
  struct Mirrored {
    std::int32_t measured, mirrored;
    bool confirmed;
  } mirrors[] = {{3, -3, true}, {3, -9, false}, {-4, 3, true}, {-4, 6, false}, {3, 1, false}, {0, 0, true}};
  for (const Mirrored& m : mirrors) {
    detector.projection_angle = 99;
    detector.use_corner_angle = true;
    EXPECT_EQ(detector.TakeMirroredProjection(m.measured, m.mirrored), m.confirmed)
        << m.measured << " " << m.mirrored;
    EXPECT_EQ(detector.projection_angle, m.confirmed ? m.measured : 99);
    EXPECT_EQ(detector.use_corner_angle, !m.confirmed);
  }
}

TEST_F(DeskewParts, MedianFilterMatchesSortedWindows) {
  std::mt19937 random(4);
  constexpr std::int32_t kWidth = 23, kHeight = 17;
  std::vector<std::uint8_t> source(std::size_t(kWidth) * kHeight);
  for (std::uint8_t& v : source) v = std::uint8_t(random() % 7 * 40);
  for (const std::int32_t radius : {1, 2}) {
    std::vector<std::uint8_t> out(source.size());
    MedianFilterRows(out.data(), kWidth, source.data(), kWidth, kWidth, kHeight, radius);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        std::vector<std::uint8_t> window;
        for (std::int32_t dy = -radius; dy <= radius; ++dy) {
          for (std::int32_t dx = -radius; dx <= radius; ++dx) {
            window.push_back(source[std::size_t(std::clamp(y + dy, 0, kHeight - 1)) * kWidth +
                                    std::size_t(std::clamp(x + dx, 0, kWidth - 1))]);
          }
        }
        std::sort(window.begin(), window.end());
        ASSERT_EQ(out[std::size_t(y) * kWidth + x], window[window.size() / 2])
            << x << "," << y << " r" << radius;
      }
    }
  }
}

}  // namespace
}  // namespace rip::test
