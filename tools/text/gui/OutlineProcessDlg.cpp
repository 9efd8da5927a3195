/*
 * Builds the windows where a user sets up an outline trace or a paste, and moves values between
 * their controls and the tool object. The tool holds the settings: ShowState copies them into the
 * controls and decides which windows are visible, and ReadControls copies them back just before Go
 * or Paste hands over to the tool. The tool reaches the main dialog through three callbacks that
 * the constructor installs and the destructor clears. The colour dialog and its strip work
 * directly on the tool's colour list, while the coordinates dialog edits a private copy of six
 * numbers.
 */
#include "tools/text/gui/OutlineProcessDlg.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "workbench/MyFileDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

namespace
{
namespace t
{
const DIALOGTEXT kTitle = {"Outline Process", "轮廓处理", "輪廓處理"};
const DIALOGTEXT kFunction = {"Function", "功能", "功能"};
const DIALOGTEXT kSmooth = {"Smooth", "平滑", "平滑"};
const DIALOGTEXT kGetImage = {"Get Image", "取图", "取圖"};
const DIALOGTEXT kPaste = {"Paste", "粘贴", "貼上"};
const DIALOGTEXT kRange = {"Range", "范围", "範圍"};
const DIALOGTEXT kPoint = {"Point", "点", "點"};
const DIALOGTEXT kRectangle = {"Rectangle Box", "矩形框", "矩形框"};
const DIALOGTEXT kFree = {"Free Region", "自由区域", "自由區域"};
const DIALOGTEXT kWhole = {"Whole Image", "整图", "整圖"};
// The order is shared with the edits arrays in the COutlineProcessDlg constructor and in
// LayoutByFunction: label i stands beside edit i, so a change here must be made in both.
const DIALOGTEXT kParameters[6] = {{"Difference:", "误差:", "誤差:"},
                                   {"Special step:", "特殊步长:", "特殊步長:"},
                                   {"Direction Angle:", "方向角:", "方向角:"},
                                   {"Omissible circle:", "可忽略圈:", "可忽略圈:"},
                                   {"Special circle:", "特殊圈:", "特殊圈:"},
                                   {"Direction difference:", "方向误差:", "方向誤差:"}};
const DIALOGTEXT kScale = {"Scale", "缩放", "縮放"};
const DIALOGTEXT kDisplayOutline = {"Display Outline", "显示轮廓", "顯示輪廓"};
const DIALOGTEXT kWithPalette = {"With Palette", "带调色板", "帶調色盤"};
const DIALOGTEXT kColors = {"Colors:", "颜色:", "顏色:"};
const DIALOGTEXT kFileName = {"File name:", "文件名:", "檔案名稱:"};
const DIALOGTEXT kAllSummary = {"ALL", "全部", "全部"};
const DIALOGTEXT kHandleSummary = {" - HANDLE", " - 处理", " - 處理"};
const DIALOGTEXT kProtectSummary = {" - PROTECT", " - 保护", " - 保護"};
const DIALOGTEXT kGo = {"Go", "执行", "執行"};
const DIALOGTEXT kClose = {"Close", "关闭", "關閉"};
const DIALOGTEXT kGetColor = {"Get Color", "取色", "取色"};
const DIALOGTEXT kAll = {"All", "全部", "全部"};
const DIALOGTEXT kHandle = {"Handle", "处理", "處理"};
const DIALOGTEXT kProtect = {"Protect", "保护", "保護"};
const DIALOGTEXT kCoordinates = {"Coordinates", "坐标", "座標"};
const DIALOGTEXT kTopLeft = {"TopLeft", "左上", "左上"};
const DIALOGTEXT kTopRight = {"TopRight", "右上", "右上"};
const DIALOGTEXT kBottomLeft = {"BottomLeft", "左下", "左下"};
const DIALOGTEXT kBottomRight = {"BottomRight", "右下", "右下"};
} // namespace t

constexpr const char* kSection = "OutlineProcess";
// The profile keys of the six coordinates, in the dialog's order.
constexpr const char* kCoordKeys[6] = {"Left", "Top", "Right", "Bottom", "Right_u", "Up_r"};

// %g keeps six significant digits and drops trailing zeros: 1.50 shows as 1.5 and 0.1234567 as
// 0.123457. ReadDouble parses the text back through the matching CLocale helper.
QString Number(double v)
{
  return QString::fromStdString(CLocaleFormat("%g", v));
}

// A push-like radio button of a group.
QPushButton* GroupButton(QButtonGroup* group, const DIALOGTEXT& text, int id, QWidget* parent)
{
  auto* button = new QPushButton(DialogText(text), parent);
  button->setCheckable(true);
  // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
  // press the focused group button instead of the default one.
  button->setAutoDefault(false);
  group->addButton(button, id);
  return button;
}

// Leaves *value alone unless the whole trimmed text is a number, so a mistyped field keeps the
// setting it had: "2.5" is stored, "2.5x" is not.
void ReadDouble(QLineEdit* edit, double* value)
{
  const std::string text = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  // The empty text needs its own test: strtod then stops at the terminator without reading
  // anything, which looks the same as a number read to its end.
  if (!text.empty() && end && *end == '\0')
    *value = v;
}

// As with ReadDouble, bad input keeps the old value; toInt also reports failure for "3.5" and for
// numbers outside the range of int.
void ReadInt(QLineEdit* edit, int* value)
{
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  if (ok)
    *value = v;
}

} // namespace

