/*
 * Reads a printer's ink table from its profile section and makes devices through one process-wide
 * factory, held in an atomic so that it can be swapped whole.
 */
#include "color/PrinterDevice.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<PrinterDeviceFactory> g_pfnFactory{nullptr};

} // namespace

CPrinterDevice::CPrinterDevice(std::string name, int channels)
  : m_strPrinterName(std::move(name)), m_nChannels(std::clamp(channels, 0, MAX_CHANNELS))
{
}

void CPrinterDevice::LoadInkTable()
{
  const char* section = m_strPrinterName.c_str();
  // The present value is passed as the default, so a missing key changes nothing.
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

CPrinterDevice* CreatePrinterDevice()
{
  PrinterDeviceFactory factory = g_pfnFactory.load();
  // release() gives up ownership: the caller must delete the device.
  return factory ? factory().release() : nullptr;
}

PrinterDeviceFactory SetPrinterDeviceFactory(PrinterDeviceFactory factory)
{
  return g_pfnFactory.exchange(factory);
}
