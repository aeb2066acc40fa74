/* The rasterizer context: a host draws into one 24-bit RGB image or soft mask in logical
 * coordinates of its own, without a render state. C++ only. */
#ifndef RIP_RASTERIZER_H
#define RIP_RASTERIZER_H

#include "rip/device.h"
#include "rip/forward.h"
#include "rip/path.h"
#include "rip/types.h"

#ifdef __cplusplus

namespace rip {
class CRIPBitmap;
class CBmpRCBase;
struct RasterizerContextAccess;
struct ImageBlit;
}  // namespace rip

/* Made by CreateRC and freed by DeleteRC. The context is bound to its image for life and does
 * not own it; the image must outlive the context. Logical points map to device pixels of the
 * image (x right, y up, row 0 the bottom row) per axis by
 *   device = (logical - window origin) * viewport extent / window extent + viewport origin,
 * the identity at creation. Drawing is anti-aliased, with the even-odd rule for fills. A
 * context and its image belong to one thread at a time; contexts of different images may draw
 * on different threads at once. Members answer nonzero on success and 0 on failure. */
class RIP_API CRasterizerContext {
 public:
  virtual ~CRasterizerContext();
  CRasterizerContext(const CRasterizerContext&) = delete;
  CRasterizerContext& operator=(const CRasterizerContext&) = delete;

  /* 1 for a 24-bit RGB image or a soft mask, else 0 (also for null). */
  static int32_t IsSupportedImageType(const _rimage* image);

  /* The closed polygon of count points, filled in the colour. */
  int32_t Polygon(const POINT* points, int32_t count);
  /* The path of count points and node kinds, each figure closed for the fill; 0 for a node of
   * the skip kind, a null array or a count below 1. Fewer than three points: 1, nothing. */
  int32_t PolyFill(const POINT* points, const NODETYPE* types, int32_t count);
  /* The open polyline, one pixel wide; always 1. */
  int32_t PolyLine(const POINT* points, int32_t count);
  /* The path's outline, one pixel wide; with close nonzero each figure is closed to its first
   * point. 0 for null arrays or a count below 1. */
  int32_t PolyDraw(const POINT* points, const NODETYPE* types, int32_t count, int32_t close);
  /* The rectangle {left, top, right, bottom} (inclusive, top mapping to the larger device y)
   * in the colour, or in the 8 x 8 diamond pattern; 1 when nothing of it is inside the clip.
   * Top below bottom is taken in order. */
  int32_t RectFill(const RRECT& rect);
  int32_t URLRectFill(const RRECT& rect);
  /* A horizontal (a.y == b.y) or else vertical line dotted two on, two off from the reference
   * point; 0 on a soft mask. */
  int32_t DottedLine(const POINT& a, const POINT& b);
  void SetDottedLineRefPt(const POINT& point);
  /* The colour is 0x00BBGGRR (a soft mask takes the red byte); answers the previous one. */
  uint32_t SetColor(uint32_t color);

  /* The mapping, each value truncated toward zero. */
  void GetMappingMode(POINT& window_origin, POINT& viewport_origin, SIZE& window_extent,
                      SIZE& viewport_extent) const;
  void SetMappingMode(POINT window_origin, POINT viewport_origin, SIZE window_extent, SIZE viewport_extent);
  /* The render state's logical and device origins and map values; null changes nothing. */
  void SetMappingMode(const _tag_RS* rs);
  /* count points mapped and rounded to the nearest integer, halves away from zero; in and out
   * may be the same array. */
  void LPtoDP(const POINT* in, POINT* out, int32_t count) const;
  void DPtoLP(const POINT* in, POINT* out, int32_t count) const;

  /* Shows the `source` rectangle of the image (image pixels, top the larger y; null: all of
   * it) on the `destination` rectangle of the device ({left, upper row, right, lower row}, y
   * down, inclusive), as RIPDisplayImageRectEx does with a render state of the colour context
   * (null: the default), over the whole image whatever its clip rectangle, which is left as it
   * was. The display's answer; 0 when no render state can be had. */
  int32_t Display(HDC device, _RDISPLAY* display, WAppColorInfo* color_info, const RRECT* destination,
                  const RRECT* source);

  /* Draws `source`, through its mask and alpha image, into this context's image: the source
   * fills the placement rectangle, `matrix` takes that space to logical units and the mapping
   * takes those to pixels; only the part of the placement inside `update` is drawn. The two
   * rectangles {left, top, right, bottom} have top as the larger y (a right or top not past its
   * left or bottom is taken one unit past it). The low 16 bits of `mode` are the raster
   * operation; opacity is 0..255. With a display record, a 24-bit destination receives
   * display-corrected pixels. The context's smooth flag asks for bilinear sampling and soft
   * edges. 1 when done or when nothing was to be drawn; 0 for a null argument, a mode with bits
   * above the low 16 or a code of kRopNone or above, or a failure (what was drawn by then
   * stays). The source carries no temporary alpha image afterwards. */
  int32_t BitBlt(_RDISPLAY* display, _rimage* source, const RRECT* placement, const RRECT* update,
                 const MATRIX* matrix, uint32_t mode, int32_t opacity, WAppColorInfo* color_info);
  /* The same into any destination, with `context` giving only the mapping and smooth flag. */
  static int32_t BitBlt(_RDISPLAY* display, CRasterizerContext* context, _rimage* destination,
                        _rimage* source, const RRECT* placement, const RRECT* update, const MATRIX* matrix,
                        uint32_t mode, int32_t opacity, WAppColorInfo* color_info);

 private:
  friend struct rip::RasterizerContextAccess;
  friend struct rip::ImageBlit;
  explicit CRasterizerContext(_rimage* image);
  template <class Draw>
  int32_t WithDevicePoints(const POINT* points, int32_t count, Draw draw);
  rip::CBmpRCBase* Selected() const;
  DPOINT ToDevice(const POINT& p) const;

  rip::CRIPBitmap* sink_ = nullptr;
  rip::CBmpRCBase* antialiased_ = nullptr;
  rip::CBmpRCBase* aliased_ = nullptr;
  double window_origin_[2] = {0, 0};
  double viewport_origin_[2] = {0, 0};
  double window_extent_[2] = {1, 1};
  double viewport_extent_[2] = {1, 1};
  double scale_[2] = {1, 1};
  double inverse_scale_[2] = {1, 1};
  int32_t antialiased_flag_ = 1;
  int32_t smooth_flag_ = 1;
  int32_t fill_rule_flag_ = 0;
};

RIP_BEGIN_DECLS

/* A context drawing into image; null for a null image, a type other than 24-bit RGB or soft
 * mask, or an image the context cannot draw into. */
RIP_API CRasterizerContext* CreateRC(_rimage* image);
/* Frees the context; null is ignored. The image stays. */
RIP_API void DeleteRC(CRasterizerContext* context);

RIP_END_DECLS

#endif /* __cplusplus */

#endif /* RIP_RASTERIZER_H */
