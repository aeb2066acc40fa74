/* Palettes of paletted images and displays, and the pixel sources of palette optimisation. */
#ifndef RIP_PALETTE_H
#define RIP_PALETTE_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* What a palette holds. */
RIP_ENUM(PALETTETYPE, uint16_t){
    kPaletteBlackWhite = 1, /* two entries: black, then white */
    kPaletteGray = 2,       /* greys of the caller's count */
    kPaletteGrayRamp = 3,   /* 256 entries, entry i grey i */
    kPaletteColor = 4,      /* colours of the caller's count */
    kPaletteDisplay = 5,    /* 236 entries: a 6 x 6 x 6 cube (index 36 r + 6 g + b), then 20 greys */
    kPaletteStandard16 = 6, /* the 16 standard colours */
};

/* Whether a palette carries a nearest-colour lookup. */
RIP_ENUM(PALETTELOOKUPKIND, uint16_t){
    kPaletteLookupNone = 0,
    kPaletteLookupInverse = 1,
};

/* How palette optimisation picks its colours. */
RIP_ENUM(PALETTEMETHOD, uint32_t){
    kPaletteMethodMedianCut = 0,
    kPaletteMethodOctree = 1,
    kPaletteMethodPopularity = 2,
};

/* One palette entry, stored blue, green, red. */
typedef struct RPALETTEENTRY {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
} RPALETTEENTRY;

/* A palette: a header followed in the same heap block by `count` entries and one spare
 * byte. The library allocates and frees it; an image either owns its palette or shares one
 * (see the image flags). */
struct RPALETTE {
  PALETTETYPE type;
  int16_t count; /* entries that follow */
  PALETTELOOKUPKIND lookup_kind;
  PALETTELOOKUP* lookup;    /* owned by the palette; null without one */
  RPALETTEENTRY entries[1]; /* the first of `count` entries */
};

/* Callbacks of a PALETTESOURCE. Begin answers 0 when there is nothing to deliver. Next
 * answers the first pixel of the next block (3 bytes a pixel, blue, green, red, rows
 * `block_stride` apart), or for a one-colour block any non-null value with the solid fields
 * set, or null after the last block. End's answer is not read. */
typedef int32_t (*RIPPaletteSourceBeginFn)(PALETTESOURCE* source);
typedef const uint8_t* (*RIPPaletteSourceNextFn)(PALETTESOURCE* source);
typedef int32_t (*RIPPaletteSourceEndFn)(PALETTESOURCE* source);

/* A node of the image list that weighted optimisation reads. */
struct PALETTEIMAGENODE {
  _rimage* image;
  uint32_t used;
  PALETTEIMAGENODE* next;
};

/* A stream of pixels for palette optimisation, filled by its caller. Begin, Next and End
 * are called in that order; the block fields describe the block that Next answered last. */
struct PALETTESOURCE {
  uint32_t pixel_count; /* pixels delivered in all */
  int32_t block_width;
  int32_t block_height;
  int32_t block_stride; /* bytes from one row to the next */
  int32_t solid;        /* 1 when the block is one colour */
  uint32_t solid_count; /* pixels of that one-colour block */
  uint32_t solid_red;   /* its colour, 0 to 255 each */
  uint32_t solid_green;
  uint32_t solid_blue;
  RIPPaletteSourceBeginFn Begin;
  RIPPaletteSourceNextFn Next;
  RIPPaletteSourceEndFn End;
  void* user_data;                  /* for the callbacks */
  PALETTEIMAGENODE* weighting_list; /* null unless weighting is asked for */
};

/* Making and destroying palettes. The library allocates every palette and frees it in
 * RIPDestroyPalette; a palette that an image owns goes with the image. */

/* A new palette of `type` (kPaletteBlackWhite ... kPaletteStandard16) without a lookup.
 * Grey and colour palettes get `count` entries (at least 1), left unset; the other types
 * ignore `count` and come filled: black and white, 256 greys, the 236 display colours, the
 * 16 standard colours. Null for another type, a count below 1 where one is needed, or when
 * memory runs out. */
RIP_API RPALETTE* RIPCreatePalette(PALETTETYPE type, int16_t count);

/* Frees the palette with its lookup. Always answers 1 (also for null). */
RIP_API int32_t RIPDestroyPalette(RPALETTE* palette);

/* A new palette with the same type, count and entries, without a lookup; null for null, a
 * count below 1, or when memory runs out. */
RIP_API RPALETTE* RIPDuplicatePalette(const RPALETTE* palette);

/* Entries and type. */

/* The type field; 0 for null. */
RIP_API PALETTETYPE RIPGetPaletteType(const RPALETTE* palette);

