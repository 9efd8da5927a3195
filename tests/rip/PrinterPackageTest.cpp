// Printer packages: the bytes Generate writes, installing into a program
// folder of the test's own (registry, destinations, reset, overwrite
// answers, the printer-name rewrite of colour-data files), and packages from
// outside that must change nothing.
#include "rip/PrinterPackage.h"
#include "tests/rip/PrinterTestSupport.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// A Ver3 colour-data file of two channels stored for printer.
std::string Ver3Clr(const std::string& printer)
{
  // Each of the two channels ends with a block that opens with its own row count, 2 for Cyan and 1
  // for Magenta. The first of these counts stands alone on its line, and the huge-step-count case
  // below finds it by searching for it between two line breaks; the 2 after the tab in the printer
  // line does not match. The numbers are shorter than the fixed columns a rewrite produces, so a
  // file that comes back equal to this text was not rewritten.
  return "Ver3\n" + printer +
         "\t2\nDiffusion\nCyan y n \nMagenta y n \n0.05 95 0 0\n"
         "2\n1.5\n0 0.05 95 0 0\n1 1.2 50 -30 -40\n"
         "1\n1.25\n1 1.1 48 70 -5\n";
}

// The bytes of a package built by hand: the text lines, the bodies, and the
// size table (the bodies' sizes unless given).
std::string HandPackage(const std::vector<std::string>& lines, const std::vector<std::string>& bodies,
                        std::vector<std::uint32_t> sizes = {})
{
  std::string out;
  for (const std::string& line : lines)
    out += line + "\r\n";
  for (const std::string& body : bodies)
  {
    out += body;
    // Fills the table only while it is shorter than the list of bodies, so pass either no sizes or
    // one for each body. A partly filled list would be topped up with the sizes of the first
    // bodies, not of those it lacks.
    if (sizes.size() < bodies.size())
      sizes.push_back(static_cast<std::uint32_t>(body.size()));
  }
  // Each size goes out as four bytes, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00.
  for (std::uint32_t s : sizes)
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<char>((s >> shift) & 0xFF));
  return out;
}

// Keeps two folders apart: m_dir is the program folder an install changes, m_src holds the
// packages and their inputs. Writing a package therefore never shows in Tree(), and a test can
// compare the tree before and after an install.
class PrinterPackageTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    fs::create_directories(m_dir.File("profile/output"));
    fs::create_directories(m_dir.File("clr"));
    // The lines pile up over all installs of m_package within one test, since nothing here clears
    // them between installs.
    m_package.SetProgressHandler([this](const std::string& line) { m_lines.push_back(line); });
  }

  // Every file below the program folder with its bytes.
  std::map<std::string, std::string> Tree() const
  {
    // The map sorts by relative path, so comparisons do not depend on the unspecified order of
    // directory iteration. Folders are entered too, with a marker instead of bytes, so that a
    // folder created or removed also makes two trees differ.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
      tree[fs::relative(entry.path(), m_dir.Path()).string()] =
        entry.is_regular_file() ? ReadText(entry.path().string()) : "<folder>";
    return tree;
  }

  // Writes files into src/ and packs them as printer "Pkg", model "M1".
  std::string Pack(const std::vector<std::pair<std::string, std::string>>& files)
  {
    fs::create_directories(m_src.File("in"));
    PrinterPackageHeader header{"Pkg", "M1", "libM1.so", 2, {}, {}};
    for (const auto& [name, body] : files)
    {
      const std::string path = m_src.File("in/" + name);
      // The temporary stream closes at the end of the statement, so the bytes are on file before
      // Generate opens the path.
      std::ofstream(path, std::ios::binary) << body;
      header.astrFiles.push_back(path);
    }
    const std::string pkg = m_src.File("p.pkg");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(CPrinterPackage().Generate(pkg, header), PackageResult::Done);
    return pkg;
  }

  // Writes bytes unchanged below m_src and returns the full path, so a call can stand directly in
  // a header's file list or as the argument of Install.
  std::string Put(const std::string& name, const std::string& bytes) const
  {
    const std::string path = m_src.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  TempDir m_src; // where packages and their files live, outside the program folder
  CPrinterPackage m_package;
  std::vector<std::string> m_lines;
};

