/*
 * Describes a printer by its profile section, resolution at construction and inks when
 * LoadInkTable is called, and makes such objects through one process-wide atomic factory.
 */
#include "color/PrinterInks.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<PrinterInksFactory> g_pfnInksFactory{nullptr};

} // namespace

CPrinterInks::CPrinterInks(std::string name, int channels)
  : m_strPrinterName(std::move(name)), m_nChannels(std::clamp(channels, 0, MAX_CHANNELS))
{
  // Taken from the member, since the parameter name has already been moved from.
  const char* section = m_strPrinterName.c_str();
  m_nHorResolution = static_cast<int>(GetProfileInt(section, "HorResolution", 360));
  // HorResolution 720 without a VerResolution key gives 720 by 720.
  m_nVerResolution = static_cast<int>(GetProfileInt(section, "VerResolution", m_nHorResolution));
}

int CPrinterInks::GetResolution(double* horizontal, double* vertical)
{
  // Either pointer may be null when the caller wants one value only.
  if (horizontal)
    *horizontal = m_nHorResolution;
  if (vertical)
    *vertical = m_nVerResolution;
  return 0;
}

void CPrinterInks::LoadInkTable()
{
  const char* section = m_strPrinterName.c_str();
  m_nTextColorInk = static_cast<int>(GetProfileInt(section, "TextColorInkNo", m_nTextColorInk));
  for (int i = 0; i < m_nChannels; ++i)
  {
    char key[32];
    std::snprintf(key, sizeof key, "InkName%d", i);
    m_astrInkName[i] = GetProfileString(section, key, m_astrInkName[i].c_str());
    std::snprintf(key, sizeof key, "InkUsed%d", i);
    m_anInkUsed[i] = static_cast<int>(GetProfileInt(section, key, m_anInkUsed[i]));
  }
}

std::unique_ptr<CPrinterInks> CreatePrinterInks()
{
  PrinterInksFactory factory = g_pfnInksFactory.load();
  // Null comes back both without a factory and when the factory makes nothing.
  return factory ? factory() : nullptr;
}

PrinterInksFactory SetPrinterInksFactory(PrinterInksFactory factory)
{
  return g_pfnInksFactory.exchange(factory);
}
