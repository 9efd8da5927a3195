// The calibration cards in the running program: the default ink card asks
// for its file in the program folder and whether to print it, and Yes prints
// it to the fresh install's printer.
#include "rip/CardPrint.h"

#include "tests/app/PrintPathFixture.h"
#include "tests/support/LanguagePictures.h"

#include <tiffio.h>

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Runs WriteDefaultInkCard in the started program with file dialogs and message boxes answered by
// hooks. AnswerDialogs picks its answer by how many requests m_cardRequests holds, so the list
// must be emptied before each card is written. One test follows the No and Yes answers through to
// the files on disk, the other takes a picture of the question in each language.
class CardPromptsTest : public PrintPathFixture
{
protected:
  void TearDown() override
  {
    SetCardPrompts({});
    PrintPathFixture::TearDown();
  }
  // Answers the card's save dialog, then the printer's group file dialog.
  std::vector<DESIGNFILEDIALOG> AnswerDialogs()
  {
    // The request is stored before it is counted, so a size of 1 means the first dialog; each
    // later one gets the group file.
    SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      m_cardRequests.push_back(request);
      return m_cardRequests.size() == 1 ? m_strOut + "/Ink.crd" : m_strOut + "/card.group";
    });
    return {};
  }
  std::vector<DESIGNFILEDIALOG> m_cardRequests;
};

} // namespace

TEST_F(CardPromptsTest, DefaultInkCardIsSavedAndPrintedOnYes)
{
  StartProgramAsMainDoes();
  AnswerDialogs();
  // No has to come first: a card1.tif left by the Yes pass would make the check that No prints
  // nothing fail.
  for (int answer : {IDNO, IDYES})
  {
    SCOPED_TRACE(answer);
    m_cardRequests.clear();
    m_boxes.clear();
    m_nAnswer = answer;
    CPrinterSession session;
    session.LoadColorSettings();
    WriteDefaultInkCard(session, "ED", 600, 0);

    // An ASSERT, because the lines below index the first request.
    ASSERT_GE(m_cardRequests.size(), 1u);
    EXPECT_FALSE(m_cardRequests[0].bOpen);
    EXPECT_EQ(m_cardRequests[0].strFileName, "Ink.crd");
    EXPECT_EQ(m_cardRequests[0].strInitialDir, m_strAppDir);
    ASSERT_FALSE(m_cardRequests[0].aFilters.empty());
    std::ifstream in(m_strOut + "/Ink.crd", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("INPUT INK\nSingleCard\n 1    ", 0), 0u) << text;

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Output to Printer?");
    // The low four bits hold the button set; masking drops the icon and other flags.
    EXPECT_EQ(m_boxes[0].nType & 0xF, static_cast<UINT>(MB_YESNO));
    // Yes prints: the group file dialog, then one TIFF per channel with ink.
    EXPECT_EQ(m_cardRequests.size(), answer == IDYES ? 2u : 1u);
    EXPECT_EQ(std::filesystem::exists(m_strOut + "/card1.tif"), answer == IDYES);
  }
  // Left by the Yes pass, the last one of the loop.
  TIFF* tif = TIFFOpen((m_strOut + "/card1.tif").c_str(), "r");
  ASSERT_TRUE(tif);
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  bool ink = false;
  // Stops at the first row that can't be read; one nonzero byte anywhere is enough.
  for (std::uint32_t y = 0; y < height && TIFFReadScanline(tif, row.data(), y, 0) >= 0; ++y)
    for (unsigned char b : row)
      ink = ink || b != 0;
  TIFFClose(tif);
  EXPECT_TRUE(ink); // the cyan patches
}

TEST_F(CardPromptsTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  // Indexed by the language constant, so the order must match.
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  StartProgramAsMainDoes();
  AnswerDialogs();
  for (int language = LANGUAGE_ENGLISH; language <= LANGUAGE_CHINESE_TRADITIONAL; ++language)
  {
    SetStringLanguage(language);
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      QMessageBox box;
      box.setWindowTitle(QString::fromStdString(call.caption));
      box.setText(QString::fromStdString(call.text));
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.show();
      // Lets Qt handle the pending show and paint events before the box is grabbed.
      QApplication::processEvents();
      EXPECT_TRUE(box.grab().save(QStringLiteral("%1/card_output_to_printer_%2.png")
                                    .arg(QString::fromUtf8(PictureFolder()), names[language])));
      // No ends each turn after the question, without printing.
      return IDNO;
    });
    m_cardRequests.clear();
    CPrinterSession session;
    session.LoadColorSettings();
    WriteDefaultInkCard(session, "ED", 600, 0);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
