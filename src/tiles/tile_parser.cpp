// The tile parser: the images of its entries walked together, one cell for every overlap of
// their tile grids, handing the callback pointers straight into the locked tiles.
#include "rip/tile_parser.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/render_state.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "tiles/codec.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The least part of a region cut into tasks: smaller regions stay on the caller's thread. Half
// the least piece of plain byte work, since the parts often do more than copy their pixels
// (conversions through the colour context, dithers).
constexpr std::int64_t kLeastPiecePixels = kLeastBytePiecePixels / 2;
constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

bool SameIid(const RIPIID& a, const RIPIID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The region's point (0, 0) lies at (x, y) of the entry's image, so with x = -10 the region's
// column 15 is the image's column 5. The image pointer is borrowed: the caller keeps the image
// alive until Parse is done.
struct Entry {
  _rimage* image = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t read_only = 0;
  std::uint32_t placeholder = 0;
  std::uint32_t color_spec_read = 0;
  RIPTileAreaCallback area_callback = nullptr;
  std::uint32_t clip_area = 1;
};

// The copy of an entry's area, an image of one block that the record owns.
struct CopyDeleter {
  // The tiles go first, since FreeImageTiles still needs the image record that the next line
  // deletes.
  void operator()(_rimage* image) const {
    FreeImageTiles(*image);
    delete image;
  }
};
using AreaCopy = std::unique_ptr<_rimage, CopyDeleter>;

// Makes an image of `width` by `height` in the pixel format of `like`, stored as one block so that
// its whole content lies in tiles[0][0]. Null means that memory ran out or the size was too large.
// The pixels are not cleared here; PrepareAreaCopy does that where a part of the copy stays
// unwritten.
AreaCopy MakeAreaCopy(const _rimage& like, std::int32_t width, std::int32_t height) {
  if (!AllocationAllowed()) return nullptr;
  AreaCopy copy(new (std::nothrow) _rimage{});
  if (!copy) return nullptr;
  copy->type = like.type;
  copy->width = width;
  copy->height = height;
  copy->planes = like.planes;
  copy->bits_per_plane = like.bits_per_plane;
  copy->palette = like.palette;
  // The palette pointer is shared with the source image, so the flag keeps the copy from owning it
  // when the copy is freed.
  copy->flags = kImagePaletteNotOwned;
  const std::int64_t bytes_per_line = BytesPerLine(std::int64_t(like.planes) * like.bits_per_plane, width);
  const std::int64_t data_size = bytes_per_line * height;
  // Checked in 64 bits before the casts below. With a height of at least 1 a line is never longer
  // than the data, so this one test covers both fields.
  if (data_size > INT32_MAX) return nullptr;
  copy->bytes_per_line = std::uint32_t(bytes_per_line);
  copy->data_size = std::uint32_t(data_size);
  copy->clip_rect = RRECT{0, height - 1, width - 1, 0};
  if (!CreateImageTiles(*copy, kStorageOneBlock, nullptr, 0)) {
    // The deleter still runs FreeImageTiles when `copy` leaves scope here, so the pointer of a
    // failed creation must not be left for it.
    copy->tiles = nullptr;
    return nullptr;
  }
  return copy;
}

// Copies `bits` bits, most significant first, between rows of pixels under a byte.
void CopyBits(std::uint8_t* dst, std::int64_t dst_bit, const std::uint8_t* src, std::int64_t src_bit,
              std::int64_t bits) {
  // Goes bit by bit because the two rows may start at different places within a byte. Source bit 3
  // is read from byte 0 with a shift of 4, and target bit 3 uses the mask 0x10; the other bits of
  // the target byte keep their values.
  for (std::int64_t i = 0; i < bits; ++i) {
    const std::int64_t from = src_bit + i;
    const std::int64_t to = dst_bit + i;
    const int bit = (src[from / 8] >> (7 - from % 8)) & 1;
    const std::uint8_t mask = std::uint8_t(0x80u >> (to % 8));
    dst[to / 8] = bit ? std::uint8_t(dst[to / 8] | mask) : std::uint8_t(dst[to / 8] & ~mask);
  }
}

// Copies `inside` of `source` into `copy`, whose (0, 0) lies at `origin` of the source.
bool CopyArea(_rimage& source, const RRECT& inside, _rimage& copy, std::int32_t origin_x,
              std::int32_t origin_y) {
  const std::int64_t bits = std::int64_t(source.planes) * source.bits_per_plane;
  TILE& target = copy.tiles[0][0];
  TileWalk walk(source, inside, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int64_t row_bits = std::int64_t(piece.Width()) * bits;
    // The piece's place in the copy is counted from the origin, not from the source's edge. With
    // 24-bit pixels, an origin of 10 and a piece starting at column 12, this gives bit 48, which
    // is byte 6 of the row.
    const std::int64_t dst_bit = std::int64_t(piece.rect.left - origin_x) * bits;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* dst = target.data + std::int64_t(y - origin_y) * target.bytes_per_row;
      if (bits % 8 == 0) {
        std::memcpy(dst + dst_bit / 8, piece.Row(y), std::size_t(row_bits / 8));
      } else {
        CopyBits(dst, dst_bit, piece.Row(y), piece.BitOffset(piece.rect.left), row_bits);
      }
    }
  }
  // The loop also ends when the walk fails, so its result has to be asked for afterwards; on false
  // the copy may be partly filled.
  return walk.Succeeded();
}

