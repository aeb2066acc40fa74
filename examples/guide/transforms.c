/* Transforms: the render state's stretch mode decides smooth or nearest; rotations make new
 * images. */
#include "guide.h"

/* Stretches a 2 x 1 grey image (black, white) over 8 x 1 and counts the greys between. */
static int MiddleGrays(_tag_RS* rs, _rimage* from, _rimage* to) {
  const RRECT source = {0, 0, 1, 0}, target = {0, 0, 7, 0};
  if (RIPStretchBlitInContext(rs, to, 0, 0, 8, 1, &target, from, 0, 0, 2, 1, &source, kRopCopy) != 1)
    return -1;
  uint8_t row[8];
  if (RIPGetImageData(to, 0, 0, 8, 1, row) != 1) return -1;
  int count = 0;
  for (int x = 0; x < 8; ++x) count += row[x] != 0 && row[x] != 255;
  return count;
}

int main(void) {
  if (!StartLibrary()) return 1;
  _rimage* two = RIPCreateImageEx(kImageGray8, 2, 1, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _rimage* eight = RIPCreateImageEx(kImageGray8, 8, 1, DPI_72, DPI_72, kImageStorageTiled, NULL, 0);
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC white = Gray(255);
  int ok =
      two != NULL && eight != NULL && rs != NULL && RIPSolidRectangle(NULL, two, 1, 0, 1, 1, &white) == 1;

  /* A fresh render state stretches by the nearest pixel; kStretchBilinear (and the filters
   * after it) blend. */
  ok = ok && RIPGetStretchMode(rs) == kStretchNearest && MiddleGrays(rs, two, eight) == 0;
  RIPSetStretchMode(rs, kStretchBilinear);
  ok = ok && MiddleGrays(rs, two, eight) > 0;

  /* A quarter turn (angles in millionths of a degree, counter-clockwise) of a 30 x 10 image is
   * a new 10 x 30 image, the caller's to destroy. */
  const CLR_COLORSPEC paper = Rgb(255, 255, 255);
  _rimage* wide = RIPCreateImageEx(kImageRgb24, 30, 10, DPI_72, DPI_72, kImageStorageTiled, &paper, 0);
  _rimage* tall = wide != NULL ? RIPRotateImageWithClr(rs, wide, 90000000, 0, &paper) : NULL;
  ok = ok && tall != NULL && RIPGetWidth(tall) == 10 && RIPGetHeight(tall) == 30;

  RIPDestroyImage(tall);
  RIPDestroyImage(wide);
  RIPDestroyRS(rs);
  RIPDestroyImage(eight);
  RIPDestroyImage(two);
  StopLibrary();
  return Report("transforms", ok);
}
