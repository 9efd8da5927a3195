// Fuzz target: the printer registry's readers, PrinterList.txt (target
// printer_list) and a printer's model file (printer_models, "Fuzz.pmg"),
// which printer packages and hand edits put beside the program; then the
// writers over what was read.
//
// Whatever the file holds, the counts match the names read, every name is
// one token of at most 259 characters, a model's library resolves to a file
// directly inside the printer folder or to none (a model file must not pick
// a shared object elsewhere to load), a model's lookup finds an entry of its
// own name, and adding an entry writes a file that reads back as the old
// entries with the new one first (or with the existing one updated in
// place).
#include "fuzz/FuzzSupport.h"

#include "color/ColorDataText.h"
#include "rip/PrinterRegistry.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

void CheckName(const std::string& name)
{
  Check(!name.empty() && name.size() <= PRINTER_MAX_NAME, "a name of no or too many characters");
  for (unsigned char c : name)
    Check(c > ' ' && c != 0x7F, "a name holding a blank or a control character");
}

void FuzzPrinterList()
{
  CPrinterRegistry registry;
  const int loaded = registry.LoadPrinterList();
  Check(registry.m_nPrinterCount == static_cast<int>(registry.m_astrPrinterNames.size()),
        "a printer count that is not the names'");
  Check(loaded == 1 || registry.m_nPrinterCount == 0, "printers from a list that did not load");
  for (const std::string& name : registry.m_astrPrinterNames)
    CheckName(name);
  const std::vector<std::string> before = registry.m_astrPrinterNames;

  const std::string added = "FuzzNewPrinter";
  if (!registry.SavePrinterList(added, FALSE))
    return;
  CPrinterRegistry again;
  Check(again.LoadPrinterList() == 1, "a written list that does not load");
  bool listed = false;
  for (const std::string& name : before)
    listed = listed || colortext::EqualsNoCase(name, added);
  std::vector<std::string> expected = before;
  if (!listed)
    expected.insert(expected.begin(), added);
  Check(again.m_astrPrinterNames == expected, "a written list that reads back otherwise");
}

void FuzzModels()
{
  CPrinterRegistry registry;
  registry.LoadModels("Fuzz");
  const auto count = static_cast<std::size_t>(registry.GetModelCount());
  Check(registry.m_astrModelNames.size() == count && registry.m_astrDllNames.size() == count &&
          registry.m_anChannels.size() == count,
        "a model count that is not the entries'");
  const std::string folder = GetPrinterFolder();
  for (std::size_t i = 0; i < count; ++i)
  {
    const std::string& model = registry.m_astrModelNames[i];
    CheckName(model);
    CheckName(registry.m_astrDllNames[i]);
    const std::string path = PrinterFolderFile(registry.m_astrDllNames[i]);
    Check(path.empty() || (path.compare(0, folder.size(), folder) == 0 &&
                           path.find('/', folder.size()) == std::string::npos &&
                           path.find("..", folder.size()) == std::string::npos),
          "a library outside the printer folder");
    const std::string library = registry.GetModelDll(model);
    bool own = false;
    for (std::size_t j = 0; j < count; ++j)
      own = own ||
            (colortext::EqualsNoCase(registry.m_astrModelNames[j], model) && registry.m_astrDllNames[j] == library);
    Check(own, "a model whose lookup finds another model's library");
  }
  // An existing model updated in place, or a new one first.
  const std::string model = count ? registry.m_astrModelNames[count - 1] : "FuzzModel";
  const std::vector<std::string> names = registry.m_astrModelNames;
  if (!registry.SaveModels("Fuzz", model, "libfuzz.so", 6, FALSE))
    return;
  CPrinterRegistry again;
  Check(again.LoadModels("Fuzz") == 1, "a written model file that does not load");
  std::vector<std::string> expected = names;
  if (!count)
    expected.insert(expected.begin(), model);
  Check(again.m_astrModelNames == expected, "written models that read back otherwise");
  Check(again.GetModelDll(model) == "libfuzz.so" && again.GetModelChannels(model) == 6,
        "a model that did not take its library");
}

// The file as the registry's folder holds it, then read by check().
int ReadRegistryFile(const char* name, void (*check)(), const std::uint8_t* data, std::size_t size)
{
  if (size > kMaxTextInput)
    return 0;
  static const bool ready = (SetPrinterFolder(PrivateFolder()), true);
  (void)ready;
  WriteFile(PrivatePath(name), data, size);
  check();
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET(printer_list)
{
  return ReadRegistryFile("PrinterList.txt", FuzzPrinterList, data, size);
}

ORVO_FUZZ_TARGET(printer_models)
{
  return ReadRegistryFile("Fuzz.pmg", FuzzModels, data, size);
}
