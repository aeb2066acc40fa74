/* Geometric transforms of images in place. */
#ifndef RIP_TRANSFORM_H
#define RIP_TRANSFORM_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Reverses the order of the rows (RIPFlipImage) or of the columns (RIPMirrorImage) of `rect`
 * (device pixels; null: the whole image), first cut to the image and its clip rectangle, about
 * the centre of what is left. Only the pixels change. The render state (or null) gives only
 * the progress callback. 1 when done or when nothing is to be done; 0 for a null image or one
 * without pixels, a type neither handles (four 16-bit channels, float, 4-bit paletted, the
 * model-less types), a failed lock or allocation, or a progress callback that answers 0 (what
 * was done stays done). */
RIP_API int32_t RIPFlipImage(_tag_RS* rs, _rimage* image, const RRECT* rect);
RIP_API int32_t RIPMirrorImage(_tag_RS* rs, _rimage* image, const RRECT* rect);

/* Maps the source rectangle (null: the whole source) of `src` through `matrix` into the
 * destination rectangle of `dst` (null: the destination inside its clip rectangle; a given
 * one must lie inside the image), which has the source's type. The matrix takes continuous
 * source coordinates measured from the source rectangle's lower-left corner (pixel (i, j)
 * covers [i, i + 1) x [j, j + 1), y upward) to the destination's own: x' = m0 x + m1 y + m2,
 * y' = m3 x + m4 y + m5. An exact half or quarter turn of the whole image moves its pixels;
 * a scaling without shear goes through the stretch blit (smoothed by the render state's
 * stretch mode); any other map samples bilinearly when the stretch mode is
 * kStretchBilinear (not for 1-bit images), else at the nearest pixel, writing destination
 * pixels outright, the render state's background colour where the source ends. That road
 * needs a render state. 1 on success; 0 for a null image, differing types, a singular,
 * non-finite or huge matrix (entries beyond 2^30), a rectangle outside, a type without a
 * kernel (4-bit paletted, float, 32-bit values), a failed lock or allocation, or a progress
 * callback that answers 0 (rows written by then stay written). */
RIP_API int32_t RIPAffineDistortEx(_tag_RS* rs, _rimage* src, _rimage* dst, const RRECT* dst_rect,
                                   const RRECT* src_rect, MATRIX matrix);
/* RIPAffineDistortEx over the whole source. */
RIP_API int32_t RIPAffineDistort(_tag_RS* rs, _rimage* src, _rimage* dst, const RRECT* dst_rect,
                                 MATRIX matrix);

/* The size of the image that holds a width x height image turned by `angle` (millionths of a
 * degree, counter-clockwise): the turned bounds, or the same size with `keep_size`; 0 x 0
 * for a width or height below 1 and for turned bounds beyond the 32-bit range. Nothing is
 * written through a null pointer. */
RIP_API void RIPCalcRotationImageSize(int32_t* out_width, int32_t* out_height, int32_t width, int32_t height,
                                      int32_t angle, int32_t keep_size);
/* A new image (the caller's, tiled, of the source's type, resolutions and palette, the palette
 * shared) holding `src` turned by `angle` (millionths of a degree) about its centre onto
 * `color` (null: black), sampled as RIPAffineDistort does under `rs`, whose background colour
 * is put back afterwards. Null for a null render state or image, a colour that cannot be
 * made, or a failed distortion. */
RIP_API _rimage* RIPRotateImageWithClr(_tag_RS* rs, _rimage* src, int32_t angle, int32_t keep_size,
                                       const CLR_COLORSPEC* color);
/* As RIPRotateImageWithClr into `dst`, which must have exactly the size that
 * RIPCalcRotationImageSize gives (else 0, nothing written); it is filled with the colour first.
 * 1 on success; 0 on failure (the colour and what the distortion wrote stay). */
RIP_API int32_t RIPRotateImageToImageWithClr(_tag_RS* rs, _rimage* dst, _rimage* src, int32_t angle,
                                             int32_t keep_size, const CLR_COLORSPEC* color);
/* RIPRotateImageWithClr by whole degrees onto black. */
RIP_API _rimage* RIPRotateImage(_tag_RS* rs, _rimage* src, int32_t degrees, int32_t keep_size);

/* Four-corner distortion. Lays the source rectangle `src_rect` of `src` onto the quadrilateral
 * whose corner pixels are `points` (x0, y0 .. x3, y3; y upward), which receive the
 * rectangle's top-left, top-right, bottom-right and bottom-left corners. Without a destination
 * a new one (the caller's) is made of the quadrilateral's bounding size, the quadrilateral
 * moved to touch its left and bottom edges; a given one has the source's type (and palette).
 * The destination is first filled with the render state's background colour (its alpha image,
 * made when the source has one, with 0). An upright rectangle is a stretch blit; with `flag`
 * 1 two 1-bit images take the 1-bit form (white source pixels laid on black); otherwise every
 * source pixel is mapped forward, sampled smoothly when `flag` is not 1, the stretch mode is
 * kStretchBilinear and the source is not paletted. The render state's background colour is
 * the caller's again afterwards, and a destination alpha image taken off for the call (the
 * source having none) is put back. Answers the destination, or null for a null render state,
 * image, rectangle or points, a rectangle not inside the source, a colour that cannot be
 * converted, a destination of another type or palette, a type without a pixel writer (float,
 * 32-bit values, 1- and 4-bit paletted images), or a failed lock, allocation or progress
 * callback (a made destination is freed). */
