#pragma once
// CPrinterDevice: the current printer's output device. Every print hands it
// one halftoned channel row at a time (the print job's writer thread,
// RIP-file printing, the colour cards); the device sends the row to the
// printer in the printer's own way and, when asked, records it in a RIP file.
//
// What the colour code reads of the printer (name, channels and their inks,
// resolution) is the base part, CPrinterInks (color/PrinterInks.h); this
// class adds what every printing task sees: the settings common to all
// printers (port, media), the flags every print stage polls, and the row
// interface. As it stands it is a device without output, which accepts jobs
// and drops their rows. The printers themselves: CPortPrinter
// (rip/PortPrinter.h) is the base of every printer and adds the output
// buffer, the packing of dots into bits, the row code, the RIP recording and
// the port; the ESC/P, per-channel TIFF and driver-library devices derive
// from it. The program installs the printer factory with
// SetPrinterDeviceFactory at start-up, which also makes it the colour data's
// printer factory; until then CreatePrinterDevice answers null, which the
// colour code treats as "no printer".
//
// Threads: a device is used by one thread at a time (the writer thread
// during a print, the user-interface thread before and after it). The usable
// and cancel flags are polled by the other stages of a print, so they are
// atomic.
#include "color/PrinterInks.h"
#include "platform/core/Types.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct CRipFileHeader;

// The page a job start hands to PreparePage.
struct PrintPageInfo
{
  int nVerResolution = 360;
  int nHorResolution = 360;
  int nVerStart = 0; // 0 in this system
  int nHorStart = 0;
  int nRows = 0;     // rows of the page
  int nWidth = 0;    // dots
  int nReserved[2] = {};
  BYTE byDirection = 0; // ESC/P print direction
  BYTE byBand = 0;      // ESC/P microweave
  char chOne = '1';
  BYTE byOne = 1;
  int bPackedInput = 0;
  int nCompressMode = 2; // 2 compressed rows, 1 plain rows
};

// The header that comes with every row.
struct PrintRowHeader
{
  int nWidth = 0;   // dots; bytes when the rows arrive packed
  int nRow = 0;
  BYTE byChannel = 0;
  int nPartner = -1; // same-ink partner channel, -1 for none; passed on only
};

// What a device is opened with.
struct PRINTERSETTINGS
{
  std::string strPrinterName;
  std::string strPortName;
  int nChannels = 0;
  int nMediaWidth = 0;  // dots
  int nMediaLength = 0; // rows
};

class CPrinterDevice : public CPrinterInks
{
public:
  // The output buffer a print opens the device with.
  static constexpr std::size_t DEFAULT_BUFFER = 2097152;

  // The printer named name (its profile section) with channels channels, as
  // CPrinterInks makes it; reads from the printer's section also
  // PrinterPortName and Compression (default 1: compressed rows; any other
  // value plain rows).
  CPrinterDevice(std::string name, int channels);

  // Stores the settings; printers also allocate their buffers for rows of
  // width dots (size bytes of output buffer, 0 for the default) and open
  // their output. Printer failures are thrown as CMessageException texts.
  virtual void Open(const PRINTERSETTINGS& settings, int width, std::size_t size);
  // OnClose, then FreeBuffers.
  virtual void Close();
  // Starts a job of rows rows of width dots: here the page information and
  // PreparePage.
  virtual void StartJob(int rows, int width);
  // Copies the page; the next row is the first (last row -1).
  virtual void PreparePage(const PrintPageInfo& page);
  // Sends one row of one channel to the printer output: here nothing.
  virtual void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row);
  // The printer output (WriteRowToDevice) when it is on; printers also
  // record the row in the RIP file when recording is on.
  virtual void WriteRow(const PrintRowHeader& header, const BYTE* row);
  // Ends the job: the page has no rows left.
  virtual void EndJob();
  // Stops at once: aborting on, Close, aborting off.
  virtual void Abort();
  virtual void OnClose() {}
  // The mode text of the print dialog and the RIP header: "%3d*%3d" of the
  // two resolutions.
  virtual std::string GetModeText();
  // Turns RIP recording on and starts the RIP file at path with that header.
  // FALSE when there is no RIP file to write (this base records nothing).
  virtual BOOL OpenRipFile(const std::string& path, const CRipFileHeader& header);
  // Frees the output buffer, the port chunk buffer and any per-channel rows.
  virtual void FreeBuffers() {}

  // Open with the device's own settings, the media width and a 2 MB buffer;
  // every print calls it before StartJob.
  void Reopen();
  void SetOutputTargets(BOOL ripRecording, BOOL printerOutput);
  // Rows arrive packed one bit per dot, their width in bytes (RIP-file
  // printing).
  void SetPackedInput(BOOL packed) { m_bPackedInput = packed; }
  // The page of a job of rows rows of width dots in the device's resolutions
  // and compression mode; direction and band are the caller's.
  PrintPageInfo MakePageInfo(int rows, int width) const;

  PRINTERSETTINGS GetSettings() const;

  // 1 at construction; cleared when the device cannot work (library missing,
  // port or task failed, connection lost) and never set again. Every stage
  // of a print stops when it is 0.
  std::atomic<BOOL> m_bUsable{TRUE};
  // Stops the current job; cleared when a print starts.
  std::atomic<BOOL> m_bCancel{FALSE};
  // A job that stops early sets the cancel flag only on a device that
  // honours it (the driver-library device).
  BOOL m_bHonoursCancel = FALSE;

  std::string m_strPortName;
  int m_nMediaWidth = 0;  // dots
  int m_nMediaLength = 0; // rows
  int m_nCompressMode = 2; // 2 compressed rows, 1 plain rows
  PrintPageInfo m_pageInfo;

  int m_nLastRow = -1;           // row number of the last row emitted
  int m_nRowsArrived = 0;        // rows of the page up to the highest row written
  BOOL m_bPrinterOutput = TRUE;  // rows go to the printer
  BOOL m_bRipRecording = FALSE;  // rows are appended to the RIP file
  BOOL m_bPackedInput = FALSE;
  BOOL m_bAborting = FALSE;

  // The files the last job wrote (its printer's output file or files, then
  // its RIP file), named only when the job ended whole: every row arrived,
  // nothing cancelled, the device still usable. Emptied when a print opens
  // the device (Reopen); a printer that writes no file leaves it empty.
  std::vector<std::string> m_aJobFiles;
};

// Makes the device of the printer named by the profile's "DigitalPrinter" /
// "PrinterName", or returns null when that name is no supported printer (or
// no factory is installed). The caller owns the device.
CPrinterDevice* CreatePrinterDevice();

// The factory CreatePrinterDevice calls; returns the one it replaces. Null
// removes it. The colour data makes its printer (CreatePrinterInks) through
// this factory while it is installed.
using PrinterDeviceFactory = std::unique_ptr<CPrinterDevice> (*)();
PrinterDeviceFactory SetPrinterDeviceFactory(PrinterDeviceFactory factory);