void ShowOutlineText(const std::string& text)
{
  AfxMessageBox(text, MB_OK);
}

// --- COutlineClickLabel --------------------------------------------------------------------

void COutlineClickLabel::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton && m_onClick)
    m_onClick();
}

// --- COutlineColorStrip --------------------------------------------------------------------

COutlineColorStrip::COutlineColorStrip(COutlineProcessTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
  // The height sets the size of the squares: at 18 pixels they are 16 wide and 19 apart, so the
  // minimum width of 374 holds 19 whole squares.
  setMinimumSize(22 * 17, 18);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Draws the frame first, so that without an image the strip is still an empty box, then one square
// for each entry of the tool's colour list.
void COutlineColorStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  COutlineColorList& list = m_tool.m_colors;
  // This acts on the tool's own list, not on a copy, so a repaint can change the state that the
  // tool sees.
  list.ClearProtectBit();
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
  {
    // Once for each showing: a box from every repaint would never let go.
    if (!m_bNoImageShown)
    {
      // Set before the text is shown: a message box runs its own event loop, and a repaint
      // arriving during it would otherwise come back here and open another.
      m_bNoImageShown = true;
      m_tool.ShowText(OUTLINE_NO_IMAGE_TEXT);
    }
    return;
  }
  const int side = height() - 2;
  for (int i = 0; i < list.Count(); ++i)
  {
    // The colours start at slot 1 of the list. The mask keeps the low byte, so the palette lookup
    // stays within 0 to 255; a value of 319, for example, gives index 63.
    const int index = list.m_anList[i + 1] & 0xFF;
    // Black remains when the image has no palette or is 24-bit, where an index has no palette
    // colour to show.
    QColor colour(Qt::black);
    if (image->m_pPalette && image->m_nBits != 24)
    {
      const RGBQUAD& q = image->m_pPalette[index];
      colour = QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Square i starts at i * (height + 1) + 1: at height 18 that is x = 1, 20, 39 and so on. The
    // pitch depends on the height, so hit testing has to use the same formula.
    p.fillRect(QRect(i * (height() + 1) + 1, 1, side, side), colour);
  }
}

void COutlineColorStrip::mousePressEvent(QMouseEvent* e)
{
  // Only x is passed on, because the squares form a single row; a click just above or below a
  // square counts the same as one on it.
  if (e->button() == Qt::LeftButton)
    m_tool.OnStripClicked(EntryAt(static_cast<int>(e->position().x())));
}

// --- COutlineGetColorDlg -------------------------------------------------------------------

COutlineGetColorDlg::COutlineGetColorDlg(COutlineProcessTool& tool, QWidget* parent)
  : QDialog(parent, Qt::Tool), m_tool(tool)
{
  setWindowTitle(DialogText(t::kGetColor));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* radios = new QHBoxLayout;
  m_pMode = new QButtonGroup(this);
  // The position in this array becomes the button id, and the id is stored as m_nMode, so the
  // order must follow the values of the colour modes.
  const DIALOGTEXT* texts[] = {&t::kAll, &t::kHandle, &t::kProtect};
  for (int i = 0; i < 3; ++i)
  {
    auto* radio = new QRadioButton(DialogText(*texts[i]), this);
    m_pMode->addButton(radio, i);
    radios->addWidget(radio);
  }
  m_pMode->setExclusive(true);
  radios->addStretch(1);
  layout->addLayout(radios);
  m_pStrip = new COutlineColorStrip(tool, this);
  layout->addWidget(m_pStrip);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOK = new QPushButton(DialogText(kDialogOk), this);
  m_pCancel = new QPushButton(DialogText(kDialogCancel), this);
  m_pCancel->setAutoDefault(false);
  buttons->addWidget(m_pOK);
  buttons->addWidget(m_pCancel);
  layout->addLayout(buttons);
  // The radio is the mode the view's picks go by at once.
  connect(m_pMode, &QButtonGroup::idClicked, this, [this](int id) {
    // Ignored while ShowState sets the radio from the tool, so that showing a mode is never taken
    // for choosing one.
    if (!m_bSyncing)
      m_tool.m_colors.m_nMode = id;
  });
  // Neither button closes the dialog itself. Both report to the tool, and the dialog's visibility
  // follows m_bGetColorShown at the next ShowState.
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Brings the radio and the strip in line with the tool's list. A mode without a button leaves the
// radios as they are.
void COutlineGetColorDlg::ShowState()
{
  m_bSyncing = true;
  if (QAbstractButton* b = m_pMode->button(m_tool.m_colors.m_nMode))
    b->setChecked(true);
  m_bSyncing = false;
  m_pStrip->update();
}

void COutlineGetColorDlg::showEvent(QShowEvent* e)
{
  // Lets the strip give its "no image" message once more for this showing.
  m_pStrip->m_bNoImageShown = false;
  QDialog::showEvent(e);
}

void COutlineGetColorDlg::OnOK()
{
  // checkedId is -1 when no radio is checked; that case is passed on as "all".
  const int mode = m_pMode->checkedId();
  m_tool.OnGetColorOK(mode < 0 ? OUTLINE_COLOR_ALL : mode);
}

void COutlineGetColorDlg::OnCancel()
{
  // Nothing is put back here, although a click on a radio has already changed m_nMode; what a
  // cancel means for the list is left to the tool.
  m_tool.OnGetColorCancel();
}

void COutlineGetColorDlg::SendMessage(UINT message)
{
  // Takes the same path as the Cancel button; other messages are ignored.
  if (message == WM_CANCEL_GET_COLOR)
    OnCancel();
}

// --- COutlineCoordinatesDlg ----------------------------------------------------------------

COutlineCoordinatesDlg::COutlineCoordinatesDlg(const int* coords, BOOL threePoints, QWidget* parent)
  : QDialog(parent), m_bThreePoints(threePoints)
{
  setWindowTitle(DialogText(t::kCoordinates));
  // coords must point to six ints in the order of kCoordKeys: left, top, right, bottom, then the
  // two of the top-right corner. The caller's array is not written; results are read from
  // m_anValues after OK.
  std::copy(coords, coords + 6, m_anValues);
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 6; ++i)
  {
    m_pEdits[i] = new QLineEdit(QString::number(m_anValues[i]), this);
    m_pEdits[i]->setMaximumWidth(80);
  }
  // Rows: TopLeft (Left, Top), TopRight (Right_u, Up_r) in the three-point
  // form, and the last row (Right, Bottom).
  int row = 0;
  grid->addWidget(new QLabel(DialogText(t::kTopLeft), this), row, 0);
  grid->addWidget(m_pEdits[0], row, 1);
  grid->addWidget(m_pEdits[1], row, 2);
  ++row;
  m_pTopRight = new QLabel(DialogText(t::kTopRight), this);
  if (threePoints)
  {
    grid->addWidget(m_pTopRight, row, 0);
    grid->addWidget(m_pEdits[4], row, 1);
    grid->addWidget(m_pEdits[5], row, 2);
    ++row;
  }
  else
  {
    // The unused fields are hidden, not left out, because OnOK parses all six edits; they keep the
    // numbers they were created with.
    m_pTopRight->hide();
    m_pEdits[4]->hide();
    m_pEdits[5]->hide();
  }
  // Values 2 and 3 serve both forms: they are the bottom-left corner when three points are asked
  // for, and the bottom-right corner when two are enough.
  m_pLastRow = new QLabel(DialogText(threePoints ? t::kBottomLeft : t::kBottomRight), this);
  grid->addWidget(m_pLastRow, row, 0);
  grid->addWidget(m_pEdits[2], row, 1);
  grid->addWidget(m_pEdits[3], row, 2);
  ++row;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOK = new QPushButton(DialogText(kDialogOk), this);
  m_pCancel = new QPushButton(DialogText(kDialogCancel), this);
  m_pOK->setDefault(true);
  buttons->addWidget(m_pOK);
  buttons->addWidget(m_pCancel);
  grid->addLayout(buttons, row, 0, 1, 3);
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Accepts all six numbers or none. They are parsed into a local array first, so an unreadable
// field leaves m_anValues and the profile untouched, and the dialog stays open with the first such
// field selected for retyping.
void COutlineCoordinatesDlg::OnOK()
{
  int values[6];
  for (int i = 0; i < 6; ++i)
  {
    bool ok = false;
    values[i] = m_pEdits[i]->text().trimmed().toInt(&ok);
    if (!ok)
    {
      m_pEdits[i]->setFocus();
      m_pEdits[i]->selectAll();
      return;
    }
  }
  std::copy(values, values + 6, m_anValues);
  // Stored on OK only, under one key for each value; a cancelled dialog leaves the profile as it
  // was.
  for (int i = 0; i < 6; ++i)
    WriteProfileInt(kSection, kCoordKeys[i], m_anValues[i]);
  accept();
}

// --- COutlineProcessDlg --------------------------------------------------------------------

COutlineProcessDlg::COutlineProcessDlg(COutlineProcessTool& tool) : QDialog(AfxGetMainWnd(), Qt::Tool), m_tool(tool)
{
  setWindowTitle(DialogText(t::kTitle));
  setModal(false);
  auto* layout = new QVBoxLayout(this);

  auto* function = new QGroupBox(DialogText(t::kFunction), this);
  auto* functionRow = new QHBoxLayout(function);
  // The button ids in this group and the range group are the values kept in m_nFunction and
  // m_nRange. ShowState finds a button by that value, and ReadControls stores the checked id
  // directly.
  m_pFunction = new QButtonGroup(this);
  functionRow->addWidget(GroupButton(m_pFunction, t::kSmooth, OUTLINE_FUNCTION_SMOOTH, function));
  functionRow->addWidget(GroupButton(m_pFunction, t::kGetImage, OUTLINE_FUNCTION_GET_IMAGE, function));
  functionRow->addWidget(GroupButton(m_pFunction, t::kPaste, OUTLINE_FUNCTION_PASTE, function));
  layout->addWidget(function);

  auto* range = new QGroupBox(DialogText(t::kRange), this);
  auto* rangeGrid = new QGridLayout(range);
  m_pRange = new QButtonGroup(this);
  rangeGrid->addWidget(GroupButton(m_pRange, t::kPoint, OUTLINE_RANGE_POINT, range), 0, 0);
  rangeGrid->addWidget(GroupButton(m_pRange, t::kRectangle, OUTLINE_RANGE_RECTANGLE, range), 0, 1);
  rangeGrid->addWidget(GroupButton(m_pRange, t::kFree, OUTLINE_RANGE_FREE, range), 1, 0);
  rangeGrid->addWidget(GroupButton(m_pRange, t::kWhole, OUTLINE_RANGE_WHOLE, range), 1, 1);
  layout->addWidget(range);

  // The six tracing parameters (Smooth), or the paste's switches and scale.
  auto* params = new QGridLayout;
  // Pointers to the members, so that the loop below can create the edits and assign them. The
  // order must match kParameters.
  QLineEdit** edits[6] = {&m_pDifference,     &m_pSpecialStep,     &m_pDirectionAngle,
                          &m_pOmissible,      &m_pSpecialCircle,   &m_pDirectionDifference};
  for (int i = 0; i < 6; ++i)
  {
    m_pParamLabels[i] = new QLabel(DialogText(t::kParameters[i]), this);
    *edits[i] = new QLineEdit(this);
    (*edits[i])->setMaximumWidth(80);
    params->addWidget(m_pParamLabels[i], i, 0);
    params->addWidget(*edits[i], i, 1);
  }
  m_pScale = new QCheckBox(DialogText(t::kScale), this);
  m_pScaleFactor = new QLineEdit(this);
  m_pScaleFactor->setMaximumWidth(80);
  m_pDisplayOutline = new QCheckBox(DialogText(t::kDisplayOutline), this);
  m_pWithPalette = new QCheckBox(DialogText(t::kWithPalette), this);
  params->addWidget(m_pScale, 6, 0);
  params->addWidget(m_pScaleFactor, 6, 1);
  params->addWidget(m_pDisplayOutline, 7, 0, 1, 2);
  params->addWidget(m_pWithPalette, 8, 0, 1, 2);
  layout->addLayout(params);

  auto* files = new QGridLayout;
  m_pColorsLabel = new QLabel(DialogText(t::kColors), this);
  m_pSummary = new COutlineClickLabel(this);
  m_pSummary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pSummary->setCursor(Qt::PointingHandCursor);
  files->addWidget(m_pColorsLabel, 0, 0);
  files->addWidget(m_pSummary, 0, 1);
  files->addWidget(new QLabel(DialogText(t::kFileName), this), 1, 0);
  m_pFileName = new COutlineClickLabel(this);
  m_pFileName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pFileName->setCursor(Qt::PointingHandCursor);
  files->addWidget(m_pFileName, 1, 1);
  files->setColumnStretch(1, 1);
  layout->addLayout(files);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pGo = new QPushButton(DialogText(t::kGo), this);
  m_pClose = new QPushButton(DialogText(t::kClose), this);
  // Enter starts Go from any edit; Close gives up its auto-default state so that it does not take
  // over that role.
  m_pGo->setDefault(true);
  m_pClose->setAutoDefault(false);
  buttons->addWidget(m_pGo);
  buttons->addWidget(m_pClose);
  layout->addLayout(buttons);

  // Its parent is the main window, not this dialog, and ShowState shows or hides each by its own
  // flag, so picking colours can go on while this dialog is hidden. The guard is what the
  // destructor deletes through.
  m_pGetColor = new COutlineGetColorDlg(tool, AfxGetMainWnd());
  m_pGetColorGuard = m_pGetColor;

  connect(m_pGo, &QPushButton::clicked, this, [this] { OnGo(); });
  connect(m_pClose, &QPushButton::clicked, this, [this] { OnClose(); });
  // idClicked also comes when the button is already checked, so a second click on Paste starts
  // another paste.
  connect(m_pFunction, &QButtonGroup::idClicked, this, [this](int id) {
    if (m_bSyncing)
      return;
    // Only Paste reads the controls; the others change the layout.
    if (id == OUTLINE_FUNCTION_PASTE)
      OnPaste();
    else
      LayoutByFunction();
  });
  m_pSummary->m_onClick = [this] { m_tool.OnColorsClicked(); };
  m_pFileName->m_onClick = [this] { OnFileName(); };

  // The three callbacks capture this dialog or stand for it, so the destructor must clear them
  // before the dialog goes.
  tool.m_onChanged = [this] { ShowState(); };
  tool.m_showText = [](const std::string& text) { ShowOutlineText(text); };
  // Asks for three corners and blocks until the dialog closes. On cancel it returns FALSE with
  // coords untouched; on OK all six values are replaced.
  tool.m_runCoordinates = [this](int* coords) {
    COutlineCoordinatesDlg dlg(coords, TRUE, this);
    if (RunModalDialog(&dlg) != IDOK)
      return FALSE;
    std::copy(dlg.m_anValues, dlg.m_anValues + 6, coords);
    return TRUE;
  };
  // Must stay last: it touches every control as well as the colour dialog, so all of them have to
  // exist by now.
  ShowState();
}

COutlineProcessDlg::~COutlineProcessDlg()
{
  // The tool may outlive this dialog; with the callbacks left in place, its next change would call
  // into a destroyed object.
  m_tool.m_onChanged = nullptr;
  m_tool.m_showText = nullptr;
  m_tool.m_runCoordinates = nullptr;
  // The main window owns it too: it may have gone first at the end of the
  // program.
  delete m_pGetColorGuard.data();
}

QString COutlineProcessDlg::Summary() const
{
  return QString::fromStdString(m_tool.m_colors.Summary(DialogText(t::kAllSummary).toStdString(),
                                                        DialogText(t::kHandleSummary).toStdString(),
                                                        DialogText(t::kProtectSummary).toStdString()));
}

// Makes the windows match the tool's data. Text typed since the last ReadControls is overwritten,
// and the function buttons return to the stored function, so a handler that needs the user's input
// must read the controls before the tool reports a change.
void COutlineProcessDlg::ShowState()
{
  m_bSyncing = true;
  const OUTLINEPROCESSDATA& d = m_tool.m_data;
  m_pScale->setChecked(d.m_bScale);
  m_pDisplayOutline->setChecked(d.m_bDisplayOutline);
  m_pWithPalette->setChecked(d.m_bWithPalette);
  m_pDifference->setText(Number(d.m_dDifference));
  m_pSpecialStep->setText(QString::number(d.m_nSpecialStep));
  m_pDirectionAngle->setText(QString::number(d.m_nDirectionAngle));
  m_pOmissible->setText(QString::number(d.m_nOmissibleCircle));
  m_pSpecialCircle->setText(QString::number(d.m_nSpecialCircle));
  m_pDirectionDifference->setText(Number(d.m_dDirectionDifference));
  m_pScaleFactor->setText(Number(d.m_dScaleFactor));
  // button() gives null for an id the group does not have, such as -1, and the group then keeps
  // its present state.
  if (QAbstractButton* b = m_pFunction->button(d.m_nFunction))
    b->setChecked(true);
  if (QAbstractButton* b = m_pRange->button(d.m_nRange))
    b->setChecked(true);
  m_pSummary->setText(Summary());
  m_pFileName->setText(QString::fromStdString(d.m_strVecName));
  m_bSyncing = false;
  // Runs after the function button is set, because the layout follows the checked button, and
  // before the dialog is shown, so that it appears at its final size.
  LayoutByFunction();
  // Shown again (after Go, Esc or Get Color) where the user left it: a
  // dialog shown anew would be centred over the picture once more.
  if (m_tool.m_bMainShown && !isVisible() && m_bPlaced)
    move(m_rcPlace.topLeft());
  setVisible(m_tool.m_bMainShown);
  // The radio and strip are refreshed before the dialog becomes visible, so it opens with the
  // current mode.
  m_pGetColor->ShowState();
  m_pGetColor->setVisible(m_tool.m_bGetColorShown);
}

void COutlineProcessDlg::hideEvent(QHideEvent* e)
{
  // The frame's rectangle is kept because move() places the frame. With a title bar 30 pixels
  // high, the inner rectangle would push the window 30 pixels down at each hide and show.
  m_rcPlace = frameGeometry();
  m_bPlaced = true;
  QDialog::hideEvent(e);
}

void COutlineProcessDlg::LayoutByFunction()
{
  // The buttons as they stand: the layout follows a click at once, though
  // the function member follows only when the controls are read.
  const int function = std::max(m_pFunction->checkedId(), 0);
  // Get Image is neither of the two, so it shows neither the tracing parameters nor the paste
  // controls. With no button checked, the id of -1 has been raised to 0.
  const bool smooth = function == OUTLINE_FUNCTION_SMOOTH, paste = function == OUTLINE_FUNCTION_PASTE;
  QLineEdit* edits[6] = {m_pDifference, m_pSpecialStep, m_pDirectionAngle, m_pOmissible, m_pSpecialCircle,
                         m_pDirectionDifference};
  for (int i = 0; i < 6; ++i)
  {
    m_pParamLabels[i]->setVisible(smooth);
    edits[i]->setVisible(smooth);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{m_pScale, m_pDisplayOutline, m_pWithPalette, m_pScaleFactor})
    w->setVisible(paste);
  // A paste offers only the rectangle and whole-image ranges and needs no colours. Hiding a range
  // button does not uncheck it, so the choice is still there when another function is picked.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pColorsLabel, m_pSummary, m_pRange->button(OUTLINE_RANGE_POINT),
                                                    m_pRange->button(OUTLINE_RANGE_FREE)})
    w->setVisible(!paste);
  // Hidden rows no longer take up space, so the dialog shrinks or grows to fit what is left.
  adjustSize();
}

