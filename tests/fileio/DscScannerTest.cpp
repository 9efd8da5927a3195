// The document structuring comment scanner on synthetic files, and the
// display device's formats.
#include "fileio/DscScanner.h"
#include "fileio/GhostscriptFormat.h"
#include "fileio/GhostscriptLibrary.h"
#include "fileio/PostScript.h"
#include "fileio/PostScriptCommands.h"
#include "tests/fileio/DscTestSupport.h"
#include "tests/support/CommaLocale.h"

#include <fstream>

namespace {

// Checks the document comment scanner, document opening, the display device's pixel formats and
// the PostScript text built for the interpreter. The scanner tests pass literal documents through
// this helper and compare the byte offsets it reports with the text they came from, so one changed
// character in a literal moves every later offset. The opening tests write real files and read the
// messages the fixture collected. The format and command tests call plain functions on tables of
// inputs and expected results, where a new case is a new row.
std::unique_ptr<DscInfo> Scan(const std::string& text) { return DscScanBuffer(text.data(), text.size()); }

// The text of a byte range of the scanned data.
std::string Range(const std::string& text, std::int64_t begin, std::int64_t end)
{
  // The end offset is exclusive and substr takes a length, hence the subtraction. A begin beyond
  // the text makes substr throw, which fails the test.
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// The third label holds escaped parentheses, and each section starts with its own marker line, so
// a wrong boundary shows up as text missing from one range or added to the next.
const char kThreePages[] = "%!PS-Adobe-3.0\n"
                           "%%Pages: 3\n"
                           "%%EndComments\n"
                           "%%BeginProlog\n/p {showpage} def\n%%EndProlog\n"
                           "%%BeginSetup\n1 setlinewidth\n%%EndSetup\n"
                           "%%Page: one 1\nA p\n"
                           "%%Page: two 2\nB p\n"
                           "%%Page: (three \\(3\\)) 3\nC p\n"
                           "%%Trailer\n%%EOF\n";

TEST(DscScannerTest, SectionsOfAStructuredDocumentAreContiguousByteRanges)
{
  // A std::string copy is needed because the offsets are checked both by cutting ranges and
  // against the total size.
  const std::string text = kThreePages;
  auto dsc = Scan(text);
  ASSERT_TRUE(dsc);
  EXPECT_FALSE(dsc->epsf);
  EXPECT_EQ(dsc->page_pages, 3);
  ASSERT_EQ(dsc->page_count(), 3);
  // A section runs from the first byte of its marker line through the line end of its last line.
  // Here the comments take 15 + 11 + 14 bytes, so they cover offsets 0 to 40 and the prolog begins
  // at 40.
  EXPECT_EQ(Range(text, dsc->begincomments, dsc->endcomments), "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n");
  EXPECT_EQ(Range(text, dsc->beginprolog, dsc->endprolog), "%%BeginProlog\n/p {showpage} def\n%%EndProlog\n");
  EXPECT_EQ(Range(text, dsc->beginsetup, dsc->endsetup), "%%BeginSetup\n1 setlinewidth\n%%EndSetup\n");
  EXPECT_EQ(Range(text, dsc->page[0].begin, dsc->page[0].end), "%%Page: one 1\nA p\n");
  EXPECT_EQ(Range(text, dsc->page[2].begin, dsc->page[2].end), "%%Page: (three \\(3\\)) 3\nC p\n");
  // The label loses its outer parentheses and the backslashes, while the byte range checked above
  // keeps the line exactly as written.
  EXPECT_EQ(dsc->page[2].label, "three (3)");
  EXPECT_EQ(dsc->page[2].ordinal, 3);
  EXPECT_EQ(Range(text, dsc->begintrailer, dsc->endtrailer), "%%Trailer\n%%EOF\n");
  // Every byte belongs to exactly one section, in order.
  EXPECT_EQ(dsc->endcomments, dsc->beginprolog);
  EXPECT_EQ(dsc->endsetup, dsc->page[0].begin);
  EXPECT_EQ(dsc->page[2].end, dsc->begintrailer);
  EXPECT_EQ(dsc->endtrailer, static_cast<std::int64_t>(text.size()));
}

TEST(DscScannerTest, LineEndsOfEveryKindAndPiecesOfAnySizeGiveTheSameSections)
{
  std::string crlf, cr;
  for (char c : std::string(kThreePages))
  {
    // CR LF adds a byte per line and CR alone adds none. The comments section of three lines
    // therefore ends at 43 in one text and at 40 in the other, which is why the pieces below are
    // compared with a whole scan of the same text and not with fixed offsets.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string& text : {crlf, cr})
  {
    auto whole = Scan(text);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->page_count(), 3);
    // The same data in pieces that split CR LF pairs and lines.
    for (std::size_t piece : {1u, 2u, 7u, 33u})
    {
      // The scanner is given the total size first, then the pieces in order, and Finish before any
      // result is read. With pieces of one byte every CR LF pair is split between two calls, so
      // the line state has to survive from call to call. The last piece is cut to what remains.
      DscInfo info(static_cast<std::int64_t>(text.size()));
      for (std::size_t at = 0; at < text.size(); at += piece)
        ASSERT_EQ(info.ScanData(text.data() + at, std::min(piece, text.size() - at)), 0);
      info.Finish();
      ASSERT_EQ(info.page_count(), 3) << piece;
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_EQ(info.page[k].begin, whole->page[k].begin) << piece;
        EXPECT_EQ(info.page[k].end, whole->page[k].end) << piece;
      }
      EXPECT_EQ(info.endprolog, whole->endprolog);
    }
  }
}

TEST(DscScannerTest, HeaderValues)
{
  const struct
  {
    const char* name;
    const char* text;
    // Empty means that the scan must end without a box, which differs from a box of zeros.
    std::optional<DscBox> bbox;
    int order;
    int orientation;
    // Being EPS takes more than the first line: the rows below expect true only with EPSF in that
    // line, a bounding box, and no second page.
    bool epsf;
  } cases[] = {
    {"EPS with a box and no pages", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n1 2 moveto\n",
     DscBox{0, 0, 100, 50}, DSC_ORDER_NONE, DSC_ORIENT_NONE, true},
    {"(atend) box filled by the trailer",
     "%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n%%EndComments\n%%Page: 1 1\nx\n%%Trailer\n%%BoundingBox: 1 2 3 4\n",
     DscBox{1, 2, 3, 4}, DSC_ORDER_NONE, DSC_ORIENT_NONE, false},
    {"atend without parentheses", "%!PS-Adobe-3.0\n%%BoundingBox: atend\n%%Trailer\n%%BoundingBox: 5 6 7 8\n",
     DscBox{5, 6, 7, 8}, DSC_ORDER_NONE, DSC_ORIENT_NONE, false},
    {"real numbers leave no box", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612.5 792\n", std::nullopt, DSC_ORDER_NONE,
     DSC_ORIENT_NONE, false},
    {"the first header value stays", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n%%BoundingBox: 0 0 20 20\n",
     DscBox{0, 0, 10, 10}, DSC_ORDER_NONE, DSC_ORIENT_NONE, false},
    {"EPS without a box is not EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n", std::nullopt, DSC_ORDER_NONE,
     DSC_ORIENT_NONE, false},
    {"EPS with two pages is not EPS",
     "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n%%Page: 1 1\n%%Page: 2 2\n", DscBox{0, 0, 1, 1},
     DSC_ORDER_NONE, DSC_ORIENT_NONE, false},
    {"order and orientation", "%!PS-Adobe-3.0\n%%PageOrder: Descend\n%%Orientation: Landscape\n", std::nullopt,
     DSC_DESCEND, DSC_LANDSCAPE, false},
    {"order from the second %%Pages value", "%!PS-Adobe-3.0\n%%Pages: 2 -1\n", std::nullopt, DSC_DESCEND,
     DSC_ORIENT_NONE, false},
  };
  for (const auto& c : cases)
  {
    // Names the row in the message of a failure, since all rows share the same expectations.
    SCOPED_TRACE(c.name);
    auto dsc = Scan(c.text);
    ASSERT_TRUE(dsc);
    EXPECT_EQ(dsc->bbox, c.bbox);
    EXPECT_EQ(dsc->page_order, c.order);
    EXPECT_EQ(dsc->page_orientation, c.orientation);
    EXPECT_EQ(dsc->epsf, c.epsf);
  }
  EXPECT_FALSE(Scan("%!\nshowpage\n")) << "a first line other than %!PS-Adobe gives no comments";
  // Empty input gives a null result, not an empty DscInfo, so callers test the pointer before
  // using it.
  EXPECT_FALSE(Scan(""));
}

TEST(DscScannerTest, PagesInsideEmbeddedDocumentsAndSkippedDataAreNotPages)
{
  // Page 7 stands after the inner %%EndDocument but still inside inner.eps, so the scanner has to
  // count nesting depth. Data is skipped by its declared amount: two lines for the hex block, and
  // 13 bytes for each binary one, being the 11 characters of the %%Page line and two line feeds. A
  // count wrong by a line or more would expose a false page or swallow page 2.
  const std::string text = "%!PS-Adobe-3.0\n%%Page: 1 1\n"
                           "%%BeginDocument: inner.eps\n%!PS-Adobe-3.0\n%%Page: 9 9\n"
                           "%%BeginDocument: deeper.eps\n%%Page: 8 8\n%%EndDocument\n%%Page: 7 7\n%%EndDocument\n"
                           "%%BeginData: 2 Hex Lines\n%%Page: 6 6\n%%Page: 5 5\n"
                           "%%BeginData: 13 Binary Bytes\n%%Page: 4 4\n\n"
                           "%%BeginBinary: 13\n%%Page: 3 3\n\n"
                           "%%Page: 2 2\nshowpage\n";
  auto dsc = Scan(text);
  ASSERT_TRUE(dsc);
  ASSERT_EQ(dsc->page_count(), 2);
  EXPECT_EQ(dsc->page[0].ordinal, 1);
  EXPECT_EQ(dsc->page[1].ordinal, 2);
  // Page 1 keeps the embedded document and the data.
  EXPECT_EQ(dsc->page[0].end, dsc->page[1].begin);
}

TEST(DscScannerTest, AnEofFollowedByAnotherDocumentEndsTheScan)
{
  const std::string head = "%!PS-Adobe-3.0\n%%Page: 1 1\nshowpage\n";
  // The two comment lines take 15 + 12 = 27 bytes, so the padding brings the tail to 101, one byte
  // over the limit. The second scan below drops one byte to reach exactly 100, which still counts
  // as the same document.
  const std::string tail101 = "%!PS-Adobe-3.0\n%%Page: 2 2\n" + std::string(101 - 27, 'x');
  ASSERT_EQ(tail101.size(), 101u);
  auto ended = Scan(head + "%%EOF\n" + tail101);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->page_count(), 1) << "more than 100 bytes after %%EOF belong to another document";
  auto kept = Scan(head + "%%EOF\n" + tail101.substr(0, 100));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->page_count(), 2);
  auto lineEnd = Scan(head + "%%EOF\n");
  ASSERT_TRUE(lineEnd);
  // This document has no %%Trailer, so the last page runs to the end of the data, and the 6 added
  // are the bytes of %%EOF and its line feed.
  EXPECT_EQ(lineEnd->page.back().end, static_cast<std::int64_t>(head.size() + 6)) << "%%EOF stays in the last page";
}

