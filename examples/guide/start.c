/* Start-up, shut-down and colour contexts. */
#include "guide.h"

int main(void) {
  /* RIPInitialize counts: every call is matched by one RIPShutdown, and the last shutdown
   * frees everything. The tile store starts after it and stops before it. */
  if (!StartLibrary()) return 1;

  /* No colour context was given, so the library's own converts: an RGB fill colour on a CMYK
   * image becomes its inks by full black generation, K = 255 - max(R, G, B). */
  const CLR_COLORSPEC orange = Rgb(255, 128, 0);
  _rimage* cmyk = RIPCreateImageEx(kImageCmyk32, 32, 32, DPI_72, DPI_72, kImageStorageTiled, &orange, 0);
  /* C = 255 (max - R) / max = 0, M = 127, Y = 255, K = 0. */
  const int ok = cmyk != NULL && PixelByte(cmyk, 5, 5, 0) == 0 && PixelByte(cmyk, 5, 5, 1) == 127 &&
                 PixelByte(cmyk, 5, 5, 2) == 255 && PixelByte(cmyk, 5, 5, 3) == 0;

  RIPDestroyImage(cmyk);
  StopLibrary();
  return Report("start", ok);
}
