#pragma once
// CRipFile: the one reader and writer of RIP files (".rip"). A RIP file
// records a print as it was sent to the printer: every halftoned row of every
// ink channel, one bit per dot and packed with the row code of PackBits.h,
// behind a text header and a small colour preview. One object writes one
// file, reads one file, or is idle.
//
// Layout, four parts back to back:
//   1. text header, one value a line, each line ended by CR LF:
//        "002" (the version), printer, job name, mode text, reserved (1),
//        x and y resolution (dpi), width, height, left and top of the job on
//        the media (mm), six decimals each as "%lf" writes them (C locale),
//        width (dots), rows, left (dots), top (rows), preview width, preview
//        height, channel count N, then the N channel names.
//      An old file has neither the version line nor the channel names: it
//      starts with the printer name.
//   2. preview: preview height rows of preview width pixels, top row first,
//      3 bytes a pixel (blue, green, red), no padding;
//   3. row data: row 0 channels 0 .. N-1, then row 1 and so on, each channel
//      row packed, nothing between them;
//   4. length table: N x rows 32-bit signed little-endian packed lengths,
//      entry (r, c) at index r x N + c; the last thing in the file.
// A channel row holds left + width dots from the media's left edge (the first
// left dots are the blank margin), R = (width + left + 7) / 8 bytes, the first
// dot in the most significant bit, unused low bits 0.
//
// Readers find the preview and the row data from the end of the file (64-bit
// offsets), so the length of the text header never needs to be known; the
// reader checks all the same that the two meet, which turns away truncated
// and foreign files. Every size the reader allocates is measured first
// against the bytes of the file that would fill it: the row buffers are never
// larger than what the file's packed rows decode to.
//
// A file is written as a safe save: beside its name, put in place when
// complete (platform/core/SafeSave.h).
//
// The packed rows collect in a buffer, and a full buffer goes to the file on
// a thread of the object's own while the next rows are packed: a print's
// writer does not wait for the system's file writes between its rows.
//
// No lock: one thread uses an object at a time.
#include "platform/core/File.h"
#include "platform/core/Types.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The most ink channels a RIP file holds.
constexpr int RIP_MAX_CHANNELS = 32;
// The longest text field: readers take each into a 260-character buffer.
constexpr std::size_t RIP_MAX_TEXT = 259;

struct CRipFileHeader
{
  std::string m_strVersion = "002"; // in an old file, its first token
  std::string m_strPrinter;         // the printer's profile section name
  std::string m_strJobName;
  std::string m_strMode;            // the device's mode text, "_" for blanks
  std::int32_t m_nReserved = 1;
  double m_dXRes = 0, m_dYRes = 0;     // dots per inch
  double m_dWidth = 0, m_dHeight = 0;  // printed size, mm
  double m_dLeft = 0, m_dTop = 0;      // position on the media, mm
  std::int32_t m_nWidth = 0;           // printed width in dots
  std::int32_t m_nRows = 0;
  std::int32_t m_nLeft = 0;            // left margin in dots
  std::int32_t m_nTop = 0;             // blank rows before the first stored row
  std::int32_t m_nPreviewWidth = 0, m_nPreviewHeight = 0;
  std::int32_t m_nChannels = 0;
  std::string m_strChannel[RIP_MAX_CHANNELS];
  std::vector<BYTE> m_pPreview;             // preview width x height x 3 bytes
  std::vector<std::int32_t> m_pRowLengths;  // N x rows packed lengths

  // Bytes of one channel row, R.
  std::int64_t RowBytes() const
  {
    return (static_cast<std::int64_t>(m_nWidth) + m_nLeft + 7) / 8;
  }
};

class CRipFile
{
public:
  CRipFile();
  virtual ~CRipFile();
  CRipFile(const CRipFile&) = delete;
  CRipFile& operator=(const CRipFile&) = delete;

  // Finishes any file still open (CloseRead, then FinishWrite), then:
  // - with a header: starts writing the file; the header becomes the
  //   file's. The rows go to a temporary beside the file (a symbolic link's
  //   target), which takes the file's name only when FinishWrite finds it
  //   complete. Returns FALSE, creating nothing, for a header the format
  //   cannot hold (more than 32 channels, negative sizes, a preview of
  //   another size than declared, a resolution or size that is not finite);
  //   throws CFileException when the temporary cannot be created or written.
  // - without: opens an existing file for reading. Returns FALSE and stays
  //   idle when the file cannot be opened or is not a whole RIP file.
  BOOL Open(const std::string& path, std::unique_ptr<CRipFileHeader> header = nullptr);

