// The image record's accessors, the planes of each type, and when two images hold pixels of
// one kind.
#include "core/image_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "rip/image.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/types.h"
#include "support/handles.h"

namespace rip {
namespace {

// Every setter, each with a value of its own, fills the record as field assignments do: no
// accessor reaches a neighbour's field.
TEST(ImageRecord, SettersReachTheirOwnFields) {
  // Both records start with their fields zeroed, so a field that neither block below names
  // compares equal at the end.
  _rimage via_setters{}, direct{};
  // These four addresses are made up. They are only stored and compared, so nothing has to exist
  // behind them, but each differs from the others so that swapped pointer fields show.
  RPALETTE* const palette = reinterpret_cast<RPALETTE*>(0x1000);
  TILE** const tiles = reinterpret_cast<TILE**>(0x2000);
  uint8_t* const start = reinterpret_cast<uint8_t*>(0x3000);
  RLEMASK* const rle = reinterpret_cast<RLEMASK*>(0x4000);
  RIPSetImageType(&via_setters, kImageLab24);
  RIPSetComprType(&via_setters, 2);
  RIPSetWidth(&via_setters, 3);
  RIPSetHeight(&via_setters, 4);
  RIPSetPlanes(&via_setters, 5);
  RIPSetBitsPerPlane(&via_setters, 6);
  RIPSetDataSize(&via_setters, 8);
  RIPSetComprBufSize(&via_setters, 9);
  RIPSetHRes(&via_setters, 10);
  RIPSetVRes(&via_setters, 11);
  RIPSetPalette(&via_setters, palette);
  RIPSetNumXTiles(&via_setters, 13);
  RIPSetNumYTiles(&via_setters, 14);
  RIPSetRIMAGETileWidth(&via_setters, 15);
  RIPSetRIMAGETileHeight(&via_setters, 16);
  RIPSetRIMAGETileArray(&via_setters, tiles);
  RIPSetRIMAGEStartBuf(&via_setters, start);
  RIPSetRIMAGEFlags(&via_setters, 24);
  RIPSetRLEMask(&via_setters, rle);
  RIPSetMemType(&via_setters, kMemorySharedTiles);
  RIPSetRIMAGEMinFloat(&via_setters, -0.5f);
  RIPSetRIMAGEMaxFloat(&via_setters, 2.5f);

  // The same values go in by plain assignment. A new setter needs a line in both blocks, or the
  // byte comparison below fails or passes without testing it.
  direct.type = kImageLab24;
  direct.compression_type = 2;
  direct.width = 3;
  direct.height = 4;
  direct.planes = 5;
  direct.bits_per_plane = 6;
  direct.data_size = 8;
  direct.compression_buffer_size = 9;
  direct.horizontal_resolution = 10;
  direct.vertical_resolution = 11;
  direct.palette = palette;
  direct.tile_columns = 13;
  direct.tile_rows = 14;
  direct.tile_width = 15;
  direct.tile_height = 16;
  direct.tiles = tiles;
  direct.start_buffer = start;
  direct.flags = 24;
  direct.rle_mask = rle;
  direct.memory_type = kMemorySharedTiles;
  direct.min_value = -0.5f;
  direct.max_value = 2.5f;
  // Comparing raw bytes rather than named fields also catches a setter that writes into a field
  // nobody lists here.
  EXPECT_EQ(std::memcmp(&via_setters, &direct, sizeof direct), 0);

  // The getters read the record filled by assignment, not the one filled by setters, so a setter
  // and a getter that share the same wrong field cannot cancel each other out.
  EXPECT_EQ(RIPGetImageType(&direct), kImageLab24);
  EXPECT_EQ(RIPGetComprType(&direct), 2u);
  EXPECT_EQ(RIPGetWidth(&direct), 3);
  EXPECT_EQ(RIPGetHeight(&direct), 4);
  EXPECT_EQ(RIPGetPlanes(&direct), 5u);
  EXPECT_EQ(RIPGetBitsPerPlane(&direct), 6u);
  EXPECT_EQ(RIPGetDataSize(&direct), 8u);
  EXPECT_EQ(RIPGetComprBufSize(&direct), 9u);
  EXPECT_EQ(RIPGetHRes(&direct), 10u);
  EXPECT_EQ(RIPGetVRes(&direct), 11u);
  EXPECT_EQ(RIPGetPalette(&direct), palette);
  EXPECT_EQ(RIPGetNumXTiles(&direct), 13);
  EXPECT_EQ(RIPGetNumYTiles(&direct), 14);
  EXPECT_EQ(RIPGetRIMAGETileWidth(&direct), 15);
  EXPECT_EQ(RIPGetRIMAGETileHeight(&direct), 16);
  EXPECT_EQ(RIPGetRIMAGETileArrayAsVoidPtr(&direct), tiles);
  EXPECT_EQ(RIPGetRIMAGEStartBuf(&direct), start);
  EXPECT_EQ(RIPGetRIMAGEFlags(&direct), 24u);
  EXPECT_EQ(RIPGetRLEMask(&direct), rle);
  EXPECT_EQ(RIPGetMemType(&direct), kMemorySharedTiles);
  // -0.5 and 2.5 have exact binary forms, so exact equality holds for these floats.
  EXPECT_EQ(RIPGetRIMAGEMinFloat(&direct), -0.5f);
  EXPECT_EQ(RIPGetRIMAGEMaxFloat(&direct), 2.5f);
}

TEST(ImageRecord, RectanglesFlagsAndResolutions) {
  _rimage image{};
  // The order in the braces is left, top, right, bottom, which is why the mask rectangle's right
  // edge reads back as 7.
  image.clip_rect = {1, 2, 3, 4};
  image.mask_rect = {5, 6, 7, 8};
  RRECT out{};
  EXPECT_EQ(RIPGetClipRect(&out, &image), &out);
  EXPECT_TRUE(RIPIsRRectEqual(&out, &image.clip_rect));
  RIPGetMaskRect(&out, &image);
  EXPECT_EQ(out.right, 7);
  EXPECT_EQ(RIPGetAlphaRectPtr(&image), &image.alpha_rect);
  // With no image the getter still writes its output: the 5 to 8 left by the previous call must be
  // gone. Edges are inclusive, so left 0 and right -1 give a width of -1 - 0 + 1 = 0, the empty
  // rectangle.
  RIPGetClipRect(&out, nullptr);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, -1);
  EXPECT_EQ(out.right, -1);
  EXPECT_EQ(out.bottom, 0);
  EXPECT_EQ(RIPIsRRectEmpty(&out), 1);