TEST_F(PrinterPackageTest, GenerateWritesTheTextPartBodiesAndSizeTable)
{
  fs::create_directories(m_src.File("a b"));
  // The two paths show how names are stored: "My Ink.clr" loses its space and becomes MyInk.clr,
  // while of "a b/out.icm" only the last part is kept. The empty size list at the end is filled by
  // Generate.
  PrinterPackageHeader header{"Pkg", "M1", "libM1.so", 6, {Put("My Ink.clr", "abc"), Put("a b/out.icm", "12345")}, {}};
  ASSERT_EQ(CPrinterPackage().Generate(m_src.File("p.pkg"), header), PackageResult::Done);
  // The bodies abc and 12345 follow each other without a separator; only the table behind them, 3
  // and 5, tells where one ends. The table holds zero bytes, so the comparison builds its string
  // with an explicit length, less the literal's own terminator.
  static constexpr char golden[] = "001\r\nPkg\r\nM1\r\nlibM1.so\r\n6\r\n2\r\nMyInk.clr\r\nout.icm\r\nabc12345"
                                   "\x03\0\0\0\x05\0\0\0";
  EXPECT_EQ(ReadText(m_src.File("p.pkg")), std::string(golden, sizeof golden - 1));
  EXPECT_EQ(header.anSizes, (std::vector<std::uint32_t>{3, 5}));
  // Nothing but the package is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_src.Path()), {}), 3);
}

TEST_F(PrinterPackageTest, GenerateRefusesWhatTheInstallerCouldNotReadBackAndLeavesNoPackage)
{
  const std::string file = Put("ink.clr", "x");
  // Each row but the last breaks one rule for names or channel counts; 0 and 11 are both refused.
  // The file named by a single space does not exist either, yet gives NameError, so names are
  // checked before files are opened. In the last row the first file is readable and the second is
  // missing, so the failure comes after a good file.
  struct Case
  {
    PrinterPackageHeader header;
    PackageResult result;
  } cases[] = {
    {{"My Printer", "M1", "lib.so", 4, {file}, {}}, PackageResult::NameError},
    {{"Pkg", "", "lib.so", 4, {file}, {}}, PackageResult::NameError},
    {{"Pkg", "M1", "../lib.so", 4, {file}, {}}, PackageResult::NameError},
    {{"Pkg", "M1", "lib.so", 0, {file}, {}}, PackageResult::NameError},
    {{"Pkg", "M1", "lib.so", 11, {file}, {}}, PackageResult::NameError},
    {{"Pkg", "M1", "lib.so", 4, {m_src.File("dir/ ")}, {}}, PackageResult::NameError},
    {{"Pkg", "M1", "lib.so", 4, {file, m_src.File("missing.icm")}, {}}, PackageResult::OpenFileError},
  };
  // Not const, because Generate writes the sizes into the header it is given.
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.header.strPrinter + "/" + c.header.strModel + "/" + c.header.strLibrary);
    EXPECT_EQ(CPrinterPackage().Generate(m_src.File("p.pkg"), c.header), c.result);
    EXPECT_FALSE(fs::exists(m_src.File("p.pkg")));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_src.Path()), {}), 1); // no temporary either
  }
  // An earlier package stays whole when a new one fails.
  Put("p.pkg", "old");
  PrinterPackageHeader header{"Pkg", "M1", "lib.so", 4, {m_src.File("missing.icm")}, {}};
  EXPECT_EQ(CPrinterPackage().Generate(m_src.File("p.pkg"), header), PackageResult::OpenFileError);
  EXPECT_EQ(ReadText(m_src.File("p.pkg")), "old");

  // The assignment replaces the missing file with a readable one, leaving the absent folder as the
  // only cause of failure, and yields the modifiable header Generate takes.
  EXPECT_EQ(CPrinterPackage().Generate(m_src.File("no/such/p.pkg"), header = {"Pkg", "M1", "lib.so", 4, {file}, {}}),
            PackageResult::CreateError);
}

