// The design print dialog and the colour card dialog: what they show of
// the view's record, what OK writes back (and Cancel does not), Enter and
// margins that do not fit, the destinations of the card. With
// ORVO_SHOT_DIR set they save a picture of themselves in each language.
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "design/ColorCardDialog.h"
#include "design/MyPrintDialog.h"

#include "tests/shell/DesignFixture.h"
#include "tests/support/TiledFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

// 8 x 11 inches at 600 dots per inch.
constexpr PRINTDEVICE kLetter = {4800, 6600, 600, 600};

// Drives the print dialogs without a printer and checks what reaches the settings record. A test
// makes an image and a record and builds a dialog on both; Open replaces the printer query with a
// fixed page and shows it, and Type, Choose and ClickOk act as the user. The dialogs get plain
// pointers, so image and record are declared first and outlive them. A page width of -1 in the
// record shows that no OK has written to it. The later tests put a recording function in the
// dialog's place and run the view's own commands.
class PrintDialogsTest : public TiledFixture
{
protected:
  void SetUp() override
  {
    TiledFixture::SetUp();
    // The profile is moved into the test's own folder: accepting a dialog stores the company name
    // there, and the cancel test relies on finding none.
    SetProfilePath(m_dir.Path() + "/Orvo.ini");
  }
  void TearDown() override
  {
    SetProfilePath("");
    TiledFixture::TearDown();
  }

  static std::unique_ptr<CTiledImage> Image(int w, int h, int bits, int dpi)
  {
    auto img = std::make_unique<CTiledImage>();
    img->Create(w, h, static_cast<WORD>(bits), 0);
    img->m_nDpi = dpi;
    return img;
  }

  // Shows the dialog on a fixed page, as the first paint would.
  template <class Dialog>
  static void Open(Dialog& dlg, const PRINTDEVICE& page = kLetter)
  {
    // Set before show(), so the page is known by the time the dialog first needs it. It is
    // captured by value, so the query stays valid after Open returns.
    dlg.m_queryPrinter = [page] { return page; };
    dlg.show();
    QApplication::processEvents();
  }

  static void Type(QLineEdit* edit, const char* text)
  {
    // setText alone does not emit editingFinished, the signal that tells the dialog a field was
    // left, so it is sent by hand.
    edit->setText(QString::fromLatin1(text));
    emit edit->editingFinished();
  }

  static void Choose(QComboBox* list, int index)
  {
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice.
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  static void ClickOk(CPrintDialogBase& dlg)
  {
    dlg.m_pOk->setFocus();
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
  }

  // A new design print as the view starts it: the record reset, a footnote
  // with the time's line feed, three separated colours remembered.
  static PRINTSETTINGS DesignRecord()
  {
    PRINTSETTINGS s;
    ResetDesignPrintSettings(s);
    s.m_strFootnote = "Acme --- FILE: rose   PAGE: %p%   TIME: Mon Jan  1 00:00:00 2024\n";
    // Negative means remembered but switched off: the dialog shows the box unchecked, and checking
    // it before OK turns a stored -40 into 40.
    s.m_nColorLabels = -3;
    return s;
  }

  static PRINTSETTINGS CardRecord()
  {
    PRINTSETTINGS s;
    s.m_nPrintMode = PRINT_COLOR_CARD;
    s.m_nToPage = s.m_nMaxPage = 21;
    // The PRINTER: %r% part is cut out when the card goes to the image, which leaves ABC and XYZ
    // with two spaces between them.
    s.m_strFootnote = "ABC PRINTER: %r% XYZ";
    return s;
  }
};

} // namespace

