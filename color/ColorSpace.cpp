/*
 * Converts ink and Lab colours to screen bytes through two Little CMS transforms. Each conversion
 * asks Impl for its transform, which is built under the lock when needed and then kept; a null one
 * sends the conversion to a simple formula instead. The pixel itself is converted outside the
 * lock, so conversions do not queue behind each other.
 */
#include "color/ColorSpace.h"

#include "color/LittleCms.h"
#include "imaging/AppState.h"

#include <algorithm>
#include <mutex>

struct CColorSpace::Impl
{
  std::mutex lock; // guards building the transforms, not their use
  std::string cmykFolder; // the program folder the CMYK transform was built for
  bool cmykTried = false;
  cmsHTRANSFORM cmyk = nullptr;
  cmsHTRANSFORM lab = nullptr;

  ~Impl()
  {
    if (cmyk)
      cmsDeleteTransform(cmyk);
    if (lab)
      cmsDeleteTransform(lab);
  }

  cmsHTRANSFORM Cmyk()
  {
    std::lock_guard<std::mutex> hold(lock);
    const std::string& folder = AppState().m_szAppDir;
    // A failed build counts as tried, so a missing profile is not opened again on each call; only
    // another program folder brings a new attempt.
    if (cmykTried && folder == cmykFolder)
      return cmyk;
    if (cmyk)
      cmsDeleteTransform(cmyk);
    cmyk = nullptr;
    cmykTried = true;
    cmykFolder = folder;
    lcms1::SilenceLittleCms();
    const std::string path = folder + "/profile/output/DefaultCMYK.icm";
    cmsHPROFILE in = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    if (in && out)
      cmyk = lcms1::CreateTransform(in, TYPE_CMYK_8, out, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // A finished transform no longer needs its profiles, so both are closed here whether or not it
    // could be made.
    if (in)
      cmsCloseProfile(in);
    if (out)
      cmsCloseProfile(out);
    return cmyk;
  }

  cmsHTRANSFORM Lab()
  {
    std::lock_guard<std::mutex> hold(lock);
    // Unlike the CMYK transform, one that could not be made is tried again on the next call.
    if (!lab)
    {
      lcms1::SilenceLittleCms();
      cmsHPROFILE out = cmsCreate_sRGBProfile();
      if (out)
      {
        // Doubles out, rounded here: the white point's trip from D50 to
        // D65 lands a hair below 1, which bytes would truncate to 254.
        lab = lcms1::CreateTransform(nullptr, TYPE_Lab_DBL, out, TYPE_BGR_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                     cmsFLAGS_NOCACHE);
        cmsCloseProfile(out);
      }
    }
    return lab;
  }
};

CColorSpace* CColorSpace::GetColSpacePoint()
{
  static CColorSpace space;
  return &space;
}

CColorSpace::CColorSpace() : m_pImpl(std::make_unique<Impl>()) {}

// Defined here because unique_ptr can delete Impl only where that type is complete.
CColorSpace::~CColorSpace() = default;

void CColorSpace::CmykToRgb(tgCMYK cmyk, tgRGB& rgb)
{
  // Little CMS counts ink up from 0; the callers pass 255 for no ink.
  const BYTE ink[4] = {static_cast<BYTE>(255 - cmyk.c), static_cast<BYTE>(255 - cmyk.m),
                       static_cast<BYTE>(255 - cmyk.y), static_cast<BYTE>(255 - cmyk.k)};
  if (cmsHTRANSFORM t = m_pImpl->Cmyk())
  {
    BYTE out[3];
    cmsDoTransform(t, ink, out, 1);
    rgb = {out[0], out[1], out[2]};
    return;
  }
  // Cyan ink takes away red, so ink[0] gives red and comes last in the blue, green, red order:
  // cyan 100 with black 50 gives 255 - 150 = 105.
  auto channel = [&](int i) { return static_cast<BYTE>(255 - std::min(255, ink[i] + ink[3])); };
  rgb = {channel(2), channel(1), channel(0)};
}

void CColorSpace::LabToRgb(tgLab lab, tgRGB& rgb)
{
  const cmsCIELab value = {lab.L * 100.0 / 255.0, static_cast<double>(lab.a), static_cast<double>(lab.b)};
  if (cmsHTRANSFORM t = m_pImpl->Lab())
  {
    double out[3];
    cmsDoTransform(t, &value, out, 1);
    // Adding a half rounds, and the clamp keeps the result within a byte: 0.9999 gives 255.47,
    // held to 255.
    auto byte = [](double v) { return static_cast<BYTE>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
    rgb = {byte(out[0]), byte(out[1]), byte(out[2])};
    return;
  }
  const BYTE grey = lab.L;
  rgb = {grey, grey, grey};
}