  RMASK mask{};
  image.mask = &mask;
  EXPECT_EQ(RIPMaskPresent(&image), 0);  // a mask without runs does not count
  // A non-null run pointer is enough. The address is invented, so the check must not read through
  // it.
  mask.data = reinterpret_cast<RLEMASK*>(0x10);
  EXPECT_EQ(RIPMaskPresent(&image), 1);
  EXPECT_EQ(RIPAlphaPresent(&image), 0);
  // Pointing the image at itself avoids building a second one, as only the presence of the pointer
  // is asked about.
  image.alpha = &image;
  EXPECT_EQ(RIPAlphaPresent(&image), 1);

  // The three block types answer 1 and the two tile types 0. The value 0, which is none of the
  // named types, also answers 0.
  const std::map<MEMORYTYPE, int> single = {{kMemoryTiled, 0},         {kMemoryOwnedBlock, 1},
                                            {kMemoryExternalBlock, 1}, {kMemorySharedTiles, 0},
                                            {kMemorySharedBlock, 1},   {static_cast<MEMORYTYPE>(0), 0}};
  for (auto [type, answer] : single) {
    image.memory_type = type;
    EXPECT_EQ(RIPIsSingleTileImage(&image), answer) << type;
  }

  // Bit 0 of the flags means the palette is not owned, so the sense is inverted. 6 is binary 110:
  // bit 0 is clear and the image owns its palette. Passing 0 sets the bit and gives 7, and a
  // nonzero value such as 5 clears it and gives 6 again. Bits 1 and 2 must survive both calls.
  image.flags = 6;
  EXPECT_EQ(RIPDoesImageOwnPalette(&image), 1);
  RIPSetPaletteOwnership(&image, 0);
  EXPECT_EQ(image.flags, 7u);
  EXPECT_EQ(RIPDoesImageOwnPalette(&image), 0);
  RIPSetPaletteOwnership(&image, 5);
  EXPECT_EQ(image.flags, 6u);

