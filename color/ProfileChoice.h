#pragma once
// The choice of the three ICC profiles printing uses (input RGB, input CMYK,
// output CMYK), kept in the profile section "ICCProfile", without a window:
// the profile table of each list, its items, the selection rules and the
// value written for an item. The dialog (color/gui/ColorSetDlg) only shows
// what CProfileChoiceList decides.
//
// Profile names in the settings are paths or the words "default" and
// "none", compared without regard to case.
#include <string>
#include <vector>

constexpr const char* ICC_PROFILE_SECTION = "ICCProfile";
constexpr const char* INPUT_RGB_PROFILE_KEY = "InputRGBProfileName";
constexpr const char* INPUT_CMYK_PROFILE_KEY = "InputCMYKProfileName";
constexpr const char* OUTPUT_CMYK_PROFILE_KEY = "OutputCMYKProfileName";

// The shipped profiles the word "default" stands for, below the program
// folder.
constexpr const char* DEFAULT_RGB_PROFILE_FILE = "profile/input/sRGB Color Space Profile.ICM";
constexpr const char* DEFAULT_CMYK_PROFILE_FILE = "profile/output/DefaultCMYK.icm";

enum PROFILELISTKIND
{
  PROFILE_LIST_INPUT_RGB = 0,
  PROFILE_LIST_INPUT_CMYK = 1,
  PROFILE_LIST_OUTPUT_CMYK = 2,
};

struct PROFILEENTRY
{
  std::string path;
  std::string description;
};

class CProfileChoiceList
{
public:
  static constexpr int MAX_PROFILES = 80;

  explicit CProfileChoiceList(int kind) : m_nKind(kind) {}

  // The table from the list's folder below the program folder
  // ("profile/input" for the two input lists, "profile/output" for the
  // output list): FillFromFolder on it.
  void Fill(const std::string& programFolder);
  // Every *.icm file of the folder, then every *.icc file (extensions in
  // any case), each opened; a profile of the list's colour space joins the
  // table with its description. At most MAX_PROFILES; files that do not
  // open are left out silently.
  void FillFromFolder(const std::string& folder);

  // "default", "none" (input CMYK only), the descriptions, "Open..." and,
  // when set, the extra profile's description.
  std::vector<std::string> Items() const;
  int GetOpenItem() const { return FirstTableItem() + static_cast<int>(m_table.size()); }
  int GetExtraItem() const { return m_extra.path.empty() ? -1 : GetOpenItem() + 1; }

  // The item a stored value selects (see the rules in the .cpp); it is also
  // remembered. A usable path outside the table becomes the extra profile.
  int SelectStored(const std::string& value);
  // A choice that is not "Open...": remembered and returned. "Open..."
  // returns the remembered item unchanged (the caller then asks for a file).
  int Choose(int item);
  // A file chosen through "Open...": a table entry of that path (any case)
  // is selected; a profile of the list's colour space replaces the extra
  // profile; otherwise -1 and the remembered item stays (the caller shows
  // WrongSpaceMessage()). The item selected is remembered and returned.
  int ChooseFile(const std::string& path);
  int GetRemembered() const { return m_nRemembered; }

  // What OK writes for an item: "default", "none", a table path or the
  // extra profile's path.
  std::string ValueOf(int item) const;
  // "Not a RGB profile!" or "Not a CMYK profile!".
  const char* WrongSpaceMessage() const;

  int GetKind() const { return m_nKind; }
  const std::vector<PROFILEENTRY>& GetTable() const { return m_table; }
  const PROFILEENTRY& GetExtra() const { return m_extra; }

private:
  int FirstTableItem() const { return m_nKind == PROFILE_LIST_INPUT_CMYK ? 2 : 1; }
  int FindInTable(const std::string& path) const;
  // The description when the file opens as a profile of the list's colour
  // space; false otherwise.
  bool OpenOfKind(const std::string& path, std::string* description) const;

  int m_nKind;
  std::vector<PROFILEENTRY> m_table;
  PROFILEENTRY m_extra;
  int m_nRemembered = 0;
};

// The file a setting names for a profile list kind: "default" (any case) the
// shipped profile below the program folder; any other value unchanged
// ("none" and paths). An empty value counts as "default".
std::string ResolveProfileSetting(const std::string& value, int kind, const std::string& programFolder);
