#include "separation/gui/RangeSeparateDlg.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "separation/SeparationCommon.h"
#include "separation/SpxPreset.h"
#include "separation/gui/SeparationFrame.h"
#include "separation/gui/SeparationPages.h"
#include "shell/ErrorBoxes.h"
#include "shell/MainFrame.h"
#include "shell/MyFileDialog.h"
#include "shell/OstrelApp.h"
#include "shell/OstrelDoc.h"
#include "shell/OstrelView.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QString Tr(const char* en, const char* zhCN, const char* zhTW)
{
  return QString::fromUtf8(SeparationText(en, zhCN, zhTW));
}

// The editor areas in the dialog's client coordinates.
constexpr RECT kAreas[3] = {{20, 24, 380, 64}, {20, 104, 380, 144}, {20, 184, 380, 224}};

const FILEDIALOGFILTERS kSpxFilters = {{"Color separation data files (*.spx)", "*.spx"}};

} // namespace

CRangeSeparateDlg::CRangeSeparateDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(Tr("Color Range", "颜色范围", "顏色範圍"));
  setModal(false);
  setFixedSize(400, 330);
  const char* axes[3][3] = {{"Hue", "色相", "色相"}, {"Saturation", "饱和度", "飽和度"}, {"Lightness", "亮度", "亮度"}};
  for (int a = 0; a < 3; ++a)
  {
    auto* label = new QLabel(Tr(axes[a][0], axes[a][1], axes[a][2]), this);
    label->setGeometry(20, kAreas[a].top - 20, 120, 16);
    for (int side = 0; side < 2; ++side)
    {
      m_pGainText[a * 2 + side] = new QLabel(this);
      m_pGainText[a * 2 + side]->setGeometry(side == 0 ? 20 : 330, kAreas[a].bottom + 4, 50, 16);
    }
  }
  m_pPreviewBox = new QCheckBox(Tr("Preview", "预览", "預覽"), this);
  m_pGrayBox = new QCheckBox(Tr("Grayscale Display", "灰度显示", "灰階顯示"), this);
  m_pBlackBox = new QCheckBox(Tr("Get Black Plate", "取黑版", "取黑版"), this);
  m_pPreviewBox->setGeometry(20, 250, 110, 20);
  m_pGrayBox->setGeometry(130, 250, 140, 20);
  m_pBlackBox->setGeometry(270, 250, 130, 20);
  const char* names[4][3] = {{"Save", "保存", "儲存"}, {"Load", "载入", "載入"}, {"Ok", "确定", "確定"},
                             {"Cancel", "取消", "取消"}};
  QPushButton* buttons[4];
  for (int i = 0; i < 4; ++i)
  {
    buttons[i] = new QPushButton(Tr(names[i][0], names[i][1], names[i][2]), this);
    buttons[i]->setGeometry(20 + i * 92, 285, 84, 28);
  }
  connect(m_pPreviewBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bPreview = on;
    RepaintView();
  });
  connect(m_pGrayBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bGrayDisplay = on;
    RepaintView();
  });
  connect(m_pBlackBox, &QCheckBox::toggled, this, [this](bool on) { OnBlackPlate(on); });
  connect(buttons[0], &QPushButton::clicked, this, [this] {
    CMyFileDialog dialog(FALSE, "spx", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSpxFilters, this);
    if (dialog.DoModal() == IDOK && !SavePreset(dialog.GetPathName()))
      ShowErrorMessage(IDS_FILE_BAD_DATA);
  });
  connect(buttons[1], &QPushButton::clicked, this, [this] {
    CMyFileDialog dialog(TRUE, "spx", nullptr, OFN_HIDEREADONLY, kSpxFilters, this);
    if (dialog.DoModal() == IDOK)
      LoadPreset(dialog.GetPathName());
  });
  connect(buttons[2], &QPushButton::clicked, this, [this] { OnOK(); });
  connect(buttons[3], &QPushButton::clicked, this, [this] { OnCancel(); });

  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(10);
  connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimerTick(); });
  m_editor.SetAreas(kAreas[0], kAreas[1], kAreas[2]);
  ValuesChanged();
  setMouseTracking(true);
}

CRangeSeparateDlg::~CRangeSeparateDlg() = default;

void CRangeSeparateDlg::ValuesChanged()
{
  for (QImage& strip : m_strips)
    strip = QImage();
  m_editor.SetPositions(m_values);
  ShowTexts();
  update();
  RepaintView();
}

void CRangeSeparateDlg::ShowTexts()
{
  const int gains[6] = {kGainHueLow, kGainHueHigh, kGainSatLow, kGainSatHigh, kGainLightLow, kGainLightHigh};
  for (int i = 0; i < 6; ++i)
    m_pGainText[i]->setText(QString::fromStdString(CHslRangeEditor::GainText(m_values.m_dGain[gains[i]])));
}

void CRangeSeparateDlg::OnPickedColor(COLORREF colour)
{
  const RANGESEPARATION before = m_values;
  m_plate.Pick(m_values, colour);
  if (!(before == m_values))
    ValuesChanged();
}

