// The Printer Channel Set dialog and the two small colour-card dialogs
// (Color Card To RGB, Color Block Parameter), driven offscreen.
#include "adjust/ColorCode.h"
#include "color/gui/ColorCardSmallDlgs.h"
#include "color/gui/PrinterChannelSetDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/color_gui/ColorGuiFixture.h"
#include "workbench/ColorCardToRgbDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>

namespace {

// The channel set tests write a small text file, load it with SetColorFile and let OnInitDialog
// fill the lists from what was read, then check what Save or Save As puts on disk. The colour card
// tests run their dialog either through its Run function, with a modal hook playing the user, or
// directly as an object. In both groups the dialog's members are set in place of user input, and
// refusals are read from the fixture's boxes.
class ChannelSetDlgTest : public ColorGuiTest
{
protected:
  // The name is the same for each call, so a second call replaces the file an earlier dialog was
  // loaded from. The temporary stream closes at the end of its statement, so the text is complete
  // on disk before the path is returned.
  std::string Write(const std::string& text)
  {
    const std::string path = m_dir.File("set.clr");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // EXPECT is used because ASSERT cannot stand in a function that returns a value. The dialog is
  // shown since isVisible is false for the children of a hidden window.
  std::unique_ptr<CPrinterChannelSetDlg> Dialog(const std::string& text)
  {
    auto d = std::make_unique<CPrinterChannelSetDlg>();
    EXPECT_EQ(d->SetColorFile(Write(text)), 1);
    d->OnInitDialog();
    d->show();
    return d;
  }

  static std::string ReadAll(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// After the header come a name and two flags for each of four channels, then the numbers. K and k
// differ only in case, which makes them the pair that must not be merged.
const char* const kFourInks = "Ver3 Jet 4 ED K y y C y n k y n Y y n 0 90 0 0 "
                              "1 1.5 1 1.5 20 0 0  1 1 1 1 50 -30 -30  1 1.2 1 1.2 25 0 0  1 0.5 1 0.5 85 0 80";

TEST_F(ChannelSetDlgTest, ListsBeyondTheChannelCountAreHiddenAndEachStartsAtItsOwnChannel)
{
  auto d = Dialog(kFourInks);
  EXPECT_EQ(d->m_pFile->text().toStdString(), m_dir.File("set.clr"));
  EXPECT_TRUE(d->m_pFile->isReadOnly());
  for (int k = 0; k < 8; ++k)
  {
    EXPECT_EQ(d->m_pLists[k]->isVisible(), k < 4) << k;
    EXPECT_EQ(d->m_pLabels[k]->isVisible(), k < 4) << k;
  }
  QComboBox* third = d->m_pLists[2];
  // Four channels and the closing None make five entries.
  ASSERT_EQ(third->count(), 5);
  EXPECT_EQ(third->itemText(2), "k (3)"); // a second K stays apart
  EXPECT_EQ(third->itemText(4), "None");
  EXPECT_EQ(third->currentText(), "k (3)");
  EXPECT_EQ(d->Sources(), (std::vector<int>{0, 1, 2, 3}));

  // The lists show the file as it was read, not as it stands later.
  CPrinterChannelSetDlg again;
  ASSERT_EQ(again.SetColorFile(Write(kFourInks)), 1);
  Write("Ver3 Jet 9 ED");
  again.OnInitDialog();
  EXPECT_EQ(again.m_pLists[3]->currentText(), "Y");
}

TEST_F(ChannelSetDlgTest, SaveAsWritesTheChosenOrderAndSaveAsksFirst)
{
  auto d = Dialog(kFourInks);
  // The chosen order becomes K, None, k, K: one source is used twice, while C and Y are dropped.
  d->m_pLists[1]->setCurrentIndex(4); // Cha2: None
  d->m_pLists[3]->setCurrentIndex(0); // Cha4: K
  const std::string out = m_dir.File("out.clr");
  answers.push_back(out);
  QTest::mouseClick(d->m_pSaveAs, Qt::LeftButton);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].strDefExt, "clr");
  const std::string text = ReadAll(out);
  // The comparison stops where the numbers begin, so it covers the header and the four channel
  // lines. None is written as N with both flags n, and ED comes out as ErrorDiffusion.
  EXPECT_EQ(text.substr(0, text.find("      0.0000      90")),
            "Ver3\r\nJet\t4\r\nErrorDiffusion\r\nK\ty\ty \r\nN\tn\tn \r\nk\ty\tn \r\nK\ty\ty \r\n");
  EXPECT_NE(text.find("0 \r\n      0.0000 \r\n"), std::string::npos);

  // An unchanged Save (after Yes) writes both channels named K.
  d->OnInitDialog();
  // The fixture answers Yes here, so set.clr itself is overwritten.
  QTest::mouseClick(d->m_pSave, Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Channel information maybe lost,do you want save change?");
  CChannelSetFile back;
  ASSERT_EQ(back.ReadColorFile(m_dir.File("set.clr")), 1);
  // Limits of 1.5 and 1.2 read back show that K and k each kept their own record.
  EXPECT_DOUBLE_EQ(back.m_records[0].limit, 1.5);
  EXPECT_DOUBLE_EQ(back.m_records[2].limit, 1.2);

  m_bAnswerNo = true;
  // The file is removed first, so its absence after the click proves that answering No wrote
  // nothing.
  std::filesystem::remove(m_dir.File("set.clr"));
  QTest::mouseClick(d->m_pSave, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("set.clr")));
}

TEST_F(ChannelSetDlgTest, AFileThatCannotBeCreatedSaysOpenFileFail)
{
  auto d = Dialog(kFourInks);
  answers.push_back(m_dir.File("no/folder/out.clr"));
  d->OnSaveAs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Open File Fail!");
}

TEST_F(ChannelSetDlgTest, AFileOfNineChannelsIsNotShown)
{
  std::string nine = "Ver3 Jet 9 ED";
  // The dialog has eight lists. No modal hook is set in this test, so the IDCANCEL does not come
  // from a scripted answer.
  EXPECT_EQ(RunPrinterChannelSetDlg(nullptr, Write(nine)), IDCANCEL);
}

using ColorCardDlgsTest = ColorGuiTest;

TEST_F(ColorCardDlgsTest, CardNumberGivesItsColourOrNothing)
{
  BYTE expected[3];
  ASSERT_EQ(ColorCodeToRgb("Z512", expected), 0);
  std::string typed = "Z512";
  // The hook holds typed by reference, so the later change to Q111 reaches it without a new hook.
  // It returns IDOK both times; the false result for Q111 therefore comes from the code having no
  // colour.
  SetModalDialogHook([&](QDialog* dialog) {
    auto* d = dynamic_cast<CColorCardToRgbDlg*>(dialog);
    d->m_pCode->setText(QString::fromStdString(typed));
    d->accept();
    return IDOK;
  });
  std::string code;
  EXPECT_TRUE(RunColorCardToRgbDlg(&code));
  EXPECT_EQ(code, "Z512");
  typed = "Q111";
  code.clear();
  EXPECT_FALSE(RunColorCardToRgbDlg(&code));
  EXPECT_EQ(code, "");
  // The hook refers to a local of this test and must not outlive it.
  SetModalDialogHook(nullptr);

  CColorCardToRgbDlg d;
  d.m_pCode->setText("Z512");
  d.accept();
  BYTE got[3] = {};
  ASSERT_TRUE(d.GetColor(got));
  EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(expected, expected + 3));
}

TEST_F(ColorCardDlgsTest, BlockParameterPresetsOkAndCancel)
{
  double w = 25, h = 25, hs = 5, vs = 2;
  int label = 1;
  {
    CColorBlockParamDlg d(360, 360, &w, &h, &hs, &vs, &label);
    EXPECT_EQ(d.m_pWidth->text(), "25");
    EXPECT_TRUE(d.m_pLabels->button(1)->isChecked());
    // The preset fills only the fields; the caller's variables stay as they are until OK succeeds.
    d.OnMiddle();
    EXPECT_EQ(d.m_pHorSpace->text(), "3.6");
    d.reject();
  }
  EXPECT_EQ(w, 25); // Cancel keeps the caller's values
  EXPECT_EQ(hs, 5);

  CColorBlockParamDlg d(360, 360, &w, &h, &hs, &vs, &label);
  d.OnMiddle();
  d.m_pLabels->button(2)->setChecked(true);
  // One field out of range holds back the valid ones too: the width stays 25 and the label 1,
  // although 18 and 2 are already entered.
  d.m_pVerSpace->setText("101");
  d.accept();
  ASSERT_EQ(boxes.size(), 1u); // a field out of range writes nothing
  EXPECT_EQ(boxes[0], "Please enter a number between 0 and 100.");
  EXPECT_EQ(w, 25);
  EXPECT_EQ(label, 1);
  d.m_pVerSpace->setText("1.5");
  // The refused dialog is still usable, and with the field corrected the same object writes all
  // five values.
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(w, 18);
  EXPECT_EQ(h, 18);
  EXPECT_DOUBLE_EQ(hs, 3.6);
  EXPECT_DOUBLE_EQ(vs, 1.5);
  EXPECT_EQ(label, 2);
}

TEST_F(ColorCardDlgsTest, Screenshots)
{
  // The dialogs get pointers to these variables, so they are declared outside the lambda that
  // builds a dialog for each language.
  double w = 25, h = 25, hs = 5, vs = 2;
  int label = 0;
  ShotInEachLanguage("color_card_to_rgb", [] { return std::make_unique<CColorCardToRgbDlg>(); });
  ShotInEachLanguage("color_block_parameter",
                     [&] { return std::make_unique<CColorBlockParamDlg>(360, 360, &w, &h, &hs, &vs, &label); });
  ShotInEachLanguage("printer_channel_set", [&] {
    auto d = std::make_unique<CPrinterChannelSetDlg>();
    const std::string path = m_dir.File("shot.clr");
    // The stream must be closed before SetColorFile reads the path, which the temporary ensures.
    std::ofstream(path, std::ios::binary) << kFourInks;
    d->SetColorFile(path);
    d->OnInitDialog();
    return d;
  });
}

} // namespace
