/*
 * Edits the settings of the local colour tool and draws their strips and pictures. Slider and
 * strip drags write straight into the tool's parameters, while angles and check boxes reach it
 * only through ReadControls, which the tool can call by m_readDialog; m_refreshDialog is the way
 * back, from tool to screen. The panes let the mouse through, so the dialog's own mouse handlers
 * work the strips: a press fixes a mode, and moves change the value for that mode. Both callbacks
 * capture the dialog, so they must not outlive it.
 */
#include "adjust/gui/LocalColorDlg.h"

#include "imaging/ColorModels.h"
#include "imaging/ToolFactory.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/NotifySlider.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr ADJUSTTEXT kTitle{"Change color locally", "局部改变颜色", "局部改變顏色"};
constexpr ADJUSTTEXT kParameters{"Parameters", "参数", "參數"};
constexpr ADJUSTTEXT kChangHue{"Chang hue", "改变色相", "改變色相"};
constexpr ADJUSTTEXT kLight{"Light", "亮度", "亮度"};
constexpr ADJUSTTEXT kHue{"Hue", "色相", "色相"};
constexpr ADJUSTTEXT kChangeLS{"Change L and S", "改变亮度和饱和度", "改變亮度和飽和度"};
constexpr ADJUSTTEXT kApply{"Apply", "应用", "應用"};
constexpr ADJUSTTEXT kSelected{"Selected", "显示选中", "顯示選中"};
constexpr ADJUSTTEXT kDistribute{"Distribute", "分布", "分佈"};

// The swatch and the distribution picture: 52 x 52 dialog units.
constexpr int kPictureWidth = 78, kPictureHeight = 85;
constexpr int kStripWidth = 236, kStripHeight = 20;

QString DegreesText(double v)
{
  return QString::asprintf("%.0f", v) + QString::fromUtf8("°");
}

QString PercentText(double v)
{
  return QString::asprintf("%.0f%%", v);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, int id)
{
  auto* edit = new QLineEdit(parent);
  SetDlgItemID(edit, id);
  edit->setReadOnly(true);
  edit->setFixedWidth(52);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

QDoubleSpinBox* AngleSpin(QWidget* parent, int id)
{
  auto* spin = new QDoubleSpinBox(parent);
  SetDlgItemID(spin, id);
  spin->setRange(-180, 180);
  spin->setDecimals(0);
  spin->setSingleStep(1);
  return spin;
}

// A triangle marker of the strips: apex at (x, y), base 6 below, 12 wide.
void Marker(QPainter& p, int x, int y)
{
  const QPoint points[3] = {{x, y}, {x - 6, y + 6}, {x + 6, y + 6}};
  p.drawPolygon(points, 3);
}

} // namespace

CLocalColorPane::CLocalColorPane(QWidget* parent, int width, int height, std::function<void(QPainter&)> paint)
  : QWidget(parent), m_paint(std::move(paint))
{
  setFixedSize(width, height);
  // A static control: presses and drags belong to the dialog.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CLocalColorPane::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  m_paint(p);
}