TEST_F(PrinterPackageTest, InstallRegistersExtractsAndRewritesThePrinterName)
{
  // One file for each treatment: a .clr stored for another printer is rewritten, an .icm is
  // copied, and the .icc and .txt are passed over without a log line. In the rewritten file,
  // numbers have four decimals in fields 12 wide with a space between them, so 95 becomes 95.0000.
  const std::string pkg = Pack({{"temp.clr", Ver3Clr("Other")}, {"out.icm", "ICM"}, {"skip.icc", "ICC"}, {"readme.txt", "T"}});
  // The first flag asks for a reset before installing, the second for a question before an
  // existing file is replaced.
  ASSERT_EQ(m_package.Install(pkg, FALSE, FALSE), PackageResult::Done);

  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "1\nPkg\n");
  EXPECT_EQ(ReadText(m_dir.File("Pkg.pmg")), "1\nM1\tlibM1.so\t2\n");
  EXPECT_EQ(ReadText(m_dir.File("profile/output/out.icm")), "ICM");
  // A packaged temp.clr is read whole: the rewrite has a temporary of its own.
  EXPECT_EQ(ReadText(m_dir.File("clr/temp.clr")),
            "Ver3\nPkg\t2\nDiffusion\nCyan y n \nMagenta y n \n"
            "      0.0500      95.0000       0.0000       0.0000\n"
            "2\n      1.5000\n"
            "      0.0000       0.0500      95.0000       0.0000       0.0000\n"
            "      1.0000       1.2000      50.0000     -30.0000     -40.0000\n"
            "1\n      1.2500\n"
            "      1.0000       1.1000      48.0000      70.0000      -5.0000\n");
  EXPECT_FALSE(fs::exists(m_dir.File("profile/output/skip.icc")));
  EXPECT_FALSE(fs::exists(m_dir.File("readme.txt")));
  const std::string clr = m_dir.File("clr/temp.clr"), icm = m_dir.File("profile/output/out.icm");
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Pkg added.", "M1 added.", clr + " added.",
                                               "Changed Printer Name in temp.clr from Other to Pkg .",
                                               icm + " added.", "Pkg M1 has been installed on your computer ."}));
  EXPECT_EQ(m_package.GetStatusText(), m_lines.back());
}

TEST_F(PrinterPackageTest, AColourFileOfThePackagesPrinterInAnotherCaseStaysByteForByte)
{
  // Line ends, the space before the channel count and the short numbers all differ from what a
  // rewrite produces, so the byte comparison would catch one even if the name came out the same.
  const std::string clr = "Ver2\r\npKG 1\r\nD\r\nK y n\r\n95 0 0\r\n1\r\n1.5\r\n1 1.2 50 0 0\r\n";
  ASSERT_EQ(m_package.Install(Pack({{"k.clr", clr}}), FALSE, FALSE), PackageResult::Done);
  EXPECT_EQ(ReadText(m_dir.File("clr/k.clr")), clr);
  for (const std::string& line : m_lines)
    EXPECT_EQ(line.find("Changed"), std::string::npos) << line;
}

TEST_F(PrinterPackageTest, ResetDeletesEveryProfileButDefaultCmykAndEveryColourFileFirst)
{
  WriteText("PrinterList.txt", "1\nOld\n");
  WriteText("profile/output/DefaultCMYK.icm", "keep");
  WriteText("profile/output/old.ICM", "x");
  WriteText("profile/output/old.icc", "x");
  WriteText("profile/output/notes.txt", "x");
  WriteText("clr/old.clr", "x");
  WriteText("clr/out.clr", "before");
  // Asks before overwriting although no question handler is set: out.clr is already gone through
  // the reset when its turn comes, so no question arises.
  ASSERT_EQ(m_package.Install(Pack({{"out.clr", Ver3Clr("Pkg")}}), TRUE, TRUE), PackageResult::Done);

  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "2\nPkg\nEpson_Stylus_Photo_750\n");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Tree())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Pkg.pmg", "PrinterList.txt", "clr", "clr/out.clr", "profile",
                                             "profile/output", "profile/output/DefaultCMYK.icm",
                                             "profile/output/notes.txt"}));
  EXPECT_EQ(ReadText(m_dir.File("clr/out.clr")), Ver3Clr("Pkg")); // deleted first, so not asked about
  // The deletions follow the two lines "Pkg added." and "M1 added.", hence index 2. Their order is
  // fixed, with .ICM before .icc.
  EXPECT_EQ(m_lines[2], m_dir.File("profile/output/old.ICM") + " deleted.");
  EXPECT_EQ(m_lines[3], m_dir.File("profile/output/old.icc") + " deleted.");
}

