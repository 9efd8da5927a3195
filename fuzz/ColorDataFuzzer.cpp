// Fuzz target: the printer colour data file (.clr, CColorData::LoadWithNames),
// which the print job, the measurement dialog and the channel dialog read
// from wherever the printer's settings point.
//
// Whatever the file holds, a read that succeeds leaves every channel with 1
// to 20 steps and finite curves and limits, and limits not above the
// measured top on curve 0 (Ver2 and Ver3); saved data read back, and load
// and save settle on the same bytes. The printer's colour
// settings built on the file give halftone levels within 0..2550, and the
// ink choices and the check of whether the file gives any ink run on it
// without failing.
#include "fuzz/FuzzSupport.h"

#include "color/ColorData.h"
#include "color/ColorDataCheck.h"
#include "platform/core/Profile.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

constexpr char kPrinter[] = "FuzzPrinter";

void Silent(const char*) {}

std::unique_ptr<CPrinterInks> MakeDevice()
{
  auto device = std::make_unique<CPrinterInks>(kPrinter, 4);
  const char* inks[] = {"C", "M", "K", "LK"};
  for (int c = 0; c < 4; ++c)
  {
    device->m_astrInkName[c] = inks[c];
    device->m_anInkUsed[c] = 1;
  }
  return device;
}

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckChannels(const CColorData& data)
{
  for (const INKCHANNEL& ch : data.m_aChannels)
  {
    Check(ch.nSteps >= 1 && ch.nSteps <= INKCHANNEL::MAX_STEPS, "a step count the channel cannot hold");
    for (int k = 0; k < ch.nSteps; ++k)
      Check(std::isfinite(ch.dInk[k]) && std::isfinite(ch.dCurve[0][k]) && std::isfinite(ch.dCurve[1][k]),
            "a step that is not a finite number");
    Check(std::isfinite(ch.dLimit[0]) && std::isfinite(ch.dLimit[1]), "a limit that is not a finite number");
    if (data.m_nVersion >= 2)
      Check(ch.dLimit[0] <= ch.dCurve[0][ch.nSteps - 1], "a limit above the measured top");
  }
}

} // namespace

ORVO_FUZZ_TARGET(color_data)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("printer.clr");
  static const bool ready = [] {
    CColorData::SetMessageHandler(&Silent);
    SetPrinterInksFactory(&MakeDevice);
    SetProfilePath(PrivatePath("fuzz.ini"));
    WriteProfileString(kPrinter, "ColorFileDir", path.c_str());
    WriteProfileString(kPrinter, "ChannelCurveFile", PrivatePath("none.cha").c_str());
    return true;
  }();
  (void)ready;
  WriteFile(path, data, size);

  // The check made before the file is bound or printed through reads the
  // same outside file, at both density settings.
  for (int density : {0, 1})
    (void)JudgeColorFileInk(path, density);

  CColorData colors;
  Check(colors.InitDefault() == 0, "no printer");
  std::string halftone;
  std::vector<std::string> texts;
  const int result = colors.LoadWithNames(path, &halftone, &texts);
  Check(result == 0 || result == -2, "a result the reader does not document");
  if (result != 0)
    return 0;
  CheckChannels(colors);

  // A file the program wrote reads back; from the second save on, saving
  // what was read gives the same bytes (the first reading of a written file
  // may still replace a dark paper white, as a Ver3 file asks).
  const std::string saved = PrivatePath("saved.clr");
  Check(colors.Save(saved, halftone, &texts) == 0, "the data read could not be saved");
  std::string previous;
  for (int round = 0; round < 2; ++round)
  {
    CColorData again;
    again.InitDefault();
    Check(again.LoadWithNames(saved, &halftone, &texts) == 0, "a saved file does not read back");
    CheckChannels(again);
    previous = ReadAll(saved);
    Check(again.Save(saved, halftone, &texts) == 0, "the data read back could not be saved");
  }
  Check(ReadAll(saved) == previous, "saving what was read changes the file");

  CColorData settings;
  settings.LoadPrinterSettings();
  for (const INKCHANNEL& ch : settings.m_aChannels)
    for (int j = 0; j < 256; ++j)
      Check(ch.nHalftone[j] >= 0 && ch.nHalftone[j] <= 2550 && ch.nPlain[j] >= 0 && ch.nPlain[j] <= 2550,
            "a halftone level outside 0..2550");
  int primaries[3];
  settings.FindPrimaryInks(primaries);
  int sorted[5], count = 0;
  settings.SortInksByHue(sorted, &count);
  Check(count >= 0 && count <= 4, "more inks sorted than the printer has");
  double amounts[4] = {0.3, 0.2, 0.4, 0.1};
  settings.AdjustInkAmounts(amounts, nullptr, 1.5, 2.0);
  for (double a : amounts)
    Check(std::isfinite(a), "an ink amount that is not a finite number");
  return 0;
}
