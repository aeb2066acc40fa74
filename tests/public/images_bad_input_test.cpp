// Every export of the image area given null records, unknown codes and sizes out of range
// answers its failure result and keeps nothing (the sanitizer build checks for leaks).
#include <cstring>
#include <functional>

#include "image_fixture.h"

namespace rip_test {
namespace {

using ImagesBadInput = ImageLibrary;

// One set of good objects is shared by a table of calls, each with something wrong in its
// arguments. The calls run after the table is complete, and the end of the test checks that the
// shared image came through unchanged.
TEST_F(ImagesBadInput, EveryExportAnswersItsFailure) {
  Image image(RIPCreateImageEx(kImageRgb24, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0));
  // A valid image of a type that the fill and the bounding box do not support, so those cases are
  // refused for the type and not for a broken image.
  Image cmyk64(RIPCreateImageEx(kImageCmyk64, 10, 10, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(image && cmyk64);
  // A good palette, so that the 9-bit case is refused for its depth alone.
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  _tag_RS* rs = RIPCreateRS();
  // Valid in itself: the calls given this colour have to fail for another reason, such as a null
  // image, a point outside it, or a float image that takes no colour.
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 5);
  // No colour model has the code 77. The record is otherwise filled like the grey one, so the
  // model is the one thing to refuse.
  const CLR_COLORSPEC unknown = Spec(COLORMODEL(77), 5);
  const RRECT rect = {0, 9, 9, 0};
  // Far smaller than some of the sizes asked for. A request for INT32_MAX rows has to be refused
  // before the first row is copied, or it would run past the end.
  uint8_t buffer[4096] = {};
  // Places for results the calls might write. The cases look at the returned answer and not at
  // what is left here.
  CLR_COLORSPEC out{};
  RRECT box{};
  // A 40-byte header and 64 bytes for pixels. Three rows of four 24-bit pixels take 3 x 12 = 36
  // bytes, so at full length the data is long enough and the negative height is what gets refused.
  // Other cases pass the same bytes with a length of 3, less than the header's size field, or 40,
  // a header with no pixels behind it.
  std::vector<uint8_t> dib(40 + 64, 0);
  // The height field is signed: 0xFFFFFFFD reads as -3, which in a DIB means that the rows run
  // from the top down.
  const uint32_t header = 40, width = 4, height = uint32_t(-3);
  std::memcpy(dib.data(), &header, 4);
  std::memcpy(dib.data() + 4, &width, 4);
  std::memcpy(dib.data() + 8, &height, 4);
  // The low bytes of two 16-bit fields, one plane and 24 bits per pixel. The high bytes stay zero
  // from the vector's construction.
  dib[12] = 1, dib[14] = 24;

  // Limits are missed by little where possible. Ten RGB pixels need 30 bytes, so a stride of 29 is
  // one short, and ten bytes of one channel get a stride of 9. Columns run from 0 to 299, so 300
  // is the first outside. Positions at INT32_MIN and INT32_MAX are there for sums of position and
  // size, which would overflow in 32 bits: INT32_MAX + INT32_MAX does not fit.
  const struct {
    const char* call;
    // True means that the call failed as it should. Lambdas that capture by reference use the
    // locals above when they are run, so those must live until the loop is done, and a case sees
    // whatever earlier ones left in them.
    std::function<bool()> failed;
  } cases[] = {
      {"create of type 0",
       [] { return !RIPCreateImageEx(IMAGETYPE(0), 5, 5, 0, 0, kImageStorageTiled, nullptr, 0); }},
      {"create of type 100",
       [] { return !RIPCreateImageEx(IMAGETYPE(100), 5, 5, 0, 0, kImageStorageTiled, nullptr, 0); }},
      {"create of width -5",
       [] { return !RIPCreateImageEx(kImageGray8, -5, 5, 0, 0, kImageStorageTiled, nullptr, 0); }},
      {"create beyond 32 bits",
       [] { return !RIPCreateImageEx(kImageRgb48, INT32_MAX, 2, 0, 0, kImageStorageTiled, nullptr, 0); }},
      {"create with storage 0",
       [] { return !RIPCreateImageEx(kImageGray8, 5, 5, 0, 0, IMAGESTORAGE(0), nullptr, 0); }},
      {"create with an unknown colour model",
       [&] { return !RIPCreateImageEx2(kImageGray8, 5, 5, 0, 0, kImageStorageTiled, &unknown, 0, nullptr); }},
      {"create of a float with a colour",
       [&] { return !RIPCreateImageEx(kImageFloat32, 5, 5, 0, 0, kImageStorageTiled, &grey, 0); }},
      {"paletted of 9 bits",
       [&] {
         return !RIPCreatePalettedImageEx2(palette, 5, 5, 9, 1, 0, 0, kImageStorageTiled, nullptr, 0,
                                           nullptr);
       }},
      {"paletted header without a palette",
       [] { return !RIPCreatePalettedImageHeader(nullptr, 5, 5, 8, 1, 0, 0, nullptr); }},
      {"header of height 0", [] { return !RIPCreateImageHeader(kImageGray8, 5, 0, 0, 0, nullptr); }},
      {"compatible with null",
       [] { return !RIPCreateCompatibleImageEx(nullptr, 5, 5, kImageStorageTiled, nullptr, 0, nullptr); }},
      {"compatible of width 0",
       [&] {
         // The source image is good; the width of 0 alone has to be refused and not taken as a
         // wish for the source's own width.
         return !RIPCreateCompatibleImageEx(image.get(), 0, 5, kImageStorageTiled, nullptr, 0, nullptr);
       }},
      {"destroy null", [] { return RIPDestroyImage(nullptr) == 0; }},
      {"duplicate null", [] { return !RIPDuplicateImage(nullptr); }},
      {"duplicate header of null", [] { return !RIPDuplicateImageHeader(nullptr); }},
      {"clip of null", [&] { return RIPSetClipRect(&box, nullptr, &rect) == 0; }},
      {"mask of null", [] { return RIPSetMask(nullptr, nullptr) == nullptr; }},
      {"mask rect without a mask", [&] { return RIPSetMaskRect(&box, image.get(), &rect) == 0; }},
      {"alpha rect without alpha", [&] { return RIPSetAlphaRect(&box, image.get(), &rect) == 0; }},
      {"alpha of null",
       [&] {
         // No result is looked at here, so the case passes as soon as the call returns: with a
         // null image it must neither crash nor touch the rectangles.
         RIPSetAlpha(nullptr, &box, nullptr, nullptr, &rect);
         return true;
       }},
      {"get data of null", [&] { return RIPGetImageData(nullptr, 0, 0, 1, 1, buffer) == 0; }},
      {"get data into null", [&] { return RIPGetImageData(image.get(), 0, 0, 1, 1, nullptr) == 0; }},
      {"get data of width 0", [&] { return RIPGetImageDataEx(image.get(), 0, 0, 0, 1, 16, buffer) == 0; }},
      {"get data with a short stride",
       [&] { return RIPGetImageDataEx(image.get(), 0, 0, 10, 1, 29, buffer) == 0; }},
      {"get data beyond the image", [&] { return RIPGetImageData(image.get(), 300, 0, 1, 1, buffer) == 0; }},
      {"get data at -2^31",
       [&] { return RIPGetImageData(image.get(), INT32_MIN, INT32_MIN, 2, 2, buffer) == 0; }},
      {"get data of 2^31 rows",
       [&] { return RIPGetImageDataEx(image.get(), 0, 0, 1, INT32_MAX, 4, buffer) == 0; }},
      {"set data with a blend and a short stride",
       [&] { return RIPSetImageData(image.get(), 0, 0, 10, 1, 29, buffer, kRopAdd) == 0; }},
      {"get channel of null", [&] { return RIPGetImageDataChannel(nullptr, 0, 0, 1, 1, buffer, 4, 0) == 0; }},
      {"get channel into null",
       [&] { return RIPGetImageDataChannel(image.get(), 0, 0, 1, 1, nullptr, 4, 0) == 0; }},
      {"get channel at -2^31",
       [&] { return RIPGetImageDataChannel(image.get(), INT32_MIN, INT32_MIN, 2, 2, buffer, 4, 0) == 0; }},
      {"set channel of null",
       [&] { return RIPSetImageDataChannel(nullptr, 0, 0, 1, 1, 4, buffer, 0, 0) == 0; }},
      {"set channel with a short stride",
       [&] { return RIPSetImageDataChannel(image.get(), 0, 0, 10, 1, 9, buffer, 0, 0) == 0; }},
      {"set data of height -1",
       [&] { return RIPSetImageData(image.get(), 0, 0, 1, -1, 4, buffer, kRopCopy) == 0; }},
      {"data pointer of a tiled image", [&] { return RIPGetImageDataPtr(image.get(), 0, 0) == nullptr; }},
      {"set data pointer of null", [&] { return RIPSetDataPtr(nullptr, buffer) == 0; }},
      {"replace buffer of null", [&] { return RIPReplaceImageBuffer(nullptr, buffer, 0) == nullptr; }},
      {"stride of null", [] { return RIPSetBytesPerLine(nullptr, 16) == 0; }},
      {"clear null", [&] { return RIPClearImage(rs, nullptr, &grey) == 0; }},
      {"clear with null", [&] { return RIPClearImage(rs, image.get(), nullptr) == 0; }},
      {"clear with an unknown model", [&] { return RIPClearImage(rs, image.get(), &unknown) == 0; }},
      {"memset of type 13", [&] { return RIPMemsetData(cmyk64.get(), 1) == 0; }},
      {"memset of null", [] { return RIPMemsetData(nullptr, 1) == 0; }},
      {"convert into null",
       [&] { return RIPConvertCLRToImageType(nullptr, nullptr, image.get(), &grey) == 0; }},
      {"convert an unknown model",
       [&] { return RIPConvertCLRToImageType(nullptr, &out, image.get(), &unknown) == 0; }},
      {"pixel of an unknown model", [&] { return RIPGetPixelFromColorSpec(buffer, &unknown) == 0; }},
      {"pixel from null", [&] { return RIPGetPixelFromColorSpec(buffer, nullptr) == 0; }},
      {"spec of type 77", [&] { return RIPSetColorSpecFromPixelEx(&out, buffer, IMAGETYPE(77)) == 0; }},
      {"spec into null", [&] { return RIPSetColorSpecFromPixel(nullptr, buffer) == 0; }},
      {"get pixel into null", [&] { return RIPGetPixel(nullptr, rs, image.get()) == 0; }},
      {"get pixel outside", [&] { return RIPGetPixelAt(&out, nullptr, image.get(), -1, 0) == 0; }},
      {"get pixel at 2^31",
       [&] { return RIPGetPixelAt(&out, nullptr, image.get(), INT32_MAX, INT32_MAX) == 0; }},
      {"set pixel of null", [&] { return RIPSetPixel(rs, nullptr, &grey) == 0; }},
      {"set pixel outside", [&] { return RIPSetPixelAt(rs, image.get(), &grey, 300, 0) == 0; }},
      {"set pixel of an unknown model", [&] { return RIPSetPixelAt(rs, image.get(), &unknown, 1, 1) == 0; }},
      {"bit copy with offset 8", [&] { return RIPCopyBWScanToBWScan(buffer, 8, buffer + 8, 0, 3) == 0; }},
      {"box of null", [&] { return RIPGetImageBBox(nullptr, &box, 0, 0, 5, 5, &grey, &grey) == 0; }},
      {"box of width -1", [&] { return RIPGetImageBBox(image.get(), &box, 0, 0, -1, 5, &grey, &grey) == 0; }},
      {"box at 2^31",
       [&] { return RIPGetImageBBox(image.get(), &box, INT32_MAX, 0, INT32_MAX, 5, &grey, &grey) == 0; }},
      {"box of type 13", [&] { return RIPGetImageBBox(cmyk64.get(), &box, 0, 0, 5, 5, &grey, &grey) == 0; }},
      {"DIB of null", [] { return !RIPCreateImageFromDIB(nullptr, 100); }},
      {"DIB of 3 bytes", [&] { return !RIPCreateImagePtrToDIB(dib.data(), 3); }},
      {"DIB upside down", [&] { return !RIPCreateImagePtrToDIB(dib.data(), dib.size()); }},
      {"new DIB too short", [&] { return !RIPCreateImageFromDIB_New(dib.data(), 40); }},
      {"DIB into null", [&] { return RIPCopyDIBtoImage(rs, nullptr, dib.data(), dib.size()) == 0; }},
      {"image into a null DIB", [&] { return RIPCopyImagetoDIB(rs, nullptr, 100, image.get()) == 0; }},
      {"plug-in of null",
       [&] { return RIPGetPluginData(buffer, 8, 8, 8, nullptr, &rect, nullptr, 0, 0, 0, 0) == 0; }},
      {"plug-in planes reversed",
       [&] { return RIPSetPluginData(buffer, 8, 8, 8, image.get(), &rect, nullptr, 0, 0, 2, 1) == 0; }},
      {"plug-in without a rectangle",
       [&] { return RIPGetPluginData(buffer, 8, 8, 8, image.get(), nullptr, nullptr, 0, 0, 0, 0) == 0; }},
      {"interleaved of 0 rows",
       [&] {
         // The third argument is the number of rows. Buffer, stride and rectangle are usable: ten
         // RGB pixels take 30 of the 64 bytes.
         return RIPWriteInterleavedBuffer(buffer, 64, 0, 0, 0, image.get(), nullptr, 0, 0, &rect, 0) == 0;
       }},
      {"interleaved into null",
       [&] {
         // Image, rectangle, a stride of 64 and 4 rows are in order, which leaves the null
         // pointers as the reason to fail.
         return RIPReadInterleavedBuffer(image.get(), &rect, nullptr, nullptr, 64, 4, 0, 0, 0, 0, 0) == 0;
       }},
      {"interleaved of a float",
       [&] {
         // Made inside the lambda, so it exists only while this case runs; it is destroyed after
         // the answer has been compared.
         Image floats(RIPCreateImageEx(kImageFloat32, 4, 4, 0, 0, kImageStorageTiled, nullptr, 0));
         return RIPWriteInterleavedBuffer(buffer, 64, 4, 0, 0, floats.get(), nullptr, 0, 0, &rect, 0) == 0;
       }},
  };
  // EXPECT lets the loop go on after a miss, so one run names all the calls that gave a wrong
  // answer.
  for (const auto& c : cases) EXPECT_TRUE(c.failed()) << c.call;
  // The image is as it was made.
  RRECT clip;
  // Several refused calls were given this image. Its clip rectangle must still reach the last
  // column, 300 - 1 = 299, since the right edge is inclusive.
  RIPGetClipRect(&clip, image.get());
  EXPECT_EQ(clip.right, 299);
  CLR_COLORSPEC pixel{};
  ASSERT_EQ(RIPGetPixelAt(&pixel, nullptr, image.get(), 0, 0), 1);
  // The mask keeps the three colour bytes, blue, green and red, and leaves the fourth byte of the
  // value out. The refused clear with an unknown model carried a 5 and would show here had it
  // painted.
  EXPECT_EQ(pixel.components.value & 0xFFFFFF, 0u);
  RIPDestroyRS(rs);
  // The palette can go while the two images still exist, because neither was made with it and the
  // paletted creations above were refused.
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip_test
