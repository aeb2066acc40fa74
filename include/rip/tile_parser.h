/* The tile parser: several images placed over one region, walked together cell by cell along
 * the tile borders of every image, with a pointer straight into each image's locked tile for
 * each cell. The parser and the record handed to its callback are reference-counted objects
 * whose every operation answers an RIPRESULT. */
#ifndef RIP_TILE_PARSER_H
#define RIP_TILE_PARSER_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* The answer of every parser operation; a failing one hands a library status code back
 * through its optional out-parameter. */
typedef int32_t RIPRESULT;
#define RIP_S_OK ((RIPRESULT)0)
#define RIP_E_NOINTERFACE ((RIPRESULT)0x80004002u)
#define RIP_E_FAIL ((RIPRESULT)0x80004005u)

/* Status codes of the parser. */
RIP_ENUM(TILEPARSERSTATUS, uint32_t){
    kParserOk = 0, kParserCellOutsideTile = 2,   /* also a failed colour conversion or a failed half */
    kParserNoMemory = 5, kParserBadArgument = 6, /* also no entries, or an entry with an area callback */
};

/* A 16-byte interface identifier. */
typedef struct RIPIID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} RIPIID;

#ifdef __cplusplus
class IRIPTileParser;
class IRIPTileParserCallbackInfo;
#else
typedef struct IRIPTileParser IRIPTileParser;
typedef struct IRIPTileParserCallbackInfo IRIPTileParserCallbackInfo;
#endif

/* Called once per cell; answer 0 to go on, anything else stops the parse with that code. The
 * info object and its data pointers are valid during the call only. With two halves running
 * at once, the callback runs on two threads. */
typedef int32_t (*RIPTileParserCallback)(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info);
/* Given the nominal area of a cell in the entry's image, may enlarge or move `area`. */
typedef int32_t (*RIPTileAreaCallback)(const RRECT* nominal, uintptr_t user_value, RRECT* area);

/* A new parser for `count` images: 0 with *parser holding one reference, or a status code
 * (kParserBadArgument for a null pointer or a count of 0, kParserNoMemory). */
RIP_API uint32_t RIPCreateTileParser2(IRIPTileParser** parser, uint32_t count);

RIP_END_DECLS

#ifdef __cplusplus

inline constexpr RIPIID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr RIPIID kIID_IRIPTileParser = {0x00000002, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr RIPIID kIID_IRIPTileParserCallbackInfo = {
    0x00000003, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

class IUnknown {
 public:
  virtual RIPRESULT QueryInterface(const RIPIID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

/* Set the count once, the region's size, the callback and each entry; then Parse, as often
 * as wanted. Parse first narrows the region to what every image (moved by its offset) and
 * its clip rectangle cover, and keeps that narrowing: the offsets grow by the region's
 * lower-left corner and the size shrinks to it. */
class IRIPTileParser : public IUnknown {
 public:
  virtual RIPRESULT GetImageCount(uint32_t* count) = 0;
  virtual RIPRESULT SetImageCount(uint32_t count, uint32_t* status) = 0;
  virtual RIPRESULT GetWidth(int32_t* width) = 0;
  virtual RIPRESULT SetWidth(int32_t width) = 0;
  virtual RIPRESULT GetHeight(int32_t* height) = 0;
  virtual RIPRESULT SetHeight(int32_t height) = 0;
  virtual RIPRESULT GetCallback(RIPTileParserCallback* callback) = 0;
  virtual RIPRESULT SetCallback(RIPTileParserCallback callback) = 0;
  virtual RIPRESULT GetUserValue(uintptr_t* value) = 0;
  virtual RIPRESULT SetUserValue(uintptr_t value) = 0;
  virtual RIPRESULT GetMultithread(uint32_t* on) = 0;
  virtual RIPRESULT SetMultithread(uint32_t on) = 0;
  virtual RIPRESULT GetImage(uint32_t i, _rimage** image) = 0;
  virtual RIPRESULT SetImage(uint32_t i, _rimage* image) = 0;
  virtual RIPRESULT GetOffsetX(uint32_t i, int32_t* x) = 0; /* the region's left edge in the image */
  virtual RIPRESULT SetOffsetX(uint32_t i, int32_t x) = 0;
  virtual RIPRESULT GetOffsetY(uint32_t i, int32_t* y) = 0; /* the region's bottom edge in the image */
  virtual RIPRESULT SetOffsetY(uint32_t i, int32_t y) = 0;
  virtual RIPRESULT GetReadOnly(uint32_t i, uint32_t* on) = 0;
  virtual RIPRESULT SetReadOnly(uint32_t i, uint32_t on) = 0;
  virtual RIPRESULT GetColorSpecRead(uint32_t i, uint32_t* on) = 0; /* read-only solid tiles stay solid */
  virtual RIPRESULT SetColorSpecRead(uint32_t i, uint32_t on) = 0;
  virtual RIPRESULT GetPlaceholder(uint32_t i, uint32_t* on) = 0; /* an entry not walked gets all ones */
  virtual RIPRESULT SetPlaceholder(uint32_t i, uint32_t on) = 0;
  virtual RIPRESULT GetAreaCallback(uint32_t i, RIPTileAreaCallback* callback) = 0;
  virtual RIPRESULT SetAreaCallback(uint32_t i, RIPTileAreaCallback callback) = 0;
  virtual RIPRESULT GetClipArea(uint32_t i, uint32_t* on) = 0;
  virtual RIPRESULT SetClipArea(uint32_t i, uint32_t on) = 0;
  virtual RIPRESULT Parse(_tag_RS* render_state, uint32_t* status) = 0;

 protected:
  ~IRIPTileParser() = default;
};

/* What the callback learns of one cell: its size, and per entry where its first (bottom-left)
 * pixel lies. A one-colour tile read with colour-spec reads gives a pointer to one pixel of
 * its colour and 0 bytes per row. */
class IRIPTileParserCallbackInfo : public IUnknown {
 public:
  virtual RIPRESULT GetRenderState(_tag_RS** render_state) = 0;
  virtual RIPRESULT GetWidth(int32_t* width) = 0;
  virtual RIPRESULT GetHeight(int32_t* height) = 0;
  virtual RIPRESULT GetEntryCount(uint32_t* count) = 0;
  virtual RIPRESULT GetWorkerFlag(uint32_t* worker) = 0;
  virtual RIPRESULT GetData(uint32_t i, uint8_t** data) = 0;
  virtual RIPRESULT GetBitOffset(uint32_t i, uint32_t* bit) = 0;
  virtual RIPRESULT GetBytesPerRow(uint32_t i, uint32_t* bytes) = 0;
  virtual RIPRESULT GetPixelSize(uint32_t i, uint32_t* bits, uint32_t* bytes) = 0;
  virtual RIPRESULT GetX(uint32_t i, int32_t* x) = 0;
  virtual RIPRESULT GetY(uint32_t i, int32_t* y) = 0;
  virtual RIPRESULT GetTile(uint32_t i, TILE** tile) = 0;
  virtual RIPRESULT GetArea(uint32_t i, RRECT* area) = 0;

 protected:
  ~IRIPTileParserCallbackInfo() = default;
};

#endif /* __cplusplus */

#endif /* RIP_TILE_PARSER_H */
