// The warp tools' dialogs.
#include "tools/selection/gui/WarpDialogs.h"

#include "imaging/ToolFactory.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "tools/selection/gui/SelectionPageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace
{
// Each entry holds the English, simplified Chinese and traditional Chinese text in that order. kOK
// and kOk differ only in the English spelling, one for the stretch and skew dialogs, the other for
// rectangle skew.
constexpr PAGETEXT kStretch{"Stretch", "拉伸", "拉伸"};
constexpr PAGETEXT kXGrid{"X_Grid:", "X 网格:", "X 網格:"};
constexpr PAGETEXT kYGrid{"Y_Grid:", "Y 网格:", "Y 網格:"};
constexpr PAGETEXT kGroup{"Group", "成组", "成組"};
constexpr PAGETEXT kSame{"Same", "相同", "相同"};
constexpr PAGETEXT kNotSame{"Not Same", "不同", "不同"};
constexpr PAGETEXT kReset{"Reset", "重置", "重設"};
constexpr PAGETEXT kOK{"OK", "确定", "確定"};
constexpr PAGETEXT kOk{"Ok", "确定", "確定"};
constexpr PAGETEXT kSkew{"Skew", "斜切", "斜切"};
constexpr PAGETEXT kSkewDialog{"Skew Dialog", "矩形斜切", "矩形斜切"};
constexpr PAGETEXT kHor{"Hor", "水平", "水平"};
constexpr PAGETEXT kVer{"Ver", "垂直", "垂直"};
constexpr PAGETEXT kDistort{"Distort", "扭曲", "扭曲"};
constexpr PAGETEXT kXPixel{"X_Pixel:", "X 像素:", "X 像素:"};
constexpr PAGETEXT kYPixel{"Y_Pixel:", "Y 像素:", "Y 像素:"};

// The framework's check of an integer field: a value outside low..high
// shows the range box and the field takes the fallback.
void CheckedEdit(QLineEdit* edit, int& value, int low, int high, int fallback)
{
  // An empty field is passed over without a message and the value stays as it was, so the user can
  // clear the field before typing a new number.
  const QString text = edit->text().trimmed();
  if (text.isEmpty())
    return;
  bool ok = false;
  const int v = text.toInt(&ok);
  // The check runs on every keystroke. With limits 1 to 100 and fallback 3, typing 250 stores 2,
  // then 25, and at the last digit shows the box and stores 3. Text that is no integer, such as a
  // lone minus sign, takes the same way out.
  if (ok && v >= low && v <= high)
  {
    value = v;
    return;
  }
  AfxMessageBox(IntegerRangeText(low, high));
  value = fallback;
  // setText does not emit textEdited, so the correction does not run the edit handler again.
  edit->setText(QString::number(fallback));
}

// A label and its number field in row `row` of the grid.
QLineEdit* NumberRow(QGridLayout* grid, int row, const PAGETEXT& label, int value, QWidget* parent)
{
  // The widgets get their parent explicitly, because the stretch dialog fills its grid before
  // adding it to the outer layout.
  grid->addWidget(new QLabel(PageText(label), parent), row, 0);
  auto* edit = new QLineEdit(QString::number(value), parent);
  edit->setMaximumWidth(70);
  grid->addWidget(edit, row, 1);
  return edit;
}
} // namespace

// --- Stretch ------------------------------------------------------------------------------