/* Sets the type from the entries: two entries, both grey, are kPaletteBlackWhite when black
 * then white, else kPaletteGray; any count of all-grey entries is kPaletteGrayRamp when entry
 * i is grey i throughout, else kPaletteGray; 236 or 16 entries equal to the standard ones are
 * kPaletteDisplay or kPaletteStandard16; anything else kPaletteColor. 1, or 0 for null. */
RIP_API int32_t RIPDeterminePaletteType(RPALETTE* palette);

/* The number of entries; -1 for null. */
RIP_API int16_t RIPGetPaletteSize(const RPALETTE* palette);

/* Sets entry `index`. The lookup is not told: call RIPResetPalLookup after changing entries.
 * 1, or 0 for null or an index not below the count. */
RIP_API int32_t RIPSetPaletteEntry(RPALETTE* palette, uint16_t index, uint8_t red, uint8_t green,
                                   uint8_t blue);

/* Reads entry `index` into the three values. 1, or 0 (nothing written) for a null palette or
 * value pointer, or an index not below the count. */
RIP_API int32_t RIPGetPaletteEntry(const RPALETTE* palette, uint8_t* red, uint8_t* green, uint8_t* blue,
                                   uint16_t index);

/* Nearest colours. The library must be started: the lookups build their cells under a lock
 * that exists from the first RIPInitialize to the last RIPShutdown. */

/* The index of the entry nearest to the colour (smallest squared distance in red, green and
 * blue; a tie goes to the lower index). Attaches a lookup first when the palette has none.
 * 0 when no lookup can be had (null palette, more than 256 entries, no memory, the library
 * not started). */
RIP_API uint16_t RIPGetNearestPalIndex(RPALETTE* palette, uint8_t red, uint8_t green, uint8_t blue);

/* Writes to `out` the entry nearest to `color`, both stored blue, green, red. 1, or 0 for a
 * null argument. */
RIP_API int32_t RIPGetNearestPalColor(RPALETTE* palette, const uint8_t color[3], uint8_t out[3]);

/* Attaches a new lookup of `kind` (only kPaletteLookupInverse), replacing the palette's
 * current one. 1, or 0 for null, another kind, more than 256 entries or no memory; on
 * failure the current lookup stays. */
RIP_API int32_t RIPCreatePalLookup(RPALETTE* palette, PALETTELOOKUPKIND kind);

/* Frees the palette's lookup. 1, or 0 for null. */
RIP_API int32_t RIPDestroyPalLookup(RPALETTE* palette);

/* Makes the lookup forget what it has worked out, after entries changed. Like destroying the
 * lookup, this must not overlap a nearest-colour query on the same palette. 1, or 0 for null,
 * a palette without a lookup, or no memory. */
RIP_API int32_t RIPResetPalLookup(RPALETTE* palette);

/* Palette optimisation: a new palette of type kPaletteColor holding at most `count` (1 to 256)
 * colours that stand for the pixels, found by `method` (kPaletteMethodMedianCut, kPaletteMethodOctree
 * or kPaletteMethodPopularity). The caller owns it and frees it with RIPDestroyPalette. The count
 * is the number of colours found, never more than the pixels hold. Null for a null argument, a
 * count outside 1 to 256, another method, no pixels, or when memory runs out. */

/* From pixels that the host delivers through `source` (Begin, Next and End are called on the
 * caller's thread, in that order). */
RIP_API RPALETTE* RIPGetOptimizedPaletteCallBack(PALETTESOURCE* source, uint32_t method, int16_t count);

/* From an image: RGB is read tile by tile (one-colour tiles count as their colour without being
 * expanded); other types are converted to RGB first. A 1-bit image gives the black-and-white
 * palette, a paletted image whose palette has at most `count` entries a copy of that palette. */
RIP_API RPALETTE* RIPGetOptimizedPaletteRImage(_rimage* image, uint32_t method, int16_t count);

/* As RIPGetOptimizedPaletteRImage with kPaletteMethodMedianCut, or the octree weighing pixels
 * near `centre` (any colour model) up to `boost` times, by their Lab distance over the ellipsoid
 * whose squared half-axes are `weight_l`, `weight_a` and `weight_b` (all nonzero); boost 1 weighs
 * every pixel once. `unused` and `unused_too` are not read; `list` is kept in the source record
 * and not walked in this version. `color_info` (or null) converts other image types. */
RIP_API RPALETTE* RIPGetWeighedPaletteRImage(_rimage* image, uint32_t method, int16_t count, int32_t boost,
                                             const CLR_COLORSPEC* centre, int32_t weight_l, int32_t weight_a,
                                             int32_t weight_b, uintptr_t unused, PALETTEIMAGENODE* list,
                                             uintptr_t unused_too, WAppColorInfo* color_info);

RIP_END_DECLS

#endif /* RIP_PALETTE_H */
