// RGB to Lab and to CMYK on 4096 x 4096 pixels against Little CMS transforms of the same 8-bit
// pixels, which is what hosts use for colour: sRGB to its Lab, and sRGB to a CMYK output
// profile built here (a 17-point table from Lab, sampled once from the usual full black
// generation formula; Little CMS turns the pair into one optimised transform, as it would for
// a profile read from a file). Little CMS runs on the caller's thread, so its row is the same
// at every thread setting; rip runs at its default threads and on one.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

constexpr int kSide = 4096;

std::vector<std::uint8_t> Pixels() {
  std::vector<std::uint8_t> bytes(std::size_t(kSide) * kSide * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = std::uint8_t((i / 3 * 7 + (i % 3) * 83) ^ (i >> 13));
  return bytes;
}

// Lab (the table's 16-bit encoding) to CMYK through sRGB and full black generation.
int LabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  cmsCIEXYZ xyz;
  cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
  const double r = 3.1339 * xyz.X - 1.6169 * xyz.Y - 0.4906 * xyz.Z;
  const double g = -0.9788 * xyz.X + 1.9161 * xyz.Y + 0.0335 * xyz.Z;
  const double b = 0.0719 * xyz.X - 0.2290 * xyz.Y + 1.4052 * xyz.Z;
  const double c = 1 - std::clamp(r, 0.0, 1.0), m = 1 - std::clamp(g, 0.0, 1.0),
               y = 1 - std::clamp(b, 0.0, 1.0);
  const double k = std::min({c, m, y});
  const double v[4] = {c - k, m - k, y - k, k};
  for (int i = 0; i < 4; ++i) out[i] = cmsUInt16Number(std::lround(v[i] * 65535));
  return 1;
}

// CMYK to Lab for the profile's other direction (needed for it to be a whole output profile).
int CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  const double k = in[3] / 65535.0;
  const double rgb[3] = {(1 - in[0] / 65535.0) * (1 - k), (1 - in[1] / 65535.0) * (1 - k),
                         (1 - in[2] / 65535.0) * (1 - k)};
  const cmsCIEXYZ xyz{0.4361 * rgb[0] + 0.3851 * rgb[1] + 0.1431 * rgb[2],
                      0.2225 * rgb[0] + 0.7169 * rgb[1] + 0.0606 * rgb[2],
                      0.0139 * rgb[0] + 0.0971 * rgb[1] + 0.7141 * rgb[2]};
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

cmsHPROFILE CmykProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  const auto table = [](cmsUInt32Number in, cmsUInt32Number out, cmsSAMPLER16 sampler) {
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, in, out);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, in == 3 ? 17 : 9, in, out, nullptr);
    cmsStageSampleCLut16bit(clut, sampler, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
    return pipeline;
  };
  cmsPipeline* to_cmyk = table(3, 4, LabToCmyk);
  cmsPipeline* to_lab = table(4, 3, CmykToLab);
  cmsWriteTag(profile, cmsSigBToA0Tag, to_cmyk);
  cmsWriteTag(profile, cmsSigAToB0Tag, to_lab);
  cmsPipelineFree(to_cmyk);
  cmsPipelineFree(to_lab);
  return profile;
}

void RipConvert(benchmark::State& state, IMAGETYPE to) {
  static const std::vector<std::uint8_t> bytes = Pixels();
  _rimage* src = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0);
  _rimage* dst = RIPCreateImageEx(to, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0);
  if (!src || !dst) return state.SkipWithError("no images");
  for (int y = 0; y < kSide; ++y)
    std::memcpy(RIPGetImageDataPtr(src, 0, y), bytes.data() + std::size_t(y) * kSide * 3,
                std::size_t(kSide) * 3);
  for (auto _ : state)
    if (RIPConvertImageToImage(nullptr, dst, 0, 0, src, 0, 0, kSide, kSide) != 1)
      return state.SkipWithError("conversion failed");
  RIPDestroyImage(dst);
  RIPDestroyImage(src);
}

void LcmsConvert(benchmark::State& state, bool cmyk) {
  static const std::vector<std::uint8_t> bytes = Pixels();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE out = cmyk ? CmykProfile() : cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGR_8, out, cmyk ? TYPE_CMYK_8 : TYPE_Lab_8,
                                               INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<std::uint8_t> result(std::size_t(kSide) * kSide * (cmyk ? 4 : 3));
  if (!transform) return state.SkipWithError("no transform");
  for (auto _ : state) {
    cmsDoTransform(transform, bytes.data(), result.data(), cmsUInt32Number(kSide) * kSide);
    benchmark::ClobberMemory();
  }
  cmsDeleteTransform(transform);
  cmsCloseProfile(out);
  cmsCloseProfile(srgb);
}

void Register() {
  RIPInitialize();
  for (const bool one : {false, true}) {
    const std::string threads = one ? ", one thread" : "";
    rip_bench::RegisterPair("convert rgb24 to lab24 4096" + threads, 1.0, "Little CMS sRGB to Lab",
                            rip_bench::RipOn([](benchmark::State& s) { RipConvert(s, kImageLab24); }, one),
                            [](benchmark::State& s) { LcmsConvert(s, false); });
    rip_bench::RegisterPair("convert rgb24 to cmyk32 4096" + threads, 1.0, "Little CMS sRGB to CMYK",
                            rip_bench::RipOn([](benchmark::State& s) { RipConvert(s, kImageCmyk32); }, one),
                            [](benchmark::State& s) { LcmsConvert(s, true); });
  }
}

const rip_bench::Registrar registrar(Register);

}  // namespace