CStretchDlg::CStretchDlg(CStretchTool& tool) : m_tool(tool)
{
  setWindowTitle(PageText(kStretch));
  setModal(false);
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  m_pXGrid = NumberRow(grid, 0, kXGrid, tool.m_XPointNum, this);
  m_pYGrid = NumberRow(grid, 1, kYGrid, tool.m_YPointNum, this);
  outer->addLayout(grid);
  auto* box = new QGroupBox(this);
  auto* boxLayout = new QVBoxLayout(box);
  m_pGroup = new QCheckBox(PageText(kGroup), box);
  m_pSame = new QRadioButton(PageText(kSame), box);
  m_pNotSame = new QRadioButton(PageText(kNotSame), box);
  auto* same = new QButtonGroup(this);
  same->addButton(m_pSame, 0);
  same->addButton(m_pNotSame, 1);
  boxLayout->addWidget(m_pGroup);
  boxLayout->addWidget(m_pSame);
  boxLayout->addWidget(m_pNotSame);
  outer->addWidget(box);
  auto* buttons = new QHBoxLayout;
  m_pReset = new QPushButton(PageText(kReset), this);
  m_pOk = new QPushButton(PageText(kOK), this);
  m_pOk->setDefault(true);
  buttons->addWidget(m_pReset);
  buttons->addWidget(m_pOk);
  outer->addLayout(buttons);
  // textEdited and clicked report user actions only. RefreshDialog can therefore set the controls
  // from the tool without writing values back or toggling the group.
  QObject::connect(m_pXGrid, &QLineEdit::textEdited, this, [this] { OnEditChange(m_pXGrid, m_tool.m_XPointNum); });
  QObject::connect(m_pYGrid, &QLineEdit::textEdited, this, [this] { OnEditChange(m_pYGrid, m_tool.m_YPointNum); });
  QObject::connect(m_pGroup, &QCheckBox::clicked, this, [this] { m_tool.ToggleGroup(); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [this] { m_tool.Reset(); });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { m_tool.Apply(); });
  RefreshDialog();
  // The initialisation enables both radio buttons.
  m_pSame->setEnabled(true);
  m_pNotSame->setEnabled(true);
  show();
}

void CStretchDlg::OnEditChange(QLineEdit* edit, int& value)
{
  CheckedEdit(edit, value, 1, 100, 3);
}

// Pulls the controls into the tool. It succeeds even on bad input, because CheckedEdit has by then
// replaced an out-of-range number with 3 and left the earlier value in place for an empty field.
BOOL CStretchDlg::ReadDialog()
{
  m_tool.m_bGroup = m_pGroup->isChecked();
  // The value reads against its name: 0 stands for Same and 1 for Not Same, as RefreshDialog also
  // assumes.
  m_tool.m_nSame = m_pNotSame->isChecked() ? 1 : 0;
  CheckedEdit(m_pXGrid, m_tool.m_XPointNum, 1, 100, 3);
  CheckedEdit(m_pYGrid, m_tool.m_YPointNum, 1, 100, 3);
  return TRUE;
}

void CStretchDlg::RefreshDialog()
{
  m_pXGrid->setText(QString::number(m_tool.m_XPointNum));
  m_pYGrid->setText(QString::number(m_tool.m_YPointNum));
  m_pGroup->setChecked(m_tool.m_bGroup);
  (m_tool.m_nSame ? m_pNotSame : m_pSame)->setChecked(true);
  // Same and Not Same only matter while grouping is on, so they are dimmed without it.
  m_pSame->setEnabled(m_tool.m_bGroup);
  m_pNotSame->setEnabled(m_tool.m_bGroup);
}

// QDialog sends both Esc and the close box here. The base version is not called, so no rejected or
// finished signal goes out.
void CStretchDlg::reject()
{
  hide();
  m_tool.Cancel();
}

void CStretchDlg::keyPressEvent(QKeyEvent* event)
{
  // The dialog's own keys reach the tool's key handler (Space lays the grid).
  if (event->key() == Qt::Key_Space)
  {
    m_tool.OnKeyDown(32, 1, 0);
    return;
  }
  // The remaining keys need the base class, which turns Esc into reject and Enter into a click on
  // the default button.
  QDialog::keyPressEvent(event);
}

// --- Skew and rectangle skew --------------------------------------------------------------

CWarpDirectionDlg::CWarpDirectionDlg(const QString& title, const QString& okText, bool okFirst,
                                     CWarpDirectionTool& tool)
    : m_direction(tool)
{
  setWindowTitle(title);
  setModal(false);
  auto* outer = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  auto* row = new QHBoxLayout(box);
  m_pHor = new QRadioButton(PageText(kHor), box);
  m_pVer = new QRadioButton(PageText(kVer), box);
  row->addWidget(m_pHor);
  row->addWidget(m_pVer);
  auto* group = new QButtonGroup(this);
  group->addButton(m_pHor, 0);
  group->addButton(m_pVer, 1);
  outer->addWidget(box);
  auto* buttons = new QHBoxLayout;
  m_pOk = new QPushButton(okText, this);
  m_pReset = new QPushButton(PageText(kReset), this);
  buttons->addWidget(okFirst ? m_pOk : m_pReset);
  buttons->addWidget(okFirst ? m_pReset : m_pOk);
  outer->addLayout(buttons);
  // The lambdas refer to the tool itself, so the tool has to outlive the dialog.
  QObject::connect(m_pHor, &QRadioButton::clicked, this, [&tool] { tool.DirectionClicked(0); });
  QObject::connect(m_pVer, &QRadioButton::clicked, this, [&tool] { tool.DirectionClicked(1); });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [&tool] { tool.OkClicked(); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [&tool] { tool.Reset(); });
  // During construction this call reaches the version of this class even if a derived dialog
  // overrides it.
  RefreshDialog();
  show();
}

