#pragma once
// CPrinterDevice: the current printer's output device, as far as the colour
// code needs it. This is the seam between the colour data and the printer
// output: the printer-output subsystem derives its devices (port, driver
// library, channel files) from this class, adds the row output, and installs
// its factory with SetPrinterDeviceFactory at start-up. Until a factory is
// installed CreatePrinterDevice answers null, which the colour code treats as
// "no printer".
//
// What the colour code reads: the printer name (also the name of the
// printer's section in the profile file), the channel count, and per channel
// the ink name, the used mark and the text-colour channel, which
// LoadInkTable reads from the printer's section. It writes the two pairing
// flags. A device is used by one thread at a time.
#include <memory>
#include <string>

class CPrinterDevice
{
public:
  // The most channels a printer has.
  static constexpr int MAX_CHANNELS = 10;

  // name is the printer's name, channels its channel count (cut to
  // 0..MAX_CHANNELS); every channel starts unnamed and unused.
  CPrinterDevice(std::string name, int channels);
  virtual ~CPrinterDevice() = default;
  CPrinterDevice(const CPrinterDevice&) = delete;
  CPrinterDevice& operator=(const CPrinterDevice&) = delete;

  // Reads "TextColorInkNo" and, for i = 0 .. channels - 1, "InkName%d" and
  // "InkUsed%d" from the printer's section of the program's profile; a key
  // that is missing keeps the value the device had.
  void LoadInkTable();

  int GetChannelCount() const { return m_nChannels; }

  std::string m_strPrinterName;
  int m_nChannels = 0;
  int m_nMediaWidth = 0;  // dots
  int m_nMediaLength = 0; // rows
  int m_nHorResolution = 360;
  int m_nVerResolution = 360;
  std::string m_astrInkName[MAX_CHANNELS];
  int m_anInkUsed[MAX_CHANNELS] = {};
  int m_nTextColorInk = 0;

  // Set by the colour data when it pairs channels of the same ink: every
  // channel has a same-ink twin, and some channel with a twin carries an ink
  // name other than "n" and "none".
  int m_bAllInksPaired = 0;
  int m_bPairedInkNamed = 0;
};

// Makes the device of the printer named by the profile's "DigitalPrinter" /
// "PrinterName", or returns null when that name is no supported printer (or
// no factory is installed). The caller owns the device.
CPrinterDevice* CreatePrinterDevice();

// The factory CreatePrinterDevice calls; returns the one it replaces. Null
// removes it.
using PrinterDeviceFactory = std::unique_ptr<CPrinterDevice> (*)();
PrinterDeviceFactory SetPrinterDeviceFactory(PrinterDeviceFactory factory);