TEST_F(PrintDialogsTest, TheDesignDialogShowsTheRecordAndOkWritesItBack)
{
  // 3000 pixels at 300 dpi are 10 inches, or 6000 dots on the 600 dpi page, which is only 4800
  // wide; the 1000 rows need 2000 dots and fit.
  auto design = Image(3000, 1000, 8, 300);
  design->m_bRepeat = TRUE;
  design->m_nRepeatType = 2;
  PRINTSETTINGS s = DesignRecord();
  CMyPrintDialog dlg(design.get(), &s, nullptr);
  Open(dlg);
  EXPECT_EQ(dlg.m_pZoomMode->count(), 4);
  EXPECT_EQ(dlg.m_pZoomMode->currentText(), "Fit To Page");
  EXPECT_EQ(dlg.m_pLeft->text(), "0.1");
  EXPECT_EQ(dlg.m_pPrintArea->text(), "8.000 Inch x 11.000 Inch");
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 1 pages");
  // The record's trailing line feed does not show in the field, and after OK it is gone from the
  // record too.
  EXPECT_EQ(dlg.m_pFootnote->text(), "Acme --- FILE: rose   PAGE: %p%   TIME: Mon Jan  1 00:00:00 2024");
  EXPECT_TRUE(dlg.m_pRepeat->isEnabled());
  EXPECT_TRUE(dlg.m_pColorLabel->isEnabled());
  EXPECT_FALSE(dlg.m_pColorLabel->isChecked());
  EXPECT_FALSE(dlg.m_pOverlap->isEnabled());
  EXPECT_FALSE(dlg.m_pProportion->isEnabled());
  EXPECT_FALSE(dlg.m_pRange->m_pFrom->isEnabled());
  EXPECT_EQ(s.m_nPageWidth, -1) << "the record changes only on OK";

  // Actual size: 6000 dots across less the margins take two pages.
  Choose(dlg.m_pZoomMode, PRINTZOOM_ACTUAL);
  // With margins of 0.1 inch, 4800 - 60 - 60 leaves 4680 dots, less than the 6000 needed.
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 2 pages");
  EXPECT_TRUE(dlg.m_pOverlap->isEnabled());
  EXPECT_FALSE(dlg.m_pColorLabel->isEnabled());
  Type(dlg.m_pLeft, "0.5");
  dlg.m_pRepeat->setChecked(true);
  dlg.m_pPrinterGroup->m_pToFile->setChecked(true);
  ClickOk(dlg);
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(s.m_nZoomMode, PRINTZOOM_ACTUAL);
  EXPECT_EQ(s.m_dZoomScale, 1.0);
  EXPECT_EQ(s.m_dLeft, 0.5);
  EXPECT_EQ(s.m_nMaxPage, 2);
  EXPECT_EQ(s.m_nFromPage, 1);
  EXPECT_EQ(s.m_nToPage, 2);
  EXPECT_EQ(s.m_nRangeButton, IDC_RANGE_ALL);
  EXPECT_EQ(s.m_nPageWidth, 4800);
  EXPECT_EQ(s.m_nPageDpiY, 600);
  EXPECT_EQ(s.m_bPrintRepeat, TRUE);
  EXPECT_EQ(s.m_nOutput, 1);
  EXPECT_EQ(s.m_nColorLabels, -3);
  EXPECT_EQ(s.m_strFootnote, "Acme --- FILE: rose   PAGE: %p%   TIME: Mon Jan  1 00:00:00 2024");
  // The next footnote starts with the company name.
  EXPECT_EQ(GetProfileString("COMPANY", "NAME", "unset"), "Acme");
}

TEST_F(PrintDialogsTest, CancelLeavesTheRecordAndTheProfile)
{
  auto design = Image(3000, 1000, 8, 300);
  PRINTSETTINGS s = DesignRecord();
  CMyPrintDialog dlg(design.get(), &s, nullptr);
  Open(dlg);
  EXPECT_FALSE(dlg.m_pRepeat->isEnabled()) << "no drop repeat to print";
  Choose(dlg.m_pZoomMode, PRINTZOOM_PROPORTION);
  Type(dlg.m_pProportion, "3");
  Type(dlg.m_pTop, "2");
  dlg.m_pCancel->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  const PRINTSETTINGS fresh = DesignRecord();
  EXPECT_EQ(s.m_nZoomMode, fresh.m_nZoomMode);
  EXPECT_EQ(s.m_dZoomScale, fresh.m_dZoomScale);
  EXPECT_EQ(s.m_dTop, fresh.m_dTop);
  EXPECT_EQ(s.m_nPageWidth, -1);
  EXPECT_EQ(GetProfileString("COMPANY", "NAME", "unset"), "unset");
}