TEST_F(PrinterPackageTest, EachOverwriteAnswerDecidesForItsFiles)
{
  using A = OverwriteAnswer;
  const std::string pkg = Pack({{"a.icm", "newA"}, {"b.icm", "newB"}, {"c.icm", "newC"}});
  // In installed, a dot marks a file that keeps its old body. With No then YesToAll the result is
  // ".bc" after 2 questions: a stays, b is replaced by its answer, and c is replaced without being
  // asked about.
  struct Case
  {
    std::vector<A> answers;
    std::string installed; // which of a, b, c are new
    std::size_t asked;
  } cases[] = {
    {{A::Yes, A::No, A::Yes}, "a.c", 3},
    {{A::No, A::YesToAll}, ".bc", 2},
    {{A::NoToAll}, "...", 1},
    {{A::YesToAll}, "abc", 1},
    // Closing the question is No, whatever was answered before.
    {{A::Yes, A::Closed, A::Closed}, "a..", 3},
  };
  for (const Case& c : cases)
  {
    // Put back in every round, since the round before may have replaced some of the files.
    for (const char* name : {"a", "b", "c"})
      WriteText(std::string("profile/output/") + name + ".icm", "old");
    std::size_t asked = 0;
    // Set anew in each round because it refers to that round's counter and case. The counter also
    // picks the expected file, which works because questions come in package order and stop after
    // an answer for all. A question too many makes at() throw.
    m_package.SetQuestionHandler([&](const std::string& destination) {
      EXPECT_EQ(destination, m_dir.File(std::string("profile/output/") + "abc"[asked] + ".icm"));
      return c.answers.at(asked++);
    });
    SCOPED_TRACE(c.installed);
    ASSERT_EQ(m_package.Install(pkg, FALSE, TRUE), PackageResult::Done);
    EXPECT_EQ(asked, c.asked);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ReadText(m_dir.File(std::string("profile/output/") + "abc"[i] + ".icm")),
                c.installed[static_cast<std::size_t>(i)] == '.' ? "old" : std::string("new") + "ABC"[i]);
  }
}

// Files are written several at a time and committed in package order: with
// more of them than are under way at once, each line stands where one file at
// a time puts it, a name packed twice ends with its later body, and no
// temporary is left behind.
TEST_F(PrinterPackageTest, ManyFilesInstallInPackageOrderWithoutTemporaries)
{
  std::vector<std::string> names, bodies;
  for (int i = 0; i < 70; ++i)
  {
    // Every ninth file from p4 on is a .clr, eight of the 70, so both destination folders are
    // mixed in the sequence. p3 is an .icm, and the second p3.icm added below makes 71 entries.
    names.push_back("p" + std::to_string(i) + (i % 9 == 4 ? ".clr" : ".icm"));
    bodies.push_back(i % 9 == 4 ? Ver3Clr("Pkg") : "body" + std::to_string(i));
  }
  names.push_back("p3.icm");
  bodies.push_back("again");
  std::vector<std::string> lines = {"001", "Pkg", "M1", "libM1.so", "2", std::to_string(names.size())};
  lines.insert(lines.end(), names.begin(), names.end());
  ASSERT_EQ(m_package.Install(Put("many.pkg", HandPackage(lines, bodies)), FALSE, FALSE), PackageResult::Done);
  std::vector<std::string> expected = {"Pkg added.", "M1 added."};
  // p3.icm is expected twice in the log, both times as added, because overwriting without a
  // question is logged like a first write.
  for (const std::string& name : names)
    expected.push_back(m_dir.File((name.ends_with(".clr") ? "clr/" : "profile/output/") + name) + " added.");
  expected.push_back("Pkg M1 has been installed on your computer .");
  EXPECT_EQ(m_lines, expected);
  const auto tree = Tree();
  EXPECT_EQ(tree.at("profile/output/p3.icm"), "again");
  EXPECT_EQ(tree.at("profile/output/p69.icm"), "body69");
  EXPECT_EQ(tree.at("clr/p4.clr"), Ver3Clr("Pkg"));
  for (const auto& [path, bytes] : tree)
    EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
}

TEST_F(PrinterPackageTest, ADestinationThatCannotBeWrittenIsLoggedWithoutTheSuccessLines)
{
  // With a plain file in place of the folder, nothing can be created below profile/output, while
  // clr stays usable. The install goes on after the failure: k.clr is still added, and only the
  // closing line is left out.
  fs::remove_all(m_dir.File("profile"));
  WriteText("profile", "a file where the folder should be");
  EXPECT_EQ(m_package.Install(Pack({{"out.icm", "ICM"}, {"k.clr", Ver3Clr("Pkg")}}), FALSE, FALSE),
            PackageResult::WriteFailed);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Pkg added.", "M1 added.",
                                               m_dir.File("profile/output/out.icm") + " could not be written.",
                                               m_dir.File("clr/k.clr") + " added."}));
}

