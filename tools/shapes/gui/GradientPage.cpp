/*
 * Builds the page on which a gradient tool's settings are edited, and the popup menu of the
 * Gradient 2 tool. The page works directly on the state held by its tool: handlers read the
 * controls into that state, change it, and fill the controls from it again where needed. Refresh
 * then sets which buttons show and renders the preview strip. Because Refresh itself reads the
 * controls when there is an active layer, a changed setting that has a control must be shown there
 * before Refresh runs, or the old value is written back. A flag marks the time during which
 * controls are being filled, so that half-filled values are not read.
 */
#include "tools/shapes/gui/GradientPage.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CurveCtrl.h"
#include "tools/shapes/GradientTemplate.h"
#include "tools/shapes/gui/ChangePaletteDlg.h"
#include "tools/shapes/gui/LineText.h"
#include "workbench/ColorControls.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const LINETEXT kCaption = {"Gradient", "渐变", "漸層"};
const LINETEXT kCommand = {"Command", "命令", "命令"};
const LINETEXT kType = {"Type", "类型", "類型"};
const LINETEXT kStyle = {"Style", "样式", "樣式"};
const LINETEXT kOpacity = {"Opacity", "不透明度", "不透明度"};
const LINETEXT kDither = {"Dither", "抖动", "抖動"};
const LINETEXT kPalette = {"Palette", "调色板", "調色盤"};
const LINETEXT kTemplate = {"Template", "模板", "範本"};
const LINETEXT kFixPosition = {"Fix position", "固定位置", "固定位置"};
const LINETEXT kCommands[3] = {{"Overlaid", "覆盖", "覆蓋"}, {"Darken", "变暗", "變暗"}, {"Lighten", "变亮", "變亮"}};
const LINETEXT kTypes[2] = {{"Line", "直线", "直線"}, {"Round", "圆形", "圓形"}};
const LINETEXT kStyles[2] = {{"Gradient", "渐变", "漸層"}, {"Template", "模板", "範本"}};
const LINETEXT kMenuTitle = {"Gradient", "渐变", "漸層"};
const LINETEXT kMoveTogether = {"Move together", "一起移动", "一起移動"};
// The template buttons' pictures (bitmaps 151, 246, 247, 248): an open
// folder for load, a magnifier with a plus and with a minus for the zooms,
// and a square half dark, half light for invert.
QPixmap TemplatePicture(int button)
{
  // The number is the button's place in m_apTemplate: 0 is load, 1 zoom in, 2 zoom out, and any
  // other value gives the invert picture. The background stays transparent so that the button's
  // own face shows through.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, button == 1 || button == 2);
  const QColor ink(0, 0, 0);
  switch (button)
  {
  case 0:
    p.setPen(ink);
    p.setBrush(QColor(230, 190, 80));
    p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(6, 4), QPoint(7, 5), QPoint(13, 5), QPoint(13, 13), QPoint(1, 13)}));
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(13, 13), QPoint(1, 13)}));
    break;
  case 1:
  case 2:
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(QPen(ink, 1.5));
    // The glass spans 1.5 to 10.5 both ways, so its centre is (6, 6) and the strokes reach 2.5 to
    // either side, from 3.5 to 8.5. Both zoom pictures share this level stroke; only button 1 gets
    // the upright that turns the minus into a plus.
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    if (button == 1)
      p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
    break;
  default:
    p.setPen(ink);
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The triangle covers the half below the diagonal from bottom left to top right and stays
    // inside the outline just drawn.
    p.drawPolygon(QPolygon({QPoint(2, 14), QPoint(14, 2), QPoint(14, 14)}));
    break;
  }
  return pm;
}

// Turns packed pixels of three bytes, blue first, into a QImage. The buffer must hold w * h * 3
// bytes with no padding at the row ends, top row first.
QImage ToImage(const std::vector<BYTE>& bgr, int w, int h)
{
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // With w = 180, the pixel x = 2, y = 1 starts at byte (180 + 2) * 3 = 546. The product is
      // taken in size_t so that a large image does not overflow int.
      const BYTE* p = bgr.data() + (static_cast<std::size_t>(y) * w + x) * 3;
      img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  return img;
}
} // namespace

