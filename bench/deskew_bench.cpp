// Rotation by three shears of a large grey image and the deskew of a scanned A4 page against
// leptonica on the same pixels, leptonica on the calling thread, rip at its default threads and
// on one. The angles each side finds for the page go to stderr.
//
// The deskew sweep reads the pages that tools/deskew_sweep.py makes (RIP_DESKEW_PAGES, else
// build/deskew_pages): set in a real font in five layouts at 150 and 300 dots per inch, 1-bit
// and grey, turned by known angles. Before timing, every page is measured by both sides, and
// the share of whole-degree pages measured exactly and the worst error go to stderr per layout,
// resolution and depth, and into the rows' counters.
#include <leptonica/allheaders.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../tests/transform/deskew_pages.h"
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

// The library with its colour context and a tile store, started once for the whole run. Other
// benches start a store too and leave it running: each row here runs with one, whatever ran
// before it, as a drawing program runs the library.
bool Started() {
  static const bool started = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-deskew-bench-XXXXXX").string();
    static const std::string swap = mkdtemp(pattern.data()) ? pattern : "/tmp";
    return RIPInitializeEx(&ColorInfo) &&
           RIPInitializeTileManager(20, 0, 65536, 16, 0, swap.c_str(), nullptr, nullptr);
  }();
  return started;
}
constexpr uint32_t k300Dpi = 300 * 39370;

