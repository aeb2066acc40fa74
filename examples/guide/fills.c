/* Render states, fills and anti-aliasing. */
#include "guide.h"

enum { kWidth = 100, kHeight = 20 };

/* A render state whose fill mode is `kind` from black (colour 0) to white (colour 1), over 100
 * steps. `angle` is read by the linear and conical kinds, `pad` (the edge pad in percent, the
 * `kind_value`) by kinds 3 to 6; the centre offsets (percent of the area, here 0) by kinds 4
 * to 7. Null positions place the colours evenly. */
static _tag_RS* Fountain(FILLKIND kind, int32_t angle, uint32_t pad) {
  const CLR_COLORSPEC colors[2] = {Gray(0), Gray(255)};
  _tag_RS* rs = RIPCreateRS();
  FILLMODE* fill = RIPCreateFillMode(kind, 100, 2, colors, NULL, NULL, NULL, angle, 0, 0, pad, NULL, NULL,
                                     kFillFourConnected);
  if (rs == NULL || fill == NULL) {
    RIPDestroyFillMode(fill);
    RIPDestroyRS(rs);
    return NULL;
  }
  RIPDestroyFillMode(RIPSetFillMode(rs, fill)); /* the render state owns its fill mode */
  return rs;
}

/* Fills the whole image with the fountain and answers the grey at (x, y), or -1. */
static int Filled(FILLKIND kind, int32_t angle, uint32_t pad, _rimage* image, int32_t x, int32_t y) {
  _tag_RS* rs = Fountain(kind, angle, pad);
  const int drawn = rs != NULL && RIPImageFill(rs, image) == 1;
  RIPDestroyRS(rs);
  return drawn ? PixelByte(image, x, y, 0) : -1;
}

/* Pixels of the image that are neither 0 nor 255: the fringe of anti-aliasing. */
static int Fringe(_rimage* image) {
  static uint8_t rows[kHeight][kWidth];
  if (RIPGetImageData(image, 0, 0, kWidth, kHeight, &rows[0][0]) != 1) return -1;
  int count = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) count += rows[y][x] != 0 && rows[y][x] != 255;
  return count;
}

int main(void) {
  if (!StartLibrary()) return 1;
  _rimage* image =
      RIPCreateImageEx(kImageGray8, kWidth, kHeight, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  int ok = image != NULL;

  /* Linear at 0 degrees: colour 0 at the left edge, the last colour at the right. */
  ok = ok && Filled(kFillKindLinear, 0, 0, image, 0, 10) < 5 &&
       Filled(kFillKindLinear, 0, 0, image, 99, 10) > 250;
  /* At 90 degrees the ramp runs upwards from the bottom row. */
  ok = ok && Filled(kFillKindLinear, 90, 0, image, 50, 0) < 15 &&
       Filled(kFillKindLinear, 90, 0, image, 50, 19) > 240;
  /* An edge pad of 25 % keeps colour 0 over the first quarter and the last colour over the
   * last: the ramp runs over the middle half. */
  ok = ok && Filled(kFillKindLinear, 0, 25, image, 20, 10) == 0 &&
       Filled(kFillKindLinear, 0, 25, image, 80, 10) == 255;
  /* Radial: the last colour at the centre, colour 0 at the corner farthest from it. */
  ok = ok && Filled(kFillKindRadial, 0, 0, image, 50, 10) > 240 &&
       Filled(kFillKindRadial, 0, 0, image, 0, 0) < 15;
  /* Conical at 0 degrees: colour 0 straight right of the centre, the last colour straight left. */
  ok = ok && Filled(kFillKindConical, 0, 0, image, 95, 10) < 15 &&
       Filled(kFillKindConical, 0, 0, image, 5, 10) > 240;

  /* A triangle in white, aliased and then anti-aliased: only the second leaves a fringe of
   * greys. Shapes take the render state's outline colour and fill mode: here a solid fill. */
  _tag_RS* rs = Fountain(kFillKindSolid, 0, 0);
  const CLR_COLORSPEC white = Gray(255), black = Gray(0);
  const POINT triangle[3] = {{5, 2}, {95, 6}, {40, 18}};
  ok = ok && rs != NULL;
  if (ok) RIPSetFillColor(NULL, RIPGetFillMode(rs), &white, 0);
  ok = ok && RIPSolidRectangle(NULL, image, 0, 0, kWidth, kHeight, &black) == 1;
  ok = ok && RIPPolygon(rs, image, triangle, 3) == 1 && Fringe(image) == 0 &&
       PixelByte(image, 46, 8, 0) == 255;
  ok = ok && RIPSolidRectangle(NULL, image, 0, 0, kWidth, kHeight, &black) == 1;
  if (ok) rs->antialias_mode = kAntialiasPixel; /* a field of the record: it has no setter */
  ok = ok && RIPPolygon(rs, image, triangle, 3) == 1 && Fringe(image) > 0;

  RIPDestroyRS(rs);
  RIPDestroyImage(image);
  StopLibrary();
  return Report("fills", ok);
}
