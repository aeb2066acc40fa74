/* The colour-management context of the host, and the colour conversions of the colour layer.
 * C++ only: a C host sees WAppColorInfo as an opaque pointer.
 *
 * The conversions follow the published formulas, with 8-bit RGB as the common ground:
 *
 *   grey      Y = 0.299 R + 0.587 G + 0.114 B, rounded; a grey g is RGB (g, g, g).
 *   black and white   white when the grey is 128 or more; written as 0 or 0xFFFFFFFF.
 *   CMYK      full black generation: K = 255 - max(R, G, B), and for max > 0
 *             C = 255 (max - R) / max (likewise M from G, Y from B), each rounded; black is
 *             (0, 0, 0, 255). Back: R = (255 - C)(255 - K) / 255, rounded. Model 2 holds the
 *             same inks in percent (0 to 100), each rounded from or to the 0-255 scale.
 *   HSB       brightness = max, saturation = 255 (max - min) / max rounded (0 for black), hue
 *             in degrees 0 to 359 from the hexcone: with d = max - min, 60 (G - B) / d when red
 *             is largest (plus 360 when negative), 120 + 60 (B - R) / d when green is, else
 *             240 + 60 (R - G) / d, rounded and taken modulo 360; a grey has hue 0. Back: the
 *             hexcone's sector i = hue / 60 and f = hue - 60 i give p = v (255 - s) / 255,
 *             q = v (1 - s f / 15300) and t = v (1 - s (60 - f) / 15300), each rounded, placed
 *             as (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q). A hue of 360
 *             or more is taken modulo 360.
 *   Lab       sRGB under D65: each channel c / 255 is linearised (c / 12.92 up to 0.04045, else
 *             ((c + 0.055) / 1.055)^2.4), taken to XYZ by the sRGB matrix and divided by the
 *             white (0.95047, 1, 1.08883); with f(t) = cbrt(t) above (6/29)^3, else
 *             t / (3 (6/29)^2) + 4/29: L = 116 f(Y) - 16, a = 500 (f(X) - f(Y)),
 *             b = 200 (f(Y) - f(Z)). Stored as bytes L * 255 / 100, a + 128, b + 128, rounded
 *             and held to 0 ... 255. Back by the inverse steps, the linear channels held to
 *             0 ... 1 before the sRGB curve (12.92 c up to 0.0031308, else 1.055 c^(1/2.4) -
 *             0.055).
 *   16 bits   an 8-bit value v is v * 257; a 16-bit value w is w * 255 / 65535 rounded. 48-bit
 *             RGB to 16-bit grey takes the grey formula on the 16-bit values.
 *
 * "Rounded" is to the nearest integer, halves up. */
#ifndef RIP_COLOR_INFO_H
#define RIP_COLOR_INFO_H

#include "rip/color.h"
#include "rip/forward.h"

#ifdef __cplusplus

/* A colour-management context. The library's default one converts by the formulas above and
 * corrects nothing for a display; while the library runs, it serves every call for which the
 * host gives no context (see RIPInitialize), so a C host, which cannot make one, converts
 * colours all the same. A host derives from it to manage colour its own way, overriding any
 * virtual operation. The library refers to a context and never owns it, except
 * for the per-thread copies that a task group makes with CopyACI and deletes when the group
 * ends.
 *
 * The row transforms take rows as the library stores them: `destination` and `source` with
 * their strides in bytes, `width` pixels a row and `height` rows. RGB rows hold the bytes
 * blue, green, red; Lab rows L, a, b; CMYK rows C, M, Y, K. The same address and stride on
 * both sides converts in place. Each answers nonzero on success and 0 for a null row, a
 * negative size or an unknown kind; the flags the library passes are documented per
 * operation, and the default ignores those it does not name. */
class RIP_API WAppColorInfo {
 public:
  WAppColorInfo() = default;
  virtual ~WAppColorInfo();

  /* A copy of this context for a worker thread, owned by the caller and deleted through the
   * virtual destructor; null when no copy can be made. */
  virtual WAppColorInfo* CopyACI() const;

  /* Nonzero when colour correction applies to what goes to a display (a display transform is
   * active). The default answers 0. */
  virtual int32_t IsDisplayTransformActive();

  /* Writes `in` expressed in `model` into `out`; nonzero on success. The default is
   * WClrConvert::ConvertToModel. */
  virtual int32_t ConvertColor(CLR_COLORSPEC* out, uint32_t model, const CLR_COLORSPEC* in);

  /* The colour as red in bits 0-7, green in 8-15 and blue in 16-23; 0 for a colour that
   * cannot be converted to RGB. `flag` is 0 from the library. */
  virtual uint32_t PackRGB(const CLR_COLORSPEC* color, int32_t flag);

  /* Nonzero when colours bound for RGB are to be converted through ConvertColor rather than
   * the library's own formulas. The default answers 0. */
  virtual int32_t IsColorManaged();

