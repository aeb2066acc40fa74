/* Images and their coordinates: y up, RRECT order, blue-green-red bytes, resolutions. */
#include "guide.h"

enum { kWidth = 4, kHeight = 3 };

int main(void) {
  if (!StartLibrary()) return 1;
  _rimage* image =
      RIPCreateImageEx(kImageRgb24, kWidth, kHeight, DPI_300, DPI_300, kImageStorageTiled, NULL, 0);
  int ok = image != NULL && RIPGetHRes(image) == DPI_300;

  /* A host buffer holds the bottom row first, each row padded to a multiple of 4 bytes (here
   * 12), each pixel blue, green, red. This one makes pixel (0, 0), the bottom-left, pure red. */
  uint8_t rows[kHeight][12];
  memset(rows, 0, sizeof rows);
  rows[0][2] = 255;
  ok = ok && RIPSetImageData(image, 0, 0, kWidth, kHeight, 12, &rows[0][0], kRopCopy) == 1;
  ok = ok && PixelByte(image, 0, 0, 2) == 255 && PixelByte(image, 0, kHeight - 1, 2) == 0;

  /* An RRECT is {left, top, right, bottom}, both edges included, top >= bottom: this clip
   * rectangle holds the top two rows. Painting stops at it. */
  const RRECT top_rows = {0, kHeight - 1, kWidth - 1, kHeight - 2};
  ok = ok && RIPSetClipRect(NULL, image, &top_rows) == 1;
  const CLR_COLORSPEC green = Rgb(0, 255, 0);
  ok = ok && RIPSolidRectangle(NULL, image, 0, 0, kWidth, kHeight, &green) == 1;
  ok = ok && PixelByte(image, 1, 0, 1) == 0 && PixelByte(image, 1, 1, 1) == 255 &&
       PixelByte(image, 1, 2, 1) == 255;

  RIPDestroyImage(image);
  StopLibrary();
  return Report("images", ok);
}
