#include "blit/row_scalers.h"

#include <cstring>

#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

// The pixel that a solid tile stands for, by pixel size in bytes (0 for 1-bit).
void SolidPixel(const CLR_COLORSPEC& spec, int bytes, std::uint8_t* pixel) {
  std::uint8_t raw[12];
  std::memcpy(raw, &spec, 12);
  switch (bytes) {
    case 0: {
      std::uint32_t v;
      std::memcpy(&v, raw + 8, 4);
      pixel[0] = v ? 0xFF : 0;
      break;
    }
    case 2:
      std::memcpy(pixel, raw + 8, 2);
      break;
    case 6:
      std::memcpy(pixel, raw + 6, 6);
      break;
    default:
      std::memcpy(pixel, raw + 8, std::size_t(bytes));
      break;
  }
}

// Where the source pixels come from: a buffer, or the tiles of a row of an image, one tile
// locked at a time.
class SourceRun {
 public:
  SourceRun(const RowScaleArgs& args, int bytes) : args_(args), bytes_(bytes) {}
  ~SourceRun() { Release(); }
  SourceRun(const SourceRun&) = delete;
  SourceRun& operator=(const SourceRun&) = delete;

  // Points at the first pixel; false when it cannot be reached.
  bool Start() {
    if (!args_.image) {
      at_ = args_.in;
      bit_ = args_.in_bit_offset;
      return true;
    }
    const _rimage& image = *args_.image;
    if (args_.sx < 0 || args_.sy < 0 || args_.sx >= image.width || args_.sy >= image.height) return false;
    x_ = args_.sx;
    return Enter(GetTileRecordAt(args_.image, x_, args_.sy));
  }

  // The current pixel's bytes (1-bit: the byte holding it, see Bit()).
  const std::uint8_t* Pixel() const { return solid_ ? solid_pixel_ : at_; }
  bool Bit() const { return solid_ ? solid_pixel_[0] != 0 : (*at_ >> (7 - bit_)) & 1; }

  // Moves to the next source pixel; false when the image's row ends or a tile fails.
  bool Next() {
    if (!args_.image) return Step(), true;
    ++x_;
    if (x_ <= tile_->rect.right) {
      if (!solid_) Step();
      return true;
    }
    if (x_ >= args_.image->width) return false;
    TILE* next = GetTileRecordAt(args_.image, x_, args_.sy);
    if (!Release()) return false;
    return Enter(next);
  }

  // The source pixels from the current one to the end of its tile, counting it (a buffer has
  // no end); with the byte and bit of the current one, or, for a solid tile, Bit() for all.
  std::int64_t RunLength() const {
    return args_.image ? std::int64_t(tile_->rect.right) - x_ + 1 : INT64_MAX;
  }
  bool Solid() const { return solid_; }
  const std::uint8_t* At() const { return at_; }
  int BitOffset() const { return bit_; }
  // Moves n pixels on within the current tile (n < RunLength()).
  void Skip(std::int64_t n) {
    if (args_.image) x_ += std::int32_t(n);
    if (solid_) return;
    const std::int64_t bits = bit_ + n * (bytes_ == 0 ? 1 : 8 * bytes_);
    at_ += bits / 8;
    bit_ = int(bits % 8);
  }

  bool Release() {
    if (!tile_) return true;
    TILE* tile = tile_;
    tile_ = nullptr;
    return RIPUnlockTile(tile) != 0;
  }

 private:
  void Step() {
    if (bytes_ == 0) {
      if (++bit_ == 8) bit_ = 0, ++at_;
    } else {
      at_ += bytes_;
    }
  }

  bool Enter(TILE* tile) {
    if (!tile) return false;
    const bool locked = bytes_ == 8 ? RIPLockTileForRead(tile) != 0 : RIPLockTileForColorSpecRead(tile) != 0;
    if (!locked) return false;
    tile_ = tile;
    const CLR_COLORSPEC* color = bytes_ == 8 ? nullptr : RIPGetTileColor(tile);
    solid_ = color != nullptr;
    if (solid_) {
      SolidPixel(*color, bytes_, solid_pixel_);
      return true;
    }
    const std::int64_t column = x_ - tile->rect.left;
    const std::int64_t bits = column * (bytes_ == 0 ? 1 : 8 * bytes_);
    at_ = tile->data + std::int64_t(args_.sy - tile->rect.bottom) * tile->bytes_per_row + bits / 8;
    bit_ = int(bits % 8);
    return true;
  }

  const RowScaleArgs& args_;
  int bytes_;
  const std::uint8_t* at_ = nullptr;
  int bit_ = 0;
  std::int32_t x_ = 0;
  TILE* tile_ = nullptr;
  bool solid_ = false;
  std::uint8_t solid_pixel_[8] = {};
};

