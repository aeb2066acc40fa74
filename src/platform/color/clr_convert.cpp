// Single colours between the colour models, with 8-bit RGB as the common ground.
#include <cstring>

#include "platform/color/color_formulas.h"
#include "rip/color_info.h"

namespace rip::color {
namespace {

constexpr std::uint16_t kModelCmykPercent = 2;
// Read like kColorModelCmyk, with inks from 0 to 255, but accepted only as a source: FromRgb has
// no case for it, so a conversion to this model fails.
constexpr std::uint16_t kModelCmykAlias = 17;

// Clearing the whole record first leaves 0 in the components that a model does not use, such as
// the bytes after the first for gray.
CLR_COLORSPEC Record(std::uint32_t model) {
  CLR_COLORSPEC spec;
  std::memset(&spec, 0, sizeof spec);
  spec.model = static_cast<COLORMODEL>(model);
  spec.format = kColorSpecFormat;
  return spec;
}

Cmyk CmykOf(const CLR_COLORSPEC& in) {
  const std::uint8_t* b = in.components.bytes;
  // Percentages above 100 count as 100. 50 percent is 127.5 and rounds up to an ink of 128.
  if (in.model == kModelCmykPercent)
    return {InkFromPercent(b[0]), InkFromPercent(b[1]), InkFromPercent(b[2]), InkFromPercent(b[3])};
  return {b[0], b[1], b[2], b[3]};
}

// The colour as 8-bit RGB; false for a model without one.
bool ToRgb(const CLR_COLORSPEC& in, Rgb& out) {
  const std::uint8_t* b = in.components.bytes;
  switch (static_cast<std::uint32_t>(in.model)) {
    case kColorModelRgb:
      out = {b[2], b[1], b[0]};
      return true;
    case kColorModelCmyk:
    case kModelCmykPercent:
    case kModelCmykAlias:
      out = RgbFromCmyk(CmykOf(in));
      return true;
    case kColorModelHsb:
      out = RgbFromHsb({in.components.hsb.hue, in.components.hsb.saturation, in.components.hsb.brightness});
      return true;
    case kColorModelBlackWhite: {
      // Any value other than 0 is white, not just the all-ones value that FromRgb writes.
      const int v = in.components.value ? 255 : 0;
      out = {v, v, v};
      return true;
    }
    case kColorModelGray:
      out = {b[0], b[0], b[0]};
      return true;
    case kColorModelLab:
      out = RgbFromLab({b[0], b[1], b[2]});
      return true;
    case kColorModelRgb48:
      // The green word comes before the red one, and blue has a field of its own. PutRgb48 must
      // keep the same layout.
      out = {Narrow(in.components.words[1]), Narrow(in.components.words[0]), Narrow(in.rgb48_blue)};
      return true;
    case kColorModelGray16: {
      const int v = Narrow(in.components.words[0]);
      out = {v, v, v};
      return true;
    }
    default:
      // Palette indices end here, as there is no palette to look them up in; they pass only
      // through ConvertDirect.
      return false;
  }
}

void PutRgb48(CLR_COLORSPEC& spec, int red, int green, int blue) {
  spec.rgb48_blue = static_cast<std::uint16_t>(blue);
  spec.components.words[0] = static_cast<std::uint16_t>(green);
  spec.components.words[1] = static_cast<std::uint16_t>(red);
}

// Writes the 8-bit RGB colour in `model`; false for a model it cannot be put in.
bool FromRgb(const Rgb& c, std::uint32_t model, CLR_COLORSPEC& spec) {
  spec = Record(model);
  std::uint8_t* b = spec.components.bytes;
  switch (model) {
    case kColorModelRgb:
      b[0] = static_cast<std::uint8_t>(c.blue);
      b[1] = static_cast<std::uint8_t>(c.green);
      b[2] = static_cast<std::uint8_t>(c.red);
      return true;
    case kColorModelCmyk:
    case kModelCmykPercent: {
      const Cmyk k = CmykFromRgb(c);
      const int inks[4] = {k.cyan, k.magenta, k.yellow, k.black};
      // Percentages are coarser than inks: an ink of 93 becomes 36 percent, which reads back as
      // 92.
      for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(model == kModelCmykPercent ? PercentFromInk(inks[i]) : inks[i]);
      return true;
    }
    case kColorModelHsb: {
      const Hsb h = HsbFromRgb(c);
      spec.components.hsb = {static_cast<std::uint16_t>(h.hue), static_cast<std::uint8_t>(h.saturation),
                             static_cast<std::uint8_t>(h.brightness)};
      return true;
    }
    case kColorModelBlackWhite:
      // The cut is made on the weighted gray, not on single channels: pure green has gray 150 and
      // turns white, pure red has 76 and turns black.
      spec.components.value = Gray(c) >= 128 ? 0xFFFFFFFFu : 0u;
      return true;
    case kColorModelGray:
      b[0] = static_cast<std::uint8_t>(Gray(c));
      return true;
    case kColorModelLab: {
      const Lab l = LabFromRgb(c);
      b[0] = static_cast<std::uint8_t>(l.lightness);
      b[1] = static_cast<std::uint8_t>(l.a);
      b[2] = static_cast<std::uint8_t>(l.b);
      return true;
    }
    case kColorModelRgb48:
      // Widen multiplies by 257, so 255 becomes 65535 and 128 becomes 32896, and Narrow brings
      // back the same byte.
      PutRgb48(spec, Widen(c.red), Widen(c.green), Widen(c.blue));
      return true;
    case kColorModelGray16:
      spec.components.words[0] = static_cast<std::uint16_t>(Widen(Gray(c)));
      return true;
    default:
      return false;
  }
}

// The conversions that 8-bit RGB would coarsen: between the two 16-bit models, and a model
// to itself.
bool ConvertDirect(const CLR_COLORSPEC& in, std::uint32_t model, CLR_COLORSPEC& out) {
  const std::uint32_t from = in.model;
  if (from == kColorModelRgb48 && model == kColorModelGray16) {
    out = Record(model);
    out.components.words[0] =
        static_cast<std::uint16_t>(Gray16(in.components.words[1], in.components.words[0], in.rgb48_blue));
    return true;
  }
  if (from == kColorModelGray16 && model == kColorModelRgb48) {
    out = Record(model);
    const int v = in.components.words[0];
    PutRgb48(out, v, v, v);
    return true;
  }
  // Other models converted to themselves still pass through RGB and may change: HSB with hue 200,
  // saturation 0 and brightness 90 becomes gray 90 and returns with hue 0.
  if (from == model &&
      (model == kColorModelRgb48 || model == kColorModelGray16 || model == kColorModelPaletteIndex)) {
    out = Record(model);
    out.components = in.components;
    if (model == kColorModelRgb48) out.rgb48_blue = in.rgb48_blue;
    return true;
  }
  return false;
}

// Tries the exact routes first and falls back on 8-bit RGB. The result is built in a local record,
// so `in` and `out` may be the same and `out` is untouched on failure.
bool Convert(CLR_COLORSPEC* out, std::uint32_t model, const CLR_COLORSPEC* in) {
  if (!out || !in) return false;
  CLR_COLORSPEC result;
  if (!ConvertDirect(*in, model, result)) {
    Rgb rgb;
    if (!ToRgb(*in, rgb) || !FromRgb(rgb, model, result)) return false;
  }
  *out = result;
  return true;
}

}  // namespace
}  // namespace rip::color

// The colour context is ignored: the result depends on the colour and the target model alone.
bool WClrConvert::ConvertToModel(CLR_COLORSPEC* out, uint32_t model, const CLR_COLORSPEC* in,
                                 const WAppColorInfo* /*info*/) {
  return rip::color::Convert(out, model, in);
}

// The source is read by the model in its record, not by the function's name, so a Lab or CMYK
// colour is accepted as well. The same holds for the three functions below, which all convert to
// RGB.
bool WClrConvert::ConvertRGBToHSB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in) {
  return rip::color::Convert(out, kColorModelHsb, in);
}

bool WClrConvert::ConvertHSBToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in) {
  return rip::color::Convert(out, kColorModelRgb, in);
}

bool WClrConvert::ConvertCMYK255ToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in,
                                      const WAppColorInfo* /*info*/) {
  return rip::color::Convert(out, kColorModelRgb, in);
}

bool WClrConvert::ConvertLAB255ToRGB(CLR_COLORSPEC* out, const CLR_COLORSPEC* in,
                                     const WAppColorInfo* /*info*/) {
  return rip::color::Convert(out, kColorModelRgb, in);
}