CGradientStrip::CGradientStrip(QWidget* parent) : QWidget(parent)
{
  // Refresh renders the preview at exactly this widget's width and height, and paintEvent draws it
  // unscaled at the corner, so the fixed size also sets the preview's resolution.
  setFixedSize(180, 16);
}

void CGradientStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // A null image means there is nothing to preview: no active layer, no template loaded, or a
  // rendering that failed. The strip then blends into the page.
  if (m_image.isNull())
    p.fillRect(rect(), palette().window());
  else
    p.drawImage(0, 0, m_image);
}

// m_state is a reference into the tool, so edits take effect there at once. The tool must outlive
// the page, whose destructor still writes to that state.
CCmdGradientProperty::CCmdGradientProperty(CGradientToolBase& tool)
    : CPropertyPage(IDD, LineText(kCaption).toStdString()), m_tool(tool), m_state(tool.m_state)
{
  auto* top = new QHBoxLayout(this);
  auto* left = new QGridLayout;
  const auto combo = [this, left](int row, const LINETEXT& label, const LINETEXT* items, int n) {
    left->addWidget(new QLabel(LineText(label), this), row, 0);
    auto* c = new QComboBox(this);
    for (int i = 0; i < n; ++i)
      c->addItem(LineText(items[i]));
    left->addWidget(c, row, 1);
    return c;
  };
  m_pCommand = combo(0, kCommand, kCommands, 3);
  m_pType = combo(1, kType, kTypes, 2);
  m_pStyle = combo(2, kStyle, kStyles, 2);
  m_pOpacityLabel = new QLabel(LineText(kOpacity), this);
  m_pOpacity = new QLineEdit(this);
  // The opacity field is in no layout and stays hidden, yet it takes part in the exchange:
  // ShowValues writes the setting into it and ReadControls reads it back, which keeps the value
  // unchanged.
  m_pOpacity->setValidator(new QIntValidator(0, 100, m_pOpacity));
  m_pOpacityLabel->hide();
  m_pOpacity->hide();
  left->addWidget(new QLabel(LineText(kDither), this), 3, 0);
  m_pDither = new QSpinBox(this);
  m_pDither->setRange(0, 100);
  left->addWidget(m_pDither, 3, 1);
  top->addLayout(left);

  auto* middle = new QVBoxLayout;
  m_pCurve = new CCurveCtrl(TraceCurve, this);
  m_pCurve->setFixedSize(120, 80);
  middle->addWidget(m_pCurve, 0, Qt::AlignHCenter);
  m_pStrip = new CGradientStrip(this);
  middle->addWidget(m_pStrip, 0, Qt::AlignHCenter);
  top->addLayout(middle);

  auto* right = new QVBoxLayout;
  m_pSwatch = new CColorSwatch(this);
  m_pSwatch->setFixedSize(40, 32);
  right->addWidget(m_pSwatch, 0, Qt::AlignHCenter);
  m_pPalette = new QPushButton(LineText(kPalette), this);
  right->addWidget(m_pPalette);
  auto* templates = new QHBoxLayout;
  for (int i = 0; i < 4; ++i)
  {
    m_apTemplate[i] = new QToolButton(this);
    m_apTemplate[i]->setIcon(QIcon(TemplatePicture(i)));
    m_apTemplate[i]->setIconSize(QSize(16, 16));
    m_apTemplate[i]->setToolTip(LineText(kTemplate));
    m_apTemplate[i]->setFixedSize(22, 22);
    templates->addWidget(m_apTemplate[i]);
  }
  right->addLayout(templates);
  m_pFixPosition = new QCheckBox(LineText(kFixPosition), this);
  right->addWidget(m_pFixPosition);
  right->addStretch(1);
  top->addLayout(right);

  // The order matters. The state is bound to the active image first, then the controls are filled
  // from it, and only then are the signals connected, so the first fill triggers no handler.
  // Refresh comes last because it may read all the controls back.
  m_state.BindImage(g_paintContext.GetActiveImage(nullptr));
  ShowValues();
  SetCurve();
  connect(m_pCommand, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelchangeCommand(i); });
  connect(m_pType, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
  connect(m_pStyle, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelchangeStyle(i); });
  // ShowValues also sets this box, so the flag is tested here to spare a redraw in the middle of a
  // fill. ReadControls is called explicitly because Refresh reads the controls only when there is
  // an active layer.
  connect(m_pDither, &QSpinBox::valueChanged, this, [this] {
    if (!m_bFilling)
    {
      ReadControls();
      Refresh();
    }
  });
  connect(m_pOpacity, &QLineEdit::editingFinished, this, [this] { ReadControls(); });
  connect(m_pFixPosition, &QCheckBox::clicked, this, [this] { ReadControls(); });
  connect(m_pPalette, &QPushButton::clicked, this, [this] { OnPalette(); });
  connect(m_apTemplate[0], &QToolButton::clicked, this, [this] { OnLoadTemplate(); });
  connect(m_apTemplate[1], &QToolButton::clicked, this, [this] { OnZoomInTemplate(); });
  connect(m_apTemplate[2], &QToolButton::clicked, this, [this] { OnZoomOutTemplate(); });
  connect(m_apTemplate[3], &QToolButton::clicked, this, [this] { OnInvertTemplate(); });
  Refresh();
}

