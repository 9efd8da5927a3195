/*
 * Implements the Select Color, Channel and Filter pages, which preview a separation in the design
 * view and turn the active layer into new layers. Controls write their values to m_preview,
 * m_filter or the tick boxes and invalidate the view, whose repaint then comes back through
 * RenderPreview to rewrite the rows being drawn. The buttons run the separation inside RunCommand
 * and hand the results to AddLayers. Channel and Filter then close through FinishSeparation once
 * layers were added, while Select Color stays open for more. SeparationView decides which view a
 * page works on.
 */
#include "separation/gui/SeparationPages.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

// Languages other than the two Chinese ones get the English text. The strings are passed on as
// they are, and Tr reads them as UTF-8.
const char* SeparationText(const char* en, const char* zhCN, const char* zhTW)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return zhCN;
  case LANGUAGE_CHINESE_TRADITIONAL: return zhTW;
  default: return en;
  }
}

namespace {

QString Tr(const char* en, const char* zhCN, const char* zhTW)
{
  return QString::fromUtf8(SeparationText(en, zhCN, zhTW));
}

// Gives null for a null view and for a view of another kind, so callers need only one test.
COstrelView* AsDesignView(CView* view)
{
  return dynamic_cast<COstrelView*>(view);
}

// Adds the layers to the view's document, each made active, and returns
// the index of the first.
int AddLayers(COstrelView* view, std::vector<std::unique_ptr<CTiledImage>>& layers)
{
  // The view must have a document; callers check that first. The index is taken before anything is
  // added, so a document with 3 layers returns 3, also when the list is empty.
  COstrelDoc* doc = view->GetDocument();
  const int first = static_cast<int>(doc->m_aLayers.size());
  for (auto& layer : layers)
    doc->AddLayer(layer.release(), TRUE);
  return first;
}

// A clickable number field.
class CClickLabel : public QLabel
{
public:
  using QLabel::QLabel;
  // May stay empty, as it does for the saturation and lightness fields; a click then does nothing.
  std::function<void()> m_onClick;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::LeftButton && m_onClick)
      m_onClick();
  }
};

} // namespace

COstrelView* SeparationView(BOOL preferPreview)
{
  CProgramState* app = ProgramState();
  if (!app)
    return nullptr;
  // With preferPreview the held view wins over the active one. If it is not a design view the
  // result is null, with no fallback to the active view.
  if (preferPreview && app->m_pColorSelectView)
    return AsDesignView(app->m_pColorSelectView);
  return AsDesignView(app->m_pActiveView);
}

// --- Select Color -----------------------------------------------------------------

