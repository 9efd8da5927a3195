/*
 * Shows the mirror tool's MIRRORSETTINGS and passes each change on to the tool. A control's
 * handler changes the tool, and ShowSettings then redraws the page from the tool's state, so the
 * controls hold no settings of their own. The tool can also start that refresh through its
 * m_onChanged callback, which the page installs on construction and removes on destruction. While
 * ShowSettings fills the controls, m_bShowing keeps their signals from being taken for user input.
 */
#include "adjust/gui/MirrorPage.h"

#include "imaging/PaintContext.h"
#include "design/ToolViewHost.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace
{
namespace t
{
constexpr ADJUSTTEXT kTitle{"Image Mirror", "图像镜像", "影像鏡像"};
constexpr ADJUSTTEXT kAxis{"Axis:", "轴:", "軸:"};
constexpr ADJUSTTEXT kDirection{"Direction:", "方向:", "方向:"};
constexpr ADJUSTTEXT kEllipse{"Ellipse", "椭圆", "橢圓"};
constexpr ADJUSTTEXT kSelectColor{"Select Color", "选择颜色", "選擇顏色"};
constexpr ADJUSTTEXT kFullImage{"Full Image", "整幅图像", "整幅影像"};
constexpr ADJUSTTEXT kSoft{"Soft", "柔和", "柔和"};
constexpr ADJUSTTEXT kOpacity{"Opacity", "不透明度", "不透明度"};
constexpr ADJUSTTEXT kForeground{"Foreground=", "前景色=", "前景色="};
constexpr ADJUSTTEXT kDistributive{"Distributive", "分布", "分佈"};
} // namespace t

// The index is the choice number given to the tool: 0 to 3 are the axes and 4 to 7 the directions,
// so "^" at 5 stands for nDirection 1.
constexpr const char* kChoiceTexts[MIRROR_CHOICES] = {"---", "|", "/", "\\", "v", "^", ">", "<"};
constexpr int IDS_ALL = 31; // "All"

} // namespace

// The strip of picked colours: one cell per colour, each filled and outlined
// in black, or a black outline when none is listed.
class CMirrorColorStrip : public QWidget
{
public:
  CMirrorColorStrip(CCmdMirrorProperty& page, QWidget* parent) : QWidget(parent), m_page(page)
  {
    setMinimumSize(180, 18);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    // Silver where the panel would be white, so that white cells show.
    QColor panel = palette().color(QPalette::Window);
    if (panel == Qt::white)
      panel = QColor(0xC0, 0xC0, 0xC0);
    p.fillRect(rect(), panel);
    const MIRRORSETTINGS& s = m_page.Tool().m_set;
    p.setPen(Qt::black);
    // Returning here also keeps the division below from having a zero divisor.
    if (s.nColors == 0)
    {
      p.drawRect(rect().adjusted(0, 0, -1, -1));
      return;
    }
    // Integer division gives equal cells and leaves the remainder at the right in the panel
    // colour: 180 pixels for 7 colours make cells of 25 and leave 5 over. OnStripClick divides the
    // same way, so clicks match the cells drawn; change both together.
    const int cw = width() / s.nColors;
    for (int i = 0; i < s.nColors; ++i)
    {
      const COLORREF c = s.aColors[i].cr;
      const QRect cell(i * cw, 0, cw, height());
      p.fillRect(cell, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1
      // to keep the outline inside the cell.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton)
      m_page.OnStripClick(static_cast<int>(e->position().x()));
  }
  void mouseMoveEvent(QMouseEvent*) override
  {
    // Over listed colours a click removes one: the arrow with the minus.
    if (m_page.Tool().m_set.nColors > 0)
      setCursor(ToolCursor(332));
    else
      unsetCursor();
  }

private:
  CCmdMirrorProperty& m_page;
};

CCmdMirrorProperty::CCmdMirrorProperty(CMirrorTool& tool) : CAdjustDialog(tool, t::kTitle)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(AdjustText(t::kAxis), this), 0, 0);
  grid->addWidget(new QLabel(AdjustText(t::kDirection), this), 1, 0);
  // The eight buttons fill two rows of four beside the labels: k = 6 lands in row 1, column 3.
  for (int k = 0; k < MIRROR_CHOICES; ++k)
  {
    m_apChoice[k] = new QPushButton(QString::fromLatin1(kChoiceTexts[k]), this);
    m_apChoice[k]->setCheckable(true);
    // Keeps Enter in the dialog from pressing one of these buttons.
    m_apChoice[k]->setAutoDefault(false);
    m_apChoice[k]->setFixedWidth(32);
    grid->addWidget(m_apChoice[k], k / 4, 1 + k % 4);
    // A checkable button flips itself when clicked. ShowSettings then sets all eight from the
    // tool, which is what leaves one axis and one direction pressed, as no button group does it.
    connect(m_apChoice[k], &QPushButton::clicked, this, [this, k] {
      Tool().Choose(k);
      ShowSettings();
    });
  }
  m_pEllipse = new QCheckBox(AdjustText(t::kEllipse), this);
  m_pSelectColor = new QCheckBox(AdjustText(t::kSelectColor), this);
  m_pFullImage = new QCheckBox(AdjustText(t::kFullImage), this);
  m_pSoft = new QCheckBox(AdjustText(t::kSoft), this);
  grid->addWidget(m_pEllipse, 2, 0, 1, 2);
  grid->addWidget(m_pFullImage, 2, 2, 1, 3);
  grid->addWidget(m_pSelectColor, 3, 0, 1, 2);
  grid->addWidget(m_pSoft, 3, 2, 1, 3);
  m_pStrip = new CMirrorColorStrip(*this, this);
  grid->addWidget(m_pStrip, 4, 0, 1, 5);
  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(AdjustText(t::kForeground), this));
  m_pCount = new QLabel(this);
  count->addWidget(m_pCount, 1);
  grid->addLayout(count, 5, 0, 1, 5);
  m_pOpacityLabel = new QLabel(AdjustText(t::kOpacity), this);
  m_pOpacity = new QSpinBox(this);
  m_pOpacity->setRange(0, 100);
  grid->addWidget(m_pOpacityLabel, 6, 0, 1, 2);
  grid->addWidget(m_pOpacity, 6, 2, 1, 3);
  m_pDistributive = new QPushButton(AdjustText(t::kDistributive), this);
  m_pDistributive->setAutoDefault(false);
  grid->addWidget(m_pDistributive, 7, 0, 1, 5);

  // Connects one check box to one BOOL of the settings, named by a pointer to member. The inner
  // lambda copies field because the parameter is gone by the time the signal arrives.
  auto box = [this](QCheckBox* b, BOOL MIRRORSETTINGS::*field) {
    connect(b, &QCheckBox::toggled, this, [this, field](bool on) {
      if (m_bShowing)
        return;
      // The marker changes its shape with these two.
      if (field == &MIRRORSETTINGS::bEllipse)
        Tool().SetEllipse(on);
      else if (field == &MIRRORSETTINGS::bFullImage)
        Tool().SetFullImage(on);
      else
        Tool().m_set.*field = on;
      // Shows the state the tool ended up with, which also brings the other controls in line with
      // it.
      ShowSettings();
    });
  };
  box(m_pEllipse, &MIRRORSETTINGS::bEllipse);
  box(m_pSelectColor, &MIRRORSETTINGS::bSelectColor);
  box(m_pFullImage, &MIRRORSETTINGS::bFullImage);
  box(m_pSoft, &MIRRORSETTINGS::bSoft);
  // valueChanged is also emitted by setValue, so the flag is needed here too.
  connect(m_pOpacity, &QSpinBox::valueChanged, this, [this](int v) {
    if (!m_bShowing)
      Tool().m_set.nOpacity = v;
  });
  connect(m_pDistributive, &QPushButton::clicked, this, [this] { Tool().EditShape(); });
  // Installed once all controls exist, since ShowSettings uses them without null checks.
  Tool().m_onChanged = [this] { ShowSettings(); };
  ShowSettings();
}