// The reverse of ShowState, run before the tool acts. Hidden controls are read too; they still
// hold what ShowState put there or the user typed earlier. A number that does not parse leaves its
// setting unchanged, without a message.
void COutlineProcessDlg::ReadControls()
{
  OUTLINEPROCESSDATA& d = m_tool.m_data;
  d.m_bScale = m_pScale->isChecked();
  d.m_bDisplayOutline = m_pDisplayOutline->isChecked();
  d.m_bWithPalette = m_pWithPalette->isChecked();
  ReadDouble(m_pDifference, &d.m_dDifference);
  ReadInt(m_pSpecialStep, &d.m_nSpecialStep);
  ReadInt(m_pDirectionAngle, &d.m_nDirectionAngle);
  ReadInt(m_pOmissible, &d.m_nOmissibleCircle);
  ReadInt(m_pSpecialCircle, &d.m_nSpecialCircle);
  ReadDouble(m_pDirectionDifference, &d.m_dDirectionDifference);
  ReadDouble(m_pScaleFactor, &d.m_dScaleFactor);
  // Until this point a click on Smooth or Get Image has changed only the layout; here the choice
  // reaches the tool. Either id is -1 if its group has no checked button.
  d.m_nFunction = m_pFunction->checkedId();
  d.m_nRange = m_pRange->checkedId();
}

