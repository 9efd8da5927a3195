// Fuzz target: printer packages from outside. printer_package installs the
// input (Install, with reset and with every overwrite question answered Yes)
// into a throwaway program folder; color_data_rewrite gives the input to the
// printer-name rewrite of installed colour-data files.
//
// A package that is refused changes nothing in the folder; an installed one
// writes only inside it, registers its printer first, and every colour-data
// file it installed carries that printer. A rewritten colour-data file
// rewrites again to the same text.
#include "fuzz/FuzzSupport.h"

#include "color/ColorDataText.h"
#include "rip/PrinterPackage.h"
#include "rip/PrinterRegistry.h"

#include <filesystem>
#include <map>
#include <string>

using namespace fuzzsupport;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> Tree(const std::string& folder)
{
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
  {
    std::string bytes = "<folder>";
    if (entry.is_regular_file())
      colortext::ReadWholeFile(entry.path().string(), bytes);
    tree[entry.path().string()] = bytes;
  }
  return tree;
}

void Put(const std::string& path, const std::string& text)
{
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void FuzzInstall(const std::uint8_t* data, std::size_t size)
{
  const std::string package = PrivatePath("Fuzz.pkg");
  WriteFile(package, data, size);
  const std::string folder = PrivatePath("program");
  fs::remove_all(folder);
  fs::create_directories(folder + "/clr");
  fs::create_directories(folder + "/profile/output");
  Put(folder + "/PrinterList.txt", "1\nOld\n");
  Put(folder + "/profile/output/DefaultCMYK.icm", "keep");
  Put(folder + "/clr/old.clr", "x");
  SetPrinterFolder(folder);
  const auto before = Tree(PrivateFolder());

  CPrinterPackage installer;
  installer.SetQuestionHandler([](const std::string&) { return OverwriteAnswer::Yes; });
  const PackageResult result = installer.Install(package, TRUE, TRUE);
  const auto after = Tree(PrivateFolder());
  if (result == PackageResult::ReadError)
  {
    Check(after == before, "a refused package that changed files");
    return;
  }
  for (const auto& [path, bytes] : after)
    Check(path.starts_with(folder + "/") || before.count(path), "a file written outside the program folder");
  CPrinterRegistry registry;
  Check(registry.LoadPrinterList() == 1, "an installed printer list that does not load");
  const std::string printer = registry.GetPrinterName(0);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder + "/clr", ec))
  {
    std::string text, out, stored;
    colortext::ReadWholeFile(entry.path().string(), text);
    Check(RewriteColorDataPrinter(text, printer, out, stored) == 0,
          "an installed colour-data file without the package's printer");
  }
}

void FuzzRewrite(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string out, stored;
  if (RewriteColorDataPrinter(text, "FuzzPrinter", out, stored) != 1)
    return;
  std::string other, back;
  Check(RewriteColorDataPrinter(out, "FuzzPrinter", other, stored) == 0, "a rewrite without its printer");
  Check(RewriteColorDataPrinter(out, "Other", other, stored) == 1 && stored == "FuzzPrinter",
        "a rewritten file that does not rewrite again");
  Check(RewriteColorDataPrinter(other, "FuzzPrinter", back, stored) == 1 && back == out,
        "a rewrite that does not come back to the same text");
}

// A package or a colour-data file of at most kMaxTextInput bytes to fuzz().
int Bounded(void (*fuzz)(const std::uint8_t*, std::size_t), const std::uint8_t* data, std::size_t size)
{
  if (size <= kMaxTextInput)
    fuzz(data, size);
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(printer_package, Bounded, FuzzInstall)
ORVO_FUZZ_TARGET_WITH(color_data_rewrite, Bounded, FuzzRewrite)
