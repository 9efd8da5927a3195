// PostScript, EPS and PDF import end to end with the installed interpreter
// library; the interpreter's command line renders the oracle images.
#include "fileio/PostScript.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "tests/fileio/DscTestSupport.h"
#include "tests/support/CommaLocale.h"

#include <fstream>
#include <sstream>

namespace {

// The import under test goes through the interpreter library, while this program makes the
// reference renderings and the PDF inputs, so a test that needs either skips when it is absent.
const char* const GS = "/usr/bin/gs";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a caller loads it. Binary mode keeps the line ends as given.
void WriteText(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

// A binary PPM (P6) as width, height and RGB bytes.
struct Ppm
{
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// A file that cannot be opened leaves width and height at 0 and rgb empty, so callers assert the
// size before they compare pixels.
Ppm ReadPpm(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  Ppm p;
  std::string magic;
  // Read just to step over it: the pixel read below takes one byte per sample.
  int maxval = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') // comment lines of the writer
  {
    std::string comment;
    std::getline(in, comment);
  }
  in >> p.width >> p.height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with
  // std::ws here would also swallow leading pixel bytes such as 0x20 or 0x0A and shift the whole
  // picture.
  in.get();
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return p;
}

// The image's pixels as RGB rows, top row first.
std::vector<std::uint8_t> ImageRgb(CTiledImage& img, int firstRow, int rows)
{
  std::vector<std::uint8_t> out;
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * 3 + 8);
  for (int y = firstRow; y < firstRow + rows; ++y)
  {
    img.GetRow(0, y, img.m_nWidth, row.data(), 0xFFFFFF);
    for (int x = 0; x < img.m_nWidth; ++x)
    {
      // GetRow delivers blue, green, red; the PPM holds red, green, blue, so the three bytes are
      // turned round to make the two buffers comparable.
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
  }
  return out;
}

// The colour at the middle of row y of the image, as 0xRRGGBB.
unsigned MiddleColour(CTiledImage& img, int y)
{
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * 3 + 8);
  img.GetRow(0, y, img.m_nWidth, row.data(), 0xFFFFFF);
  int x = img.m_nWidth / 2;
  return (unsigned(row[x * 3 + 2]) << 16) | (unsigned(row[x * 3 + 1]) << 8) | row[x * 3];
}

// A DSC document of pages, page k filled with its own colour over the whole
// 100 x 50 point page.
const unsigned kPageColour[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
// The pages call fillpage, which is defined in the prolog alone, so a page picked out of the
// document renders only if the prolog is kept with it.
std::string MultiPageDocument(int pages)
{
  std::ostringstream s;
  s << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%Pages: " << pages << "\n%%EndComments\n"
    << "%%BeginProlog\n/fillpage { setrgbcolor 0 0 100 50 rectfill } def\n%%EndProlog\n";
  for (int k = 1; k <= pages; ++k)
  {
    // The four colours repeat: page 5 is red again, like page 1.
    unsigned c = kPageColour[(k - 1) % 4];
    // Integer division turns a colour byte into 0 or 1: 0xFF0000 becomes "1 0 0". The colour table
    // must therefore hold nothing but 00 and FF components, or the page would not match its entry.
    s << "%%Page: " << k << " " << k << "\n" << ((c >> 16) & 255) / 255 << " " << ((c >> 8) & 255) / 255 << " "
      << (c & 255) / 255 << " fillpage showpage\n";
  }
  s << "%%Trailer\n%%EOF\n";
  return s.str();
}

// Shares the load helper, the interpreter call and the prompt hooks among the tests. The hooks are
// process-wide state, so they are set before and cleared after a test.
class PostScriptImportTest : public DscTest
{
protected:
  void SetUp() override
  {
    DscTest::SetUp();
    PostScriptPrompts prompts;
    // Alpha bits of 1 switch antialiasing off, so edges are hard and a rendering can be compared
    // with the oracle byte for byte.
    prompts.adjustOptions = [](PostScriptOptions* o) { o->alpha_text = o->alpha_graphics = 1; };
    SetPostScriptPrompts(prompts);
  }
  void TearDown() override
  {
    // Tests install lambdas that capture their own local variables by reference; a hook left in
    // place would outlive them.
    SetPostScriptPrompts({});
    DscTest::TearDown();
  }
  // Loads path through the format dispatch; the exception text, or "" on success.
  std::string Load(const std::string& path, CTiledImage* img, bool job = false)
  {
    // A new object for each load, so no option or size carries over from an earlier one.
    CImageFile file;
    IMAGELOADOPTIONS options;
    options.bJobImageLoad = job ? TRUE : FALSE;
    file.SetLoadOptions(options);
    try
    {
      file.LoadPostScript(path.c_str(), img);
      // Copied out because file ends with this call. A failed load skips these lines and keeps the
      // sizes of the last success.
      m_dImportWidth = file.m_dImportWidth;
      m_dImportHeight = file.m_dImportHeight;
      return "";
    }
    catch (const CException& e)
    {
      return e.GetErrorMessage();
    }
  }
  // A non-zero exit status is recorded with the command line but does not stop the test; the
  // caller finds the output file missing or wrong in its own assertions. File names in args must
  // already be quoted for the shell.
  std::string Gs(const std::string& args)
  {
    std::string cmd = std::string(GS) + " -q -dSAFER -dNOPAUSE -dBATCH " + args + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return cmd;
  }

  // Page size in centimetres from the last successful Load.
  double m_dImportWidth = 0, m_dImportHeight = 0;
};

// The box is 200 x 300 points and starts at 100,100 instead of the origin, so an import that
// ignores the offset shows the wrong part. The first rectangle fills the box exactly; triangle and
// text lie on top of it.
const char kEps[] = "%!PS-Adobe-3.0 EPSF-3.0\n"
                    "%%BoundingBox: 100 100 300 400\n"
                    "%%EndComments\n"
                    "0.2 0.4 0.8 setrgbcolor 100 100 200 300 rectfill\n"
                    "1 0 0 setrgbcolor 150 150 moveto 280 390 lineto 120 380 lineto closepath fill\n"
                    "0 setgray /Helvetica findfont 30 scalefont setfont 110 200 moveto (Orvo) show\n"
                    "showpage\n";

TEST_F(PostScriptImportTest, EpsImportsOnItsBoundingBoxLikeTheInterpreterCrops)
{
  SKIP_WITHOUT(GS);
  WriteText(File("box.eps"), kEps);
  CTiledImage img;
  ASSERT_EQ(Load(File("box.eps"), &img), "");
  EXPECT_EQ(img.m_nWidth, 200);
  EXPECT_EQ(img.m_nHeight, 300);
  // At 72 dpi one point is one pixel, hence 200 x 300 for the box.
  EXPECT_EQ(img.m_nDpi, 72);
  EXPECT_EQ(img.m_nBits, 24);
  // Resolution and alpha bits repeat what the import uses under the fixture's hook; with other
  // values the exact comparison below would fail along the edges.
  Gs("-dEPSCrop -r72 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 -sDEVICE=ppmraw -sOutputFile=" + Q(File("box.ppm")) +
     " " + Q(File("box.eps")));
  Ppm oracle = ReadPpm(File("box.ppm"));
  ASSERT_EQ(oracle.width, 200);
  ASSERT_EQ(oracle.height, 300);
  EXPECT_EQ(MaxDifference(ImageRgb(img, 0, 300), oracle.rgb), 0);
}

TEST_F(PostScriptImportTest, EpsWithoutShowpageStillYieldsItsPage)
{
  SKIP_WITHOUT(GS);
  std::string eps = kEps;
  // Cuts from showpage to the end of the text, leaving the drawing commands intact.
  eps.erase(eps.find("showpage"));
  WriteText(File("noshow.eps"), eps);
  CTiledImage img;
  ASSERT_EQ(Load(File("noshow.eps"), &img), "");
  EXPECT_EQ(img.m_nWidth, 200);
  // Row 290 is about 10 points above the lower edge, below the triangle and the text, so the
  // background shows: 0.2, 0.4 and 0.8 of 255 are 0x33, 0x66 and 0xCC.
  EXPECT_EQ(MiddleColour(img, 290), 0x3366CCu);
}

TEST_F(PostScriptImportTest, DesignModeStacksThePagesTopToBottom)
{
  SKIP_WITHOUT(GS);
  WriteText(File("three.ps"), MultiPageDocument(3));
  CTiledImage img;
  ASSERT_EQ(Load(File("three.ps"), &img), "");
  // The document's bounding box gives the page size, 100 x 50 points.
  ASSERT_EQ(img.m_nWidth, 100);
  // Rows 25, 75 and 125, the middles of the three stacked pages, are sampled next.
  ASSERT_EQ(img.m_nHeight, 3 * 50);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(MiddleColour(img, k * 50 + 25), kPageColour[k]) << "page " << k + 1;
}

TEST_F(PostScriptImportTest, JobModeRendersTheChosenPagesInTheirOrder)
{
  SKIP_WITHOUT(GS);
  WriteText(File("three.ps"), MultiPageDocument(3));
  // These prompts replace the fixture's, including its antialiasing setting. That does not matter
  // here, as the pages are flat colours sampled in their middle.
  PostScriptPrompts prompts;
  int askedPages = 0;
  prompts.pages = [&](int count, bool* all, std::string* list) {
    askedPages = count;
    *all = false;
    *list = "3,1";
    return true;
  };
  SetPostScriptPrompts(prompts);
  std::vector<int> chosen;
  int count = 0;
  std::vector<std::shared_ptr<CTiledImage>> pages;
  // Takes the addresses of the three locals above, which are declared first so that they are
  // destroyed after it.
  CPostScriptJobTarget target(&chosen, &count, &pages);
  CTiledImage img;
  ASSERT_EQ(Load(File("three.ps"), &img, true), "");
  EXPECT_EQ(askedPages, 3);
  EXPECT_EQ(chosen, (std::vector<int>{3, 1}));
  EXPECT_EQ(count, 2);
  // The first chosen page goes to the image passed to Load and the others go to this list, so two
  // chosen pages leave one entry.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(MiddleColour(img, 25), kPageColour[2]) << "page 3 in the target image";
  EXPECT_EQ(MiddleColour(*pages[0], 25), kPageColour[0]) << "page 1 in the first page image";
  // The page size of the document, in centimetres.
  EXPECT_NEAR(m_dImportWidth, 100 * 2.54 / 72, 1e-9);
  EXPECT_NEAR(m_dImportHeight, 50 * 2.54 / 72, 1e-9);
}

TEST_F(PostScriptImportTest, PdfImportsWithTheSizeOfItsRenderedPage)
{
  SKIP_WITHOUT(GS);
  // Page one is green and page two red, so the colour check at the end tells which page was
  // imported.
  WriteText(File("src.ps"), "%!PS\n<< /PageSize [300 200] >> setpagedevice 0 1 0 setrgbcolor 0 0 300 200 rectfill "
                            "showpage 1 0 0 setrgbcolor 0 0 300 200 rectfill showpage\n");
  Gs("-sDEVICE=pdfwrite -sOutputFile=" + Q(File("doc.pdf")) + " " + Q(File("src.ps")));
  CTiledImage img;
  ASSERT_EQ(Load(File("doc.pdf"), &img, true), "");
  // 300 points are 10.58 cm. The tolerance of 0.05 cm, about 1.4 points, leaves room for a size
  // derived from whole rendered pixels.
  EXPECT_NEAR(m_dImportWidth, 300 * 2.54 / 72, 0.05);
  EXPECT_NEAR(m_dImportHeight, 200 * 2.54 / 72, 0.05);
  EXPECT_EQ(MiddleColour(img, img.m_nHeight / 2), 0x00FF00u) << "the first page";
}

TEST_F(PostScriptImportTest, AFileNameWithParenthesesAndBlanksImports)
{
  SKIP_WITHOUT(GS);
  WriteText(File("src.ps"), "%!PS\n0 0 1 setrgbcolor 0 0 612 792 rectfill showpage\n");
  // Blank, backslash and an unbalanced closing parenthesis in one name: the last two have a
  // meaning inside a PostScript string and would end or change it if passed on unescaped.
  const std::string name = File("odd (name) \\ ).pdf");
  Gs("-sDEVICE=pdfwrite -sOutputFile=" + Q(name) + " " + Q(File("src.ps")));
  CTiledImage img;
  ASSERT_EQ(Load(name, &img), "") << ::testing::PrintToString(m_messages);
  EXPECT_EQ(MiddleColour(img, img.m_nHeight / 2), 0x0000FFu);
  // A name with pattern characters is read from a private copy.
  const std::string pattern = File("any*?.pdf");
  std::filesystem::copy_file(name, pattern);
  CTiledImage copied;
  ASSERT_EQ(Load(pattern, &copied), "");
  EXPECT_EQ(MiddleColour(copied, copied.m_nHeight / 2), 0x0000FFu);
  // The private copy must be gone once the load returns.
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp")));
  // Its name opens no other file: a PostScript file of that kind of name
  // still cannot read its neighbour.
  const std::string neighbour = File("odd (name).txt");
  WriteText(neighbour, "x\n");
  const std::string reader = File("odd (name) (x).ps");
  // The name is escaped so that the program is valid PostScript, and the neighbour exists, so the
  // load can fail only because the read is refused. Were it allowed, the rectangle would give an
  // image.
  WriteText(reader, "%!PS\n(" + EscapePostScriptString(neighbour) + ") (r) file pop 0 0 9 9 rectfill showpage\n");
  CTiledImage other;
  EXPECT_EQ(Load(reader, &other), "Open File Failed");
}

// Documents that try to reach beyond themselves: the interpreter refuses,
// and the import reports an error instead of an image.
TEST_F(PostScriptImportTest, HostileDocumentsFailInsideTheInterpreter)
{
  SKIP_WITHOUT(GS);
  const std::string secret = File("secret.txt");
  WriteText(secret, "secret\n");
  const std::string written = File("written.txt");
  const struct
  {
    const char* name;
    std::string body;
  } cases[] = {
    {"read passwd", "(/etc/passwd) (r) file 100 string readstring pop pop\n"},
    {"read a neighbour", "(" + secret + ") (r) file 10 string readstring pop pop\n"},
    {"write a file", "(" + written + ") (w) file (x) writestring\n"},
    {"delete a file", "(" + secret + ") deletefile\n"},
    {"run a command", "(%pipe%touch " + written + ") (w) file closefile\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Drawing follows the forbidden operation, so an interpreter that let it through would go on
    // to produce a page and Load would return "".
    WriteText(File("hostile.ps"), "%!PS\n" + c.body + "0 0 100 100 rectfill showpage\n");
    CTiledImage img;
    m_messages.clear();
    EXPECT_EQ(Load(File("hostile.ps"), &img), "Open File Failed");
    // The error text alone would not show that nothing happened first, so the files are checked
    // for side effects too.
    EXPECT_FALSE(FileExists(written));
    EXPECT_TRUE(FileExists(secret));
  }
}

TEST_F(PostScriptImportTest, ADocumentThatRendersNothingIsAnError)
{
  SKIP_WITHOUT(GS);
  const struct
  {
    const char* name;
    const char* body;
  } cases[] = {
    {"syntax error", "%!PS\n/x { \n"},
    {"undefined operator", "%!PS\nnosuchoperator showpage\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteText(File("nothing.ps"), c.body);
    CTiledImage img;
    EXPECT_EQ(Load(File("nothing.ps"), &img), "Open File Failed");
  }
  CTiledImage img;
  // For an absent file some error is enough; its wording is not fixed here.
  EXPECT_NE(Load(File("missing.ps"), &img), "");
}

TEST_F(PostScriptImportTest, CancelInThePagesDialogLeavesNoImportStateBehind)
{
  SKIP_WITHOUT(GS);
  const std::string plain = MultiPageDocument(3);
  WriteText(File("three.ps"), plain);
  ASSERT_EQ(std::system(("gzip -c " + Q(File("three.ps")) + " > " + Q(File("three.ps.gz"))).c_str()), 0);
  // The name now says PostScript while the content is a gzip stream, so the import has to notice
  // the compression itself and expand it to a temporary file.
  std::filesystem::rename(File("three.ps.gz"), File("zipped.ps"));
  PostScriptPrompts prompts;
  // Returning false stands for the user pressing Cancel.
  prompts.pages = [](int, bool*, std::string*) { return false; };
  SetPostScriptPrompts(prompts);
  std::vector<int> chosen;
  int count = 0;
  std::vector<std::shared_ptr<CTiledImage>> pages;
  CPostScriptJobTarget target(&chosen, &count, &pages);
  CTiledImage img;
  EXPECT_EQ(Load(File("zipped.ps"), &img, true), "User Cancel Import");
  // A flag still set after the cancel would make later code believe an import is running.
  EXPECT_FALSE(g_bPostScriptImport);
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp"))) << "the expanded copy is deleted";
  // The next import works.
  SetPostScriptPrompts({});
  CTiledImage again;
  EXPECT_EQ(Load(File("zipped.ps"), &again), "");
  // Loaded without the job flag, so the three pages are stacked again: 3 x 50 rows.
  EXPECT_EQ(again.m_nHeight, 3 * 50);
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp")));
}

TEST_F(PostScriptImportTest, ResultDoesNotDependOnTheDesktopLocale)
{
  SKIP_WITHOUT(GS);
  WriteText(File("box.eps"), kEps);
  CTiledImage before;
  ASSERT_EQ(Load(File("box.eps"), &before), "");
  CTiledImage after;
  std::string r;
  {
    // Under such a locale a formatted 0.5 becomes "0,5", which PostScript does not read as that
    // number. The block limits the locale to the load; r is declared outside so that it can be
    // checked afterwards.
    CCommaLocale comma;
    REQUIRE_COMMA_LOCALE(comma);
    r = Load(File("box.eps"), &after);
  }
  ASSERT_EQ(r, "");
  EXPECT_EQ(after.m_nWidth, 200);
  EXPECT_EQ(MaxDifference(ImageRgb(after, 0, 300), ImageRgb(before, 0, 300)), 0);
}


// A page rendered for a print: the one page at the resolution asked, with no
// dialog, and a failure's message comes back as the exception's text instead
// of reaching the program's message boxes (the print renders off the
// user-interface thread).
TEST_F(PostScriptImportTest, APageRenderedForAPrintAsksAndShowsNothing)
{
  WriteText(File("three.ps"), MultiPageDocument(3));
  PostScriptPrompts prompts;
  // Throws if the dialog hook is reached, so a question to the user cannot pass unnoticed.
  prompts.pages = [](int, bool*, std::string*) -> bool { throw std::logic_error("asked"); };
  SetPostScriptPrompts(prompts);
  CTiledImage img;
  // Page 2 at 144 dpi across and 72 dpi down: 100 points give 200 pixels, 50 points give 50.
  // Unequal values show up a swap of the two resolutions.
  RenderPostScriptPage(File("three.ps"), 2, 144, 72, &img);
  EXPECT_EQ(img.m_nWidth, 200);
  EXPECT_EQ(img.m_nHeight, 50);
  EXPECT_EQ(MiddleColour(img, 25), kPageColour[1]);
  EXPECT_FALSE(g_bPostScriptImport);

  WriteText(File("broken.ps"), "%!PS\n/x 1 def\nundefinedoperator\nshowpage\n");
  try
  {
    RenderPostScriptPage(File("broken.ps"), 1, 72, 72, &img);
    // Without this line a rendering that throws nothing would pass the test.
    ADD_FAILURE() << "a broken document rendered";
  }
  catch (const CMessageException& e)
  {
    EXPECT_EQ(e.m_strMessage, "File Error! Can't open the file.");
  }
  // The document has three pages, so page 4 is a rendering failure, while an absent file is
  // reported by a different exception type.
  EXPECT_THROW(RenderPostScriptPage(File("three.ps"), 4, 72, 72, &img), CMessageException);
  EXPECT_THROW(RenderPostScriptPage(File("absent.ps"), 1, 72, 72, &img), CFileException);
  // Checked last, so that it covers the failures above as well: none of them reached the message
  // boxes.
  EXPECT_EQ(m_messages, std::vector<std::string>{});
}

} // namespace
