/*
 * Builds the property pages of the curve tools and ties their controls to the tools. The mode
 * pages store no state of their own: a click is sent to the tool as a key press, and the page then
 * shows what the tool reports through the m_mode and m_optionOn callbacks. The point line page
 * instead writes its numbers into the tool's row, has them validated and shows the result. The
 * tools are held by reference, so a tool must outlive its page.
 */
#include "tools/shapes/gui/CurvePages.h"

#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "tools/shapes/CurveFigureTools.h"
#include "tools/shapes/CurveTool.h"
#include "tools/shapes/DottedLineTool.h"
#include "tools/shapes/ParallelLineTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The texts are UTF-8 bytes and need fromUtf8; a language other than the two Chinese ones gets
// English.
QString Tr(const CURVEPAGETEXT& t)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(t.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(t.zhTW);
  default: return QString::fromUtf8(t.en);
  }
}

const CURVEPAGETEXT kMode = {"Mode", "模式", "模式"};
const CURVEPAGETEXT kFree3 = {"Free Hand 3 Points (3)", "手绘 3 点 (3)", "手繪 3 點 (3)"};
const CURVEPAGETEXT kFree4 = {"Free Hand 4 Points (4)", "手绘 4 点 (4)", "手繪 4 點 (4)"};
// Key 5 stands for a different mode in the curve tool than in the block and region tools, hence
// two texts for it.
const CURVEPAGETEXT kDrag = {"Drag Curve (5)", "拖动曲线 (5)", "拖動曲線 (5)"};
const CURVEPAGETEXT kFreeMulti = {"Free Hand Multi-points (5)", "手绘多点 (5)", "手繪多點 (5)"};
const CURVEPAGETEXT kMulti = {"Multi-Points (6)", "多点 (6)", "多點 (6)"};
const CURVEPAGETEXT kAutoClose = {"Automatic Close (Q)", "自动闭合 (Q)", "自動閉合 (Q)"};
const CURVEPAGETEXT kAutoCloseO = {"Auto Close (O)", "自动闭合 (O)", "自動閉合 (O)"};
const CURVEPAGETEXT kOutline = {"Outline (Q)", "轮廓 (Q)", "輪廓 (Q)"};
const CURVEPAGETEXT kCurve = {"Curve", "曲线", "曲線"};
const CURVEPAGETEXT kCurveBlock = {"Curve Block", "曲线色块", "曲線色塊"};
const CURVEPAGETEXT kCurveRegion = {"Curve Region", "曲线选区", "曲線選區"};
const CURVEPAGETEXT kParallel = {"Parallel", "平行线", "平行線"};
const CURVEPAGETEXT kPointLine = {"Point Line", "点线", "點線"};
const CURVEPAGETEXT kBegin = {"Begin", "起始", "起始"};
const CURVEPAGETEXT kEnd = {"End", "结束", "結束"};
const CURVEPAGETEXT kDiffer = {"Differ", "随机", "隨機"};
const CURVEPAGETEXT kDiameter = {"Diameter", "直径", "直徑"};
const CURVEPAGETEXT kStep = {"Step", "间距", "間距"};
const CURVEPAGETEXT kBasicLine = {"Basic Line", "基线", "基線"};
const CURVEPAGETEXT kListFree3 = {"Freehand 3 Points (3)", "手绘 3 点 (3)", "手繪 3 點 (3)"};
const CURVEPAGETEXT kListFree4 = {"Freehand 4 Points (4)", "手绘 4 点 (4)", "手繪 4 點 (4)"};
const CURVEPAGETEXT kListMulti = {"Multi-points (6)", "多点 (6)", "多點 (6)"};
} // namespace

// --- Mode pages --------------------------------------------------------------------------

