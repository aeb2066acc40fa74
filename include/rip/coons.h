/* Coons patch meshes: surfaces bounded by four cubic curves, shaded between the colours of
 * their four corners. */
#ifndef RIP_COONS_H
#define RIP_COONS_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* A mesh is three arrays read in step: one flag a patch, ended by kCoonsMeshEnd; the patches'
 * control points; and (for drawing) their corner colours.
 *
 * A patch of twelve control points P0 ... P11 is bounded by the cubics P0-P3, P3-P6, P6-P9 and
 * P9-P11-P0, with the colours c0, c1, c2, c3 at its corners P0, P3, P6, P9. Inside, the colour
 * at the patch parameters (u, v) is the bilinear blend of the corners, which lie at P0 (0, 1),
 * P3 (0, 0), P6 (1, 0) and P9 (1, 1). Later patches are drawn over earlier ones, and where a
 * patch folds over itself the part with the larger v, then the larger u, lies on top. */
RIP_ENUM(COONSPATCHFLAG, uint8_t){
    kCoonsPatchOwnEdges = 0,   /* reads P0 ... P11 and c0 ... c3 */
    kCoonsPatchSharesEdge = 2, /* takes P0 ... P3 from the patch before's P9, P8, P7, P6 and c0,
                                * c1 from its c3, c2; reads P4 ... P11 and c2, c3. Not first. */
    kCoonsMeshEnd = 4,
};

/* Paints a mesh into an RGB (kImageRgb24) or CMYK (kImageCmyk32) image. The points are
 * logical: the render state (null: none) maps them by its origins and the sizes of its
 * device-per-logical factors, whatever the directions of its axes, and gives the colour
 * context that brings the colours, of any model, into the image's. First every patch's four
 * edges are drawn as bands two pixels wide plus `border_width` (below 0: 0) on each side, in a
 * colour running from corner to corner; then every patch is painted over them, later patches
 * over earlier ones. Pixels are written as they are: no raster operation, opacity, mask or
 * alpha image applies. Nothing is painted outside `rect` (device pixels; null: the whole
 * image) and the image's clip rectangle, so that a mesh drawn in bands is the mesh drawn
 * whole. Answers 1 when painted, and when nothing is to be painted (`rect` misses the image or
 * its clip rectangle, the mesh has no patch); 0, with nothing painted, for a null image,
 * point, flag or colour array, an image of another type or without pixels, a flag that is no
 * COONSPATCHFLAG, a first patch that shares an edge, a mapped point that is not finite or
 * lies beyond +-2^30, a colour that cannot be converted or no colour context; 0 also when
 * memory runs out or a tile cannot be locked, with what was painted until then left painted.
 * The clip rectangle is the caller's again on return. */
RIP_API int32_t RIPDrawCoonsPatchFill(_tag_RS* rs, _rimage* image, const RRECT* rect, const POINT* points,
                                      const uint8_t* flags, const CLR_COLORSPEC* colors,
                                      int32_t border_width);

/* Which patch of a mesh lies under the device point `point`, and where in it: the patch drawn
 * last there and, where it folds over itself, its part on top. The mesh's points are device
 * pixels (no mapping); colours are not needed. `size` is the tested rectangle around the
 * point, from point - size / 2 to point + size / 2 (halves truncated towards zero); (0, 0)
 * tests the pixel alone. *u and *v receive the patch parameters of the hit, within about half
 * the rectangle's smaller side, and *patch its index in the mesh from 0; all three are -1 when
 * nothing is hit or the call fails. Answers 1 when the whole mesh was examined, hit or not;
 * 0 for a null pointer, an empty rectangle, a mesh without a patch, a flag that is no
 * COONSPATCHFLAG, a first patch that shares an edge, a point beyond +-2^30, or exhausted
 * memory. */
RIP_API int32_t RIPCoonsPatchHitTest(double* u, double* v, int32_t* patch, const POINT* point,
                                     const SIZE* size, const POINT* points, const uint8_t* flags);

RIP_END_DECLS

#endif /* RIP_COONS_H */