// Bits written most significant first from a bit offset, eight at a time; the bits of the
// first and last bytes outside the run keep their values.
class BitSink {
 public:
  BitSink(std::uint8_t* out, int offset) : out_(out), held_(offset) {
    if (offset > 0) bits_ = std::uint32_t(*out >> (8 - offset));
  }
  void Put(std::uint32_t bit) {
    bits_ = bits_ << 1 | bit;
    if (++held_ == 8) {
      *out_++ = std::uint8_t(bits_);
      bits_ = 0, held_ = 0;
    }
  }
  void Finish() {
    if (held_ == 0) return;
    const auto low = std::uint8_t(0xFF >> held_);
    *out_ = std::uint8_t((bits_ << (8 - held_)) | (*out_ & low));
  }

 private:
  std::uint8_t* out_;
  std::uint32_t bits_ = 0;
  int held_;
};

// The stepping rule over 1-bit rows, a tile's run of source pixels at a time: within a run the
// source position is a bit address, and the output gathers its bytes whole.
bool ScaleBitRow(const RowScaleArgs& args) {
  SourceRun source(args, 0);
  if (!source.Start()) return false;
  const std::int64_t d = args.destination_width, s = args.source_width;
  std::int64_t p = args.error;
  BitSink out(args.out, args.out_bit_offset);
  std::int32_t written = 0;
  while (true) {
    const std::int64_t left = source.RunLength();
    const std::uint8_t* bytes = source.At();
    const std::uint32_t solid = source.Solid() ? std::uint32_t(source.Bit()) : 2;
    const std::int64_t first = source.BitOffset();
    std::int64_t at = first;  // the current pixel's bit, counted from `bytes`
    const std::int64_t last = left == INT64_MAX ? INT64_MAX : first + left - 1;
    while (written < args.count) {
      if (p >= s) {
        out.Put(solid < 2 ? solid : std::uint32_t(bytes[at >> 3] >> (7 - (at & 7))) & 1);
        p -= s;
        ++written;
      } else if (at < last) {
        ++at;
        p += d;
      } else {
        break;
      }
    }
    if (written == args.count) break;
    // The next source pixel lies in the next tile.
    source.Skip(at - first);
    if (!source.Next()) return false;
    p += d;
  }
  out.Finish();
  return source.Release();
}

template <int kBytes>
bool ScaleRow(const RowScaleArgs& args) {
  SourceRun source(args, kBytes);
  if (!source.Start()) return false;
  const std::int64_t d = args.destination_width, s = args.source_width;
  std::int64_t p = args.error;
  std::uint8_t* out = args.out;
  for (std::int32_t written = 0; written < args.count;) {
    if (p >= s) {
      std::memcpy(out, source.Pixel(), kBytes);
      out += kBytes;
      p -= s;
      ++written;
    } else {
      if (!source.Next()) return false;
      p += d;
    }
  }
  return source.Release();
}

}  // namespace

bool ScaleRowNearest1(const RowScaleArgs& args) { return ScaleBitRow(args); }
bool ScaleRowNearest8(const RowScaleArgs& args) { return ScaleRow<1>(args); }
bool ScaleRowNearest16(const RowScaleArgs& args) { return ScaleRow<2>(args); }
bool ScaleRowNearest24(const RowScaleArgs& args) { return ScaleRow<3>(args); }
bool ScaleRowNearest32(const RowScaleArgs& args) { return ScaleRow<4>(args); }
bool ScaleRowNearest48(const RowScaleArgs& args) { return ScaleRow<6>(args); }
bool ScaleRowNearest64(const RowScaleArgs& args) { return ScaleRow<8>(args); }

void StepColumns(std::int64_t destination_width, std::int64_t source_width, std::int64_t p,
                 std::int32_t count, std::int32_t* columns) noexcept {
  std::int32_t column = 0;
  for (std::int32_t written = 0; written < count;) {
    if (p >= source_width) {
      columns[written++] = column;
      p -= source_width;
    } else {
      ++column;
      p += destination_width;
    }
  }
}

RowScaler RowScalerForBits(std::uint32_t bits) noexcept {
  switch (bits) {
    case 1:
      return ScaleRowNearest1;
    case 8:
      return ScaleRowNearest8;
    case 16:
      return ScaleRowNearest16;
    case 24:
      return ScaleRowNearest24;
    case 32:
      return ScaleRowNearest32;
    case 48:
      return ScaleRowNearest48;
    case 64:
      return ScaleRowNearest64;
    default:
      return nullptr;
  }
}

}  // namespace rip