void CRangeSeparateDlg::OnBlackPlate(bool on)
{
  m_plate.Set(m_values, on ? TRUE : FALSE);
  ValuesChanged();
}

BOOL CRangeSeparateDlg::OnOK()
{
  COstrelView* view = SeparationView(FALSE);
  CTiledImage* src = view ? g_paintContext.GetActiveImage(view) : nullptr;
  COstrelDoc* doc = view ? view->GetDocument() : nullptr;
  if (!src || !doc || (src->m_nBits != 8 && src->m_nBits != 24))
    return FALSE;
  BOOL added = FALSE;
  RunCommand([&] {
    auto layer = SeparateRange(*src, m_values);
    if (!layer)
      return;
    doc->AddLayer(layer.release(), FALSE);
    added = TRUE;
    if (CMainFrame* frame = SeparationMainFrame())
      frame->m_dlgLayers.UpdateLayerList();
  });
  return added;
}

void CRangeSeparateDlg::OnCancel()
{
  hide();
  m_pTimer->stop();
  // The tool owns this dialog: it goes once the handler has returned.
  QTimer::singleShot(0, [] { g_paintContext.DeleteCurrentTool(); });
}

void CRangeSeparateDlg::reject()
{
  OnCancel();
}

BOOL CRangeSeparateDlg::SavePreset(const std::string& path)
{
  return SaveSpxPreset(path, m_values);
}

BOOL CRangeSeparateDlg::LoadPreset(const std::string& path)
{
  const SpxLoad result = LoadSpxPreset(path, &m_values);
  if (result != SpxLoad::Loaded)
    ShowErrorMessage(IDS_FILE_BAD_DATA);
  ValuesChanged();
  return result == SpxLoad::Loaded;
}

void CRangeSeparateDlg::RenderPreview(BITMAPINFO* info, BYTE* bits)
{
  if (m_bPreview && info)
    RangePreview(m_values, m_bGrayDisplay, info->bmiHeader, info->bmiColors, bits);
}

void CRangeSeparateDlg::RepaintView()
{
  if (COstrelView* view = SeparationView(FALSE))
    view->Invalidate(TRUE);
}

void CRangeSeparateDlg::OnTimerTick()
{
  if (!m_editor.Tick())
    return;
  update();
  ++m_nRefreshes;
  RepaintView();
}

void CRangeSeparateDlg::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const HSLRANGEAREA* areas = m_editor.m_areas;
  for (int a = 0; a < 3; ++a)
  {
    const RECT& r = areas[a].rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    QImage& strip = m_strips[a];
    if (strip.isNull())
    {
      strip = QImage(w + 6, h + 6, QImage::Format_RGB32);
      strip.fill(qRgb(192, 192, 192));
      for (int i = 0; i < w; ++i)
      {
        int hue = m_values.m_nHueCenter, sat = m_values.m_nSatCenter, light = 0;
        if (a == kHslHue)
        {
          hue = static_cast<int>(std::lround(m_values.m_nHueCenter - 180 + i * 360.0 / w));
          hue = hue < 0 ? hue + 360 : hue >= 360 ? hue - 360 : hue;
          sat = 255;
          light = 128;
        }
        else if (a == kHslSat)
        {
          sat = static_cast<int>(std::lround(i * 255.0 / w));
          light = std::clamp(m_values.m_nLightCenter, 96, 196);
        }
        else
          light = static_cast<int>(std::lround(i * 255.0 / w));
        BYTE bgr[3];
        PageHslToBytes(hue, sat, light, bgr);
        for (int y = 3; y < h + 3; ++y)
          strip.setPixel(i + 3, y, qRgb(bgr[2], bgr[1], bgr[0]));
      }
    }
    p.drawImage(r.left - 3, r.top - 3, strip);
    const HSLRANGEAREA& e = areas[a];
    const auto lineColour = [&](LONG x) {
      if (a == kHslHue)
        return QColor(Qt::black);
      const QRgb c = strip.pixel(std::clamp<int>(x - r.left + 3, 0, w + 5), h / 2 + 3);
      return RgbToGray(qRed(c), qGreen(c), qBlue(c)) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
    };
    p.setPen(Qt::black);
    const QPoint pts[3] = {{e.low.x, e.low.y}, {e.centre.x, e.centre.y}, {e.high.x, e.high.y}};
    p.drawPolyline(pts, 3);
    for (const QPoint& pt : pts)
    {
      p.setPen(lineColour(pt.x()));
      p.drawLine(pt.x(), r.top, pt.x(), r.bottom);
    }
    p.setPen(QColor(0, 0, 255));
    p.drawRect(pts[0].x() - 2, pts[0].y() - 2, 4, 4);
    p.drawRect(pts[2].x() - 2, pts[2].y() - 2, 4, 4);
    p.setPen(QColor(255, 0, 0));
    p.drawRect(pts[1].x() - 2, pts[1].y() - 2, 4, 4);
  }
}

