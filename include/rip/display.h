/* The display record: one output device and how images are shown on it. */
#ifndef RIP_DISPLAY_H
#define RIP_DISPLAY_H

#include "rip/color.h"
#include "rip/forward.h"

RIP_BEGIN_DECLS

/* How an 8-bit single-channel image without a palette is coloured on the device. */
RIP_ENUM(CHANNELCOLORING, uint32_t){
    kChannelColoringGray = 0,   kChannelColoringBlue = 1, kChannelColoringGreen = 2,
    kChannelColoringRed = 3,    kChannelColoringCyan = 4, kChannelColoringMagenta = 5,
    kChannelColoringYellow = 6, kChannelColoringLabA = 7, kChannelColoringLabB = 8,
};

/* Bits of the displayed-channel mask: bit n shows pixel byte n. */
RIP_ENUM(DISPLAYCHANNELS, uint32_t){
    kDisplayChannel0 = 1, kDisplayChannel1 = 2,     kDisplayChannel2 = 4,
    kDisplayChannel3 = 8, kDisplayChannelsAll = 15,
};

/* A display, made by RIPInitializeDisplay or RIPInitializeDisplayEx from a device's
 * capabilities and freed by RIPShutdownDisplay. Hosts may read and write fields directly;
 * the library never sets the channel colouring or the channel mask. */
struct _RDISPLAY {
  int32_t horizontal_size;       /* pixels */
  int32_t vertical_size;         /* pixels */
  int32_t horizontal_resolution; /* pixels per logical inch */
  int32_t vertical_resolution;
  int32_t bits_per_pixel;
  int32_t planes;
  int32_t depth; /* bits x planes: 4 and 8 paletted, 1 monochrome, 15 and more direct */
  uint32_t color_count;
  CHANNELCOLORING channel_coloring;
  int32_t checkerboard_square;          /* side of one square under transparent images, pixels */
  RPALETTE* palette;                    /* stands for the device's colours; freed when palette_owned */
  DEVICEPALETTE* device_palette;        /* made from `palette` on paletted devices; deleted when owned */
  uint8_t background[4];                /* blue, green, red painted around images; byte 3 unused */
  DITHERRENDERMODE* dither_render_mode; /* owned */
  CLR_COLORSPEC checkerboard_first;
  CLR_COLORSPEC checkerboard_second;
  uint32_t channel_mask; /* DISPLAYCHANNELS */
  uint32_t palette_owned;
  uint32_t device_palette_owned;
  uint32_t windows_dither; /* nonzero: the device dithers plain brushes itself */
};

RIP_END_DECLS

#endif /* RIP_DISPLAY_H */