CCmdAdjustLocalColorDlg::CCmdAdjustLocalColorDlg(CAdjustLocalColorTool& tool) : CAdjustDialog(tool, kTitle)
{
  using namespace adjusttext;
  // The window, light range, change and reference colour start afresh with each dialog. The angles
  // and the three flags are not reset here, so WriteControls shows what the tool still holds.
  LOCALCOLORPARAMS& v = tool.m_params;
  v.dChange = 0;
  v.dWindow = 0;
  v.dLow = 0;
  v.dHigh = 100;
  v.crReference = 0xFFFFFF;

  auto* parameters = new QGroupBox(AdjustText(kParameters), this);
  m_pSwatch = new CLocalColorPane(parameters, kPictureWidth, kPictureHeight, [this](QPainter& p) {
    const COLORREF c = Tool().m_params.crReference;
    // A COLORREF keeps red in the low byte, so 0x0000FF gives QColor(255, 0, 0).
    p.fillRect(QRect(0, 0, kPictureWidth, kPictureHeight), QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)));
  });
  SetDlgItemID(m_pSwatch, 1439);
  m_pDistribution =
    new CLocalColorPane(parameters, kPictureWidth, kPictureHeight, [this](QPainter& p) { PaintDistribution(p); });
  SetDlgItemID(m_pDistribution, 1440);
  auto* pictures = new QHBoxLayout(parameters);
  pictures->addWidget(m_pSwatch);
  pictures->addWidget(m_pDistribution);

  auto* hue = new QGroupBox(AdjustText(kChangHue), this);
  m_pAngleR = AngleSpin(hue, 1007);
  m_pAngleG = AngleSpin(hue, 1011);
  m_pAngleB = AngleSpin(hue, 1008);
  auto* angles = new QGridLayout(hue);
  int column = 0;
  for (auto [label, spin] : {std::pair{"R", m_pAngleR}, {"G", m_pAngleG}, {"B", m_pAngleB}})
  {
    angles->addWidget(new QLabel(label, hue), 0, column, Qt::AlignHCenter);
    angles->addWidget(spin, 1, column++);
  }

  m_pLow = ReadOnlyEdit(this, 1449);
  m_pHigh = ReadOnlyEdit(this, 1444);
  m_pWindow = ReadOnlyEdit(this, 1441);
  m_pChange = ReadOnlyEdit(this, 1442);
  m_pLightStrip = new CLocalColorPane(this, kStripWidth, kStripHeight, [this](QPainter& p) { PaintLightStrip(p); });
  SetDlgItemID(m_pLightStrip, 1448);
  m_pHueStrip = new CLocalColorPane(this, kStripWidth, kStripHeight, [this](QPainter& p) { PaintHueStrip(p); });
  SetDlgItemID(m_pHueStrip, 1450);
  m_pSlider = new CNotifySliderCtrl(this);
  SetDlgItemID(m_pSlider, 1438);
  m_pSlider->setRange(0, 200);
  m_pSlider->setSingleStep(10);
  m_pSlider->setPageStep(20);
  // Position 100 stands for a change of 0, and the range 0 to 200 for -100 to 100: position 130
  // gives 30. It is set before the signal is connected, so it writes nothing to the tool.
  m_pSlider->setValue(100);
  m_pSlider->setFixedWidth(kStripWidth);

  m_pPreview = new QCheckBox(AdjustText(kPreview), this);
  SetDlgItemID(m_pPreview, 1093);
  m_pSelected = new QCheckBox(AdjustText(kSelected), this);
  SetDlgItemID(m_pSelected, 1445);
  m_pDistribute = new QCheckBox(AdjustText(kDistribute), this);
  SetDlgItemID(m_pDistribute, 1447);
  m_pOK = new QPushButton(AdjustText(kOk), this);
  SetDlgItemID(m_pOK, 1);
  m_pOK->setDefault(true);
  m_pCancel = new QPushButton(AdjustText(kCancel), this);
  SetDlgItemID(m_pCancel, 2);
  m_pReset = new QPushButton(AdjustText(kReset), this);
  SetDlgItemID(m_pReset, 1138);
  m_pApply = new QPushButton(AdjustText(kApply), this);
  SetDlgItemID(m_pApply, 1446);

  auto* body = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(parameters);
  left->addWidget(hue);
  auto* light = new QHBoxLayout;
  light->addWidget(new QLabel(AdjustText(kLight), this));
  light->addStretch();
  light->addWidget(m_pLow);
  light->addWidget(m_pHigh);
  left->addLayout(light);
  left->addWidget(m_pLightStrip);
  auto* window = new QHBoxLayout;
  window->addWidget(new QLabel(AdjustText(kHue), this));
  window->addStretch();
  window->addWidget(m_pWindow);
  left->addLayout(window);
  left->addWidget(m_pHueStrip);
  auto* change = new QHBoxLayout;
  change->addWidget(new QLabel(AdjustText(kChangeLS), this));
  change->addStretch();
  change->addWidget(m_pChange);
  left->addLayout(change);
  left->addWidget(m_pSlider);
  body->addLayout(left);
  auto* right = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{m_pOK, m_pCancel, m_pReset, m_pApply})
    right->addWidget(w);
  right->addSpacing(12);
  for (QWidget* w : std::initializer_list<QWidget*>{m_pPreview, m_pSelected, m_pDistribute})
    right->addWidget(w);
  right->addStretch();
  body->addLayout(right);

  // The parameter follows the slider at once, but no view refresh is asked for here; Apply does
  // that.
  connect(m_pSlider, &QSlider::valueChanged, this, [this](int position) {
    Tool().m_params.dChange = position - 100;
    ShowTexts();
  });
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
  // clicked fires only for the user, so the setChecked in WriteControls does not run Distribute.
  connect(m_pDistribute, &QCheckBox::clicked, this, [this] { OnDistribute(); });

  tool.m_readDialog = [this] { ReadControls(); };
  tool.m_refreshDialog = [this] {
    ShowTexts();
    update();
    for (QWidget* pane : std::initializer_list<QWidget*>{m_pSwatch, m_pDistribution, m_pLightStrip, m_pHueStrip})
      pane->update();
  };
  // The counts exist only for a layer whose colours they can show.
  tool.AllocateDistribution(kPictureWidth, kPictureHeight);
  WriteControls();
}

