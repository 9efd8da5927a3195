/*
 * Exercises the INI-style profile functions on real files, in a fresh folder for each test. Tests
 * put exact bytes on disk, call the functions by path or through the process-wide program and
 * Windows profile paths, then compare the returned value or the raw bytes left behind. The reading
 * tests fix how names, quotes, comments and line ends are parsed, and the writing tests fix which
 * bytes may change. The later groups cover stale cached copies, writes that must fail without a
 * trace, leftover temporary files and concurrent writers.
 */
#include "platform/core/Profile.h"
#include "platform/core/ProfileWrites.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, with helpers that read, write and stamp files there
// without using the profile functions, so that what those functions did can be checked from
// outside.
class ProfileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the X characters in place with the name it chose, so the pattern has to
    // be a writable string, and it holds the real folder afterwards.
    std::string pattern = (fs::temp_directory_path() / "orvo-profile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }

  void TearDown() override
  {
    // The program's profile path outlives the fixture object. Left set, it would send a later test
    // to a removed folder, and ProgramProfileRoundTripsIntegers expects to start with none.
    SetProfilePath("");
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir, ec))
      if (entry.is_directory())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The recursive walk visits what is inside the folder but not the folder itself, so it gets
    // its permissions back separately.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  // Writes in place (same inode), the way an editor or another program might.
  void WriteText(const std::string& name, const std::string& text) const
  {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good());
  }

  // A file that cannot be opened gives nullopt and an empty file gives an empty string, so the
  // write tests can tell "no file was made" from "an empty file was left".
  std::optional<std::string> ReadText(const std::string& name) const
  {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in)
      return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Sets access and modification time to the nanosecond, which lets the cache tests choose exactly
  // which differences between two versions of a file are visible.
  void SetModified(const std::string& name, timespec when) const
  {
    timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }

  timespec Modified(const std::string& name) const
  {
    // The struct keyword is needed because a function of the same name hides the type.
    struct stat st{};
    EXPECT_EQ(stat(Path(name).c_str(), &st), 0);
    return st.st_mtim;
  }

  std::vector<std::string> DirectoryEntries() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to let tests compare them with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_dir;
};

// Reading ---------------------------------------------------------------------

TEST_F(ProfileTest, IntegersReadLikeAtoiWithDefaults)
{
  WriteText("n.ini",
            "[Numbers]\r\n"
            "plain=42\r\n"
            "plus=+8\r\n"
            "spaced=\" -7\"\r\n"
            "trailing=12abc\r\n"
            "letters=abc\r\n"
            "sign=-\r\n"
            "hex=0x1F\r\n"
            "twoNumbers=1 2\r\n"
            "empty=\r\n"
            "blank=   \r\n"
            "quotedEmpty=\"\"\r\n"
            "max=2147483647\r\n"
            "min=-2147483648\r\n"
            "wrap=4294967297\r\n");
  struct Case
  {
    const char* section;
    const char* key;
    int defaultValue;
    int expected;
  };
  // A value with no number in it, such as "abc" or "-", reads as 0, while one that is empty once
  // blanks and quotes are gone gives the default 5. Digits count up to the first other character,
  // so 0x1F gives 0 and 12abc gives 12. 4294967297 is 2^32 + 1 and keeps its low 32 bits, which
  // are 1.
  const Case cases[] = {
    {"Numbers", "plain", 5, 42},
    {"Numbers", "plus", 5, 8},
    {"Numbers", "spaced", 5, -7},
    {"Numbers", "trailing", 5, 12},
    {"Numbers", "letters", 5, 0},
    {"Numbers", "sign", 5, 0},
    {"Numbers", "hex", 5, 0},
    {"Numbers", "twoNumbers", 5, 1},
    {"Numbers", "empty", 5, 5},
    {"Numbers", "blank", 5, 5},
    {"Numbers", "quotedEmpty", 5, 5},
    {"Numbers", "max", 5, INT_MAX},
    {"Numbers", "min", 5, INT_MIN},
    {"Numbers", "wrap", 5, 1},
    {"Numbers", "missing", -3, -3},
    {"NoSuchSection", "plain", 9, 9},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    // The result is unsigned, so a negative number comes back as its 32-bit pattern: -7 is
    // returned as 4294967289, and the expected value is cast the same way.
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, c.defaultValue, Path("n.ini").c_str()),
              static_cast<UINT>(c.expected));
  }
  EXPECT_EQ(GetPrivateProfileInt("Numbers", "plain", -1, Path("absent.ini").c_str()), static_cast<UINT>(-1));
}