TEST_F(PrintDialogsTest, EnterMovesOnAndAMarginThatDoesNotFitKeepsTheDialogOpen)
{
  auto design = Image(3000, 1000, 24, 300);
  PRINTSETTINGS s = DesignRecord();
  CMyPrintDialog dlg(design.get(), &s, nullptr);
  Open(dlg);
  dlg.activateWindow();
  dlg.m_pLeft->setFocus();
  // 9 inches is more than the 8 inch page has, so this margin cannot stand. It is checked when
  // Enter moves the focus on, and Enter must not count as OK.
  dlg.m_pLeft->setText("9");
  QTest::keyClick(dlg.m_pLeft, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(dlg.isVisible()) << "Enter closed the dialog";
  EXPECT_NE(QApplication::focusWidget(), dlg.m_pLeft);
  // The field that was left gave way.
  EXPECT_EQ(dlg.m_pLeft->text(), "0");
  EXPECT_EQ(dlg.m_pRight->text(), "0.1");

  // Margins typed but not yet checked that crowd the page out are refused
  // at OK, which then stays open once; the next OK takes the corrected
  // values.
  dlg.m_pOk->setFocus();
  // OK already has the focus, so these texts change without any field being left, and their check
  // first happens inside OnOK. 5 and 5.9 leave only 0.1 inch of the 11 inch page.
  dlg.m_pTop->setText("5");
  dlg.m_pBottom->setText("5.9");
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(s.m_nPageWidth, -1);
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(s.m_dTop + s.m_dBottom, 0);
  EXPECT_EQ(s.m_strFootnote, "");
}

TEST_F(PrintDialogsTest, ColorLabelsThatDoNotFitSwitchThemselvesOff)
{
  auto design = Image(3000, 1000, 8, 300);
  PRINTSETTINGS s = DesignRecord();
  s.m_nColorLabels = -40;
  CMyPrintDialog dlg(design.get(), &s, nullptr);
  // One inch by one inch: a label strip of 1.4-inch labels has no room.
  Open(dlg, PRINTDEVICE{600, 600, 600, 600});
  // One label is 840 dots wide at 600 dpi, while the page less its margins has 480; the click
  // checks the box and the dialog clears it again.
  dlg.m_pColorLabel->click();
  EXPECT_FALSE(dlg.m_pColorLabel->isChecked());
  // On a letter page they fit and stay on.
  CMyPrintDialog big(design.get(), &s, nullptr);
  // The first dialog was never accepted, so the record still holds -40 here.
  Open(big);
  big.m_pColorLabel->click();
  EXPECT_TRUE(big.m_pColorLabel->isChecked());
  ClickOk(big);
  EXPECT_EQ(s.m_nColorLabels, 40);
}

TEST_F(PrintDialogsTest, TheColorCardGoesToTheCurrentImageOnOnePage)
{
  auto image = Image(200, 300, 24, 100);
  PRINTSETTINGS s = CardRecord();
  CColorCardDialog dlg(image.get(), &s, nullptr);
  Open(dlg);
  EXPECT_TRUE(dlg.m_pToPrinter->isChecked());
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "All");
  EXPECT_EQ(dlg.m_pPages->currentText(), "21 Pages");
  EXPECT_EQ(dlg.m_pPrintArea->text(), "8.000 x 11.000");
  EXPECT_EQ(dlg.m_pRange->m_pTo->text(), "21");

  dlg.m_pToImage->click();
  // The area now comes from the image: 200 x 300 pixels at 100 dpi.
  EXPECT_EQ(dlg.m_pPrintArea->text(), "2.000 x 3.000");
  EXPECT_EQ(dlg.m_pFootnote->text(), "ABC  XYZ");
  EXPECT_TRUE(dlg.m_pRange->m_pPages->isChecked());
  EXPECT_FALSE(dlg.m_pRange->m_pAll->isEnabled());
  EXPECT_FALSE(dlg.m_pRange->m_pFrom->isEnabled());
  EXPECT_TRUE(dlg.m_pRange->m_pTo->isEnabled());
  EXPECT_FALSE(dlg.m_pPrinterGroup->m_pName->isEnabled());
  // Index 1 is the card of 101 pages. The typed 150 is cut to 101, and From follows To, since only
  // a single page can go into an image.
  Choose(dlg.m_pPages, 1);
  Type(dlg.m_pRange->m_pTo, "150");
  EXPECT_EQ(dlg.m_pRange->m_pTo->text(), "101");
  EXPECT_EQ(dlg.m_pRange->m_pFrom->text(), "101");
  ClickOk(dlg);
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(s.m_nOutput, CARDOUT_IMAGE);
  EXPECT_EQ(s.m_nMaxPage, 101);
  EXPECT_EQ(s.m_nFromPage, 101);
  EXPECT_EQ(s.m_nToPage, 101);
  EXPECT_EQ(s.m_nRangeButton, IDC_RANGE_PAGES);
  EXPECT_EQ(s.m_nPageWidth, 200);
  EXPECT_EQ(s.m_strFootnote, "ABC  XYZ");
}

