// Rotation by three shears of a large grey image and the deskew of a scanned A4 page against
// leptonica on the same pixels, leptonica on the calling thread; the rotation also with rip on
// one thread. The angles each side finds for the page go to stderr.
#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"
#include "transform/deskew/deskew_detector.h"

namespace {

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;
struct PixDeleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using Pix = std::unique_ptr<PIX, PixDeleter>;

constexpr double kPi = 3.141592653589793;

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

// The library with its colour context, started once for the whole run.
bool Started() {
  static const bool started = RIPInitializeEx(&ColorInfo) != 0;
  return started;
}
constexpr uint32_t k300Dpi = 300 * 39370;

// A 4096 x 4096 grey picture, the same bytes in both libraries (leptonica's rows run downwards).
struct GreyPicture {
  Image image;
  Pix pix;
  GreyPicture() {
    constexpr int32_t kSide = 4096;
    image.reset(RIPCreateImageEx(kImageGray8, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0));
    pix.reset(pixCreate(kSide, kSide, 8));
    for (int32_t y = 0; y < kSide; ++y) {
      uint8_t* row = RIPGetImageDataPtr(image.get(), 0, y);
      for (int32_t x = 0; x < kSide; ++x) {
        row[x] = uint8_t((x * 7) ^ (y * 3) ^ (x * y >> 9));
        pixSetPixel(pix.get(), x, kSide - 1 - y, row[x]);
      }
    }
  }
};

// An A4 page at 300 dots per inch, 1-bit, of justified paragraphs whose words are rows of letter
// strokes, turned by `degrees`: dark pixels in both libraries.
struct Page {
  static constexpr int32_t kWidth = 2480, kHeight = 3508;
  Image image;
  Pix pix;

  static bool Dark(double x, double y) {
    constexpr double kMargin = 300, kPitch = 50, kXHeight = 28;
    if (x < kMargin || x >= kWidth - kMargin || y < kMargin || y >= kHeight - kMargin) return false;
    const double from_top = kHeight - kMargin - y;
    const int32_t line = int32_t(from_top / kPitch);
    if (line % 8 == 7 || from_top - line * kPitch >= kXHeight) return false;  // between lines, paragraphs
    // Letters of 14 of every 20 pixels, a word gap after every 5 to 9 letters.
    const int32_t letter = int32_t((x - kMargin) / 20);
    const int32_t word_length = 5 + (line * 7 + letter / 9) % 5;
    return letter % (word_length + 1) != word_length && std::fmod(x - kMargin, 20) < 14;
  }

  explicit Page(double degrees) {
    image.reset(RIPCreateImageEx(kImageBlackWhite1, kWidth, kHeight, k300Dpi, k300Dpi, kImageStorageTiled,
                                 nullptr, 0));
    pix.reset(pixCreate(kWidth, kHeight, 1));
    pixSetResolution(pix.get(), 300, 300);
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    const size_t stride = (kWidth + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double dx = x + 0.5 - kWidth / 2.0, dy = y + 0.5 - kHeight / 2.0;
        if (Dark(kWidth / 2.0 + dx * c + dy * s, kHeight / 2.0 - dx * s + dy * c)) {
          pixSetPixel(pix.get(), x, kHeight - 1 - y, 1);  // leptonica: a set bit is black
        } else {
          rows[stride * y + x / 8] |= uint8_t(0x80 >> (x % 8));  // rip: a set bit is white
        }
      }
    }
    RIPSetImageData(image.get(), 0, 0, kWidth, kHeight, uint32_t(stride), rows.data(), kRopCopy);
  }
};

void Register() {
  // leptonica works on one thread in both rows; rip at its default threads, then on one.
  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("rotation by shears 7 degrees, 4096^2 grey, whole pixels") +
            (one_thread ? ", one thread" : ""),
        1.0, "leptonica",
        rip_bench::RipOn(
            [](benchmark::State& s) {
              if (!Started()) return s.SkipWithError("rip did not start");
              static GreyPicture picture;
              const double a = 7.0 * kPi / 180;
              for (auto _ : s) {
                _rimage* out = nullptr;
                if (RIPAffineDistort2(nullptr, picture.image.get(), std::cos(a), -std::sin(a), std::sin(a),
                                      std::cos(a), &out, 0, kStretchBilinear, nullptr) != kAffine2Ok) {
                  s.SkipWithError("rip failed");
                }
                RIPDestroyImage(out);
              }
            },
            one_thread),
        [](benchmark::State& s) {
          static GreyPicture picture;
          const float a = float(7.0 * kPi / 180);
          for (auto _ : s) {
            Pix out(pixRotateShear(picture.pix.get(), 2048, 2048, a, L_BRING_IN_WHITE));
            if (!out) s.SkipWithError("leptonica failed");
          }
        });
  }

  rip_bench::RegisterPair(
      "deskew, A4 1-bit page at 300 dpi turned 4 degrees", 1.0, "leptonica",
      [](benchmark::State& s) {
        if (!Started()) return s.SkipWithError("rip did not start");
        static Page page(4.0);
        _tag_RS* rs = RIPCreateRS();
        CLR_COLORSPEC low{}, high{};
        low.model = high.model = kColorModelRgb;
        low.format = high.format = kColorSpecFormat;
        low.components.bytes[0] = low.components.bytes[1] = low.components.bytes[2] = 200;
        high.components.bytes[0] = high.components.bytes[1] = high.components.bytes[2] = 255;
        int32_t angle = 0;
        if (!rip::MeasurePageSkew(*rs, *page.image, low, high, angle)) return s.SkipWithError("rip failed");
        std::fprintf(stderr, "deskew: rip finds %d degrees\n", angle);
        for (auto _ : s) {
          _rimage* out = RIPDeskewImage(rs, page.image.get(), &low, &high);
          if (!out) s.SkipWithError("rip failed");
          RIPDestroyImage(out);
        }
        RIPDestroyRS(rs);
      },
      [](benchmark::State& s) {
        static Page page(4.0);
        l_float32 angle = 0, confidence = 0;
        pixFindSkew(page.pix.get(), &angle, &confidence);
        std::fprintf(stderr, "deskew: leptonica finds %.2f degrees (confidence %.2f)\n", double(angle),
                     double(confidence));
        for (auto _ : s) {
          Pix out(pixDeskew(page.pix.get(), 0));
          if (!out) s.SkipWithError("leptonica failed");
        }
      });
}

const rip_bench::Registrar registrar(Register);

}  // namespace