  // Appends the next channel row, R bytes of packed dots; rows come in file
  // order and the object counts them. Rows past the declared count are
  // ignored. The second form takes bytes of the row as given: fewer than R
  // are padded with blank dots, more are cut to R. A failed write throws
  // CFileException after deleting the file; the rows reach the file behind
  // the calls, so the failure of one comes from a later WriteRow or from
  // FinishWrite.
  void WriteRow(const BYTE* packedBits);
  void WriteRow(const BYTE* packedBits, std::size_t bytes);
  // Ends writing: a file that received every channel row gets its length
  // table and replaces the file of its name (throws CFileException when that
  // fails); any other is deleted and the file of its name stays as it was,
  // so an interrupted print never leaves a partial RIP file nor loses an
  // earlier one. Safe to call when not writing.
  void FinishWrite();

  // The unpacked channel row, R bytes owned by the object and valid until the
  // next call; null when no file is open for reading, the row is outside the
  // file or cannot be read whole. Reading in file order never seeks.
  const BYTE* ReadRow(int row, int channel);

  BOOL IsOpen() const { return m_bReading ? TRUE : FALSE; }
  bool IsWriting() const { return m_bWriting; }
  // The header of the open file (reading or writing), or null.
  const CRipFileHeader* GetHeader() const { return m_pHeader.get(); }
  // Bytes of a channel row of the open file.
  std::size_t GetRowBytes() const { return m_nRowBytes; }
  void CloseRead();

private:
  BOOL OpenWrite(const std::string& path, std::unique_ptr<CRipFileHeader> header);
  BOOL OpenRead(const std::string& path);
  // Header, length table and preview of the file at m_file; false for a
  // file that is not a whole RIP file. Throws CFileException when it reads
  // short.
  bool ReadLayout();
  bool ReadHeaderText(const BYTE* text, std::size_t length, std::size_t& end);
  // The row code over the object's buffers.
  std::size_t PackRow(const BYTE* source, std::size_t length);
  bool UnpackRow(const BYTE* packed, std::size_t packedLength);
  void WriteLengthTable();
  // Hands the rows collected to the flusher (after the buffer before them
  // is written); the buffer is empty afterwards.
  void FlushWrite();
  // Writes the rows collected on this thread.
  void WriteNow();
  void FlusherLoop();
  // Waits until the flusher has written what it was given; a failure
  // abandons the file and is rethrown.
  void WaitFlushed();
  // Ends the flusher after the write in progress; idempotent.
  void StopFlusher();
  // Closes and deletes the file being written and goes idle.
  void AbandonWrite();
  void ResetWrite();

  std::string m_strPath;   // the name the caller gave
  std::string m_strTarget; // writing: the file the temporary replaces
  std::string m_strTemp;   // writing: the temporary being written
  std::unique_ptr<CRipFileHeader> m_pHeader;
  CFile m_file;
  std::size_t m_nRowBytes = 0; // R

  // Writing.
  bool m_bWriting = false;
  bool m_bTableWritten = false;
  int m_nNextRow = 0;
  int m_nNextChannel = 0;
  std::vector<BYTE> m_writeBuffer; // packed rows collect here between writes; made with the first row
  std::size_t m_nWriteFill = 0;
  std::vector<BYTE> m_padRow;      // a short row padded to R bytes
  // The flusher: while m_bFlushOut, it owns m_flushBuffer, m_nFlushFill and
  // m_file; the other fields under m_flushMutex.
  std::thread m_flusher;
  std::mutex m_flushMutex;
  std::condition_variable m_flushCv;
  std::vector<BYTE> m_flushBuffer;
  std::size_t m_nFlushFill = 0;
  bool m_bFlushOut = false;
  bool m_bFlusherQuit = false;
  std::exception_ptr m_flushFailure;

  // Reading.
  bool m_bReading = false;
  std::int64_t m_nFileSize = 0;
  std::size_t m_nLongestPacked = 0; // the longest packed row of the file
  std::int64_t m_nEntry = 0;       // table index of the row at m_nEntryOffset
  std::int64_t m_nEntryOffset = 0; // file offset of that row
  std::vector<BYTE> m_readBuffer;  // file bytes from m_nBufferOffset
  std::int64_t m_nBufferOffset = 0;
  std::size_t m_nBufferFill = 0;
  std::unique_ptr<BYTE[]> m_unpacked; // R + 1 bytes
};