CCmdAdjustLocalColorDlg::~CCmdAdjustLocalColorDlg()
{
  // Both lambdas captured this dialog; left in place, a later call by the tool would use a
  // destroyed object.
  Tool().m_readDialog = nullptr;
  Tool().m_refreshDialog = nullptr;
}

void CCmdAdjustLocalColorDlg::ReadControls()
{
  // Window, light range and change are left out because DragTo and the slider store them at once.
  CAdjustLocalColorTool& t = Tool();
  t.m_params.dAngleR = std::clamp(m_pAngleR->value(), -180.0, 180.0);
  t.m_params.dAngleG = std::clamp(m_pAngleG->value(), -180.0, 180.0);
  t.m_params.dAngleB = std::clamp(m_pAngleB->value(), -180.0, 180.0);
  t.m_bPreview = m_pPreview->isChecked();
  t.m_bSelected = m_pSelected->isChecked();
  t.m_bDistribute = m_pDistribute->isChecked();
}

void CCmdAdjustLocalColorDlg::WriteControls()
{
  const CAdjustLocalColorTool& t = Tool();
  // The slider is not set here, so code that changes dChange must move the thumb too, as OnReset
  // does.
  m_pAngleR->setValue(t.m_params.dAngleR);
  m_pAngleG->setValue(t.m_params.dAngleG);
  m_pAngleB->setValue(t.m_params.dAngleB);
  m_pPreview->setChecked(t.m_bPreview);
  m_pSelected->setChecked(t.m_bSelected);
  m_pDistribute->setChecked(t.m_bDistribute);
  ShowTexts();
}

void CCmdAdjustLocalColorDlg::ShowTexts()
{
  const LOCALCOLORPARAMS& v = Tool().m_params;
  m_pWindow->setText(DegreesText(v.dWindow));
  m_pChange->setText(PercentText(v.dChange));
  m_pLow->setText(PercentText(v.dLow));
  m_pHigh->setText(PercentText(v.dHigh));
}

void CCmdAdjustLocalColorDlg::OnReset()
{
  CAdjustLocalColorTool& t = Tool();
  t.m_params.dWindow = 0;
  t.m_params.dChange = 0;
  t.m_params.dLow = 0;
  t.m_params.dHigh = 100;
  t.m_params.dAngleR = t.m_params.dAngleG = t.m_params.dAngleB = 0;
  t.m_bDistribute = t.m_bPreview = t.m_bSelected = FALSE;
  // The thumb goes back to the middle with the change.
  m_pSlider->setValue(100);
  // The controls must show the reset values before RefreshView, since the view's repaint reads
  // them back and old angles or ticks would undo the reset.
  WriteControls();
  if (t.m_refreshDialog)
    t.m_refreshDialog();
  t.RefreshView();
}

