// Writes the default profiles the program ships beside itself:
//
//   make_default_profiles <folder>      (normally resources/profile)
//
//   input/sRGB Color Space Profile.icm     sRGB, device class scanner
//   monitor/sRGB Color Space Profile.icm   sRGB, device class monitor
//   output/DefaultCMYK.icm                 a CMYK printer profile of a simple
//                                          ink model (below)
//
// The ink model: each ink darkens the paper's sRGB value multiplicatively,
// red = (1 - C) x (1 - K) and so on for magenta / green and yellow / blue,
// which is the naive conversion every design program offers and keeps
// pure inks and paper white where a user expects them. Device to Lab goes
// through sRGB; Lab to device clips to sRGB, takes CMY = 1 - RGB and moves
// the grey part above 30 % into black (the inverse of the model, so a round
// trip returns the colour).
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

cmsHTRANSFORM g_rgbToLab = nullptr;
cmsHTRANSFORM g_labToRgb = nullptr;

int CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
  const double k = in[3] / 65535.0;
  double rgb[3];
  for (int i = 0; i < 3; ++i)
    rgb[i] = (1.0 - in[i] / 65535.0) * (1.0 - k);
  cmsCIELab lab;
  cmsDoTransform(g_rgbToLab, rgb, &lab, 1);
  cmsFloat2LabEncodedV2(out, &lab);
  return 1;
}

int LabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
  cmsCIELab lab;
  cmsLabEncoded2FloatV2(&lab, in);
  double rgb[3];
  cmsDoTransform(g_labToRgb, &lab, rgb, 1);
  double cmy[3];
  for (int i = 0; i < 3; ++i)
    cmy[i] = 1.0 - std::clamp(rgb[i], 0.0, 1.0);
  const double grey = std::min({cmy[0], cmy[1], cmy[2]});
  const double k = grey > 0.3 ? (grey - 0.3) / 0.7 : 0.0;
  for (int i = 0; i < 3; ++i)
  {
    // Under full black the colour inks add nothing but ink.
    double c = k < 0.99 ? (cmy[i] - k) / (1.0 - k) : 0.0;
    out[i] = static_cast<cmsUInt16Number>(std::clamp(c, 0.0, 1.0) * 65535.0 + 0.5);
  }
  out[3] = static_cast<cmsUInt16Number>(std::clamp(k, 0.0, 1.0) * 65535.0 + 0.5);
  return 1;
}

void SetText(cmsHPROFILE h, cmsTagSignature tag, const char* text)
{
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(h, tag, mlu);
  cmsMLUfree(mlu);
}

bool SaveSrgb(const std::string& path, cmsProfileClassSignature deviceClass)
{
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsSetDeviceClass(h, deviceClass);
  SetText(h, cmsSigProfileDescriptionTag, "sRGB Color Space Profile");
  SetText(h, cmsSigCopyrightTag, "No copyright, use freely");
  bool ok = cmsSaveProfileToFile(h, path.c_str()) != 0;
  cmsCloseProfile(h);
  return ok;
}

bool AddLut(cmsHPROFILE h, cmsTagSignature tag, int inputs, int outputs, int points, cmsSAMPLER16 sampler)
{
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, static_cast<cmsUInt32Number>(inputs),
                                      static_cast<cmsUInt32Number>(outputs));
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(points),
                                          static_cast<cmsUInt32Number>(inputs),
                                          static_cast<cmsUInt32Number>(outputs), nullptr);
  // The tag types want curves on both sides of the table: identity ones.
  bool ok = lut && clut && cmsStageSampleCLut16bit(clut, sampler, nullptr, 0) &&
            cmsPipelineInsertStage(lut, cmsAT_END,
                                   cmsStageAllocToneCurves(nullptr, static_cast<cmsUInt32Number>(inputs), nullptr)) &&
            cmsPipelineInsertStage(lut, cmsAT_END, clut) &&
            cmsPipelineInsertStage(lut, cmsAT_END,
                                   cmsStageAllocToneCurves(nullptr, static_cast<cmsUInt32Number>(outputs), nullptr)) &&
            cmsWriteTag(h, tag, lut);
  if (lut)
    cmsPipelineFree(lut);
  return ok;
}

bool SaveCmyk(const std::string& path)
{
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  g_rgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  g_labToRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
  SetText(h, cmsSigProfileDescriptionTag, "Default CMYK");
  SetText(h, cmsSigCopyrightTag, "No copyright, use freely");
  cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // One table each way; Little CMS takes them for every intent.
  bool ok = AddLut(h, cmsSigAToB0Tag, 4, 3, 9, CmykToLab) && AddLut(h, cmsSigBToA0Tag, 3, 4, 17, LabToCmyk) &&
            cmsSaveProfileToFile(h, path.c_str()) != 0;
  cmsCloseProfile(h);
  cmsDeleteTransform(g_rgbToLab);
  cmsDeleteTransform(g_labToRgb);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return ok;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: make_default_profiles <folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  for (const char* sub : {"input", "monitor", "output"})
    fs::create_directories(root / sub);
  bool ok = SaveSrgb((root / "input" / "sRGB Color Space Profile.icm").string(), cmsSigInputClass) &&
            SaveSrgb((root / "monitor" / "sRGB Color Space Profile.icm").string(), cmsSigDisplayClass) &&
            SaveCmyk((root / "output" / "DefaultCMYK.icm").string());
  if (!ok)
    std::fprintf(stderr, "make_default_profiles: writing the profiles failed\n");
  return ok ? 0 : 1;
}