CSelectColor::CSelectColor() : CSeparationPage(IDD, "Select Color")
{
  SetCaption(SeparationText("Select Color", "选择颜色", "選擇顏色"));
  auto* grid = new QGridLayout(this);
  const char* rows[3] = {"H", "S", "B"};
  // Addresses of the members, so that the loop can fill m_pHue, m_pSat and m_pLight in the order
  // of the rows.
  CRangeSlider** sliders[3] = {&m_pHue, &m_pSat, &m_pLight};
  for (int i = 0; i < 3; ++i)
  {
    grid->addWidget(new QLabel(QString::fromLatin1(rows[i]), this), i, 0);
    auto* low = new CClickLabel(this);
    auto* high = new CClickLabel(this);
    low->setMinimumWidth(36);
    high->setMinimumWidth(36);
    // Slots 0 to 2 hold the low ends of H, S and B, and slots 3 to 5 the high ends. UpdateFields
    // lists its values in the same order.
    m_pFields[i] = low;
    m_pFields[i + 3] = high;
    if (i == 0)
    {
      // Only the hue runs in a circle, so only its fields move the window of values the slider
      // covers: the low field moves it down, the high field up.
      low->m_onClick = [this] { ShiftHueWindow(FALSE); };
      high->m_onClick = [this] { ShiftHueWindow(TRUE); };
    }
    // The ids 101, 102 and 103 are the row plus 101; OnRangeChanged subtracts 101 again to find
    // the pair to write.
    auto* slider = new CRangeSlider(101 + i, this);
    slider->setMinimumWidth(260);
    slider->m_onChange = [this](DWORD packed, int id) { OnRangeChanged(packed, id); };
    slider->m_paint = [this](QPainter& p, const CRangeSlider& s) { PaintStrip(p, s); };
    *sliders[i] = slider;
    grid->addWidget(low, i, 1);
    grid->addWidget(slider, i, 2);
    grid->addWidget(high, i, 3);
  }
  m_pHue->m_model.SetRange(-180, 179);
  m_pHue->m_model.SetSelection(-180, 179);
  m_pSat->m_model.SetRange(0, 255);
  m_pSat->m_model.SetSelection(0, 255);
  m_pLight->m_model.SetRange(0, 255);
  m_pLight->m_model.SetSelection(0, 255);

  m_pMatte = new QComboBox(this);
  m_pMatte->addItem(Tr("White Matte", "白色背景", "白色背景"));
  m_pMatte->addItem(Tr("Black Matte", "黑色背景", "黑色背景"));
  m_pMatte->addItem(Tr("Quick Mask", "快速蒙版", "快速遮罩"));
  m_pInvert = new QCheckBox(QString::fromStdString(LoadString(IDS_SEPARATE_INVERT)), this);
  m_pHalf = new QCheckBox(Tr("Half screen", "半屏", "半螢幕"), this);
  m_pBlock = new QCheckBox(Tr("Color Block", "色块", "色塊"), this);
  m_pNewLayer = new QPushButton(Tr("New Layer", "新建图层", "新增圖層"), this);
  m_pRange = new QPushButton(QStringLiteral("…"), this);
  m_pRange->setFixedSize(17, 19);
  // The colour-range separation tool is not part of the program yet.
  m_pRange->setEnabled(false);
  auto* row = new QHBoxLayout;
  row->addWidget(m_pMatte);
  row->addWidget(m_pInvert);
  row->addWidget(m_pHalf);
  row->addWidget(m_pBlock);
  row->addStretch();
  row->addWidget(m_pNewLayer);
  row->addWidget(m_pRange);
  grid->addLayout(row, 3, 0, 1, 4);

  // Connected after the items were added, because adding the first item already changes the
  // current index and would run this handler. The item order must match the indices tested here;
  // anything but 1 and 2 means the white matte.
  QObject::connect(m_pMatte, &QComboBox::currentIndexChanged, this, [this](int index) {
    m_preview.matte = index == 1 ? kMatteBlack : index == 2 ? kMatteQuickMask : kMatteWhite;
    RefreshPreview();
  });
  QObject::connect(m_pInvert, &QCheckBox::toggled, this, [this](bool on) {
    m_preview.invert = on;
    RefreshPreview();
  });
  QObject::connect(m_pHalf, &QCheckBox::toggled, this, [this](bool on) {
    m_preview.halfScreen = on;
    // The same box goes on setting m_preview.invert in both modes; only its label changes.
    m_pInvert->setText(QString::fromStdString(LoadString(on ? IDS_SEPARATE_RIGHT_SIDE : IDS_SEPARATE_INVERT)));
    RefreshPreview();
  });
  // No repaint is needed: the flag is not part of m_preview and takes effect when OnNewLayer makes
  // the layer.
  QObject::connect(m_pBlock, &QCheckBox::toggled, this, [this](bool on) { m_bColorBlock = on; });
  QObject::connect(m_pNewLayer, &QPushButton::clicked, this, [this] { OnNewLayer(); });
  QObject::connect(m_pRange, &QPushButton::clicked, this, [] { HideSeparationFrame(); });
  // The fields show m_preview.ranges and not the sliders, so the starting values there have to
  // agree with the selections set above.
  UpdateFields();
}

