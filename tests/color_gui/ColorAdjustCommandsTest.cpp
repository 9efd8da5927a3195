// The test-card and colour adjust commands of the design view, run through
// the "Colour Adjust" submenu of the Image menu with scripted dialogs: the
// card drawn into a layer, adjust data made from that layer as a scan, an
// image corrected with it, and the messages of every refusal and cancel.
// None of them records an undo step.
#include "color/ColorAdjustFile.h"
#include "color/TestCard.h"
#include "color/TestCardScan.h"
#include "color/gui/AdjustFileDialogs.h"
#include "color/gui/ColorFileChoice.h"
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr UINT ID_GENERATE_TEST_CARD = 20023;
constexpr UINT ID_CREATE_ADJUST_DATA = 32978;
constexpr UINT ID_ADJUST_IMAGE = 32979;

class ColorAdjustCommandsTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    m_oldChoice = SetColorFileChoiceHook([this](const COLORFILECHOICE&) {
      if (m_cafAnswers.empty())
        return std::string();
      std::string path = m_cafAnswers.front();
      m_cafAnswers.pop_front();
      return path;
    });
  }
  void TearDown() override
  {
    SetModalDialogHook(m_oldModalHook);
    SetColorFileChoiceHook(m_oldChoice);
    DesignFixture::TearDown();
  }

  // The generate dialog filled in and accepted; any other dialog rejected.
  void AnswerDialogs(bool accept)
  {
    SetModalDialogHook([accept](QDialog* dialog) {
      if (auto* generate = dynamic_cast<CAdjustFileGenerateDlg*>(dialog); generate && accept)
      {
        generate->m_pScanner->setText(QStringLiteral("Flatbed"));
        generate->m_pPrinter->setText(QStringLiteral("Jet"));
        generate->accept();
      }
      else if (dynamic_cast<CAdjustFileSelectDlg*>(dialog) && accept)
        dialog->accept();
      else
        dialog->reject();
      return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
  }

  COstrelView* ShownDesign(int bits, int width, int height)
  {
    m_app->m_nNewResolution = 72;
    COstrelDoc* doc = NewDesign(bits, width, height);
    if (!doc)
      return nullptr;
    Frame()->resize(600, 500);
    Frame()->show();
    QApplication::processEvents();
    return doc->GetFirstDesignView();
  }

  static RGBQUAD PixelAt(CTiledImage* layer, int x, int y)
  {
    BYTE bgr[3];
    layer->ReadRectRepeat(x, y, 1, 1, bgr);
    return {bgr[0], bgr[1], bgr[2], 0};
  }

  std::deque<std::string> m_cafAnswers;
  ColorFileChoiceHook m_oldChoice;
};

} // namespace

TEST_F(ColorAdjustCommandsTest, CardThenAdjustDataThenAdjustedImage)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ShownDesign(24, 600, 900);
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  const int undoBefore = m_app->m_undo.GetUndoCount();

  Menu(ID_GENERATE_TEST_CARD);
  const TESTCARDLAYOUT t = ComputeTestCardLayout(600, 900, layer->m_nDpi, layer->m_nDpi);
  ASSERT_TRUE(t.Fits());
  const auto& positions = TestCardPositions();
  for (int p : {0, 21, 5, 731, 742, 747})
  {
    SCOPED_TRACE(p);
    const RGBQUAD got = PixelAt(layer, t.PatchLeft(p % 22) + 1, t.PatchTop(p / 22) + 1);
    EXPECT_EQ(got.rgbRed, positions[p].rgbRed);
    EXPECT_EQ(got.rgbBlue, positions[p].rgbBlue);
  }
  EXPECT_EQ(PixelAt(layer, 0, 0).rgbGreen, 255);
  EXPECT_TRUE(BoxTexts().empty());

  // The card in the layer serves as its own scan.
  const std::string caf = m_dir.File("card.caf");
  AnswerDialogs(true);
  m_cafAnswers = {caf};
  Menu(ID_CREATE_ADJUST_DATA);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  ASSERT_EQ(std::filesystem::file_size(caf), CAF_FILE_BYTES);
  CAFTEXTS texts;
  ASSERT_EQ(ReadColorAdjustHeader(caf, &texts), 0);
  EXPECT_EQ(texts.scanner, "Flatbed");
  EXPECT_EQ(texts.printer, "Jet");
  EXPECT_EQ(GetProfileString("ColorAdjust", "DataFileNameWrite", ""), caf);

  m_cafAnswers = {caf};
  Menu(ID_ADJUST_IMAGE);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  EXPECT_EQ(m_app->m_undo.GetUndoCount(), undoBefore);
}

TEST_F(ColorAdjustCommandsTest, RefusalsAndCancelsGiveTheirMessages)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ShownDesign(8, 300, 300);
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  const std::vector<BYTE> before = Pixels(layer);

  Menu(ID_GENERATE_TEST_CARD);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Image must be 24 bits."});
  EXPECT_EQ(Pixels(layer), before);

  struct Case
  {
    UINT command;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
    {ID_CREATE_ADJUST_DATA, {"Failed to Read Image Adjust Data."}},
    {ID_ADJUST_IMAGE, {"No color adjust data file.", "Failed to Adjust Image Color."}},
  };
  AnswerDialogs(false);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.command);
    m_boxes.clear();
    Menu(c.command);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }

  // An 8-bit layer is no scan: 195 before the closing message.
  AnswerDialogs(true);
  m_boxes.clear();
  m_cafAnswers = {m_dir.File("new.caf")};
  Menu(ID_CREATE_ADJUST_DATA);
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts().back(), "Failed to Read Image Adjust Data.");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("new.caf")));
  EXPECT_EQ(Pixels(layer), before);
}

