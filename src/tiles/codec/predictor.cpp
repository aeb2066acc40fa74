// The predictors turn a block's samples into differences in place, and the automatic choice
// measures those differences to pick a method without trying an encoder. Bytes wrap modulo
// 256 and 16-bit samples modulo 65 536, so that every predictor is undone exactly.
#include <array>
#include <cstring>

#include "tiles/codec.h"
#include "tiles/codec/residual_sum.h"

namespace rip {
namespace {

// Above this sum of residual magnitudes the block is noise and stays raw; at or below the
// lower one it packs well. Between them only the 16-bit types are still worth packing.
constexpr std::uint64_t kNoiseSum = 0xA000000;
constexpr std::uint64_t kSmoothSum = 0x140000;

// The types whose samples the predictors difference: those of whole-byte channel samples.
bool TakesCombinedPredictor(std::int32_t type) { return HasChannelSamples(type); }

// Samples between a sample and the one before it in its channel; 0 where none. A paletted
// block is a sequence of index bytes.
int ChannelStride(std::int32_t type) {
  if (type == kImagePaletted) return 1;
  return TakesCombinedPredictor(type) ? FindImageType(type)->channels : 0;
}

// Single-channel types run the horizontal predictor over the whole block as one sequence.
bool IsOneSequence(std::int32_t type) { return ChannelStride(type) == 1; }

// A view of a block as rows of samples of type T: `units` samples a row, `rows` whole rows
// `row_bytes` apart. A block shorter than one row counts as one row, so that its bytes are
// never mistaken for a tail.
template <class T>
struct Rows {
  std::uint8_t* block;
  std::int64_t row_bytes;
  std::int64_t rows;
  std::int64_t units;

  Rows(std::uint8_t* b, std::int32_t row_bytes_in, std::int32_t size) : block(b) {
    row_bytes = row_bytes_in < 1 || row_bytes_in > size ? size : row_bytes_in;
    rows = row_bytes > 0 ? size / row_bytes : 0;
    units = row_bytes / static_cast<std::int64_t>(sizeof(T));
  }
  T* Row(std::int64_t r) const { return reinterpret_cast<T*>(block + r * row_bytes); }
};

template <class T>
T Load(const T* p, std::int64_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(p) + i * static_cast<std::int64_t>(sizeof(T)),
              sizeof(T));
  return v;
}

template <class T>
void Store(T* p, std::int64_t i, T v) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(p) + i * static_cast<std::int64_t>(sizeof(T)), &v, sizeof(T));
}

// Each sample from `stride` on minus the one `stride` before it, from the end backwards so
// that every difference is taken between the old values.
template <class T>
void DifferenceRun(T* run, std::int64_t count, int stride) {
  for (std::int64_t i = count - 1; i >= stride; --i)
    Store<T>(run, i, static_cast<T>(Load(run, i) - Load(run, i - stride)));
}

template <class T>
void SumRun(T* run, std::int64_t count, int stride) {
  for (std::int64_t i = stride; i < count; ++i)
    Store<T>(run, i, static_cast<T>(Load(run, i) + Load(run, i - stride)));
}

// Rows from the top down each minus the row below, which is still unchanged when its turn
// comes.
template <class T>
void DifferenceRows(const Rows<T>& rows) {
  for (std::int64_t r = rows.rows - 1; r >= 1; --r) {
    T* row = rows.Row(r);
    const T* below = rows.Row(r - 1);
    for (std::int64_t i = 0; i < rows.units; ++i)
      Store<T>(row, i, static_cast<T>(Load(row, i) - Load(below, i)));
  }
}

template <class T>
void SumRows(const Rows<T>& rows) {
  for (std::int64_t r = 1; r < rows.rows; ++r) {
    T* row = rows.Row(r);
    const T* below = rows.Row(r - 1);
    for (std::int64_t i = 0; i < rows.units; ++i)
      Store<T>(row, i, static_cast<T>(Load(row, i) + Load(below, i)));
  }
}

template <class T>
void Horizontal(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
                bool undo) {
  const int stride = ChannelStride(type);
  if (stride == 0) return;
  auto run = undo ? SumRun<T> : DifferenceRun<T>;
  if (IsOneSequence(type)) {
    run(reinterpret_cast<T*>(block), size / static_cast<std::int64_t>(sizeof(T)), stride);
    return;
  }
  const Rows<T> rows(block, row_bytes, size);
  for (std::int64_t r = 0; r < rows.rows; ++r) run(rows.Row(r), rows.units, stride);
}