// BeginColorPick asks the view previewed so far to repaint before the active view takes its place
// and is repainted too. In the other order the earlier view would get no repaint.
void CSelectColor::OnSetActive()
{
  BeginColorPick();
  if (CProgramState* app = ProgramState())
  {
    app->m_pColorSelectView = app->m_pActiveView;
    if (app->m_pColorSelectView)
      app->m_pColorSelectView->Invalidate(FALSE);
  }
  StorePageIndex();
}

// The pick ends first, so that the view is repainted when this page is no longer the pick page.
void CSelectColor::OnKillActive()
{
  EndColorPick();
  if (CProgramState* app = ProgramState())
    if (app->m_pColorSelectView)
      app->m_pColorSelectView->Invalidate(TRUE);
}

void CSelectColor::RefreshPreview()
{
  COstrelView* view = SeparationView(TRUE);
  // With two or more visible layers the view is not repainted for a changed setting; none or one
  // lets it through.
  if (view && view->m_visibleLayers.size() < 2)
    view->Invalidate(FALSE);
}

// Moving a slider by code does not call m_onChange, which only mouse input does. After SetRange or
// SetSelection this must run, or m_preview and the fields keep the old values.
void CSelectColor::SyncFromSliders()
{
  SelectColorRanges& r = m_preview.ranges;
  m_pHue->m_model.GetSelection(&r.hueLow, &r.hueHigh);
  m_pSat->m_model.GetSelection(&r.satLow, &r.satHigh);
  m_pLight->m_model.GetSelection(&r.lightLow, &r.lightHigh);
}

void CSelectColor::UpdateFields()
{
  const SelectColorRanges& r = m_preview.ranges;
  const int v[6] = {r.hueLow, r.satLow, r.lightLow, r.hueHigh, r.satHigh, r.lightHigh};
  for (int i = 0; i < 6; ++i)
    m_pFields[i]->setText(QString::number(v[i]));
}

void CSelectColor::OnRangeChanged(DWORD packed, int id)
{
  SelectColorRanges& r = m_preview.ranges;
  int* pair[3][2] = {{&r.hueLow, &r.hueHigh}, {&r.satLow, &r.satHigh}, {&r.lightLow, &r.lightHigh}};
  if (id >= 101 && id <= 103)
  {
    *pair[id - 101][0] = UnpackRangeLow(packed);
    *pair[id - 101][1] = UnpackRangeHigh(packed);
  }
  UpdateFields();
  // One change can recolour other strips: saturation is painted in the middle hue of the
  // selection, and lightness in the middle hue and middle saturation.
  m_pHue->update();
  m_pSat->update();
  m_pLight->update();
  RefreshPreview();
}

void CSelectColor::OnColorPicked(COLORREF colour, int)
{
  int hsl[3];
  PageHslOfColorRef(colour, hsl);
  m_nHueCenter = hsl[0];
  // Centres the 360 values of the slider on the picked hue, so a selection around it is not cut at
  // 0 or 359. Hue 350 gives the range 170 to 529 and, below, the selection 320 to 380; PaintStrip
  // wraps such values for display.
  m_pHue->m_model.SetRange(hsl[0] - 180, hsl[0] + 179);
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  // Layers with this type select exactly the picked values. Others take 30 degrees of hue on both
  // sides with full saturation and lightness.
  if (image && image->m_nSepType == 1)
  {
    m_pHue->m_model.SetSelection(hsl[0], hsl[0]);
    m_pSat->m_model.SetSelection(hsl[1], hsl[1]);
    m_pLight->m_model.SetSelection(hsl[2], hsl[2]);
  }
  else
  {
    m_pHue->m_model.SetSelection(hsl[0] - 30, hsl[0] + 30);
    m_pSat->m_model.SetSelection(0, 255);
    m_pLight->m_model.SetSelection(0, 255);
  }
  SyncFromSliders();
  UpdateFields();
  update();
  m_pHue->update();
  m_pSat->update();
  m_pLight->update();
  RefreshPreview();
}

