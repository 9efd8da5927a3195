/*
 * Runs the modal dialog that edits the print marks' header, footer and measurements.
 * JobMarksSetOpen fills m_values, the constructor copies it into the controls, and ReadControls
 * brings the controls back before OK or Default Setting hands m_values to the rules in
 * jobs/MarksSetRules.h. A Field button shows a menu whose chosen command id InsertField turns into
 * a code within the text. RunPrintMarksSet works on a view's layout; RunPrintMarksSetDefaults does
 * the same when a job view is active and otherwise opens the dialog with a null layout.
 */
#include "jobs/gui/PrintMarksSetDlg.h"

#include "jobs/JobLayout.h"
#include "jobs/MarkText.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each entry holds the English, Simplified Chinese and Traditional Chinese text, in that order.
const DIALOGTEXT kTitle = {"Print Marks Set", "打印标记设置", "列印標記設定"};
const DIALOGTEXT kHeader = {"Header:", "页眉:", "頁首:"};
const DIALOGTEXT kFooter = {"Footer:", "页脚:", "頁尾:"};
const DIALOGTEXT kField = {"Field>>", "字段>>", "欄位>>"};
const DIALOGTEXT kPrint = {"Print Marks Text", "打印标记文字", "列印標記文字"};
const DIALOGTEXT kDistance = {"Distance to Image(cm):", "与图像距离(厘米):", "與影像距離(公分):"};
const DIALOGTEXT kFontSize = {"Font Size(cm):", "字体大小(厘米):", "字型大小(公分):"};
const DIALOGTEXT kGap = {"GapFonts(cm):", "行距(厘米):", "行距(公分):"};
const DIALOGTEXT kDefault = {"Default Setting", "默认设置", "預設設定"};

// Returned by reference so that SetFieldMenuRunner can swap it in place. While it is empty,
// OnFieldButton runs the menu itself.
CPrintMarksSetDlg::FieldMenuRunner& MenuRunner()
{
  static CPrintMarksSetDlg::FieldMenuRunner runner;
  return runner;
}

// A pop-up of the menu resource's items, nested pop-ups included; each
// action carries its command id.
void AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items, int language)
{
  for (const MenuItemResource& item : items)
  {
    const QString text = QString::fromStdString(item.Text(language));
    if (item.kind == MenuItemResource::Separator)
      menu->addSeparator();
    else if (item.kind == MenuItemResource::Popup)
      AddMenuItems(menu->addMenu(text), item.items, language);
    else
      menu->addAction(text)->setData(item.nID);
  }
}

// The edit keeps at most MARK_TEXT_LIMIT characters: what a paste or typing
// adds beyond them is dropped.
void LimitText(QPlainTextEdit* edit)
{
  // setPlainText below emits textChanged again; that nested call finds the text within the limit
  // and returns, so the recursion ends after one level.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
    const QString text = edit->toPlainText();
    if (text.size() <= MARK_TEXT_LIMIT)
      return;
    QTextCursor c = edit->textCursor();
    // setPlainText puts the caret back at the start, so its place is saved first and held within
    // the shortened text.
    const int pos = std::min<int>(c.position(), MARK_TEXT_LIMIT);
    edit->setPlainText(text.left(MARK_TEXT_LIMIT));
    c = edit->textCursor();
    c.setPosition(pos);
    edit->setTextCursor(c);
  });
}

} // namespace

// Returns the runner that was in place, so a caller can put it back afterwards.
CPrintMarksSetDlg::FieldMenuRunner CPrintMarksSetDlg::SetFieldMenuRunner(FieldMenuRunner runner)
{
  return std::exchange(MenuRunner(), std::move(runner));
}

