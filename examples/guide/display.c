/* Showing an image on memory devices through a display record. */
#include "guide.h"

enum { kSide = 16 };

/* Shows `image` over the whole of a new device of `depth` bits and answers the colour of the
 * device's top-left pixel (0x00RRGGBB), or -1. */
static long ShownColour(_rimage* image, int32_t depth) {
  HDC device = RIPCreateMemoryDevice(kSide, kSide, depth, 96);
  _RDISPLAY* display = device != NULL ? RIPInitializeDisplayEx(device) : NULL;
  int ok = display != NULL;
  /* A paletted device shows nothing useful until its palette is realized. */
  if (ok && RIPIsDisplayPaletted(display)) ok = RIPRealizePalette(display, device, NULL) > 0;
  /* Device rectangles run {left, upper row, right, lower row} with y down. */
  const RRECT whole = {0, 0, kSide - 1, kSide - 1};
  ok = ok && RIPDisplayImageRect(display, device, image, &whole, NULL) != 0;
  const long colour = ok ? (long)RIPGetDevicePixelColor(device, 0, 0) : -1;
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
  return colour;
}

int main(void) {
  if (!StartLibrary()) return 1;
  const CLR_COLORSPEC orange = Rgb(255, 128, 0);
  _rimage* image =
      RIPCreateImageEx(kImageRgb24, kSide, kSide, DPI_72, DPI_72, kImageStorageTiled, &orange, 0);
  const long direct = image != NULL ? ShownColour(image, 24) : -1;
  const long paletted = image != NULL ? ShownColour(image, 8) : -1;
  printf("24-bit device %06lx, 8-bit device %06lx\n", (unsigned long)direct, (unsigned long)paletted);
  /* The 24-bit device holds the colour itself; the 8-bit device a palette colour near it. */
  const int ok = direct == 0xFF8000 && paletted >= 0 && (paletted >> 16) > 0xC0 && (paletted & 0xFF) < 0x40;
  RIPDestroyImage(image);
  StopLibrary();
  return Report("display", ok);
}