TEST(DscScannerTest, MediaAndContinuationLines)
{
  // The empty parentheses count as the sixth value. A lone medium also becomes the page medium,
  // whereas the document with two media below leaves the page medium unset.
  auto one = Scan("%!PS-Adobe-3.0\n%%DocumentMedia: Plain 300 400 75 white ()\n%%EndComments\n");
  ASSERT_TRUE(one);
  ASSERT_TRUE(one->page_media);
  EXPECT_EQ(one->page_media->name, "Plain");
  EXPECT_EQ(one->page_media->width, 300);
  auto two = Scan("%!PS-Adobe-3.0\n%%DocumentMedia: A 1 2 3 c t\n%%+ B 4 5 6 c t\n%%+ C 7\n%%EndComments\n");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->media.size(), 2u) << "a medium needs all six values";
  EXPECT_EQ(two->media[1].name, "B");
  EXPECT_FALSE(two->page_media);
  // A paper size gives only a name, so width and height must come from the scanner's own knowledge
  // of a3, here written in lower case.
  auto known = Scan("%!PS-Adobe-3.0\n%%DocumentPaperSizes: a3\n%%EndComments\n");
  ASSERT_TRUE(known);
  ASSERT_EQ(known->media.size(), 1u);
  EXPECT_EQ(known->media[0].width, 842);
  EXPECT_EQ(known->media[0].height, 1190);
}