void CSelectColor::ShiftHueWindow(BOOL up)
{
  int min, max;
  m_pHue->m_model.GetRange(&min, &max);
  const SelectColorRanges& r = m_preview.ranges;
  // How far the window can move before its trailing edge reaches the selection. With the range 20
  // to 379 and the selection 170 to 230, moving up has 150 of room and gives 50 to 409. With
  // hueLow at 30 the room is 10, so it moves by 10 and beeps.
  const int room = up ? r.hueLow - min : max - r.hueHigh;
  int step = 30;
  if (room < 30)
  {
    step = room;
    MessageBeep();
  }
  m_nHueCenter += up ? step : -step;
  m_pHue->m_model.SetRange(m_nHueCenter - 180, m_nHueCenter + 179);
  // r still holds the selection from before the move, since only SyncFromSliders rewrites it.
  // Setting it again keeps the same hues selected inside the moved window, which is why the
  // preview needs no repaint.
  m_pHue->m_model.SetSelection(r.hueLow, r.hueHigh);
  SyncFromSliders();
  UpdateFields();
  m_pHue->update();
}

void CSelectColor::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                     int top, int right, int bottom)
{
  // Other views are painted as well, so the preview is limited to the one this page works on.
  if (!image || view != SeparationView(TRUE))
    return;
  if (m_preview.halfScreen)
    KeepHalvesWhole(view, image, right - left, bottom - top);
  RenderSelectColorPreview(m_preview, info, bits);
}

void CSelectColor::KeepHalvesWhole(COstrelView* view, CTiledImage* image, int width, int height)
{
  // The halves are halves of the rows being drawn, so a small repaint (a
  // scrolled strip, an uncovered corner) would split inside itself. Such a
  // repaint asks for the image's visible area again, and only for that: the
  // margins around it do not change. The test is against the area the image
  // covers on screen, so a small or zoomed-out image, whose every repaint is
  // small, never asks again and again.
  RECT client, shown, source;
  view->GetClientRect(&client);
  if (view->GetVisibleImageRect(client, &shown, &source, image) == -1)
    return;
  // In a client area of 900 x 600 the thirds are 300 and 200. A scrolled strip of 900 x 20 is too
  // low and asks for the shown area again; a repaint of 300 x 200 or more passes.
  const int thirdW = (client.right - client.left) / 3, thirdH = (client.bottom - client.top) / 3;
  const bool bigImage = shown.right - shown.left >= thirdW && shown.bottom - shown.top >= thirdH;
  if (bigImage && (width < thirdW || height < thirdH))
    view->InvalidateRect(&shown, FALSE);
}

// Returns the new layer's index, or -1 if none was made. The window and the pick stay, so several
// ranges can be separated one after another.
int CSelectColor::OnNewLayer()
{
  COstrelView* view = SeparationView(TRUE);
  if (!view)
    return -1;
  COstrelDoc* doc = view->GetDocument();
  if (!doc)
    return -1;
  if (doc->m_aLayers.size() >= static_cast<size_t>(kSeparationMaxLayers))
  {
    char text[256];
    std::snprintf(text, sizeof text, LoadString(58).c_str(), kSeparationMaxLayers);
    AfxMessageBox(text);
    return -1;
  }
  // Stays -1 when there is no source or the command stops before the layer is added, so the result
  // of RunCommand need not be tested.
  int index = -1;
  RunCommand([&] {
    CTiledImage* src = g_paintContext.GetActiveImage(view);
    if (!src)
      return;
    std::vector<std::unique_ptr<CTiledImage>> layers;
    // Only the ranges and the colour block flag reach the layer. Matte, invert and half screen
    // affect the preview alone.
    layers.push_back(SeparateSelectColor(*src, m_preview.ranges, m_bColorBlock));
    index = AddLayers(view, layers);
    Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Keep);
  });
  return index;
}

