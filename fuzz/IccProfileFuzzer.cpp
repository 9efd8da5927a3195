// Fuzz target: opening an ICC profile file (CIccProfile::Open) and using it
// as the program does: device class, colour space, description, the two Lab
// transforms in the pixel format of the profile's colour space, and a few
// colours through the Lab-to-device one.
//
// A profile that opened answers every query without a fault; one that did
// not answers as no profile does.
#include "fuzz/FuzzSupport.h"

#include "color/IccProfile.h"

#include <string>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(icc_profile)
{
  if (size > kMaxImageInput)
    return 0;
  static const std::string path = PrivatePath("input.icm");
  WriteFile(path, data, size);

  COutputIccProfile profile;
  if (!profile.Open(path))
  {
    Check(profile.GetDeviceClass() == -1 && profile.GetColorSpace() == -1 && profile.GetDescription().empty(),
          "a profile that did not open answers as if it had");
    return 0;
  }
  profile.IsValid();
  std::string description = profile.GetDescription();
  TouchAll(reinterpret_cast<const BYTE*>(description.data()), description.size());
  int format = 0;
  switch (static_cast<cmsUInt32Number>(profile.GetColorSpace()))
  {
  case cmsSigRgbData: format = TYPE_RGB_8; break;
  case cmsSigCmykData: format = TYPE_CMYK_8; break;
  case cmsSigGrayData: format = TYPE_GRAY_8; break;
  default: return 0;
  }
  Check(profile.CreateLabTransforms(format, 0, 3) == 1, "an open profile refuses to try its transforms");
  unsigned short lab[3 * 3];
  LabToLab16(100, 0, 0, lab);
  LabToLab16(50, 60, -40, lab + 3);
  LabToLab16(0, 0, 0, lab + 6);
  BYTE device[3 * 4] = {};
  profile.LabToDevice(lab, device, 3);
  TouchAll(device, sizeof device);
  return 0;
}
