/* The display record: one output device and how images are shown on it. */
#ifndef RIP_DISPLAY_H
#define RIP_DISPLAY_H

#include "rip/color.h"
#include "rip/device.h"
#include "rip/forward.h"
#include "rip/types.h"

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

/* ---- The record ---- */

/* A new display record for `device` (null: the screen's device), with its size, resolution,
 * depth and colour count read from the device, the library palette of its depth (the 16
 * standard colours at 4 bits, else the 236 display colours; none when it cannot be made), no
 * device palette, and render mode 3 below 9 bits, else 1. Free it with RIPShutdownDisplay.
 * Null when memory runs out or the render mode cannot be made. */
RIP_API _RDISPLAY* RIPInitializeDisplayEx(HDC device);
RIP_API _RDISPLAY* RIPInitializeDisplay(void);
/* Frees the record with the palettes it owns and its render mode. 1 when it held a render
 * mode, else 0 (the record is freed either way); 0 for null. */
RIP_API int32_t RIPShutdownDisplay(_RDISPLAY* display);

/* Render modes: 1 nearest colour, 2 error diffusion, 3 ordered dither, 4 and 5 clustered dots
 * (black-and-white devices only), 6 the device's own ordered dither (direct-colour devices
 * store it as 1). A mode already in force is kept. 1 on success; 0 for a null record, a mode
 * outside 1 to 6 or one the device cannot take, and the mode in force then stays. */
RIP_API int32_t RIPSetRenderMode(_RDISPLAY* display, int32_t mode);
/* The mode in force; 0 for null. */
RIP_API int32_t RIPGetRenderMode(const _RDISPLAY* display);
/* The mode of a dither render mode; 0 for null. */
RIP_API int32_t RIPGetDitherRenderMode(const DITHERRENDERMODE* mode);

/* Copies the two colours of the checkerboard laid under transparent images (either may be
 * null to keep it). */
RIP_API void RIPSetCheckerboardColors(_RDISPLAY* display, const CLR_COLORSPEC* first,
                                      const CLR_COLORSPEC* second);
/* The flag that asks for render mode 6 when a palette is selected and for plain brushes that
 * the device dithers. Set answers the previous flag; both answer 0 for null. */
RIP_API int32_t RIPSetWindowsDither(_RDISPLAY* display, int32_t flag);
RIP_API int32_t RIPGetWindowsDither(const _RDISPLAY* display);

/* ---- Palettes (paletted devices, 4 and 8 bits; others answer as stated and change nothing) ---- */

/* 1 for a paletted device, else 0 (0 for null). */
RIP_API int32_t RIPIsDisplayPaletted(const _RDISPLAY* display);
/* The record's device palette (still the record's), or null. */
RIP_API HPALETTE RIPGetCurrentPalette(const _RDISPLAY* display);
/* Makes the default palettes when the record has none (the library palette corrected through
 * `color_info` when given), realizes the device palette in the foreground on `device` (null:
 * the screen) and selects the previous one back in the background. Answers the entries
 * realized; 0 for a null record, a device without palette, or palettes that cannot be made. */
RIP_API int32_t RIPRealizePalette(_RDISPLAY* display, HDC device, WAppColorInfo* color_info);
/* Selects the record's device palette into `device` (made first when missing) and sets render
 * mode 6 with the Windows-dither flag, else 3. Answers the palette selected before, or null
 * (null too when no palette could be made; the render mode then stays). */
RIP_API HPALETTE RIPSelectPaletteInDC(_RDISPLAY* display, HDC device);
/* Frees the palettes the record owns and makes the default ones again (not realized). */
RIP_API void RIPResetPalette(_RDISPLAY* display);
/* Replaces the record's palettes: a library palette alone gets a device palette made from it,
 * a device palette alone a colour palette read from it (both then owned by the record), and
 * neither leaves the record without palettes until the next realization. The owned flags say
 * which the record frees. 1 on success and for a null record or a device without palette; 0
 * when the missing palette cannot be made (the default palettes are then made, and a library
 * palette handed over as owned is freed). */
RIP_API int32_t RIPSetAlternatePalette(_RDISPLAY* display, RPALETTE* palette, int32_t palette_owned,
                                       HPALETTE device_palette, int32_t device_palette_owned);

/* Kept for old hosts; they do nothing. */
RIP_API void RIPTestDisplayImage(int32_t a, int32_t b, int32_t c, int32_t d);
RIP_API void RIPTestDisplayMask(int32_t a, int32_t b, int32_t c, int32_t d);

/* ---- Showing images ---- */

/* The logical rectangle a device rectangle covers under a render state's mapping, beside that
 * device rectangle. */
typedef struct DISPCONTEXT {
  RRECT logical;
  RRECT device;
} DISPCONTEXT;

/* Draws the `source` rectangle of `image` (null: all of it) onto the `destination` rectangle
 * of `device`, enlarged or reduced, through `clip` (null: the destination). Device rectangles
 * run {left, upper row, right, lower row}, y down, all inclusive. The parts of the clip outside
 * the destination are painted with the record's background. The image is rendered band by band
 * within a bounded scratch memory, laid over the record's checkerboard where `alpha` (an 8-bit
 * soft mask of the image's size, lent for the call) is transparent, tinted to the record's
 * channel mask, corrected through the render state's colour context (else the default one,
 * which is the library's own when the host gives none),
 * reduced to the device's colours by the record's render mode, and combined with the device by
 * the render state's raster operation (copy, and, or, xor, and-not). The render state is only
 * read. Only the clip's part on the device's surface costs work. Answers the rows of the last
 * band, 1 when only background was painted or nothing lies on the surface; 0 for a null record,
 * device, image or destination, an empty destination or clip, a source or destination more
 * than 2^31 - 1 pixels wide or high, an alpha image that is not a soft mask, a record without
 * render mode, or a band that failed (the bands drawn by then stay). */