// No signal of the curve control is connected to the page, so points moved since the last
// ReadControls exist only in the control. It is a child widget and is still alive here, as
// children are deleted later by the base class destructor.
CCmdGradientProperty::~CCmdGradientProperty()
{
  // The curve as the user left it goes to the profile with the state.
  POINT pts[16];
  int n = 0;
  m_pCurve->GetPoints(pts, &n);
  m_state.m_settings.curve.assign(pts, pts + std::clamp(n, 0, GRADIENT_CURVE_MAX));
}

// Loads the stored points into the curve control. Call it after the settings were replaced and
// before Refresh, which would otherwise store the points of the previous set in the new one.
void CCmdGradientProperty::SetCurve()
{
  const std::vector<POINT>& c = m_state.m_settings.curve;
  m_pCurve->SetPoints(c.data(), static_cast<int>(c.size()));
  m_pCurve->OnPaint();
  m_pCurve->update();
}

// Copies the controls into the state, and does nothing while ShowValues is filling them. Without
// that guard, setting the first box would send a change signal and the boxes not yet filled would
// overwrite the new settings with their old values.
void CCmdGradientProperty::ReadControls()
{
  if (m_bFilling)
    return;
  GRADIENTSETTINGS& s = m_state.m_settings;
  s.nCommand = m_pCommand->currentIndex();
  s.nType = m_pType->currentIndex();
  s.nStyle = m_pStyle->currentIndex();
  bool ok = false;
  const int opacity = m_pOpacity->text().toInt(&ok);
  // Empty or unreadable text leaves the stored opacity alone; a number is clamped, so 150 becomes
  // 100.
  if (ok)
    s.nOpacity = std::clamp(opacity, 0, 100);
  const int dither = m_pDither->value();
  s.nDither = dither >= 0 && dither <= 100 ? dither : 0;
  s.bFixPosition = m_pFixPosition->isChecked() ? TRUE : FALSE;
  POINT pts[16];
  int n = 0;
  m_pCurve->GetPoints(pts, &n);
  // A curve needs two end points. With fewer the stored curve is kept, and with too many only the
  // first GRADIENT_CURVE_MAX are taken.
  if (n >= 2)
    s.curve.assign(pts, pts + std::min(n, GRADIENT_CURVE_MAX));
}