void CSelectColor::PaintStrip(QPainter& p, const CRangeSlider& slider)
{
  p.fillRect(slider.rect(), palette().window());
  // The 5 pixels must equal the slider's own inset, or the colours would not lie under the handles
  // that select them.
  const QRect strip = slider.rect().adjusted(5, 5, -5, -5);
  const int w = strip.width();
  if (w <= 0)
    return;
  const SelectColorRanges& r = m_preview.ranges;
  for (int i = 0; i < w; ++i)
  {
    int h = (r.hueLow + r.hueHigh) / 2, s = 255, l = 127;
    if (&slider == m_pHue)
    {
      const double step = 360.0 / w;
      // The window's start is converted to whole pixels and added to i. For a strip 180 wide the
      // step is 2, so with centre 200 the first pixel is (0 + 10) * 2 = 20 and the last 378.
      h = static_cast<int>((i + static_cast<int>((m_nHueCenter - 180) / step)) * step);
    }
    else if (&slider == m_pSat)
      s = i * 256 / w;
    else
    {
      s = (r.satLow + r.satHigh) / 2;
      l = i * 256 / w;
    }
    BYTE out[3];
    // The remainder of a negative number is negative in C++, hence the added 360: -180 becomes
    // 180, and 378 becomes 18.
    PageHslToBytes(((h % 360) + 360) % 360, s, l, out);
    // The bytes come in blue, green, red order, while QColor takes red first.
    p.setPen(QColor(out[2], out[1], out[0]));
    p.drawLine(strip.left() + i, strip.top(), strip.left() + i, strip.bottom());
  }
  int lo, hi;
  slider.m_model.GetHandlePos(&lo, &hi);
  // Inverts what lies under the pen, so the pen colour does not matter and the handles stand out
  // against the strip's colours.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::black);
  // Handle positions are model coordinates, so 5 is added to reach the widget's. The frame starts
  // 3 pixels before the low handle line and ends 3 after the high one.
  p.drawRect(lo + 2, 2, hi - lo + 6, strip.height() + 5);
  p.drawLine(lo + 5, 2, lo + 5, strip.height() + 7);
  p.drawLine(hi + 5, 2, hi + 5, strip.height() + 7);
}

// --- Channel ---------------------------------------------------------------------

CChannelColor::CChannelColor() : CSeparationPage(IDD, "Channel")
{
  SetCaption(SeparationText("Channel", "通道", "通道"));
  auto* grid = new QGridLayout(this);
  // The position in these three tables is the channel number that ChannelBit and
  // RenderChannelPreview take, so the rows must stay in step. B stands once for RGB and once for
  // HSB.
  const char* names[kChanCount] = {"C", "M", "Y", "K", "R", "G", "B", "S", "B", "L"};
  const int row[kChanCount] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
  const int col[kChanCount] = {1, 2, 3, 4, 1, 2, 3, 2, 3, 2};
  grid->addWidget(new QLabel(QStringLiteral("CMYK"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("RGB"), this), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("HSB"), this), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("HLS"), this), 3, 0);
  for (int c = 0; c < kChanCount; ++c)
  {
    m_pChannels[c] = new QCheckBox(QString::fromLatin1(names[c]), this);
    grid->addWidget(m_pChannels[c], row[c], col[c]);
    QObject::connect(m_pChannels[c], &QCheckBox::toggled, this, [this] { UpdateControls(); });
  }
  m_pPreview = new QCheckBox(Tr("Preview", "预览", "預覽"), this);
  m_pOk = new QPushButton(Tr("Ok", "确定", "確定"), this);
  grid->addWidget(m_pPreview, 4, 0, 1, 2);
  grid->addWidget(m_pOk, 4, 3, 1, 2);
  QObject::connect(m_pPreview, &QCheckBox::toggled, this, [this] {
    UpdateControls();
    if (COstrelView* view = SeparationView(FALSE))
      view->Invalidate(TRUE);
  });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { OnOk(); });
  UpdateControls();
}

