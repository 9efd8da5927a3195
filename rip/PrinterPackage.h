#pragma once
// CPrinterPackage: a printer package (".pkg") carries one printer model to
// another installation: printer name, model name, the file name of the
// model's driver library (the library itself does not travel), the channel
// count and the model's colour-data files (.clr) and output profiles (.icm).
//
// Layout. A text part, one item a line ending in "\r\n": "001", printer,
// model, library, channel count, file count F, then F file names. Then the
// file bodies back to back, then F sizes (uint32 little-endian), the last
// 4F bytes. Readers find the bodies from the end: body F-1 ends where the
// size table starts, body k ends where body k+1 starts.
//
// Everything in a package comes from outside and its names become file names
// in the printer folder, so Install reads and checks the whole package before
// it changes anything: every name a plain file name (PrinterRegistry.h),
// 1..10 channels, the bodies between the text part and the size table, each
// .clr body a colour-data file that reads whole. A package failing any check
// changes nothing. Files are written through a temporary beside the
// destination and renamed over it.
//
// Destinations, by the extension (any case): "clr" into clr/, "icm" into
// profile/output/ of the printer folder; other files are not installed.
// An installed .clr file is rewritten to carry the package's printer name.
//
// Engine code: no window. The dialogs see progress lines through the
// progress handler (each line also stays in the status text), answer the
// overwrite question through the question handler and show the messages
// the results name.
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// "File read error!": the package cannot be opened or is not a package this
// program can install whole.
constexpr char PACKAGE_READ_ERROR[] = "File read error!";
// "Generate package error(open file eror)!": a file to pack cannot be read.
constexpr char PACKAGE_OPEN_FILE_ERROR[] = "Generate package error(open file eror)!";
// The package file itself cannot be written.
constexpr char PACKAGE_CREATE_ERROR[] = "The package cannot be created!";
// A name the installer could not read back (blank, separator, too long), or
// a channel count outside 1..10.
constexpr char PACKAGE_NAME_ERROR[] = "The package cannot hold this name!";

// The most channels a printer model drives.
constexpr int PACKAGE_MAX_CHANNELS = 10;

struct PrinterPackageHeader
{
  std::string strPrinter;
  std::string strModel;
  std::string strLibrary;
  int nChannels = 0;
  std::vector<std::string> astrFiles; // full path of each file to pack
  std::vector<std::uint32_t> anSizes; // filled by Generate
};

// The answer to "overwrite this file?".
enum class OverwriteAnswer
{
  Yes,
  YesToAll,
  No,
  NoToAll,
  Closed, // the question closed without a button: No
};

enum class PackageResult
{
  Done,
  ReadError,     // Install: PACKAGE_READ_ERROR, nothing changed
  OpenFileError, // Generate: PACKAGE_OPEN_FILE_ERROR, no package written
  CreateError,   // Generate: PACKAGE_CREATE_ERROR
  NameError,     // Generate: PACKAGE_NAME_ERROR, no package written
  WriteFailed,   // Install: some files could not be written (logged)
};

// The message a result shows; "" for Done and WriteFailed (logged already).
const char* PackageResultMessage(PackageResult result);

// The name a file path packs under: after the last '/' or '\', blanks
// removed.
std::string PackedFileName(const std::string& path);

// The .clr text with its stored printer name replaced by printer, numbers
// written with four decimals. 1 rewritten into out (stored receives the old
// name), 0 the stored name already is printer (any case), -1 not a colour
// data file (a token not the one expected, channels outside 1..10, a step
// count outside 1..20, an early end).
int RewriteColorDataPrinter(std::string_view clr, const std::string& printer, std::string& out,
                            std::string& stored);

class CPrinterPackage
{
public:
  using ProgressHandler = std::function<void(const std::string& line)>;
  using QuestionHandler = std::function<OverwriteAnswer(const std::string& destination)>;

  CPrinterPackage() = default;
  virtual ~CPrinterPackage() = default;

  // Progress lines go to handler; without one no line is composed.
  void SetProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
  // Asked before an existing destination is overwritten when Install asks;
  // without one every question counts as closed.
  void SetQuestionHandler(QuestionHandler handler) { m_question = std::move(handler); }
  const std::string& GetStatusText() const { return m_strStatus; }

  // Writes the package (a temporary renamed over path when complete) and
  // fills header.anSizes. Names are checked first, nothing is written for
  // a name the installer could not read back.
  PackageResult Generate(const std::string& path, PrinterPackageHeader& header);
  // Installs into the printer folder. reset: the printer list and the model
  // file start again, and every output profile but DefaultCMYK.icm and every
  // .clr file is deleted; ask: existing destinations are asked about.
  PackageResult Install(const std::string& path, BOOL reset, BOOL ask);

private:
  void Report(const char* format, const std::string& a, const std::string& b = "",
              const std::string& c = "");

  std::string m_strStatus;
  ProgressHandler m_progress;
  QuestionHandler m_question;
};
