#pragma once
// The TWAIN source manager over SANE: a layer of ours that answers the
// session's triplets with the scanner-access library libsane.so.1, loaded at
// run time (a missing library or entry point makes the manager unavailable).
//
//   MSG_OPENDSM / MSG_CLOSEDSM      sane_init / sane_exit
//   MSG_GETDEFAULT                  the default device (profile section
//                                   "SaneSourceManager", key "Default"), else the first
//   MSG_USERSELECT                  the Select Source dialog over sane_get_devices; the
//                                   choice becomes the default
//   MSG_OPENDS / MSG_CLOSEDS        sane_open (the identity's device, else the default,
//                                   else the first) / sane_close
//   ICAP_XFERMECH                   memory transfer only; ICAP_PIXELFLAVOR: vanilla
//   MSG_ENABLEDS / MSG_DISABLEDS    our non-modal source dialog (mode, depth, resolution,
//                                   area) shown / hidden; its Scan and its closing post
//                                   events that MSG_PROCESSEVENT turns into
//                                   MSG_XFERREADY and MSG_CLOSEDSREQ
//   IMAGEINFO, SETUPMEMXFER         sane_start + sane_get_parameters
//   IMAGEMEMXFER                    the sane_read loop, rows assembled from
//                                   bytes_per_line whatever sizes sane_read returns
//   ENDXFER, RESET                  sane_cancel
//
// Grey depth 8 is an 8-bit grey image, RGB depth 8 a 24-bit one (R, G, B in the
// transfer, as TWAIN has it), grey depth 1 a 1-bit image (0 white); three-pass
// frames are gathered into one RGB image, and a device that does not know its
// height (lines -1) is read to its end before the image information is given.
// Other formats are reported with their true bits per pixel, which the
// session refuses.
//
// The dialogs belong to the GUI, which installs a CSaneUserInterface.
#include "platform/core/TwainTypes.h"

#include <string>
#include <vector>

// Loads libsane and gives the entry point, null when unavailable.
DSMENTRYPROC LoadSaneSourceManager();
void UnloadSaneSourceManager();
// The library the manager loads ("libsane.so.1"); tests point it elsewhere.
// Returns the previous name.
std::string SetSaneLibraryName(const std::string& name);

struct SANEDEVICEINFO
{
  std::string strName;
  std::string strVendor;
  std::string strModel;
  std::string strType;
};

// One option of the open device, as the source dialog shows it.
struct SANEOPTIONINFO
{
  enum Kind
  {
    Number,  // integer or fixed-point value
    Text,    // string
  };
  std::string strName;
  std::string strTitle;
  Kind kind = Number;
  int nUnit = 0; // SANE's unit: 0 none, 1 pixel, 2 bit, 3 mm, 4 dpi, 5 percent, 6 microseconds
  bool bFixed = false;
  std::vector<std::string> choices; // string list
  std::vector<double> numbers;      // word list
  bool bRange = false;
  double dMin = 0, dMax = 0, dQuant = 0;
  bool bSettable = true;
  double dValue = 0;
  std::string strValue;
};

// The options of the open device the source dialog offers: mode, depth,
// resolution and the scan area (tl-x, tl-y, br-x, br-y), those the device
// has and that are active.
class CSaneSourceOptions
{
public:
  virtual ~CSaneSourceOptions() = default;
  virtual std::vector<SANEOPTIONINFO> GetOptions() = 0;
  // FALSE when the device refused the value; other options may have changed.
  virtual bool SetNumber(const std::string& name, double value) = 0;
  virtual bool SetText(const std::string& name, const std::string& value) = 0;
  virtual std::string GetDeviceName() const = 0;
};

class CSaneUserInterface
{
public:
  virtual ~CSaneUserInterface() = default;
  // The Select Source dialog: the index of the chosen device, -1 for cancel.
  virtual int SelectSource(const std::vector<SANEDEVICEINFO>& devices, int current) = 0;
  // Shows the non-modal source dialog for the open device (showUI) or asks
  // for the transfer at once (not showUI): either way, what the user does
  // reaches the session as events posted to parent. FALSE when it cannot.
  virtual bool EnableSource(CSaneSourceOptions& options, void* parent, bool showUI) = 0;
  virtual void DisableSource() = 0;
  // The message an event posted by the source carries (MSG_XFERREADY,
  // MSG_CLOSEDSREQ), MSG_NULL for any other event.
  virtual TW_UINT16 SourceMessage(void* event) = 0;
};
// Installs the dialogs; returns the previous ones.
CSaneUserInterface* SetSaneUserInterface(CSaneUserInterface* ui);

// The profile section and key of the manager's default device.
constexpr const char* kSaneSection = "SaneSourceManager";
constexpr const char* kSaneDefaultKey = "Default";