// A 4096 x 4096 grey picture, the same bytes in both libraries (leptonica's rows run downwards).
struct GrayPicture {
  Image image;
  Pix pix;
  GrayPicture() {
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

// The pages of the sweep as leptonica sees them: 1 bit a pixel, a set bit black, grey pages
// thresholded at half.
Pix SweepPix(const deskew_pages::PnmPixels& pnm) {
  Pix pix(pixCreate(pnm.width, pnm.height, 1));
  l_uint32* data = pixGetData(pix.get());
  const int32_t words = pixGetWpl(pix.get());
  for (int32_t y = 0; y < pnm.height; ++y) {
    l_uint32* line = data + size_t(y) * words;
    const uint8_t* row = pnm.rows.data() + pnm.stride * y;
    for (int32_t k = 0; k < (pnm.width + 7) / 8; ++k) {
      uint8_t byte = 0;
      if (pnm.bits == 1) {
        byte = row[k];
      } else {
        for (int32_t b = 0; b < 8 && 8 * k + b < pnm.width; ++b)
          byte |= uint8_t((row[8 * k + b] < 128) << (7 - b));
      }
      SET_DATA_BYTE(line, k, byte);
    }
  }
  return pix;
}

const CLR_COLORSPEC& PaperLow() {
  static const CLR_COLORSPEC low = [] {
    CLR_COLORSPEC spec{};
    spec.model = kColorModelRgb;
    spec.format = kColorSpecFormat;
    spec.components.bytes[0] = spec.components.bytes[1] = spec.components.bytes[2] = 200;
    return spec;
  }();
  return low;
}
const CLR_COLORSPEC& PaperHigh() {
  static const CLR_COLORSPEC high = [] {
    CLR_COLORSPEC spec = PaperLow();
    spec.components.bytes[0] = spec.components.bytes[1] = spec.components.bytes[2] = 255;
    return spec;
  }();
  return high;
}

// What one side measured over a group of pages.
struct Tally {
  int whole = 0, exact = 0, pages = 0, far = 0, unturned = 0;
  double worst = 0;
  void Add(double degrees, double found, double exact_within) {
    const bool whole_page = degrees == std::round(degrees);
    const double error = std::fabs(found - degrees);
    ++pages;
    whole += whole_page;
    exact += whole_page && error <= exact_within;
    far += error > 1.0;
    unturned += std::fabs(degrees) >= 1.5 && found == 0;
    worst = std::max(worst, error);
  }
  std::string Text() const {
    char text[96];
    std::snprintf(text, sizeof text, "%3d/%-3d %5.1f %%  worst %5.2f  >1: %2d  unturned: %2d", exact, whole,
                  whole ? 100.0 * exact / whole : 0.0, worst, far, unturned);
    return text;
  }
};

struct SweepResult {
  std::map<std::tuple<std::string, int32_t, int32_t>, std::pair<Tally, Tally>> groups;
  Tally rip, leptonica;
  std::vector<std::string> timed;  // one page a layout, resolution and depth, for the rows
  std::string folder;
};

std::string SweepFolder() {
  const char* folder = std::getenv("RIP_DESKEW_PAGES");
  return folder && *folder ? folder : "build/deskew_pages";
}

// Measures every page of the sweep with both sides once, and prints the table.
const SweepResult& Sweep() {
  static const SweepResult result = [] {
    SweepResult r;
    r.folder = SweepFolder();
    _tag_RS* rs = RIPCreateRS();
    for (const deskew_pages::PageEntry& page : deskew_pages::ReadManifest(r.folder)) {
      deskew_pages::PnmPixels pnm;
      if (!deskew_pages::ReadPnm(r.folder + "/" + page.file, pnm)) continue;
      const deskew_pages::PageImage image = deskew_pages::LoadPage(pnm, page.dpi);
      int32_t angle = 0;
      if (!image || !rip::MeasurePageSkew(*rs, *image, PaperLow(), PaperHigh(), angle)) continue;
      Pix pix = SweepPix(pnm);
      l_float32 found = 0, confidence = 0;
      // Leptonica answers the turn that straightens the page, clockwise positive; its rows run down.
      pixFindSkewSweepAndSearch(pix.get(), &found, &confidence, 4, 2, 20.0f, 1.0f, 0.01f);
      auto& group = r.groups[{page.kind, page.dpi, page.bits}];
      group.first.Add(page.degrees, angle, 0.0);
      group.second.Add(page.degrees, double(found), 0.5);
      r.rip.Add(page.degrees, angle, 0.0);
      r.leptonica.Add(page.degrees, double(found), 0.5);
      if (page.degrees == 7) r.timed.push_back(page.file);
      if (std::fabs(angle - page.degrees) > 1.0) {
        std::fprintf(stderr, "deskew sweep: %s measured %d\n", page.file.c_str(), angle);
      }
    }
    RIPDestroyRS(rs);
    std::fprintf(stderr, "deskew sweep, whole-degree pages exact (leptonica: within half a degree):\n");
    for (const auto& [key, tallies] : r.groups) {
      std::fprintf(stderr, "%-10s %3d dpi %d-bit | rip %s | leptonica %s\n", std::get<0>(key).c_str(),
                   std::get<1>(key), std::get<2>(key), tallies.first.Text().c_str(),
                   tallies.second.Text().c_str());
    }
    std::fprintf(stderr, "all pages (%d)         | rip %s | leptonica %s\n", r.rip.pages,
                 r.rip.Text().c_str(), r.leptonica.Text().c_str());
    return r;
  }();
  return result;
}

void SweepCounters(benchmark::State& s, const Tally& tally) {
  s.counters["exact_share"] = tally.whole ? double(tally.exact) / tally.whole : 0.0;
  s.counters["worst_error"] = tally.worst;
  s.counters["pages_far"] = tally.far;
}

void Register() {
  // leptonica works on one thread in every row; rip at its default threads, then on one.
  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("rotation by shears 7 degrees, 4096^2 grey, whole pixels") +
            (one_thread ? ", one thread" : ""),
        1.0, "leptonica",
        rip_bench::RipOn(
            [](benchmark::State& s) {
              if (!Started()) return s.SkipWithError("rip did not start");
              static GrayPicture picture;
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
          static GrayPicture picture;
          const float a = float(7.0 * kPi / 180);
          for (auto _ : s) {
            Pix out(pixRotateShear(picture.pix.get(), 2048, 2048, a, L_BRING_IN_WHITE));
            if (!out) s.SkipWithError("leptonica failed");
          }
        });
  }

  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("deskew, A4 1-bit page at 300 dpi turned 4 degrees") + (one_thread ? ", one thread" : ""),
        1.0, "leptonica",
        rip_bench::RipOn(
            [](benchmark::State& s) {
              if (!Started()) return s.SkipWithError("rip did not start");
              static Page page(4.0);
              _tag_RS* rs = RIPCreateRS();
              const CLR_COLORSPEC low = PaperLow(), high = PaperHigh();
              int32_t angle = 0;
              if (!rip::MeasurePageSkew(*rs, *page.image, low, high, angle))
                return s.SkipWithError("rip failed");
              std::fprintf(stderr, "deskew: rip finds %d degrees\n", angle);
              for (auto _ : s) {
                _rimage* out = RIPDeskewImage(rs, page.image.get(), &low, &high);
                if (!out) s.SkipWithError("rip failed");
                RIPDestroyImage(out);
              }
              RIPDestroyRS(rs);
            },
            one_thread),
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

  // The timed pages: one a layout, resolution and depth at 7 degrees, measured one after another,
  // rip with its pool and on one thread; leptonica measures on the calling thread.
  const rip_bench::Body rip_pages = [](benchmark::State& s) {
    if (!Started()) return s.SkipWithError("rip did not start");
    const SweepResult& sweep = Sweep();
    if (sweep.timed.empty()) return s.SkipWithError("no pages: tools/deskew_sweep.py makes them");
    std::vector<deskew_pages::PageImage> pages;
    for (const std::string& file : sweep.timed) {
      deskew_pages::PnmPixels pnm;
      deskew_pages::ReadPnm(sweep.folder + "/" + file, pnm);
      pages.push_back(deskew_pages::LoadPage(pnm, file.find("_300_") != std::string::npos ? 300 : 150));
    }
    _tag_RS* rs = RIPCreateRS();
    for (auto _ : s) {
      for (const deskew_pages::PageImage& page : pages) {
        int32_t angle = 0;
        if (!page || !rip::MeasurePageSkew(*rs, *page, PaperLow(), PaperHigh(), angle)) {
          s.SkipWithError("rip failed");
        }
        benchmark::DoNotOptimize(angle);
      }
    }
    RIPDestroyRS(rs);
    SweepCounters(s, sweep.rip);
  };
  const rip_bench::Body leptonica_pages = [](benchmark::State& s) {
    if (!Started()) return s.SkipWithError("rip did not start");
    const SweepResult& sweep = Sweep();
    if (sweep.timed.empty()) return s.SkipWithError("no pages: tools/deskew_sweep.py makes them");
    std::vector<Pix> pages;
    for (const std::string& file : sweep.timed) {
      deskew_pages::PnmPixels pnm;
      deskew_pages::ReadPnm(sweep.folder + "/" + file, pnm);
      pages.push_back(SweepPix(pnm));
    }
    for (auto _ : s) {
      for (const Pix& page : pages) {
        l_float32 angle = 0, confidence = 0;
        pixFindSkewSweepAndSearch(page.get(), &angle, &confidence, 4, 2, 20.0f, 1.0f, 0.01f);
        benchmark::DoNotOptimize(angle);
      }
    }
    SweepCounters(s, sweep.leptonica);
  };
  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("deskew sweep measurement, 20 A4 pages of five layouts at 150 and 300 dpi, "
                    "1-bit and grey") +
            (one_thread ? ", one thread" : ""),
        1.0, "leptonica", rip_bench::RipOn(rip_pages, one_thread), leptonica_pages);
  }
}

const rip_bench::Registrar registrar(Register);

}  // namespace
