#include "rip/DllPrinter.h"

#include "platform/core/Profile.h"
#include "rip/PrinterProfile.h"
#include "rip/PrinterRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr auto kPollPause = std::chrono::milliseconds(100);

} // namespace

CDllPrinter::MODEL CDllPrinter::FindModel(const std::string& printer, const std::string& model)
{
  CPrinterRegistry registry;
  registry.LoadModels(printer);
  MODEL found;
  found.strLibrary = registry.GetModelDll(model);
  // The pointer arrays the library takes have room for MAX_CHANNELS rows.
  found.nChannels = std::clamp(registry.GetModelChannels(model), 1, MAX_CHANNELS);
  return found;
}

CDllPrinter::CDllPrinter()
  : CDllPrinter(GetCurrentPrinterName(), GetProfileString(GetCurrentPrinterName().c_str(), "Model", ""))
{
}

CDllPrinter::CDllPrinter(const std::string& printer, const std::string& model)
  : CDllPrinter(printer, FindModel(printer, model))
{
}

CDllPrinter::CDllPrinter(const std::string& printer, const MODEL& model) : CPortPrinter(printer, model.nChannels)
{
  m_bHonoursCancel = TRUE;
  static const char* const inks[8] = {"C", "M", "Y", "K", "LC", "LM", "OR", "B"};
  for (int c = 0; c < m_nChannels; ++c)
  {
    // Models with more than eight channels: the extra ones start unused.
    m_astrInkName[c] = c < 8 ? inks[c] : "U";
    m_anInkUsed[c] = c < 8 ? 1 : 0;
  }
  m_nTextColorInk = 3;
  LoadInkTable();

  // A library name from the model file is a file of the printer folder,
  // never a path elsewhere.
  m_strLibraryPath = PrinterFolderFile(model.strLibrary);
  if (!m_strLibraryPath.empty() && m_library.Load(m_strLibraryPath))
  {
    m_pfnGetRes = m_library.Find<GetResProc>("ZUPGetRes");
    m_pfnGetMode = m_library.Find<GetModeProc>("ZUPGetMode");
    m_pfnGetModeSpec = m_library.Find<GetModeSpecProc>("ZUPGetModeSpec");
    m_pfnDriverSet = m_library.Find<VoidProc>("ZUPDriverSet");
    m_pfnStartTask = m_library.Find<StartTaskProc>("ZUPStartTask");
    m_pfnCanWriteNext = m_library.Find<IntProc>("ZUPCanWriteNext");
    m_pfnWriteOne = m_library.Find<WriteOneProc>("ZUPWriteOne");
    m_pfnTaskFlush = m_library.Find<IntProc>("ZUPTaskFlush");
    m_pfnCancelTask = m_library.Find<VoidProc>("ZUPCancelTask");
  }
  m_bLibraryUsable = m_pfnGetRes && m_pfnDriverSet && m_pfnStartTask && m_pfnCancelTask && m_pfnTaskFlush &&
                     m_pfnWriteOne && m_pfnCanWriteNext;
  m_bUsable = FALSE;
  if (m_bLibraryUsable)
  {
    double horizontal = 0, vertical = 0;
    m_pfnGetRes(&horizontal, &vertical);
    // The resolutions become dot counts: a value no printer has makes the
    // library as good as missing.
    auto plausible = [](double dpi) { return std::isfinite(dpi) && dpi >= 1 && dpi <= 100000; };
    m_bLibraryUsable = plausible(horizontal) && plausible(vertical);
    if (m_bLibraryUsable)
    {
      m_bUsable = TRUE;
      m_nHorResolution = static_cast<int>(horizontal);
      m_nVerResolution = static_cast<int>(vertical);
      m_nCompressMode = 1; // the library takes plain rows
    }
  }
  m_nMediaWidth = ProfileLengthToDots(m_strPrinterName, "MediaWidth", 1600, m_nHorResolution);
  m_nMediaLength = ProfileLengthToDots(m_strPrinterName, "MediaLength", 800000, m_nVerResolution);
}

CDllPrinter::~CDllPrinter()
{
  // A task still open when the device goes (a print that threw) is
  // cancelled, so the driver never waits for rows that cannot come.
  if (m_bTaskOpen && m_pfnCancelTask)
    m_pfnCancelTask();
}

void CDllPrinter::Open(const PRINTERSETTINGS& settings, int width, std::size_t size)
{
  if (!m_bUsable)
    return;
  CPrinterDevice::Open(settings, width, size);
  AllocOutputBuffer(width, size);
}