TEST_F(PrintDialogsTest, TheColorCardDialogCancelledOrOnAOneBitLayer)
{
  auto mono = Image(200, 300, 1, 100);
  PRINTSETTINGS s = CardRecord();
  CColorCardDialog dlg(mono.get(), &s, nullptr);
  Open(dlg);
  EXPECT_FALSE(dlg.m_pToImage->isEnabled());
  dlg.m_pToFile->click();
  Type(dlg.m_pLeft, "1");
  dlg.m_pCancel->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(s.m_nOutput, 0);
  EXPECT_EQ(s.m_dLeft, 0.1);
  EXPECT_EQ(s.m_nPageWidth, -1);
  EXPECT_EQ(s.m_strFootnote, "ABC PRINTER: %r% XYZ");

  CColorCardDialog again(mono.get(), &s, nullptr);
  Open(again);
  again.m_pToFile->click();
  ClickOk(again);
  EXPECT_EQ(s.m_nOutput, CARDOUT_FILE);
  EXPECT_EQ(s.m_nMaxPage, 21);
}

TEST_F(PrintDialogsTest, FieldsReadNumbersWithAPointWhateverTheLocale)
{
  QLineEdit edit;
  // 7 is the fallback for text that does not start with a number. Blanks around the number and a
  // unit after it are ignored, and ",5" falls back because a comma is not taken as the decimal
  // sign.
  const std::pair<const char*, double> cases[] = {
    {"0.5", 0.5}, {" 1.25 ", 1.25}, {"2.5inch", 2.5}, {"-1", -1}, {"", 7}, {"abc", 7}, {",5", 7}};
  for (const auto& [text, value] : cases)
  {
    edit.setText(QString::fromLatin1(text));
    EXPECT_EQ(FieldDouble(&edit, 7), value) << text;
  }
  EXPECT_EQ(DoubleText(0.1), "0.1");
  EXPECT_EQ(DoubleText(1.0 / 3), "0.333333333333333");
}

TEST_F(PrintDialogsTest, LabelsDrawTheirSwatchesIntoTheirCells)
{
  LABELSTRIP strip;
  strip.n = 2;
  strip.lw = 840;
  strip.lh = 240;
  strip.columns = 1;
  strip.x = 100;
  strip.y = 50;
  std::vector<COLORLABEL> labels(3);
  labels[0].color = RGBQUAD{0, 0, 255, 0}; // red
  labels[1].color = RGBQUAD{0, 255, 0, 0}; // green
  labels[2].color = RGBQUAD{255, 0, 0, 0}; // beyond the count: not drawn
  QImage page(1200, 800, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    // The painter ends with this block, before the pixels of the page are read.
    QPainter painter(&page);
    DrawColorLabels(painter, strip, labels);
  }
  // Label 1: swatch 210 x 96 at the bottom of its 240-pixel line.
  EXPECT_EQ(page.pixel(100, 50 + 144), qRgb(255, 0, 0));
  // The swatch covers columns 0 to 209 and rows 144 to 239 of its label, as 240 - 96 is 144; the
  // pixels checked lie just inside and just outside.
  EXPECT_EQ(page.pixel(100 + 209, 50 + 239), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(100 + 210, 50 + 200), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(100, 50 + 143), qRgb(255, 255, 255));
  // Label 2 on the next line.
  EXPECT_EQ(page.pixel(150, 50 + 240 + 200), qRgb(0, 255, 0));
  EXPECT_EQ(page.pixel(150, 50 + 480 + 200), qRgb(255, 255, 255));
  // Its texts are drawn beside and below the swatch.
  bool dark = false;
  // The scan starts 280 to the right, clear of the 210 wide swatch: qGray gives pure green 127,
  // which would itself count as dark.
  for (int y = 50 + 240 + 144; y < 50 + 480 + 104 && !dark; ++y)
    for (int x = 100 + 280; x < 100 + 840 && !dark; ++x)
      dark = qGray(page.pixel(x, y)) < 128;
  EXPECT_TRUE(dark);
}