// m_values is opened from the parameter, not from m_pLayout, which is declared later in the class
// and is not yet set at this point.
CPrintMarksSetDlg::CPrintMarksSetDlg(CJobLayout* layout, QWidget* parent)
    : QDialog(parent), m_values(JobMarksSetOpen(layout)), m_pLayout(layout)
{
  setWindowTitle(DialogText(kTitle));
  auto text = [this](int id, int buttonId, QPushButton** button, BOOL head) {
    auto* e = new QPlainTextEdit(this);
    SetDlgItemID(e, id);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves to the next control instead of entering a tab character in the text.
    e->setTabChangesFocus(true);
    LimitText(e);
    *button = new QPushButton(DialogText(kField), this);
    SetDlgItemID(*button, buttonId);
    connect(*button, &QPushButton::clicked, this, [this, head] { OnFieldButton(head); });
    return e;
  };
  m_pHead = text(IDC_HEAD, IDC_FIELD_HEAD, &m_pFieldHead, TRUE);
  m_pFoot = text(IDC_FOOT, IDC_FIELD_FOOT, &m_pFieldFoot, FALSE);
  m_pPrint = new QCheckBox(DialogText(kPrint), this);
  SetDlgItemID(m_pPrint, IDC_PRINT);
  m_pDistance = Tag(new QLineEdit(this), IDC_DISTANCE);
  m_pFontSize = Tag(new QLineEdit(this), IDC_FONT_SIZE);
  m_pGap = Tag(new QLineEdit(this), IDC_GAP);
  m_pDefault = new QPushButton(DialogText(kDefault), this);
  SetDlgItemID(m_pDefault, IDC_DEFAULT);
  // Push buttons in a QDialog are auto-default; with that off, Enter does not pick Default Setting
  // as the button to press.
  m_pDefault->setAutoDefault(false);
  connect(m_pDefault, &QPushButton::clicked, this, [this] { OnDefaultSetting(); });

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kHeader), this), 0, 0);
  grid->addWidget(m_pFieldHead, 0, 1, Qt::AlignRight);
  grid->addWidget(m_pHead, 1, 0, 1, 2);
  grid->addWidget(new QLabel(DialogText(kFooter), this), 2, 0);
  grid->addWidget(m_pFieldFoot, 2, 1, Qt::AlignRight);
  grid->addWidget(m_pFoot, 3, 0, 1, 2);
  grid->addWidget(m_pPrint, 4, 0, 1, 2);
  int row = 5;
  for (auto [label, edit] : {std::pair{&kDistance, m_pDistance}, std::pair{&kFontSize, m_pFontSize},
                             std::pair{&kGap, m_pGap}})
  {
    grid->addWidget(new QLabel(DialogText(*label), this), row, 0);
    grid->addWidget(edit, row++, 1);
  }
  QVBoxLayout* buttons = MakeOkCancelColumn(this, IDOK);
  buttons->addWidget(m_pDefault);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(buttons);

  const PRINTMARKSETTINGS& s = m_values.settings;
  m_pHead->setPlainText(QString::fromStdString(s.strHeadText).left(MARK_TEXT_LIMIT));
  m_pFoot->setPlainText(QString::fromStdString(s.strFootText).left(MARK_TEXT_LIMIT));
  m_pPrint->setChecked(s.bPrint);
  m_pDistance->setText(RealFieldText(s.dDistance));
  m_pFontSize->setText(RealFieldText(s.dFontSize));
  m_pGap->setText(RealFieldText(s.dLineGap));
  if (!m_values.bFromView)
  {
    m_pDefault->setEnabled(false);
    m_pDefault->hide();
  }
  // Called once by hand because setChecked above ran before toggled was connected, and toggled is
  // silent anyway when the state does not change.
  EnableTexts();
  connect(m_pPrint, &QCheckBox::toggled, this, [this] { EnableTexts(); });
  resize(480, sizeHint().height());
}

CPrintMarksSetDlg::~CPrintMarksSetDlg()
{
  // The child controls are deleted later, in the base class destructor. A signal from one of them
  // at that point would call into a dialog whose own part is already gone.
  DisconnectControls(this);
}

// Only the two texts and their Field buttons follow the check box; the three measurements stay
// editable.
void CPrintMarksSetDlg::EnableTexts()
{
  const bool on = JobMarksSetTextsEnabled(m_pPrint->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(m_pHead), static_cast<QWidget*>(m_pFoot),
                     static_cast<QWidget*>(m_pFieldHead), static_cast<QWidget*>(m_pFieldFoot)})
    w->setEnabled(on);
}

