// Fuzz target: the calibration card file (.crd) as the measurement list reads
// it (ParseCardPatchList), on a printer of four inks C, M, Y, K.
//
// A file that reads lists exactly as many descriptions as it counts, and
// counting alone gives the same number; a refused file lists nothing. No card
// of the file may make more patches than the bound, so no input runs long.
#include "fuzz/FuzzSupport.h"

#include "color/CardFile.h"
#include "platform/core/Profile.h"

#include <memory>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

constexpr char kPrinter[] = "FuzzPrinter";

std::unique_ptr<CPrinterInks> MakeDevice()
{
  auto device = std::make_unique<CPrinterInks>(kPrinter, 4);
  const char* inks[] = {"C", "M", "Y", "K"};
  for (int c = 0; c < 4; ++c)
  {
    device->m_astrInkName[c] = inks[c];
    device->m_anInkUsed[c] = 1;
  }
  return device;
}

} // namespace

ORVO_FUZZ_TARGET(card_file)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("card.crd");
  static CColorData* colors = [] {
    SetPrinterInksFactory(&MakeDevice);
    SetProfilePath(PrivatePath("fuzz.ini"));
    WriteProfileString("DigitalPrinter", "PrinterName", kPrinter);
    auto* s = new CColorData; // lives for the process
    s->InitDefault();
    return s;
  }();
  WriteFile(path, data, size);

  std::vector<std::string> out;
  const int n = ParseCardPatchList(*colors, path, &out);
  Check(n >= 0 && static_cast<std::size_t>(n) == out.size(), "a count that is not the number of patches listed");
  Check(ParseCardPatchList(*colors, path, nullptr) == n, "counting alone gives another number");
  return 0;
}
