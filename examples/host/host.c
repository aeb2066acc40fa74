/* A small host in C (it compiles as C++ too). It starts the library with plain RIPInitialize,
 * so the library's own colour context converts its colours; it fills and stretches an RGB
 * image, fills a grey image with an RGB colour, and draws an ellipse with a radial fountain.
 * It answers 0 when every pixel it reads back is what it should be. Build it against an
 * installed rip with
 *
 *     cc host.c $(pkg-config --cflags --libs rip)
 *
 * or with find_package(rip) and rip::rip (see CMakeLists.txt beside it). */
#include <rip/rip.h>
#include <stdio.h>
#include <string.h>

/* Resolutions are in pixels per kilometre: 72 dots per inch is 72 / 0.0254 * 1000. */
#define DPI_72 2834646u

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

/* The left half of `small` red, then all of it stretched smoothly over all of `large`. */
static int FillAndStretch(_tag_RS* rs, _rimage* small, _rimage* large) {
  /* y grows upwards: (0, 0) is the bottom-left pixel. */
  const CLR_COLORSPEC red = Rgb(255, 0, 0);
  if (RIPScanlineROP(NULL, small, 0, 0, kSmall / 2, kSmall, NULL, NULL, NULL, NULL, &red, kRopCopy) != 1)
    return 0;
  /* An RRECT is {left, top, right, bottom}, edges included, with top >= bottom. */
  const RRECT from = {0, kSmall - 1, kSmall - 1, 0}, to = {0, kLarge - 1, kLarge - 1, 0};
  RIPSetStretchMode(rs, kStretchBilinear);
  if (RIPStretchBlitInContext(rs, large, 0, 0, kLarge, kLarge, &to, small, 0, 0, kSmall, kSmall, &from,
                              kRopCopy) != 1)
    return 0;
  /* The bottom row: pure red at the left edge, pure blue at the right, a blend between. */
  uint8_t row[kLarge * 3];
  if (RIPGetImageData(large, 0, 0, kLarge, 1, row) != 1) return 0;
  const uint8_t* left = row;
  const uint8_t* middle = row + 3 * (kLarge / 2);
  const uint8_t* right = row + 3 * (kLarge - 1);
  printf("stretch: left %u,%u,%u  middle %u,%u,%u  right %u,%u,%u (blue, green, red)\n", left[0], left[1],
         left[2], middle[0], middle[1], middle[2], right[0], right[1], right[2]);
  if (left[0] != 0 || left[2] != 255 || right[0] != 255 || right[2] != 0) return 0;
  return middle[0] != 0 && middle[2] != 0 && middle[0] != 255 && middle[2] != 255;
}

/* A grey image made with an RGB fill colour: the colour context turns orange into its grey,
 * 0.299 R + 0.587 G + 0.114 B = 151. */
static int GrayFromRgb(void) {
  const CLR_COLORSPEC orange = Rgb(255, 128, 0);
  _rimage* grey = RIPCreateImageEx(kImageGray8, 16, 16, DPI_72, DPI_72, kImageStorageTiled, &orange, 0);
  uint8_t row[16];
  const int read = grey != NULL && RIPGetImageData(grey, 0, 0, 16, 1, row) == 1;
  RIPDestroyImage(grey);
  if (read) printf("grey from orange: %u\n", row[0]);
  return read && row[0] == 151;
}

/* An ellipse 41 pixels across about (32, 32), filled with a radial fountain: the last colour
 * (black) at the centre, the first (white) towards the corners of its box. */
static int RadialEllipse(_tag_RS* rs, _rimage* canvas) {
  const CLR_COLORSPEC colors[2] = {Rgb(255, 255, 255), Rgb(0, 0, 0)};
  FILLMODE* radial = RIPCreateFillMode(kFillKindRadial, 64, 2, colors, NULL, NULL, NULL, 0, 0, 0, 0, NULL,
                                       NULL, kFillFourConnected);
  if (radial == NULL) return 0;
  RIPDestroyFillMode(RIPSetFillMode(rs, radial)); /* the render state owns it from now on */
  const POINT centre = {32, 32};
  if (RIPSetCurrentPosition(rs, &centre) != 1 || RIPEllipse(rs, canvas, 41, 41) != 1) return 0;
  uint8_t middle[4], edge[4], outside[4];
  if (RIPGetImageData(canvas, 32, 32, 1, 1, middle) != 1 ||
      RIPGetImageData(canvas, 32, 14, 1, 1, edge) != 1 || RIPGetImageData(canvas, 2, 2, 1, 1, outside) != 1)
    return 0;
  printf("radial ellipse: centre %u, near the edge %u, outside %u\n", middle[0], edge[0], outside[0]);
  /* The canvas started blue (255, 0, 0 as blue, green, red); outside the ellipse it still is. */
  return middle[0] < 16 && edge[0] > 128 && outside[0] == 255 && outside[2] == 0;
}

int main(void) {
  /* Start-up: the library, then the tile store with 5 % of the memory, 64 KiB blocks, four
   * blocks a chunk, no compression and its swap files in /tmp. Both answer 1 on success. */
  if (RIPInitialize() != 1) return 1;
  if (RIPInitializeTileManager(5, 0, 65536, 4, 0, "/tmp", NULL, NULL) != 1) {
    RIPShutdown();
    return 1;
  }
  const CLR_COLORSPEC blue = Rgb(0, 0, 255);
  _rimage* small =
      RIPCreateImageEx(kImageRgb24, kSmall, kSmall, DPI_72, DPI_72, kImageStorageTiled, &blue, 0);
  _rimage* large = RIPCreateImageEx(kImageRgb24, kLarge, kLarge, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _rimage* canvas =
      RIPCreateImageEx(kImageRgb24, kLarge, kLarge, DPI_72, DPI_72, kImageStorageTiled, &blue, 0);
  _tag_RS* rs = RIPCreateRS();
  const int ok = small != NULL && large != NULL && canvas != NULL && rs != NULL &&
                 FillAndStretch(rs, small, large) && GrayFromRgb() && RadialEllipse(rs, canvas);

  /* Clean-up and shut-down: images and render states first, then the tile store, then the
   * library. Each destroy accepts null. */
  RIPDestroyRS(rs);
  RIPDestroyImage(canvas);
  RIPDestroyImage(large);
  RIPDestroyImage(small);
  RIPShutdownTileManager();
  RIPShutdown();
  if (!ok) fprintf(stderr, "host: a step failed or a pixel was wrong\n");
  return ok ? 0 : 1;
}
