/* Masks (one bit a pixel, owned by an image) and soft masks (one byte a pixel, weighing a
 * paint). */
#include "guide.h"

enum { kSide = 8 };

int main(void) {
  if (!StartLibrary()) return 1;
  const CLR_COLORSPEC white = Gray(255), black = Gray(0), red = Rgb(255, 0, 0);
  _rimage* image = RIPCreateImageEx(kImageRgb24, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, &black, 0);
  _rimage* bits =
      RIPCreateImageEx(kImageBlackWhite1, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, &black, 0);
  _rimage* soft =
      RIPCreateImageEx(kImageSoftMask8, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  int ok = image != NULL && bits != NULL && soft != NULL;

  /* A mask from a 1-bit image: on over the left half. Given to the image, it keeps every paint
   * to the pixels where it is on, and the image frees it. */
  ok = ok && RIPSolidRectangle(NULL, bits, 0, 0, kSide / 2, kSide, &white) == 1;
  RMASK* mask = ok ? RIPCreateMaskFromBWImage(bits) : NULL;
  ok = ok && mask != NULL && RIPIsMaskPixelON(mask, 0, 0) == 1 && RIPIsMaskPixelON(mask, kSide - 1, 0) == 0;
  if (ok) RIPDestroyMask(RIPSetMask(image, mask)); /* no mask was there before: this frees null */
  ok = ok && RIPSolidRectangle(NULL, image, 0, 0, kSide, kSide, &red) == 1;
  ok = ok && PixelByte(image, 0, 3, 2) == 255 && PixelByte(image, kSide - 1, 3, 2) == 0;
  if (ok) RIPDestroyMask(RIPSetMask(image, NULL)); /* the mask is ours again: free it */

  /* A soft mask at 128 over the bottom half weighs a paint there at about half strength. The
   * mode word asks for it (kBlitUseSourceAlpha), and the alpha rectangle says where the soft
   * mask lies over the image. */
  ok =
      ok && RIPSetValueToSoftMask(soft, 0) == 1 && RIPSetSoftMaskRect(soft, 0, 0, kSide, kSide / 2, 128) == 1;
  const RRECT under = {0, kSide - 1, kSide - 1, 0};
  const CLR_COLORSPEC blue = Rgb(0, 0, 255);
  ok = ok && RIPScanlineROP(NULL, image, 0, 0, kSide, kSide, NULL, NULL, soft, &under, &blue,
                            kRopCopy | kBlitUseSourceAlpha) == 1;
  const int half = PixelByte(image, kSide - 1, 1, 0), none = PixelByte(image, kSide - 1, kSide - 1, 0);
  ok = ok && half > 120 && half < 136 && none == 0;

  RIPDestroyImage(soft);
  RIPDestroyImage(bits);
  RIPDestroyImage(image);
  StopLibrary();
  return Report("masks", ok);
}