TEST_F(PrinterPackageTest, HostilePackagesChangeNothing)
{
  // Gives a reset something to delete or replace: a list, a model file, a colour file and a
  // profile. The packages below are installed with reset on, so an unchanged tree shows that a
  // package is checked in full before the reset starts.
  WriteText("PrinterList.txt", "1\nOld\n");
  WriteText("Old.pmg", "1\nM\tlib.so\t4\n");
  WriteText("clr/old.clr", Ver3Clr("Old"));
  WriteText("profile/output/old.icm", "x");
  const std::string longName(300, 'n');
  const std::string clr = Ver3Clr("Other");
  // Builds the text lines with a file count that matches the names, so each case differs from a
  // readable package only in what its label says.
  auto pkg = [](const std::string& printer, const std::string& library, const std::string& channels,
                const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"001", printer, "M1", library, channels, std::to_string(names.size())};
    lines.insert(lines.end(), names.begin(), names.end());
    return lines;
  };
  // A size of 10 for the one-byte body is less than the whole file but more than lies between the
  // text and the size table. In the two .clr cases a good file comes first, so writing files as
  // they are read would leave a trace. The huge count replaces the 2 that opens the first
  // channel's block.
  struct Case
  {
    const char* what;
    std::string bytes;
  } cases[] = {
    {"printer ..", HandPackage(pkg("..", "lib.so", "2", {"a.icm"}), {"A"})},
    {"printer with /", HandPackage(pkg("a/b", "lib.so", "2", {"a.icm"}), {"A"})},
    {"absolute library", HandPackage(pkg("Pkg", "/usr/lib/libc.so.6", "2", {"a.icm"}), {"A"})},
    {"file name leading out", HandPackage(pkg("Pkg", "lib.so", "2", {"../../a.icm"}), {"A"})},
    {"no file name", HandPackage(pkg("Pkg", "lib.so", "2", {""}), {"A"})},
    {"300-character token", HandPackage(pkg(longName, "lib.so", "2", {"a.icm"}), {"A"})},
    {"0 channels", HandPackage(pkg("Pkg", "lib.so", "0", {"a.icm"}), {"A"})},
    {"11 channels", HandPackage(pkg("Pkg", "lib.so", "11", {"a.icm"}), {"A"})},
    {"size past the file", HandPackage(pkg("Pkg", "lib.so", "2", {"a.icm"}), {"A"}, {1000})},
    {"size into the text part", HandPackage(pkg("Pkg", "lib.so", "2", {"a.icm"}), {"A"}, {10})},
    {"count past the file", HandPackage({"001", "Pkg", "M1", "lib.so", "2", "2000000000", "a.icm"}, {"A"})},
    {"huge .clr step count", HandPackage(pkg("Pkg", "lib.so", "2", {"a.icm", "k.clr"}),
                                         {"A", clr.substr(0, clr.find("\n2\n")) + "\n99999999\n"})},
    {"damaged second .clr", HandPackage(pkg("Pkg", "lib.so", "2", {"k.clr", "l.clr"}),
                                        {clr, clr.substr(0, clr.size() / 2)})},
    {"empty file", ""},
  };
  // Taken once for all cases, so a change made by one of them would also show in those after it.
  const auto before = Tree();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(m_package.Install(Put("h.pkg", c.bytes), TRUE, FALSE), PackageResult::ReadError);
    EXPECT_EQ(Tree(), before);
    EXPECT_TRUE(m_lines.empty());
  }
  EXPECT_EQ(m_package.Install(m_src.File("missing.pkg"), TRUE, FALSE), PackageResult::ReadError);
  EXPECT_EQ(Tree(), before);
}

TEST_F(PrinterPackageTest, AnyVersionTokenAndAnEmptyFileListInstall)
{
  // With no bodies there is no size table either, and the package ends right after the count line.
  const std::string bytes = HandPackage({"999", "Pkg", "M1", "lib.so", "3", "0"}, {});
  EXPECT_EQ(m_package.Install(Put("h.pkg", bytes), FALSE, FALSE), PackageResult::Done);
  // The result is Done, but without files the closing "has been installed" line is not logged.
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Pkg added.", "M1 added."}));
  EXPECT_EQ(ReadText(m_dir.File("Pkg.pmg")), "1\nM1\tlib.so\t3\n");
}

} // namespace