CCurveModePage::CCurveModePage(UINT idd, const CURVEPAGETEXT& caption, CPaintTool& tool,
                               const std::vector<RADIO>& radios, const CURVEPAGETEXT& option, bool optionShown,
                               std::function<int()> mode, std::function<bool()> optionOn)
    : CPropertyPage(idd, Tr(caption).toStdString()), m_tool(tool), m_mode(std::move(mode)),
      m_optionOn(std::move(optionOn))
{
  auto* box = new QVBoxLayout(this);
  auto* group = new QGroupBox(Tr(kMode), this);
  auto* inner = new QVBoxLayout(group);
  for (const RADIO& r : radios)
  {
    auto* radio = new QRadioButton(Tr(r.text), group);
    inner->addWidget(radio);
    // The order matters: ShowMode checks the button whose position equals the tool's mode number.
    m_radios.push_back(radio);
    // Copied because r refers into the caller's list, which is gone by the time a button is
    // clicked.
    const UINT key = r.key;
    connect(radio, &QRadioButton::clicked, this, [this, key] {
      m_tool.OnKeyDown(key, 1, 0);
      // Read back from the tool, so the buttons show the mode it is really in even if it did not
      // take the key.
      ShowMode();
    });
  }
  box->addWidget(group);
  m_pOption = new QCheckBox(Tr(option), this);
  // A page without the option still creates the box, hidden, so ShowOption needs no null check.
  m_pOption->setVisible(optionShown);
  box->addWidget(m_pOption);
  box->addStretch(1);
  connect(m_pOption, &QCheckBox::clicked, this, [this] {
    m_tool.OnKeyDown('0', 1, 0);
    ShowOption();
  });
  // The callbacks read the tool during construction already, so its mode and option must be set
  // before it makes the page.
  ShowMode();
  ShowOption();
}

void CCurveModePage::ShowMode()
{
  const int mode = m_mode();
  for (std::size_t i = 0; i < m_radios.size(); ++i)
  {
    const QSignalBlocker block(m_radios[i]);
    m_radios[i]->setChecked(static_cast<int>(i) == mode);
  }
}

void CCurveModePage::ShowOption()
{
  const QSignalBlocker block(m_pOption);
  m_pOption->setChecked(m_optionOn());
}

CCmdSline1Property::CCmdSline1Property(CCurveTool& tool)
    : CCurveModePage(IDD, kCurve, tool, {{kFree3, '3'}, {kFree4, '4'}, {kDrag, '5'}, {kMulti, '6'}}, kAutoClose,
                     true, [&tool] { return tool.m_nMode; }, [&tool] { return tool.m_bAutoClose != FALSE; })
{
}

// The mode is read from the tool's m_entry here, and the option box stands for the outline instead
// of closing.
CCmdSBlock1Property::CCmdSBlock1Property(CCurveBlockTool& tool)
    : CCurveModePage(IDD, kCurveBlock, tool, {{kFree3, '3'}, {kFree4, '4'}, {kFreeMulti, '5'}, {kMulti, '6'}},
                     kOutline, true, [&tool] { return tool.m_entry.m_nMode; },
                     [&tool] { return tool.m_bOutline != FALSE; })
{
}

CCmdSelectCurveProperty::CCmdSelectCurveProperty(CCurveRegionTool& tool)
    : CCurveModePage(IDD, kCurveRegion, tool, {{kFree3, '3'}, {kFree4, '4'}, {kFreeMulti, '5'}, {kMulti, '6'}},
                     kAutoCloseO, false, [&tool] { return tool.m_entry.m_nMode; },
                     [&tool] { return tool.m_bCheck != FALSE; })
{
}

CCmdParallelProperty::CCmdParallelProperty(CParallelTool& tool)
    : CCurveModePage(IDD, kParallel, tool, {{kFree3, '3'}, {kFree4, '4'}, {kMulti, '6'}}, kAutoClose, false,
                     [&tool] { return tool.m_entry.m_nMode; }, [&tool] { return tool.m_bAutoClose != FALSE; })
{
}

// --- Point line ----------------------------------------------------------------------------

CCmdPointLineProperty::CCmdPointLineProperty(CPointLineTool& tool)
    : CPropertyPage(IDD, Tr(kPointLine).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Tr(kBegin), this), 0, 1);
  grid->addWidget(new QLabel(Tr(kEnd), this), 0, 2);
  grid->addWidget(new QLabel(Tr(kDiffer), this), 0, 3);
  grid->addWidget(new QLabel(Tr(kDiameter), this), 1, 0);
  grid->addWidget(new QLabel(Tr(kStep), this), 2, 0);
  for (int i = 0; i < 6; ++i)
  {
    m_apEdits[i] = new QLineEdit(this);
    // Three edits to a row: i = 4 lands in row 2, column 2, which is the End value of Step. The
    // arrays in ShowValues and ReadControls follow the same order.
    grid->addWidget(m_apEdits[i], 1 + i / 3, 1 + i % 3);
    // Sent on Enter or when the focus leaves, so a half-typed number is not read.
    connect(m_apEdits[i], &QLineEdit::editingFinished, this, [this] { ReadControls(); });
  }
  m_pBasicLine = new QCheckBox(Tr(kBasicLine), this);
  grid->addWidget(m_pBasicLine, 3, 0, 1, 4);
  connect(m_pBasicLine, &QCheckBox::clicked, this, [this] { ReadControls(); });
  grid->addWidget(new QLabel(Tr(kMode), this), 4, 0);
  m_pMode = new QComboBox(this);
  m_pMode->addItem(Tr(kListFree3));
  m_pMode->addItem(Tr(kListFree4));
  m_pMode->addItem(Tr(kListMulti));
  grid->addWidget(m_pMode, 4, 1, 1, 3);
  grid->setRowStretch(5, 1);
  // activated comes only from a choice by the user, so ShowMode can set the index without sending
  // a key. ReadControls runs first to give the tool the current numbers before its mode changes.
  connect(m_pMode, &QComboBox::activated, this, [this](int index) {
    ReadControls();
    const UINT keys[] = {'3', '4', '6'};
    if (index >= 0 && index < 3)
      m_tool.OnKeyDown(keys[index], 1, 0);
  });
  ShowValues();
  ShowMode();
}

