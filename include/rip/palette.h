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

RIP_END_DECLS

#endif /* RIP_PALETTE_H */
