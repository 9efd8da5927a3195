#pragma once
// What the RIP-file printing tests share: small RIP files written from a rule
// per dot, a printer device that keeps the rows it is sent (and can lose
// itself or stall at a chosen row), and a sink that records what the printer
// tells its dialog.
#include "rip/PrinterDevice.h"
#include "platform/core/Exceptions.h"
#include "rip/PackBits.h"
#include "rip/RipFile.h"
#include "rip/RipFilePrint.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace riptest
{

using Bytes = std::vector<BYTE>;

struct RIPFIXTURE
{
  int width = 16, left = 0, rows = 4, top = 0;
  std::vector<std::string> inks = {"C", "M", "Y", "K"};
  bool old = false; // no version line, no ink names
  double leftMm = 0, topMm = 0, widthMm = 50, heightMm = 500;
  int previewWidth = 3, previewHeight = 2;
  double xres = 360, yres = 360;
};

// Dot x (after the left margin) of row r, channel c: a pattern every test
// can check again.
inline bool PatternDot(int r, int c, int x)
{
  return (x * 7 + r * 3 + c * 5) % 11 < 4;
}

// The file's channel row as stored: left blank dots, then the pattern.
inline Bytes StoredRow(const RIPFIXTURE& s, int r, int c)
{
  std::vector<BYTE> dots(static_cast<std::size_t>(s.left + s.width), 0);
  for (int x = 0; x < s.width; ++x)
    dots[static_cast<std::size_t>(s.left + x)] = PatternDot(r, c, x) ? 1 : 0;
  Bytes bits((dots.size() + 7) / 8);
  PackDotsToBits(dots.data(), dots.size(), bits.data());
  return bits;
}

inline std::unique_ptr<CRipFileHeader> MakeRipHeader(const RIPFIXTURE& s)
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strVersion = s.old ? "Printer" : "002";
  h->m_strPrinter = "Printer";
  h->m_strMode = "360*360";
  h->m_dXRes = s.xres;
  h->m_dYRes = s.yres;
  h->m_dWidth = s.widthMm;
  h->m_dHeight = s.heightMm;
  h->m_dLeft = s.leftMm;
  h->m_dTop = s.topMm;
  h->m_nWidth = s.width;
  h->m_nRows = s.rows;
  h->m_nLeft = s.left;
  h->m_nTop = s.top;
  h->m_nPreviewWidth = s.previewWidth;
  h->m_nPreviewHeight = s.previewHeight;
  h->m_nChannels = static_cast<std::int32_t>(s.inks.size());
  for (std::size_t c = 0; c < s.inks.size(); ++c)
    h->m_strChannel[c] = s.inks[c];
  h->m_pPreview.assign(static_cast<std::size_t>(s.previewWidth * s.previewHeight * 3), 0x40);
  return h;
}

inline void WriteRip(const std::string& path, const RIPFIXTURE& s)
{
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path, MakeRipHeader(s)));
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < static_cast<int>(s.inks.size()); ++c)
      rip.WriteRow(StoredRow(s, r, c).data());
  rip.FinishWrite();
}

struct SENTROW
{
  int nRow, nChannel, nPartner;
  Bytes bits;
};

// How the next fake device behaves.
struct FAKEDEVICE
{
  std::vector<std::string> inks = {"C", "M", "Y", "K"};
  int nLoseAt = -1;    // row whose first write clears the usable flag
  int nStallAt = -1;   // row whose write waits until cancelled
  int nRowDelayUs = 0; // each write takes this long
};