RIP_API int32_t RIPDisplay(_tag_RS* rs, _RDISPLAY* display, HDC device, _rimage* image, _rimage* alpha,
                           const RRECT* clip, const RRECT* destination, const RRECT* source);
/* RIPDisplay without alpha image, clipped to the destination. */
RIP_API int32_t RIPDisplayImageRectEx(_RDISPLAY* display, HDC device, _rimage* image,
                                      const RRECT* destination, const RRECT* source, _tag_RS* rs);
RIP_API int32_t RIPDisplayImageRect(_RDISPLAY* display, HDC device, _rimage* image, const RRECT* destination,
                                    const RRECT* source);

/* Fills `context` with `device_rect` and the logical rectangle it covers under the mapping of
 * `rs` (the logical right pulled up to the left, the upper row down to the lower, when they
 * cross). Nothing happens for a null pointer. */
RIP_API void RIPCalcDispContext(const _tag_RS* rs, DISPCONTEXT* context, const RRECT* device_rect);
/* Maps `logical` into `out` by the mapping of the context's logical rectangle onto its device
 * rectangle. 1, or 0 for a null pointer or when no render state can be had. */
RIP_API int32_t RIPDispLogRectToDevRect(const DISPCONTEXT* context, RRECT* out, const RRECT* logical);

/* ---- Checkerboards ---- */

/* Paints a checkerboard of 8-pixel squares of `first` and `second` into (x, y, width, height),
 * cut to the image and its clip rectangle. The pattern's phase starts at the cut rectangle's
 * lower-left corner, moved by (origin_x, origin_y): that square takes `first`, the squares
 * beside and above it `second`. 1-bit images get white and black squares, four 16-bit channels
 * full and empty ones. 1 on success and when nothing lies inside; 0 for a null pointer, a colour
 * that cannot be converted or a tile that cannot be locked. */
RIP_API int32_t RIPCheckerBoard(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t origin_x, int32_t origin_y, const CLR_COLORSPEC* first,
                                const CLR_COLORSPEC* second, WAppColorInfo* color_info);
/* Lays the checkerboard under the image's pixels as far as `coverage` (an 8-bit grey image or
 * soft mask laid at `coverage_rect`, null: at the image's lower-left corner) leaves them
 * transparent: 255 keeps a pixel, 0 replaces it with the square's colour, between them they
 * blend. Unlike RIPCheckerBoard the phase here is absolute: the square of image pixel (u, v)
 * is that of (origin_x + u, origin_y + v). Pixels outside the coverage stay. A null coverage
 * image paints as RIPCheckerBoard. Answers as RIPCheckerBoard, and 0 for a coverage image of
 * another type. */
RIP_API int32_t RIPCheckerBoardEx(_rimage* image, _rimage* coverage, const RRECT* coverage_rect, int32_t x,
                                  int32_t y, int32_t width, int32_t height, int32_t origin_x,
                                  int32_t origin_y, const CLR_COLORSPEC* first, const CLR_COLORSPEC* second,
                                  WAppColorInfo* color_info);

/* ---- Dither brushes ---- */

/* A brush that paints `color` on `device` as well as it can show it, from the device colour
 * that `color_info` answers: a solid brush where the device shows the colour (black, white,
 * colours of full or empty channels, deep devices, the Windows-dither flag of `display` set,
 * mode 2), else an 8 x 8 ordered pattern: of 5-bit steps on 15- and 16-bit devices, of the
 * entries of a palette laid out as a colour cube then greys on paletted ones. The caller frees
 * it with RIPDeleteBrush. Null for a null device, colour or context, mode 1, or no memory. */
RIP_API HBRUSH RIPCreateDitherBrush(const _RDISPLAY* display, HDC device, const CLR_COLORSPEC* color,
                                    int32_t mode, WAppColorInfo* color_info);

/* ---- Display-format images ---- */

/* RIPStretchBlitInContext of `src_rect` of `src` onto `dst_rect` of `dst`, writing within
 * (dx, dy, dw, dh), with the pixels passed through the display's colour correction of the render
 * state's colour context (else the default one) on the way: a paletted source through a
 * corrected copy of its palette; with a display record and an active display transform, an RGB,
 * CMYK, Lab or 48-bit RGB source into an RGB destination band by band, corrected into RGB and
 * laid on the destination with `mode`, the source's alpha image and mask stretched alongside
 * when the mode takes them, as a plain blit weighs by them. Everything else is blitted
 * unchanged. Nonzero on success (also when nothing lies inside the destination's clip
 * rectangle); 0 for a null image or rectangle, an empty rectangle, a mode with a bit that
 * BLITMODE does not name or a code of kRopNone or above, no colour context at all, or a failed
 * correction or blit. */
RIP_API int32_t RIPDisplayToImage(_tag_RS* rs, const _RDISPLAY* display, _rimage* dst, int32_t dx, int32_t dy,
                                  int32_t dw, int32_t dh, const RRECT* dst_rect, _rimage* src,
                                  const RRECT* src_rect, uint32_t mode);

RIP_END_DECLS

#endif /* RIP_DISPLAY_H */