// Real numbers of the comments are PostScript's, with a decimal point,
// whatever the desktop's locale.
TEST(DscScannerTest, RealNumbersReadTheSameUnderACommaLocale)
{
  // Must exist before the scan and last to the end of the test. A conversion that follows the
  // locale would stop at the point and read 595.5 as 595.
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  auto dsc = Scan("%!PS-Adobe-3.0\n%%DocumentMedia: Plain 595.5 842.25 75.5 white ()\n"
                  "%%HiResBoundingBox: 0.5 1.25 100.75 50.5\n%%EndComments\n");
  ASSERT_TRUE(dsc);
  ASSERT_EQ(dsc->media.size(), 1u);
  EXPECT_FLOAT_EQ(dsc->media[0].width, 595.5f);
  EXPECT_FLOAT_EQ(dsc->media[0].height, 842.25f);
  EXPECT_FLOAT_EQ(dsc->media[0].weight, 75.5f);
  ASSERT_TRUE(dsc->hires_bbox);
  EXPECT_FLOAT_EQ(dsc->hires_bbox->llx, 0.5f);
  EXPECT_FLOAT_EQ(dsc->hires_bbox->ury, 50.5f);
}

// --- Opening documents -----------------------------------------------------------------

class DscOpenTest : public DscTest
{
protected:
  // The expansion limit outlives a test, so it is put back to -1 here. Otherwise the 100 set by
  // one test would stop later ones from expanding their files.
  void TearDown() override
  {
    SetDscExpansionLimit(-1);
    DscTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& bytes)
  {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps line ends and offsets as given.
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
};

TEST_F(DscOpenTest, CompressedFilesAreExpandedIntoAPrivateTemporaryFile)
{
  SKIP_WITHOUT("/usr/bin/gzip");
  SKIP_WITHOUT("/usr/bin/bzip2");
  const std::string plain = Write("plain.ps", kThreePages);
  for (const char* tool : {"gzip", "bzip2"})
  {
    SCOPED_TRACE(tool);
    // The names end in .gzip and .bzip2 instead of the usual .gz and .bz2, so recognition cannot
    // depend on those extensions.
    const std::string packed = File(std::string("packed.") + tool);
    ASSERT_EQ(std::system(("/usr/bin/" + std::string(tool) + " -c " + Q(plain) + " > " + Q(packed)).c_str()), 0);
    // Declared outside the block so that the path is still known once the document, which owns the
    // expanded copy, has been destroyed.
    std::string temporary;
    {
      auto doc = DscOpenDocument(packed);
      ASSERT_TRUE(doc);
      ASSERT_TRUE(doc->dsc);
      EXPECT_EQ(doc->dsc->page_count(), 3);
      temporary = doc->temporary_path;
      EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(File("tmp")));
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind("gsview", 0), 0u);
      EXPECT_EQ(ReadBytes(temporary), ReadBytes(plain));
    }
    EXPECT_FALSE(FileExists(temporary)) << "the copy goes with the document";
  }
  // An expansion larger than the room it may take stops with a message.
  SetDscExpansionLimit(100);
  // The plain text is 203 bytes long, well above the limit of 100. The open must fail with a
  // message and also leave no partly expanded copy in the temporary folder.
  const std::string packed = File("big.gz");
  ASSERT_EQ(std::system(("/usr/bin/gzip -c " + Q(plain) + " > " + Q(packed)).c_str()), 0);
  EXPECT_FALSE(DscOpenDocument(packed));
  ASSERT_FALSE(m_messages.empty());
  EXPECT_EQ(m_messages.back(), "Failed to gunzip file");
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp")));
}