void CRangeSeparateDlg::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return QDialog::mousePressEvent(event);
  const QPoint q = event->position().toPoint();
  m_editor.ChooseDragMode(POINT{q.x(), q.y()});
  if (!m_pTimer->isActive())
    m_pTimer->start();
  if (m_editor.Drag(POINT{q.x(), q.y()}, FALSE, m_values))
  {
    m_bCaptured = true;
    ShowTexts();
    update();
  }
}

void CRangeSeparateDlg::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint q = event->position().toPoint();
  if (!m_bCaptured)
  {
    int cursor = 0;
    m_editor.ChooseDragMode(POINT{q.x(), q.y()}, &cursor);
    setCursor(cursor == 1 ? Qt::SizeVerCursor : cursor == 2 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  if (m_editor.Drag(POINT{q.x(), q.y()}, TRUE, m_values))
  {
    ShowTexts();
    update();
  }
}

void CRangeSeparateDlg::mouseReleaseEvent(QMouseEvent*)
{
  m_bCaptured = false;
  m_pTimer->stop();
  update();
  RepaintView();
}

CRangeSeparateTool::CRangeSeparateTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  auto* parent = static_cast<QWidget*>(static_cast<QMainWindow*>(AfxGetMainWnd()));
  m_pDialog = std::make_unique<CRangeSeparateDlg>(parent);
  m_pDialog->show();
}

CRangeSeparateTool::~CRangeSeparateTool()
{
  RestoreLayers();
}

void CRangeSeparateTool::RenderPreview(COstrelView*, CTiledImage*, BITMAPINFO* info, BYTE* bits, int, int, int, int)
{
  m_pDialog->RenderPreview(info, bits);
}

void CRangeSeparateTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* image = g_paintContext.GetActiveImage(m_pView);
  if (!image)
    return;
  POINT client{x, y}, at{};
  g_paintContext.ClientToImage(&client, &at);
  if (at.x < 1 || at.y < 1 || at.x >= image->m_nWidth || at.y >= image->m_nHeight)
    return;
  m_ptDown = client;
  DWORD colour = 0;
  image->GetPixelColor(&colour, at.x, at.y);
  m_crLast = RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); // stored pixel to COLORREF
  m_pDialog->OnPickedColor(m_crLast);
  m_bDragging = TRUE;
  // Only the active layer is shown while the pick lasts.
  COstrelView* view = m_pView;
  COstrelDoc* doc = view ? view->GetDocument() : nullptr;
  if (view && doc && !m_bLayersReplaced)
  {
    m_savedLayers = view->m_visibleLayers;
    view->m_visibleLayers.assign(1, doc->GetActiveLayerIndex());
    m_bLayersReplaced = TRUE;
    view->Invalidate(TRUE);
  }
}

void CRangeSeparateTool::OnMouseMove(UINT, int x, int y)
{
  CTiledImage* image = g_paintContext.GetActiveImage(m_pView);
  if (!m_bDragging || !image)
    return;
  POINT a{}, b{}, ca = m_ptDown, cb{x, y};
  g_paintContext.ClientToImage(&ca, &a);
  g_paintContext.ClientToImage(&cb, &b);
  if (b.x < 1 || b.y < 1 || b.x >= image->m_nWidth || b.y >= image->m_nHeight)
    return;
  const int x0 = std::clamp<int>(std::min(a.x, b.x), 0, image->m_nWidth - 1);
  const int x1 = std::clamp<int>(std::max(a.x, b.x), 0, image->m_nWidth - 1);
  const int y0 = std::clamp<int>(std::min(a.y, b.y), 0, image->m_nHeight - 1);
  const int y1 = std::clamp<int>(std::max(a.y, b.y), 0, image->m_nHeight - 1);
  long long sum[3] = {};
  long long n = 0;
  for (int yy = y0; yy <= y1; ++yy)
    for (int xx = x0; xx <= x1; ++xx, ++n)
    {
      DWORD c = 0;
      image->GetPixelColor(&c, xx, yy);
      sum[0] += (c >> 16) & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += c & 0xFF;
    }
  m_crLast = RGB(sum[0] / n, sum[1] / n, sum[2] / n);
  m_pDialog->OnPickedColor(m_crLast);
}

void CRangeSeparateTool::OnLButtonUp(UINT, int, int)
{
  if (!m_bDragging)
    return;
  m_bDragging = FALSE;
  m_pDialog->OnPickedColor(m_crLast);
  RestoreLayers();
}

void CRangeSeparateTool::RestoreLayers()
{
  if (!m_bLayersReplaced)
    return;
  m_bLayersReplaced = FALSE;
  if (m_pView)
  {
    m_pView->m_visibleLayers = m_savedLayers;
    m_pView->Invalidate(TRUE);
  }
}

void RegisterRangeSeparateTool()
{
  for (UINT id : {20008u, 745u})
    RegisterToolFactory(id, "CRangeSeparateTool",
                        [](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<CRangeSeparateTool>(); });
}
