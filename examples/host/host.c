/* A small host in C: it starts the library, makes an image, fills part of it, stretches it
 * smoothly onto a larger image, reads pixels back, cleans up and shuts down. It answers 0 when
 * every pixel it reads back is what it should be. Build it against an installed rip with
 *
 *     cc host.c $(pkg-config --cflags --libs rip)
 *
 * or with find_package(rip) and rip::rip (see CMakeLists.txt beside it). */
#include <rip/rip.h>
#include <stdio.h>
#include <string.h>

/* A colour of the RGB model: its bytes are blue, green, red. */
static CLR_COLORSPEC Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  CLR_COLORSPEC color;
  memset(&color, 0, sizeof color);
  color.model = kColorModelRgb;
  color.format = kColorSpecFormat;
  color.components.bytes[0] = blue;
  color.components.bytes[1] = green;
  color.components.bytes[2] = red;
  return color;
}

enum { kSmall = 8, kLarge = 64 };

int main(void) {
  int failed = 1;
  /* Start-up: the library, then the tile store with 5 % of the memory, 64 KiB blocks, four
   * blocks a chunk, no compression and its swap files in /tmp. Both answer 1 on success. */
  if (RIPInitialize() != 1) return 1;
  if (RIPInitializeTileManager(5, 0, 65536, 4, 0, "/tmp", NULL, NULL) != 1) {
    RIPShutdown();
    return 1;
  }
  const CLR_COLORSPEC blue = Rgb(0, 0, 255), red = Rgb(255, 0, 0);
  _rimage* small = RIPCreateImageEx(kImageRgb24, kSmall, kSmall, 72, 72, kImageStorageTiled, &blue, 0);
  _rimage* large = RIPCreateImageEx(kImageRgb24, kLarge, kLarge, 72, 72, kImageStorageTiled, NULL, 0);
  _tag_RS* rs = RIPCreateRS();
  if (!small || !large || !rs) goto clean_up;

  /* A fill: the left half of the small image becomes red. y grows upwards: (0, 0) is the
   * bottom-left pixel. */
  if (RIPScanlineROP(NULL, small, 0, 0, kSmall / 2, kSmall, NULL, NULL, NULL, NULL, &red, kRopCopy) != 1)
    goto clean_up;

  /* A smooth stretch of the whole small image onto the whole large one. An RRECT is {left,
   * top, right, bottom}, edges included, with top >= bottom. */
  const RRECT from = {0, kSmall - 1, kSmall - 1, 0}, to = {0, kLarge - 1, kLarge - 1, 0};
  RIPSetStretchMode(rs, kStretchBilinear);
  if (RIPStretchBlitInContext(rs, large, 0, 0, kLarge, kLarge, &to, small, 0, 0, kSmall, kSmall, &from,
                              kRopCopy) != 1)
    goto clean_up;

  /* Reading back the bottom row: pure red at the left edge, pure blue at the right, a blend
   * of the two in the middle. Pixel bytes are blue, green, red. */
  uint8_t row[kLarge * 3];
  if (RIPGetImageData(large, 0, 0, kLarge, 1, row) != 1) goto clean_up;
  const uint8_t* left = row;
  const uint8_t* right = row + 3 * (kLarge - 1);
  const uint8_t* middle = row + 3 * (kLarge / 2);
  if (left[0] != 0 || left[2] != 255 || right[0] != 255 || right[2] != 0) goto clean_up;
  if (middle[0] == 0 || middle[2] == 0 || middle[0] == 255 || middle[2] == 255) goto clean_up;
  printf("left %u,%u,%u  middle %u,%u,%u  right %u,%u,%u (blue, green, red)\n", left[0], left[1], left[2],
         middle[0], middle[1], middle[2], right[0], right[1], right[2]);
  failed = 0;

clean_up:
  /* Clean-up and shut-down: images and render states first, then the tile store, then the
   * library. */
  RIPDestroyRS(rs);
  RIPDestroyImage(large);
  RIPDestroyImage(small);
  RIPShutdownTileManager();
  RIPShutdown();
  if (failed) fprintf(stderr, "host: a step failed or a pixel was wrong\n");
  return failed;
}
