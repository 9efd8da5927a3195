/*
 * Builds the property page for the masking-line tool, whose values live in the tool's KAILUPAGE.
 * The constructor lays out and wires the controls; ShowControls copies the tool's values into them
 * and ReadControls copies them back. A click on a direction button or on Masking reads the
 * controls before going on, while the margin edit and the unit combo call a handler of the tool
 * directly. The buttons reach the tool only while the paint context has a current one.
 */
#include "adjust/gui/MaskingPage.h"

#include "adjust/gui/AdjustDialog.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/ToolFactory.h"
#include "platform/gui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace
{
constexpr ADJUSTTEXT kCaption{"Masking", "遮盖线", "遮蓋線"};
constexpr ADJUSTTEXT kHor{"Hor", "水平", "水平"};
constexpr ADJUSTTEXT kVer{"Ver", "垂直", "垂直"};
constexpr ADJUSTTEXT kMargin{"Margin", "边距", "邊距"};
// The order matters: a row's position is its index in the combo and so the value stored in
// m_nUnit, with Cm being 2.
constexpr ADJUSTTEXT kUnits[MASKING_UNITS] = {
  {"Pixel", "像素", "像素"}, {"mm", "毫米", "毫米"}, {"Cm", "厘米", "公分"}, {"Inch", "英寸", "英吋"}};
constexpr ADJUSTTEXT kCopy{"Copy to visible layers", "复制到可见图层", "複製到可見圖層"};
constexpr ADJUSTTEXT kCreate{"Create New Image", "生成新图像", "生成新圖像"};
constexpr ADJUSTTEXT kDelete{"Delete", "删除", "刪除"};
constexpr ADJUSTTEXT kCancel{"Cancel", "取消", "取消"};
constexpr ADJUSTTEXT kOutLine{"OutLine", "外框", "外框"};
constexpr ADJUSTTEXT kMasking{"Masking", "遮盖", "遮蓋"};

// A colour bar of the frame: a rectangle filled with the colour it is given
// each time it paints.
class CColorBar : public QWidget
{
public:
  // The colour comes through a callback, so a bar needs only a repaint to follow a colour change.
  // Only the thickness is fixed at 8 pixels; the layout stretches the other side.
  CColorBar(std::function<COLORREF()> colour, bool across, QWidget* parent)
    : QWidget(parent), m_colour(std::move(colour))
  {
    if (across)
      setFixedHeight(8);
    else
      setFixedWidth(8);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    // A COLORREF keeps red in the low byte and blue in the third, so 0x0000FF becomes QColor(255,
    // 0, 0).
    const COLORREF c = m_colour();
    QPainter(this).fillRect(rect(), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }

private:
  std::function<COLORREF()> m_colour;
};

// The margin edit tells the page when it loses the focus.
class CMarginEdit : public QLineEdit
{
public:
  CMarginEdit(std::function<void()> left, QWidget* parent) : QLineEdit(parent), m_left(std::move(left)) {}

protected:
  void focusOutEvent(QFocusEvent* e) override
  {
    // The base class finishes its own focus handling before the page is told. The callback runs at
    // every loss of focus, even if the text did not change.
    QLineEdit::focusOutEvent(e);
    m_left();
  }

private:
  std::function<void()> m_left;
};
} // namespace

CCmdKaiLuProperty::CCmdKaiLuProperty(CMaskingLineTool& tool)
  : CPropertyPage(IDD, AdjustText(kCaption).toStdString()), m_tool(tool)
{
  auto* outer = new QVBoxLayout(this);
  auto* dir = new QHBoxLayout;
  m_pHor = new QRadioButton(AdjustText(kHor), this);
  m_pVer = new QRadioButton(AdjustText(kVer), this);
  dir->addWidget(m_pHor);
  dir->addWidget(m_pVer);
  dir->addStretch(1);
  outer->addLayout(dir);

  auto* margin = new QGroupBox(AdjustText(kMargin), this);
  auto* marginRow = new QHBoxLayout(margin);
  m_pMargin = new CMarginEdit([this] { m_tool.OnMarginEntered(); }, margin);
  m_pMargin->setMaxLength(20);
  m_pUnit = new QComboBox(margin);
  for (const ADJUSTTEXT& unit : kUnits)
    m_pUnit->addItem(AdjustText(unit));
  marginRow->addWidget(m_pMargin, 1);
  marginRow->addWidget(m_pUnit);
  outer->addWidget(margin);

  // The frame: foreground bars above and below, background bars at the
  // sides, the buttons inside.
  auto* frame = new QGridLayout;
  // The bars take the middle cells of the outer rows and columns of a 3 x 3 grid; the buttons fill
  // the centre and the corners stay empty.
  frame->setSpacing(2);
  const auto fore = [] { return AppState().m_crForeColor; };
  const auto back = [] { return AppState().m_crBackColor; };
  m_apBars[0] = new CColorBar(fore, true, this);
  m_apBars[1] = new CColorBar(fore, true, this);
  m_apBars[2] = new CColorBar(back, false, this);
  m_apBars[3] = new CColorBar(back, false, this);
  frame->addWidget(m_apBars[0], 0, 1);
  frame->addWidget(m_apBars[1], 2, 1);
  frame->addWidget(m_apBars[2], 1, 0);
  frame->addWidget(m_apBars[3], 1, 2);
  auto* buttons = new QGridLayout;
  m_pCopy = new QPushButton(AdjustText(kCopy), this);
  m_pCreate = new QPushButton(AdjustText(kCreate), this);
  m_pDelete = new QPushButton(AdjustText(kDelete), this);
  m_pCancel = new QPushButton(AdjustText(kCancel), this);
  m_pOutLine = new QPushButton(AdjustText(kOutLine), this);
  m_pMasking = new QPushButton(AdjustText(kMasking), this);
  buttons->addWidget(m_pCopy, 0, 0, 1, 2);
  buttons->addWidget(m_pCreate, 1, 0, 1, 2);
  buttons->addWidget(m_pDelete, 2, 0);
  buttons->addWidget(m_pCancel, 2, 1);
  buttons->addWidget(m_pOutLine, 3, 0);
  buttons->addWidget(m_pMasking, 3, 1);
  frame->addLayout(buttons, 1, 1);
  outer->addLayout(frame);
  outer->addStretch(1);

  // The clicked signal comes from the user and not from setChecked, so ShowControls can set the
  // radio buttons without reading a half-filled page back or refreshing the view.
  const auto radio = [this] {
    ReadControls();
    CAdjustDialog::RefreshViewFromDialog();
  };
  QObject::connect(m_pHor, &QRadioButton::clicked, this, radio);
  QObject::connect(m_pVer, &QRadioButton::clicked, this, radio);
  QObject::connect(m_pUnit, &QComboBox::activated, this, [this](int) {
    if (g_paintContext.m_pTool)
      m_tool.OnUnitChanged();
  });
  QObject::connect(m_pDelete, &QPushButton::clicked, this, [this] { Act(&CMaskingLineTool::DeleteRuns); });
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { Act(&CMaskingLineTool::DeselectLine); });
  // The controls are read first so that ApplySavedLines finds the direction, margin and unit now
  // on the page in m_page.
  QObject::connect(m_pMasking, &QPushButton::clicked, this, [this] {
    ReadControls();
    Act(&CMaskingLineTool::ApplySavedLines);
  });
  QObject::connect(m_pCopy, &QPushButton::clicked, this,
                   [this] { Act(&CMaskingLineTool::CopyRunsToVisibleLayers); });
  QObject::connect(m_pCreate, &QPushButton::clicked, this, [this] { Act(&CMaskingLineTool::CreateCutImage); });
  // This goes through the tool's key handler as a 'G' whose flags argument has every bit set, so a
  // change to that key's handling also changes this button.
  QObject::connect(m_pOutLine, &QPushButton::clicked, this, [this] {
    if (g_paintContext.m_pTool)
      m_tool.OnKeyDown('G', 0, static_cast<UINT>(-1));
  });

  ShowControls();
  // Enabled by the first finished line.
  m_pMasking->setEnabled(false);
}

