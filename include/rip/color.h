/* Colour specifications: a colour model and the components of one colour in that model. */
#ifndef RIP_COLOR_H
#define RIP_COLOR_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* The colour model of a CLR_COLORSPEC. Each image type holds the colours of one model. */
RIP_ENUM(COLORMODEL, uint16_t){
    kColorModelNone = 0,          /* image types without a model of their own */
    kColorModelFourChannel = 2,   /* four 8-bit components: CMYK inks in percent, 0 to 100 */
    kColorModelCmyk = 3,          /* bytes C, M, Y, K; 0 is no ink */
    kColorModelRgb = 5,           /* bytes blue, green, red */
    kColorModelHsb = 6,           /* hue, saturation, brightness (CLR_HSB) */
    kColorModelBlackWhite = 8,    /* 32-bit value: 0 black, anything else white */
    kColorModelGray = 9,          /* one byte */
    kColorModelPaletteIndex = 13, /* 16-bit index into the image's palette */
    kColorModelLab = 18,          /* bytes L, a, b */
    kColorModelRgb48 = 23,        /* 16-bit blue (in rgb48_blue), green, red */
    kColorModelGray16 = 24,       /* one 16-bit grey */
    /* Models of the colour layer that the fountain ramps meet and fold into the models
     * above: 1, 17 and 25 are four-channel, 14 and 22 are RGB; 1006 is the model that the
     * ramps ask the colour layer for on request of their caller. */
    kColorModelLayer1 = 1,
    kColorModelLayer14 = 14,
    kColorModelLayer17 = 17,
    kColorModelLayer22 = 22,
    kColorModelLayer25 = 25,
    kColorModelLayer1006 = 1006,
};

/* The second word of a CLR_COLORSPEC. Every specification that the library writes holds
 * this value there. */
RIP_ENUM(CLRSPECFORMAT, uint16_t){
    kColorSpecFormat = 5,
};

/* The components of a hue-saturation-brightness colour (model 6): hue in degrees, 0 to
 * 359, then a saturation byte and a brightness byte. */
typedef struct CLR_HSB {
  uint16_t hue;
  uint8_t saturation;
  uint8_t brightness;
} CLR_HSB;

/* The last four bytes of a CLR_COLORSPEC, read according to its model:
 *   bytes  CMYK and four-channel (all four), RGB (blue, green, red), grey (bytes[0]), Lab;
 *   words  palette index (words[0]), 16-bit grey (words[0]), 48-bit RGB (green, red);
 *   value  black and white;
 *   hsb    hue, saturation and brightness. */
typedef union CLR_COMPONENTS {
  uint8_t bytes[4];
  uint16_t words[2];
  uint32_t value;
  CLR_HSB hsb;
} CLR_COMPONENTS;

/* One colour, 12 bytes, in the layout that the host, the library and the colour layer
 * share. The library converts it to and from the pixels of every image type. A value
 * record: whoever declares one owns it. */
struct CLR_COLORSPEC {
  COLORMODEL model;          /* bytes 0-1 */
  CLRSPECFORMAT format;      /* bytes 2-3: kColorSpecFormat */
  uint16_t reserved;         /* bytes 4-5: 0 */
  uint16_t rgb48_blue;       /* bytes 6-7: the blue of model 23, else 0 */
  CLR_COMPONENTS components; /* bytes 8-11 */
};

#ifdef __cplusplus
static_assert(sizeof(CLR_COLORSPEC) == 12, "CLR_COLORSPEC is shared as 12 bytes");
#else
_Static_assert(sizeof(CLR_COLORSPEC) == 12, "CLR_COLORSPEC is shared as 12 bytes");
#endif

RIP_END_DECLS

#endif /* RIP_COLOR_H */