TEST_F(ProfileTest, NamesMatchCaseInsensitivelyAndFirstOccurrenceWins)
{
  WriteText("c.ini",
            "[Window]\r\n"
            "Width=800\r\n"
            "WIDTH=999\r\n"
            "[WINDOW]\r\n"
            "Height=600\r\n");
  const std::string path = Path("c.ini");
  // Both Width=800 and WIDTH=999 match this name, and the earlier line decides.
  EXPECT_EQ(GetPrivateProfileString("wInDoW", "width", "", path.c_str()), "800");
  EXPECT_EQ(GetPrivateProfileInt("WINDOW", "Width", 0, path.c_str()), 800u);
  // Only the first copy of a repeated section is read.
  EXPECT_EQ(GetPrivateProfileString("Window", "Height", "none", path.c_str()), "none");
}

TEST_F(ProfileTest, WhitespaceAndQuotesAreStripped)
{
  // The header has blanks inside its brackets and text after them. The lookups below find it as
  // plain "Paths", so both must be ignored.
  WriteText("q.ini",
            "[  Paths  ]  trailing text\r\n"
            "   Folder   =   /home/designs   \r\n"
            "Quoted = \"  padded  \"\r\n"
            "Single='x'\r\n"
            "Mismatched=\"abc'\r\n"
            "OneQuote=\"\r\n"
            "Inner=a \"b\" c\r\n"
            "Semicolon=a;b ; still the value\r\n"
            "Equals=a=b\r\n"
            "Tabbed\t=\tv\t\r\n");
  struct Case
  {
    const char* key;
    const char* expected;
  };
  // Outer blanks go first, then one pair of equal quotes, so Quoted keeps its inner spaces. A lone
  // quote or two different ones are no pair and stay. The line splits at its first equals sign,
  // which leaves a=b as the value of Equals, and a semicolon inside a value starts no comment.
  const Case cases[] = {
    {"Folder", "/home/designs"},
    {"Quoted", "  padded  "},
    {"Single", "x"},
    {"Mismatched", "\"abc'"},
    {"OneQuote", "\""},
    {"Inner", "a \"b\" c"},
    {"Semicolon", "a;b ; still the value"},
    {"Equals", "a=b"},
    {"Tabbed", "v"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileString("Paths", c.key, "default", Path("q.ini").c_str()), c.expected);
  }
}

TEST_F(ProfileTest, CommentsAndStrayLinesAreNotSectionsOrKeys)
{
  // The key "orphan" stands before any header and so belongs to no section, and the bracketed name
  // after the semicolon must not open one.
  WriteText("k.ini",
            "orphan=1\n"
            "  ; [Commented]\n"
            "[Beta]\n"
            "b2=2\n"
            "  ;b3=3\n"
            "B1=1\n"
            "B2=again\n"
            "no equals sign\n"
            "=no key\n"
            "[alpha]\n"
            "[BETA]\n"
            "b4=4\n");
  const std::string path = Path("k.ini");
  // A repeated section is listed once, in the spelling and at the place of its first copy, so
  // [BETA] adds nothing after "Beta".
  EXPECT_EQ(GetPrivateProfileSectionNames(path.c_str()), (std::vector<std::string>{"Beta", "alpha"}));
  // B2 repeats b2 and is dropped, b4 belongs to the second copy of the section, and the lines
  // without an equals sign or without a name are no keys. File order is kept, not alphabetical
  // order.
  EXPECT_EQ(GetPrivateProfileKeys("beta", path.c_str()), (std::vector<std::string>{"b2", "B1"}));
  EXPECT_TRUE(GetPrivateProfileKeys("alpha", path.c_str()).empty());
  EXPECT_TRUE(GetPrivateProfileKeys("Commented", path.c_str()).empty());
  EXPECT_EQ(GetPrivateProfileString("Beta", "b3", "default", path.c_str()), "default");
  EXPECT_EQ(GetPrivateProfileString("Beta", ";b3", "default", path.c_str()), "default");
  EXPECT_TRUE(GetPrivateProfileSectionNames(Path("absent.ini").c_str()).empty());
}