// Takes a pointer to a member function so that one check serves several buttons. The current tool
// is only tested for being there; the call itself goes to m_tool.
void CCmdKaiLuProperty::Act(void (CMaskingLineTool::*what)())
{
  if (g_paintContext.m_pTool)
    (m_tool.*what)();
}

// Horizontal is the fallback whenever Ver is not checked. The margin is stored as the typed text,
// neither parsed nor checked here.
void CCmdKaiLuProperty::ReadControls()
{
  KAILUPAGE& page = m_tool.m_page;
  page.m_nDirection = m_pVer->isChecked() ? MASKING_VERTICAL : MASKING_HORIZONTAL;
  page.m_strMargin = m_pMargin->text().toStdString();
  page.m_nUnit = m_pUnit->currentIndex();
}

void CCmdKaiLuProperty::ShowControls()
{
  const KAILUPAGE& page = m_tool.m_page;
  // Qt does not let the checked button of an auto-exclusive pair be unchecked; it is the call
  // passing true that moves the mark. A direction equal to neither constant therefore leaves the
  // marks as they were.
  m_pHor->setChecked(page.m_nDirection == MASKING_HORIZONTAL);
  m_pVer->setChecked(page.m_nDirection == MASKING_VERTICAL);
  m_pMargin->setText(QString::fromStdString(page.m_strMargin));
  // A unit outside the list is shown as entry 0: a stored 7 appears as Pixel. The tool's field
  // keeps the 7 until the next ReadControls writes 0 over it.
  m_pUnit->setCurrentIndex(page.m_nUnit >= 0 && page.m_nUnit < MASKING_UNITS ? page.m_nUnit : 0);
}

void CCmdKaiLuProperty::RepaintPage()
{
  update();
  for (QWidget* bar : m_apBars)
    bar->update();
}

void CCmdKaiLuProperty::EnableMasking(BOOL enable)
{
  m_pMasking->setEnabled(enable != FALSE);
}

int CCmdKaiLuProperty::AskOkCancel(int stringId)
{
  return AfxMessageBox(stringId, MB_OKCANCEL | MB_ICONQUESTION);
}

void RegisterMaskingPage()
{
  RegisterToolPageFactory("CCmdKaiLuProperty", MakeToolPageFactory<CCmdKaiLuProperty, CMaskingLineTool>());
}