void CChannelColor::OnSetActive()
{
  // This page works on the active view throughout, so it neither repaints nor replaces the held
  // preview view.
  BeginColorPick(FALSE);
  StorePageIndex();
}

void CChannelColor::OnKillActive()
{
  EndColorPick();
}

unsigned CChannelColor::Ticked() const
{
  unsigned mask = 0;
  for (int c = 0; c < kChanCount; ++c)
    if (m_pChannels[c]->isChecked())
      mask |= ChannelBit(c);
  return mask;
}

void CChannelColor::UpdateControls()
{
  const CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  int n = 0;
  if (image && (image->m_nBits == 8 || image->m_nBits == 24))
    for (unsigned mask = Ticked(); mask; mask &= mask - 1)
      ++n;
  m_pOk->setEnabled(n > 0);
  m_pPreview->setEnabled(n == 1);
  if (COstrelView* view = SeparationView(FALSE))
    view->Invalidate(TRUE);
}

void CChannelColor::RenderPreview(COstrelView* view, CTiledImage*, BITMAPINFO* info, BYTE* bits, int, int, int,
                                      int)
{
  // A disabled box can still be ticked, for instance after a second channel was chosen, so both
  // states are tested.
  if (!m_pPreview->isEnabled() || !m_pPreview->isChecked() || view != SeparationView(FALSE))
    return;
  const unsigned mask = Ticked();
  for (int c = 0; c < kChanCount; ++c)
    if (mask == ChannelBit(c))
      RenderChannelPreview(c, g_paintContext, info, bits);
}

int CChannelColor::OnOk()
{
  COstrelView* view = SeparationView(FALSE);
  if (!view || !view->GetDocument())
    return 0;
  COstrelDoc* doc = view->GetDocument();
  const int before = static_cast<int>(doc->m_aLayers.size());
  // Fetched once before the passes, because AddLayers makes each new layer the active one.
  CTiledImage* src = g_paintContext.GetActiveImage(view);
  const unsigned ticked = Ticked();
  // Every pass reads the layer that was active at Ok. Each pass's layers join
  // the document as soon as it has finished: a run stopped by Esc keeps
  // those of the passes before, and the source becomes active again, so
  // that another Ok reads it and not one of the new layers.
  const int sourceIndex = doc->GetActiveLayerIndex();
  const bool finished = RunCommand([&] {
    if (!src)
      return;
    for (int model = 0; model < kModelCount; ++model)
    {
      std::vector<std::unique_ptr<CTiledImage>> made = SeparateChannelModel(*src, model, ticked, g_paintContext);
      AddLayers(view, made);
    }
  });
  // Counted from the document, so it also covers the layers of a stopped run. With 4 layers before
  // and 6 after, 2 were added, at indices 4 and 5.
  const int added = static_cast<int>(doc->m_aLayers.size()) - before;
  if (!finished || added == 0)
  {
    if (added > 0)
    {
      doc->SetActiveLayer(sourceIndex, TRUE);
      Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Keep);
    }
    // Stopped, or a source of another depth refused: the page stays with
    // its pick, and Ok follows the active layer's depth again.
    UpdateControls();
    return 0;
  }
  FinishSeparation(view, before, added);
  return added;
}

// --- Filter ----------------------------------------------------------------------