RIP_API _rimage* RIPMasterLinearDistort(_tag_RS* rs, _rimage* dst, _rimage* src, const RRECT* src_rect,
                                        const int32_t* points, int32_t flag);
/* RIPMasterLinearDistort with flag 0. */
RIP_API _rimage* RIPLinearDistort(_tag_RS* rs, _rimage* dst, _rimage* src, const RRECT* src_rect,
                                  const int32_t* points);
/* The corners of `rect` ((left, top), (right, top), (right, bottom), (left, bottom)) through the
 * bilinear map that sends `reference` onto the quadrilateral `quad` (its corners in that
 * order), truncated toward zero into `out`. 1; 0 for a null pointer or a reference without
 * width or height. */
RIP_API int32_t RIPLinearDistortPoints(int32_t* out, const RRECT* rect, const int32_t* quad,
                                       const RRECT* reference);

/* Straightens a scanned page: measures by how many whole degrees its content is turned and
 * answers a new image (the caller's, tiled, of the image's type and size) holding the image
 * turned back by that angle about its centre, on white, sampled bilinearly. Content is every
 * pixel with a channel below `low`'s or above `high`'s component (both converted to the
 * image's model). The page is measured at no more than 50 dots per inch, as grey or RGB; a page
 * whose skew cannot be measured (no content, a resolution below one dot per inch, an image
 * too small to reduce) comes back unturned. The render state gives the colour context and the
 * progress of the turn; its settings are as before when the call returns. Pages other than
 * RGB and grey are measured through a grey or RGB copy of their whole size, which like any
 * image holds at most 4 GiB: a larger copy (a 1-bit page of more than 2^32 pixels, such as
 * 60 000 x 80 000) is refused at once. Null for a null argument, a colour that cannot be
 * converted, a type that cannot be converted to grey or turned, a copy too large, or a failed
 * conversion, allocation or turn. */
RIP_API _rimage* RIPDeskewImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* low,
                                const CLR_COLORSPEC* high);

/* ---- Distortion by decomposition ----
 * What RIPAffineDistort2 and the passes it is made of answer. */
RIP_ENUM(AFFINE2RESULT, int32_t){
    kAffine2Ok = 0,           /* done, or nothing to transform */
    kAffine2Aborted = 1,      /* the progress callback answered 0 */
    kAffine2EmptySpan = 2,    /* the scaling met an empty source span */
    kAffine2LockFailed = 3,   /* a tile lock failed */
    kAffine2UnlockFailed = 4, /* a tile unlock failed */
    kAffine2NoMemory = 5,     /* an image or a buffer could not be made */
    kAffine2BadArgument = 6,  /* a null pointer, a singular or non-finite matrix, a refused type,
                                 a result side beyond 30000 pixels */
    kAffine2PassFailed = 9,   /* a conversion, flip or rotation failed */
};

/* A new image (the caller's, in `*result`) holding `source` under the linear map
 * x' = a x + b y, y' = c x + d y (y upward), split into a flip when the map mirrors, a
 * scaling by RIPResample with `filter`, a shear along the rows and a rotation by shears, each
 * shear sampled by `shear_mode` (0 whole pixels, 2 exact area weights, else two taps). Only the
 * part of the source inside its clip rectangle and under its alpha image's nonzero pixels takes
 * part, and the result is just large enough for it: 1-bit, paletted and float sources go
 * through grey, RGB or 16-bit grey and come back in their own type. After a shear or a
 * rotation the result carries an alpha image of its coverage. `point` (or null) goes from
 * source pixel coordinates to the result's. kAffine2Ok with *result null when nothing is to be
 * transformed (nothing covered, a scaled side of no pixels); on failure *result is null, the
 * point and the source are as they were, and the answer says why: kAffine2BadArgument for a
 * null image or result pointer, a singular or non-finite map, a type without a working type
 * (the creation-only codes, 32-bit values, soft masks) or a shear beyond 30000 pixels. */
RIP_API int32_t RIPAffineDistort2(_tag_RS* rs, _rimage* source, double a, double b, double c, double d,
                                  _rimage** result, int32_t shear_mode, int32_t filter, DPOINT* point);

/* ---- Resolution images ----
 * An image stepped down to half its resolution and back in place, without losing a pixel:
 * halving gathers every second pixel of every second row (of the even part of the current
 * level) into the lower-left quarter and keeps the others beside it; each step undoes
 * exactly. Nothing is filtered. The image keeps its pixels in one block, of type 1, 3, 5, 11,
 * 99 or 8-bit paletted. */
typedef struct RESIMAGE {
  int32_t current_width; /* the size of the current level */
  int32_t current_height;
  int32_t full_width; /* the image's size when the record was made */
  int32_t full_height;
  int32_t level;  /* halvings in force */
  _rimage* image; /* owned */
} RESIMAGE;

/* A record at level 0 that owns `image` from now on; null for a null image or exhausted
 * memory (the image then stays the caller's). */
RIP_API RESIMAGE* RIPCreateResImage(_rimage* image);
/* Frees the record and its image; nothing for null. */
RIP_API void RIPDestroyResImage(RESIMAGE* record);
/* One halving: 1, or 0 (nothing changed) for a null record, an image not in one block or of
 * another type, a current side below 128, or exhausted memory. */
RIP_API int32_t RIPReduceResImage(RESIMAGE* record);
/* Undoes one halving: 1, or 0 (nothing changed) at level 0 and for the refusals above. */
RIP_API int32_t RIPReconstructResImage(RESIMAGE* record);

RIP_END_DECLS

#endif /* RIP_TRANSFORM_H */
