#pragma once
// CPrinterInks: the current printer as the colour code sees it. The colour
// data (CColorData) owns one; it tells the colour code the printer's name
// (also the name of the printer's section in the profile), its channel count
// and per channel the ink name, the used mark and the text-colour channel
// (LoadInkTable), and the printer's resolution. The colour code writes the
// two pairing flags.
//
// The printer output devices of the RIP (CPrinterDevice, rip/PrinterDevice.h)
// derive from it, and the RIP installs its device factory here at start-up,
// so the colour data of a running program holds the current printer's
// device. Until a factory is installed CreatePrinterInks answers null, which the
// colour code treats as "no printer". An object of this class alone is a
// printer without output: the colour data's checks and tests use it so.
//
// Threads: used by one thread at a time.
#include <memory>
#include <string>

class CPrinterInks
{
public:
  // The most channels a printer has.
  static constexpr int MAX_CHANNELS = 10;

  // name is the printer's name (its profile section), channels its channel
  // count (cut to 0..MAX_CHANNELS); every channel starts unnamed and unused.
  // Reads from the printer's section HorResolution (default 360) and
  // VerResolution (default the horizontal one).
  CPrinterInks(std::string name, int channels);
  virtual ~CPrinterInks() = default;
  CPrinterInks(const CPrinterInks&) = delete;
  CPrinterInks& operator=(const CPrinterInks&) = delete;

  // The horizontal and vertical resolution in dots per inch; returns 0.
  virtual int GetResolution(double* horizontal, double* vertical);

  // Reads "TextColorInkNo" and, for i = 0 .. channels - 1, "InkName%d" and
  // "InkUsed%d" from the printer's section of the program's profile; a key
  // that is missing keeps the value the printer had.
  void LoadInkTable();

  int GetChannelCount() const { return m_nChannels; }

  std::string m_strPrinterName;
  int m_nChannels = 0;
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

// Makes the current printer through the installed factory, or returns null
// when there is none or it makes nothing. The caller owns the printer.
std::unique_ptr<CPrinterInks> CreatePrinterInks();

// The factory CreatePrinterInks calls; returns the one it replaces. Null removes
// it. A program with printer output installs the RIP's device factory
// (SetPrinterDeviceFactory) instead, which installs itself here.
using PrinterInksFactory = std::unique_ptr<CPrinterInks> (*)();
PrinterInksFactory SetPrinterInksFactory(PrinterInksFactory factory);