TEST_F(ColorAdjustCommandsTest, ScanWithoutGreyLeavesAnExistingFileAndShowsItsMarks)
{
  // A red layer is measured (its corners are dark in green and blue), but no
  // patch lies near grey, so no boundary map can be made.
  ASSERT_TRUE(Start());
  COstrelView* view = ShownDesign(24, 600, 900);
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  layer->FillRectRepeat(0, 0, 600, 900, 0xFF0000);
  view->Invalidate(TRUE);
  QApplication::processEvents();
  const QImage before = view->grab().toImage();

  const std::string caf = m_dir.File("kept.caf");
  std::ofstream(caf, std::ios::binary) << "an older file";
  AnswerDialogs(true);
  m_cafAnswers = {caf};
  Menu(ID_CREATE_ADJUST_DATA);
  // One colour all over leaves the card's orientation in doubt: a warning
  // comes first.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                          "Test Card image may be incorrect!",
                          "No gray patch of the test card was found in the scan: no color adjust data was written.",
                          "Failed to Read Image Adjust Data."}));
  std::ifstream in(caf, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older file");
  // The marks of the measured windows are on screen without another repaint.
  QApplication::processEvents();
  EXPECT_NE(view->grab().toImage(), before);
  if (PictureFolder())
    SavePicturesInEachLanguage("adjust_no_grey_box", [] {
      auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Orvo"),
                                               QString::fromStdString(LoadString(IDS_NO_GREY_PATCH)));
      return box;
    });
}

TEST_F(ColorAdjustCommandsTest, MessagesInTheProgramsLanguage)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ShownDesign(8, 300, 300);
  ASSERT_NE(view, nullptr);
  struct Case
  {
    int language;
    std::string noFile, only24, readFailed;
  };
  const Case cases[] = {
    {LANGUAGE_ENGLISH, "No color adjust data file.", "Only Support 24 Bits", "Failed to Read Image Adjust Data."},
    {LANGUAGE_CHINESE_SIMPLIFIED, "没有颜色调整数据文件。", "只支持 24 位图像", "读取图像调整数据失败。"},
    {LANGUAGE_CHINESE_TRADITIONAL, "沒有色彩調整資料檔。", "只支援 24 位元影像", "讀取影像調整資料失敗。"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.language);
    SetStringLanguage(c.language);
    AnswerDialogs(false);
    m_boxes.clear();
    Menu(ID_ADJUST_IMAGE);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), c.noFile);
    AnswerDialogs(true);
    m_boxes.clear();
    m_cafAnswers = {m_dir.File("new.caf")};
    Menu(ID_CREATE_ADJUST_DATA);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), c.only24);
    EXPECT_EQ(BoxTexts().back(), c.readFailed);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST_F(ColorAdjustCommandsTest, PrintedCardLandsWhereTheLayoutSays)
{
  // Printed to a PDF page of A4 at 300 dpi and rendered back by Ghostscript
  // at 300 dpi: every patch lies where the layout puts it, within a pixel.
  ASSERT_TRUE(Start());
  COstrelView* view = ShownDesign(24, 50, 50);
  ASSERT_NE(view, nullptr);
  const std::string pdf = m_dir.File("card.pdf"), png = m_dir.File("card.png");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    view->m_printSettings.m_nPrintMode = PRINT_TEST_CARD;
    ASSERT_TRUE(view->PrintPages(&printer));
  }
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r300 -sOutputFile=" + png + " " + pdf;
  ASSERT_EQ(std::system(gs.c_str()), 0);
  const QImage page = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  ASSERT_NEAR(page.width(), 2480, 1);
  ASSERT_NEAR(page.height(), 3508, 1);
  const TESTCARDLAYOUT t = ComputeTestCardLayout(2480, 3508, 300, 300);
  ASSERT_EQ(t.px, 96);
  ASSERT_EQ(t.x0, 187);
  const auto& positions = TestCardPositions();
  auto near = [](QRgb got, const RGBQUAD& want) {
    return std::abs(qRed(got) - want.rgbRed) <= 3 && std::abs(qGreen(got) - want.rgbGreen) <= 3 &&
           std::abs(qBlue(got) - want.rgbBlue) <= 3;
  };
  const RGBQUAD white{255, 255, 255, 0};
  for (int p : {0, 5, 16, 21, 300, 400, 725, 731, 742, 747})
  {
    SCOPED_TRACE(p);
    const int left = t.PatchLeft(p % 22), top = t.PatchTop(p / 22);
    const int right = left + t.px - t.gx - 1, bottom = top + t.py - t.gy - 1;
    const RGBQUAD& want = positions[static_cast<size_t>(p)];
    // The patch's own pixels one inside its edges, white one outside them
    // (a pixel either way for the renderer).
    for (const QPoint& in : {QPoint(left + 1, top + 1), QPoint(right - 1, bottom - 1), QPoint(left + 1, bottom - 1)})
      EXPECT_TRUE(near(page.pixel(in), want)) << in.x() << "," << in.y() << " " << std::hex << page.pixel(in);
    for (const QPoint& out : {QPoint(left - 2, top + 10), QPoint(right + 2, top + 10), QPoint(left + 10, bottom + 2)})
      EXPECT_TRUE(near(page.pixel(out), white)) << out.x() << "," << out.y() << " " << std::hex << page.pixel(out);
  }
}