void COutlineProcessDlg::OnGo()
{
  ReadControls();
  m_tool.Go(); // may push a sub-tool; this dialog stays with its tool
}

void COutlineProcessDlg::OnPaste()
{
  // The clicked button is already checked when idClicked arrives, so this also stores Paste as the
  // function before the tool looks at it.
  ReadControls();
  m_tool.OnPasteClicked();
}

void COutlineProcessDlg::OnClose()
{
  // Unlike Go and Paste, this does not read the controls, so edits made since the last reading do
  // not reach m_data.
  m_tool.Close();
}

void COutlineProcessDlg::OnFileName()
{
  OUTLINEPROCESSDATA& d = m_tool.m_data;
  // Held in a named string because the file dialog is given a bare pointer to its characters.
  const std::string initial = d.VectorPath();
  // The filter keeps the text it has always had, whatever the language.
  CMyFileDialog dialog(FALSE, "VEC", initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       FILEDIALOGFILTERS{{"VEC文件(*.VEC)", "*.VEC"}, {"所有文件", "*.*"}}, this);
  dialog.setWindowTitle(DialogText(t::kFileName));
  if (dialog.DoModal() != IDOK)
    return;
  // The path is kept in two parts: "/work/a.VEC" becomes the name "a.VEC" and the folder "/work/".
  const std::filesystem::path chosen(dialog.GetPathName());
  d.m_strVecName = chosen.filename().string();
  d.m_strFolder = chosen.parent_path().string();
  // parent_path() drops the closing slash except for the root, so it is added only where it is
  // absent; "/a.VEC" keeps the folder "/" and not "//".
  if (d.m_strFolder.empty() || d.m_strFolder.back() != '/')
    d.m_strFolder += '/';
  // Only this label is refreshed. A full ShowState would discard numbers the user has typed but
  // not yet applied.
  m_pFileName->setText(QString::fromStdString(d.m_strVecName));
}

void RegisterOutlineProcessDialogs()
{
  // Ties the dialog class to its tool class under a string key, so this has to run before a page
  // is requested by that name, and the spelling must match the request.
  RegisterToolPageFactory("COutlineProcessDlg", MakeToolPageFactory<COutlineProcessDlg, COutlineProcessTool>());
}
