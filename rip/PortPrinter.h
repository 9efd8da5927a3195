#pragma once
// CPortPrinter: the base of every printer. It adds to the device interface
// of CPrinterDevice what all printers share, the output buffer, the packing
// of dots into bits, the row code of compressed rows (rip/PackBits.h), the
// recording of rows in a RIP file, and the port its bytes go to, chosen by
// the printer section's PrinterPortName:
//
//   "PRN"        a file the user chooses (the printer file chooser), written
//                synchronously; the chooser is asked again until it gives one
//   "NIC"        a raw TCP connection to DigitalPrinter/PrinterIPAddress,
//                port DigitalPrinter/PrinterPortNumber (default 9100)
//   other names  the port or device of that name, which must exist: a path
//                as it stands, or a Windows port name taken to its device
//                node (LPTn -> /dev/lp<n-1>, COMn -> /dev/ttyS<n-1>,
//                USBnnn -> /dev/usb/lp<n-1>)
//
// Only the ESC/P device sends bytes through the port; the per-channel TIFF
// and driver-library devices open none.
//
// Failures are thrown as the printer texts: "failed create pinterport" (the
// port cannot be opened; usable cleared), "Connect Failed" and
// "Connect_gethostbyname()" (usable cleared), "failed write printerport"
// (the port took nothing for 20 rounds), and the socket's "send connect
// SocketError = %d, m_hSocket = %d" when a TCP send fails or the printer
// stopped reading for m_nSendTimeout seconds (usable cleared, socket closed).
// A write never blocks without a limit: device writes wait at most 2 s plus
// 50 ms a byte per round, TCP sends m_nSendTimeout seconds without progress,
// and both stop waiting when the job is cancelled.
//
// Output buffer: rows are packed at the packing position and coded into the
// buffer start, which stay apart by 2 x R + 3 bytes (R = bytes of the row)
// so that the coder never overtakes the bytes it reads. The buffer is sized
// for the media width and grows, once, for a wider row: no row writes past
// it, and no allocation happens per row.
#include "rip/PrinterDevice.h"
#include "platform/core/TcpSocket.h"
#include "rip/RipFile.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The file dialog a printer shows to choose its output file.
struct PRINTERFILEDIALOG
{
  std::string strTitle;       // empty: the toolkit's own
  std::string strDefaultExt;  // without the dot
  std::string strFileName;    // proposed name
  std::string strFilter;      // "Prn Files (*.prn)|*.prn||"
};
// Answers the chosen path, or false when the user cancelled. The GUI
// installs one; without one no file can be chosen.
using PrinterFileChooser = std::function<bool(const PRINTERFILEDIALOG& dialog, std::string& path)>;
PrinterFileChooser SetPrinterFileChooser(PrinterFileChooser chooser);
// Runs the installed chooser; false when there is none or it was cancelled.
bool ChoosePrinterFile(const PRINTERFILEDIALOG& dialog, std::string& path);

class CPortPrinter : public CPrinterDevice
{
public:
  // The largest piece handed to a device port at once (its write time-out
  // grows with the piece).
  static constexpr int CHUNK_SIZE = 4000;
  // Bytes collected before they go to the port.
  static constexpr std::size_t CHUNK_BUFFER = 2097152;

  CPortPrinter(std::string name, int channels);
  ~CPortPrinter() override;

  // Stores the settings, allocates the buffer, then opens the port (only
  // when printer output is on).
  void Open(const PRINTERSETTINGS& settings, int width, std::size_t size) override;
  // The queued bytes go out, then the base close, then the port's.
  void Close() override;
  void StartJob(int rows, int width) override = 0;
  // The base step, then the packing position for the page width.
  void PreparePage(const PrintPageInfo& page) override;
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override = 0;
  // The printer output, then the RIP file when recording is on.
  void WriteRow(const PrintRowHeader& header, const BYTE* row) override;
  // The queued bytes go out, then the base end; the RIP file is finished
  // (kept when every row arrived, deleted otherwise) and recording stops.
  // A job that ended whole names its files (m_aJobFiles): OutputFiles, then
  // the RIP file.
  void EndJob() override;
  // The files the printer output of the current job went to: the chosen
  // file of a "PRN" port; none for other ports.
  virtual std::vector<std::string> OutputFiles() const;
  // The base abort, then the port's pending output is dropped and it closes.
  void Abort() override;
  BOOL OpenRipFile(const std::string& path, const CRipFileHeader& header) override;
  void FreeBuffers() override;