TEST_F(DscOpenTest, DosEpsHeaderBoundsAndTheEpsBox)
{
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 220\n%%EndComments\n0 0 moveto\n";
  // Builds the binary header: 4 signature bytes, six 32-bit values with the lowest byte first, and
  // 2 closing bytes, 30 in all. That is why the PostScript part begins at 30, stored as 1E 00 00
  // 00. The two zeros in the middle declare an absent section. Bytes are appended one by one
  // because most of them are zero and would end a C string.
  auto header = [&](std::uint32_t psBegin, std::uint32_t psLength, std::uint32_t tiffBegin, std::uint32_t tiffLength) {
    std::string h = "\xC5\xD0\xD3\xC6";
    for (std::uint32_t v : {psBegin, psLength, 0u, 0u, tiffBegin, tiffLength})
      for (int k = 0; k < 4; ++k)
        h += static_cast<char>((v >> (8 * k)) & 0xFF);
    return h + "\xFF\xFF";
  };
  const std::uint32_t n = static_cast<std::uint32_t>(ps.size());
  // The preview starts right after the PostScript and its 4 bytes end exactly at the end of the
  // file, the furthest a section may reach. The bad file below claims 400 bytes and so runs 396
  // past the end.
  auto good = DscOpenDocument(Write("good.eps", header(30, n, 30 + n, 4) + ps + "TIFF"));
  ASSERT_TRUE(good);
  ASSERT_TRUE(good->dsc);
  EXPECT_TRUE(good->dsc->epsf);
  EXPECT_EQ(good->dsc->bbox, (DscBox{10, 20, 110, 220}));
  EXPECT_EQ(good->dsc->begincomments, 30) << "offsets count in the whole file";
  EXPECT_FALSE(DscOpenDocument(Write("bad.eps", header(30, n, 30 + n, 400) + ps + "TIFF")));
  EXPECT_EQ(m_messages, (std::vector<std::string>{"DOS EPS header is bad.  Ignoring DSC comments."}));
  // The checks compare the whole message list, so it is emptied between documents.
  m_messages.clear();
  // The left edge, 100, lies beyond the right edge, 0. This costs only a message and the document
  // still opens, unlike the bad header above, which yields no document.
  auto inverted = DscOpenDocument(Write("inv.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 0 0 100\n"));
  EXPECT_TRUE(inverted);
  EXPECT_EQ(m_messages, (std::vector<std::string>{"EPS BAD BOX"}));
  m_messages.clear();
  EXPECT_FALSE(DscOpenDocument(File("missing.ps")));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], "File '" + File("missing.ps") + "' does not exist");
  // A PDF opens as a document without scan results, so code that uses dsc has to check it even
  // after a successful open.
  auto pdf = DscOpenDocument(Write("a.pdf", "%PDF-1.4\n"));
  ASSERT_TRUE(pdf);
  EXPECT_TRUE(pdf->pdf);
  EXPECT_FALSE(pdf->dsc);
}

