// The adjust data file dialogs: the file dialog they open with, the texts an
// existing file offers, OK's conditions, the text limits of the header
// fields, the select dialog's list and its refusals.
#include "color/ColorAdjustFile.h"
#include "color/gui/AdjustFileDialogs.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>

namespace {

// A file that begins like an adjust data file: a header and nothing else
// (the dialogs read only the header).
void WriteHeader(const std::string& path, const CAFTEXTS& texts, const char* magic = nullptr)
{
  std::string header = BuildColorAdjustHeader(texts);
  if (magic)
    header.replace(0, 7, magic);
  std::ofstream(path, std::ios::binary) << header;
}

using AdjustFileDialogsTest = ColorGuiTest;

} // namespace

TEST_F(AdjustFileDialogsTest, GenerateOpensOnAdjustCafAndOffersAnExistingFilesTexts)
{
  const std::string existing = m_dir.File("scan.caf");
  WriteHeader(existing, {"Flatbed", "Jet 8", "first run"});
  answers = {existing};
  CAdjustFileGenerateDlg dialog;
  dialog.m_strFileName = DefaultAdjustFile();
  dialog.OnInitDialog();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_FALSE(choices[0].bOpen);
  EXPECT_TRUE(choices[0].strProposed.ends_with("/Adjust.caf")) << choices[0].strProposed;
  EXPECT_EQ(choices[0].strPattern, "*.caf");
  EXPECT_EQ(dialog.m_pScanner->text().toStdString(), "Flatbed");
  EXPECT_EQ(dialog.m_pPrinter->text().toStdString(), "Jet 8");
  EXPECT_EQ(dialog.m_pComment->toPlainText().toStdString(), "first run");
  EXPECT_EQ(GetProfileString("ColorAdjust", "DataFileNameWrite", ""), existing);
  EXPECT_TRUE(dialog.m_pOk->isEnabled());

  // The next browse starts at the remembered file.
  answers = {""};
  dialog.OnBrowse();
  EXPECT_EQ(choices[1].strProposed, existing);

  // OK needs file, scanner and printer; the comment may be empty.
  dialog.m_pComment->clear();
  EXPECT_TRUE(dialog.m_pOk->isEnabled());
  for (QLineEdit* edit : {dialog.m_pScanner, dialog.m_pPrinter, dialog.m_pFileName})
  {
    const QString kept = edit->text();
    edit->clear();
    EXPECT_FALSE(dialog.m_pOk->isEnabled());
    edit->setText(kept);
    EXPECT_TRUE(dialog.m_pOk->isEnabled());
  }
  ShotInEachLanguage("adjust_generate", [&] {
    auto d = std::make_unique<CAdjustFileGenerateDlg>();
    answers = {existing};
    d->OnInitDialog();
    return d;
  });
}

TEST_F(AdjustFileDialogsTest, GenerateTextsStopAtTheHeaderFieldsInBytes)
{
  // The fields hold 255 and 3532 bytes of UTF-8: 85 Chinese characters (3
  // bytes each), a character that does not fit whole left out.
  const QString han(QChar(0x6253));
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, 2 UTF-16 units
  struct Case
  {
    QString typed;
    QString kept;
  };
  const Case lines[] = {
    {QString(300, QLatin1Char('s')), QString(255, QLatin1Char('s'))},
    {han.repeated(100), han.repeated(85)},
    {QString(254, QLatin1Char('a')) + han, QString(254, QLatin1Char('a'))},
    {QString(251, QLatin1Char('a')) + face + face, QString(251, QLatin1Char('a')) + face},
    {han.repeated(85), han.repeated(85)},
  };
  CAdjustFileGenerateDlg dialog;
  for (const Case& c : lines)
  {
    SCOPED_TRACE(c.typed.size());
    dialog.m_pScanner->setText(c.typed);
    dialog.m_pPrinter->setText(c.typed);
    EXPECT_EQ(dialog.m_pScanner->text(), c.kept);
    EXPECT_EQ(dialog.m_pPrinter->text(), c.kept);
  }
  dialog.m_pComment->setPlainText(QString(4000, QLatin1Char('c')));
  EXPECT_EQ(dialog.m_pComment->toPlainText().size(), 3532);
  dialog.m_pComment->setPlainText(han.repeated(2000));
  EXPECT_EQ(dialog.m_pComment->toPlainText(), han.repeated(1177));
  // What the dialog hands over is what the file keeps.
  dialog.m_pScanner->setText(han.repeated(100));
  dialog.accept();
  EXPECT_EQ(dialog.m_strScanner.size(), 255u);
}