TEST_F(ProfileTest, LineEndingsAndByteOrderMarkDoNotLeakIntoValues)
{
  // The four texts differ only in CRLF or LF line ends, a last line without an end, and a UTF-8
  // byte order mark. If the mark were not skipped, the first line would not begin with a bracket
  // and the section would be lost.
  const std::string texts[] = {
    "[S]\r\nk=v\r\n",
    "[S]\nk=v\n",
    "[S]\r\nk=v",
    "\xEF\xBB\xBF[S]\r\nk=v\r\n",
  };
  for (const std::string& text : texts)
  {
    SCOPED_TRACE(::testing::PrintToString(text));
    WriteText("e.ini", text);
    EXPECT_EQ(GetPrivateProfileString("S", "k", nullptr, Path("e.ini").c_str()), "v");
    EXPECT_EQ(GetPrivateProfileSectionNames(Path("e.ini").c_str()), std::vector<std::string>{"S"});
  }
  // A null default is allowed and reads as an empty string when the key is missing.
  EXPECT_EQ(GetPrivateProfileString("S", "missing", nullptr, Path("e.ini").c_str()), "");
}

// Writing ---------------------------------------------------------------------

TEST_F(ProfileTest, WritesChangeOnlyWhatTheyMust)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    // A null key asks for the whole section to be deleted.
    const char* key;
    // A null value asks for the key to be deleted.
    const char* value;
    std::optional<std::string> after;
  };
  // Each pair of texts is compared byte for byte, so an untouched line must keep its spelling,
  // spacing and line end. Added lines take the line end the file already uses: "[A]\na=1" first
  // has its last line ended with LF and then gains "b=2\n". Only a new or empty file falls back to
  // CRLF.
  const Case cases[] = {
    {"replace keeps spelling, spacing, comments and CRLF",
     "; Settings\r\n[Window]\r\n  Width = 800\r\n; height follows\r\nHeight=600\r\n\r\n[Other]\r\nx=1\r\n",
     "window", "WIDTH", "1024",
     "; Settings\r\n[Window]\r\n  Width = 1024\r\n; height follows\r\nHeight=600\r\n\r\n[Other]\r\nx=1\r\n"},
    {"new key goes after the last key, before blank lines and the next section",
     "[Window]\r\nWidth=800\r\nHeight=600\r\n; trailing note\r\n\r\n[Other]\r\nx=1\r\n", "Window", "Depth", "3",
     "[Window]\r\nWidth=800\r\nHeight=600\r\nDepth=3\r\n; trailing note\r\n\r\n[Other]\r\nx=1\r\n"},
    {"new key in a keyless section goes under the header", "[Empty]\r\n\r\n[Next]\r\nn=1\r\n", "empty", "k", "v",
     "[Empty]\r\nk=v\r\n\r\n[Next]\r\nn=1\r\n"},
    {"new key at the end of an unterminated file", "[A]\na=1", "A", "b", "2", "[A]\na=1\nb=2\n"},
    {"new section in an LF file", "[A]\na=1\n", "B", "b", "2", "[A]\na=1\n\n[B]\nb=2\n"},
    {"new section after a trailing blank line adds no second one", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
     "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"new file uses CRLF", std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"empty file gets no leading blank line", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"byte order mark is kept", "\xEF\xBB\xBF[A]\r\na=1\r\n", "A", "a", "2", "\xEF\xBB\xBF[A]\r\na=2\r\n"},
    {"repeated key: the first copy is the one rewritten", "[A]\nk=1\nk=2\n", "A", "K", "5", "[A]\nk=5\nk=2\n"},
    {"repeated section: new keys go to the first copy", "[A]\na=1\n[B]\n[a]\nz=9\n", "A", "b", "2",
     "[A]\na=1\nb=2\n[B]\n[a]\nz=9\n"},
    {"names are written trimmed", "", " S ", " k ", "v", "[S]\r\nk=v\r\n"},
    {"negative numbers stay text", "[A]\r\n", "A", "n", "-5", "[A]\r\nn=-5\r\n"},
    {"deleting a key removes every copy in its section only",
     "[A]\r\nk=1\r\n; note\r\nK=2\r\nz=3\r\n[B]\r\nk=4\r\n", "a", "k", nullptr,
     "[A]\r\n; note\r\nz=3\r\n[B]\r\nk=4\r\n"},
    {"deleting a section removes every copy and its lines",
     "; top\r\n[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[a]\r\nx=2\r\n[C]\r\nc=1\r\n", "A", nullptr, nullptr,
     "; top\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n"},
    {"deleting a missing key leaves the file alone", "[A]\r\na=1", "A", "zz", nullptr, "[A]\r\na=1"},
    {"deleting from a missing file creates none", std::nullopt, "A", "a", nullptr, std::nullopt},
    {"deleting a section of a missing file creates none", std::nullopt, "A", nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The previous case left its file here, and a case without a starting text needs the path to
    // be free.
    fs::remove(Path("w.ini"), ec);
    if (c.before)
      WriteText("w.ini", *c.before);
    // Deleting something that is not there also counts as success, even when there is no file at
    // all.
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, Path("w.ini").c_str()), TRUE);
    EXPECT_EQ(ReadText("w.ini"), c.after);
    EXPECT_EQ(DirectoryEntries().size(), c.after ? 1u : 0u) << "temporary file left behind";
  }
}

