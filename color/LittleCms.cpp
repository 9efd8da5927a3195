/*
 * Wraps Little CMS 2 for callers that hold older pixel format words and expect a null profile to
 * mean Lab. Both transform builders end in one call, which fills in the shared Lab profile and
 * maps the two format words first. The other functions read a profile's description texts or
 * compute a 16-bit gamma table, and report bad input as an empty result.
 */
#include "color/LittleCms.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace lcms1 {

namespace {

void SilentHandler(cmsContext, cmsUInt32Number, const char*)
{
}

// One Lab profile for every transform that names the connection space:
// profiles are read-only once made.
cmsHPROFILE LabProfile()
{
  // Built on the first call, even with several threads arriving at once, and never closed here. If
  // creation fails, the null is kept and every later call returns it.
  static cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  return lab;
}

std::string ReadText(cmsHPROFILE profile, cmsTagSignature tag)
{
  if (!cmsIsTag(profile, tag))
    return {};
  char text[512] = {};
  cmsGetProfileInfoASCII(profile, tag == cmsSigDeviceMfgDescTag     ? cmsInfoManufacturer
                                  : tag == cmsSigDeviceModelDescTag ? cmsInfoModel
                                                                    : cmsInfoDescription,
                         "en", "US", text, sizeof text);
  text[sizeof text - 1] = '\0';
  return text;
}

} // namespace

void SilenceLittleCms()
{
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(SilentHandler); });
}

cmsUInt32Number MapFormat(cmsUInt32Number format)
{
  // Example: 0xA001A holds colour space 10 and 2 bytes, so it becomes 0x1E001A. Lab as doubles has
  // a byte count of 0 in its word and passes unchanged.
  if (T_COLORSPACE(format) == PT_Lab && T_BYTES(format) == 2)
    return (format & ~COLORSPACE_SH(31)) | COLORSPACE_SH(PT_LabV2);
  return format;
}

cmsHTRANSFORM CreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                              cmsUInt32Number outputFormat, int intent, cmsUInt32Number flags)
{
  // Little CMS turns to the proofing profile and its intent only when the flags ask for soft
  // proofing or a gamut check.
  return CreateProofingTransform(input, inputFormat, output, outputFormat, nullptr, intent, INTENT_ABSOLUTE_COLORIMETRIC,
                                 flags);
}

cmsHTRANSFORM CreateProofingTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                      cmsUInt32Number outputFormat, cmsHPROFILE proofing, int intent,
                                      int proofingIntent, cmsUInt32Number flags)
{
  SilenceLittleCms();
  if (!input)
    input = LabProfile();
  if (!output)
    output = LabProfile();
  // A negative intent must stop here: the cast below would make it a huge unsigned number.
  if (!input || !output || intent < 0)
    return nullptr;
  return cmsCreateProofingTransform(input, MapFormat(inputFormat), output, MapFormat(outputFormat), proofing,
                                    static_cast<cmsUInt32Number>(intent),
                                    static_cast<cmsUInt32Number>(proofingIntent), flags);
}

std::string TakeProductName(cmsHPROFILE profile)
{
  if (!profile)
    return {};
  std::string manufacturer = ReadText(profile, cmsSigDeviceMfgDescTag);
  std::string model = ReadText(profile, cmsSigDeviceModelDescTag);
  if (manufacturer.empty() && model.empty())
  {
    if (cmsIsTag(profile, cmsSigProfileDescriptionTag))
      return ReadText(profile, cmsSigProfileDescriptionTag);
    return "{no name}";
  }
  if (manufacturer.empty() || std::strncmp(model.c_str(), manufacturer.c_str(), 8) == 0 || model.size() > 30)
    return model;
  return model + " - " + manufacturer;
}

std::vector<std::uint16_t> BuildGamma(int entries, double gamma)
{
  std::vector<std::uint16_t> table;
  if (entries < 2 || entries > 65530 || !(gamma > 0))
    return table;
  table.resize(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i)
  {
    // The check above keeps entries - 1 from being zero. With 3 entries and gamma 2 the middle one
    // is 0.25 x 65535 + 0.5 = 16384.25, stored as 16384.
    double x = static_cast<double>(i) / (entries - 1);
    double v = std::floor(std::pow(x, gamma) * 65535.0 + 0.5);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::min(65535.0, std::max(0.0, v)));
  }
  return table;
}

} // namespace lcms1