// What the callback sees of one entry for the current cell. Walk fills in the tile and the pixel
// format, Cell the position and the data pointer, and PrepareAreaCopy takes the place of Walk for
// entries with an area callback.
struct Record {
  std::uint8_t* data = nullptr;
  std::uint32_t bit_offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t bits_per_pixel = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  TILE* tile = nullptr;
  RRECT area{0, -1, -1, 0};
  alignas(8) std::uint8_t pixel[16] = {};  // one pixel of a one-colour tile
  std::uint32_t all_ones = kAllOnes;
  AreaCopy copy;  // kept from cell to cell while it is large enough

  // Clears what belongs to one tile or cell. `copy` is left alone so that its memory serves the
  // next cell, and zero strides remain for entries that have no rows to step through.
  void Reset() {
    data = nullptr;
    bit_offset = bytes_per_row = bits_per_pixel = 0;
    x = y = 0;
    tile = nullptr;
    area = RRECT{0, -1, -1, 0};
  }
};

// The view of the current cell that a run passes to the callback. One object serves a whole run
// and is overwritten from cell to cell, so values read from it hold for the current call only.
// Each part running as a task has its own, which keeps the workers from sharing records.
class CallbackInfo final : public IRIPTileParserCallbackInfo {
 public:
  CallbackInfo(_tag_RS* render_state, std::size_t entries, bool worker)
      : render_state_(render_state), records_(entries), worker_(worker) {}

  RIPRESULT QueryInterface(const RIPIID& iid, void** out) override {
    if (!out) return RIP_E_FAIL;
    if (SameIid(iid, kIID_IUnknown) || SameIid(iid, kIID_IRIPTileParserCallbackInfo)) {
      *out = this;
      AddRef();
      return RIP_S_OK;
    }
    *out = nullptr;
    return RIP_E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++references_; }
  // The count reaching zero frees nothing. A reference taken by the callback therefore does not
  // keep the object alive beyond the run.
  std::uint32_t Release() override { return --references_; }  // lives on its run's stack

  RIPRESULT GetRenderState(_tag_RS** render_state) override {
    if (!render_state) return RIP_E_FAIL;
    *render_state = render_state_;
    return RIP_S_OK;
  }
  RIPRESULT GetWidth(std::int32_t* width) override { return Put(width, width_); }
  RIPRESULT GetHeight(std::int32_t* height) override { return Put(height, height_); }
  RIPRESULT GetEntryCount(std::uint32_t* count) override {
    return Put(count, std::uint32_t(records_.size()));
  }
  RIPRESULT GetWorkerFlag(std::uint32_t* worker) override { return Put(worker, std::uint32_t(worker_)); }
  RIPRESULT GetData(std::uint32_t i, std::uint8_t** data) override {
    return i < records_.size() ? Put(data, records_[i].data) : RIP_E_FAIL;
  }
  RIPRESULT GetBitOffset(std::uint32_t i, std::uint32_t* bit) override {
    return i < records_.size() ? Put(bit, records_[i].bit_offset) : RIP_E_FAIL;
  }
  RIPRESULT GetBytesPerRow(std::uint32_t i, std::uint32_t* bytes) override {
    return i < records_.size() ? Put(bytes, records_[i].bytes_per_row) : RIP_E_FAIL;
  }
  RIPRESULT GetPixelSize(std::uint32_t i, std::uint32_t* bits, std::uint32_t* bytes) override {
    if (i >= records_.size()) return RIP_E_FAIL;
    if (bits) *bits = records_[i].bits_per_pixel;
    // Rounds down, so pixels of under a byte report 0 bytes here and the caller has to work from
    // `bits` and the bit offset.
    if (bytes) *bytes = records_[i].bits_per_pixel / 8;
    return RIP_S_OK;
  }
  RIPRESULT GetX(std::uint32_t i, std::int32_t* x) override {
    return i < records_.size() ? Put(x, records_[i].x) : RIP_E_FAIL;
  }
  RIPRESULT GetY(std::uint32_t i, std::int32_t* y) override {
    return i < records_.size() ? Put(y, records_[i].y) : RIP_E_FAIL;
  }
  RIPRESULT GetTile(std::uint32_t i, TILE** tile) override {
    return i < records_.size() ? Put(tile, records_[i].tile) : RIP_E_FAIL;
  }
  RIPRESULT GetArea(std::uint32_t i, RRECT* area) override {
    return i < records_.size() ? Put(area, records_[i].area) : RIP_E_FAIL;
  }