// --- Display formats ----------------------------------------------------------------------

TEST(GhostscriptFormatTest, RequestedFormatsAndBitmapDescriptions)
{
  const struct
  {
    int screen, depth;
    unsigned word;
  } depths[] = {{16, 24, 0x30804}, {24, 24, 0x30804}, {8, 8, 0x30801}, {4, 4, 0x30801}, {1, 1, 0x30101}};
  // A 16-bit screen is served with 24-bit pixels, and a 4-bit screen asks for the same format word
  // as an 8-bit one.
  for (const auto& d : depths)
  {
    EXPECT_EQ(DisplayDepth(0, d.screen), d.depth) << d.screen;
    EXPECT_EQ(RequestedDisplayFormat(d.depth), d.word) << d.screen;
  }
  const struct
  {
    unsigned format;
    int result, bits, palette;
  } formats[] = {
    {0x30101, 0, 1, 2},   {0x30401, 0, 4, 16},  {0x30801, 0, 8, 96}, {0x12001, 0, 16, 0}, {0x02001, 0, 24, 0},
    {0x30102, 0, 1, 2},   {0x30802, 0, 8, 256}, {0x30804, 0, 24, 0}, {0x30808, 0, 24, 0}, {0x32004, -15, 0, 0},
    {0x30810, -15, 0, 0},
  };
  for (const auto& f : formats)
  {
    DisplayImage img;
    img.format = f.format;
    // The depth is that of the bitmap to be shown, not of the source: 0x12001 stays at 16 bits,
    // while 0x02001, the same layout in big-endian order, becomes 24 because its rows are
    // converted. For a refused format only the result is checked.
    EXPECT_EQ(GsSetupBitmapInfo(&img), f.result) << std::hex << f.format;
    if (f.result == 0)
    {
      EXPECT_EQ(img.bits, f.bits) << std::hex << f.format;
      EXPECT_EQ(img.paletteSize, f.palette) << std::hex << f.format;
    }
  }
  EXPECT_TRUE(GsIsDirectCopy(0x30804));
  EXPECT_TRUE(GsIsDirectCopy(0x30801));
  EXPECT_FALSE(GsIsDirectCopy(0x20804)) << "big-endian RGB is converted";
  EXPECT_FALSE(GsIsDirectCopy(0x30884)) << "an unused byte is converted";
}

