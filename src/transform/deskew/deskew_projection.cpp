// The projection measurement: at each whole degree from -45 to +45, the starts of dark runs are
// counted on every line of that angle across a 1-bit image, the lines a pixel apart; the angle
// at which those counts vary most from line to line is the one along which the text runs.
// Large images are measured on their busiest blocks of two inches.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "core/handles.h"
#include "core/saturate.h"
#include "core/task_split.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "rip/tasks.h"
#include "transform/deskew/deskew_detector.h"

namespace rip {
namespace {

constexpr std::int32_t kAngles = 91;  // -45 .. +45 degrees
constexpr double kDecisiveRatio = 1.2;

// The sines and cosines of the measured angles, with pi taken as 3.14159 and the angle
// accumulated a degree at a time.
struct AngleTables {
  std::array<double, kAngles> sine{}, cosine{};
  AngleTables() {
    double angle = -0.7853975;
    for (std::int32_t i = 0; i < kAngles; ++i) {
      sine[std::size_t(i)] = std::sin(angle);
      cosine[std::size_t(i)] = std::cos(angle);
      angle += 0.017453277777777776;
    }
  }
};
const AngleTables& Tables() {
  static const AngleTables tables;
  return tables;
}

constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (int v = 0; v < 256; ++v) counts[std::size_t(v)] = std::uint8_t(std::popcount(unsigned(v)));
  return counts;
}();

// The rows of a 1-bit image in one block, read a bit at a time; a set bit is white.
class BitRows {
 public:
  explicit BitRows(_rimage& image)
      : rows_(std::size_t(image.height)), width_(image.width), height_(image.height) {
    for (std::int32_t y = 0; y < height_; ++y) rows_[std::size_t(y)] = RIPGetImageDataPtr(&image, 0, y);
  }
  bool Valid() const { return height_ == 0 || rows_.front(); }
  bool White(std::int32_t x, std::int32_t y) const {
    return (rows_[std::size_t(y)][x >> 3] >> (7 - (x & 7))) & 1;
  }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