// Fills the controls from the state, except the curve, which SetCurve handles. The calls below can
// emit change signals, hence the flag around them.
void CCmdGradientProperty::ShowValues()
{
  m_bFilling = true;
  const GRADIENTSETTINGS& s = m_state.m_settings;
  m_pCommand->setCurrentIndex(s.nCommand);
  m_pType->setCurrentIndex(s.nType);
  m_pStyle->setCurrentIndex(s.nStyle);
  m_pOpacity->setText(QString::number(s.nOpacity));
  m_pDither->setValue(s.nDither);
  m_pFixPosition->setChecked(s.bFixPosition != FALSE);
  m_bFilling = false;
}

void CCmdGradientProperty::enterEvent(QEnterEvent* e)
{
  // The cursor over the page clears the status line's tool text.
  g_paintContext.SetStatusText(" ");
  CPropertyPage::enterEvent(e);
}

void CCmdGradientProperty::Repaint()
{
  Refresh();
  update();
}

void CCmdGradientProperty::OnSelchangeCommand(int index)
{
  if (m_bFilling)
    return;
  // The old command's set goes to the profile, the new one's comes back.
  const int chosen = index;
  // The box already shows the new command, but the other controls still hold the old one's values.
  // Going from command 0 to 2, the box is put back to 0 so that ReadControls stores the values
  // under 0; SelectCommand(2) then switches, and ShowValues moves the box to 2. The flag keeps
  // setCurrentIndex from entering this handler again.
  m_bFilling = true;
  m_pCommand->setCurrentIndex(m_state.m_settings.nCommand);
  m_bFilling = false;
  ReadControls();
  m_state.SelectCommand(chosen);
  // Both fills must come before Refresh, which reads the controls and the curve back into the set
  // just selected.
  ShowValues();
  SetCurve();
  Refresh();
}

void CCmdGradientProperty::OnSelchangeStyle(int)
{
  // This also runs when ShowValues changes the style. ReadControls then returns at once, and the
  // redraw uses the settings already in the state.
  ReadControls();
  Refresh();
}

void CCmdGradientProperty::Refresh()
{
  const GRADIENTSETTINGS& s = m_state.Settings();
  // Fix position is offered only for styles other than the plain gradient, and not at all if the
  // state hides it.
  m_pFixPosition->setVisible(!m_state.m_bHideFixPosition && s.nStyle != GRADIENT_STYLE_GRADIENT);
  const bool templ = s.nStyle == GRADIENT_STYLE_TEMPLATE;
  m_apTemplate[0]->setVisible(templ);
  m_apTemplate[1]->setVisible(m_state.ShowsZoomIn() != FALSE);
  m_apTemplate[2]->setVisible(m_state.ShowsZoomOut() != FALSE);
  // Inverting needs a loaded template, whereas the load button shows as soon as the template style
  // is chosen.
  m_apTemplate[3]->setVisible(templ && s.pTemplate);
  m_pPalette->setEnabled(s.bPaletteMode != FALSE);
  const CAppState& app = AppState();
  m_pSwatch->SetForeColor(app.m_crForeColor);
  m_pSwatch->SetBackColor(app.m_crBackColor);
  m_pSwatch->SetForeActive(TRUE);
  m_pSwatch->update();

  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  // The old picture is dropped first, so each path below that renders nothing leaves the strip
  // blank and not outdated.
  m_pStrip->m_image = QImage();
  if (layer)
  {
    ReadControls();
    const int W = m_pStrip->width(), H = m_pStrip->height();
    std::vector<BYTE> bgr;
    try
    {
      // The template preview is drawn with the foreground colour alone; the gradient preview also
      // needs the background colour and the layer's palette, and gives a picture only if the
      // renderer reports success.
      if (templ)
      {
        if (s.pTemplate)
        {
          RenderTemplatePreview(s, *s.pTemplate, W, H, app.m_crForeColor, bgr);
          m_pStrip->m_image = ToImage(bgr, W, H);
        }
      }
      else if (RenderGradientPreview(s, layer->m_pPalette, W, H, app.m_crForeColor, app.m_crBackColor, bgr))
        m_pStrip->m_image = ToImage(bgr, W, H);
    }
    catch (const std::bad_alloc&)
    {
      PaintHost().ShowMemoryError();
    }
  }
  m_pStrip->update();
}

