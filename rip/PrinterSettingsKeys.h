#pragma once
// The profile keys the printer settings dialogs write on OK, as functions of
// the values the dialogs hold, so that what a dialog stores is decided (and
// tested) without a window. Each checks everything first and writes nothing
// when it refuses: a refused OK leaves the dialog open and the profile as it
// was.
#include "platform/core/Types.h"

#include <string>
#include <vector>

// The most channels a printer drives (the device has ten channel writers).
constexpr int PRINTER_SET_MAX_CHANNELS = 10;

// The printers printed through a printer-driver library (exact names).
bool IsDriverLibraryPrinter(const std::string& printer);
// The ten ports of the Printer Set dialog's port list.
const std::vector<std::string>& PrinterPortNames();
// The entry the lists select for a stored name: one equal to it (any case),
// else the first that begins with it (any case); -1 when none does.
int FindListEntry(const std::vector<std::string>& entries, const std::string& name);
// The channel count of a colour file's header (and its printer name, when
// asked); -1 when the file does not open or its header does not read.
int ReadColorFileChannels(const std::string& path, std::string* printer = nullptr);

// What the Printer Set dialog holds when OK is pressed.
struct PRINTERSETVALUES
{
  std::string strPrinter;
  std::string strPort;
  std::string strAddress;
  int nPortNumber = 9100;
  std::string strColorFile;     // "" none
  BOOL bNoColorManagement = FALSE;
  std::string strModel;         // "" no model selected
};

enum class PrinterSetResult
{
  Written,
  ColorFileUnreadable, // the colour file does not open or its header is damaged
  TooManyChannels,     // the colour file has more than 10 channels
};

// Writes DigitalPrinter/PrinterName, PrinterIPAddress, PrinterPortNumber, and
// in the printer's section PrinterPortName, ColorFileDir, DensitySelector,
// Model (when one is selected) and, from the colour file's header, the
// per-channel InkName%d and InkUsed%d (channels from 0) and TextColorInkNo
// (the last channel flagged as text ink, 0 when none). Without a printer
// name only the address and port number are written.
PrinterSetResult SavePrinterSet(const PRINTERSETVALUES& values);

// The Output Size Adjust dialog's four values for the current printer.
struct OUTPUTSIZEADJUST
{
  double dSoftWidth = 100, dTrueWidth = 100, dSoftLength = 100, dTrueLength = 100;
};

// "Please enter a number larger than 0!"
constexpr char SIZE_ADJUST_ZERO_MESSAGE[] = "Please enter a number larger than 0!";
// The largest value the dialog takes.
constexpr double SIZE_ADJUST_MAX = 100000000.0;

// The stored values of DigitalPrinter/PrinterName's section; 100 for a key
// never written.
OUTPUTSIZEADJUST LoadOutputSizeAdjust();
// Writes the four values ("%f") when every one is above 0 and at most
// SIZE_ADJUST_MAX; FALSE and nothing written otherwise. A soft size of 0
// would print items 0 wide, an output size of 0 divide by zero.
BOOL SaveOutputSizeAdjust(const OUTPUTSIZEADJUST& values);

// What the File Printer dialog holds when OK is pressed.
struct FILEPRINTERVALUES
{
  std::string strMedia = "Paper";
  std::string strResolution = "360"; // "360" or "360 X 370"
  int nChannels = 4;
  BOOL bCompression = TRUE;
};

// The resolution text as the dialog shows it: "%d" when both are equal,
// else "%d X %d".
std::string FormatFilePrinterResolution(int horizontal, int vertical);
// Reads "360" or "360 X 370" (any case of X, blanks optional); FALSE when the
// text does not start with a positive number or what follows X is not one.
BOOL ParseFilePrinterResolution(const std::string& text, int& horizontal, int& vertical);

// Writes Media, HorResolution, VerResolution, ColorCount, MediaWidth 2200,
// MediaLength 10000 and Compression to DigitalPrinter/PrinterName's section.
// FALSE and nothing written for channels outside 1..10 or a resolution text
// that does not read.
BOOL SaveFilePrinterSet(const FILEPRINTERVALUES& values);