CCmdMirrorProperty::~CCmdMirrorProperty()
{
  // The callback captures this page, so it must not stay in the tool after the page is gone. The
  // tool must still be alive at this point.
  Tool().m_onChanged = nullptr;
}

// setChecked and setValue emit toggled and valueChanged when they change something. Without the
// flag, showing a new bEllipse would call SetEllipse and start a nested ShowSettings in the middle
// of this one. The choice buttons need no flag, as they are wired to clicked, which setChecked
// does not emit.
void CCmdMirrorProperty::ShowSettings()
{
  m_bShowing = true;
  const MIRRORSETTINGS& s = Tool().m_set;
  for (int k = 0; k < MIRROR_CHOICES; ++k)
  {
    m_apChoice[k]->setEnabled(Tool().IsChoiceEnabled(k));
    m_apChoice[k]->setChecked(k < 4 ? s.nAxis == k : s.nDirection == k - 4);
  }
  m_pEllipse->setChecked(s.bEllipse);
  m_pSelectColor->setChecked(s.bSelectColor);
  m_pFullImage->setChecked(s.bFullImage);
  m_pSoft->setChecked(s.bSoft);
  m_pOpacity->setValue(s.nOpacity);
  // These four depend on bSoftCapable alone; when disabled, the box and the opacity still show
  // their stored values.
  for (QWidget* w : {static_cast<QWidget*>(m_pOpacityLabel), static_cast<QWidget*>(m_pOpacity),
                     static_cast<QWidget*>(m_pSoft), static_cast<QWidget*>(m_pDistributive)})
    w->setEnabled(s.bSoftCapable);
  // An empty list of picked colours reads as "All" instead of 0.
  m_pCount->setText(s.nColors ? QString::number(s.nColors) : QString::fromUtf8(LoadString(IDS_ALL).c_str()));
  m_pStrip->setVisible(true);
  m_pStrip->update();
  m_bShowing = false;
}

// Turns a pixel into a cell number: with a width of 180 and 4 colours a cell is 45 wide, so x =
// 100 gives cell 2. With no colours the whole strip counts as one cell. The check on cw prevents a
// division by zero when there are more colours than pixels.
void CCmdMirrorProperty::OnStripClick(int x)
{
  const int n = Tool().m_set.nColors;
  const int cw = n ? m_pStrip->width() / n : m_pStrip->width();
  if (cw <= 0)
    return;
  Tool().ClickStripCell(x / cw);
  ShowSettings();
}

void CCmdMirrorProperty::keyPressEvent(QKeyEvent* e)
{
  // Escape ends the tool and stops here, so the dialog's own Escape handling does not run as well.
  if (e->key() == Qt::Key_Escape)
  {
    PostClearTools();
    return;
  }
  CAdjustDialog::keyPressEvent(e);
}

void CCmdMirrorProperty::closeEvent(QCloseEvent* e)
{
  PostClearTools();
  e->accept();
}