void CCmdAdjustLocalColorDlg::OnApply()
{
  CAdjustLocalColorTool& t = Tool();
  // The flag is up to date without ReadControls, because a click on its box goes through
  // OnDistribute, which reads the controls.
  if (t.m_bDistribute)
    t.Distribute();
  // The view's repaint reads the controls and renders the preview.
  t.RefreshView();
}

void CCmdAdjustLocalColorDlg::OnDistribute()
{
  ReadControls();
  if (Tool().m_bDistribute)
    Tool().Distribute();
}

void CCmdAdjustLocalColorDlg::OnOK()
{
  if (!Tool().OnOK())
    return;
  ReadControls();
  hide();
}

void CCmdAdjustLocalColorDlg::reject()
{
  // QDialog also calls reject for Escape and for the window's close button, so these cancel the
  // tool just as the Cancel button does.
  hide();
  Tool().OnCancel();
}

LOCALSTRIP CCmdAdjustLocalColorDlg::StripOf(const QWidget* pane) const
{
  // Mouse events arrive in dialog coordinates, so the pane is mapped into them, afresh at each
  // call because the layout can move it. Right and bottom are left plus width and top plus height:
  // a 236 x 20 pane at (12, 300) gives 12, 300, 248, 320.
  const QPoint at = pane->mapTo(this, QPoint(0, 0));
  return LOCALSTRIP{at.x(), at.y(), at.x() + pane->width(), at.y() + pane->height()};
}

LOCALSTRIP CCmdAdjustLocalColorDlg::HueStrip() const
{
  return StripOf(m_pHueStrip);
}

LOCALSTRIP CCmdAdjustLocalColorDlg::LightStrip() const
{
  return StripOf(m_pLightStrip);
}

void CCmdAdjustLocalColorDlg::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    DragTo(event->position().toPoint().x(), event->position().toPoint().y(), TRUE);
  event->accept();
}

void CCmdAdjustLocalColorDlg::mouseMoveEvent(QMouseEvent* event)
{
  DragTo(event->position().toPoint().x(), event->position().toPoint().y(), FALSE);
  event->accept();
}

void CCmdAdjustLocalColorDlg::mouseReleaseEvent(QMouseEvent* event)
{
  // The slider's release arrives here as well.
  m_nDragMode = -1;
  event->accept();
}

void CCmdAdjustLocalColorDlg::DragTo(int x, int y, BOOL press)
{
  LOCALCOLORPARAMS& v = Tool().m_params;
  const LOCALSTRIP hue = HueStrip(), light = LightStrip();
  // Mode 1 is the hue window, 2 the low and 3 the high light limit; with any other value the drag
  // does nothing. It is chosen at the press only, so a drag keeps its marker even when it crosses
  // the other one.
  if (press)
  {
    m_nDragMode = -1;
    if (hue.SpanContains(x, y))
      m_nDragMode = 1;
    else
      m_nDragMode = LightStripGrab(light, x, y, v.dLow, v.dHigh);
  }
  // A point outside the strip changes nothing, so the value stays where the mouse was last inside.
  // Leaving and coming back resumes the drag, because the mode is kept until release.
  if (m_nDragMode == 1 && hue.Contains(x, y))
  {
    v.dWindow = HueStripWindow(hue, x);
    m_pHueStrip->update();
  }
  else if ((m_nDragMode == 2 || m_nDragMode == 3) && light.Contains(x, y))
  {
    const int value = LightStripValue(light, x);
    if (m_nDragMode == 2)
      v.dLow = std::max(value, 0);
    else
      v.dHigh = std::min(value, 100);
    m_pLightStrip->update();
  }
  else
    return;
  ShowTexts();
}