TEST(GhostscriptFormatTest, PalettesAndRowConversions)
{
  // Index 27 is 01 10 11 in pairs of bits, and each pair times 85 gives 85, 170, 255. Index 0 is
  // white in 0x30101 but black in 0x30102, so an index means nothing without its format.
  const struct
  {
    unsigned format;
    int index;
    int r, g, b;
  } colours[] = {
    {0x30801, 70, 49, 49, 49}, {0x30801, 27, 85, 170, 255}, {0x30401, 12, 255, 0, 0}, {0x30401, 4, 128, 0, 0},
    {0x30101, 0, 255, 255, 255}, {0x30102, 0, 0, 0, 0},     {0x30402, 3, 51, 51, 51},
  };
  for (const auto& c : colours)
  {
    BYTE r, g, b;
    GsPaletteColor(c.format, c.index, &r, &g, &b);
    // Compared as int so that a failure prints numbers and not characters.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << std::hex << c.format << " " << c.index;
  }
  const struct
  {
    const char* name;
    unsigned format;
    std::vector<BYTE> source;
    // Expected bytes are in bitmap order, blue first. The blue 5-6-5 pixel is 0x001F, whose low
    // five bits are all set, and it must widen to 255, not to 248 as a plain shift would give.
    // Full cyan removes red only, leaving {255, 255, 0}.
    std::vector<BYTE> bgr;
  } rows[] = {
    {"5-6-5 white", 0x52001, {0xFF, 0xFF}, {255, 255, 255}},
    {"5-6-5 blue", 0x52001, {0x1F, 0x00}, {255, 0, 0}},
    {"5-5-5 red, big-endian", 0x02001, {0x7C, 0x00}, {0, 0, 255}},
    {"RGB big-endian", 0x20804, {1, 2, 3}, {3, 2, 1}},
    {"RGB little-endian with unused byte last", 0x30884, {1, 2, 3, 9}, {1, 2, 3}},
    {"xRGB big-endian", 0x20844, {9, 1, 2, 3}, {3, 2, 1}},
    {"CMYK black", 0x30808, {0, 0, 0, 255}, {0, 0, 0}},
    {"CMYK cyan", 0x30808, {255, 0, 0, 0}, {255, 255, 0}},
  };
  for (const auto& r : rows)
  {
    DisplayImage img;
    img.format = r.format;
    img.width = 1;
    // The filler 0x77 occurs in no expected row, so a byte the conversion fails to write is
    // noticed.
    std::vector<BYTE> out(3, 0x77);
    GsConvertRowTo24(img, out.data(), r.source.data());
    EXPECT_EQ(out, r.bgr) << r.name;
  }
}

// --- Command texts -------------------------------------------------------------------------

