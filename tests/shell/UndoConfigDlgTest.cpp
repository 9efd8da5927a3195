// The "Config Undo" dialog through its command (32816, Tools menu): what it
// shows of the undo history's settings, what OK hands the undo manager and
// the profile (typed sizes in and out of range, the check box, Restore), and
// Esc, which changes nothing. With ORVO_SHOT_DIR set it saves pictures of
// the dialog in each language.
#include "imaging/AppState.h"
#include "imaging/UndoManager.h"
#include "imaging/gui/UndoConfigDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

constexpr UINT ID_CONFIG_UNDO = 32816;

class UndoConfigDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    SetModalDialogHook([this](QDialog* dialog) {
      auto* dlg = dynamic_cast<CUndoConfigDlg*>(dialog);
      EXPECT_NE(dlg, nullptr);
      if (!dlg)
        return IDCANCEL;
      ++m_nOpened;
      dlg->show();
      QApplication::processEvents();
      m_strShownSize = dlg->m_pUndoSize->text();
      m_bShownAdd = dlg->m_pEnableAdd->isChecked();
      m_drive(*dlg);
      return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
  }

  // A design with one undo step in the history.
  void StartWithHistory()
  {
    ASSERT_TRUE(Start());
    ASSERT_NE(NewDesign(8), nullptr);
    CUndoManager& undo = AppState().m_undo;
    undo.BeginStep(FALSE);
    ASSERT_EQ(undo.SaveRectLTRB(0, 0, 5, 5), 0);
    undo.EndStep();
  }

  static void Type(CUndoConfigDlg& dlg, const char* keys)
  {
    dlg.m_pUndoSize->selectAll();
    dlg.m_pUndoSize->setFocus();
    QTest::keyClicks(dlg.m_pUndoSize, QString::fromLatin1(keys));
  }
  static void Click(CUndoConfigDlg& dlg, int id)
  {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(&dlg, id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }

  std::function<void(CUndoConfigDlg&)> m_drive;
  int m_nOpened = 0;
  QString m_strShownSize;
  bool m_bShownAdd = false;
};

} // namespace

TEST_F(UndoConfigDlgTest, OkHandsTheValuesToTheUndoHistoryAndTheProfile)
{
  StartWithHistory();
  CUndoManager& undo = AppState().m_undo;
  ASSERT_EQ(undo.m_nPoolSize, 4194304);

  struct Case
  {
    const char* typed;  // keys typed over the size
    int check;          // the check box: 0 or 1, -1 left as shown
    bool restore;       // Restore pressed after typing
    const char* shown;  // the edit after OK
    int kb;             // the pool size taken, KB
    BOOL enableAdd;
  };
  const Case cases[] = {
    {"2048", 0, false, "2048", 2048, FALSE},
    {"100", 1, false, "100", 100, TRUE},
    {"32767", -1, false, "32767", 32767, TRUE},
    {"50", -1, false, "4096", 4096, TRUE},     // below the range: 4096, no message
    {"40000", 0, false, "4096", 4096, FALSE},  // above it
    {"-1a50", -1, false, "150", 150, FALSE},   // digits only
    {"2048", 1, true, "4096", 4096, FALSE},    // Restore wins over what was typed
  };
  for (const Case& c : cases)
  {
    const int before = undo.m_nPoolSize / 1024;
    const bool addBefore = undo.m_bEnableAdd != FALSE;
    QString restored;
    bool restoredAdd = true;
    m_drive = [&](CUndoConfigDlg& dlg) {
      Type(dlg, c.typed);
      if (c.check >= 0)
        dlg.m_pEnableAdd->setChecked(c.check != 0);
      if (c.restore)
      {
        Click(dlg, CUndoConfigDlg::IDC_RESTORE);
        restored = dlg.m_pUndoSize->text();
        restoredAdd = dlg.m_pEnableAdd->isChecked();
      }
      Click(dlg, IDOK);
      EXPECT_EQ(dlg.m_pUndoSize->text().toStdString(), c.shown) << c.typed;
    };
    Menu(ID_CONFIG_UNDO);
    EXPECT_EQ(m_strShownSize.toInt(), before) << c.typed;
    EXPECT_EQ(m_bShownAdd, addBefore) << c.typed;
    if (c.restore)
    {
      // Shown at once, before OK.
      EXPECT_EQ(restored, QStringLiteral("4096"));
      EXPECT_FALSE(restoredAdd);
    }
    EXPECT_EQ(undo.m_nPoolSize, c.kb * 1024) << c.typed;
    EXPECT_EQ(undo.m_bEnableAdd, c.enableAdd) << c.typed;
    EXPECT_TRUE(undo.IsEmpty()) << c.typed << ": OK gives the history up";
    EXPECT_EQ(GetProfileInt("Undo", "UndoSize", 0), static_cast<UINT>(c.kb * 1024)) << c.typed;
    EXPECT_EQ(GetProfileInt("Undo", "EnablaeAdd", 7), static_cast<UINT>(c.enableAdd)) << c.typed;
    // The next case starts with a step to give up again.
    undo.BeginStep(FALSE);
    ASSERT_EQ(undo.SaveRectLTRB(0, 0, 5, 5), 0);
    undo.EndStep();
  }
  EXPECT_EQ(m_nOpened, 7);
}

TEST_F(UndoConfigDlgTest, EscChangesNothing)
{
  StartWithHistory();
  CUndoManager& undo = AppState().m_undo;
  WriteProfileString("Undo", "UndoSize", "1234");
  m_drive = [](CUndoConfigDlg& dlg) {
    Type(dlg, "2048");
    dlg.m_pEnableAdd->setChecked(false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
  };
  Menu(ID_CONFIG_UNDO);
  EXPECT_EQ(m_nOpened, 1);
  EXPECT_EQ(m_strShownSize, QStringLiteral("4096"));
  EXPECT_TRUE(m_bShownAdd);
  EXPECT_EQ(undo.m_nPoolSize, 4194304);
  EXPECT_TRUE(undo.m_bEnableAdd);
  EXPECT_FALSE(undo.IsEmpty());
  EXPECT_EQ(GetProfileString("Undo", "UndoSize", ""), "1234");
  EXPECT_EQ(GetProfileInt("Undo", "EnablaeAdd", 7), 7u);
}

TEST_F(UndoConfigDlgTest, ASizeOutOfRangeIsShownAs4096AndNoCancelButton)
{
  CUndoConfigDlg dlg;
  dlg.m_nUndoSize = 40000;
  dlg.m_bEnableAdd = FALSE;
  dlg.UpdateData(FALSE);
  EXPECT_EQ(dlg.m_nUndoSize, 4096);
  EXPECT_EQ(dlg.m_pUndoSize->text(), QStringLiteral("4096"));
  EXPECT_FALSE(dlg.m_pEnableAdd->isChecked());
  EXPECT_EQ(GetDlgItem(&dlg, IDCANCEL), nullptr);
  // A size that is no number keeps the dialog open.
  dlg.m_pUndoSize->clear();
  Click(dlg, IDOK);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(UndoConfigDlgTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the pictures";
  SavePicturesInEachLanguage("undo_config", [] {
    auto dlg = std::make_unique<CUndoConfigDlg>();
    dlg->UpdateData(FALSE);
    return dlg;
  });
}