void CCmdAdjustLocalColorDlg::PaintHueStrip(QPainter& p)
{
  const int w = m_pHueStrip->width(), h = m_pHueStrip->height();
  QImage strip(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the loops fill just the upper half between the
  // margins, so the rest needs this grey.
  strip.fill(QColor(192, 192, 192));
  int hsl[3];
  RgbToHsl(Tool().m_params.crReference, hsl);
  // The margin of half the height leaves room for the markers, which reach 6 pixels to each side:
  // at 236 x 20 the columns run from 10 to 225. Only the hue of the reference is used; saturation
  // and lightness are fixed, so a dark or pale reference still gives a strong strip.
  for (int i = h / 2; i < w - h / 2; ++i)
  {
    BYTE rgb[3];
    HslToRgb(HueStripColumnHue(w, h, i, hsl[0]), 255, 125, rgb);
    for (int y = 0; y < h / 2; ++y)
      strip.setPixel(i, y, qRgb(rgb[0], rgb[1], rgb[2]));
  }
  QPainter q(&strip);
  q.setPen(Qt::black);
  const double window = Tool().m_params.dWindow;
  Marker(q, HueStripMarkerRight(w, h, window), h / 2);
  Marker(q, HueStripMarkerLeft(w, h, window), h / 2);
  q.drawLine(w / 2, h / 2, w / 2, h / 2 + 6);
  q.end();
  p.drawImage(0, 0, strip);
}

void CCmdAdjustLocalColorDlg::PaintLightStrip(QPainter& p)
{
  const int w = m_pLightStrip->width(), h = m_pLightStrip->height();
  QImage strip(w, h, QImage::Format_RGB32);
  strip.fill(QColor(192, 192, 192));
  for (int i = h / 2; i < w - h / 2; ++i)
  {
    // At 236 x 20 column 10 gives 0, column 118 gives 108 x 255 / 216 = 127 and the last column,
    // 225, gives 253.
    const int grey = (i - h / 2) * 255 / (w - h);
    for (int y = 0; y < h / 2; ++y)
      strip.setPixel(i, y, qRgb(grey, grey, grey));
  }
  QPainter q(&strip);
  q.setPen(Qt::black);
  // The pane paints in its own coordinates, so the strip starts at 0, 0 here, unlike the dialog
  // coordinates of LightStrip that DragTo uses.
  const LOCALSTRIP local{0, 0, w, h};
  Marker(q, LightStripMarker(local, Tool().m_params.dLow), h / 2);
  Marker(q, LightStripMarker(local, Tool().m_params.dHigh), h / 2);
  q.end();
  p.drawImage(0, 0, strip);
}

void CCmdAdjustLocalColorDlg::PaintDistribution(QPainter& p)
{
  const CAdjustLocalColorTool& t = Tool();
  const int w = m_pDistribution->width(), h = m_pDistribution->height();
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // Empty or all-zero counts give 0, which leaves the picture white and avoids a division by zero
  // below.
  const int most = t.m_counts.empty() ? 0 : *std::max_element(t.m_counts.begin(), t.m_counts.end());
  if (most > 0)
    for (int y = 0; y < std::min(h, t.m_nGridHeight); ++y)
      for (int x = 0; x < std::min(w, t.m_nGridWidth); ++x)
      {
        const long long count = t.m_counts[std::size_t(y) * std::size_t(t.m_nGridWidth) + std::size_t(x)];
        // Greys are relative to the largest count, which is drawn black: with most 200, a count of
        // 50 gives 255 - 63 = 192. The product is taken in long long, since a count above about
        // 8.4 million times 255 would not fit an int.
        const int grey = 255 - int(count * 255 / most);
        picture.setPixel(x, y, qRgb(grey, grey, grey));
      }
  p.drawImage(0, 0, picture);
}

void RegisterLocalColorDialog()
{
  RegisterToolPageFactory("CCmdAdjustLocalColorDlg", [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    // The cast is unchecked, so this page name may be used only with a CAdjustLocalColorTool. The
    // dialog is already shown when the caller receives ownership.
    auto dlg = std::make_unique<CCmdAdjustLocalColorDlg>(static_cast<CAdjustLocalColorTool&>(tool));
    dlg->show();
    return dlg;
  });
}
