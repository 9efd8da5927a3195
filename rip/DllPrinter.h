#pragma once
// CDllPrinter: a printer driven through its printer-driver library, a shared
// library per printer model that takes halftoned rows and does everything
// printer-specific itself. The printer's model file names the library and
// the model's channel count (CPrinterRegistry); the library is loaded from
// the printer folder only.
//
// The library's entry points, all C functions, found by name:
//   void ZUPGetRes(double* horizontal, double* vertical)   dots per inch
//   int  ZUPGetMode(void)                                  (optional)
//   void ZUPGetModeSpec(int mode, char text[64])           (optional)
//   void ZUPDriverSet(void)                                its set-up dialog
//   int  ZUPStartTask(int width, int rows)                 1: started
//   int  ZUPCanWriteNext(void)         0 not ready, 1 ready, -1 printer lost
//   int  ZUPWriteOne(BYTE* rows[10])   one row of every channel, channel
//                                      order, (width + 7) / 8 bytes each, one
//                                      bit a dot, first dot highest; 1: taken
//   int  ZUPTaskFlush(void)            1 done, -1 printer lost, else again
//   void ZUPCancelTask(void)
//
// What the library receives for a job of R rows: ZUPStartTask(width, R),
// then exactly R calls of ZUPWriteOne in row order, rows without data blank,
// then ZUPTaskFlush until it answers 1 (or ZUPCancelTask when the job was
// cancelled or the printer was lost). Every ZUPWriteOne is preceded by
// ZUPCanWriteNext, asked every 100 ms until it answers; a cancelled job stops
// asking.
#include "rip/PortPrinter.h"

#include "platform/core/DynamicLibrary.h"

#include <string>
#include <vector>

// "DLL  load error!": the library or one of its essential entry points is
// missing.
constexpr int IDS_DLL_LOAD_ERROR = 61448;

class CDllPrinter : public CPortPrinter
{
public:
  // The printer named by DigitalPrinter/PrinterName and the model of its
  // section's "Model".
  CDllPrinter();
  // A given printer and model (the printer set-up calls ZUPDriverSet so).
  CDllPrinter(const std::string& printer, const std::string& model);
  ~CDllPrinter() override;

  // When usable: the settings and the output buffer; no port is opened.
  void Open(const PRINTERSETTINGS& settings, int width, std::size_t size) override;
  // Starts the driver's task. Throws IDS_DLL_LOAD_ERROR without a usable
  // library.
  void StartJob(int rows, int width) override;
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override;
  // Sends what is left and flushes the task, or cancels it.
  void EndJob() override;
  void FreeBuffers() override;
  // The driver's mode text; "" when it has no mode entry points.
  std::string GetModeText() override;
  // The driver's resolution; throws IDS_DLL_LOAD_ERROR without ZUPGetRes.
  int GetResolution(double* horizontal, double* vertical) override;
  // The library's own set-up dialog, when the library is usable.
  void DriverSet();

  bool IsLibraryUsable() const { return m_bLibraryUsable; }
  const std::string& GetLibraryPath() const { return m_strLibraryPath; }
  bool IsTaskOpen() const { return m_bTaskOpen; }

private:
  using GetResProc = void (*)(double*, double*);
  using GetModeProc = int (*)();
  using GetModeSpecProc = void (*)(int, char*);
  using VoidProc = void (*)();
  using StartTaskProc = int (*)(int, int);
  using IntProc = int (*)();
  using WriteOneProc = int (*)(BYTE**);

  struct MODEL
  {
    std::string strLibrary;
    int nChannels = 4;
  };
  static MODEL FindModel(const std::string& printer, const std::string& model);
  CDllPrinter(const std::string& printer, const MODEL& model);

  // Hands rows to the library once it is ready; false when the printer was
  // lost, refused the row or the job was cancelled.
  bool SendRow(BYTE** rows);
  // Sends blank rows for the numbers first .. last - 1.
  bool SendBlankRows(int first, int last);
  // Packs a row into its channel's pending row.
  void PackPending(const PrintRowHeader& header, const BYTE* row);
  void CancelTask();

  CDynamicLibrary m_library;
  std::string m_strLibraryPath;
  bool m_bLibraryUsable = false;
  GetResProc m_pfnGetRes = nullptr;
  GetModeProc m_pfnGetMode = nullptr;
  GetModeSpecProc m_pfnGetModeSpec = nullptr;
  VoidProc m_pfnDriverSet = nullptr;
  StartTaskProc m_pfnStartTask = nullptr;
  IntProc m_pfnCanWriteNext = nullptr;
  WriteOneProc m_pfnWriteOne = nullptr;
  IntProc m_pfnTaskFlush = nullptr;
  VoidProc m_pfnCancelTask = nullptr;

  bool m_bTaskOpen = false;
  std::size_t m_nRowBytes = 0;
  int m_nTotalRows = 0;
  std::vector<BYTE> m_pendingRows; // channels x row bytes
  std::vector<BYTE> m_blankRows;   // channels x row bytes, all zero
  BYTE* m_apPending[MAX_CHANNELS] = {};
  BYTE* m_apBlank[MAX_CHANNELS] = {};
};