// Several writes made at once leave the file that writing them one by one
// leaves; one refused write refuses them all and leaves the file alone.
TEST_F(ProfileTest, SeveralWritesAtOnceGiveWhatOneByOneGive)
{
  const std::string start = "; kept\r\n[General]\r\nCount = 3\r\n\r\n[Method1]\r\nAngle=1\r\n; note\r\n";
  // Count is written twice and the later 5 must win. Method2 does not exist at the start, so its
  // first entry creates the section and its second must find it there. The blanks around Method3
  // and its key are trimmed.
  const std::vector<PROFILEWRITE> writes = {
    {"GENERAL", "Count", "4"},   {"General", "Mark", "139"}, {"Method1", "angle", "2.5"}, {"Method2", "ColorNo", "7"},
    {"Method2", "Angle", "-45"}, {"Method1", "FromX", "-3"}, {" Method3 ", " k ", "v"},   {"General", "Count", "5"},
  };
  // The first round starts from an existing file and the second from no file at all.
  for (const std::optional<std::string>& before : {std::optional<std::string>(start), std::optional<std::string>()})
  {
    std::error_code ec;
    // The first round leaves both files behind, so they are removed before the round that starts
    // without any.
    fs::remove(Path("one.ini"), ec);
    fs::remove(Path("all.ini"), ec);
    if (before)
    {
      WriteText("one.ini", *before);
      WriteText("all.ini", *before);
    }
    for (const PROFILEWRITE& w : writes)
      ASSERT_TRUE(WritePrivateProfileString(w.section.c_str(), w.key.c_str(), w.value.c_str(), Path("one.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStrings(writes, Path("all.ini").c_str()));
    // The file written one entry at a time serves as the expected result, so batch and single
    // writes cannot drift apart in placement or spacing.
    EXPECT_EQ(ReadText("all.ini"), ReadText("one.ini"));
    EXPECT_EQ(GetPrivateProfileString("method3", "K", "", Path("all.ini").c_str()), "v");
  }
  WriteText("all.ini", start);
  // The first entry is valid by itself. The unchanged file checked below shows that it was not
  // written before the second one, with an equals sign in its key, was refused.
  EXPECT_FALSE(WritePrivateProfileStrings({{"A", "a", "1"}, {"A", "b=c", "2"}}, Path("all.ini").c_str()));
  EXPECT_FALSE(WritePrivateProfileStrings({{"A", "a", "1\n[B]"}}, Path("all.ini").c_str()));
  EXPECT_EQ(ReadText("all.ini"), start);
}

TEST_F(ProfileTest, WrittenValuesReadBackAndDeletionsDisappear)
{
  const std::string path = Path("r.ini");
  WriteText("r.ini", "[A]\r\nkeep=1\r\n[B]\r\nb=2\r\n");
  ASSERT_EQ(WritePrivateProfileString("A", "Gone", "x", path.c_str()), TRUE);
  EXPECT_EQ(GetPrivateProfileString("a", "gone", "", path.c_str()), "x");
  ASSERT_EQ(WritePrivateProfileString("A", "gone", nullptr, path.c_str()), TRUE);
  EXPECT_EQ(GetPrivateProfileString("A", "Gone", "default", path.c_str()), "default");
  // With no key given, the section goes together with its header and its key b, and its name is
  // matched without regard to case.
  ASSERT_EQ(WritePrivateProfileString("b", nullptr, nullptr, path.c_str()), TRUE);
  EXPECT_EQ(GetPrivateProfileSectionNames(path.c_str()), std::vector<std::string>{"A"});
  EXPECT_EQ(GetPrivateProfileKeys("A", path.c_str()), std::vector<std::string>{"keep"});
}

TEST_F(ProfileTest, ProgramProfileRoundTripsIntegers)
{
  // No path has been set in this test, so the read falls back to the default and the write after
  // it has nowhere to go and returns FALSE.
  EXPECT_EQ(GetProfileInt("S", "k", 7), 7u) << "no profile set yet";
  EXPECT_EQ(WriteProfileInt("S", "k", 1), FALSE);

  SetProfilePath(Path("orvo.ini"));
  EXPECT_EQ(GetProfilePath(), Path("orvo.ini"));
  ASSERT_EQ(WriteProfileInt("Tile", "Offset", -5), TRUE);
  ASSERT_EQ(WriteProfileInt("Tile", "Min", INT_MIN), TRUE);
  ASSERT_EQ(WriteProfileString("Tile", "Name", "Twill 2/2"), TRUE);
  // Keys stand in the order they were written, under one header, and the integers are stored as
  // signed decimal text.
  EXPECT_EQ(ReadText("orvo.ini"), "[Tile]\r\nOffset=-5\r\nMin=-2147483648\r\nName=Twill 2/2\r\n");
  EXPECT_EQ(GetProfileInt("tile", "offset", 0), static_cast<UINT>(-5));
  EXPECT_EQ(static_cast<int>(GetProfileInt("Tile", "Min", 0)), INT_MIN);
  EXPECT_EQ(GetProfileString("Tile", "Name"), "Twill 2/2");
  EXPECT_EQ(GetProfileString("Tile", "Missing"), "");
}

// The Windows profile is a file of its own in the user's configuration
// folder, made on the first write, and never the program's profile.
TEST_F(ProfileTest, WindowsProfileLivesInTheConfigurationFolder)
{
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the old pointer is used only to tell whether the variable was set at all.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
  // With an empty path the location is derived from the configuration folder, so the variable has
  // to be changed before the path is asked for.
  SetWindowsProfilePath("");
  // The program's profile gets a path of its own here, so that the lookup below would notice a
  // Windows profile value landing in it.
  SetProfilePath(Path("orvo.ini"));
  EXPECT_EQ(GetWindowsProfilePath(), Path("config") + "/Orvo/win.ini");
  EXPECT_EQ(GetWindowsProfileString("DryPen", "TemplateName", "none"), "none") << "no file yet";
  // Neither the configuration folder nor the one inside it exists yet, so this write has to create
  // both.
  ASSERT_EQ(WriteWindowsProfileString("DryPen", "TemplateName", "/designs/t.pcx"), TRUE) << "the folder is made";
  EXPECT_EQ(GetWindowsProfileString("drypen", "templatename"), "/designs/t.pcx");
  EXPECT_EQ(GetProfileString("DryPen", "TemplateName", "none"), "none") << "the program's profile stays apart";
  ASSERT_EQ(WriteWindowsProfileString("AirBrush", "Size", "12"), TRUE);
  EXPECT_EQ(GetWindowsProfileInt("AirBrush", "Size", 0), 12u);

  // An explicit path replaces the derived one. Nothing has been written there, so the template
  // name stored before is no longer found.
  SetWindowsProfilePath(Path("win.ini"));
  EXPECT_EQ(GetWindowsProfileString("DryPen", "TemplateName"), "") << "moved";
  // TearDown resets only the program's path, so this one and the environment variable are put back
  // here for later tests.
  SetWindowsProfilePath("");
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProfileTest, WritesThatWouldBreakTheLineStructureAreRefused)
{
  const std::string before = "[A]\r\na=1\r\n";
  WriteText("b.ini", before);
  struct Case
  {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each of these would read back as something else: a line break in a value starts a new line, an
  // equals sign in a key moves the split, a leading semicolon makes a comment, a leading bracket
  // makes a header, and a closing bracket ends a section name early. An empty key and a null
  // section name nothing to write to.
  const Case cases[] = {
    {"A", "a", "1\r\n[Evil]"},
    {"A", "a", "1\nb=2"},
    {"A", "k=x", "1"},
    {"A", "", "1"},
    {"A", ";k", "1"},
    {"A", "[k", "1"},
    {"A]", "a", "1"},
    {"A\nB", "a", "1"},
    {nullptr, "a", "1"},
  };
  for (const Case& c : cases)
  {
    // A null section cannot be made into a std::string, so a placeholder stands for it, and
    // PrintToString shows the line breaks as escapes.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.section ? c.section : "(null)") + "/" + c.key + "/" +
                                          c.value));
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, Path("b.ini").c_str()), FALSE);
    EXPECT_EQ(ReadText("b.ini"), before);
  }
}