TEST_F(AdjustFileDialogsTest, SelectListsCafFilesAndRefusesForeignHeaders)
{
  WriteHeader(m_dir.File("good.caf"), {"S", "P", "C"});
  WriteHeader(m_dir.File("other.caf"), {"S", "P", "C"}, "caf1.01");
  WriteHeader(m_dir.File("upper.caf"), {"S", "P", "C"}, "CAF1.00");
  WriteHeader(m_dir.File("note.txt"), {"S", "P", "C"});
  std::ofstream(m_dir.File("longer.caf"), std::ios::binary) << "caf1.00 something else";

  answers = {m_dir.File("good.caf")};
  CAdjustFileSelectDlg dialog;
  dialog.OnInitDialog();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_TRUE(choices[0].bOpen);
  EXPECT_EQ(dialog.m_strFolder, m_dir.Path() + "/");
  std::vector<std::string> listed;
  for (int row = 0; row < dialog.m_pList->count(); ++row)
    listed.push_back(dialog.m_pList->item(row)->text().toStdString());
  EXPECT_EQ(listed, (std::vector<std::string>{"good.caf", "longer.caf", "other.caf", "upper.caf"}));
  EXPECT_EQ(dialog.m_pList->currentRow(), 0);
  EXPECT_EQ(dialog.m_strFilePath, m_dir.File("good.caf"));
  EXPECT_EQ(dialog.m_pScanner->text().toStdString(), "S");
  EXPECT_TRUE(dialog.m_pOk->isEnabled());

  struct Case
  {
    int row;
    const char* comment;
    bool ok;
  };
  const Case cases[] = {
    {2, "This is not a color adjust data file.", false},
    {3, "This is not a color adjust data file.", false},
    {1, "", true}, // "caf1.00" then anything
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.row);
    dialog.m_pList->setCurrentRow(c.row);
    EXPECT_EQ(dialog.m_pOk->isEnabled(), c.ok);
    if (!c.ok)
    {
      EXPECT_EQ(dialog.m_pComment->toPlainText().toStdString(), c.comment);
      EXPECT_TRUE(dialog.m_strFilePath.empty());
      EXPECT_TRUE(dialog.m_pScanner->text().isEmpty());
    }
  }

  // A file gone since the listing cannot be opened.
  dialog.m_pList->setCurrentRow(0);
  std::filesystem::remove(m_dir.File("good.caf"));
  dialog.m_pList->setCurrentRow(1);
  dialog.m_pList->setCurrentRow(0);
  EXPECT_EQ(dialog.m_pComment->toPlainText().toStdString(), "Cannot open the file.");
  EXPECT_FALSE(dialog.m_pOk->isEnabled());
}

TEST_F(AdjustFileDialogsTest, SelectCancelledStillListsTheRememberedFolder)
{
  WriteHeader(m_dir.File("Mine.caf"), {"S2", "P2", ""});
  WriteProfileString("ColorAdjust", "DataFileNameRead", m_dir.File("mine.dat").c_str());
  answers = {""};
  CAdjustFileSelectDlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(choices[0].strProposed, m_dir.File("mine.caf"));
  ASSERT_EQ(dialog.m_pList->count(), 1);
  EXPECT_EQ(dialog.m_strFilePath, m_dir.File("Mine.caf")); // the name matches without regard to case
  EXPECT_EQ(dialog.m_pPrinter->text().toStdString(), "P2");

  // Nothing remembered there: nothing selected.
  WriteProfileString("ColorAdjust", "DataFileNameRead", m_dir.File("absent.caf").c_str());
  answers = {""};
  dialog.OnBrowse();
  EXPECT_EQ(dialog.m_pComment->toPlainText().toStdString(), "Nothing selected.");
  EXPECT_FALSE(dialog.m_pOk->isEnabled());
  ShotInEachLanguage("adjust_select", [&] {
    auto d = std::make_unique<CAdjustFileSelectDlg>();
    answers = {m_dir.File("Mine.caf")};
    d->OnInitDialog();
    return d;
  });
}