  std::vector<Record>& Records() { return records_; }
  void SetCell(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
  }

 private:
  template <class T>
  static RIPRESULT Put(T* out, const T& value) {
    if (!out) return RIP_E_FAIL;
    *out = value;
    return RIP_S_OK;
  }

  std::atomic<std::uint32_t> references_{1};
  _tag_RS* render_state_;
  // Sized once in the constructor and never resized: `data` may point into the record itself, at
  // `pixel` or `all_ones`, and Walk holds references to records through its recursion.
  std::vector<Record> records_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool worker_;
};

RRECT Moved(const RRECT& rect, std::int32_t dx, std::int32_t dy) {
  return RRECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Holds the entries and the region, and walks them in Parse. The setters store values without
// checking them; the checks come in ParseRegion and Walk. During a run on several threads the
// workers read the entries and the callback pointer without a lock, so nothing may set them until
// Parse returns.
class TileParser final : public IRIPTileParser {
 public:
  RIPRESULT QueryInterface(const RIPIID& iid, void** out) override {
    if (!out) return RIP_E_FAIL;
    if (SameIid(iid, kIID_IUnknown) || SameIid(iid, kIID_IRIPTileParser)) {
      *out = this;
      AddRef();
      return RIP_S_OK;
    }
    *out = nullptr;
    return RIP_E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    // The count is kept in a local because the object is gone after the delete.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  RIPRESULT GetImageCount(std::uint32_t* count) override {
    return Put(count, std::uint32_t(entries_.size()));
  }
  RIPRESULT SetImageCount(std::uint32_t count, std::uint32_t* status) override {
    std::uint32_t code = kParserOk;
    // The count can be set once. CreateTileParser already does so, and a later call gets
    // kParserBadArgument; thus the vector is not resized during a walk, which holds references
    // into it.
    if (count == 0 || !entries_.empty()) {
      code = kParserBadArgument;
    } else {
      try {
        if (!AllocationAllowed()) throw std::bad_alloc();
        entries_.resize(count);
      } catch (...) {
        code = kParserNoMemory;
      }
    }
    return Answer(code, status);
  }
  RIPRESULT GetWidth(std::int32_t* width) override { return Put(width, width_); }
  RIPRESULT SetWidth(std::int32_t width) override { return Set(width_, width); }
  RIPRESULT GetHeight(std::int32_t* height) override { return Put(height, height_); }
  RIPRESULT SetHeight(std::int32_t height) override { return Set(height_, height); }
  RIPRESULT GetCallback(RIPTileParserCallback* callback) override { return Put(callback, callback_); }
  RIPRESULT SetCallback(RIPTileParserCallback callback) override { return Set(callback_, callback); }
  RIPRESULT GetUserValue(std::uintptr_t* value) override { return Put(value, user_value_); }
  RIPRESULT SetUserValue(std::uintptr_t value) override { return Set(user_value_, value); }
  RIPRESULT GetMultithread(std::uint32_t* on) override { return Put(on, multithread_); }
  RIPRESULT SetMultithread(std::uint32_t on) override { return Set(multithread_, on); }
  RIPRESULT GetImage(std::uint32_t i, _rimage** image) override {
    return i < entries_.size() ? Put(image, entries_[i].image) : RIP_E_FAIL;
  }
  RIPRESULT SetImage(std::uint32_t i, _rimage* image) override { return SetField(i, &Entry::image, image); }
  RIPRESULT GetOffsetX(std::uint32_t i, std::int32_t* x) override { return GetField(i, &Entry::x, x); }
  RIPRESULT SetOffsetX(std::uint32_t i, std::int32_t x) override { return SetField(i, &Entry::x, x); }
  RIPRESULT GetOffsetY(std::uint32_t i, std::int32_t* y) override { return GetField(i, &Entry::y, y); }
  RIPRESULT SetOffsetY(std::uint32_t i, std::int32_t y) override { return SetField(i, &Entry::y, y); }
  RIPRESULT GetReadOnly(std::uint32_t i, std::uint32_t* on) override {
    return GetField(i, &Entry::read_only, on);
  }
  RIPRESULT SetReadOnly(std::uint32_t i, std::uint32_t on) override {
    return SetField(i, &Entry::read_only, on);
  }
  RIPRESULT GetColorSpecRead(std::uint32_t i, std::uint32_t* on) override {
    return GetField(i, &Entry::color_spec_read, on);
  }
  RIPRESULT SetColorSpecRead(std::uint32_t i, std::uint32_t on) override {
    return SetField(i, &Entry::color_spec_read, on);
  }
  RIPRESULT GetPlaceholder(std::uint32_t i, std::uint32_t* on) override {
    return GetField(i, &Entry::placeholder, on);
  }
  RIPRESULT SetPlaceholder(std::uint32_t i, std::uint32_t on) override {
    return SetField(i, &Entry::placeholder, on);
  }
  RIPRESULT GetAreaCallback(std::uint32_t i, RIPTileAreaCallback* callback) override {
    return GetField(i, &Entry::area_callback, callback);
  }
  RIPRESULT SetAreaCallback(std::uint32_t i, RIPTileAreaCallback callback) override {
    return SetField(i, &Entry::area_callback, callback);
  }
  RIPRESULT GetClipArea(std::uint32_t i, std::uint32_t* on) override {
    return GetField(i, &Entry::clip_area, on);
  }
  RIPRESULT SetClipArea(std::uint32_t i, std::uint32_t on) override {
    return SetField(i, &Entry::clip_area, on);
  }

  RIPRESULT Parse(_tag_RS* render_state, std::uint32_t* status) override {
    std::uint32_t code = kParserBadArgument;
    try {
      code = ParseRegion(render_state);
    } catch (...) {
      // An exception from the walk on this thread, such as a failed allocation of the records,
      // becomes a status here and does not cross the interface.
      code = kParserNoMemory;
    }
    return Answer(code, status);
  }

 private:
  template <class T>
  static RIPRESULT Put(T* out, const T& value) {
    if (!out) return RIP_E_FAIL;
    *out = value;
    return RIP_S_OK;
  }
  template <class T>
  static RIPRESULT Set(T& field, const T& value) {
    field = value;
    return RIP_S_OK;
  }
  template <class T>
  RIPRESULT GetField(std::uint32_t i, T Entry::*field, T* out) {
    return i < entries_.size() ? Put(out, entries_[i].*field) : RIP_E_FAIL;
  }
  template <class T>
  RIPRESULT SetField(std::uint32_t i, T Entry::*field, const T& value) {
    if (i >= entries_.size()) return RIP_E_FAIL;
    entries_[i].*field = value;
    return RIP_S_OK;
  }
  static RIPRESULT Answer(std::uint32_t code, std::uint32_t* status) {
    if (status) *status = code;
    return code == kParserOk ? RIP_S_OK : RIP_E_FAIL;
  }

  // Narrows the region to what every image covers; false when nothing is left.
  bool ClipRegion() {
    RRECT region{0, height_ - 1, width_ - 1, 0};
    for (const Entry& entry : entries_) {
      if (!entry.image) continue;
      const RRECT whole{0, entry.image->height - 1, entry.image->width - 1, 0};
      RRECT inside;
      // The region is moved into the image's coordinates, cut to the image and its clip rectangle,
      // and moved back below, so the next entry starts from what is left. A region of 0 to 99 with
      // x = -10 on an image 50 wide becomes -10 to 89, then 0 to 49, then 10 to 59.
      if (!IntersectRect(Moved(region, entry.x, entry.y), whole, inside) ||
          !IntersectRect(inside, entry.image->clip_rect, inside)) {
        // The empty size stays in the parser: a later Parse needs the width and height set again.
        // ParseRegion treats this case as success, without a call of the callback.
        width_ = height_ = 0;
        return false;
      }
      region = Moved(inside, -entry.x, -entry.y);
    }
    // The offsets take up the cut so that the region starts at (0, 0) again. In the example above
    // x goes from -10 to 0 and the width becomes 50. The change is lasting: the getters then
    // report the narrowed values, and a second Parse starts from them.
    for (Entry& entry : entries_) {
      entry.x += region.left;
      entry.y += region.bottom;
    }
    width_ = region.right - region.left + 1;
    height_ = region.top - region.bottom + 1;
    return true;
  }

  // The lock an entry's tiles take. Entries on one image share one mode, so that a tile that
  // two of them reach is never read-locked and then write-locked by the same walk.
  std::uint32_t LockModeOf(std::size_t i) const {
    bool writes = false;
    bool all_color = true;
    for (const Entry& entry : entries_) {
      // Entries with an area callback hold no tiles during the walk; CopyArea takes its own read
      // locks for them, so they have no say in the mode.
      if (entry.image != entries_[i].image || entry.area_callback) continue;
      writes |= !entry.read_only;
      all_color &= entry.color_spec_read != 0;
    }
    // One writer makes the whole group lock for writing. The colour-only lock needs the consent of
    // each entry on the image, because an entry that expects pixels must not be given a tile
    // locked for its colour.
    if (writes) return kLockReadWrite;
    return all_color ? kLockColorSpecRead : kLockRead;
  }

  std::uint32_t ParseRegion(_tag_RS* render_state) {
    if (entries_.empty()) return kParserBadArgument;
    if (!ClipRegion()) return kParserOk;
    const std::int64_t pixels = std::int64_t{width_} * height_;
    if (multithread_) {
      if (const int wanted = BalancedPieceCount(pixels, kLeastPiecePixels); wanted >= 2) {
        // When the grid allows no cut into two parts or more, control falls through to the plain
        // run on this thread.
        RRECT parts[kMostPieces];
        if (const int count = CutIntoParts(wanted, parts); count >= 2)
          return RunParts(render_state, parts, count);
      }
    }
    return Run(render_state, RRECT{0, height_ - 1, width_ - 1, 0}, false);
  }

  // The entry whose tiles the parts follow: the first that writes an image, else the first with
  // an image.
  const Entry* GridEntry() const {
    const Entry* first = nullptr;
    for (const Entry& entry : entries_) {
      if (!entry.image || entry.area_callback) continue;
      if (!entry.read_only) return &entry;
      if (!first) first = &entry;
    }
    return first;
  }

  // Cuts the region into at most `wanted` parts along one axis on the tile edges of the grid
  // entry, so that no two parts write one of its tiles; pixels of under a byte in any image
  // written share bytes across a column cut, so such regions are cut into rows only. Answers
  // the number of parts.
  int CutIntoParts(int wanted, RRECT* parts) const {
    const Entry* grid = GridEntry();
    if (!grid) return 1;
    bool columns_allowed = true;
    for (const Entry& entry : entries_) {
      // An entry with an area callback counts here too unless it is marked read-only.
      if (entry.image && !entry.read_only && entry.image->planes * entry.image->bits_per_plane < 8) {
        columns_allowed = false;
      }
    }
    // Cut in the grid image's own coordinates, then taken back to the region's.
    const RRECT area{grid->x, grid->y + height_ - 1, grid->x + width_ - 1, grid->y};
    // With grid->x = 10 and tiles 256 wide, the region's columns 0 to 999 are the image's 10 to
    // 1009. A cut at image column 256 becomes region column 246 once the offset is taken off again
    // below.
    const int count = CutAreaOnGrid(*grid->image, area, wanted, !columns_allowed, parts);
    for (int i = 0; i < count; ++i) {
      parts[i].left -= grid->x, parts[i].right -= grid->x;
      parts[i].bottom -= grid->y, parts[i].top -= grid->y;
    }
    return count;
  }

  // The parts run as tasks of one group. Each part works through a render state of its own,
  // which carries the caller's settings, the task's progress and the thread's colour context;
  // the first code that stops a part stops the others and is the answer.
  struct PartTask {
    TileParser* parser;
    _tag_RS* caller;
    RRECT part;
    std::atomic<std::uint32_t>* first_failure;
  };

  static std::int32_t RunPartTask(const MTTASKFNDATA* task) {
    auto& job = *static_cast<PartTask*>(task->user_data);
    _tag_RS* rs = RIPCreateRS();
    // This code stands as the part's answer when no render state can be made.
    std::uint32_t code = kParserCellOutsideTile;
    if (rs) {
      if (job.caller) {
        rs->opacity = job.caller->opacity;
        rs->stretch_mode = job.caller->stretch_mode;
        rs->render_type = job.caller->render_type;
        rs->dither_intensity = job.caller->dither_intensity;
      }
      rs->progress = task->progress;
      rs->progress_data = task->progress_data;
      rs->color_info = MTGetAppColorInfo(task);
      code = job.parser->Run(rs, job.part, true);
      RIPDestroyRS(rs);
    }
    if (code == kParserOk) return kTaskOk;
    std::uint32_t none = kParserOk;
    // The exchange succeeds only while the shared code is still kParserOk, so a later failure
    // cannot replace the first. A failed exchange writes the current value into `none`, which is
    // why that is a local.
    job.first_failure->compare_exchange_strong(none, code);
    MTAbortTasks(task);
    return kTaskFailed;
  }

  // The jobs, the task records and the shared failure code live in this frame, and the tasks point
  // to them, so RunPieceTasks must not return while a part is still running.
  std::uint32_t RunParts(_tag_RS* render_state, const RRECT* parts, int count) {
    std::atomic<std::uint32_t> first_failure{kParserOk};
    PartTask jobs[kMostPieces];
    MTTASKDESC tasks[kMostPieces];
    for (int i = 0; i < count; ++i) {
      jobs[i] = {this, render_state, parts[i], &first_failure};
      const std::int64_t area =
          std::int64_t{parts[i].right - parts[i].left + 1} * (parts[i].top - parts[i].bottom + 1);
      // The figure grows with the part's pixels: 512 by 512 gives 262,144 / 64 + 1 = 4,097. The
      // added 1 keeps it above zero, and the cap keeps the sum over kMostPieces tasks within 32
      // bits.
      tasks[i] = {&RunPartTask, &jobs[i],
                  std::uint32_t(std::min<std::int64_t>(area / 64 + 1, UINT32_MAX / kMostPieces))};
    }
    WAppColorInfo* color_info =
        render_state && render_state->color_info ? render_state->color_info : GetDefaultAppColorInfo();
    const std::int32_t status =
        RunPieceTasks(count, tasks, render_state ? render_state->progress : nullptr,
                      render_state ? render_state->progress_data : nullptr, color_info);
    // A part's own code is more exact than the group's status, so it is looked at first.
    // kParserTasksFailed is left for a group that failed without any part recording a code.
    if (const std::uint32_t code = first_failure.load(); code != kParserOk) return code;
    return status == kTaskOk ? kParserOk : kParserTasksFailed;
  }

  std::uint32_t Run(_tag_RS* render_state, const RRECT& part, bool worker) {
    CallbackInfo info(render_state, entries_.size(), worker);
    return Walk(info, 0, Moved(part, entries_[0].x, entries_[0].y));
  }

  // Carries a rectangle from one image's coordinates to the next one's. With x offsets of 5 and 2
  // it moves 3 columns to the left. For this to hold, Walk must always pass a rectangle in the
  // coordinates of entry `i`.
  RRECT ToNext(std::size_t i, const RRECT& rect) const {
    return Moved(rect, entries_[i + 1].x - entries_[i].x, entries_[i + 1].y - entries_[i].y);
  }

  // Tells whether an earlier entry on the same image already has this tile locked. The answer
  // rests on Walk setting record.tile after the lock and clearing it before the unlock.
  bool HeldByEarlierEntry(CallbackInfo& info, std::size_t i, const TILE* tile) const {
    for (std::size_t j = 0; j < i; ++j) {
      if (entries_[j].image == entries_[i].image && info.Records()[j].tile == tile) return true;
    }
    return false;
  }

  // Goes through the tiles of entry `i` that `rect` touches and hands each overlap to the next
  // entry, one recursion level per entry, so the rectangle only shrinks on the way down. After the
  // last entry Cell gets a piece that lies within one tile of each image walked. The locks of the
  // outer levels stay held until the inner levels return.
  std::uint32_t Walk(CallbackInfo& info, std::size_t i, const RRECT& rect) {
    if (i == entries_.size()) return Cell(info, rect);
    Record& record = info.Records()[i];
    const Entry& entry = entries_[i];
    if (!entry.image || entry.area_callback) {
      record.Reset();
      // The strides are 0 after Reset, so a callback that steps by them keeps reading the same
      // word of ones.
      if (entry.placeholder) record.data = reinterpret_cast<std::uint8_t*>(&record.all_ones);
      return i + 1 == entries_.size() ? Cell(info, rect) : Walk(info, i + 1, ToNext(i, rect));
    }
    _rimage& image = *entry.image;
    if (!image.tiles || image.tile_width < 1 || image.tile_height < 1) return kParserBadArgument;
    const std::uint32_t mode = LockModeOf(i);
    const std::int32_t bits = std::int32_t(image.planes * image.bits_per_plane);
    // Both ends are inclusive, and the clipped region has no negative coordinates, so plain
    // division finds the tiles. Rows 200 to 600 with tiles 256 high give tile rows 0 to 2.
    for (std::int32_t row = rect.bottom / image.tile_height; row <= rect.top / image.tile_height; ++row) {
      for (std::int32_t column = rect.left / image.tile_width; column <= rect.right / image.tile_width;
           ++column) {
        TILE& tile = image.tiles[row][column];
        const bool held = HeldByEarlierEntry(info, i, &tile);
        if (!held && !LockTileWithMode(&tile, mode)) return kTileRegionLockFailed;
        record.Reset();
        record.tile = &tile;
        std::uint32_t code = kParserOk;
        // A tile locked without memory has its colour written out as a single pixel, while
        // bytes_per_row stays 0 from Reset. A failed fill sets `code` and does not return, so that
        // the tile is still unlocked below.
        if (const CLR_COLORSPEC* color = RIPGetTileColor(&tile); color && !tile.data) {
          if (FillSolidBlock(image.type, record.pixel, sizeof record.pixel, sizeof record.pixel, *color,
                             bits) == -1) {
            code = kParserCellOutsideTile;
          }
          record.bits_per_pixel = std::uint32_t(bits);
        } else {
          record.bytes_per_row = tile.bytes_per_row;
          record.bits_per_pixel = std::uint32_t(bits);
        }
        RRECT piece;
        if (code == kParserOk && IntersectRect(rect, tile.rect, piece)) {
          code = i + 1 == entries_.size() ? Cell(info, piece) : Walk(info, i + 1, ToNext(i, piece));
        }
        record.tile = nullptr;
        // The level that took the lock gives it back; a tile found held is left to the earlier
        // entry. An unlock failure is reported only when no other code is waiting, so it does not
        // hide the first cause.
        if (!held && !RIPUnlockTile(&tile) && code == kParserOk) code = kTileRegionUnlockFailed;
        if (code != kParserOk) return code;
      }
    }
    return kParserOk;
  }

  // Gives an entry with an area callback its copy of the area the callback asks for. Sets
  // `skip` when the cell is to be passed over.
  std::uint32_t PrepareAreaCopy(Record& record, const Entry& entry, bool& skip) {
    const RRECT nominal = record.area;
    // Starts as the cell's own area, so a callback that leaves its output untouched gets exactly
    // that.
    RRECT area = nominal;
    if (const std::int32_t code = entry.area_callback(&nominal, user_value_, &area); code != 0) {
      return std::uint32_t(code);
    }
    if (area.left > area.right || area.bottom > area.top) {
      skip = true;
      return kParserOk;
    }
    _rimage& image = *entry.image;
    const RRECT whole{0, image.height - 1, image.width - 1, 0};
    RRECT visible;
    const bool any = IntersectRect(area, whole, visible) && IntersectRect(visible, image.clip_rect, visible);
    bool clear = false;
    if (entry.clip_area) {
      if (!any) {
        skip = true;
        return kParserOk;
      }
      area = visible;
    } else {
      // Without clipping the copy keeps the full size asked for, and what lies outside the image
      // must read as 0. For columns -1 to 16 of an image the copy is 18 wide: column 0 stays zero
      // and the image's column 0 lands in column 1.
      clear = !any || visible.left != area.left || visible.right != area.right || visible.top != area.top ||
              visible.bottom != area.bottom;
    }
    const std::int32_t width = area.right - area.left + 1;
    const std::int32_t height = area.top - area.bottom + 1;
    // A larger copy from an earlier cell is used again. Its pixels beyond the current area may
    // then be left over from that cell, and its stride is that of the larger width, so callers
    // must go by the record's area and bytes_per_row.
    if (!record.copy || record.copy->width < width || record.copy->height < height) {
      record.copy.reset();
      record.copy = MakeAreaCopy(image, width, height);
      if (!record.copy) return kParserNoMemory;
    }
    _rimage& copy = *record.copy;
    if (clear) std::memset(copy.tiles[0][0].data, 0, copy.data_size);
    if (any && !CopyArea(image, visible, copy, area.left, area.bottom)) return kTileRegionLockFailed;
    // x and y still give the cell's position while `data` points at the area's corner, so the
    // cell's first pixel lies x - area.left columns and y - area.bottom rows into the copy.
    record.area = area;
    record.tile = &copy.tiles[0][0];
    record.data = copy.tiles[0][0].data;
    record.bit_offset = 0;
    record.bytes_per_row = copy.bytes_per_line;
    record.bits_per_pixel = copy.planes * copy.bits_per_plane;
    return kParserOk;
  }

  // Completes the records for one overlap and calls the callback. `rect` is in the coordinates of
  // the last entry, since that is where Walk ends.
  std::uint32_t Cell(CallbackInfo& info, const RRECT& rect) {
    const Entry& last = entries_.back();
    const std::int32_t width = rect.right - rect.left + 1;
    const std::int32_t height = rect.top - rect.bottom + 1;
    info.SetCell(width, height);
    for (std::size_t j = 0; j < entries_.size(); ++j) {
      Record& record = info.Records()[j];
      // Taking off the last entry's offset gives the region's coordinate, and adding entry j's
      // gives the position in its image. With rect.left = 40, last.x = 10 and an offset of 3, x is
      // 33.
      record.x = rect.left - last.x + entries_[j].x;
      record.y = rect.bottom - last.y + entries_[j].y;
      record.area = RRECT{record.x, record.y + height - 1, record.x + width - 1, record.y};
      if (entries_[j].image && entries_[j].area_callback) {
        bool skip = false;
        if (const std::uint32_t code = PrepareAreaCopy(record, entries_[j], skip); code != kParserOk)
          return code;
        // One entry asking to skip drops the cell for all of them; the walk goes on with the next
        // cell.
        if (skip) return kParserOk;
        continue;
      }
      const TILE* tile = record.tile;
      if (!tile) continue;
      if (!tile->data) {
        record.data = record.pixel;  // one pixel of the tile's colour
        continue;
      }
      // The pointer handed out below carries no bounds of its own, so the whole cell has to lie
      // within the locked tile.
      if (record.x < tile->rect.left || record.x + width - 1 > tile->rect.right ||
          record.y < tile->rect.bottom || record.y + height - 1 > tile->rect.top) {
        return kParserCellOutsideTile;
      }
      // Row 0 of the tile's memory is its rect.bottom. For a 1-bit image, 11 columns into the tile
      // gives bit 11: one byte further, with a bit offset of 3.
      const std::int64_t bit = std::int64_t(record.x - tile->rect.left) * record.bits_per_pixel;
      record.data = tile->data + bit / 8 + std::int64_t(record.y - tile->rect.bottom) * tile->bytes_per_row;
      record.bit_offset = std::uint32_t(bit % 8);
    }
    // An answer other than kParserOk travels back up through Walk, which unlocks the tiles on the
    // way, and becomes the status of the parse.
    return callback_ ? std::uint32_t(callback_(this, &info)) : kParserOk;
  }

  std::atomic<std::uint32_t> references_{1};
  std::vector<Entry> entries_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  RIPTileParserCallback callback_ = nullptr;
  std::uintptr_t user_value_ = 0;
  std::uint32_t multithread_ = 1;
};

// On success the caller owns the parser's first reference and ends it with Release. On a failure
// after the argument check `*out` is null, and the unique_ptr deletes the parser without regard to
// its count.
std::uint32_t CreateTileParser(IRIPTileParser** out, std::uint32_t count) {
  if (!out || count == 0) return kParserBadArgument;
  *out = nullptr;
  std::unique_ptr<TileParser> parser = TryMakeUnique<TileParser>();
  if (!parser) return kParserNoMemory;
  std::uint32_t code = kParserOk;
  parser->SetImageCount(count, &code);
  if (code != kParserOk) return code;
  *out = parser.release();
  return kParserOk;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API uint32_t RIPCreateTileParser2(IRIPTileParser** parser, uint32_t count) {
  return rip::Door<uint32_t>(kParserNoMemory, [&] { return rip::CreateTileParser(parser, count); });
}
