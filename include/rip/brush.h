/* Painting soft masks as coverage, soft brushes and effect brushes. */
#ifndef RIP_BRUSH_H
#define RIP_BRUSH_H

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* ---- Painting through soft masks ---- */

/* Paints `color` into columns x .. x + w - 1 and rows y .. y + h - 1 (y the bottom row) of the
 * image with the render state's raster operation and opacity, weighted at each pixel by the
 * soft mask laid so that its pixel (sx, sy) lies on (x, y); beyond the soft mask nothing is
 * painted. The image's clip rectangle, mask and alpha image apply. The answer of
 * RIPScanlineROP (1 also when nothing of the rectangle lies in the image); 0 for a null render
 * state, image or soft mask. */
RIP_API int32_t RIPDrawSoftMask(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                _rimage* soft_mask, int32_t sx, int32_t sy, const CLR_COLORSPEC* color);
/* The same over an image whose transparency lies in `transparency` (RIPScanTrans): the
 * painted colour is composited by the transparency bytes, which are brought up to date. 0 for
 * a null render state, image, transparency or soft mask, else the answer of RIPScanTrans. */
RIP_API int32_t RIPDrawSoftMaskTrans(_tag_RS* rs, _rimage* image, _rimage* transparency, int32_t x, int32_t y,
                                     int32_t w, int32_t h, _rimage* soft_mask, int32_t sx, int32_t sy,
                                     const CLR_COLORSPEC* color);

/* ---- Soft brushes ---- */

/* The outline of a brush tip. */
RIP_ENUM(BRUSHSHAPE, uint16_t){
    kBrushShapeEllipse = 0,   /* rings of ellipses around the tip's middle, as high as the aspect */
    kBrushShapeRectangle = 1, /* rings of rectangles, the tip's full width, as high as the aspect */
    kBrushShapeGiven = 2,     /* a copy of the host's image (soft brush) or mask (effect brush) */
                              /* any other value: a tip without rings, all 0 */
};

/* How the rings of a tip rise from the edge value to the centre value; any other value gives
 * every ring the ring count (as a byte). */
RIP_ENUM(BRUSHFALLOFF, uint16_t){
    kBrushFalloffLinear = 1,
    kBrushFalloffSteep = 2, /* 1.4 times the quadratic, then a straight tail where it would pass the top */
    kBrushFalloffQuadratic = 3,
};

/* A soft brush: a colour painted through a small soft mask, its tip. It owns its tip; a render
 * state that holds it (RIPSetSoftBrush) owns the brush and destroys it with itself. */
struct SOFTBRUSH {
  int16_t diameter;        /* pixels; the tip is diameter x diameter before it is turned */
  uint16_t shape;          /* BRUSHSHAPE */
  uint16_t aspect_percent; /* the tip's height as a share of its width */
  int16_t angle;           /* whole degrees, anticlockwise; 0 leaves the tip upright */
  uint16_t edge_percent;   /* with the centre percent, the value of the outermost ring */
  uint16_t center_percent; /* the value of the innermost ring */
  uint16_t falloff;        /* BRUSHFALLOFF */
  CLR_COLORSPEC color;     /* the painting colour */
  _rimage* tip;            /* a soft mask (type 99), owned; null when none could be made */
};

/* A new soft brush, the caller's (RIPDestroySoftBrush, or a render state's once attached). A
 * kBrushShapeGiven brush with an image takes a copy of the image as its tip (its diameter is
 * then only recorded); other tips are drawn from the brush's numbers, turned by `angle` onto a
 * tip as large as the turned outline's bounds. Null for a diameter below 1, percents of edge
 * or centre above 100, or when the brush or its tip cannot be made. Drawing the rings of an
 * ellipse tip costs about diameter^3 / 8 pixels. */
RIP_API SOFTBRUSH* RIPCreateSoftBrush(int16_t diameter, BRUSHSHAPE shape, uint16_t aspect_percent,
                                      int16_t angle, uint16_t edge_percent, uint16_t center_percent,
                                      BRUSHFALLOFF falloff, const CLR_COLORSPEC* color, _rimage* image);
/* Frees the brush with its tip; the answer of destroying the tip (1 without one), 0 for
 * null. A brush held by a render state must be taken from it first. */
RIP_API int32_t RIPDestroySoftBrush(SOFTBRUSH* brush);
/* Copies the brush's colour to old_out (when given) and stores `color`. Without a brush or a
 * colour, old_out (when given) becomes the empty colour specification (model 0). */
RIP_API void RIPSetSoftBrushColor(CLR_COLORSPEC* old_out, SOFTBRUSH* brush, const CLR_COLORSPEC* color);
/* Copies the brush's colour, or the empty specification for a null brush, to out; answers
 * out (null for a null out, nothing written). */
RIP_API CLR_COLORSPEC* RIPGetSoftBrushColor(CLR_COLORSPEC* out, const SOFTBRUSH* brush);
/* Draws the tip anew at `diameter`. 1 at once for the diameter it has or a kBrushShapeGiven
 * brush; 1 when the new tip replaced the old one. 0 for a null brush, a diameter below 1, or
 * a tip that cannot be drawn: the brush then keeps its old tip and diameter. */
RIP_API int32_t RIPChangeSoftBrushSize(SOFTBRUSH* brush, int16_t diameter);
/* Fades the tip: every value v becomes v F / 1000 (whole numbers), F = 1000 (1 - t^4)^(1/4)
 * cut to a whole number, t = percent / 100 - 1; 0 clears the tip, 50 gives F = 983. A percent
 * of 100 or more changes nothing and answers that percent (held to the 32-bit range). 1 when
 * faded; 0 for a null brush or one without a tip, a negative or non-finite percent, or a
 * failed tile lock. */
