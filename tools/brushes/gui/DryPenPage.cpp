/*
 * Builds the dry pen's page and keeps its controls, the two curve editors and the preview in step
 * with the tool. Changes of style, dither or curve end in UpdatePage, which stores both curves in
 * the tool, chooses the template buttons to show and draws the preview from the tool's paint
 * settings. Because UpdatePage reads the curves out of the editors, these must hold the tool's
 * curves before it first runs. RefreshControls loads the boxes but not the curves.
 */
#include "tools/brushes/gui/DryPenPage.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tools/brushes/DryPenTool.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tools/brushes/gui/BrushText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace
{
const BRUSHTEXT kCaption = {"Dry Pen", "干笔", "乾筆"};
// The index is stored as m_nStyle, which UpdatePage compares with DRYPEN_TEMPLATE, so the order
// must stay in line with the style constants.
const BRUSHTEXT kStyles[3] = {{"Gradient", "渐变", "漸層"}, {"Dry Pen", "干笔", "乾筆"}, {"Template", "模板", "範本"}};
const BRUSHTEXT kModes[4] = {{"Freehand 3 Points (3)", "手绘 3 点 (3)", "手繪 3 點 (3)"},
                             {"Freehand 4 Points (4)", "手绘 4 点 (4)", "手繪 4 點 (4)"},
                             {"Freehand Multi-points (5)", "手绘多点 (5)", "手繪多點 (5)"},
                             {"Multi-points (6)", "多点 (6)", "多點 (6)"}};
const BRUSHTEXT kDither = {"Dither", "抖动", "抖動"};
const BRUSHTEXT kStyle = {"Style", "样式", "樣式"};
const BRUSHTEXT kMode = {"Mode", "方式", "方式"};
const BRUSHTEXT kTemplate = {"Template", "模板", "範本"};
constexpr int kCurveW = 140, kCurveH = 70, kPreviewW = 140, kPreviewH = 40;

// Turns the curve upside down on a scale of 0 to 100: the point (20, 30) becomes (20, 70). Doing
// it twice restores the points, so SetCurve and CurveOf share it for both directions.
std::vector<POINT> Mirrored(std::vector<POINT> points)
{
  for (POINT& p : points)
    p.y = 100 - p.y;
  return points;
}

void SetCurve(CCurveCtrl* ctrl, const CBrushCurve& curve)
{
  const std::vector<POINT> editor = Mirrored(curve.Points());
  ctrl->SetPoints(editor.data(), static_cast<int>(editor.size()));
  ctrl->OnPaint();
}

CBrushCurve CurveOf(const CCurveCtrl* ctrl)
{
  // GetPoints is given no length, so this size and the largest number of points the editor can
  // hold must be changed together.
  POINT points[16];
  int n = 0;
  ctrl->GetPoints(points, &n);
  CBrushCurve curve;
  curve.SetPoints(Mirrored(std::vector<POINT>(points, points + n)));
  return curve;
}
} // namespace

CCmdDryPen1Property::CCmdDryPen1Property(CDryPenTool& tool)
    : CPropertyPage(IDD, BrushText(kCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(BrushText(kStyle), this), 0, 0);
  m_pStyle = new QComboBox(this);
  for (const BRUSHTEXT& t : kStyles)
    m_pStyle->addItem(BrushText(t));
  grid->addWidget(m_pStyle, 0, 1);
  grid->addWidget(new QLabel(BrushText(kDither), this), 1, 0);
  m_pDither = new QSpinBox(this);
  m_pDither->setRange(0, 100);
  grid->addWidget(m_pDither, 1, 1);
  // The width comes from the pen bar; its field stays hidden.
  m_pWidth = new QSpinBox(this);
  m_pWidth->setRange(3, 100);
  m_pWidth->hide();
  grid->addWidget(new QLabel(BrushText(kMode), this), 2, 0);
  m_pMode = new QComboBox(this);
  for (const BRUSHTEXT& t : kModes)
    m_pMode->addItem(BrushText(t));
  grid->addWidget(m_pMode, 2, 1);
  m_pShape = new QComboBox(this);
  // Strings 20 to 27 name shapes 0 to 7, so the row number can be passed to SelectShape as it is.
  for (int i = 0; i < 8; ++i)
    m_pShape->addItem(QString::fromStdString(LoadString(20 + i)));
  grid->addWidget(m_pShape, 3, 0, 1, 2);
  m_pShapeCurve = new CCurveCtrl(TraceCurve, this);
  m_pShapeCurve->m_bMirrored = TRUE;
  m_pShapeCurve->setFixedSize(kCurveW, kCurveH);
  grid->addWidget(m_pShapeCurve, 4, 0, 1, 2, Qt::AlignHCenter);
  m_pGreyCurve = new CCurveCtrl(TraceCurve, this);
  m_pGreyCurve->setFixedSize(kCurveW, kCurveH);
  grid->addWidget(m_pGreyCurve, 5, 0, 1, 2, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  m_pLoad = new QPushButton(BrushText(kTemplate), this);
  m_pLarger = new QPushButton(QStringLiteral("+"), this);
  m_pSmaller = new QPushButton(QStringLiteral("-"), this);
  m_pInvert = new QPushButton(QStringLiteral("~"), this);
  for (QPushButton* b : {m_pLoad, m_pLarger, m_pSmaller, m_pInvert})
  {
    b->setToolTip(BrushText(kTemplate));
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 6, 0, 1, 2);
  m_pPreview = new QLabel(this);
  m_pPreview->setFixedSize(kPreviewW, kPreviewH);
  grid->addWidget(m_pPreview, 7, 0, 1, 2, Qt::AlignHCenter);
  grid->setRowStretch(8, 1);

  RefreshControls();
  // Both editors are filled before any handler is connected and before UpdatePage runs; otherwise
  // UpdatePage would store the editors' initial contents over the tool's curves.
  SetCurve(m_pShapeCurve, m_tool.m_paint.m_shape);
  SetCurve(m_pGreyCurve, m_tool.m_paint.m_grey);

  connect(m_pStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.m_paint.m_nStyle = i;
    UpdatePage();
  });
  connect(m_pDither, &QSpinBox::valueChanged, this, [this](int v) {
    m_tool.m_paint.m_nDither = v;
    UpdatePage();
  });
  // Rows 0 to 3 become the keys '3' to '6': the third row, i = 2, sends '5'.
  connect(m_pMode, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.OnKeyDown(static_cast<UINT>('3' + i), 1, 0);
  });
  // The shape is selected first, since the editor is then loaded from the tool's m_shape. With the
  // old points left in the editor, the next UpdatePage would store them over the new shape.
  connect(m_pShape, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.SelectShape(i);
    SetCurve(m_pShapeCurve, m_tool.m_paint.m_shape);
  });
  ConnectTemplateButtons(this, {m_pLoad, m_pLarger, m_pSmaller, m_pInvert},
                         {19, [] { return GetWindowsProfileString("DryPen", "TemplateName", ""); },
                          [this](const std::string& path) { m_tool.ChooseTemplate(path); },
                          [this](int step) { m_tool.ZoomTemplate(step); }, [this] { m_tool.ToggleInvert(); },
                          [this] { UpdatePage(); }});
  UpdatePage();
}

