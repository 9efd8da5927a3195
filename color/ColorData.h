#pragma once
// CColorData: the measured ink data of the current printer, per ink channel
// the printed and measured ink steps (ink fraction, density value, CIE L a b),
// the channel's ink limit, two cumulative density curves and the paper white;
// the ".clr" colour data file; and (ColorDataInks.cpp, ColorDataSettings.cpp)
// the ink linearisation, the light-ink relations and the per-channel halftone
// tables computed from those data for error diffusion.
//
// Levels are fractions 0..1 of a channel's ink limit measured on one of the
// two density curves, picked by the density selector; ink amounts are
// fractions 0..1 (1.0 = 100 % ink), and the tables hold them times 2550, the
// halftoner's level scale.
//
// The .clr file (text; tokens separated by white space, line structure
// ignored; numbers in the C locale whatever the desktop's):
//   [Ver3 | Ver2]          version token, any case; absent: unversioned, and
//                          reading starts again at the first byte
//   printer channels       printer name (case kept) and channel count: both
//                          must be the current printer's
//   halftone               the halftone method's name
//   per channel: ink used text        ink name, "y"/"n", "y"/"n"
//   Ver3: base L a b  |  Ver2, unversioned: L a b       paper line
//   per channel: n, then
//     Ver3, Ver2:  limit, n x (ink density L a b)
//     unversioned:        n x (ink L a b)
// Ver3 values are read relative to the base: limit - base (0 when negative)
// and density - base; a negative Ver2 limit is 0 too.
//
// Results of the readers: 0 success; -1 empty path or file not opened;
// -2 another printer or channel count, or a damaged file (a token that is not
// the number expected, a step count outside 1..20, a file that ends early).
// On -1 nothing changes; on -2 only the version field has been set. Nothing is
// reported to the user here.
//
// Used by the user-interface thread, or by one worker at a time; the halftone
// tables it builds are read-only afterwards.
#include "color/PrinterInks.h"

#include <memory>
#include <string>
#include <vector>

struct INKCHANNEL
{
  static constexpr int MAX_STEPS = 20;

  int nGrayInk = 0;       // 1: the full-ink colour is nearly neutral
  int nLightInk = -1;     // the light channel whose dark partner this is
  int nDarkInk = -1;      // the darker channel this light channel imitates
  double dDarkPerLight = -1.0; // dark ink fraction printing as dark as this ink at full
  int nSteps = 0;         // measured steps, 1..MAX_STEPS
  double dInk[MAX_STEPS] = {};       // ink fraction of each step, increasing
  double dLab[MAX_STEPS][3] = {};    // L, a, b of each step
  double dCurve[2][MAX_STEPS] = {};  // cumulative density: curve 0 and curve 1
  double dLimit[2] = {};             // the ink limit on curve 0 and curve 1
  int nSameInk = -1;                 // another channel of the same ink name
  double dLevelCurve[256] = {};      // adjusted level of each input value
  short nHalftone[256] = {};         // level 0..2550 of each input value, for error diffusion
  short nPlain[256] = {};            // the same without adjustments
};

// CIE 1976 colour difference.
double DeltaE(double L1, double a1, double b1, double L2, double a2, double b2);
double LabDistance(const double lab1[3], const double lab2[3]);

class CColorData
{
public:
  CColorData() = default;
  virtual ~CColorData();
  CColorData(const CColorData&) = delete;
  CColorData& operator=(const CColorData&) = delete;

  // Makes the printer object (CreatePrinterInks) and the default data: paper
  // white L 90, every channel the same 19-step default measurement. -1 when
  // there is no printer (the old printer object is gone then, nothing else
  // changes).
  int InitDefault();

  // Read a .clr file (results above). texts, when given, receives the three
  // texts of channel c - 1 at texts[4c + 1 .. 4c + 3] (c = 1 .. channels; the
  // vector grows to hold them, other entries stay the caller's). Both need
  // InitDefault to have run.
  int LoadWithNames(const std::string& path, std::string* halftone, std::vector<std::string>* texts);
  int Load(const std::string& path);

  // Writes Ver3 (line feeds only, "%12.4f" numbers, each within the
  // readers' bound of 1e6): 0, or -1 when the path
  // is empty or the file cannot be written. The file is written beside the
  // target and renamed over it. texts as for LoadWithNames; a missing or empty
  // text is taken from the printer (ink name, "y"/"n" used, "y"/"n" text ink),
  // and white space inside a text becomes '_', so the file always reads back.
  int Save(const std::string& path, const std::string& halftone, const std::vector<std::string>* texts) const;

  // The first channel whose ink name equals ink without regard to case; -1
  // when none or without a printer.
  int FindChannel(const std::string& ink) const;
  std::string GetChannelName(int channel) const;
  int GetChannelCount() const { return static_cast<int>(m_aChannels.size()); }

  // --- Ink linearisation (ColorDataInks.cpp) ----------------------------------

  double InkToLevel(int ch, double ink) const;
  double LevelToInk(int ch, double level) const;
  double LevelToDensity(int ch, double level) const;
  double DensityToLevel(int ch, double density) const;

  // Marks gray inks and light/dark partners among the used channels.
  void FindLightInks();
  // Moves ink from dark channels to their light partners within idealTotal
  // (amounts are ink fractions per channel, flags the card printer's flag
  // words or null); 1 when it did, else 0 (the patch is rejected when its sum
  // exceeds permittedTotal).
  int AdjustInkAmounts(double amounts[], int flags[], double idealTotal, double permittedTotal) const;
  // Three chromatic inks about 120 degrees of hue apart: 0, or -1 after a
  // message.
  int FindPrimaryInks(int out[3]) const;
  // The gray ink in out[0], the other chromatic inks without a dark partner
  // in out[1 .. *count] by hue. out holds at least channels + 1 entries.
  void SortInksByHue(int out[], int* count) const;
  void LinkSameInkChannels();

  // --- Printer colour settings (ColorDataSettings.cpp) ------------------------

  // Rebuilds everything for the current printer from its profile section:
  // the .clr file, the density selector, the C/M/Y/K adjustments, the channel
  // curves, the level curves and the halftone tables.
  void LoadPrinterSettings();

  // Where FindPrimaryInks' messages go; the application installs a message
  // box. Without a handler they are written to stderr.
  using MessageHandler = void (*)(const char* text);
  static MessageHandler SetMessageHandler(MessageHandler handler);

  // The current printer; in a program with printer output its device
  // (rip/PrinterSession.h: GetPrinterDevice).
  std::unique_ptr<CPrinterInks> m_pPrinter;
  double m_dPaperBase = 0.0;
  double m_dPaperL = 0.0;
  double m_dPaperA = 0.0;
  double m_dPaperB = 0.0;
  std::vector<INKCHANNEL> m_aChannels;
  int m_nDensitySelector = 0; // 0 or 1: the curve the level conversions use
  int m_nVersion = 1;         // 1 unversioned, 2 Ver2, 3 Ver3
  // The limit and curve-0 values in memory are relative to m_dPaperBase (read
  // from a Ver3 file), so Save adds the base back. Code that stores new
  // measurements, whose densities include the paper's, clears it.
  bool m_bBaseSubtracted = false;

private:
  int Read(const std::string& path, std::string* halftone, std::vector<std::string>* texts, bool namesRule);
  static void Report(const char* text);
};
