// CColorData::LoadPrinterSettings: the printer's .clr file, density selector,
// C/M/Y/K adjustments and channel curves, assembled into one level curve and
// one halftone table (levels 0..2550 per input value 0..255) per channel.
#include "color/ChannelCurves.h"
#include "color/ColorData.h"
#include "color/LittleCms.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kLevels = CChannelCurves::TABLE_MAX; // 2550

// Ink fraction to a table entry: the integer part of ink x 2550, within the
// halftoner's levels.
short TableLevel(double ink)
{
  return static_cast<short>(std::clamp(ink * kLevels, 0.0, static_cast<double>(kLevels)));
}

// The sampled curve, or the identity when sampling failed.
std::vector<int> Sampled(CChannelCurves& curves, int curve)
{
  std::vector<int> s(kLevels + 1);
  if (curves.SampleStoredCurve(curve) == 0 && curves.m_pCurveTable)
    std::copy(curves.m_pCurveTable.get(), curves.m_pCurveTable.get() + kLevels + 1, s.begin());
  else
    for (int i = 0; i <= kLevels; ++i)
      s[static_cast<std::size_t>(i)] = i;
  return s;
}

} // namespace

void CColorData::LoadPrinterSettings()
{
  if (InitDefault() != 0)
    return;
  const std::string section = m_pPrinter->m_strPrinterName;
  const char* sec = section.c_str();

  const std::string clrFile = GetProfileString(sec, "ColorFileDir", "");
  // A selector other than 0 or 1 would index past the two curves.
  m_nDensitySelector = GetProfileInt(sec, "DensitySelector", 0) == 1 ? 1 : 0;
  Load(clrFile);
  FindLightInks();

  const int adjust[4] = {static_cast<int>(GetProfileInt(sec, "CAdjust", 100)),
                         static_cast<int>(GetProfileInt(sec, "MAdjust", 100)),
                         static_cast<int>(GetProfileInt(sec, "YAdjust", 100)),
                         static_cast<int>(GetProfileInt(sec, "KAdjust", 100))};
  const std::string curveFile = GetProfileString(sec, "ChannelCurveFile", "");

  CChannelCurves curves;
  curves.SetCurveFile(curveFile, section);

  // Ver3 densities are measured, so curve 0 gets the 1.5 gamma.
  const double gamma = m_nDensitySelector == 0 && m_nVersion == 3 ? 1.5 : 1.0;
  const std::vector<std::uint16_t> G = lcms1::BuildGamma(kLevels + 1, gamma);

  std::vector<int> master = Sampled(curves, 0);
  master[0] = 0;
  double U[4][256];
  for (int k = 0; k < 4; ++k)
  {
    const std::vector<int> s = Sampled(curves, k + 1);
    for (int j = 0; j < 256; ++j)
    {
      const int index = kLevels * G[static_cast<std::size_t>(s[static_cast<std::size_t>(10 * j)])] / 65535;
      U[k][j] = master[static_cast<std::size_t>(index)] / static_cast<double>(kLevels);
    }
  }

  const int count = GetChannelCount();
  for (int c = 0; c < count; ++c)
  {
    INKCHANNEL& ch = m_aChannels[static_cast<std::size_t>(c)];
    for (int j = 0; j < 256; ++j)
      ch.dLevelCurve[j] = c < 4 ? U[c][j] : j / 255.0;
  }
  static const char* const kNames[4] = {"C", "M", "Y", "K"};
  for (int k = 0; k < 4; ++k)
  {
    const int c = FindChannel(kNames[k]);
    if (c >= 0)
      for (int j = 0; j < 256; ++j)
        m_aChannels[static_cast<std::size_t>(c)].dLevelCurve[j] = adjust[k] * U[k][j] * 0.01;
  }
  const int blue = FindChannel("B");
  if (blue >= 0)
    for (int j = 0; j < 256; ++j)
      m_aChannels[static_cast<std::size_t>(blue)].dLevelCurve[j] = j / 255.0;

  for (int c = 0; c < count; ++c)
  {
    INKCHANNEL& ch = m_aChannels[static_cast<std::size_t>(c)];
    for (int j = 0; j < 256; ++j)
      ch.nPlain[j] = TableLevel(LevelToInk(c, j / 255.0));

    // Every light ink of this dark ink; usually one. Each takes a share of
    // the light density in proportion to its own full density, so that
    // several light inks of one dark ink all print and add up to one.
    std::vector<int> lights;
    for (int p = 0; p < count; ++p)
      if (m_aChannels[static_cast<std::size_t>(p)].nDarkInk == c)
        lights.push_back(p);
    if (ch.nLightInk >= 0 && std::find(lights.begin(), lights.end(), ch.nLightInk) == lights.end())
      lights.push_back(ch.nLightInk);

    if (lights.empty())
    {
      if (ch.nDarkInk < 0)
        for (int j = 0; j < 256; ++j)
          ch.nHalftone[j] = TableLevel(LevelToInk(c, ch.dLevelCurve[j]));
      continue;
    }

    double fullLight = 0.0;
    for (int p : lights)
      fullLight += LevelToDensity(p, 1.0);
    const double r = DensityToLevel(c, fullLight);
    const double x0 = r < 0.5 ? r - 0.1 : 0.5;
    for (int j = 0; j < 256; ++j)
    {
      const double t = ch.dLevelCurve[j];
      double darkLevel = 0.0, lightDensity = 0.0;
      if (t < x0)
        lightDensity = LevelToDensity(c, t);
      else if (t < 0.8)
      {
        const double dA = LevelToDensity(c, x0), dB = LevelToDensity(c, 0.8), dT = LevelToDensity(c, t);
        // dB equals dA only for a channel without density; nothing to share.
        const double m = dT > dA && dB > dA ? (dB - dT) * dA / (dB - dA) : dA;
        darkLevel = DensityToLevel(c, dT - m);
        lightDensity = m;
      }
      else
        darkLevel = t;
      ch.nHalftone[j] = TableLevel(LevelToInk(c, darkLevel));
      for (int p : lights)
      {
        const double share = fullLight > 0.0 ? LevelToDensity(p, 1.0) / fullLight : 0.0;
        m_aChannels[static_cast<std::size_t>(p)].nHalftone[j] =
          TableLevel(LevelToInk(p, DensityToLevel(p, lightDensity * share)));
      }
    }
  }

  LinkSameInkChannels();
}