// Cache -----------------------------------------------------------------------

TEST_F(ProfileTest, SameSizeRewriteOneNanosecondLaterIsSeen)
{
  const std::string path = Path("m.ini");
  WriteText("m.ini", "[S]\nk=1\n");
  // The stamp lies far in the past, so a rule that only distrusts recently changed files cannot
  // make this test pass. The file and its size stay the same and the times differ by one
  // nanosecond, so comparing whole seconds would return the old 1.
  SetModified("m.ini", {1'000'000'000, 100});
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "1");
  WriteText("m.ini", "[S]\nk=2\n");
  SetModified("m.ini", {1'000'000'000, 101});
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "2");
}

TEST_F(ProfileTest, SameSizeRenamedOverWithSameTimeIsSeen)
{
  const std::string path = Path("m.ini");
  WriteText("m.ini", "[S]\nk=1\n");
  SetModified("m.ini", {1'000'000'000, 0});
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "1");
  WriteText("other.ini", "[S]\nk=2\n");
  SetModified("other.ini", {1'000'000'000, 0});
  // The rename puts another file under the same path with equal size and equal modification time,
  // so those two alone cannot show that the cached text is out of date.
  ASSERT_EQ(rename(Path("other.ini").c_str(), path.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "2");
}

// On a file system with coarse time stamps a quick rewrite keeps the stamp of
// the version just read; a file that recent must not be served from the cache.
TEST_F(ProfileTest, RewriteWithinTheTimeStampResolutionIsSeen)
{
  const std::string path = Path("m.ini");
  WriteText("m.ini", "[S]\nk=1\n");
  // The stamp is taken before the rewrite and put back after it, so both versions share file, size
  // and modification time, as they would if the clock had not ticked between them.
  const timespec stamp = Modified("m.ini");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "1");
  WriteText("m.ini", "[S]\nk=2\n");
  SetModified("m.ini", stamp);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", path.c_str()), "2");
}

TEST_F(ProfileTest, WriteAfterOutsideChangeKeepsThatChange)
{
  const std::string path = Path("m.ini");
  WriteText("m.ini", "[S]\r\nk=1\r\n");
  SetModified("m.ini", {1'000'000'000, 0});
  // This read lets the text with k=1 be cached before the file is changed from outside.
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, path.c_str()), 1u);
  WriteText("m.ini", "[S]\r\nk=2\r\n");
  SetModified("m.ini", {1'000'000'001, 0});
  // The write has to start from what is on disk now. Built on the cached text, it would add n=3
  // but put k back to 1.
  ASSERT_EQ(WritePrivateProfileString("S", "n", "3", path.c_str()), TRUE);
  EXPECT_EQ(ReadText("m.ini"), "[S]\r\nk=2\r\nn=3\r\n");
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, path.c_str()), 2u);

  fs::remove(path);
  // A file that has gone must not be answered from an earlier read, so the default comes back.
  EXPECT_EQ(GetPrivateProfileInt("S", "k", -1, path.c_str()), static_cast<UINT>(-1));
}

// Failures --------------------------------------------------------------------

TEST_F(ProfileTest, WriteToUnusablePathFailsQuietly)
{
  WriteText("plain.txt", "not a folder");
  fs::create_directory(m_dir / "folder.ini");
  // In order: the parent folder is missing, the parent is a plain file, the target is itself a
  // folder, and there is no name at all.
  const std::string paths[] = {
    Path("missing/x.ini"),
    Path("plain.txt/x.ini"),
    Path("folder.ini"),
    "",
  };
  for (const std::string& path : paths)
  {
    SCOPED_TRACE(path);
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", path.c_str()), FALSE);
  }
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", nullptr), FALSE);
  // The failed writes made no "missing" folder and left no temporary file. Only the Windows
  // profile's write is expected to create its folder.
  EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"folder.ini", "plain.txt"}));
}

TEST_F(ProfileTest, WriteIntoReadOnlyFolderOrFileFails)
{
  // Permission bits do not stop root, so these writes would succeed and the expectations would
  // fail.
  if (geteuid() == 0)
    GTEST_SKIP() << "root ignores file permissions";
  fs::create_directory(m_dir / "locked");
  // Without the write bit no file can be created in the folder, though it can still be listed and
  // entered.
  fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", Path("locked/x.ini").c_str()), FALSE);

  WriteText("ro.ini", "[S]\r\nk=1\r\n");
  fs::permissions(Path("ro.ini"), fs::perms::owner_read);
  // The folder around this file is writable, so the system would allow replacing the file by a
  // rename. The refusal therefore has to come from the file's own permissions.
  EXPECT_EQ(WritePrivateProfileString("S", "k", "2", Path("ro.ini").c_str()), FALSE);
  EXPECT_EQ(ReadText("ro.ini"), "[S]\r\nk=1\r\n");
  EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"locked", "ro.ini"}));
}