// Ids without a field code are ignored. The work is done on UTF-16 text because QTextCursor counts
// positions in UTF-16 units, so the selection's ends index the string directly. JobInsertMarkField
// gets pointers to the text and both ends, and the start it leaves in a becomes the new caret.
void CPrintMarksSetDlg::InsertField(BOOL bHead, UINT nID)
{
  const char* code = JobMarkFieldCode(nID);
  if (!code)
    return;
  QPlainTextEdit* edit = bHead ? m_pHead : m_pFoot;
  QTextCursor c = edit->textCursor();
  std::u16string text = edit->toPlainText().toStdU16String();
  int a = c.selectionStart(), b = c.selectionEnd();
  if (!JobInsertMarkField(&text, &a, &b, QString::fromLatin1(code).toStdU16String()))
    return;
  edit->setPlainText(QString::fromStdU16String(text));
  // The cursor is fetched again because replacing the whole text has moved the edit's own one.
  c = edit->textCursor();
  c.setPosition(a);
  edit->setTextCursor(c);
  edit->setFocus();
}

void CPrintMarksSetDlg::OnFieldButton(BOOL bHead)
{
  QPushButton* button = bHead ? m_pFieldHead : m_pFieldFoot;
  QMenu menu(this);
  // Only the entries under the resource's first top-level item are shown. If the resource is
  // missing or empty, the menu stays empty.
  if (const MenuResource* res = FindMenuResource(IDR_FIELD_MENU); res && !res->items.empty())
    AddMenuItems(&menu, res->items.front().items, GetStringLanguage());
  const QPoint at = button->mapToGlobal(QPoint(button->width(), button->height()));
  // The action belongs to the local menu, so its id must be read before this method returns. It is
  // null when the menu is closed without a choice.
  QAction* chosen = MenuRunner() ? MenuRunner()(&menu, at) : menu.exec(at);
  if (chosen)
    InsertField(bHead, chosen->data().toUInt());
}

// Stops at the first number that ReadRealField refuses. Measurements before it may already be in
// m_values, but the check box and the texts are copied only once all three have passed.
BOOL CPrintMarksSetDlg::ReadControls()
{
  PRINTMARKSETTINGS& s = m_values.settings;
  for (auto [edit, value] : {std::pair{m_pDistance, &s.dDistance}, std::pair{m_pFontSize, &s.dFontSize},
                             std::pair{m_pGap, &s.dLineGap}})
    if (!ReadRealField(edit, value))
      return FALSE;
  s.bPrint = m_pPrint->isChecked();
  s.strHeadText = m_pHead->toPlainText().toStdString();
  s.strFootText = m_pFoot->toPlainText().toStdString();
  return TRUE;
}

// Leaves the dialog open, and does nothing if a number is refused.
void CPrintMarksSetDlg::OnDefaultSetting()
{
  if (ReadControls())
    JobMarksSetDefault(m_values);
}

void CPrintMarksSetDlg::accept()
{
  if (!ReadControls())
    return;
  // The settings take effect here, before the dialog closes. m_pLayout is null when the dialog was
  // opened for the defaults.
  RunCommand([&] { m_nChangeCode = JobMarksSetOk(m_values, m_pLayout); });
  QDialog::accept();
}

void RunPrintMarksSet(CPrintInterfaceView& view)
{
  CPrintMarksSetDlg dlg(&view.m_layout, &view);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  // accept has already changed the layout, so only the scroll range and the picture remain to be
  // brought up to date.
  view.UpdateScrollSizes();
  view.Invalidate(TRUE);
}

void RunPrintMarksSetDefaults(CMainFrame*)
{
  // With a job open the settings are the job's (its Default Setting writes
  // them to the profile as well): a user setting marks means the job in
  // front of them.
  if (CProgramState* app = ProgramState())
    if (auto* view = dynamic_cast<CPrintInterfaceView*>(app->m_pActiveView))
    {
      RunPrintMarksSet(*view);
      return;
    }
  // The result is ignored because there is no job view to redraw.
  CPrintMarksSetDlg dlg(nullptr, Workbench().MainWindow());
  RunModalDialog(&dlg);
}