void CCmdPointLineProperty::ShowValues()
{
  const DOTROW& r = m_tool.m_row;
  // Must keep the order of the fields array in ReadControls, or the edits would swap values on
  // each pass.
  const int values[6] = {r.nSize1, r.nSize2, r.nSizeJitter, r.nStep1, r.nStep2, r.nStepJitter};
  for (int i = 0; i < 6; ++i)
  {
    const QSignalBlocker block(m_apEdits[i]);
    m_apEdits[i]->setText(QString::number(values[i]));
  }
  const QSignalBlocker block(m_pBasicLine);
  m_pBasicLine->setChecked(m_tool.m_bBasicLine != FALSE);
}

void CCmdPointLineProperty::ShowMode()
{
  const QSignalBlocker block(m_pMode);
  const int mode = m_tool.m_nMode;
  // Tool mode 3 is the third entry, index 2. A mode without an entry, such as 2, gives -1, which
  // leaves the box with nothing selected.
  m_pMode->setCurrentIndex(mode == 0 ? 0 : mode == 1 ? 1 : mode == 3 ? 2 : -1);
}

void CCmdPointLineProperty::ReadControls()
{
  // Stops a nested call while ShowValues is rewriting the edits, when some still hold old text.
  if (m_bFilling)
    return;
  DOTROW& r = m_tool.m_row;
  int* fields[6] = {&r.nSize1, &r.nSize2, &r.nSizeJitter, &r.nStep1, &r.nStep2, &r.nStepJitter};
  for (int i = 0; i < 6; ++i)
  {
    bool ok = false;
    const int v = m_apEdits[i]->text().trimmed().toInt(&ok);
    // Text that is no number is out of every range.
    *fields[i] = ok ? v : -1;
  }
  // Validation comes before ShowValues, so the edits end up showing the numbers the tool holds and
  // not the raw text.
  ValidateDotRow(r);
  m_tool.m_bBasicLine = m_pBasicLine->isChecked();
  m_bFilling = true;
  ShowValues();
  m_bFilling = false;
}

void CCmdPointLineProperty::OnOK()
{
  m_tool.Restamp();
}

void CCmdPointLineProperty::keyPressEvent(QKeyEvent* e)
{
  // A line edit sends editingFinished on Enter before the key reaches the page, so the typed
  // number is already in the row when OnOK restamps.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    OnOK();
  else if (e->key() == Qt::Key_Escape)
    m_tool.OnKeyDown(27, 1, 0);
  else
    CPropertyPage::keyPressEvent(e);
}

// Each call pairs a page class with the tool class its constructor takes, under the name the page
// is requested by; all three must belong together.
void RegisterCurvePages()
{
  RegisterToolPageFactory(CURVE_PAGE, MakeToolPageFactory<CCmdSline1Property, CCurveTool>());
  RegisterToolPageFactory(CURVEBLOCK_PAGE, MakeToolPageFactory<CCmdSBlock1Property, CCurveBlockTool>());
  RegisterToolPageFactory(CURVEREGION_PAGE, MakeToolPageFactory<CCmdSelectCurveProperty, CCurveRegionTool>());
  RegisterToolPageFactory(PARALLEL_PAGE, MakeToolPageFactory<CCmdParallelProperty, CParallelTool>());
  RegisterToolPageFactory(POINTLINE_PAGE, MakeToolPageFactory<CCmdPointLineProperty, CPointLineTool>());
}