// The automatic choice for samples of type T: the combined predictor, measuring as it goes.
template <class T>
std::int32_t PredictCombined(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type,
                             std::int32_t size) {
  const Rows<T> rows(block, row_bytes, size);
  const int stride = ChannelStride(type);
  std::uint64_t sum = 0;
  for (std::int64_t r = rows.rows - 1; r >= 1; --r) {
    sum += DifferenceAndSum(rows.Row(r), rows.Row(r - 1), rows.units);
  }
  if (rows.rows > 0) sum += DifferenceRunAndSum(rows.Row(0), rows.units, stride);
  const std::int64_t whole = rows.rows * rows.row_bytes;
  std::memset(block + whole, 0, static_cast<std::size_t>(size - whole));

  // A 16-bit row of odd length has a byte that no difference covers; its block may not
  // become one colour.
  const bool one_colour =
      SolidFillRestoresType(type) && rows.units * static_cast<std::int64_t>(sizeof(T)) == rows.row_bytes;
  if (sum == 0) return one_colour ? kCompressionSolid : kCompressionPackedResiduals;
  if (sum > kNoiseSum) return kCompressionStored;
  if (sum <= kSmoothSum) return kCompressionPackedResiduals;
  return sizeof(T) == 1 ? kCompressionStored : kCompressionPackedResiduals;
}

template <class T>
void Combined(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size) {
  const Rows<T> rows(block, row_bytes, size);
  if (rows.rows > 0) SumRun(rows.Row(0), rows.units, ChannelStride(type));
  SumRows(rows);
}

template <class T>
std::int32_t Predict(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
                     std::uint16_t* predictor) {
  switch (*predictor) {
    case kPredictorHorizontal:
      Horizontal<T>(block, row_bytes, type, size, false);
      return kCompressionPackedResiduals;
    case kPredictorVertical:
      DifferenceRows(Rows<T>(block, row_bytes, size));
      return kCompressionPackedResiduals;
    case kPredictorCombined:
      if (type == kImageBlackWhite1 || type == kImagePaletted) {
        *predictor = kPredictorNone;
        return kCompressionPackedResiduals;
      }
      if (!TakesCombinedPredictor(type)) return kCompressionNone;
      return PredictCombined<T>(block, row_bytes, type, size);
    default:
      return kCompressionPackedResiduals;
  }
}

template <class T>
void Unpredict(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
               std::uint16_t predictor) {
  switch (predictor) {
    case kPredictorHorizontal:
      Horizontal<T>(block, row_bytes, type, size, true);
      break;
    case kPredictorVertical:
      SumRows(Rows<T>(block, row_bytes, size));
      break;
    case kPredictorCombined:
      if (TakesCombinedPredictor(type)) Combined<T>(block, row_bytes, type, size);
      break;
    default:
      break;
  }
}

}  // namespace

bool SolidFillRestoresType(std::int32_t type) noexcept {
  // A colour spec holds every such type's colour but 16-bit CMYK's.
  return HasChannelSamples(type) && FindImageType(type)->model != kColorModelNone;
}

std::int32_t PredictAndChooseMethod(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type,
                                    std::int32_t size, std::uint8_t* /*scratch*/,
                                    std::uint16_t* predictor) noexcept {
  if (block == nullptr || predictor == nullptr || size < 0) return kCompressionNone;
  if (type == kImageFloat32) {
    *predictor = kPredictorNone;
    return kCompressionStored;
  }
  return HasWordSamples(type) ? Predict<std::uint16_t>(block, row_bytes, type, size, predictor)
                              : Predict<std::uint8_t>(block, row_bytes, type, size, predictor);
}

std::int32_t PredictCopyAndChooseMethod(std::uint8_t* out, const std::uint8_t* pixels, std::int32_t row_bytes,
                                        std::int32_t type, std::int32_t size,
                                        std::uint16_t* predictor) noexcept {
  if (out == nullptr || pixels == nullptr || size < 0) return kCompressionNone;
  std::memcpy(out, pixels, static_cast<std::size_t>(size));
  return PredictAndChooseMethod(out, row_bytes, type, size, nullptr, predictor);
}

void UnpredictBlock(std::uint8_t* block, std::int32_t row_bytes, std::int32_t type, std::int32_t size,
                    std::uint16_t predictor) noexcept {
  if (block == nullptr || size < 0 || type == kImageFloat32) return;
  if (HasWordSamples(type)) {
    Unpredict<std::uint16_t>(block, row_bytes, type, size, predictor);
  } else {
    Unpredict<std::uint8_t>(block, row_bytes, type, size, predictor);
  }
}

}  // namespace rip
