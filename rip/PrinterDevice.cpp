/*
 * Holds a printer's settings and the progress of one job, and routes each row to a hook that drops
 * it unless a derived class overrides it. A job runs Reopen, StartJob, WriteRow for each row and
 * EndJob; PreparePage resets the row counters. A factory pointer set at run time decides which
 * device CreatePrinterDevice makes, and the colour data's printer comes through the same pointer.
 */
#include "rip/PrinterDevice.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

std::atomic<PrinterDeviceFactory> g_pfnFactory{nullptr};

// The colour data's printer factory while a device factory is installed.
std::unique_ptr<CPrinterInks> MakeDeviceAsInks()
{
  return std::unique_ptr<CPrinterDevice>(CreatePrinterDevice());
}

} // namespace

CPrinterDevice::CPrinterDevice(std::string name, int channels) : CPrinterInks(std::move(name), channels)
{
  const char* section = m_strPrinterName.c_str();
  m_strPortName = GetProfileString(section, "PrinterPortName", "");
  m_nCompressMode = static_cast<int>(GetProfileInt(section, "Compression", 1)) == 1 ? 2 : 1;
}

void CPrinterDevice::Open(const PRINTERSETTINGS& settings, int /*width*/, std::size_t /*size*/)
{
  m_strPrinterName = settings.strPrinterName;
  m_strPortName = settings.strPortName;
  // An out-of-range count is cut, not refused: -1 becomes 0, and GetSettings then returns the cut
  // value.
  m_nChannels = std::clamp(settings.nChannels, 0, MAX_CHANNELS);
  m_nMediaWidth = settings.nMediaWidth;
  m_nMediaLength = settings.nMediaLength;
}

void CPrinterDevice::Close()
{
  // OnClose comes first, while the buffers that FreeBuffers releases still exist.
  OnClose();
  FreeBuffers();
}

void CPrinterDevice::StartJob(int rows, int width)
{
  PreparePage(MakePageInfo(rows, width));
}

void CPrinterDevice::PreparePage(const PrintPageInfo& page)
{
  m_pageInfo = page;
  m_nLastRow = -1;
  m_nRowsArrived = 0;
}

void CPrinterDevice::WriteRowToDevice(const PrintRowHeader& /*header*/, const BYTE* /*row*/) {}

void CPrinterDevice::WriteRow(const PrintRowHeader& header, const BYTE* row)
{
  // Channels repeat row numbers, so only a new highest row counts: rows 0, 0, 1 give 1, 1, 2. The
  // largest int is left out because adding 1 would overflow.
  if (header.nRow >= m_nRowsArrived && header.nRow < std::numeric_limits<int>::max())
    m_nRowsArrived = header.nRow + 1;
  if (m_bPrinterOutput)
    WriteRowToDevice(header, row);
}

void CPrinterDevice::EndJob()
{
  m_pageInfo.nRows = 0;
}

void CPrinterDevice::Abort()
{
  // Set around Close so that OnClose and FreeBuffers overrides can tell an abort from a normal
  // end.
  m_bAborting = TRUE;
  Close();
  m_bAborting = FALSE;
}

std::string CPrinterDevice::GetModeText()
{
  char text[32];
  std::snprintf(text, sizeof text, "%3d*%3d", m_nHorResolution, m_nVerResolution);
  return text;
}

BOOL CPrinterDevice::OpenRipFile(const std::string& /*path*/, const CRipFileHeader& /*header*/)
{
  return FALSE;
}

PRINTERSETTINGS CPrinterDevice::GetSettings() const
{
  return {m_strPrinterName, m_strPortName, m_nChannels, m_nMediaWidth, m_nMediaLength};
}

void CPrinterDevice::Reopen()
{
  m_aJobFiles.clear();
  // GetSettings returns copies, so Open can overwrite the members they came from.
  Open(GetSettings(), m_nMediaWidth, DEFAULT_BUFFER);
}

void CPrinterDevice::SetOutputTargets(BOOL ripRecording, BOOL printerOutput)
{
  m_bRipRecording = ripRecording;
  m_bPrinterOutput = printerOutput;
}

PrintPageInfo CPrinterDevice::MakePageInfo(int rows, int width) const
{
  PrintPageInfo page;
  page.nVerResolution = m_nVerResolution;
  page.nHorResolution = m_nHorResolution;
  page.nRows = rows;
  page.nWidth = width;
  page.nCompressMode = m_nCompressMode;
  return page;
}

CPrinterDevice* CreatePrinterDevice()
{
  PrinterDeviceFactory factory = g_pfnFactory.load();
  // Loaded once above, so the test and the call use the same pointer even if another thread
  // replaces the factory.
  return factory ? factory().release() : nullptr;
}

PrinterDeviceFactory SetPrinterDeviceFactory(PrinterDeviceFactory factory)
{
  PrinterDeviceFactory previous = g_pfnFactory.exchange(factory);
  SetPrinterInksFactory(factory ? &MakeDeviceAsInks : nullptr);
  return previous;
}