void CWarpDirectionDlg::ReadDialog()
{
  // Direction is 0 for Hor and 1 for Ver, the same numbers the click handlers pass to
  // DirectionClicked.
  m_direction.m_nDirection = m_pVer->isChecked() ? 1 : 0;
}

void CWarpDirectionDlg::RefreshDialog()
{
  (m_direction.m_nDirection ? m_pVer : m_pHor)->setChecked(true);
}

CSkewDlg::CSkewDlg(CSkewTool& tool)
    : CWarpDirectionDlg(PageText(kSkew), PageText(kOK), true, tool), m_tool(tool)
{
}

void CSkewDlg::reject()
{
  // Esc ends and hides the dialog; the tool stays current.
  hide();
}

// QDialog's own closeEvent would call reject, which here merely hides the dialog. Handling the
// event directly is what lets the close box end the tool while Esc leaves it running.
void CSkewDlg::closeEvent(QCloseEvent* event)
{
  event->accept();
  hide();
  m_tool.Close();
}

// --- Distort ------------------------------------------------------------------------------

CDistortDlg::CDistortDlg(CDistortTool& tool) : m_tool(tool)
{
  setWindowTitle(PageText(kDistort));
  setModal(false);
  auto* grid = new QGridLayout(this);
  m_pXPixel = NumberRow(grid, 0, kXPixel, tool.m_XPixel, this);
  m_pYPixel = NumberRow(grid, 1, kYPixel, tool.m_YPixel, this);
  // Accepted keystrokes go straight into the tool, so this dialog has no separate read step.
  QObject::connect(m_pXPixel, &QLineEdit::textEdited, this, [this] { OnEditChange(m_pXPixel, m_tool.m_XPixel); });
  QObject::connect(m_pYPixel, &QLineEdit::textEdited, this, [this] { OnEditChange(m_pYPixel, m_tool.m_YPixel); });
  show();
}

void CDistortDlg::OnEditChange(QLineEdit* edit, int& value)
{
  // Numbers from 1 to 500 are taken as typed; 0 or 501 shows the box and puts 30 in the field and
  // in the tool.
  CheckedEdit(edit, value, 1, 500, 30);
}

void CDistortDlg::RefreshDialog()
{
  m_pXPixel->setText(QString::number(m_tool.m_XPixel));
  m_pYPixel->setText(QString::number(m_tool.m_YPixel));
}

void CDistortDlg::reject()
{
  hide();
}

// Bypasses the base handler for the same reason as in the skew dialog: reject would leave the tool
// current.
void CDistortDlg::closeEvent(QCloseEvent* event)
{
  event->accept();
  hide();
  m_tool.Close();
}

// --- Rectangle skew -----------------------------------------------------------------------

CSkewRectDlg::CSkewRectDlg(CSkewRectTool& tool)
    : CWarpDirectionDlg(PageText(kSkewDialog), PageText(kOk), false, tool), m_tool(tool)
{
}

// There is no closeEvent override in this class, so the close box also arrives here and cancels
// the tool, unlike in the skew dialog, which shares its base.
void CSkewRectDlg::reject()
{
  hide();
  m_tool.Cancel();
}

// Each line pairs a dialog name with the dialog class and the tool class its constructor takes; a
// new warp dialog needs its own line here to be found by name.
void RegisterWarpDialogs()
{
  RegisterToolPageFactory(STRETCH_DIALOG, MakeToolPageFactory<CStretchDlg, CStretchTool>());
  RegisterToolPageFactory(SKEW_DIALOG, MakeToolPageFactory<CSkewDlg, CSkewTool>());
  RegisterToolPageFactory(DISTORT_DIALOG, MakeToolPageFactory<CDistortDlg, CDistortTool>());
  RegisterToolPageFactory(SKEWRECT_DIALOG, MakeToolPageFactory<CSkewRectDlg, CSkewRectTool>());
}
