/* Devices: the library's own device contexts, each a pixel surface with a colour table, a
 * selected palette and brush, that the display draws into. A host makes memory devices of the
 * depth it needs, hands them to the display calls and reads their pixels back (to put them in a
 * window, save them or compare them). */
#ifndef RIP_DEVICE_H
#define RIP_DEVICE_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* A device context; made by RIPCreateMemoryDevice, freed by RIPDeleteDevice. */
typedef struct RDEVICE RDEVICE;
typedef RDEVICE* HDC;
/* A palette that can be selected into a device and realized there. */
typedef DEVICEPALETTE* HPALETTE;
/* A brush made for a device; deleted with RIPDeleteBrush. */
typedef struct RBRUSH RBRUSH;
typedef RBRUSH* HBRUSH;

/* A new memory device of width x height pixels (1 to 32767 each) and `depth` bits a pixel: 1
 * (black and white), 4 or 8 (indices into the device's colour table, which a realized palette
 * fills), 16 (5-6-5), 24 (blue, green, red) or 32 (blue, green, red, 0); `resolution` pixels a
 * logical inch (1 or more). Every pixel starts at 0. Null for another depth, a size or
 * resolution out of range, or exhausted memory. */
RIP_API HDC RIPCreateMemoryDevice(int32_t width, int32_t height, int32_t depth, int32_t resolution);
/* Frees a device made by RIPCreateMemoryDevice; the palettes selected into it stay the
 * caller's. Nothing happens for null or for the screen's device. */
RIP_API void RIPDeleteDevice(HDC device);
/* The screen's device, made at the first call from the settings file ([Display] Width,
 * Height, Depth, Resolution; 1024 x 768 at 32 bits and 96 by default) and kept for the life of
 * the process. Null when it cannot be made. */
RIP_API HDC RIPGetScreenDevice(void);

/* The surface: rows top first, `*stride` bytes apart (whole 32-bit words), pixels packed most
 * significant bits first below 8 bits. The pointer stays valid as long as the device. Null
 * (and `*stride` untouched) for a null device. */
RIP_API uint8_t* RIPGetDeviceSurface(HDC device, int32_t* stride);
/* Width, height and depth into the three pointers (any may be null); 0 for a null device. */
RIP_API int32_t RIPGetDeviceSize(HDC device, int32_t* width, int32_t* height, int32_t* depth);
/* The colour of pixel (x, y), y down from the top row, as 0x00RRGGBB (an index looked up in
 * the colour table, 16 bits widened by repeating their high bits); 0 outside or for null. */
RIP_API uint32_t RIPGetDevicePixelColor(HDC device, int32_t x, int32_t y);
/* Copies up to `count` entries of the colour table of a 1-, 4- or 8-bit device into `bgr`, three
 * bytes blue, green, red each; answers the table's size (0 for other depths or null). */
RIP_API int32_t RIPGetDeviceColorTable(HDC device, uint8_t* bgr, int32_t count);

/* Paints the rectangle (x, y, width, height), y down, with the brush (pattern phase from the
 * device's origin), cut to the device. 1, or 0 for a null pointer. */
RIP_API int32_t RIPPaintWithBrush(HDC device, HBRUSH brush, int32_t x, int32_t y, int32_t width,
                                  int32_t height);
/* Frees a brush; nothing happens for null. */
RIP_API void RIPDeleteBrush(HBRUSH brush);
/* 1 when the brush paints one colour (written into `colorref` as 0x00BBGGRR when not null),
 * 2 for a pattern of colours, 3 for a pattern of palette indices; 0 for null. */
RIP_API int32_t RIPGetBrushKind(HBRUSH brush, uint32_t* colorref);

RIP_END_DECLS

#endif /* RIP_DEVICE_H */