// Takes over the last state of the editors. They are child widgets, deleted only later by the base
// class's destructor, so they can still be read here; the tool must still exist too.
CCmdDryPen1Property::~CCmdDryPen1Property()
{
  StoreCurves();
}

void CCmdDryPen1Property::RefreshControls()
{
  // Without the blockers, loading the boxes would act on the tool: the mode would send a key and
  // the shape would be selected again.
  const QSignalBlocker a(m_pStyle), b(m_pDither), c(m_pMode), d(m_pShape), e(m_pWidth);
  m_pStyle->setCurrentIndex(m_tool.m_paint.m_nStyle);
  m_pDither->setValue(m_tool.m_paint.m_nDither);
  m_pMode->setCurrentIndex(m_tool.m_nMode);
  m_pShape->setCurrentIndex(m_tool.m_nShape);
  m_pWidth->setValue(m_tool.m_nWidth);
}

void CCmdDryPen1Property::StoreCurves()
{
  m_tool.StoreCurves(CurveOf(m_pShapeCurve), CurveOf(m_pGreyCurve));
}

// The position is not needed, because both curves are read back whole.
void CCmdDryPen1Property::OnCurveMouse(int, int)
{
  StoreCurves();
  UpdatePage();
}

void CCmdDryPen1Property::UpdatePage()
{
  const bool templ = m_tool.m_paint.m_nStyle == DRYPEN_TEMPLATE;
  const CTiledImage* t = m_tool.m_pTemplate.get();
  const int step = m_tool.m_nZoomStep;
  // Step 0 is full size; steps 1 and 2 enlarge 2 and 3 times, steps -1 and -2 reduce to 1/2 and
  // 1/4.
  const double z = step >= 0 ? step + 1.0 : 1.0 / (2.0 * std::abs(step));
  m_pLoad->setVisible(templ);
  m_pInvert->setVisible(templ && t);
  // The limit applies to the area at the present zoom, before enlarging. A 1000 x 500 template at
  // step 1 covers 2,000,000 pixels and keeps the button; at step 2 it covers 4,500,000 and loses
  // it. The test of t comes first, as there may be no template.
  m_pLarger->setVisible(templ && t && step < 64 && z * z * t->m_nWidth * t->m_nHeight < 4000000.0);
  // Both sides must still be over 2 pixels at the present zoom: a template 16 wide can be reduced
  // at step -3 (about 2.7) but not at step -4 (exactly 2).
  m_pSmaller->setVisible(templ && t && step >= -63 && z * t->m_nWidth > 2 && z * t->m_nHeight > 2);
  // Must come before the preview, which is drawn from m_paint and would otherwise show the curves
  // as they were before the edit.
  StoreCurves();
  m_pWidth->setValue(m_tool.m_nWidth);
  CTiledImage* layer = g_paintContext.GetActiveImage(m_tool.m_pView);
  const std::vector<BYTE> bgr = DryPenPreview(m_tool.m_paint, layer, kPreviewW, kPreviewH);
  QImage image(kPreviewW, kPreviewH, QImage::Format_RGB32);
  for (int y = 0; y < kPreviewH; ++y)
    for (int x = 0; x < kPreviewW; ++x)
    {
      // The preview has three bytes a pixel, blue first, with no padding between rows: x = 10, y =
      // 2 starts at (2 * 140 + 10) * 3 = 870.
      const BYTE* p = bgr.data() + (static_cast<std::size_t>(y) * kPreviewW + x) * 3;
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  m_pPreview->setPixmap(QPixmap::fromImage(image));
}