  /* RGB rows (`source_kind` 0) or Lab rows (1) to CMYK rows when `to_cmyk` is nonzero; when
   * it is 0, to RGB rows showing how the colours print (the proof of the CMYK result), which
   * may be done in place over RGB rows. */
  virtual int32_t TransformRowsToCMYK(int32_t to_cmyk, int32_t source_kind, uint8_t* destination,
                                      int32_t destination_stride, const uint8_t* source,
                                      int32_t source_stride, int32_t width, int32_t height, int32_t flag);

  /* CMYK rows to RGB rows (`target_kind` 0) or Lab rows (1). Also the CMYK transform for a
   * device with a palette, called with the kind 0. */
  virtual int32_t TransformRowsFromCMYK(int32_t target_kind, int32_t flag, uint8_t* destination,
                                        int32_t destination_stride, const uint8_t* source,
                                        int32_t source_stride, int32_t width, int32_t height, int32_t flag2);

  /* RGB rows (`source_is_lab` 0) or Lab rows (1) to the display's RGB under a display
   * transform of kind 1; `rendering` is the answer of GetRenderingFlag. The default converts
   * Lab to RGB and copies RGB. */
  virtual int32_t TransformRowsToDisplayEx(int32_t rendering, int32_t source_is_lab, uint8_t* destination,
                                           int32_t destination_stride, const uint8_t* source,
                                           int32_t source_stride, int32_t width, int32_t height,
                                           int32_t rendering2);

  /* CMYK rows to RGB rows for a direct-colour device. */
  virtual int32_t TransformCMYKRowsToRGB(int32_t flag, uint8_t* destination, int32_t destination_stride,
                                         const uint8_t* source, int32_t source_stride, int32_t width,
                                         int32_t height, int32_t flag2);

  /* RGB rows (`source_is_lab` 0) or Lab rows (1) to the display's RGB under a display
   * transform of kind 0. The default converts Lab to RGB and copies RGB. */
  virtual int32_t TransformRowsToDisplay(int32_t source_is_lab, uint8_t* destination,
                                         int32_t destination_stride, const uint8_t* source,
                                         int32_t source_stride, int32_t width, int32_t height);

  /* Lab rows to RGB rows; also the Lab transform for a device with a palette. */
  virtual int32_t TransformLABRowsToRGB(int32_t flag, uint8_t* destination, int32_t destination_stride,
                                        const uint8_t* source, int32_t source_stride, int32_t width,
                                        int32_t height);

  /* RGB rows to Lab rows. */
  virtual int32_t TransformRGBRowsToLAB(int32_t flag, uint8_t* destination, int32_t destination_stride,
                                        const uint8_t* source, int32_t source_stride, int32_t width,
                                        int32_t height);

  /* Writes one flag per pixel of `count` RGB pixels (`is_lab` 0) or Lab pixels (1): nonzero
   * for a colour that cannot be reproduced. By default every RGB colour prints, and a Lab
   * colour is flagged when it lies outside sRGB. Nonzero on success. */
  virtual int32_t TestRowColors(uint32_t* flags, const uint8_t* pixels, int32_t is_lab, int32_t count,
                                int32_t flag);

  /* The colour as the device context `device` shows it: red in bits 0-7, green in 8-15,
   * blue in 16-23, and flag bits above (bit 25: a colour of the device's palette). The
   * default answers PackRGB without flag bits. */
  virtual uint32_t GetDeviceColor(void* device, const CLR_COLORSPEC* color, int32_t flag);

  /* The rendering flag handed to TransformRowsToDisplayEx. The default answers 0. */
  virtual int32_t GetRenderingFlag();

  /* Nonzero to keep the dither brushes from painting black and white as plain brushes. The
   * default answers 0. */
  virtual int32_t DisablesBrushShortcuts();

  /* The kind of the active display transform, 0 or 1. The default answers 0. */
  virtual int32_t GetDisplayTransformKind();
};

/* Conversions of single colours by the formulas above. The context is accepted for the
 * callers' sake; these formulas do not depend on it, and null is allowed. */
class RIP_API WClrConvert {
 public:
  WClrConvert() = delete;

  /* Writes `in` expressed in `model` into `out` (the two may be one record): a full record,
   * {model, kColorSpecFormat, zeros, components}. Reads the models CMYK (and its percent
   * form, model 2, and model 17 as CMYK), RGB, HSB, black and white, grey, Lab, 48-bit RGB
   * and 16-bit grey; a palette index converts only to itself. False, with `out` untouched,
   * for a null record or a model it does not know. */
  static bool ConvertToModel(CLR_COLORSPEC* out, uint32_t model, const CLR_COLORSPEC* in,
                             const WAppColorInfo* info);

  /* RGB (model 5) to HSB (model 6) and back; other input models are converted first. */
  static bool ConvertRGBToHSB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in);
  static bool ConvertHSBToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in);

  /* CMYK (model 3) or Lab (model 18) to RGB (model 5). */
  static bool ConvertCMYK255ToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in, const WAppColorInfo* info);
  static bool ConvertLAB255ToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in, const WAppColorInfo* info);
};

#endif /* __cplusplus */

#endif /* RIP_COLOR_INFO_H */