TEST_F(PrintDialogsTest, PicturesInEachLanguage)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  auto design = Image(3000, 1000, 8, 300);
  design->m_bRepeat = TRUE;
  design->m_nRepeatType = 1;
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Set before the dialogs are built, so their texts come out in this language.
    SetStringLanguage(language);
    PRINTSETTINGS s = DesignRecord();
    CMyPrintDialog print(design.get(), &s, nullptr);
    Open(print);
    // names is indexed by the language constant itself, so its order must follow those values.
    print.grab().save(QString::fromLatin1(dir) + "/print_" + names[language] + ".png");
    PRINTSETTINGS c = CardRecord();
    CColorCardDialog card(design.get(), &c, nullptr);
    Open(card);
    card.grab().save(QString::fromLatin1(dir) + "/color_card_" + names[language] + ".png");
  }
  // The language setting outlasts this test, and other tests compare English texts.
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// --- The view's print commands through the dialog seam ------------------------------------

namespace {

// What the installed dialog saw, and what it answers.
struct SeenDialog
{
  int calls = 0;
  PRINTSETTINGS settings;
  CTiledImage* active = nullptr;
  bool answer = false;
  int output = 0;
} g_seen;

// Copies the record before changing it, so g_seen.settings holds what the view passed in. The
// returned answer decides between OK and Cancel, and output is the destination the user would have
// chosen.
bool RecordingDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter*)
{
  ++g_seen.calls;
  g_seen.settings = settings;
  g_seen.active = active;
  settings.m_nOutput = g_seen.output;
  return g_seen.answer;
}

class PrintCommandTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    // g_seen outlives a test, so the calls and answers of the one before are cleared.
    g_seen = SeenDialog();
    m_oldDialog = SetPrintSettingsDialog(RecordingDialog);
  }
  void TearDown() override
  {
    SetPrintSettingsDialog(m_oldDialog);
    DesignFixture::TearDown();
  }
  PrintSettingsDialog m_oldDialog = nullptr;
};

} // namespace

TEST_F(PrintCommandTest, APrintStartsFromAFreshRecordAndACancelPrintsNothing)
{
  COstrelDoc* doc = NewDesign(8, 60, 40);
  ASSERT_TRUE(doc);
  COstrelView* view = doc->GetFirstDesignView();
  ASSERT_TRUE(view);
  CTiledImage* layer = doc->GetActiveLayer();
  // Separation with 4 colours reaches the dialog as -4 labels: remembered, but not switched on.
  layer->m_nSepType = 1;
  layer->m_nSepColors = 4;
  WriteProfileString("COMPANY", "NAME", "Acme");
  view->m_printSettings.m_dLeft = 3; // left over from an earlier print
  // answer is still false, so this print is cancelled.
  view->OnFilePrint();
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.active, layer);
  EXPECT_EQ(g_seen.settings.m_nPrintMode, PRINT_DESIGN);
  EXPECT_EQ(g_seen.settings.m_dLeft, 0.1);
  EXPECT_EQ(g_seen.settings.m_nZoomMode, PRINTZOOM_FIT);
  EXPECT_EQ(g_seen.settings.m_nColorLabels, -4);
  EXPECT_EQ(g_seen.settings.m_strFootnote.rfind("Acme --- FILE: ", 0), 0u) << g_seen.settings.m_strFootnote;
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PrintCommandTest, TheColorCardDrawnIntoTheCurrentImage)
{
  COstrelDoc* doc = NewDesign(8, 850, 1100);
  ASSERT_TRUE(doc);
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_nDpi = 100;
  g_seen.answer = true;
  g_seen.output = CARDOUT_IMAGE;
  doc->GetFirstDesignView()->OnColorCard();
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.settings.m_nPrintMode, PRINT_COLOR_CARD);
  EXPECT_EQ(g_seen.settings.m_nMaxPage, 21);
  EXPECT_NE(g_seen.settings.m_strFootnote.find("PRINTER: %r%  TIME: "), std::string::npos);
  // Page 1 went into the layer: black and white first, then the swatches.
  EXPECT_EQ(layer->m_pPalette[0].rgbRed, 0);
  EXPECT_EQ(layer->m_pPalette[1].rgbRed, 255);
  std::set<int> values;
  std::vector<BYTE> row(850);
  for (int y = 0; y < 1100; y += 7)
  {
    layer->ReadRow(row.data(), y);
    values.insert(row.begin(), row.end());
  }
  // The set is sorted, so rbegin gives the highest palette index found in the sampled rows: 2 + 90
  // - 1 = 91.
  EXPECT_EQ(*values.rbegin(), 91); // 90 swatches, entries 2 to 91
  EXPECT_TRUE(layer->m_bModified);
}
