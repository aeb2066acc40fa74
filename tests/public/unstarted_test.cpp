// Every export before start-up and after the last shutdown: it answers its failure value and
// touches nothing, neither the objects it is handed nor any buffer. The objects are made while
// the library runs, and compared once it runs again.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rip/rip.h"

namespace {

// Calls the library's exports while it is shut down and checks that they answer failure and write
// nothing. The test starts the library, fills a Kit with live objects, takes copies of their
// contents and shuts the library down. A table of lambdas then hands those objects and zeroed
// scratch storage to one export after another. ExportedNames reads the symbol table of the built
// library through Capture, so an export that is neither in the table nor listed as free of
// start-up fails the test. A second start lets the contents be compared and the objects freed.
std::string Capture(const std::string& command) {
  // pclose is the deleter, so the pipe is closed and the child process waited for on each way out.
  // unique_ptr does not call its deleter for a null pointer, so a failed popen needs no special
  // care.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // With no pipe the answer is empty text, the same as for a command that prints nothing.
  if (!pipe) return {};
  std::string out;
  // fgets takes at most 4095 characters at a time and adds the terminating zero. A longer line
  // arrives in pieces, which the loop joins again by appending them in order.
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

// The C names the built library exports.
std::set<std::string> ExportedNames() {
  // -D lists the dynamic symbols, the ones a host can link to, and --defined-only drops those the
  // library merely imports. RIP_LIBRARY_PATH is joined to the command as an adjacent string
  // literal, so the build must define it with its quotes; the shell then sees it unquoted.
  std::istringstream lines(Capture("nm -D --defined-only " RIP_LIBRARY_PATH));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    // nm prints address, type and name, so the name follows the last space: "0000000000001a40 T
    // RIPLine" gives "RIPLine". On a line without a space rfind gives npos, npos + 1 wraps to 0,
    // and the whole line is taken.
    const std::string name = line.substr(line.rfind(' ') + 1);
    // rfind with position 0 can match only at the start, so this is a prefix test. Mangled C++
    // names begin with _Z and are left out, which is why the members of CRasterizerContext get no
    // coverage check and have to be added to the table by hand.
    if (name.rfind("_Z", 0) != 0) names.insert(name);
  }
  return names;
}

// What the calls are handed: objects made while the library ran, and buffers of zeros.
struct Kit {
  // The Kit does not own its handles: it has no destructor, and the test frees each one at its
  // end, after the library has been started again.
  _rimage* image = nullptr;
  _tag_RS* rs = nullptr;
  RPALETTE* palette = nullptr;
  RMASK* mask = nullptr;
  // The display below is made on this device, so the device has to be created first and deleted
  // last.
  HDC device = nullptr;
  _RDISPLAY* display = nullptr;
  FILLMODE* fill = nullptr;
  SOFTBRUSH* brush = nullptr;
  CRasterizerContext* context = nullptr;
  // An output slot. RIPExtractColour and RIPAffineDistort2 get its address, and it must still be
  // null after they refuse.
  _rimage* no_image = nullptr;
  // The same kind of slot for RIPCreateTileParser2, which hands its object back through a pointer
  // and answers with a code.
  IRIPTileParser* no_parser = nullptr;
  // The fields run left, top, right, bottom, with top the larger y. The first rectangle lies well
  // inside the 64 x 48 image, so a call that did not refuse would have real pixels to work on. The
  // second is filled with 1 to 4, so that even a call that only clears its output is noticed.
  RRECT rect{2, 20, 30, 3}, rect_out{1, 2, 3, 4};
  // color is given its model, format and value in the test. color_out stays zero, and some calls
  // take it as an input bound and others as an output.
  CLR_COLORSPEC color{}, color_out{};
  // All eight lie inside the image, the largest coordinate being 30. The calls are told to use 4
  // or 8 of them, never more than there are.
  POINT points[8] = {{1, 1}, {30, 2}, {25, 30}, {3, 20}, {5, 5}, {9, 9}, {12, 4}, {2, 8}};
  POINT points_out[8] = {};
  DPOINT dpoints[8] = {};
  // The input is the identity. The output starts as a scaling by 2, so a call that wrote a default
  // identity or zeros would still be caught.
  MATRIX matrix{{1, 0, 0, 0, 1, 0}}, matrix_out{{2, 0, 0, 0, 2, 0}};
  SIZE size{4, 4};
  // An existing directory for RIPInitializeTileManager, which is given it for both of its path
  // arguments.
  const char* path = "/tmp";
  // 65536 zero bytes that stand for any record or buffer a call wants. The size leaves room for
  // the records laid over it, and the alignment of 16 suits their members.
  alignas(16) uint8_t storage[1 << 16] = {};
  // Points into this same object, so a copied Kit would still refer to the storage of the first
  // one. The Kits in this test are built in place and not copied.
  uint8_t* bytes = storage;
  template <class T>
  T* Scratch() {
    // Every call of Scratch gives the same address, so two scratch arguments of one export
    // overlap. That does no harm as long as the export refuses before it reads or writes them, and
    // any write lands where the test looks for it.
    return reinterpret_cast<T*>(storage);
  }
};

// The extent of the image, and of the mask too; the calls in the table mostly ask for 8 x 8 pixels
// at (8, 8), which lies inside.
constexpr int32_t kW = 64, kH = 48;

std::vector<uint8_t> Pixels(_rimage* image) {
  // A row of 64 RGB pixels is 192 bytes, so 48 rows need 9216. The added 4 * 48 = 192 bytes allow
  // for up to 4 bytes of padding in each row. Whatever the fetch leaves unwritten stays 0 in every
  // snapshot and so compares equal.
  std::vector<uint8_t> bytes(size_t(kW) * 3 * kH + 4 * kH);
  // RIPGetImageData is itself one of the calls that refuse while the library is down, so Pixels
  // can be used only before the shutdown and after the second start.
  EXPECT_EQ(RIPGetImageData(image, 0, 0, kW, kH, bytes.data()), 1);
  return bytes;
}

// Exports that compute from their arguments alone, or read and write the fields of a record
// they are handed: they need nothing the library makes at start-up.
const char* const kFreeOfTheLibrary[] = {
    "RIPSetDevRect",
    "RIPSetLogRect",
    "RIPSetDevRectFromImage",
    "RIPIsRRectEmpty",
    "RIPIsRRectEqual",
    "RIPOffsetRRect",
    "RIPInflateRRect",
    "RIPIntersectRRect",
    "RIPUnionRRect",
    "RIPSubtractRRect",
    "RIPMakeGoodRRect",
    "RIPRPtInRRect",
    "RIPRRectContainsRRect",
    "RIPGetBoundingRRect",
    "RIPSetMapMode",
    "RIPGetMapMode",
    "RIPSetContextMap",
    "RIPCopyMappingMode",
    "RIPSetLogOriginPoint",
    "RIPGetLogOriginPoint",
    "RIPSetDevOriginPoint",
    "RIPGetDevOriginPoint",
    "RIPLogPtToDevPt",
    "RIPDevPtToLogPt",
    "RIPLogToDevPoints",
    "RIPDevToLogPoints",
    "RIPLogHIntToDevInt",
    "RIPLogVIntToDevInt",
    "RIPDevHIntToLogInt",
    "RIPDevVIntToLogInt",
    "RIPLogRectToDevRect",
    "RIPDevRectToLogRect",
    "RIPLogPosSizeToDevRect",
    "RIPDevRectToLogPosSize",
    "RIPLogRectToLargestDevRect",
    "RIPDevRectToLargestLogRect",
    "RIPClipLineToRRect",
    "RIPMemcpy",
    "RIPMemset",
    "RIPGetBytesPerLine",
    "RIPGetRIMAGETileArrayAsVoidPtr",
    "RIPSetRIMAGETileArray",
    "RIPGetAlpha",
    "RIPGetMask",
    "RIPGetClipRectPtr",
    "RIPGetAlphaRectPtr",
    "RIPGetMaskRectPtr",
    "RIPGetClipRect",
    "RIPGetAlphaRect",
    "RIPGetMaskRect",
    "RIPAlphaPresent",
    "RIPMaskPresent",
    "RIPIsSingleTileImage",
    "RIPDoesImageOwnPalette",
    "RIPSetPaletteOwnership",
    "RIPSetXPelsPerKM",
    "RIPSetYPelsPerKM",
    "RIPGetNumPlanesFromType",
    "RIPGetTrueNumPlanesFromType",
    "RIPGetImageType",
    "RIPSetImageType",
    "RIPGetComprType",
    "RIPSetComprType",
    "RIPGetWidth",
    "RIPSetWidth",
    "RIPGetHeight",
    "RIPSetHeight",
    "RIPGetPlanes",
    "RIPSetPlanes",
    "RIPGetBitsPerPlane",
    "RIPSetBitsPerPlane",
    "RIPGetDataSize",
    "RIPSetDataSize",
    "RIPGetComprBufSize",
    "RIPSetComprBufSize",
    "RIPGetHRes",
    "RIPSetHRes",
    "RIPGetVRes",
    "RIPSetVRes",
    "RIPGetPalette",
    "RIPSetPalette",
    "RIPGetNumXTiles",
    "RIPSetNumXTiles",
    "RIPGetNumYTiles",
    "RIPSetNumYTiles",
    "RIPGetRIMAGETileWidth",
    "RIPSetRIMAGETileWidth",
    "RIPGetRIMAGETileHeight",
    "RIPSetRIMAGETileHeight",
    "RIPGetRIMAGEStartBuf",
    "RIPSetRIMAGEStartBuf",
    "RIPGetRIMAGEFlags",
    "RIPSetRIMAGEFlags",
    "RIPGetRLEMask",
    "RIPSetRLEMask",
    "RIPGetMemType",
    "RIPSetMemType",
    "RIPGetRIMAGEMinFloat",
    "RIPSetRIMAGEMinFloat",
    "RIPGetRIMAGEMaxFloat",
    "RIPSetRIMAGEMaxFloat",
    "RIPSetAppColorInfo",
    "RIPGetAppColorInfo",
    "RIPSetSoftBrush",
    "RIPGetSoftBrush",
    "RIPSetFillMode",
    "RIPGetFillMode",
    "RIPSetBackgroundClr",
    "RIPSetOutlineClr",
    "RIPGetBackgroundClr",
    "RIPGetOutlineClr",
    "RIPSetOpacity",
    "RIPGetOpacity",
    "RIPSetTransparency",
    "RIPGetTransparency",
    "RIPSetROP",
    "RIPGetROP",
    "RIPSetStretchMode",
    "RIPGetStretchMode",
    "RIPSetRenderType",
    "RIPSetDitherIntensity",
    "RIPSetCurrentPosition",
    "RIPGetCurrentPosition",
    "RIPGetColorModelForImageType",
    "RIPGetPixelFromColorSpec",
    "RIPSetColorSpecFromPixel",
    "RIPSetColorSpecFromPixelEx",
    "RIPCopyBWScanToBWScan",
    "RIPSetClipRect",
    "RIPSetMask",
    "RIPSetMaskRect",
    "RIPSetAlpha",
    "RIPSetAlphaRect",
    "RIPGetPaletteType",
    "RIPGetPaletteSize",
    "RIPSetPaletteEntry",
    "RIPGetPaletteEntry",
    "RIPGetImageDataPtr",
    "RIPSetDataPtr",
    "RIPSetBytesPerLine",
    "RIPSetFillColor",
    "RIPGetFillColor",
    "RIPGetFillColorPos",
    "RIPSetFillColorPos",
    "RIPSetFillMidpoint",
    "RIPGetTileGroupBBox",
    "RIPGetNumTilesInRegion",
    "RIPExpandRectToTileBoundaries",
    "RIPGetMaxBands",
    "RIPGetBand",
    "RIPIsTileLocked",
    "RIPGetTileDataPtr",
    "RIPIsTileManagerActive",
    "RIPTestDisplayImage",
    "RIPTestDisplayMask",
};

// Each call is handed the live objects, so that a call that did not refuse would change them
// or crash. The answers are the out-of-memory answers of each call.
TEST(Unstarted, EveryExportAnswersItsFailureAndTouchesNothing) {
  // The objects can be made only while the library runs: the creating calls in the table below all
  // answer null without it.
  ASSERT_EQ(RIPInitialize(), 1u);
  // The Kit carries 64 KiB of storage, so it is put on the heap and not on the stack.
  auto kit = std::make_unique<Kit>();
  Kit& k = *kit;
  // color was zeroed with the Kit, so model and format have to be set before any call can make
  // sense of it.
  k.color.model = kColorModelRgb;
  k.color.format = kColorSpecFormat;
  // A single byte other than zero makes the image's fill differ from black. Had the image been all
  // zeros, a call that cleared it would go unnoticed.
  k.color.components.bytes[1] = 200;
  // The first start-up object, filled with the colour just set. Most of the table works on it,
  // often as source and destination at once, which is harmless because no call may get that far.
  k.image = RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageOneBlock, &k.color, 0);
  k.rs = RIPCreateRS();
  k.palette = RIPCreatePalette(kPaletteDisplay, 0);
  k.mask = RIPCreateMask(kW, kH);
  // 40 x 30 pixels at 24 bits. The number of rows comes back as the bare 30 in both surface copies
  // further down, so the two have to be changed together.
  k.device = RIPCreateMemoryDevice(40, 30, 24, 72);
  // Without a device there is nothing to make a display on. Both handles are then null and the
  // joint check below stops the test.
  k.display = k.device ? RIPInitializeDisplayEx(k.device) : nullptr;
  k.fill = RIPCreateFillMode(kFillKindSolid, 16, 1, &k.color, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                             nullptr, kFillFourConnected);
  k.brush = RIPCreateSoftBrush(9, kBrushShapeEllipse, 100, 0, 50, 50, kBrushFalloffLinear, &k.color, nullptr);
  // The context draws on k.image, so a drawing member that did not refuse would show up in the
  // pixel comparison.
  k.context = CreateRC(k.image);
  // From here on the handles are used without a check, and the last entries of the table call
  // members through k.context. A null handle has to end the test now, before the library is shut
  // down.
  ASSERT_TRUE(k.image && k.rs && k.palette && k.mask && k.device && k.display && k.fill && k.brush &&
              k.context);
  k.rs->antialias_mode = kAntialiasPixel;  // the anti-aliased walks need the start-up's tables
  // A copy and not a pointer: the pixels must be compared after a shutdown and a new start.
  const std::vector<uint8_t> pixels = Pixels(k.image);
  // Taken after antialias_mode is set. Copied any earlier, it would differ from the live state at
  // the end though no export had touched it.
  const _tag_RS rs = *k.rs;
  // Three rows of eight: red, green and blue of the first eight palette entries. The flat array
  // lets one memcmp compare them all later.
  uint8_t entries[3][8];
  for (uint16_t i = 0; i < 8; ++i)
    RIPGetPaletteEntry(k.palette, &entries[0][i], &entries[1][i], &entries[2][i], i);
  // Filled in by RIPGetDeviceSurface on the next line and used as the length of one surface row.
  int32_t stride = 0;
  const uint8_t* surface = RIPGetDeviceSurface(k.device, &stride);
  // Copies stride * 30 bytes, the whole surface with any padding in its rows. The bytes are copied
  // out because the pointer is not relied on past the shutdown; it is fetched anew before the
  // comparison.
  const std::vector<uint8_t> device(surface, surface + size_t(stride) * 30);
  // An untouched second Kit, handed to no call, gives the expected value of the storage and of
  // each output field. make_unique zeroes the whole object, padding included, before the member
  // initialisers run, so the two Kits can be compared byte by byte.
  const auto before_buffers = std::make_unique<Kit>();
  // One shutdown for the one start above. The live objects are left undestroyed on purpose, since
  // the calls below need them.
  ASSERT_EQ(RIPShutdown(), 1u);
  // If an earlier test had started the library and not stopped it, the shutdown above would not be
  // the last one and the exports would still work. They would then really destroy and repaint the
  // objects, so the test stops here.
  ASSERT_EQ(RIPCreateRS(), nullptr) << "an earlier test left the library started";