void CCmdGradientProperty::OnPalette()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  GRADIENTSETTINGS& s = m_state.m_settings;
  if (!layer || !s.bPaletteMode)
    return;
  CChangePaletteDlg dlg(this);
  dlg.m_nBegin = s.nPaletteBegin;
  dlg.m_nLen = s.nPaletteLen;
  // Cancelling, or a start and length that do not fit the palette, leaves both the settings and
  // the layer untouched.
  if (dlg.DoModal() != IDOK || !PaletteRangeFits(dlg.m_nBegin, dlg.m_nLen))
    return;
  s.nPaletteBegin = dlg.m_nBegin;
  s.nPaletteLen = dlg.m_nLen;
  // The layer's palette changes before anything is redrawn, because the palette bar, the preview
  // strip and the view all have to show the new colours.
  ApplyGradientPalette(*layer, dlg.m_nBegin, dlg.m_nLen);
  g_paintContext.RedrawPaletteBar();
  Repaint();
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

void CCmdGradientProperty::OnLoadTemplate()
{
  CMyFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       NamedFilters({{IDS_FILTER_PCX, "*.pcx"},
                                     {IDS_FILTER_BMP, "*.bmp"},
                                     {IDS_FILTER_TIF, "*.tif"},
                                     {IDS_FILTER_ALL_TYPES, "*.pcx;*.bmp;*.tif"}}),
                       this);
  // The filter index counts from 1, so 4 selects the last entry, which matches all three file
  // types together.
  dialog.m_nFilterIndex = 4;
  dialog.setWindowTitle(QString::fromStdString(LoadString(GRADIENT_STRING_LOAD_TEMPLATE)));
  const std::string name = CGradientState::TemplateName();
  // The dialog opens in the folder of the current template, or in the root folder if none is
  // named.
  dialog.setDirectory(name.empty() ? QDir::rootPath() : QFileInfo(QString::fromStdString(name)).absolutePath());
  if (dialog.DoModal() != IDOK)
    return;
  m_state.OnLoadTemplate(dialog.GetPathName().c_str());
  Repaint();
}

void CCmdGradientProperty::OnZoomInTemplate()
{
  ReadControls();
  m_state.ZoomIn();
  Repaint();
}

void CCmdGradientProperty::OnZoomOutTemplate()
{
  ReadControls();
  m_state.ZoomOut();
  Repaint();
}

void CCmdGradientProperty::OnInvertTemplate()
{
  ReadControls();
  m_state.Invert();
  Repaint();
}

// --- Gradient 2 menu ---------------------------------------------------------

CGradientMenuDlg::CGradientMenuDlg(CGradient2Tool&)
{
  // The widget serves only as the owner of the menu and is never meant to be seen; Track opens the
  // menu at a screen position.
  hide();
}

// Runs the popup and blocks until it closes. It returns kMoveTogether if the item was picked and 0
// if the menu was dismissed, since exec then gives a null action. The item's new check state is
// not returned, so the caller has to flip its own flag.
UINT CGradientMenuDlg::Track(POINT screen, BOOL checked)
{
  QMenu menu(LineText(kMenuTitle));
  QAction* item = menu.addAction(LineText(kMoveTogether));
  item->setCheckable(true);
  item->setChecked(checked != FALSE);
  return menu.exec(QPoint(static_cast<int>(screen.x), static_cast<int>(screen.y))) == item ? CGradient2Tool::kMoveTogether
                                                                                             : 0;
}

void RegisterGradientPages()
{
  // One page class serves every tool derived from CGradientToolBase, while the menu is tied to the
  // Gradient 2 tool.
  RegisterToolPageFactory(GRADIENT_PAGE, MakeToolPageFactory<CCmdGradientProperty, CGradientToolBase>());
  RegisterToolPageFactory(GRADIENT_MENU, MakeToolPageFactory<CGradientMenuDlg, CGradient2Tool>());
}