 private:
  std::vector<const std::uint8_t*> rows_;
  std::int32_t width_, height_;
};

// Dark pixels that begin a run: dark, after a white pixel along the row (`along_rows`) or below
// it in the column; the edge of the image counts as white.
std::vector<std::pair<std::int32_t, std::int32_t>> RunStarts(const BitRows& bits, bool along_rows) {
  std::vector<std::pair<std::int32_t, std::int32_t>> starts;
  for (std::int32_t y = 0; y < bits.Height(); ++y) {
    for (std::int32_t x = 0; x < bits.Width(); ++x) {
      if (bits.White(x, y)) continue;
      const bool white_before = along_rows ? x == 0 || bits.White(x - 1, y) : y == 0 || bits.White(x, y - 1);
      if (white_before) starts.emplace_back(x, y);
    }
  }
  return starts;
}

using RunStartList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// What the angles' scores are worked out from, and their scores. `across` is the coordinate that
// a line keeps, `along` the one it runs over; a line moves by tan(angle) across for each pixel
// along, `lean` giving the sign.
struct AngleScores {
  const RunStartList& starts;
  std::int32_t along_size, across_size;
  double lean;
  bool rows;
  std::array<double, kAngles> score{};
};

// The scores of angles [first, last]: how unevenly the run starts fall on the lines of that
// angle a pixel apart that cross the image (the variance of the lines' counts).
void ScoreAngles(AngleScores& w, std::int32_t first, std::int32_t last) {
  const AngleTables& tables = Tables();
  std::vector<std::int32_t> counts;
  for (std::int32_t i = first; i <= last; ++i) {
    const double slope = w.lean * tables.sine[std::size_t(i)] / tables.cosine[std::size_t(i)];
    const double reach = (w.along_size - 1) * slope;
    const double low = std::min(0.0, -reach);
    const std::size_t lines = std::size_t(std::floor(w.across_size - 1 + std::max(0.0, -reach) - low)) + 1;
    counts.assign(lines, 0);
    for (const auto& [x, y] : w.starts) {
      const std::int32_t a = w.rows ? x : y, c = w.rows ? y : x;
      ++counts[std::min(lines - 1, std::size_t(std::floor(c - a * slope - low)))];
    }
    double sum = 0.0;
    for (const std::int32_t n : counts) sum += n;
    const double mean = sum / double(lines);
    double squares = 0.0;
    for (const std::int32_t n : counts) squares += (n - mean) * (n - mean);
    w.score[std::size_t(i)] = squares / double(lines);
  }
}

bool ScorePiece(void* context, const RRECT& piece, _tag_RS&) {
  ScoreAngles(*static_cast<AngleScores*>(context), piece.left, piece.right);
  return true;
}

// The best angle and its score's ratio to the mean score. Each angle is scored on its own, runs
// of angles in tasks where the pool lends them; the scores are then taken in order, so the
// answer is that of one task.
bool BestAngle(const RunStartList& starts, std::int32_t along_size, std::int32_t across_size, double lean,
               bool rows, std::int32_t& angle, double& ratio) {
  AngleScores w{starts, along_size, across_size, lean, rows};
  // A run start costs a few nanoseconds an angle (a floor and a scattered count).
  constexpr std::int64_t kLeastPieceStarts = std::int64_t{1} << 16;
  const int pieces =
      std::min(SplitPieceCount(std::int64_t(starts.size()) * kAngles, kLeastPieceStarts), kAngles);
  bool scored = false;
  if (pieces > 1) {
    RRECT parts[kMostPieces];
    for (int k = 0; k < pieces; ++k)
      parts[k] = RRECT{kAngles * k / pieces, 0, kAngles * (k + 1) / pieces - 1, 0};
    scored = RunRectPieces(pieces, parts, nullptr, ScorePiece, &w) == kTaskOk;
  }
  if (!scored) ScoreAngles(w, 0, kAngles - 1);
  double best = -1.0, total = 0.0;
  std::int32_t best_index = 0;
  for (std::int32_t i = 0; i < kAngles; ++i) {
    const double score = w.score[std::size_t(i)];
    total += score;
    if (score > best) best = score, best_index = i;
  }
  angle = best_index - 45;
  const double mean = total * 0.01098901098901099;
  ratio = mean > 0.0 ? best / mean : 0.0;
  return ratio > kDecisiveRatio;
}

}  // namespace

bool DeskewDetector::ScoreHorizontalLines(_rimage& image, std::int32_t& angle, double& ratio) {
  const BitRows bits(image);
  if (!bits.Valid()) return false;
  // Lines y - x tan(a) = u: text turned counter-clockwise by a runs along them.
  return BestAngle(RunStarts(bits, true), bits.Width(), bits.Height(), 1.0, true, angle, ratio);
}

bool DeskewDetector::ScoreVerticalLines(_rimage& image, std::int32_t& angle, double& ratio) {
  const BitRows bits(image);
  if (!bits.Valid()) return false;
  // Lines x + y tan(a) = u: the strokes of text turned counter-clockwise by a lean along them.
  return BestAngle(RunStarts(bits, false), bits.Height(), bits.Width(), -1.0, false, angle, ratio);
}

bool DeskewDetector::MeasureBWImage(_rimage& image, std::int32_t& angle) {
  std::int32_t across = 0, down = 0;
  double across_ratio = 0.0, down_ratio = 0.0;
  const bool rows_decide = ScoreHorizontalLines(image, across, across_ratio);
  const bool columns_decide = ScoreVerticalLines(image, down, down_ratio);
  if (rows_decide && columns_decide) {
    if (across_ratio == down_ratio) return false;
    // Columns that stand out more than rows: the text runs up the page.
    angle = across_ratio > down_ratio ? across : (down <= 0 ? down + 90 : down - 90);
    return true;
  }
  if (!rows_decide && !columns_decide) return false;
  angle = rows_decide ? across : down;
  return true;
}