  // Packs one row at the packing position: length dots, one byte each
  // (non-zero = ink), into bits, the first dot in the most significant bit;
  // or, with packed input, length bytes copied as they are. Returns the
  // bytes of the packed row.
  virtual int PackRow(const BYTE* row, int length);
  // Codes length packed bytes from the packing position into the buffer
  // start; returns the coded length.
  virtual int CompressRow(int length);
  // Writes to the port; returns the bytes written (0 with printer output
  // off).
  virtual int WritePort(const BYTE* bytes, int length);

  // Buffer for rows of width dots: 3 x R + 3 bytes of row room plus size (2
  // MB when 0, at least 1000).
  void AllocOutputBuffer(int width, std::size_t size);
  // Queues bytes for the port while printer output is on and the device
  // usable; returns the bytes not taken (all of them otherwise, or what a
  // failed write left). The queue goes out when it is full, at the end of a
  // job and when the port closes: to files and TCP printers in large writes,
  // to device ports in pieces of CHUNK_SIZE.
  int WriteChunks(const BYTE* bytes, int length);
  // Sends what is queued; false when not all of it went out.
  bool FlushChunks();
  // Emits one row: the prefix, then the row packed and, with compression
  // mode 2, coded. The row number becomes the last row.
  void EmitRow(const PrintRowHeader& header, const BYTE* row, const BYTE* prefix, int prefixLength);

  void OpenPort();
  void ClosePort();

  // The packed row of the last PackRow.
  const BYTE* GetPackedRow() const { return m_pOutputBuffer.get() + m_nPackOffset; }
  const BYTE* GetOutputBuffer() const { return m_pOutputBuffer.get(); }
  // The path the port was opened on ("PRN": the chosen file).
  const std::string& GetPortPath() const { return m_strPortPath; }
  bool IsPortOpen() const { return m_hPort >= 0 || m_socket.IsOpen(); }

  int m_nSendTimeout = 20;    // seconds a TCP send may make no progress
  int m_nConnectTimeout = 20; // seconds

protected:
  // Room for a packed row of rowBytes bytes and its coded form; the packing
  // position follows the row. Grows the buffer only for a row wider than
  // any before.
  void ReserveRow(std::size_t rowBytes);

  CRipFile m_ripFile;
  std::string m_strRipPath; // the RIP file of the current job
  BOOL m_bFileMode = FALSE;

private:
  // The device node of a Windows port name, or the name as it stands.
  static std::string PortDevicePath(const std::string& port);
  int WriteDevice(const BYTE* bytes, int length);
  // Writes bytes to the port in the pieces it takes; the bytes not written.
  int WritePieces(const BYTE* bytes, int length);
  // Waits until the port takes bytes; false after the time or on cancel.
  bool WaitForPort(std::int64_t milliseconds);

  std::mutex m_csBuffer; // held while the buffer's positions are reset
  std::unique_ptr<BYTE[]> m_pOutputBuffer;
  std::size_t m_nOutputBytes = 0;  // allocated
  std::size_t m_nRowRoom = 0;      // row bytes the buffer and position serve
  std::size_t m_nPackOffset = 0;   // packing position
  std::size_t m_nExtraSize = 0;    // the size asked beyond the row room
  std::unique_ptr<BYTE[]> m_pChunkBuffer; // CHUNK_BUFFER bytes
  std::size_t m_nChunkFill = 0;

  int m_hPort = -1;          // file or device, -1 when closed
  CTcpSocket m_socket;       // "NIC"
  std::string m_strPortPath;
  std::int64_t m_nWritePosition = 0;
};