  // Each setter returns the value it replaces: 100 for the horizontal one, and 0 for the vertical
  // one, which was not set before. A null image returns -1.
  image.horizontal_resolution = 100;
  EXPECT_EQ(RIPSetXPelsPerKM(&image, 200), 100);
  EXPECT_EQ(RIPSetYPelsPerKM(&image, 300), 0);
  EXPECT_EQ(image.horizontal_resolution, 200u);
  EXPECT_EQ(image.vertical_resolution, 300u);
  EXPECT_EQ(RIPSetXPelsPerKM(nullptr, 5), -1);
}

TEST(ImageRecord, PlanesOfEachType) {
  // Byte planes and channels of each code; 1 and 1 for every other code.
  const std::map<int, std::pair<int, int>> planes = {{1, {3, 3}},  {3, {4, 4}},  {5, {1, 1}},  {6, {1, 1}},
                                                     {8, {1, 1}},  {9, {1, 1}},  {10, {1, 1}}, {11, {3, 3}},
                                                     {12, {6, 3}}, {13, {8, 4}}, {14, {2, 1}}, {15, {1, 1}},
                                                     {16, {1, 1}}, {17, {1, 1}}, {99, {1, 1}}};
  // The loop runs past both ends of the known codes and through the gaps between them, to reach
  // the fallback too.
  for (int code = -3; code <= 120; ++code) {
    const auto found = planes.find(code);
    const auto [bytes, channels] = found == planes.end() ? std::pair{1, 1} : found->second;
    // The two counts part only for codes 12, 13 and 14, whose channels take two bytes each: code
    // 12 has 3 channels and so 6 byte planes.
    EXPECT_EQ(RIPGetNumPlanesFromType(static_cast<IMAGETYPE>(code)), bytes) << code;
    EXPECT_EQ(RIPGetTrueNumPlanesFromType(static_cast<IMAGETYPE>(code)), channels) << code;
  }
}

test::MallocHandle<RPALETTE> Palette(std::initializer_list<uint8_t> greys) {
  // Record and entries share one block, which the returned handle owns. The zero fill settles the
  // fields not set below.
  auto* p = static_cast<RPALETTE*>(std::calloc(1, sizeof(RPALETTE) + greys.size() * sizeof(RPALETTEENTRY)));
  p->type = kPaletteGray;
  p->count = static_cast<int16_t>(greys.size());
  int i = 0;
  for (uint8_t g : greys) p->entries[i++] = {g, g, g};
  return test::MallocHandle<RPALETTE>(p);
}

TEST(ImageRecord, CompatibleTypes) {
  _rimage a{}, b{};
  a.type = kImageGray8;
  b.type = kImageSoftMask8;
  EXPECT_TRUE(ImageTypesCompatible(&a, &b));  // a soft mask compares as grey
  b.type = kImageGray16;
  EXPECT_FALSE(ImageTypesCompatible(&a, &b));
  EXPECT_FALSE(ImageTypesCompatible(&a, nullptr));

  a.type = b.type = kImageFloat32;
  a.max_value = b.max_value = 1.0f;
  EXPECT_TRUE(ImageTypesCompatible(&a, &b));
  b.min_value = -1.0f;
  EXPECT_FALSE(ImageTypesCompatible(&a, &b));

  a.type = b.type = kImagePaletted;
  // Undoes the range change above, so that from here on only the palettes can decide the answer.
  b.min_value = 0.0f;
  auto p1 = Palette({0, 128, 255}), p2 = Palette({0, 128, 255}), p3 = Palette({0, 128, 254}),
       p4 = Palette({0, 128});
  // The images borrow these palettes through raw pointers, so the handles have to outlive the
  // comparisons.
  a.palette = p1.get();
  EXPECT_FALSE(ImageTypesCompatible(&a, &b));  // one palette against none
  b.palette = p2.get();
  EXPECT_TRUE(ImageTypesCompatible(&a, &b));  // equal entries in two records
  b.palette = p3.get();
  EXPECT_FALSE(ImageTypesCompatible(&a, &b));
  // The two entries match the first two of the other palette, so only the count tells them apart.
  b.palette = p4.get();
  EXPECT_FALSE(ImageTypesCompatible(&a, &b));
  b.palette = p1.get();
  EXPECT_TRUE(ImageTypesCompatible(&a, &b));
}

}  // namespace
}  // namespace rip