// A printer that keeps every packed row it is given.
class CFakeRipDevice : public CPrinterDevice
{
public:
  CFakeRipDevice() : CPrinterDevice("FakePrinter", static_cast<int>(Next().inks.size()))
  {
    const FAKEDEVICE& b = Next();
    m_behaviour = b;
    for (std::size_t c = 0; c < b.inks.size(); ++c)
    {
      m_astrInkName[c] = b.inks[c];
      m_anInkUsed[c] = 1;
    }
    m_nMediaWidth = 64;
    std::lock_guard<std::mutex> lock(Mutex());
    ++Made();
  }
  void Open(const PRINTERSETTINGS& settings, int width, std::size_t size) override
  {
    ++m_nOpens;
    CPrinterDevice::Open(settings, width, size);
  }
  void StartJob(int rows, int width) override
  {
    m_nJobRows = rows;
    m_nJobWidth = width;
    m_bPacked = m_bPackedInput != FALSE;
    CPrinterDevice::StartJob(rows, width);
  }
  void EndJob() override { ++m_nEnds; }
  void Close() override { ++m_nCloses; }
  void WriteRow(const PrintRowHeader& header, const BYTE* row) override
  {
    if (m_behaviour.nRowDelayUs)
      std::this_thread::sleep_for(std::chrono::microseconds(m_behaviour.nRowDelayUs));
    if (header.nRow == m_behaviour.nLoseAt)
    {
      m_bUsable = FALSE;
      return;
    }
    if (header.nRow == m_behaviour.nStallAt)
    {
      m_bStalled = true;
      while (!m_bCancel && m_bUsable)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.push_back({header.nRow, header.byChannel, header.nPartner, Bytes(row, row + header.nWidth)});
  }
  std::vector<SENTROW> Rows()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
  }
  std::size_t Count()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows.size();
  }

  static FAKEDEVICE& Next()
  {
    static FAKEDEVICE next;
    return next;
  }
  static std::mutex& Mutex()
  {
    static std::mutex mutex;
    return mutex;
  }
  static int& Made()
  {
    static int made = 0;
    return made;
  }
  static std::unique_ptr<CPrinterDevice> Make() { return std::make_unique<CFakeRipDevice>(); }

  FAKEDEVICE m_behaviour;
  std::atomic<int> m_nOpens{0}, m_nEnds{0}, m_nCloses{0};
  int m_nJobRows = 0, m_nJobWidth = 0;
  bool m_bPacked = false;
  std::atomic<bool> m_bStalled{false};

private:
  std::mutex m_mutex;
  std::vector<SENTROW> m_rows;
};

// The failure's text: a string id as "#id", a text exception as its text.
inline std::string FailureText(const std::exception_ptr& failure)
{
  try
  {
    std::rethrow_exception(failure);
  }
  catch (int id)
  {
    return "#" + std::to_string(id);
  }
  catch (const CException& e)
  {
    return e.GetErrorMessage();
  }
  catch (...)
  {
    return "?";
  }
}

// Records what the printer tells its dialog; any thread.
class CRecordingSink : public CRipPrintSink
{
public:
  void JobsChanged() override { ++m_nJobsChanged; }
  void Progress(int id, int copy, int percent, int previewRow) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.push_back({id, copy, percent, previewRow});
  }
  void PrintingChanged(bool printing) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_printing.push_back(printing);
  }
  void Failure(std::exception_ptr failure) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back(FailureText(failure));
  }
  void JobEnded(int id, const std::string& file, bool complete) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ends.push_back({id, file, complete});
  }
  struct JOBEND
  {
    int id;
    std::string file;
    bool complete;
    bool operator==(const JOBEND&) const = default;
  };
  std::vector<JOBEND> Ends()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ends;
  }
  std::vector<std::string> Failures()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
  }
  // How many jobs began.
  int Starts()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (bool p : m_printing)
      n += p ? 1 : 0;
    return n;
  }
  std::vector<std::array<int, 4>> ProgressSteps()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
  }

  std::atomic<int> m_nJobsChanged{0};

private:
  std::mutex m_mutex;
  std::vector<std::array<int, 4>> m_progress;
  std::vector<JOBEND> m_ends;
  std::vector<bool> m_printing;
  std::vector<std::string> m_failures;
};

} // namespace riptest