CColorFilterPage::CColorFilterPage() : CSeparationPage(IDD, "Filter")
{
  SetCaption(SeparationText("Filter", "滤色", "濾色"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Tr("Grayscale", "灰度", "灰階"), this), 0, 0);
  m_pGrayscale = new QSlider(Qt::Horizontal, this);
  m_pGrayscale->setRange(0, 100);
  m_pGrayscale->setTickInterval(1);
  m_pGrayscale->setPageStep(20);
  m_pGrayValue = new QLabel(QStringLiteral("0"), this);
  grid->addWidget(m_pGrayscale, 0, 1, 1, 2);
  grid->addWidget(m_pGrayValue, 0, 3);
  grid->addWidget(new QLabel(Tr("Adjust", "调整", "調整"), this), 1, 0);
  const char* curves[3][3] = {{"All", "全部", "全部"}, {"Middle", "中等", "中等"}, {"Less", "较少", "較少"}};
  for (int i = 0; i < 3; ++i)
  {
    m_pCurves[i] = new QRadioButton(Tr(curves[i][0], curves[i][1], curves[i][2]), this);
    grid->addWidget(m_pCurves[i], 1, 1 + i);
    QObject::connect(m_pCurves[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // Choosing one button also switches another off, and that signal must not set the curve.
      if (on)
        m_filter.SetCurve(i);
    });
  }
  // Comes after the connections so that the first curve also reaches m_filter.
  m_pCurves[0]->setChecked(true);
  m_pPreview = new QCheckBox(Tr("Preview", "预览", "預覽"), this);
  m_pOk = new QPushButton(Tr("OK", "确定", "確定"), this);
  grid->addWidget(m_pPreview, 2, 0, 1, 2);
  grid->addWidget(m_pOk, 2, 3);
  QObject::connect(m_pGrayscale, &QSlider::valueChanged, this, [this](int v) {
    // The filter takes the value even with the preview off, since OnOk separates with the same
    // m_filter.
    m_filter.SetGrayscale(v);
    m_pGrayValue->setText(QString::number(v));
    if (m_pPreview->isChecked())
      if (COstrelView* view = SeparationView(FALSE))
        view->Invalidate(TRUE);
  });
  QObject::connect(m_pPreview, &QCheckBox::toggled, this, [] {
    if (COstrelView* view = SeparationView(FALSE))
      view->Invalidate(TRUE);
  });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { OnOk(); });
}

void CColorFilterPage::OnSetActive()
{
  BeginColorPick(FALSE);
  if (CProgramState* app = ProgramState())
    app->m_pColorSelectView = app->m_pActiveView;
  StorePageIndex();
}

void CColorFilterPage::RenderPreview(COstrelView* view, CTiledImage*, BITMAPINFO* info, BYTE* bits, int, int, int,
                                     int)
{
  if (!m_pPreview->isChecked() || view != SeparationView(TRUE))
    return;
  m_filter.RenderPreview(info, bits);
}

int CColorFilterPage::OnOk()
{
  // Unticking a ticked box runs its handler, which asks for a repaint, so the view does not go on
  // showing the preview over the finished layers.
  m_pPreview->setChecked(false);
  COstrelView* view = SeparationView(FALSE);
  if (!view || !view->GetDocument())
    return 0;
  CTiledImage* src = g_paintContext.GetActiveImage(view);
  if (!src)
    return 0;
  COstrelDoc* doc = view->GetDocument();
  const int before = static_cast<int>(doc->m_aLayers.size());
  const bool finished = RunCommand([&] {
    CColorFilter::Result r = m_filter.Separate(*src);
    // A missing black plate means the source was refused. Nothing is added then, and the count
    // below comes out as 0.
    if (!r.blackPlate)
      return;
    std::vector<std::unique_ptr<CTiledImage>> layers;
    // The black plate takes the lower index. The colour layer is added last and so ends up as the
    // active one.
    layers.push_back(std::move(r.blackPlate));
    layers.push_back(std::move(r.colour));
    AddLayers(view, layers);
  });
  const int added = static_cast<int>(doc->m_aLayers.size()) - before;
  // Stopped by Esc or a source refused: the page stays open with its pick.
  if (!finished || added == 0)
    return 0;
  FinishSeparation(view, before, added);
  return added;
}
