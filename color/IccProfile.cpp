#include "color/IccProfile.h"

#include "color/ColorDataText.h"
#include "platform/core/RegularFile.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using colortext::EqualsNoCase;

namespace {

// Far above any colour profile in use.
constexpr std::size_t kMaxProfileBytes = std::size_t(256) << 20;

double Clamp(double v, double low, double high)
{
  if (!(v >= low)) // also NaN
    return low;
  return v > high ? high : v;
}

} // namespace

std::string FindFileNoCase(const std::string& path)
{
  if (path.empty())
    return {};
  std::string p = path;
  for (char& c : p)
    if (c == '\\')
      c = '/';
  std::error_code ec;
  if (fs::exists(p, ec))
    return p;
  fs::path wanted(p);
  fs::path found = wanted.is_absolute() ? wanted.root_path() : fs::path(".");
  bool relative = !wanted.is_absolute();
  fs::path result = relative ? fs::path() : wanted.root_path();
  for (const fs::path& part : wanted.relative_path())
  {
    const std::string name = part.string();
    if (name.empty() || name == ".")
      continue;
    fs::path direct = found / part;
    if (name == ".." || fs::exists(direct, ec))
    {
      found = direct;
      result /= part;
      continue;
    }
    bool matched = false;
    for (fs::directory_iterator it(found, ec), end; !ec && it != end; it.increment(ec))
    {
      std::string entry = it->path().filename().string();
      if (EqualsNoCase(entry, name))
      {
        found /= entry;
        result /= entry;
        matched = true;
        break;
      }
    }
    if (!matched)
      return {};
  }
  return result.string();
}

CIccProfile::~CIccProfile()
{
  Close();
  if (m_hToLab)
    cmsDeleteTransform(m_hToLab);
  if (m_hFromLab)
    cmsDeleteTransform(m_hFromLab);
}

int CIccProfile::Open(const std::string& path)
{
  lcms1::SilenceLittleCms();
  Close();
  if (path.empty() || EqualsNoCase(path, "none"))
    return 0;
  std::string file = FindFileNoCase(path);
  if (file.empty())
    return 0;
  // Read as a regular file only: a FIFO or device at the path would block
  // the open or the read.
  std::string bytes;
  if (!ReadRegularFile(file, bytes, kMaxProfileBytes))
    return 0;
  return OpenFromMemory(bytes.data(), bytes.size());
}

int CIccProfile::OpenFromMemory(const void* data, std::size_t size)
{
  lcms1::SilenceLittleCms();
  Close();
  if (!data || size == 0 || size > 0xFFFFFFFFu)
    return 0;
  m_hProfile = cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size));
  return m_hProfile ? 1 : 0;
}

void CIccProfile::Close()
{
  // Little CMS frees the handle even when it reports a failed close, so the
  // handle is forgotten either way.
  if (m_hProfile)
    cmsCloseProfile(m_hProfile);
  m_hProfile = nullptr;
}

int CIccProfile::GetDeviceClass() const
{
  return m_hProfile ? static_cast<int>(cmsGetDeviceClass(m_hProfile)) : -1;
}

int CIccProfile::GetColorSpace() const
{
  return m_hProfile ? static_cast<int>(cmsGetColorSpace(m_hProfile)) : -1;
}

std::string CIccProfile::GetDescription() const
{
  return lcms1::TakeProductName(m_hProfile);
}

bool CIccProfile::HasDeviceClass(cmsUInt32Number signature) const
{
  return GetDeviceClass() == static_cast<int>(signature);
}

int CIccProfile::CreateLabTransforms(int format, int intent, int which)
{
  if (!m_hProfile || which < 1 || which > 3)
    return 0;
  const auto device = static_cast<cmsUInt32Number>(format);
  // Unoptimised: Little CMS's optimisation resamples a lookup-table profile
  // on a 33-point grid, and for a printer's CMYK profile that moves inks by
  // up to 11 of 255 even inside the gamut. Evaluating the profile's own
  // tables keeps each ink within half a step of the exact value, at about a
  // quarter of the speed.
  constexpr cmsUInt32Number kFlags = cmsFLAGS_NOOPTIMIZE;
  if (which & 1)
  {
    if (m_hToLab)
      cmsDeleteTransform(m_hToLab);
    m_hToLab = lcms1::CreateTransform(m_hProfile, device, nullptr, lcms1::TYPE_Lab_16_V1, intent, kFlags);
  }
  if (which & 2)
  {
    if (m_hFromLab)
      cmsDeleteTransform(m_hFromLab);
    m_hFromLab = lcms1::CreateTransform(nullptr, lcms1::TYPE_Lab_16_V1, m_hProfile, device, intent, kFlags);
  }
  return 1;
}

void CIccProfile::LabToDevice(const unsigned short* lab16, void* out, int count) const
{
  if (m_hFromLab && lab16 && out && count > 0)
    cmsDoTransform(m_hFromLab, lab16, out, static_cast<cmsUInt32Number>(count));
}

void COutputIccProfile::ApplyDeviceClass()
{
  if (m_hProfile)
    cmsSetDeviceClass(m_hProfile, cmsSigOutputClass);
}

void LabToLab16(double L, double a, double b, unsigned short out[3])
{
  L = Clamp(L, 0.0, 100.0);
  a = Clamp(a, -128.0, 127.9961);
  b = Clamp(b, -128.0, 127.9961);
  out[0] = static_cast<unsigned short>(L * 652.8 + 0.5);
  out[1] = static_cast<unsigned short>((a + 128.0) * 256.0 + 0.5);
  out[2] = static_cast<unsigned short>((b + 128.0) * 256.0 + 0.5);
}
