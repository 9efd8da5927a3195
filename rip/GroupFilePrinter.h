#pragma once
// CGroupFilePrinter: the printer "Group_File_Printer". Instead of printing it
// writes every ink channel of a job into its own 1-bit TIFF and a ".group"
// layer-group file that opens them together as the layers of one design, to
// look at separations and halftones on screen.
//
// For the chosen <folder>/<name>.group and N channels:
//   <folder>/<name>.group   INI text: [GENERAL] LayerCount=N, ActiveLayer=0;
//                           for n = 1..N [Layer<n>] file=<folder>/<name><n>.tif,
//                           LoadStatus=YES, DisplayStatus=YES for layer 1 and
//                           NO for the others, Opacity=100
//   <folder>/<name><n>.tif  channel n - 1: 1-bit, the job's width and rows,
//                           resolution the horizontal one, PackBits (32773)
//                           with compression else none; a set bit is ink,
//                           shown black (photometric 0, white is zero)
// Every channel file has exactly the job's rows: rows a channel did not get
// (above the job's top, skipped, or none at all) are blank.
#include "fileio/ImageFile.h"
#include "rip/PortPrinter.h"

#include <memory>
#include <string>
#include <vector>

class CGroupFilePrinter : public CPortPrinter
{
public:
  // The printer named by DigitalPrinter/PrinterName: ColorCount channels
  // (default 6), media MediaWidth (2200 mm) x MediaLength (10000 mm).
  CGroupFilePrinter();
  ~CGroupFilePrinter() override;

  // Only the output buffer: no port is opened.
  void Open(const PRINTERSETTINGS& settings, int width, std::size_t size) override;
  // Asks for the ".group" file (string 85 "Save Group As"; cancelling
  // throws the id 1, which ends the print), writes it and starts one TIFF
  // per channel. With printer output off (a print only recorded to a RIP
  // file) it only sets the page: no file is asked for or written.
  void StartJob(int rows, int width) override;
  // Nothing: StartJob sets the page up itself.
  void PreparePage(const PrintPageInfo& page) override;
  // Appends the row to its channel's TIFF after blank rows up to its number.
  // Rows of another channel, past the job's rows or behind what the channel
  // has are dropped.
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override;
  // Pads every channel with blank rows to the job's rows, finishes the
  // files, then the base end.
  void EndJob() override;
  void FreeBuffers() override;
  // The ".group" file and the channel files of the current job; none for a
  // job without printer output.
  std::vector<std::string> OutputFiles() const override;

  // The ".group" file of the last job.
  const std::string& GetGroupPath() const { return m_strGroupPath; }

private:
  struct CHANNELWRITER
  {
    int nRows = 0; // rows written so far
    std::unique_ptr<CImageFile> pFile;
  };
  void WriteGroupFile(const std::string& folder, const std::string& name);
  // Channel n's file (n from 1) of the group folder + name.
  static std::string ChannelFile(const std::string& stem, int n) { return stem + std::to_string(n) + ".tif"; }
  void AppendRow(CHANNELWRITER& writer, const BYTE* packed);

  CHANNELWRITER m_aWriters[MAX_CHANNELS];
  std::vector<BYTE> m_blankRow;  // a packed row of the page width
  std::vector<BYTE> m_scratch;   // a row cut or padded to the page width
  std::string m_strGroupPath;
  std::string m_strStem; // <folder>/<name> of the channel files
};
