// Card printing: one card page of eight channels at 720 dpi (a single card of
// eight inks, ten patches each, value mode "Ink"), halftoned and sent to a
// device that drops its rows, against the same patch rows filled and
// diffused by CErrorDiffusion alone, eight channels, in the same run.
// Counter `ratio`: the card over the reference; goal: within 1.3. What the
// card adds is the label font, the header and label lines and the row
// hand-over to the device.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"

#include "rip/CardPrint.h"
#include "halftone/ErrorDiffusion.h"
#include "platform/core/Profile.h"
#include "tests/support/SourceTree.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kPrinter[] = "BenchPrinter";
constexpr int kChannels = 8;
constexpr int kDpi = 720;
constexpr int kPageMm = 330; // eleven columns: the label and ten patches

std::unique_ptr<CPrinterDevice> MakeDevice()
{
  auto device = std::make_unique<CPrinterDevice>(kPrinter, kChannels);
  const char* inks[kChannels] = {"C", "M", "Y", "K", "LC", "LM", "OR", "B"};
  for (int c = 0; c < kChannels; ++c)
  {
    device->m_astrInkName[c] = inks[c];
    device->m_anInkUsed[c] = 1;
  }
  device->m_nTextColorInk = 3;
  device->m_nMediaWidth = 10000;
  device->m_nMediaLength = 1000000;
  return device;
}

std::string WriteCard()
{
  std::string text = "INPUT INK\nSingleCard\n";
  for (int c = 1; c <= kChannels; ++c)
  {
    text += std::to_string(c) + " ";
    for (int v = 1; v <= 10; ++v)
      text += std::to_string((v * 10 + c * 3) % 101) + (v < 10 ? "," : "\n");
  }
  const std::string path = BenchFolder() + "/bench.crd";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_CardPage(benchmark::State& state)
{
  SetProfilePath(BenchFolder() + "/bench.ini");
  WriteProfileString("DigitalPrinter", "PrinterName", kPrinter);
  WriteProfileString("DigitalPrinter", "ColorOrInkValue", "1");
  WriteProfileString(kPrinter, "HorResolution", std::to_string(kDpi).c_str());
  WriteProfileString(kPrinter, "VerResolution", std::to_string(kDpi).c_str());
  SetPrinterDeviceFactory(&MakeDevice);
  SetCardDiffusionFile(ShippedResource("EDPar.txt"));
  const std::string card = WriteCard();
  auto session = std::make_unique<CPrinterSession>();
  session->LoadColorSettings();

  // The reference's rows: the patch band of the card's one row, each channel
  // at its amounts in the columns where the card fills it.
  int blockWidth = 0, gap = 0, columns = 0;
  const int width = ComputeCardColumns(*session, kPageMm, 0, &columns, nullptr, &blockWidth, &gap);
  const int pitch = blockWidth + gap;
  const int H = static_cast<int>(kDpi * session->m_dBlockHeight / 25.4);
  std::vector<int> level(static_cast<std::size_t>(kChannels * 11), 0);
  for (int c = 0; c < kChannels; ++c)
    for (int v = 1; v <= 10; ++v)
      level[static_cast<std::size_t>(c * 11 + v)] = ((v * 10 + (c + 1) * 3) % 101) * 2550 / 100;
  std::vector<unsigned short> row(static_cast<std::size_t>(width));

  RunAgainstReference(
    state,
    [&] {
      if (ParseCardFile(*session, card, "ED", kPageMm, 0, 0, 0, 0) != 0)
      {
        state.SkipWithError("the card did not print");
        return false;
      }
      return true;
    },
    [&] {
      std::vector<CErrorDiffusion> diffusion(kChannels);
      for (CErrorDiffusion& d : diffusion)
      {
        d.SetParameterFile(ShippedResource("EDPar.txt"));
        d.Init(width, nullptr);
      }
      for (int y = 0; y < H; ++y)
        for (int c = 0; c < kChannels; ++c)
        {
          std::fill(row.begin(), row.end(), 0);
          for (int v = 1; v <= 10 && v < columns; ++v)
            std::fill(row.begin() + v * pitch, row.begin() + v * pitch + blockWidth,
                      static_cast<unsigned short>(level[static_cast<std::size_t>(c * 11 + v)]));
          diffusion[static_cast<std::size_t>(c)].HalftoneLevelRows(row.data(), width, width, 1, 0);
          benchmark::DoNotOptimize(row.data());
        }
    });
  session.reset();
  SetPrinterDeviceFactory(nullptr);
}
BENCHMARK(BM_CardPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