TEST_F(ProfileTest, WriteKeepsPermissionsAndSymbolicLinks)
{
  WriteText("real.ini", "[S]\r\nk=1\r\n");
  // These bits, 0640, are set explicitly so that a replacement file created with ordinary default
  // permissions would be noticed.
  fs::permissions(Path("real.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(Path("real.ini"), Path("link.ini"));
  // The write goes through the link: the target's text changes and the link stays a link, where a
  // plain rename onto this path would replace the link with a file.
  ASSERT_EQ(WritePrivateProfileString("S", "k", "2", Path("link.ini").c_str()), TRUE);
  EXPECT_TRUE(fs::is_symlink(Path("link.ini")));
  EXPECT_EQ(ReadText("real.ini"), "[S]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(Path("real.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileTest, AWriteRemovesWhatAKilledWriteLeftBesideTheProfile)
{
  WriteText("p.ini", "[S]\r\nk=1\r\n");
  // A pid that belonged to a process which has ended: the child is reaped.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    _exit(0);
  // Until it is waited for, an ended child still holds its pid and would look alive. After this
  // call the number belongs to no running process, barring reuse.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  // Such a name is made of the profile's name, a tilde, the writer's pid, sixteen hexadecimal
  // digits and the ending .tmp. The pid is what tells an abandoned file from one still in use.
  const std::string killed = "p.ini.~" + std::to_string(child) + "-0123456789abcdef.tmp";
  // This one carries the test's own pid, which is certainly alive, so the write below must leave
  // it alone.
  const std::string running = "p.ini.~" + std::to_string(getpid()) + "-fedcba9876543210.tmp";
  WriteText(killed, "[S]\r\nk=");
  WriteText(running, "[S]\r\n");

  ASSERT_EQ(WritePrivateProfileString("S", "k", "2", Path("p.ini").c_str()), TRUE);
  EXPECT_EQ(ReadText("p.ini"), "[S]\r\nk=2\r\n");
  EXPECT_FALSE(fs::exists(Path(killed)));
  EXPECT_TRUE(fs::exists(Path(running))) << "a write still running in a live process keeps its file";
  // Removed by hand so that the listing below can contain only the profile and whatever the write
  // itself left.
  fs::remove(Path(running));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_dir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"p.ini"}) << "the write leaves no file of its own beside it";
}

// Threads ---------------------------------------------------------------------

TEST_F(ProfileTest, ConcurrentWritersLoseNoKeys)
{
  const std::string path = Path("t.ini");
  constexpr int kThreads = 8;
  constexpr int kKeysEach = 10;
  std::vector<std::thread> threads;
  // Every thread adds its own keys to the same section of one file. A write reads the whole text
  // and puts a changed one back, so two overlapping writes that were not serialised would lose one
  // thread's key.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kKeysEach; ++i)
      {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        WritePrivateProfileString("S", key.c_str(), std::to_string(i).c_str(), path.c_str());
        // Reads are mixed in so that lookups run while other threads are changing the file. Their
        // results are not checked here.
        GetPrivateProfileInt("S", key.c_str(), -1, path.c_str());
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  // All threads are joined by now, and 8 threads with 10 keys each must give 80 distinct keys.
  EXPECT_EQ(GetPrivateProfileKeys("S", path.c_str()).size(), static_cast<std::size_t>(kThreads * kKeysEach));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeysEach; ++i)
    {
      std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      // The default of -1 matches no written value, so a lost key cannot pass for the value 0.
      EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), -1, path.c_str()), static_cast<UINT>(i)) << key;
    }
}

}  // namespace