  struct Walked {
    // Must be spelled exactly as the symbol is exported, because the coverage check below looks
    // for the names nm prints. The entries for CRasterizerContext are labels only.
    const char* name;
    // Returns true for the export's own failure value, which is not always 0: RIPCompress gives
    // -1, RIPResample 5, and MTGetCPUCount, RIPDestroyRS and RIPDestroyMask give 1. Exports that
    // return nothing answer true, and for them only the memory comparisons can fail. The lambdas
    // refer to k and run in the loop below, not while the table is being built.
    std::function<bool()> refused;
  };
  // clang-format off
  const Walked walked[] = {
      {"RIPFastBlit", [&] { return RIPFastBlit(k.image, 8, 8, 8, 8, k.image, 8, 8) == kFastBlitConversionFailed; }},
      {"RIPStretchBlitInContext", [&] { return RIPStretchBlitInContext(k.rs, k.image, 8, 8, 8, 8, &k.rect, k.image, 8, 8, 8, 8, &k.rect, 8) == 0; }},
      {"RIPBlitTransEx", [&] { return RIPBlitTransEx(k.rs, k.image, 8, 8, 8, 8, k.image, &k.rect, k.image, 8, 8, k.image, 8, 8) == 0; }},
      {"RIPBlitTrans", [&] { return RIPBlitTrans(k.rs, k.image, 8, 8, 8, 8, k.image, &k.rect, k.image, 8, 8, 8) == 0; }},
      {"RIPDrawSoftMask", [&] { return RIPDrawSoftMask(k.rs, k.image, 8, 8, 8, 8, k.image, 8, 8, &k.color) == 0; }},
      {"RIPDrawSoftMaskTrans", [&] { return RIPDrawSoftMaskTrans(k.rs, k.image, k.image, 8, 8, 8, 8, k.image, 8, 8, &k.color) == 0; }},
      {"RIPCreateSoftBrush", [&] { return RIPCreateSoftBrush(8, BRUSHSHAPE{}, 8, 8, 8, 8, BRUSHFALLOFF{}, &k.color, k.image) == nullptr; }},
      {"RIPDestroySoftBrush", [&] { return RIPDestroySoftBrush(k.brush) == 0; }},
      {"RIPSetSoftBrushColor", [&] { RIPSetSoftBrushColor(&k.color_out, k.brush, &k.color); return true; }},
      {"RIPGetSoftBrushColor", [&] { return RIPGetSoftBrushColor(&k.color_out, k.brush) == nullptr; }},
      {"RIPChangeSoftBrushSize", [&] { return RIPChangeSoftBrushSize(k.brush, 8) == 0; }},
      {"RIPFadeSoftBrush", [&] { return RIPFadeSoftBrush(k.brush, 1) == 0; }},
      {"RIPDrawSoftBrushAt", [&] { return RIPDrawSoftBrushAt(k.rs, k.image, 8, 8) == 0; }},
      {"RIPMapGrainyAASoftMaskValues", [&] { return RIPMapGrainyAASoftMaskValues(k.image, 8, k.image, 8, 8, k.image, 8, 8, 8, 8, k.Scratch<uint8_t>()) == 0; }},
      {"RIPCreateEffectBrush", [&] { return RIPCreateEffectBrush(8, BRUSHSHAPE{}, 8, 8, k.mask, k.bytes, nullptr) == nullptr; }},
      {"RIPDestroyEffectBrush", [&] { return RIPDestroyEffectBrush(k.Scratch<EFFECTBRUSH>()) == 0; }},
      {"RIPSetEffectBrush", [&] { return RIPSetEffectBrush(k.rs, k.Scratch<EFFECTBRUSH>()) == nullptr; }},
      {"RIPGetEffectBrush", [&] { return RIPGetEffectBrush(k.rs) == nullptr; }},
      {"RIPDrawEffectBrushAt", [&] { return RIPDrawEffectBrushAt(k.rs, k.image, 8, 8, k.rs, k.image, 8, 8) == 0; }},
      {"RIPConvertImageToImage", [&] { return RIPConvertImageToImage(k.rs, k.image, 8, 8, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPSetBWImgFromGrayImg", [&] { return RIPSetBWImgFromGrayImg(k.image, 8, 8, k.image, 8, 8, 8, 8, 8) == 0; }},
      {"RIPScroll", [&] { return RIPScroll(k.image, 8, 8) == 0; }},
      {"RIPFindEmptyCMYKChannels", [&] { return RIPFindEmptyCMYKChannels(k.image, &k.rect, k.Scratch<uint8_t>()) == 0; }},
      {"RIPSplitImage", [&] { return RIPSplitImage(k.rs, k.image, 8, 8, 8, 8, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPCombineImage", [&] { return RIPCombineImage(k.rs, k.image, 8, 8, 8, 8, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPDrawCoonsPatchFill", [&] { return RIPDrawCoonsPatchFill(k.rs, k.image, &k.rect, k.points, k.Scratch<uint8_t>(), &k.color, 8) == 0; }},
      {"RIPCoonsPatchHitTest", [&] { return RIPCoonsPatchHitTest(k.Scratch<double>(), k.Scratch<double>(), k.Scratch<int32_t>(), k.points, &k.size, k.points, k.Scratch<uint8_t>()) == 0; }},
      {"RIPCreateMemoryDevice", [&] { return RIPCreateMemoryDevice(8, 8, 8, 8) == nullptr; }},
      {"RIPDeleteDevice", [&] { RIPDeleteDevice(k.device); return true; }},
      {"RIPGetScreenDevice", [&] { return RIPGetScreenDevice() == nullptr; }},
      {"RIPGetDeviceSurface", [&] { return RIPGetDeviceSurface(k.device, k.Scratch<int32_t>()) == nullptr; }},
      {"RIPGetDeviceSize", [&] { return RIPGetDeviceSize(k.device, k.Scratch<int32_t>(), k.Scratch<int32_t>(), k.Scratch<int32_t>()) == 0; }},
      {"RIPGetDevicePixelColor", [&] { return RIPGetDevicePixelColor(k.device, 8, 8) == 0; }},
      {"RIPGetDeviceColorTable", [&] { return RIPGetDeviceColorTable(k.device, k.Scratch<uint8_t>(), 8) == 0; }},
      {"RIPPaintWithBrush", [&] { return RIPPaintWithBrush(k.device, nullptr, 8, 8, 8, 8) == 0; }},
      {"RIPDeleteBrush", [&] { RIPDeleteBrush(nullptr); return true; }},
      {"RIPGetBrushKind", [&] { return RIPGetBrushKind(nullptr, k.Scratch<uint32_t>()) == 0; }},
      {"RIPCreateImageFromDIB", [&] { return RIPCreateImageFromDIB(k.Scratch<uint8_t>(), 8) == nullptr; }},
      {"RIPCreateImagePtrToDIB", [&] { return RIPCreateImagePtrToDIB(k.Scratch<uint8_t>(), 8) == nullptr; }},
      {"RIPCreateImageFromDIB_New", [&] { return RIPCreateImageFromDIB_New(k.Scratch<uint8_t>(), 8) == nullptr; }},
      {"RIPCopyDIBtoImage", [&] { return RIPCopyDIBtoImage(k.rs, k.image, k.Scratch<uint8_t>(), 8) == 0; }},
      {"RIPCopyImagetoDIB", [&] { return RIPCopyImagetoDIB(k.rs, k.Scratch<uint8_t>(), 8, k.image) == 0; }},
      {"RIPInitializeDisplayEx", [&] { return RIPInitializeDisplayEx(k.device) == nullptr; }},
      {"RIPInitializeDisplay", [&] { return RIPInitializeDisplay() == nullptr; }},
      {"RIPShutdownDisplay", [&] { return RIPShutdownDisplay(k.display) == 0; }},
      {"RIPSetRenderMode", [&] { return RIPSetRenderMode(k.display, 8) == 0; }},
      {"RIPGetRenderMode", [&] { return RIPGetRenderMode(k.display) == 0; }},
      {"RIPGetDitherRenderMode", [&] { return RIPGetDitherRenderMode(k.Scratch<DITHERRENDERMODE>()) == 0; }},
      {"RIPSetCheckerboardColors", [&] { RIPSetCheckerboardColors(k.display, &k.color, &k.color); return true; }},
      {"RIPSetWindowsDither", [&] { return RIPSetWindowsDither(k.display, 8) == 0; }},
      {"RIPGetWindowsDither", [&] { return RIPGetWindowsDither(k.display) == 0; }},
      {"RIPIsDisplayPaletted", [&] { return RIPIsDisplayPaletted(k.display) == 0; }},
      {"RIPGetCurrentPalette", [&] { return RIPGetCurrentPalette(k.display) == nullptr; }},
      {"RIPRealizePalette", [&] { return RIPRealizePalette(k.display, k.device, nullptr) == 0; }},
      {"RIPSelectPaletteInDC", [&] { return RIPSelectPaletteInDC(k.display, k.device) == nullptr; }},
      {"RIPResetPalette", [&] { RIPResetPalette(k.display); return true; }},
      {"RIPSetAlternatePalette", [&] { return RIPSetAlternatePalette(k.display, k.palette, 8, nullptr, 8) == 0; }},
      {"RIPDisplay", [&] { return RIPDisplay(k.rs, k.display, k.device, k.image, k.image, &k.rect, &k.rect, &k.rect) == 0; }},
      {"RIPDisplayImageRectEx", [&] { return RIPDisplayImageRectEx(k.display, k.device, k.image, &k.rect, &k.rect, k.rs) == 0; }},
      {"RIPDisplayImageRect", [&] { return RIPDisplayImageRect(k.display, k.device, k.image, &k.rect, &k.rect) == 0; }},
      {"RIPCalcDispContext", [&] { RIPCalcDispContext(k.rs, k.Scratch<DISPCONTEXT>(), &k.rect); return true; }},
      {"RIPDispLogRectToDevRect", [&] { return RIPDispLogRectToDevRect(k.Scratch<DISPCONTEXT>(), &k.rect_out, &k.rect) == 0; }},
      {"RIPCheckerBoard", [&] { return RIPCheckerBoard(k.image, 8, 8, 8, 8, 8, 8, &k.color, &k.color, nullptr) == 0; }},
      {"RIPCheckerBoardEx", [&] { return RIPCheckerBoardEx(k.image, k.image, &k.rect, 8, 8, 8, 8, 8, 8, &k.color, &k.color, nullptr) == 0; }},
      {"RIPCreateDitherBrush", [&] { return RIPCreateDitherBrush(k.display, k.device, &k.color, 8, nullptr) == nullptr; }},
      {"RIPDisplayToImage", [&] { return RIPDisplayToImage(k.rs, k.display, k.image, 8, 8, 8, 8, &k.rect, k.image, &k.rect, 8) == 0; }},
      {"RIPSolidRectangle", [&] { return RIPSolidRectangle(k.rs, k.image, 8, 8, 8, 8, &k.color) == 0; }},
      {"RIPFastSolidRect", [&] { return RIPFastSolidRect(k.rs, k.image, &k.rect, &k.color) == 0; }},
      {"RIPPolygon", [&] { return RIPPolygon(k.rs, k.image, k.points, 8) == 0; }},
      {"RIPPolyPolygon", [&] { return RIPPolyPolygon(k.rs, k.image, k.points, k.Scratch<int32_t>(), 8) == 0; }},
      {"RIPLine", [&] { return RIPLine(k.rs, k.image, k.points, k.points) == 0; }},
      {"RIPLineTo", [&] { return RIPLineTo(k.rs, k.image, k.points) == 0; }},
      {"RIPPolyLine", [&] { return RIPPolyLine(k.rs, k.image, k.points, 8) == 0; }},
      {"RIPRectangle", [&] { return RIPRectangle(k.rs, k.image, k.points, 8, 8) == 0; }},
      {"RIPHistogram", [&] { return RIPHistogram(k.image, k.rect, k.image, k.rect, k.image, k.rect, k.Scratch<HISTOGRAM>(), k.Scratch<uint32_t>()) == 0; }},
      {"RIPHistogramEx", [&] { return RIPHistogramEx(k.image, k.rect, k.image, k.rect, k.image, k.rect, k.Scratch<HISTOGRAM>(), k.Scratch<uint32_t>(), 8) == 0; }},
      {"RIPHistogramHSB", [&] { return RIPHistogramHSB(k.image, k.rect, k.image, k.rect, k.image, k.rect, k.Scratch<HISTOGRAM>(), k.Scratch<uint32_t>(), nullptr) == 0; }},
      {"RIPHistogramLAB", [&] { return RIPHistogramLAB(k.image, k.rect, k.image, k.rect, k.image, k.rect, k.Scratch<HISTOGRAM>(), k.Scratch<uint32_t>()) == 0; }},
      {"RIPCompositeImages", [&] { return RIPCompositeImages(k.rs, k.image, 8, 8, k.image, 8, 8, k.image, 8, 8, k.image, 8, 8, 8, 8, PORTERDUFFOP{}) == kEffectNoMemory; }},
      {"RIPObjectMatte", [&] { return RIPObjectMatte(k.image, k.image, 8) == 0; }},
      {"RIPDefringe", [&] { return RIPDefringe(k.image, k.mask, 8) == 0; }},
      {"RIPSetBWFromGrayWithHalftone", [&] { return RIPSetBWFromGrayWithHalftone(k.image, 8, 8, k.image, 8, 8, 8, 8, HALFTONESCREEN{}, 8, 8) == 0; }},
      {"RIPExtractColour", [&] { return RIPExtractColour(k.rs, k.image, &k.rect, &k.no_image, &k.rect_out, &k.color, 8) == kEffectNoMemory; }},
      {"RIPTintImageWithGRAYImage", [&] { return RIPTintImageWithGRAYImage(k.rs, k.image, 8, 8, k.image, 8, 8, 8, 8, &k.color, 8, 8) == 0; }},
      {"RIPTintInPlace", [&] { return RIPTintInPlace(k.image, 8) == 0; }},
      {"RIPCreateFillMode", [&] { return RIPCreateFillMode(FILLKIND{}, 8, 8, &k.color, k.Scratch<uint32_t>(), &k.color, &k.color, 8, 8, 8, 8, k.image, nullptr, FILLCONNECTIVITY{}) == nullptr; }},
      {"RIPChangeFillMode", [&] { return RIPChangeFillMode(k.fill, FILLKIND{}, 8, 8, &k.color, k.Scratch<uint32_t>(), &k.color, &k.color, 8, 8, 8, 8, k.image, nullptr, FILLCONNECTIVITY{}) == 0; }},
      {"RIPDuplicateFillMode", [&] { return RIPDuplicateFillMode(k.fill) == nullptr; }},
      {"RIPDestroyFillMode", [&] { return RIPDestroyFillMode(k.fill) == 1; }},
      {"RIPDrawFill", [&] { return RIPDrawFill(k.rs, k.image, &k.rect, &k.rect, k.points, k.Scratch<double>(), k.Scratch<double>(), k.Scratch<double>()) == 0; }},
      {"RIPImageFill", [&] { return RIPImageFill(k.rs, k.image) == 0; }},
      {"RIPFastFountainFill", [&] { return RIPFastFountainFill(k.rs, k.Scratch<QDV_FOUNTAINFILL>(), k.image, &k.rect, &k.rect, 8, nullptr) == 0; }},
      {"RIPFillWithBWImage", [&] { return RIPFillWithBWImage(k.rs, k.image, k.image, k.points, &k.rect) == 0; }},
      {"RIPFillWithMask", [&] { return RIPFillWithMask(k.rs, k.image, k.mask, k.image, k.points, &k.rect) == 0; }},
      {"RIPCalculateTransform", [&] { return RIPCalculateTransform(&k.matrix_out, k.rs, k.points, k.points, k.points, 8, 8, 8, 8) == 0; }},
      {"RIPCreateBWFloodMask", [&] { return RIPCreateBWFloodMask(k.rs, k.image, k.fill, 8, 8, k.Scratch<int32_t>()) == nullptr; }},
      {"RIPCreateAntialiasFloodMask", [&] { return RIPCreateAntialiasFloodMask(k.rs, k.image, k.fill, 8, 8, k.Scratch<int32_t>()) == nullptr; }},
      {"RIPFloodFill", [&] { return RIPFloodFill(k.rs, k.image, k.points) == 0; }},
      {"RIPBitmapFillInit", [&] { return RIPBitmapFillInit(k.rs, k.image, &k.rect, &k.matrix, k.Scratch<double>(), 8) == nullptr; }},
      {"RIPDrawBitmapFillChunk", [&] { return RIPDrawBitmapFillChunk(k.rs, k.image, &k.rect, k.points, k.Scratch<BITMAPFILLCONTEXT>()) == 0; }},
      {"RIPBitmapFillCleanup", [&] { RIPBitmapFillCleanup(k.Scratch<BITMAPFILLCONTEXT>()); return true; }},
      {"RIPDrawBitmapFill", [&] { return RIPDrawBitmapFill(k.rs, k.image, &k.rect, k.image, &k.matrix, k.Scratch<double>(), 8) == 0; }},
      {"RIPGetPluginData", [&] { return RIPGetPluginData(k.Scratch<uint8_t>(), 8, 8, 8, k.image, &k.rect, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPSetPluginData", [&] { return RIPSetPluginData(k.Scratch<uint8_t>(), 8, 8, 8, k.image, &k.rect, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPWriteInterleavedBuffer", [&] { return RIPWriteInterleavedBuffer(k.Scratch<uint8_t>(), 8, 8, 8, 8, k.image, k.image, 8, 8, &k.rect, 8) == 0; }},
      {"RIPReadInterleavedBuffer", [&] { return RIPReadInterleavedBuffer(k.image, &k.rect, k.image, k.Scratch<uint8_t>(), 8, 8, 8, 8, 8, 8, 8) == 0; }},
      {"RIPCreateImageHeader", [&] { return RIPCreateImageHeader(IMAGETYPE{}, 8, 8, 8, 8, k.Scratch<uint8_t>()) == nullptr; }},
      {"RIPCreatePalettedImageHeader", [&] { return RIPCreatePalettedImageHeader(k.palette, 8, 8, 8, 8, 8, 8, k.Scratch<uint8_t>()) == nullptr; }},
      {"RIPCreateImageEx2", [&] { return RIPCreateImageEx2(IMAGETYPE{}, 8, 8, 8, 8, IMAGESTORAGE{}, &k.color, 8, nullptr) == nullptr; }},
      {"RIPCreateImageEx", [&] { return RIPCreateImageEx(IMAGETYPE{}, 8, 8, 8, 8, IMAGESTORAGE{}, &k.color, 8) == nullptr; }},
      {"RIPCreatePalettedImageEx2", [&] { return RIPCreatePalettedImageEx2(k.palette, 8, 8, 8, 8, 8, 8, IMAGESTORAGE{}, &k.color, 8, nullptr) == nullptr; }},
      {"RIPCreatePalettedImageEx", [&] { return RIPCreatePalettedImageEx(k.palette, 8, 8, 8, 8, 8, 8, IMAGESTORAGE{}, &k.color, 8) == nullptr; }},
      {"RIPCreateCompatibleImageEx", [&] { return RIPCreateCompatibleImageEx(k.image, 8, 8, IMAGESTORAGE{}, &k.color, 8, nullptr) == nullptr; }},
      {"RIPDestroyImage", [&] { return RIPDestroyImage(k.image) == 0; }},
      {"RIPDuplicateImageHeader", [&] { return RIPDuplicateImageHeader(k.image) == nullptr; }},
      {"RIPDuplicateImage", [&] { return RIPDuplicateImage(k.image) == nullptr; }},
      {"RIPGetImageData", [&] { return RIPGetImageData(k.image, 8, 8, 8, 8, k.Scratch<uint8_t>()) == 0; }},
      {"RIPGetImageDataEx", [&] { return RIPGetImageDataEx(k.image, 8, 8, 8, 8, 8, k.Scratch<uint8_t>()) == 0; }},
      {"RIPSetImageData", [&] { return RIPSetImageData(k.image, 8, 8, 8, 8, 8, k.Scratch<uint8_t>(), 8) == 0; }},
      {"RIPGetImageDataChannel", [&] { return RIPGetImageDataChannel(k.image, 8, 8, 8, 8, k.Scratch<uint8_t>(), 8, 8) == 0; }},
      {"RIPSetImageDataChannel", [&] { return RIPSetImageDataChannel(k.image, 8, 8, 8, 8, 8, k.Scratch<uint8_t>(), 8, 8) == 0; }},
      {"RIPReplaceImageBuffer", [&] { return RIPReplaceImageBuffer(k.image, k.Scratch<uint8_t>(), 8) == nullptr; }},
      {"RIPClearImage", [&] { return RIPClearImage(k.rs, k.image, &k.color) == 0; }},
      {"RIPMemsetData", [&] { return RIPMemsetData(k.image, 8) == 0; }},
      {"RIPCreateMask", [&] { return RIPCreateMask(8, 8) == nullptr; }},
      {"RIPClearMask", [&] { return RIPClearMask(k.mask) == 0; }},
      {"RIPIsMaskPixelON", [&] { return RIPIsMaskPixelON(k.mask, 8, 8) == 0; }},
      {"RIPGetMaskBBox", [&] { return RIPGetMaskBBox(&k.rect_out, k.mask) == 0; }},
      {"RIPMergeMask", [&] { return RIPMergeMask(k.mask, 8, 8, 8, 8, k.mask, 8, 8, 8) == 0; }},
      {"RIPCreateMaskFromImage", [&] { return RIPCreateMaskFromImage(k.image) == nullptr; }},
      {"RIPCreateMaskFromBWImage", [&] { return RIPCreateMaskFromBWImage(k.image) == nullptr; }},
      {"RIPCreateBWImageFromMask", [&] { return RIPCreateBWImageFromMask(k.mask) == nullptr; }},
      {"RIPGetBWImageBoundingRect", [&] { return RIPGetBWImageBoundingRect(&k.rect_out, k.image) == 0; }},
      {"RIPStencilArea", [&] { return RIPStencilArea(k.rs, k.image, 8, 8, 8, 8, k.image, 8, 8, &k.color, 8) == 0; }},
      {"RIPEncodeMask", [&] { return RIPEncodeMask(k.mask, &k.rect, k.image, 8, 8) == 0; }},
      {"RIPCreateColorMask", [&] { return RIPCreateColorMask(k.rs, k.image, &k.color_out, &k.color_out, 8, 8) == nullptr; }},
      {"RIPGenerateColorTolerance", [&] { return RIPGenerateColorTolerance(k.image, k.mask, k.rs, k.Scratch<COLORTOLERANCE>()) == 0; }},
      {"RIPCreateSimilarColorMask", [&] { return RIPCreateSimilarColorMask(k.rs, k.image, k.Scratch<COLORTOLERANCE>()) == nullptr; }},
      {"RIPGrowSimilarColorMask", [&] { return RIPGrowSimilarColorMask(k.rs, k.image, k.mask) == 0; }},
      {"RIPSetChromaSoftMask", [&] { return RIPSetChromaSoftMask(k.rs, k.image, k.image, &k.color_out, &k.color_out, &k.color_out, 8, 8, 8, CHROMAMODE{}) == 0; }},
      {"RIPSetValueToSoftMask", [&] { return RIPSetValueToSoftMask(k.image, 8) == 0; }},
      {"RIPSetSoftMaskRect", [&] { return RIPSetSoftMaskRect(k.image, 8, 8, 8, 8, 8) == 0; }},
      {"RIPSetMaskToSoftMask", [&] { return RIPSetMaskToSoftMask(k.image, k.mask, 8, 8, 8, 8, 8, 8) == 0; }},
      {"RIPCreateSoftMaskFromMask", [&] { return RIPCreateSoftMaskFromMask(k.mask, 8) == nullptr; }},
      {"RIPSoftMaskThreshold", [&] { return RIPSoftMaskThreshold(k.rs, k.image, 8, 8, 8, 8, 8) == 0; }},
      {"RIPMultSoftMaskEx", [&] { return RIPMultSoftMaskEx(k.rs, k.image, 8, 8, k.image, 8, 8, 8, 8, 8) == 0; }},
      {"RIPIsSoftMaskPixelON", [&] { return RIPIsSoftMaskPixelON(k.image, 8, 8, 8) == 0; }},
      {"RIPGetSoftMaskBBox", [&] { return RIPGetSoftMaskBBox(&k.rect_out, k.image) == 0; }},
      {"RIPCreateMaskFromSoftMask", [&] { return RIPCreateMaskFromSoftMask(k.image, &k.rect, 8) == nullptr; }},
      {"RIPDoSoftmasksIntersect", [&] { return RIPDoSoftmasksIntersect(k.image, &k.rect, k.image, &k.rect, &k.rect) == 0; }},
      {"RIPAntialiasMask", [&] { return RIPAntialiasMask(k.bytes, k.image, k.mask, k.image, 8, 8, 8, 8, 8) == 0; }},
      {"RIPEncodeSoftMask", [&] { return RIPEncodeSoftMask(k.image, &k.rect) == 0; }},
      {"RIPSetSoftMaskEncoding", [&] { return RIPSetSoftMaskEncoding(k.image, k.Scratch<RLEMASK>()) == nullptr; }},
      {"RIPFreeSoftMaskEncoding", [&] { return RIPFreeSoftMaskEncoding(k.image, k.Scratch<RLEMASK>()) == 0; }},
      {"RIPDestroyMask", [&] { return RIPDestroyMask(k.mask) == 1; }},
      {"RIPDuplicateMask", [&] { return RIPDuplicateMask(k.mask) == nullptr; }},
      {"RIPInvertMask", [&] { return RIPInvertMask(k.mask) == 0; }},
      {"RIPFeatherSoftMask", [&] { return RIPFeatherSoftMask(k.rs, k.image, 8, FEATHERMODE{}, FEATHERKIND{}, 8, &k.rect) == 0; }},
      {"RIPCreateBorderSoftMask", [&] { return RIPCreateBorderSoftMask(k.rs, k.image, k.mask, 8, FEATHERKIND{}) == 0; }},
      {"RIPExpandSoftMaskBorder", [&] { return RIPExpandSoftMaskBorder(k.rs, k.image, 8) == 0; }},
      {"RIPReduceSoftMaskBorder", [&] { return RIPReduceSoftMaskBorder(k.rs, k.image, 8) == 0; }},
      {"RIPAverageSoftMask", [&] { return RIPAverageSoftMask(k.rs, k.image, 8) == 0; }},
      {"RIPSmoothSoftMask", [&] { return RIPSmoothSoftMask(k.rs, k.image, 8) == 0; }},
      {"RIPRemoveSoftMaskHoles", [&] { return RIPRemoveSoftMaskHoles(k.rs, k.image, 8) == 0; }},
      {"RIPConstructDifferenceSoftmask", [&] { return RIPConstructDifferenceSoftmask(k.image, 8, 8, k.image, 8, 8, 8, 8) == nullptr; }},
      {"RIPCreateRangedMergeSoftmask", [&] { return RIPCreateRangedMergeSoftmask(k.rs, k.image, 8, 8, 8, 8, k.image, 8, 8, k.image, 8, 8, k.Scratch<MERGERANGE>()) == nullptr; }},
      {"RIPEdgeDetectBWImage", [&] { return RIPEdgeDetectBWImage(k.image, k.image, &k.rect, k.points, 8) == 0; }},
      {"RIPThickenEdgeImage", [&] { return RIPThickenEdgeImage(k.image, k.image) == 0; }},
      {"RIPCreatePalette", [&] { return RIPCreatePalette(PALETTETYPE{}, 8) == nullptr; }},
      {"RIPDestroyPalette", [&] { return RIPDestroyPalette(k.palette) == 1; }},
      {"RIPDuplicatePalette", [&] { return RIPDuplicatePalette(k.palette) == nullptr; }},
      {"RIPDeterminePaletteType", [&] { return RIPDeterminePaletteType(k.palette) == 0; }},
      {"RIPGetNearestPalIndex", [&] { return RIPGetNearestPalIndex(k.palette, 8, 8, 8) == 0; }},
      {"RIPGetNearestPalColor", [&] { return RIPGetNearestPalColor(k.palette, k.bytes, k.bytes) == 0; }},
      {"RIPCreatePalLookup", [&] { return RIPCreatePalLookup(k.palette, PALETTELOOKUPKIND{}) == 0; }},
      {"RIPDestroyPalLookup", [&] { return RIPDestroyPalLookup(k.palette) == 0; }},
      {"RIPResetPalLookup", [&] { return RIPResetPalLookup(k.palette) == 0; }},
      {"RIPGetOptimizedPaletteCallBack", [&] { return RIPGetOptimizedPaletteCallBack(k.Scratch<PALETTESOURCE>(), 8, 8) == nullptr; }},
      {"RIPGetOptimizedPaletteRImage", [&] { return RIPGetOptimizedPaletteRImage(k.image, 8, 8) == nullptr; }},
      {"RIPGetWeighedPaletteRImage", [&] { return RIPGetWeighedPaletteRImage(k.image, 8, 8, 8, &k.color, 8, 8, 8, 8, k.Scratch<PALETTEIMAGENODE>(), 8, nullptr) == nullptr; }},
      {"RIPConvertCLRToImageType", [&] { return RIPConvertCLRToImageType(nullptr, &k.color_out, k.image, &k.color) == 0; }},
      {"RIPGetPixel", [&] { return RIPGetPixel(&k.color_out, k.rs, k.image) == 0; }},
      {"RIPGetPixelAt", [&] { return RIPGetPixelAt(&k.color_out, k.rs, k.image, 8, 8) == 0; }},
      {"RIPSetPixel", [&] { return RIPSetPixel(k.rs, k.image, &k.color) == 0; }},
      {"RIPSetPixelAt", [&] { return RIPSetPixelAt(k.rs, k.image, &k.color, 8, 8) == 0; }},
      {"RIPGetImageBBox", [&] { return RIPGetImageBBox(k.image, &k.rect_out, 8, 8, 8, 8, &k.color, &k.color) == 0; }},
      {"CreateRC", [&] { return CreateRC(k.image) == nullptr; }},
      {"DeleteRC", [&] { DeleteRC(k.context); return true; }},
      {"RIPCreateRS", [&] { return RIPCreateRS() == nullptr; }},
      {"RIPCreateRSEx", [&] { return RIPCreateRSEx(nullptr) == nullptr; }},
      {"RIPDestroyRS", [&] { return RIPDestroyRS(k.rs) == 1; }},
      {"RIPResample", [&] { return RIPResample(k.rs, k.image, &k.rect, &k.rect, k.image, &k.rect, k.image, &k.rect, k.image, &k.rect, 8, 8) == 5; }},
      {"RIPScanlineROP", [&] { return RIPScanlineROP(k.rs, k.image, 8, 8, 8, 8, k.mask, &k.rect, k.image, &k.rect, &k.color, 8) == 0; }},
      {"RIPScanTrans", [&] { return RIPScanTrans(k.rs, k.image, k.image, &k.rect, 8, 8, 8, 8, k.mask, &k.rect, k.image, &k.rect, &k.color, 8) == 0; }},
      {"RIPEllipse", [&] { return RIPEllipse(k.rs, k.image, 8, 8) == 0; }},
      {"RIPEllipseThick", [&] { return RIPEllipseThick(k.rs, k.image, 8, 8, &k.color, 8) == 0; }},
      {"RIPArc", [&] { return RIPArc(k.rs, k.image, 8, 8, 8, 8) == 0; }},
      {"RIPRoundRectangle", [&] { return RIPRoundRectangle(k.rs, k.image, k.points, 8, 8, 8, 8) == 0; }},
      {"RIPBezier", [&] { return RIPBezier(k.rs, k.image, k.points, k.points, k.points, k.points) == 0; }},
      {"RIPBezierTo", [&] { return RIPBezierTo(k.rs, k.image, k.points, k.points, k.points) == 0; }},
      {"RIPBezierToDevRCurve", [&] { return RIPBezierToDevRCurve(k.Scratch<DEVRCURVE>(), k.points, k.points, k.points, k.points, 8) == 0; }},
      {"RIPCreateDevRCurve", [&] { return RIPCreateDevRCurve(8) == nullptr; }},
      {"RIPAddDevRCurvePoint", [&] { return RIPAddDevRCurvePoint(k.Scratch<DEVRCURVE>(), k.points, 8) == 0; }},
      {"RIPDestroyDevRCurve", [&] { return RIPDestroyDevRCurve(k.Scratch<DEVRCURVE>()) == 0; }},
      {"RIPCurve", [&] { return RIPCurve(k.rs, k.image, k.Scratch<DEVRCURVE>()) == 0; }},
      {"RIPThickPolyline", [&] { return RIPThickPolyline(k.rs, k.image, k.points, 8, 8, 8) == 0; }},
      {"RIPThickLine", [&] { return RIPThickLine(k.rs, k.image, k.points, k.points, 8) == 0; }},
      {"RIPPointedPolyBBox", [&] { return RIPPointedPolyBBox(&k.rect_out, k.points, 8, 8, 8) == 0; }},
      {"RIPDrawImageToPath", [&] { return RIPDrawImageToPath(k.rs, k.image, k.image, k.image, k.image, k.points, 8, 8, 8, &k.rect, &k.rect) == kImagePathNoMemory; }},
      {"MTRunTasks", [&] { return MTRunTasks(8, nullptr, k.bytes, nullptr, k.bytes, k.Scratch<uint32_t>(), 8, nullptr) == kTaskNoPool; }},
      {"MTAbortTasks", [&] { MTAbortTasks(k.Scratch<MTTASKFNDATA>()); return true; }},
      {"MTGetAppColorInfo", [&] { return MTGetAppColorInfo(k.Scratch<MTTASKFNDATA>()) == nullptr; }},
      {"MTSetThreadLimit", [&] { return MTSetThreadLimit(8, MTTHREADMODE{}) == kTaskNoPool; }},
      {"MTGetCPUCount", [&] { return MTGetCPUCount() == 1; }},
      {"RIPCreateTileParser2", [&] { return RIPCreateTileParser2(&k.no_parser, 8) == kParserNoMemory; }},
      {"RIPInitializeTileManager", [&] { return RIPInitializeTileManager(8, 8, 8, 8, 8, k.path, k.path, nullptr) == 0; }},
      {"RIPShutdownTileManager", [&] { return RIPShutdownTileManager() == 1; }},
      {"RIPGetMemAllocated", [&] { return RIPGetMemAllocated() == 0; }},
      {"RIPGetMemUsed", [&] { return RIPGetMemUsed(k.image, 8) == 0; }},
      {"RIPGetFreeVMBytes", [&] { return RIPGetFreeVMBytes() == 0; }},
      {"RIPGetFreeVMDiskBytes", [&] { return RIPGetFreeVMDiskBytes() == 0; }},
      {"RIPCompactMemory", [&] { return RIPCompactMemory() == 0; }},
      {"RIPLockTile", [&] { return RIPLockTile(k.Scratch<TILE>()) == 0; }},
      {"RIPLockTileForRead", [&] { return RIPLockTileForRead(k.Scratch<TILE>()) == 0; }},
      {"RIPLockTileForColorSpecRead", [&] { return RIPLockTileForColorSpecRead(k.Scratch<TILE>()) == 0; }},
      {"RIPLockTileForColorSpecWrite", [&] { return RIPLockTileForColorSpecWrite(k.Scratch<TILE>()) == 0; }},
      {"RIPTileLock", [&] { return RIPTileLock(k.Scratch<TILE>(), TILELOCKMODE{}) == 0; }},
      {"RIPUnlockTile", [&] { return RIPUnlockTile(k.Scratch<TILE>()) == 0; }},
      {"RIPGetTileColor", [&] { return RIPGetTileColor(k.Scratch<TILE>()) == nullptr; }},
      {"RIPSetTileColor", [&] { return RIPSetTileColor(k.Scratch<TILE>(), &k.color) == 0; }},
      {"RIPTouchAllNotLoadedTiles", [&] { return RIPTouchAllNotLoadedTiles(k.image) == 0; }},
      {"RIPGetCompressedTileData", [&] { return RIPGetCompressedTileData(k.Scratch<TILE>(), k.Scratch<uint8_t>(), k.Scratch<uint32_t>()) == 0; }},
      {"RIPCreateTileParser", [&] { return RIPCreateTileParser() == nullptr; }},
      {"RIPDestroyTileParser", [&] { RIPDestroyTileParser(k.Scratch<TILEREGION>()); return true; }},
      {"RIPInitTileRegion", [&] { return RIPInitTileRegion(k.Scratch<TILEREGION>(), k.image, &k.rect, 8, TILEWALKORDER{}) == nullptr; }},
      {"RIPGetNextTileGroup", [&] { return RIPGetNextTileGroup(k.Scratch<TILEREGION>()) == nullptr; }},
      {"RIPInitTopToBottomTraversal", [&] { return RIPInitTopToBottomTraversal(k.Scratch<TILEREGION>()) == nullptr; }},
      {"RIPGetNextTileGroupTopToBottom", [&] { return RIPGetNextTileGroupTopToBottom(k.Scratch<TILEREGION>()) == nullptr; }},
      {"RIPUninitTileRegion", [&] { return RIPUninitTileRegion(k.Scratch<TILEREGION>()) == 0; }},
      {"RIPTILECopyFromTiles", [&] { return RIPTILECopyFromTiles(k.Scratch<uint8_t>(), 8, 8, 8, k.image) == 0; }},
      {"RIPCompressionInit", [&] { return RIPCompressionInit() == nullptr; }},
      {"RIPCompressionTerm", [&] { RIPCompressionTerm(k.Scratch<COMPRESSIONCONTEXT>()); return true; }},
      {"RIPCompress", [&] { return RIPCompress(k.Scratch<COMPRESSIONCONTEXT>(), k.Scratch<uint8_t>(), k.Scratch<uint8_t>(), 8, 8, 8, COMPRESSIONPREDICTOR{}, COMPRESSIONMETHOD{}) == -1; }},
      {"RIPDecompress", [&] { return RIPDecompress(k.Scratch<COMPRESSIONCONTEXT>(), k.Scratch<uint8_t>(), k.Scratch<uint8_t>(), 8, 8, 8, 8, COMPRESSIONPREDICTOR{}, COMPRESSIONMETHOD{}) == -1; }},
      {"RIPFlipImage", [&] { return RIPFlipImage(k.rs, k.image, &k.rect) == 0; }},
      {"RIPMirrorImage", [&] { return RIPMirrorImage(k.rs, k.image, &k.rect) == 0; }},
      {"RIPAffineDistortEx", [&] { return RIPAffineDistortEx(k.rs, k.image, k.image, &k.rect, &k.rect, k.matrix) == 0; }},
      {"RIPAffineDistort", [&] { return RIPAffineDistort(k.rs, k.image, k.image, &k.rect, k.matrix) == 0; }},
      {"RIPCalcRotationImageSize", [&] { RIPCalcRotationImageSize(k.Scratch<int32_t>(), k.Scratch<int32_t>(), 8, 8, 8, 8); return true; }},
      {"RIPRotateImageWithClr", [&] { return RIPRotateImageWithClr(k.rs, k.image, 8, 8, &k.color) == nullptr; }},
      {"RIPRotateImageToImageWithClr", [&] { return RIPRotateImageToImageWithClr(k.rs, k.image, k.image, 8, 8, &k.color) == 0; }},
      {"RIPRotateImage", [&] { return RIPRotateImage(k.rs, k.image, 8, 8) == nullptr; }},
      {"RIPMasterLinearDistort", [&] { return RIPMasterLinearDistort(k.rs, k.image, k.image, &k.rect, k.Scratch<int32_t>(), 8) == nullptr; }},
      {"RIPLinearDistort", [&] { return RIPLinearDistort(k.rs, k.image, k.image, &k.rect, k.Scratch<int32_t>()) == nullptr; }},
      {"RIPLinearDistortPoints", [&] { return RIPLinearDistortPoints(k.Scratch<int32_t>(), &k.rect, k.Scratch<int32_t>(), &k.rect) == 0; }},
      {"RIPDeskewImage", [&] { return RIPDeskewImage(k.rs, k.image, &k.color, &k.color) == nullptr; }},
      {"RIPAffineDistort2", [&] { return RIPAffineDistort2(k.rs, k.image, 1, 1, 1, 1, &k.no_image, 8, 8, k.dpoints) == kAffine2NoMemory; }},
      {"RIPCreateResImage", [&] { return RIPCreateResImage(k.image) == nullptr; }},
      {"RIPDestroyResImage", [&] { RIPDestroyResImage(k.Scratch<RESIMAGE>()); return true; }},
      {"RIPReduceResImage", [&] { return RIPReduceResImage(k.Scratch<RESIMAGE>()) == 0; }},
      {"RIPReconstructResImage", [&] { return RIPReconstructResImage(k.Scratch<RESIMAGE>()) == 0; }},
      // The drawing members of the rasterizer context; its mapping and colour members only
      // keep the context's own fields.
      {"CRasterizerContext::Polygon", [&] { return k.context->Polygon(k.points, 4) == 0; }},
      {"CRasterizerContext::PolyFill", [&] { return k.context->PolyFill(k.points, k.Scratch<NODETYPE>(), 4) == 0; }},
      {"CRasterizerContext::PolyLine", [&] { return k.context->PolyLine(k.points, 4) == 1; }},  // always 1
      {"CRasterizerContext::PolyDraw", [&] { return k.context->PolyDraw(k.points, k.Scratch<NODETYPE>(), 4, 1) == 0; }},
      {"CRasterizerContext::RectFill", [&] { return k.context->RectFill(k.rect) == 0; }},
      {"CRasterizerContext::URLRectFill", [&] { return k.context->URLRectFill(k.rect) == 0; }},
      {"CRasterizerContext::DottedLine", [&] { return k.context->DottedLine(k.points[0], k.points[2]) == 0; }},
      {"CRasterizerContext::Display", [&] { return k.context->Display(k.device, k.display, nullptr, &k.rect, nullptr) == 0; }},
      {"CRasterizerContext::BitBlt", [&] { return k.context->BitBlt(k.display, k.image, &k.rect, nullptr, &k.matrix, 0, 255, nullptr) == 0; }},
      {"CRasterizerContext::BitBlt of two images", [&] { return CRasterizerContext::BitBlt(k.display, nullptr, k.image, k.image, &k.rect, nullptr, &k.matrix, 0, 255, nullptr) == 0; }},
  };
  // clang-format on

  // Every export is walked, or named among those that need no start-up.
  std::set<std::string> seen(std::begin(kFreeOfTheLibrary), std::end(kFreeOfTheLibrary));
  // These three start and stop the library, so calling them in the walk would end the very state
  // under test. They count as covered without an entry in the table; the test calls RIPInitialize
  // and RIPShutdown directly.
  for (const char* name : {"RIPInitialize", "RIPInitializeEx", "RIPShutdown"}) seen.insert(name);
  // The order of the table matters only if something fails. RIPDestroyImage, for one, stands
  // before many entries that use the same image, so if it did its work the later calls would run
  // on freed memory.
  for (const Walked& w : walked) {
    // The name is noted before the call, so an export that answers wrongly is reported for its
    // answer and not also as missing from the walk.
    seen.insert(w.name);
    // EXPECT and not ASSERT: one wrong answer must not hide those of the exports after it.
    EXPECT_TRUE(w.refused()) << w.name;
    // Compares all 65536 bytes after each call, so a write is reported under the name of the
    // export that made it, even when that export gave the right answer.
    EXPECT_EQ(std::memcmp(k.storage, before_buffers->storage, sizeof k.storage), 0) << w.name << " wrote";
    // Clears what a faulty call left behind. Otherwise each later export would be reported for the
    // same bytes, and would be handed records that are no longer zero.
    std::memset(k.storage, 0, sizeof k.storage);
  }
  // Looks in one direction only: each exported C name must be among the seen ones. Names that are
  // no C export may be in the set too, as the labels for CRasterizerContext are. A new export
  // therefore needs a table entry, or a place in kFreeOfTheLibrary if it needs nothing from
  // start-up.
  for (const std::string& name : ExportedNames()) EXPECT_TRUE(seen.count(name)) << name << " is not walked";

  // Nothing handed in has changed.
  EXPECT_EQ(std::memcmp(k.storage, before_buffers->storage, sizeof k.storage), 0);
  // The output of the bounding box calls, such as RIPGetMaskBBox and RIPGetSoftMaskBBox. It must
  // still hold 1, 2, 3, 4. Unlike the storage it is checked once after the whole walk, so a
  // failure here does not name the export.
  EXPECT_EQ(std::memcmp(&k.rect_out, &before_buffers->rect_out, sizeof k.rect_out), 0);
  // RIPGetPixel, RIPGetPixelAt, RIPGetSoftBrushColor and others were given this as the place for
  // their answer, and it must still be all zeros.
  EXPECT_EQ(std::memcmp(&k.color_out, &before_buffers->color_out, sizeof k.color_out), 0);
  EXPECT_EQ(std::memcmp(k.points_out, before_buffers->points_out, sizeof k.points_out), 0);
  // RIPCalculateTransform was to put its result here; after a refusal the scaling by 2 is still in
  // place.
  EXPECT_EQ(std::memcmp(&k.matrix_out, &before_buffers->matrix_out, sizeof k.matrix_out), 0);
  // A pointer here would mean that an image was made while the library was down.
  EXPECT_EQ(k.no_image, nullptr);
  EXPECT_EQ(k.no_parser, nullptr);
  // The render state went into many of the calls as a writable pointer, RIPSetEffectBrush and
  // RIPSetPixel among them. It is read directly and needs no library call, so it can be compared
  // before the second start. The cast to const void* tells the compiler that the bytewise look at
  // a class object is meant.
  EXPECT_EQ(std::memcmp(static_cast<const void*>(k.rs), &rs, sizeof rs), 0);
  // RIPGetImageData and RIPGetDeviceSurface refuse until the library runs again, so the remaining
  // comparisons have to wait for this. They also rely on objects from the first run being usable
  // in the second.
  ASSERT_EQ(RIPInitialize(), 1u);
  // Covers every export that had k.image as its destination, and the drawing members of the
  // context bound to it.
  EXPECT_EQ(Pixels(k.image), pixels);
  // Laid out like entries, three rows of eight bytes, so that the comparison below covers 24 bytes
  // at once.
  uint8_t now[3][8];
  // Reads the same eight entries in the same order as before the shutdown. RIPDestroyPalette was
  // called on this palette in between and must have left it whole.
  for (uint16_t i = 0; i < 8; ++i) RIPGetPaletteEntry(k.palette, &now[0][i], &now[1][i], &now[2][i], i);
  EXPECT_EQ(std::memcmp(now, entries, sizeof now), 0);
  // Asks for the address again and does not reuse the old one. The call also refreshes stride, so
  // a changed row length would make the two copies differ.
  surface = RIPGetDeviceSurface(k.device, &stride);
  // RIPDeleteDevice, RIPDisplay and RIPPaintWithBrush were all handed this device while the
  // library was down. Equal bytes show that it was neither painted nor freed.
  EXPECT_EQ(std::vector<uint8_t>(surface, surface + size_t(stride) * 30), device);
  // The cleanup has to run while the library is up, because the same destroying calls did nothing
  // in the walk. The context goes first, since it draws on the image that is destroyed last.
  DeleteRC(k.context);
  RIPDestroySoftBrush(k.brush);
  RIPDestroyFillMode(k.fill);
  // The display goes before the device it was made on, the reverse of the order in which they were
  // created.
  RIPShutdownDisplay(k.display);
  RIPDeleteDevice(k.device);
  RIPDestroyMask(k.mask);
  RIPDestroyPalette(k.palette);
  RIPDestroyRS(k.rs);
  // By now nothing that refers to the image is left: the context bound to it went first.
  RIPDestroyImage(k.image);
  // Matches the second start, so the next test in the same process finds the library stopped. The
  // check on RIPCreateRS above depends on other tests doing the same.
  RIPShutdown();
}

}  // namespace
