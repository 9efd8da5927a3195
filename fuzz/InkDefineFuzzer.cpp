// Fuzz target: the ink definition file (CInkDefineTable::Load, through the
// tagged text reader), which start-up reads from beside the program.
//
// Whatever the file holds, the table stays within its hundred entries, every
// name is a terminated string of at most twelve characters, the kind-1 list
// holds only kind-1 inks, and looking up the id of a kind-1 ink finds a name.
#include "fuzz/FuzzSupport.h"

#include "color/InkDefineTable.h"

#include <cstring>
#include <string>

using namespace fuzzsupport;

namespace {

void Silent(const char*) {}

void CheckEntries(const InkDefineEntry* entries, int count)
{
  for (int i = 0; i < count; ++i)
    Check(std::memchr(entries[i].szName, '\0', sizeof entries[i].szName) != nullptr &&
            std::strlen(entries[i].szName) <= CInkDefineTable::MAX_NAME,
          "an ink name longer than the table holds");
}

} // namespace

ORVO_FUZZ_TARGET(ink_define)
{
  if (size > kMaxTextInput)
    return 0;
  static const bool silenced = (CInkDefineTable::SetMessageHandler(&Silent), true);
  (void)silenced;
  static const std::string path = PrivatePath(CInkDefineTable::FILE_NAME);
  WriteFile(path, data, size);

  CInkDefineTable table;
  if (!table.Load(path))
    return 0;
  const int inks = table.GetInkCount(), kind1 = table.GetKind1Count();
  Check(inks >= 0 && inks <= CInkDefineTable::MAX_INKS && kind1 >= 0 && kind1 <= inks,
        "an ink count beyond the table");
  CheckEntries(table.GetInks(), inks);
  CheckEntries(table.GetKind1Inks(), kind1);
  for (int i = 0; i < kind1; ++i)
  {
    Check(table.GetKind1Inks()[i].nKind == 1, "an ink of another kind in the kind-1 list");
    Check(table.FindInkName(table.GetKind1Inks()[i].nId) != nullptr, "a kind-1 ink its id does not find");
  }
  return 0;
}