TEST(PostScriptCommandsTest, PageParametersAndEscapedNames)
{
  PostScriptPageGeometry page;
  page.width = 200;
  page.height = 300;
  page.llx = 100;
  page.lly = 100;
  // The scanner's orientation code is translated to the viewer's numbering first, which gives the
  // 3 in the expected text.
  page.orientation = OrientationCodeToViewer(PS_LANDSCAPE);
  page.textAlpha = page.graphicsAlpha = 4;
  const std::string expected = "GSview /HWResolution [72.000000 72.000000] put\n"
                               "GSview /PageSize [200.000000 300.000000] put\n"
                               "GSview /ImagingBBox [100 100 300.000000 400.000000] put\n"
                               "GSview /Orientation 3 put\n"
                               "GSview /TextAlphaBits 4 put\nGSview /GraphicsAlphaBits 4 put\n";
  EXPECT_EQ(PageParametersText(page), expected);
  // The desktop's decimal comma does not reach the interpreter.
  {
    CCommaLocale comma;
    EXPECT_TRUE(comma.active()) << "no comma-decimal locale to check with";
    EXPECT_EQ(PageParametersText(page), expected);
  }
  // With the page at the origin no box is needed, and null is written explicitly in its place.
  page.llx = page.lly = 0;
  EXPECT_NE(PageParametersText(page).find("GSview /ImagingBBox null put\n"), std::string::npos);

  // Parentheses and backslashes get a backslash, and control and non-ASCII bytes become three
  // octal digits, one byte at a time: C3 A9 turns into \303\251.
  const struct
  {
    const char* name;
    const char* escaped;
  } names[] = {
    {"/a/b c.ps", "/a/b c.ps"},
    {"x) show (y", "x\\) show \\(y"},
    {"back\\slash", "back\\\\slash"},
    {"line\nfeed", "line\\012feed"},
    {"caf\xc3\xa9", "caf\\303\\251"},
  };
  for (const auto& n : names)
    EXPECT_EQ(EscapePostScriptString(n.name), n.escaped) << n.name;
  // Unescaped, the first closing parenthesis would end the string and deletefile would run as an
  // operator.
  EXPECT_EQ(RunPdfText("/t/x) deletefile (y.pdf"), "(/t/x\\) deletefile \\(y.pdf) run\n");
}

TEST(PostScriptCommandsTest, ReadPermissionsNameOnlyTheDocument)
{
  // The empty name yields no argument, and spaces and parentheses stay unquoted because each list
  // entry is a complete argument.
  EXPECT_EQ(FileReadPermissionArgs({"/d/a (1).ps", "", "/tmp/gsviewAb12Cd"}),
            (std::vector<std::string>{"--permit-file-read=/d/a (1).ps", "--permit-file-read=/tmp/gsviewAb12Cd"}));
  EXPECT_TRUE(FileReadPermissionArgs({"/d/*.pdf", "/d/a?.pdf"}).empty()) << "patterns would open other files";
  const std::vector<std::string> fixed = CGhostscriptLibrary::FixedArgs();
  EXPECT_NE(std::find(fixed.begin(), fixed.end(), "-dSAFER"), fixed.end());
  EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "-dNOSAFER"), fixed.end());
  std::string token;
  // Returns where the next search starts, or null once only blanks remain. Quotes are dropped but
  // keep the space inside them in the token.
  const char* rest = NextOptionToken("  -dNOPLATFONTS -sFONTPATH=\"c:\\ps fonts\" ", &token);
  EXPECT_EQ(token, "-dNOPLATFONTS");
  rest = NextOptionToken(rest, &token);
  EXPECT_EQ(token, "-sFONTPATH=c:\\ps fonts");
  EXPECT_EQ(NextOptionToken(rest, &token), nullptr);
}

TEST(PostScriptPagesTest, PageListsAndThePreviewResolution)
{
  const struct
  {
    // Order and duplicates are kept. With 5 pages, x, 9, 0 and -1 are dropped without ending the
    // list, 1a is read as 1, and the 14-digit number is dropped instead of wrapping round to some
    // valid page.
    const char* text;
    int count;
    std::vector<int> pages;
  } lists[] = {
    {"3,1", 5, {3, 1}},      {" 2, 2 ,x,9,0,-1,", 5, {2, 2}}, {"", 5, {}},
    {"1a,4", 5, {1, 4}},     {"99999999999999,2", 5, {2}},
  };
  for (const auto& l : lists)
    EXPECT_EQ(ParsePageList(l.text, l.count, POSTSCRIPT_MAX_CHOSEN_PAGES), l.pages) << l.text;
  std::string many;
  for (int k = 0; k < 700; ++k)
    many += "1,";
  EXPECT_EQ(ParsePageList(many, 1, POSTSCRIPT_MAX_CHOSEN_PAGES).size(), 500u) << "the view holds 500 pages";
  EXPECT_EQ(JobPreviewResolution(72, 2000, 3000), 25);
  EXPECT_EQ(JobPreviewResolution(72, 595, 842), 72) << "small pages keep their resolution";
  // Even an enormous page gets a usable resolution, never zero.
  EXPECT_EQ(JobPreviewResolution(72, 1e6, 1e6), 4);
}

} // namespace