void CDllPrinter::StartJob(int rows, int width)
{
  if (!m_bLibraryUsable)
  {
    m_bUsable = FALSE;
    throw IDS_DLL_LOAD_ERROR;
  }
  PrintPageInfo page = MakePageInfo(rows, width);
  page.bPackedInput = 0;
  m_nTotalRows = std::max(rows, 0);
  m_nLastRow = -1;
  m_bTaskOpen = false;
  // A device that lost its printer stays unusable: no new task.
  if (m_bPrinterOutput && m_bUsable)
  {
    const int started = m_pfnStartTask(width, rows);
    // Only 1 starts a task; -1 and every other answer are failures.
    m_bTaskOpen = started == 1;
    m_bUsable = m_bTaskOpen ? TRUE : FALSE;
  }
  m_nRowBytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
  const std::size_t all = m_nRowBytes * static_cast<std::size_t>(m_nChannels);
  m_pendingRows.assign(all, 0);
  m_blankRows.assign(all, 0);
  for (int c = 0; c < MAX_CHANNELS; ++c)
  {
    const bool used = c < m_nChannels && m_nRowBytes > 0;
    m_apPending[c] = used ? m_pendingRows.data() + m_nRowBytes * static_cast<std::size_t>(c) : nullptr;
    m_apBlank[c] = used ? m_blankRows.data() + m_nRowBytes * static_cast<std::size_t>(c) : nullptr;
  }
  m_bCancel = FALSE;
  CPortPrinter::PreparePage(page);
}

bool CDllPrinter::SendRow(BYTE** rows)
{
  for (;;)
  {
    if (m_bCancel)
      return false;
    const int ready = m_pfnCanWriteNext();
    if (ready == 0)
    {
      std::this_thread::sleep_for(kPollPause);
      continue;
    }
    if (ready == -1)
    {
      m_bUsable = FALSE;
      return false;
    }
    if (ready == 1 && m_pfnWriteOne(rows) != 1)
    {
      m_bUsable = FALSE;
      return false;
    }
    return true;
  }
}

bool CDllPrinter::SendBlankRows(int first, int last)
{
  for (int r = first; r < last; ++r)
    if (!SendRow(m_apBlank))
      return false;
  return true;
}

void CDllPrinter::PackPending(const PrintRowHeader& header, const BYTE* row)
{
  BYTE* pending = m_apPending[header.byChannel];
  const auto bytes = static_cast<std::size_t>(PackRow(row, header.nWidth));
  std::memcpy(pending, GetPackedRow(), std::min(bytes, m_nRowBytes));
  // A row wider than the page is cut at the page's last dot.
  const int width = m_pageInfo.nWidth;
  if (bytes >= m_nRowBytes && width % 8)
    pending[m_nRowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
}

void CDllPrinter::WriteRowToDevice(const PrintRowHeader& header, const BYTE* row)
{
  if (!m_bUsable || m_bCancel || !m_bTaskOpen || header.byChannel >= m_nChannels || m_nRowBytes == 0)
    return;
  // The library was promised m_nTotalRows rows in order: a row outside them
  // or behind the last one sent has no place.
  if (header.nRow < m_nLastRow || header.nRow >= m_nTotalRows)
    return;
  if (header.nRow == m_nLastRow)
  {
    PackPending(header, row);
    return;
  }
  if (m_nLastRow >= 0 && !SendRow(m_apPending))
    return;
  if (!SendBlankRows(m_nLastRow + 1, header.nRow))
    return;
  std::fill(m_pendingRows.begin(), m_pendingRows.end(), BYTE{0});
  PackPending(header, row);
  m_nLastRow = header.nRow;
}

void CDllPrinter::CancelTask()
{
  m_pfnCancelTask();
}

void CDllPrinter::EndJob()
{
  if (m_bTaskOpen && m_bPrinterOutput)
  {
    if (m_bCancel || !m_bUsable)
      CancelTask();
    else
    {
      bool sent = (m_nLastRow < 0 || SendRow(m_apPending)) && SendBlankRows(m_nLastRow + 1, m_nTotalRows);
      for (long calls = 0; sent && !m_bCancel; ++calls)
      {
        const int flushed = m_pfnTaskFlush();
        if (flushed == 1)
          break;
        if (flushed == -1)
        {
          m_bUsable = FALSE;
          break;
        }
        // Asked again at once; a driver that takes long is not spun on.
        if (calls >= 1000)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!sent || m_bCancel || !m_bUsable)
        CancelTask();
    }
    m_bTaskOpen = false;
  }
  CPortPrinter::EndJob();
}

void CDllPrinter::FreeBuffers()
{
  m_pendingRows.clear();
  m_pendingRows.shrink_to_fit();
  m_blankRows.clear();
  m_blankRows.shrink_to_fit();
  std::fill(std::begin(m_apPending), std::end(m_apPending), nullptr);
  std::fill(std::begin(m_apBlank), std::end(m_apBlank), nullptr);
  m_nRowBytes = 0;
  CPortPrinter::FreeBuffers();
}

std::string CDllPrinter::GetModeText()
{
  if (!m_pfnGetMode || !m_pfnGetModeSpec)
    return "";
  // The library writes at most 64 bytes; room to spare in case it does not
  // keep to that, and the text ends at 63 characters whatever it wrote.
  char text[256] = {};
  m_pfnGetModeSpec(m_pfnGetMode(), text);
  text[63] = '\0';
  return text;
}

int CDllPrinter::GetResolution(double* horizontal, double* vertical)
{
  if (!m_pfnGetRes)
    throw IDS_DLL_LOAD_ERROR;
  double h = 0, v = 0;
  m_pfnGetRes(&h, &v);
  if (horizontal)
    *horizontal = h;
  if (vertical)
    *vertical = v;
  return 0;
}

void CDllPrinter::DriverSet()
{
  if (m_bLibraryUsable)
    m_pfnDriverSet();
}
