/* What every program of the guide shares: colours, start-up and shut-down. */
#ifndef RIP_GUIDE_H
#define RIP_GUIDE_H

#include <rip/rip.h>
#include <stdio.h>
#include <string.h>

/* Resolutions are in pixels per kilometre: dots per inch x 39 370.08. */
#define DPI_72 2834646u
#define DPI_300 11811024u

/* A colour of the RGB model; its bytes are blue, green, red. */
static inline CLR_COLORSPEC Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  CLR_COLORSPEC color;
  memset(&color, 0, sizeof color);
  color.model = kColorModelRgb;
  color.format = kColorSpecFormat;
  color.components.bytes[0] = blue;
  color.components.bytes[1] = green;
  color.components.bytes[2] = red;
  return color;
}

/* A grey colour: one byte. */
static inline CLR_COLORSPEC Gray(uint8_t value) {
  CLR_COLORSPEC color;
  memset(&color, 0, sizeof color);
  color.model = kColorModelGray;
  color.format = kColorSpecFormat;
  color.components.bytes[0] = value;
  return color;
}

/* The library and its tile store (5 % of the memory, 64 KiB blocks, four a chunk, no
 * compression, swap files in /tmp). 1 when both run. */
static inline int StartLibrary(void) {
  if (RIPInitialize() != 1) return 0;
  if (RIPInitializeTileManager(5, 0, 65536, 4, 0, "/tmp", NULL, NULL) == 1) return 1;
  RIPShutdown();
  return 0;
}

static inline void StopLibrary(void) {
  RIPShutdownTileManager();
  RIPShutdown();
}

/* The first byte of pixel (x, y) of an image of whole bytes a pixel (up to four). */
static inline int PixelByte(_rimage* image, int32_t x, int32_t y, int byte) {
  uint8_t pixel[8];
  if (RIPGetImageData(image, x, y, 1, 1, pixel) != 1) return -1;
  return pixel[byte];
}

/* Ends a program: 0 when every check held. */
static inline int Report(const char* name, int ok) {
  printf("%s: %s\n", name, ok ? "ok" : "a check failed");
  return ok ? 0 : 1;
}

#endif /* RIP_GUIDE_H */