bool DeskewDetector::MeasureBWBlocks(_rimage& image, std::int32_t& angle) {
  const std::int32_t w = image.width, h = image.height;
  const double dpi_h = image.horizontal_resolution * 2.54000508001016e-5;
  const double dpi_v = image.vertical_resolution * 2.54000508001016e-5;
  if (h / dpi_v < 2.0 && w / dpi_h < 2.0) return MeasureBWImage(image, angle);
  const std::int32_t side = TruncToInt(2.0 * dpi_h) & ~31;
  const std::int32_t block_width = std::min(w & ~31, side);
  const std::int32_t block_height = std::min(h, side);
  // Too narrow to cut into blocks of whole words: the image is its own block.
  if (block_width <= 0 || block_height <= 0) return MeasureBWImage(image, angle);
  const std::int32_t block_bytes = block_width / 8;
  const std::int32_t columns = w / block_width, rows = h / block_height;

  std::vector<const std::uint8_t*> row_of(static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) row_of[std::size_t(y)] = RIPGetImageDataPtr(&image, 0, y);
  if (!row_of.front()) return false;

  // Blocks column by column, each scored by its changes between neighbouring pixels.
  struct Block {
    std::int32_t byte, row;
    std::int64_t changes;
  };
  std::vector<Block> blocks;
  blocks.reserve(std::size_t(columns) * std::size_t(rows));
  for (std::int32_t bx = 0; bx < columns; ++bx) {
    for (std::int32_t by = 0; by < rows; ++by) {
      Block block{bx * block_bytes, by * block_height, 0};
      for (std::int32_t y = block.row; y < block.row + block_height; ++y) {
        const std::uint8_t* row = row_of[std::size_t(y)] + block.byte;
        unsigned previous = 1;
        for (std::int32_t k = 0; k < block_bytes; ++k) {
          const unsigned b = row[k];
          block.changes += kBitCounts[(b ^ ((b >> 1) | (previous << 7))) & 0xFF];
          previous = b & 1;
        }
      }
      blocks.push_back(block);
    }
  }

  ImageHandle piece(RIPCreateImageEx(kImageBlackWhite1, block_width, block_height,
                                     image.horizontal_resolution, image.vertical_resolution,
                                     kImageStorageOneBlock, nullptr, 0));
  if (!piece) return false;
  // The busiest block first; a block that decides nothing is not tried again.
  for (std::size_t attempt = 0; attempt < blocks.size(); ++attempt) {
    const auto busiest = std::max_element(
        blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.changes < b.changes; });
    if (busiest->changes < 0) break;
    for (std::int32_t y = 0; y < block_height; ++y) {
      std::copy_n(row_of[std::size_t(busiest->row + y)] + busiest->byte, block_bytes,
                  RIPGetImageDataPtr(piece.get(), 0, y));
    }
    if (MeasureBWImage(*piece, angle)) return true;
    busiest->changes = -1;
  }
  return false;
}

bool DeskewDetector::MeasureGrayImage(_rimage& image, std::int32_t& angle) {
  ImageHandle bits(RIPCreateImageEx(kImageBlackWhite1, image.width, image.height, image.horizontal_resolution,
                                    image.vertical_resolution, kImageStorageOneBlock, nullptr, 0));
  if (!bits || !RIPSetBWImgFromGrayImg(bits.get(), 0, 0, &image, 0, 0, image.width, image.height, 128)) {
    return false;
  }
  return MeasureBWBlocks(*bits, angle);
}

bool DeskewDetector::MeasureProjectionAngle(_rimage& image) {
  std::int32_t angle = 0;
  bool measured = false;
  if (image.type == kImageBlackWhite1) measured = MeasureBWBlocks(image, angle);
  if (image.type == kImageGray8) measured = MeasureGrayImage(image, angle);
  projection_angle = measured ? angle : 0;
  return measured;
}

}  // namespace rip