RIP_API int32_t RIPFadeSoftBrush(SOFTBRUSH* brush, double percent);
/* Stamps the render state's soft brush with the tip's centre on the logical point (the tip's
 * pixel (w / 2, h / 2) on the device point), as RIPDrawSoftMask paints. 0 for a null render
 * state or image, or a render state without a soft brush or one whose brush has no tip; 1
 * when the stamp lies wholly outside the image. */
RIP_API int32_t RIPDrawSoftBrushAt(_tag_RS* rs, _rimage* image, int32_t x, int32_t y);

/* Moves the soft mask `src` into `dst` by a fraction of a pixel and roughens it with a grain.
 * W x H is the part the two have in common from the origin.
 * - keep_x = keep_y = 0: dst is cleared and src copied into it.
 * - Otherwise each value keeps (255 - keep) / 255 of itself (256 - keep for keep above 127) in
 *   its column and passes the rest to the right, then keeps the vertical share in its row and
 *   passes the rest up, all in byte arithmetic that wraps; the leftovers fall into column W and
 *   row H where dst has them (elsewhere they are dropped); the rest of dst stays. `buffer`
 *   holds the upward carry: at least W + 1 bytes, the caller's.
 * - With `grain` (a soft mask or grey image, repeated from (grain_x, grain_y)) and a nonzero
 *   grain value: each dst value d loses grain g times m / 255, where m = (255 - d) zero_value
 *   / 255 + d full_value / 255 (wrapping), down to 0.
 * - opacity below 255 then multiplies all of dst by it.
 * dst's encoding is brought up to date. 1; 0 for null images or buffer, dst = src, images that
 * are not soft masks, or a failed step (dst then holds what was done). */
RIP_API int32_t RIPMapGrainyAASoftMaskValues(_rimage* dst, uint8_t opacity, _rimage* src, uint8_t full_value,
                                             uint8_t zero_value, _rimage* grain, int32_t grain_x,
                                             int32_t grain_y, uint8_t keep_x, uint8_t keep_y,
                                             uint8_t* buffer);

/* ---- Effect brushes ---- */

/* Computes an effect over the rectangle `src_rect` of `src` into `holder` from the pixel
 * `origin` on, over a block of the same size; nonzero on success. */
typedef int32_t (*EFFECTBRUSHPROC)(_rimage* src, const RRECT* src_rect, _rimage* holder, const POINT* origin,
                                   void* user_data);

/* An effect brush: at each stamp the host's callback fills the holder from a source image, and
 * the holder is copied onto the destination through its mask, the brush's shape. The brush
 * owns its holder, and the holder its mask; a render state that holds the brush
 * (RIPSetEffectBrush) owns it. */
struct EFFECTBRUSH {
  int16_t size;            /* pixels, at least 1 */
  uint16_t shape;          /* BRUSHSHAPE */
  uint16_t aspect_percent; /* the shape's height as a share of its width */
  int16_t angle;           /* whole degrees */
  _rimage* holder;         /* the effect's pixels, of the destination's kind during a stamp */
  void* user_data;         /* handed to the callback */
  EFFECTBRUSHPROC callback;
};

/* A new effect brush, the caller's (RIPDestroyEffectBrush). A kBrushShapeGiven brush with a
 * mask takes a copy of the mask as its shape; other shapes are drawn size x size and turned
 * by `angle`; an ellipse or rectangle is size wide and ceil(size x aspect / 100) high,
 * centred. Null for a size below 1, a null callback, or when anything cannot be made. */
RIP_API EFFECTBRUSH* RIPCreateEffectBrush(int16_t size, BRUSHSHAPE shape, uint16_t aspect_percent,
                                          int16_t angle, const RMASK* mask, void* user_data,
                                          EFFECTBRUSHPROC callback);
/* Frees the brush with its holder and shape; 1, or 0 for null. */
RIP_API int32_t RIPDestroyEffectBrush(EFFECTBRUSH* brush);
/* Gives the render state `brush` (owned from now on; null for none) and answers the previous
 * one, which the caller owns again; null for a null render state. */
RIP_API EFFECTBRUSH* RIPSetEffectBrush(_tag_RS* rs, EFFECTBRUSH* brush);
/* The render state's effect brush; null when none or for a null render state. */
RIP_API EFFECTBRUSH* RIPGetEffectBrush(const _tag_RS* rs);
/* One stamp of the render state's effect brush: the holder-sized block of `src` centred on the
 * logical point (sx, sy) of `src_rs` (cut to `src`) goes to the callback, and the holder is
 * copied through its shape onto `dst` at the same block moved to the logical point (x, y) of
 * `rs` (cut to `dst`; the clip rectangle, mask and alpha image of dst apply). 1 without
 * calling when the block misses `src`; 0 without copying when the callback answers 0;
 * the callback's answer when the moved block misses `dst`; else the answer of the copy. 0 for a null
 * argument, a render state without an effect brush, or a holder that cannot take the destination's kind. */
RIP_API int32_t RIPDrawEffectBrushAt(_tag_RS* rs, _rimage* dst, int32_t x, int32_t y, _tag_RS* src_rs,
                                     _rimage* src, int32_t sx, int32_t sy);

RIP_END_DECLS

#endif /* RIP_BRUSH_H */
