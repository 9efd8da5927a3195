#pragma once
// CPrinterRegistry: the installed printers and, per printer, its models with
// the printer-driver library and the channel count of each. Two kinds of
// text file in the printer folder (the program's folder) hold them:
//
//   PrinterList.txt        whitespace-separated tokens: the printer count N
//                          ("%d\n"), then N printer names ("%s\n").
//   <printer>.pmg          the model count M ("%d\n"), then M times: model
//                          name ("%s\t"), library file name ("%s\t"),
//                          channel count ("%d\n").
//
// Names are single tokens of at most 259 characters, compared without
// regard to case. A registry is a stack object: load, query, let it go.
//
// The files come from outside (printer packages, hand edits) and their names
// become file names, so a name that is not a plain file name (empty, with a
// path separator, with "..", longer than 259 characters or holding blanks
// or control characters) never reaches the file system: such a printer has
// no model file and such a library is not loaded. Counts are only trusted as
// far as the file holds names: nothing is allocated from a count.
#include "platform/core/Types.h"

#include <string>
#include <vector>

// The longest name the files hold.
constexpr std::size_t PRINTER_MAX_NAME = 259;

// The folder of the printer list, the model files and the driver libraries,
// ending with '/': the program's folder unless a folder was set (tests, a
// portable set-up). An empty folder goes back to the program's.
void SetPrinterFolder(const std::string& folder);
std::string GetPrinterFolder();

// TRUE when name can stand as a file name inside the printer folder.
bool IsPlainFileName(const std::string& name);
// The path of the file of that name in the printer folder, matched without
// regard to case when the exact name is not there (the files come from a
// system whose file names ignore case); "" for a name that is not plain.
std::string PrinterFolderFile(const std::string& name);

class CPrinterRegistry
{
public:
  CPrinterRegistry() = default;
  virtual ~CPrinterRegistry() = default;

  // 1 when PrinterList.txt was read, 0 when it is missing (the registry is
  // then left as it was) or its count is below 1 (no printers).
  int LoadPrinterList();
  // 1 when the printer's model file was read, 0 when it is missing or its
  // count is below 1 (no models).
  int LoadModels(const std::string& printer);
  // Adds the printer to the list file, newest first; a printer already
  // listed (in any case) leaves the list as it was. With reset the list
  // starts again from "Epson_Stylus_Photo_750". FALSE when the name cannot
  // be stored or the file cannot be written.
  BOOL SavePrinterList(const std::string& printer, BOOL reset);
  // Adds the model to the printer's model file, newest first, or updates the
  // library and channel count of every entry of that name in place. With
  // reset the file starts empty. FALSE as SavePrinterList, also for a
  // library name that is not a plain file name.
  BOOL SaveModels(const std::string& printer, const std::string& model, const std::string& library,
                  int channels, BOOL reset);

  // The model's library name, "" when the model is not in the loaded list.
  std::string GetModelDll(const std::string& model) const;
  // The model's channel count, 4 when the model is not in the loaded list.
  int GetModelChannels(const std::string& model) const;
  std::string GetModelName(int index) const;
  int GetModelCount() const { return m_nModelCount; }
  std::string GetPrinterName(int index) const;

  std::vector<std::string> m_astrPrinterNames;
  std::vector<std::string> m_astrModelNames;
  std::vector<std::string> m_astrDllNames;
  std::vector<int> m_anChannels;
  int m_nModelCount = 0;
  int m_nPrinterCount = 0;

private:
  int FindModel(const std::string& model) const;
};
