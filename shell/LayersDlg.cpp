/*
 * Runs the layers panel: a list of a design's layers with an opacity slider, a menu and a bin.
 * Free functions hold the rules for visibility, moving, deleting, merging and recolouring.
 * CLayersPanel applies them to the document and its views, CLayerListCtrl turns mouse and keys
 * into panel calls, and CLayersDlg owns the widgets and listens for design changes. A row number
 * is an index into the document's layer list. Each view keeps its own list of visible indices, so
 * a move or a delete must renumber those lists, the active index and the selected row together.
 */
#include "shell/LayersDlg.h"

#include "fileio/ImageFile.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WaitCursor.h"
#include "shell/OstrelApp.h"
#include "design/OstrelView.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

constexpr UINT IDR_LAYER_MENU = 152;
constexpr UINT ID_VIEW_ZOOMIN = 32811;
constexpr UINT ID_VIEW_ZOOMOUT = 32777;
constexpr int kPasteCommand = 57637; // Edit > Paste
// Stands in m_crColor for a layer without a colour: such a layer gets no swatch and can't be
// recoloured. Its top byte is set, so it can't equal a plain red, green and blue value.
constexpr COLORREF kNoColor = 0xFFFFFFFF;

const DIALOGTEXT kOpacityLabel = {"Opacity : ", "不透明度：", "不透明度："};
const DIALOGTEXT kCaption = {"Layers", "图层", "圖層"};
const DIALOGTEXT kMergeTooMany = {
  "Merge Visible Layers takes at most 40 layers. Hide some layers and try again.",
  "合并可见图层最多只能合并 40 个图层。请隐藏一些图层后再试。",
  "合併可見圖層最多只能合併 40 個圖層。請隱藏一些圖層後再試。",
};
const DIALOGTEXT kMergeSaveTitle = {"Save Merged Layers", "保存合并的图层", "儲存合併的圖層"};

bool Contains(const std::list<int>& list, int value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Null for a null view, and also for a print interface view, so FollowActiveView doesn't bind the
// panel to one.
COstrelView* AsDesignView(CView* view)
{
  auto* design = dynamic_cast<COstrelView*>(view);
  return design && !dynamic_cast<CPrintInterfaceView*>(design) ? design : nullptr;
}

// Dialog units of the panel's font to pixels.
QRect DialogRect(const QWidget* w, int x, int y, int cx, int cy)
{
  static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const QFontMetrics fm(w->font());
  // The average letter width, rounded: 52 letters divided by 26 give twice the average, then one
  // is added and the sum halved. An advance of 364 pixels gives 14, then 15 / 2 = 7.
  const int baseX = std::max(1, (fm.horizontalAdvance(kLetters) / 26 + 1) / 2);
  const int baseY = std::max(1, fm.height());
  // Four horizontal units make one baseX and eight vertical units one baseY, rounded down. With 7
  // and 16, a box of 128 by 90 units comes to 224 by 180 pixels.
  return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

// Bitmap 136: an open eye.
QPixmap EyeBitmap()
{
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath lid;
  lid.moveTo(1, 7);
  lid.quadTo(7, 0, 13, 7);
  lid.quadTo(7, 14, 1, 7);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(lid);
  p.setBrush(QColor(40, 70, 160));
  p.drawEllipse(QPointF(7, 7), 2.6, 2.6);
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(7, 7), 1.1, 1.1);
  return pm;
}

// Bitmap 135: a paint brush.
QPixmap BrushBitmap()
{
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 72, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12.5, 1.5), QPointF(6.5, 7.5));
  p.setPen(QPen(Qt::darkGray, 1));
  p.setBrush(QColor(190, 190, 190));
  p.drawRect(QRectF(5, 6.5, 3, 2.5));
  QPainterPath tip;
  tip.moveTo(6, 8);
  tip.quadTo(1, 9, 1, 13);
  tip.quadTo(5, 13, 7.5, 9.5);
  p.setPen(QPen(Qt::black, 0.8));
  p.setBrush(QColor(200, 30, 30));
  p.drawPath(tip);
  return pm;
}

// Bitmap 151: a right-pointing black triangle.
QIcon MenuBitmap()
{
  QPixmap pm(9, 9);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QPointF tri[3] = {{2, 1}, {7.5, 4.5}, {2, 8}};
  p.drawPolygon(tri, 3);
  return QIcon(pm);
}

// Bitmap 154: a waste bin.
QPixmap BinBitmap(QSize size)
{
  // The bin is drawn on a grid of 16 by 16 and scaled to the smaller side, so it keeps its shape
  // in an oblong label.
  const int s = std::max(8, std::min(size.width(), size.height()));
  QPixmap pm(s, s);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(s / 16.0, s / 16.0);
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.setBrush(QColor(200, 200, 200));
  QPainterPath can;
  can.moveTo(3.5, 4.5);
  can.lineTo(12.5, 4.5);
  can.lineTo(11.5, 15);
  can.lineTo(4.5, 15);
  can.closeSubpath();
  p.drawPath(can);
  p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
  p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
  for (double x : {6.3, 8.0, 9.7})
    p.drawLine(QPointF(x, 6.5), QPointF(x, 13));
  return pm;
}

// One runner shared by the whole program. While it is empty, OnMenuButton shows the real menu.
CLayersDlg::MenuRunner& MenuRunnerHook()
{
  static CLayersDlg::MenuRunner runner;
  return runner;
}

CLayersDlg::ColorChooser& ColorChooserHook()
{
  static CLayersDlg::ColorChooser chooser;
  return chooser;
}

} // namespace

// --- Rules --------------------------------------------------------------------------------------

LAYERROWZONE LayerRowZone(int x)
{
  // The limits are pixels from the row's left edge and go with the offsets used in paintEvent: eye
  // at 2, brush at 20, swatch at 40, title at 60. Change both together. Pixels 38 to 40 and those
  // from 58 on count as the title area.
  if (x < 18)
    return LAYERZONE_EYE;
  if (x < 38)
    return LAYERZONE_BRUSH;
  if (x >= 41 && x <= 57)
    return LAYERZONE_COLOR;
  return LAYERZONE_OTHER;
}

// Returns whether the list changed, so the caller repaints only then.
BOOL ToggleLayerVisible(std::list<int>& visible, int layer)
{
  auto it = std::find(visible.begin(), visible.end(), layer);
  if (it == visible.end())
  {
    visible.push_front(layer);
    return TRUE;
  }
  // The last visible layer can't be hidden: with {3}, a click on the eye of row 3 leaves {3} and
  // returns FALSE.
  if (visible.size() < 2)
    return FALSE;
  visible.erase(it);
  return TRUE;
}

// Here active is the layer that was active before the click, so this must run before the new layer
// is made active.
void ShowLayerForBrush(std::list<int>& visible, int layer, int active)
{
  if (!Contains(visible, layer))
    visible.push_front(layer);
  // When one layer was shown alone, the new one takes its place: {2} with 2 active and a click on
  // 5 gives {5, 2}, then {5}. With {2, 4} the list grows to {5, 2, 4} and nothing is hidden.
  if (visible.size() == 2 && Contains(visible, active))
    visible.remove(active);
}

int LAYERMOVE::Map(int index) const
{
  // The moved row is tested first because it lies within the range too and would otherwise just be
  // shifted.
  if (index == nFrom)
    return nTo;
  return Contains(index) ? index + nShift : index;
}

// Describes a move as a range and a shift for the rows in between. From 1 to 3 the range is 1 to 3
// and the shift -1: row 1 becomes 3, while 2 and 3 become 1 and 2.
LAYERMOVE MakeLayerMove(int from, int to)
{
  LAYERMOVE m;
  m.nFrom = from;
  m.nTo = to;
  m.nFirst = std::min(from, to);
  m.nLast = std::max(from, to);
  m.nShift = from < to ? -1 : (from > to ? 1 : 0);
  return m;
}

// A row out of range leaves the list alone. The target is the final position, counted after the
// removal: moving 0 to 2 in A B C D gives B C D, then B C A D.
void MoveLayerEntries(std::vector<CTiledImage*>& layers, const LAYERMOVE& move)
{
  const int n = static_cast<int>(layers.size());
  if (move.nFrom == move.nTo || move.nFrom < 0 || move.nTo < 0 || move.nFrom >= n || move.nTo >= n)
    return;
  CTiledImage* moved = layers[static_cast<std::size_t>(move.nFrom)];
  layers.erase(layers.begin() + move.nFrom);
  layers.insert(layers.begin() + move.nTo, moved);
}

// Returns TRUE only when the view shows both the moved layer and one it passed. Otherwise no two
// shown layers have changed their relative order and the view needs no repaint.
BOOL RenumberVisibleForMove(std::list<int>& visible, const LAYERMOVE& move)
{
  bool showedMoved = false, showedOther = false;
  for (int& entry : visible)
  {
    // Both tests need the old index, so they come before the entry is overwritten.
    if (entry == move.nFrom)
      showedMoved = true;
    else if (move.Contains(entry))
      showedOther = true;
    entry = move.Map(entry);
  }
  return showedMoved && showedOther;
}

// Returns whether the deleted layer was shown, which is when the view needs a repaint.
BOOL RenumberVisibleForDelete(std::list<int>& visible, int deleted)
{
  auto it = std::find(visible.begin(), visible.end(), deleted);
  const bool shown = it != visible.end();
  if (shown)
  {
    // The list must not become empty: when the deleted layer was the only one shown, the view
    // falls back to layer 0.
    if (visible.size() == 1)
      *it = 0;
    else
      visible.erase(it);
  }
  // Rows behind the deleted one move up. Deleting 2 from {4, 2, 1} leaves {4, 1}, which becomes
  // {3, 1}.
  for (int& entry : visible)
    if (entry > deleted)
      --entry;
  return shown;
}

// Returns 0 when the layer may go, else the string id of the refusal. The first message also
// covers a bad row, a missing layer and a design with a single layer.
int CheckLayerDelete(int row, int layerCount, int active, const CTiledImage* layer, int toolCommand)
{
  if (row < 0 || row >= layerCount || layerCount < 2 || row == active || !layer)
    return IDS_CANT_DELETE_ACTIVE_LAYER;
  // While the paste command's tool is in use, the layer titled "Clipboard" is kept.
  if (toolCommand == kPasteCommand && EqualsNoCase(layer->m_pszTitle, "Clipboard"))
    return IDS_CANT_DELETE_CLIPBOARD;
  return 0;
}

// Adds the darkness of one source row to acc, which holds blue, green and red per pixel. Values of
// 200 and 180 give 200 + 180 - 255 = 125, while 50 and 100 stop at 0. White changes nothing, and
// the order in which layers are added doesn't affect the result. Sources other than 24 bits have
// one byte per pixel, even at a depth of 1.
void MergeLayerRow(BYTE* acc, const BYTE* src, int width, int bits, const RGBQUAD* palette)
{
  for (int x = 0; x < width; ++x)
  {
    BYTE s[3];
    if (bits == 24)
    {
      s[0] = src[3 * x];
      s[1] = src[3 * x + 1];
      s[2] = src[3 * x + 2];
    }
    else if (palette)
    {
      const RGBQUAD& e = palette[src[x]];
      s[0] = e.rgbBlue;
      s[1] = e.rgbGreen;
      s[2] = e.rgbRed;
    }
    else
      s[0] = s[1] = s[2] = bits == 1 ? static_cast<BYTE>(src[x] ? 255 : 0) : src[x];
    BYTE* a = acc + 3 * x;
    for (int c = 0; c < 3; ++c)
      a[c] = static_cast<BYTE>(std::max(0, a[c] + s[c] - 255));
  }
}

// RecolorLayer relies on these tests before it writes to the palette. The range needs more than
// one entry because the ramp turns its last entry white, which would leave a single entry without
// the colour.
BOOL CanRecolorLayer(const CTiledImage* layer)
{
  return layer && layer->m_crColor != kNoColor && layer->m_nBits == 8 && layer->m_pPalette &&
         (layer->m_nSepType == 2 || layer->m_nSepType == 3) && layer->m_nSepColors >= 1 &&
         layer->m_aSepRange[0].count > 1;
}

// Fills the range with shades of one hue and saturation, from the colour itself to white.
void BuildShadeRamp(RGBQUAD* palette, const SEPRANGE& range, COLORREF colour)
{
  // The range comes from a file: keep it inside the 256 entries.
  const int first = std::clamp(range.first, 0, 255);
  // A range that starts at 250 with 10 entries is cut to 6. A count of zero or less leaves the
  // palette as it was.
  const int n = std::min(range.count, 256 - first);
  if (n <= 0)
    return;
  int hsl[3];
  RgbToHsl(colour, hsl);
  for (int i = 0; i < n; ++i)
  {
    // Lightness rises in even steps towards 255 without reaching it. From 55 with 4 entries it
    // goes 55, 105, 155, 205, and the last entry is then set to pure white below.
    const int l = static_cast<int>(hsl[2] + (255 - hsl[2]) * static_cast<double>(i) / n);
    BYTE rgb[3];
    HslToRgb(hsl[0], hsl[1], l, rgb);
    RGBQUAD& e = palette[first + i];
    e.rgbRed = rgb[0];
    e.rgbGreen = rgb[1];
    e.rgbBlue = rgb[2];
  }
  RGBQUAD& last = palette[first + n - 1];
  last.rgbRed = last.rgbGreen = last.rgbBlue = 255;
}

// Gives "/work/rose_merge.pcx" for the folder "/work" and the title "rose". An empty result means
// that neither the design nor the active layer has a folder, and the caller must ask for one.
std::string MergeOutputPath(const std::string& designDir, const CTiledImage* active)
{
  std::string dir = designDir.empty() && active ? active->m_pszDir : designDir;
  if (dir.empty())
    return {};
  if (dir.back() != '/')
    dir += '/';
  std::string title = active ? active->m_pszTitle : std::string();
  // A title is a file name; anything before a separator is not ours to use.
  const auto slash = title.find_last_of("/\\");
  if (slash != std::string::npos)
    title.erase(0, slash + 1);
  if (title.empty())
    title = "Layer";
  return dir + title + "_merge.pcx";
}

// Writes a 24-bit PCX file with the size and resolution of the active layer. Each layer must have
// that same size, which OnMergeVisibleLayers checks first.
void WriteMergedLayers(const std::vector<CTiledImage*>& layers, CTiledImage* active, const std::string& path)
{
  const int width = active->m_nWidth, height = active->m_nHeight;
  CImageFile file;
  file.m_nWidth = width;
  file.m_nHeight = height;
  file.m_nBits = 24;
  file.m_nDpi = active->m_nDpi;
  file.m_pSavePalette = nullptr;
  // The thumbnail comes from the active layer alone, not from the merged picture.
  file.BuildThumbnail(active, active->m_nBits == 24 ? nullptr : active->m_pPalette);
  // The rows go to a temporary beside the target, put in place only when
  // the last row and the trailer are written: Esc or a failed write leaves
  // no half file, and an older merge stays as it was.
  file.BeginPcxWrite(path.c_str());
  // Both buffers are sized for three bytes per pixel whatever the depth of a layer, since a 24-bit
  // layer fills src that far.
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width) + 4;
  std::vector<BYTE> acc(rowBytes), src(rowBytes);
  CTimedProgressCtrl progress(height, "");
  for (int y = 0; y < height; ++y)
  {
    StepOrBreak(progress, y);
    // Each row starts white, the value that leaves the first layer's colours as they are in
    // MergeLayerRow.
    std::fill(acc.begin(), acc.end(), BYTE(255));
    for (CTiledImage* layer : layers)
    {
      layer->GetRow(0, y, width, src.data(), 0xFFFFFFFF);
      MergeLayerRow(acc.data(), src.data(), width, layer->m_nBits, layer->m_pPalette);
    }
    // The planes go out as red, green, blue, while acc holds blue first, so red starts at offset
    // 2.
    file.WritePcxPlane(acc.data() + 2);
    file.WritePcxPlane(acc.data() + 1);
    file.WritePcxPlane(acc.data());
  }
  file.EndPcxWrite();
}

// --- CLayersPanel -------------------------------------------------------------------------------

COstrelView* CLayersPanel::GetView() const
{
  // The pointer counts only while the guard is set. Get the view through here and not from
  // m_pView, and expect null.
  return m_pViewGuard ? m_pView : nullptr;
}

void CLayersPanel::BindView(COstrelView* view)
{
  m_pView = view;
  m_pViewGuard = view;
  UpdateLayerList();
}

int CLayersPanel::GetLayerCount() const
{
  COstrelDoc* doc = GetDoc();
  return doc ? doc->m_nLayerCount : 0;
}

CTiledImage* CLayersPanel::GetLayer(int row) const
{
  COstrelDoc* doc = GetDoc();
  // Callers may pass -1 or an old row and get null. The row is held against the vector too, in
  // case the count and the vector differ.
  if (!doc || row < 0 || row >= doc->m_nLayerCount || row >= static_cast<int>(doc->m_aLayers.size()))
    return nullptr;
  return doc->m_aLayers[static_cast<std::size_t>(row)];
}

BOOL CLayersPanel::IsLayerVisible(int row) const
{
  COstrelView* view = GetView();
  return view && Contains(view->m_visibleLayers, row);
}

void CLayersPanel::UpdateLayerList()
{
  // Starts from a greyed slider at 100, which stays when no row is selected. SetSelectedRow below
  // puts in the real opacity if the selected row still exists.
  OnSliderChanged(100, FALSE);
  COstrelView* view = GetView();
  if (!view)
  {
    m_pDoc = nullptr;
    m_nSelected = -1;
    OnRowsChanged();
    return;
  }
  m_pDoc = view->GetDocument();
  SetSelectedRow(m_nSelected);
  OnRowsChanged();
}

void CLayersPanel::SetSelectedRow(int row)
{
  if (CTiledImage* layer = GetLayer(row))
  {
    m_nSelected = row;
    OnSliderChanged(layer->m_nOpacity, TRUE);
  }
  else
  {
    m_nSelected = -1;
    // With -1 the slider keeps its last number and is only greyed.
    OnSliderChanged(-1, FALSE);
  }
}

// While the slider is dragged, bFinal is FALSE and only the number is stored. The views are
// repainted once, when the drag ends.
void CLayersPanel::SetOpacity(int percent, BOOL bFinal)
{
  CTiledImage* layer = GetLayer(m_nSelected);
  if (!layer)
    return;
  percent = std::clamp(percent, 0, 100);
  if (layer->m_nOpacity != percent)
  {
    layer->m_nOpacity = percent;
    // The opacity is saved with the design: it is a change to keep.
    m_pDoc->SetModifiedFlag(TRUE);
  }
  // This can't sit inside the test above. On release the value has been stored by the last drag
  // step, so a drag from 100 to 60 ends with a call for 60 that finds 60 already there.
  if (bFinal)
  {
    RepaintViewsShowing(m_nSelected);
    LayersChanged();
  }
}

// Goes through all views of the document, not just the bound one, because each has its own visible
// list.
void CLayersPanel::RepaintViewsShowing(int layer)
{
  if (COstrelDoc* doc = GetDoc())
    for (CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<COstrelView*>(v); view && Contains(view->m_visibleLayers, layer))
        view->Invalidate(TRUE);
}

void CLayersPanel::LayersChanged()
{
  if (COstrelDoc* doc = GetDoc())
    doc->m_bLayersChanged = TRUE;
}

// Returns TRUE when the click should also select the row. Ctrl shows the row alone until the
// button is released; otherwise the position of the click decides.
BOOL CLayersPanel::OnRowClick(int row, int x, BOOL bCtrl)
{
  COstrelView* view = GetView();
  if (!view || !GetLayer(row))
    return FALSE;
  // The m_bSolo test keeps a second Ctrl press from saving the one-layer list over the real one.
  if (bCtrl && !m_bSolo)
  {
    m_savedVisible = view->m_visibleLayers;
    view->m_visibleLayers.assign(1, row);
    m_bSolo = TRUE;
    OnRowsChanged();
    view->Invalidate(TRUE);
    return FALSE;
  }
  switch (LayerRowZone(x))
  {
  case LAYERZONE_EYE:
    if (ToggleLayerVisible(view->m_visibleLayers, row))
    {
      view->Invalidate(TRUE);
      LayersChanged();
      OnRowsChanged();
    }
    return FALSE;
  case LAYERZONE_BRUSH:
    // Needs the old active index, so it comes before SelectLayer.
    ShowLayerForBrush(view->m_visibleLayers, row, m_pDoc->GetActiveLayerIndex());
    SelectLayer(row);
    view->Invalidate(TRUE);
    LayersChanged();
    OnRowsChanged();
    return TRUE;
  default: return TRUE;
  }
}

// Called on each left button release in the list. It acts only after a Ctrl press.
void CLayersPanel::OnRowButtonUp()
{
  if (!m_bSolo)
    return;
  m_bSolo = FALSE;
  if (COstrelView* view = GetView())
  {
    // The saved list replaces the current one outright, so a visibility change made while a row is
    // shown alone does not last.
    view->m_visibleLayers = m_savedVisible;
    view->Invalidate(TRUE);
  }
  m_savedVisible.clear();
  OnRowsChanged();
}

void CLayersPanel::SelectLayer(int index)
{
  COstrelView* view = GetView();
  COstrelDoc* doc = GetDoc();
  // The layer that is already active is left alone, which spares the tool and the views a needless
  // change.
  if (!doc || !GetLayer(index) || index == doc->GetActiveLayerIndex())
    return;
  // Taken before the switch, to compare the sizes afterwards.
  CTiledImage* previous = doc->GetActiveLayer();
  // The document tells the tool, the palette panel and the property sheet.
  doc->SetActiveLayer(index, TRUE);
  if (COstrelApp* app = App(); app && app->m_pActiveSeparationPage && app->m_pColorSelectView)
    app->m_pColorSelectView->Invalidate(TRUE);
  OnRowsChanged();
  LayersChanged();
  CTiledImage* now = doc->GetActiveLayer();
  // A layer of another size makes the view set itself up again; for one of equal size a repaint is
  // enough.
  if (!previous || previous->m_nWidth != now->m_nWidth || previous->m_nHeight != now->m_nHeight)
    view->OnInitialUpdate();
  if (CFrameWnd* frame = view->GetParentFrame())
    frame->OnUpdateFrameTitle(TRUE);
  view->Invalidate(TRUE);
}

// Both rows must exist. The layer list is reordered first, so that the indices set afterwards
// already point at the right layers.
void CLayersPanel::MoveLayer(int from, int to)
{
  COstrelDoc* doc = GetDoc();
  if (!doc || from == to || !GetLayer(from) || !GetLayer(to))
    return;
  const LAYERMOVE move = MakeLayerMove(from, to);
  MoveLayerEntries(doc->m_aLayers, move);
  for (CView* v : doc->GetViews())
    if (auto* view = dynamic_cast<COstrelView*>(v); view && RenumberVisibleForMove(view->m_visibleLayers, move))
      view->Invalidate(TRUE);
  // Still the index from before the move, since only the vector has changed. Moving 0 to 2 with 1
  // active must make 0 the active index to stay on the same layer.
  const int active = doc->GetActiveLayerIndex();
  if (active == from || move.Contains(active))
    doc->SetActiveLayer(move.Map(active), TRUE);
  if (m_nSelected >= 0)
    m_nSelected = move.Map(m_nSelected);
  SetSelectedRow(m_nSelected);
  OnRowsChanged();
  LayersChanged();
}

// Returns FALSE when the delete is refused or the user says no; nothing has changed then.
BOOL CLayersPanel::DeleteLayerAt(int row)
{
  COstrelDoc* doc = GetDoc();
  if (!doc)
    return FALSE;
  CTiledImage* layer = GetLayer(row);
  const int tool = g_paintContext.m_pTool ? g_paintContext.m_pTool->m_nCommandID : 0;
  if (int refusal = CheckLayerDelete(row, doc->m_nLayerCount, doc->GetActiveLayerIndex(), layer, tool))
  {
    AfxMessageBox(refusal);
    return FALSE;
  }
  // Only a layer with changes of its own asks first.
  if (layer->m_bModified && AfxMessageBox(IDS_ARE_YOU_SURE, MB_YESNO) != IDYES)
    return FALSE;

  // The tool goes (or lets go of the layer) while the layer list is still
  // the one it knows.
  g_paintContext.ReleaseLayer(layer);
  // The pointer leaves the list before the document disposes of the layer, and it isn't used after
  // that call.
  doc->m_aLayers.erase(doc->m_aLayers.begin() + row);
  doc->m_nLayerCount = static_cast<int>(doc->m_aLayers.size());
  doc->DeleteLayer(layer);
  // The active layer itself can't be the deleted one, as CheckLayerDelete refuses that. An active
  // layer further down only moves up by one.
  const int active = doc->GetActiveLayerIndex();
  if (active > row)
    doc->SetActiveLayer(active - 1, TRUE);
  for (CView* v : doc->GetViews())
    if (auto* view = dynamic_cast<COstrelView*>(v); view && RenumberVisibleForDelete(view->m_visibleLayers, row))
      view->Invalidate(TRUE);
  // The selected row stays on its layer; when that layer went, the row
  // shows the next one.
  if (m_nSelected > row)
    --m_nSelected;
  // Deleting the last row while it is selected leaves no next row: with 3 layers and row 2
  // selected, the count drops to 2 and the selection is cleared.
  if (m_nSelected >= doc->m_nLayerCount)
    m_nSelected = -1;
  UpdateLayerList();
  LayersChanged();
  // A deleted layer is gone from the design: closing must not lose that
  // without asking.
  doc->SetModifiedFlag(TRUE);
  return TRUE;
}

void CLayersPanel::ToggleSelectedRepeat()
{
  COstrelView* view = GetView();
  COstrelDoc* doc = GetDoc();
  if (!doc || !GetLayer(m_nSelected))
    return;
  // The view's command is given no layer, so the selected one is made active for the call and the
  // former one is put back afterwards.
  const int previous = doc->GetActiveLayerIndex();
  doc->SetActiveLayer(m_nSelected, TRUE);
  view->OnToggleLayerRepeat();
  doc->SetActiveLayer(previous, TRUE);
  OnRowsChanged();
}

BOOL CLayersPanel::RecolorLayer(int row, COLORREF colour)
{
  CTiledImage* layer = GetLayer(row);
  if (!CanRecolorLayer(layer))
    return FALSE;
  layer->m_crColor = colour;
  // Only the palette is rewritten; the pixels keep their indices and take the new shades from it.
  BuildShadeRamp(layer->m_pPalette, layer->m_aSepRange[0], colour);
  layer->m_bModified = TRUE;
  OnRowsChanged();
  RepaintViewsShowing(row);
  COstrelDoc* doc = GetDoc();
  NotifyDesignObservers([doc](CDesignObserver* o) { o->OnLayersOrPaletteChanged(doc); });
  return TRUE;
}

BOOL CLayersPanel::IsCommandEnabled(UINT nID) const
{
  switch (nID)
  {
  case ID_LAYER_SAVE:
  case ID_LAYER_SAVEAS: return GetDoc() && GetLayer(m_nSelected);
  case ID_LAYER_MIXTURE:
  case ID_LAYER_OVERLAY:
  case ID_LAYER_TRANSPARENT: return GetDoc() != nullptr;
  // The other commands stay enabled without a design. Their handlers check for one, and Load then
  // opens a design file instead.
  default: return TRUE;
  }
}

BOOL CLayersPanel::IsCommandChecked(UINT nID) const
{
  COstrelDoc* doc = GetDoc();
  if (!doc)
    return FALSE;
  // The numbers must match those that OnLayerCommand passes to SetLayerMode.
  switch (nID)
  {
  case ID_LAYER_MIXTURE: return doc->m_nLayerMode == 0;
  case ID_LAYER_OVERLAY: return doc->m_nLayerMode == 1;
  case ID_LAYER_TRANSPARENT: return doc->m_nLayerMode == 2;
  default: return FALSE;
  }
}

void CLayersPanel::OnLayerCommand(UINT nID)
{
  switch (nID)
  {
  case ID_LAYER_NEW: OnLayerNew(); break;
  case ID_LAYER_DUPLICATE: OnLayerDuplicate(); break;
  case ID_LAYER_LOAD: OnLayerLoad(); break;
  case ID_LAYER_SAVE: OnLayerSave(); break;
  case ID_LAYER_SAVEAS: OnLayerSaveAs(); break;
  case ID_LAYER_MERGE_VISIBLE: OnMergeVisibleLayers(); break;
  case ID_LAYER_MIXTURE: SetLayerMode(0); break;
  case ID_LAYER_OVERLAY: SetLayerMode(1); break;
  case ID_LAYER_TRANSPARENT: SetLayerMode(2); break;
  default: break;
  }
}

// Tells the user when the design is full. Commands that add a layer call it before doing any work.
BOOL CLayersPanel::CheckLayerLimit()
{
  if (GetLayerCount() < kMaxPanelLayers)
    return TRUE;
  char text[256];
  // The string resource serves as the format and must hold one integer placeholder for the limit.
  // Longer text is cut to 255 characters.
  std::snprintf(text, sizeof text, LoadString(IDS_EXCEED_LAYERS).c_str(), kMaxPanelLayers);
  AfxMessageBox(std::string(text));
  return FALSE;
}

void CLayersPanel::OnLayerNew()
{
  COstrelDoc* doc = GetDoc();
  if (!doc || !CheckLayerLimit())
    return;
  CWaitCursor wait;
  CTiledImage* active = doc->GetActiveLayer();
  if (!active)
    return;
  RunCommand([&] {
    auto layer = std::make_unique<CTiledImage>();
    // The new layer takes its size from the active one, but is 8 bits deep whatever the active
    // layer's depth.
    layer->Create(active->m_nWidth, active->m_nHeight, 8, 255);
    CPaintContext::CopyImageSettings(layer.get(), active);
    // Ownership passes to the document here. If an earlier step throws, the unique_ptr still frees
    // the layer.
    doc->AddLayer(layer.release(), TRUE);
  });
  UpdateLayerList();
  LayersChanged();
}

void CLayersPanel::OnLayerDuplicate()
{
  COstrelDoc* doc = GetDoc();
  if (!doc || !CheckLayerLimit())
    return;
  // The image copied is the paint context's active one for this view, not the row selected in the
  // list.
  CTiledImage* source = g_paintContext.GetActiveImage(GetView());
  if (!source)
    return;
  RunCommand([&] {
    auto copy = std::make_unique<CTiledImage>(*source, FALSE);
    doc->AddLayer(copy.release(), TRUE);
  });
  UpdateLayerList();
  LayersChanged();
  GetView()->Invalidate(TRUE);
}

void CLayersPanel::OnLayerLoad()
{
  COstrelView* view = GetView();
  if (!view)
  {
    // With a document but no view nothing is loaded. Only a panel bound to neither opens the
    // chosen file as a design.
    if (m_pDoc)
      return;
    DESIGNFILEDIALOG request = MakeOpenDesignRequest();
    request.strTitle = "Open";
    request.nFilterIndex = 6;
    const std::string path = RunFileDialog(request, DialogParent());
    if (!path.empty())
      if (COstrelApp* app = App())
        app->OpenDocumentFile(path.c_str());
    return;
  }
  if (!CheckLayerLimit())
    return;
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.strTitle = LoadString(IDS_LOAD_LAYER);
  request.aFilters = LayerImageFilters();
  request.aFilters.emplace_back(LoadString(IDS_FILTER_ALL_TYPES), "*.zuf;*.pcx;*.bmp;*.tif;*.ps;*.eps;*.epi;*.prn");
  request.nFilterIndex = GetProfileInt("MyFileDialog", "LoadLayer", 5);
  const std::string path = RunFileDialog(request, DialogParent());
  if (path.empty())
    return;
  // The filter is remembered only after a file was chosen, so a cancelled dialog doesn't alter the
  // next default.
  WriteProfileInt("MyFileDialog", "LoadLayer", request.nFilterIndex);
  CWaitCursor wait;
  COstrelDoc* doc = GetDoc();
  RunCommand([&] {
    auto layer = std::make_unique<CTiledImage>();
    // Loading comes before AddLayer, so a file that fails with an exception adds nothing to the
    // design.
    layer->LoadFile(path.c_str());
    const SPLITPATH parts = SplitPath(path);
    layer->m_pszDir = parts.strDir;
    layer->m_pszTitle = parts.strName;
    CTiledImage* added = layer.release();
    doc->AddLayer(added, TRUE);
    doc->RecordLayerFile(added, path);
    // The layer matches its file, so it counts as unchanged and can be deleted without a question.
    // This comes last, after the steps that fill in and add the layer.
    added->m_bModified = FALSE;
  });
  view->Invalidate(TRUE);
  UpdateLayerList();
  LayersChanged();
}

void CLayersPanel::OnLayerSave()
{
  if (CTiledImage* layer = GetLayer(m_nSelected))
    GetDoc()->SaveLayer(layer);
}

void CLayersPanel::OnLayerSaveAs()
{
  if (CTiledImage* layer = GetLayer(m_nSelected))
  {
    GetDoc()->SaveLayerAs(layer, layer->m_pszDir);
    OnRowsChanged();
  }
}

void CLayersPanel::SetLayerMode(int mode)
{
  COstrelDoc* doc = GetDoc();
  if (!doc)
    return;
  doc->m_nLayerMode = mode;
  doc->SetModifiedFlag(TRUE);
  doc->UpdateAllViews(nullptr, 0);
}

// Merges what the bound view shows into a new file. The design keeps its layers, and the result
// isn't added to it.
void CLayersPanel::OnMergeVisibleLayers()
{
  COstrelView* view = GetView();
  COstrelDoc* doc = GetDoc();
  CTiledImage* active = doc ? doc->GetActiveLayer() : nullptr;
  if (!active)
    return;
  std::vector<CTiledImage*> layers;
  for (int index : view->m_visibleLayers)
    if (CTiledImage* layer = GetLayer(index))
      layers.push_back(layer);
  if (static_cast<int>(layers.size()) > kMaxMergeLayers)
  {
    AfxMessageBox(DialogText(kMergeTooMany).toStdString());
    return;
  }
  // WriteMergedLayers reads each layer over the active layer's width and height, so a layer of
  // another size is refused here.
  for (CTiledImage* layer : layers)
    if (layer->m_nWidth != active->m_nWidth || layer->m_nHeight != active->m_nHeight)
    {
      AfxMessageBox(std::string("W and H not equ."));
      return;
    }
  std::string path = MergeOutputPath(doc->m_pszDir, active);
  if (path.empty())
  {
    // A new design has no folder yet: the user says where the file goes.
    DESIGNFILEDIALOG request;
    request.bOpen = FALSE;
    request.strTitle = DialogText(kMergeSaveTitle).toStdString();
    request.aFilters = NamedFilters({{IDS_FILTER_PCX, "*.pcx"}});
    // The "./" stands in for a folder so that a name comes back at all; the two characters are
    // then cut off, and "./rose_merge.pcx" is offered as "rose_merge.pcx".
    const std::string name = MergeOutputPath("./", active);
    request.strFileName = name.substr(2);
    path = RunFileDialog(request, DialogParent());
    if (path.empty())
      return;
  }
  CWaitCursor wait;
  RunCommand([&] { WriteMergedLayers(layers, active, path); });
}

// --- CLayerListCtrl -----------------------------------------------------------------------------

CLayerListCtrl::CLayerListCtrl(CLayersDlg* owner)
  : QAbstractScrollArea(owner), m_bmpVisible(EyeBitmap()), m_bmpActive(BrushBitmap()), m_pOwner(owner)
{
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(kRowHeight);
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
}

// In viewport coordinates: the top is negative for a row scrolled off above.
QRect CLayerListCtrl::RowRect(int row) const
{
  return QRect(0, row * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

int CLayerListCtrl::HitTest(QPoint p) const
{
  // A negative y must go before the division, which rounds towards zero and could name row 0. A y
  // below the viewport isn't refused, so a drag past the bottom edge can still reach hidden rows.
  if (p.y() < 0 || p.x() < 0 || p.x() >= viewport()->width())
    return -1;
  const int row = (p.y() + verticalScrollBar()->value()) / kRowHeight;
  return row < m_pOwner->GetLayerCount() ? row : -1;
}

void CLayerListCtrl::UpdateRows()
{
  const int total = m_pOwner->GetLayerCount() * kRowHeight;
  verticalScrollBar()->setPageStep(viewport()->height());
  // The range ends where the last row meets the bottom edge. When rows go, Qt pulls the scroll
  // position back into the new range.
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  viewport()->update();
}

void CLayerListCtrl::resizeEvent(QResizeEvent* e)
{
  QAbstractScrollArea::resizeEvent(e);
  UpdateRows();
}

void CLayerListCtrl::paintEvent(QPaintEvent*)
{
  QPainter p(viewport());
  COstrelDoc* doc = m_pOwner->GetDoc();
  const int count = m_pOwner->GetLayerCount();
  const int active = doc ? doc->GetActiveLayerIndex() : -1;
  for (int row = 0; row < count; ++row)
  {
    const QRect r = RowRect(row);
    if (r.bottom() < 0 || r.top() > viewport()->height())
      continue;
    CTiledImage* layer = m_pOwner->GetLayer(row);
    if (!layer)
      continue;
    if (m_pOwner->IsLayerVisible(row))
      p.drawPixmap(r.left() + 2, r.top() + 2, m_bmpVisible);
    // The brush marks the active layer, the red title the selected row. The two may differ.
    if (row == active)
      p.drawPixmap(r.left() + 20, r.top() + 2, m_bmpActive);
    if (layer->m_crColor != kNoColor)
    {
      const COLORREF c = layer->m_crColor;
      // A COLORREF has red in its lowest byte: 0x0000FF is pure red.
      p.fillRect(QRect(r.left() + 40, r.top() + 2, 13, 13), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      p.setPen(Qt::gray);
      // An outline of 12 by 12 covers 13 pixels each way, so it runs along the edge of the filled
      // square.
      p.drawRect(QRect(r.left() + 40, r.top() + 2, 12, 12));
    }
    p.setPen(row == m_pOwner->GetSelectedRow() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    p.drawText(QRect(r.left() + 60, r.top(), r.width() - 60, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(layer->m_pszTitle));
    if (m_bDragging && row == m_nDropItem && m_nDropItem != m_nDragItem)
    {
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
}

void CLayerListCtrl::mousePressEvent(QMouseEvent* e)
{
  const QPoint pos = e->position().toPoint();
  const int row = HitTest(pos);
  if (e->button() == Qt::RightButton)
  {
    // A right press only notes where a drag might start. The row is -1 beside the rows, and then
    // no drag begins.
    m_nRightPressRow = row;
    m_ptRightPress = pos;
    return;
  }
  if (e->button() != Qt::LeftButton || row < 0)
    return;
  setFocus();
  if (m_pOwner->OnRowClick(row, pos.x(), (e->modifiers() & Qt::ControlModifier) != 0))
    m_pOwner->SetSelectedRow(row);
  viewport()->update();
}

void CLayerListCtrl::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint pos = e->position().toPoint();
  // A small slip of the hand isn't a drag: with a start distance of 10, a move of 6 across and 4
  // down begins one.
  if (!m_bDragging && m_nRightPressRow >= 0 &&
      (pos - m_ptRightPress).manhattanLength() >= QApplication::startDragDistance())
    BeginDrag(m_nRightPressRow, m_ptRightPress);
  if (!m_bDragging)
    return;
  // The picture is a child of the panel, not of the list, so its position is worked out in panel
  // coordinates.
  if (m_pDragImage)
    m_pDragImage->move(m_pOwner->mapFromGlobal(e->globalPosition().toPoint()) - m_ptHotSpot);
  const int row = HitTest(pos);
  // Away from the rows the last target stays, so letting go there, but not on the bin, still moves
  // the layer to that row.
  if (row >= 0 && row != m_nDropItem)
  {
    m_nDropItem = row;
    viewport()->update();
  }
}

void CLayerListCtrl::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
  {
    m_pOwner->OnRowButtonUp();
    return;
  }
  if (e->button() != Qt::RightButton)
    return;
  // Cleared before the drag ends, so a later mouse move can't start it again.
  m_nRightPressRow = -1;
  if (m_bDragging)
    EndDrag(e->globalPosition().toPoint());
}

void CLayerListCtrl::BeginDrag(int row, QPoint viewportPoint)
{
  // Starting with both equal means that letting go over the same row moves nothing.
  m_nDragItem = m_nDropItem = row;
  const QRect r = RowRect(row);
  // The distance from the row's corner to the pointer, which keeps the picture under the same
  // point throughout the drag.
  m_ptHotSpot = viewportPoint - r.topLeft();
  // The picture is the row as it shows, when all of it shows.
  if (r.bottom() < viewport()->height())
  {
    m_pDragImage = new QLabel(m_pOwner);
    m_pDragImage->setPixmap(viewport()->grab(r));
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setWindowOpacity(0.7);
    m_pDragImage->move(viewport()->mapTo(m_pOwner, viewportPoint) - m_ptHotSpot);
    m_pDragImage->show();
    m_pDragImage->raise();
  }
  m_bDragging = TRUE;
}

void CLayerListCtrl::EndDrag(QPoint globalPoint)
{
  // Cleared before the calls below, since a delete can show a message box and mouse moves must not
  // carry on the drag meanwhile.
  m_bDragging = FALSE;
  delete m_pDragImage;
  m_pDragImage = nullptr;
  const QWidget* bin = m_pOwner->m_staticBin;
  if (bin && bin->rect().contains(bin->mapFromGlobal(globalPoint)))
  {
    // What was dragged onto the bin goes, whichever row is selected.
    m_pOwner->DeleteLayerAt(m_nDragItem);
    // Makes the two equal so that the move below is skipped after a drop on the bin, even if the
    // delete was refused.
    m_nDropItem = m_nDragItem;
    setFocus();
  }
  if (m_nDropItem != m_nDragItem)
    m_pOwner->MoveLayer(m_nDragItem, m_nDropItem);
  m_nDragItem = m_nDropItem = -1;
  viewport()->update();
}

void CLayerListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
  const QPoint pos = e->position().toPoint();
  const int row = HitTest(pos);
  CTiledImage* layer = m_pOwner->GetLayer(row);
  // A double click beside the rows gives a null layer, which CanRecolorLayer refuses.
  if (e->button() == Qt::LeftButton && LayerRowZone(pos.x()) == LAYERZONE_COLOR && CanRecolorLayer(layer))
  {
    COLORREF colour = layer->m_crColor;
    if (m_pOwner->ChooseColorFor(&colour))
      m_pOwner->RecolorLayer(row, colour);
    return;
  }
  // Qt sends this event in place of the second press, so passing it on lets two quick clicks on an
  // eye count as two.
  mousePressEvent(e);
}

void CLayerListCtrl::keyPressEvent(QKeyEvent* e)
{
  // Only the bare keys act on the selected row; with Ctrl or Shift held they are passed on like
  // other input.
  if (m_pOwner->GetSelectedRow() >= 0 && e->modifiers() == Qt::NoModifier)
  {
    if (e->key() == Qt::Key_Delete)
    {
      m_pOwner->DeleteSelectedLayer();
      setFocus();
      return;
    }
    if (e->key() == Qt::Key_R)
    {
      m_pOwner->ToggleSelectedRepeat();
      setFocus();
      return;
    }
  }
  // Characters go on to the panel, which hands them to the view.
  e->ignore();
}

// --- CLayersDlg ---------------------------------------------------------------------------------

CLayersDlg::CLayersDlg()
{
  m_listLayers = new CLayerListCtrl(this);
  m_sliderOpacity = new QSlider(Qt::Horizontal, this);
  m_sliderOpacity->setRange(0, 100);
  m_sliderOpacity->setPageStep(10);
  m_sliderOpacity->setValue(100);
  m_sliderOpacity->setTickPosition(QSlider::NoTicks);
  m_sliderOpacity->setEnabled(false);
  m_staticOpacityLabel = new QLabel(this);
  m_staticOpacity = new QLabel(QStringLiteral("100 "), this);
  m_staticOpacity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_staticPercent = new QLabel(QStringLiteral("%"), this);
  m_btnMenu = new QPushButton(this);
  m_btnMenu->setFlat(true);
  m_btnMenu->setIcon(MenuBitmap());
  m_btnMenu->setFocusPolicy(Qt::NoFocus);
  m_staticBin = new QLabel(this);
  m_staticBin->setAlignment(Qt::AlignCenter);

  // valueChanged also fires when the panel sets the slider itself. Without the flag, the reset to
  // 100 in UpdateLayerList would be written into the selected layer as its opacity.
  QObject::connect(m_sliderOpacity, &QSlider::valueChanged, this, [this](int value) {
    if (m_bSettingSlider)
      return;
    m_staticOpacity->setText(QString::number(value) + QLatin1Char(' '));
    // A change by key comes while the thumb isn't held, so it is final at once. During a drag this
    // passes FALSE, and sliderReleased sends the final call.
    SetOpacity(value, !m_sliderOpacity->isSliderDown());
  });
  QObject::connect(m_sliderOpacity, &QSlider::sliderReleased, this,
                   [this] { SetOpacity(m_sliderOpacity->value(), TRUE); });
  QObject::connect(m_btnMenu, &QPushButton::clicked, this, [this] { OnMenuButton(); });

  RetranslateTexts();
  LayOut();
  // Comes last, so that a notification finds the widgets already made. The destructor takes the
  // panel off the list again.
  AddDesignObserver(this);
}

CLayersDlg::~CLayersDlg()
{
  RemoveDesignObserver(this);
}

void CLayersDlg::LayOut()
{
  const bool chinese = GetStringLanguage() != LANGUAGE_ENGLISH;
  // The sizes are in dialog units of the current font, so the whole layout has to be redone when
  // the font changes.
  setFixedSize(DialogRect(this, 0, 0, 128, 90).size());
  m_listLayers->setGeometry(DialogRect(this, 2, 13, 124, 75));
  m_staticOpacityLabel->setGeometry(chinese ? DialogRect(this, 2, 1, 31, 8) : DialogRect(this, 2, 1, 26, 8));
  // The template lets the slider run a few units into the number; here it
  // stops where the number starts, so the thumb never covers it.
  m_sliderOpacity->setGeometry(chinese ? DialogRect(this, 34, 1, 44, 10) : DialogRect(this, 30, 1, 45, 10));
  m_staticOpacity->setGeometry(chinese ? DialogRect(this, 78, 1, 15, 8) : DialogRect(this, 75, 1, 14, 8));
  m_staticPercent->setGeometry(chinese ? DialogRect(this, 94, 1, 8, 8) : DialogRect(this, 89, 1, 8, 8));
  m_btnMenu->setGeometry(DialogRect(this, 118, 2, 9, 9));
  m_staticBin->setGeometry(DialogRect(this, 101, 1, 13, 11));
  m_staticBin->setPixmap(BinBitmap(m_staticBin->size()));
}

void CLayersDlg::RetranslateTexts()
{
  m_staticOpacityLabel->setText(DialogText(kOpacityLabel));
  setWindowTitle(DialogText(kCaption));
}

void CLayersDlg::changeEvent(QEvent* e)
{
  CModelessPanel::changeEvent(e);
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::FontChange)
  {
    RetranslateTexts();
    LayOut();
  }
}

void CLayersDlg::showEvent(QShowEvent* e)
{
  RetranslateTexts();
  CModelessPanel::showEvent(e);
}

void CLayersDlg::OnRowsChanged()
{
  m_listLayers->UpdateRows();
}

void CLayersDlg::OnSliderChanged(int percent, BOOL bEnabled)
{
  // The signal arrives before setValue returns, so holding the flag around these lines is enough.
  m_bSettingSlider = true;
  if (percent >= 0)
  {
    m_sliderOpacity->setValue(percent);
    m_staticOpacity->setText(QString::number(percent) + QLatin1Char(' '));
  }
  m_sliderOpacity->setEnabled(bEnabled != FALSE);
  m_bSettingSlider = false;
}

// Returns the runner that was set before, so the caller can put it back.
CLayersDlg::MenuRunner CLayersDlg::SetMenuRunner(MenuRunner runner)
{
  return std::exchange(MenuRunnerHook(), std::move(runner));
}

CLayersDlg::ColorChooser CLayersDlg::SetColorChooser(ColorChooser chooser)
{
  return std::exchange(ColorChooserHook(), std::move(chooser));
}

// Takes the starting colour in and gives the chosen one back. With the standard dialog, a cancel
// returns FALSE and leaves the value untouched.
BOOL CLayersDlg::ChooseColorFor(COLORREF* colour)
{
  if (ColorChooserHook())
    return ColorChooserHook()(colour);
  const COLORREF c = *colour;
  const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
  if (!chosen.isValid())
    return FALSE;
  *colour = static_cast<COLORREF>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
  return TRUE;
}

QMenu* CLayersDlg::MakeLayerMenu(QWidget* parent)
{
  QMenu* menu = MakePopupMenu(IDR_LAYER_MENU, parent);
  for (QAction* action : menu->actions())
  {
    if (action->isSeparator())
      continue;
    const UINT nID = action->data().toUInt();
    action->setEnabled(IsCommandEnabled(nID) != FALSE);
    if (nID == ID_LAYER_MIXTURE || nID == ID_LAYER_OVERLAY || nID == ID_LAYER_TRANSPARENT)
    {
      action->setCheckable(true);
      action->setChecked(IsCommandChecked(nID) != FALSE);
    }
  }
  return menu;
}

void CLayersDlg::OnMenuButton()
{
  // The menu also has the panel as its parent. Deleting it here takes it off the parent's list, so
  // it isn't deleted twice.
  std::unique_ptr<QMenu> menu(MakeLayerMenu(this));
  const QPoint at = m_btnMenu->mapToGlobal(QPoint(0, 0));
  QAction* chosen = MenuRunnerHook() ? MenuRunnerHook()(menu.get(), at) : menu->exec(at);
  // A runner that replaces the menu could return a greyed action, so the state is tested again
  // before the command runs.
  if (chosen && chosen->isEnabled())
    OnLayerCommand(chosen->data().toUInt());
}

// Binds to the active design view but doesn't let go of one: with no active view, or one of
// another kind, the panel stays where it is.
void CLayersDlg::FollowActiveView()
{
  COstrelApp* app = App();
  COstrelView* active = app ? AsDesignView(app->m_pActiveView) : nullptr;
  if (active && active != GetView())
    BindView(active);
}

void CLayersDlg::OnLayerListChanged(COstrelDoc* doc)
{
  // News from another document may mean that the user has turned to it, so the panel checks the
  // active view instead of refreshing.
  if (doc == GetDoc())
    UpdateLayerList();
  else
    FollowActiveView();
}

void CLayersDlg::OnLayerSaved(COstrelDoc* doc, CTiledImage*)
{
  if (doc == GetDoc())
    OnRowsChanged();
}

void CLayersDlg::OnActiveLayerChanged(COstrelDoc* doc, CTiledImage*)
{
  // Runs first, as it can change which document the panel shows and so the outcome of the test
  // below.
  FollowActiveView();
  if (doc == GetDoc())
    OnRowsChanged();
}

void CLayersDlg::OnDocumentClosing(COstrelDoc* doc)
{
  if (doc != m_pDoc)
    return;
  // Both are cleared before the update, which then finds no view, forgets the document and empties
  // the list.
  m_pView = nullptr;
  m_pViewGuard = nullptr;
  UpdateLayerList();
}

void CLayersDlg::paintEvent(QPaintEvent* e)
{
  // A panel without a view looks for the active one each time it is painted, so it fills itself
  // once a design view is active.
  if (!GetView())
    FollowActiveView();
  CModelessPanel::paintEvent(e);
}

void CLayersDlg::keyPressEvent(QKeyEvent* e)
{
  // Every character typed in the panel goes to the active view: "+" and
  // "-" zoom it, anything else reaches it as typed.
  const QString text = e->text();
  // Keys that carry no text are left to the parent widget.
  if (text.isEmpty())
  {
    e->ignore();
    return;
  }
  e->accept();
  COstrelApp* app = App();
  // This is the program's active view of whatever kind, which need not be the view the panel is
  // bound to.
  CView* view = app ? app->m_pActiveView : nullptr;
  if (!view)
    return;
  if (text == QLatin1String("+"))
    SendCommand(view, ID_VIEW_ZOOMIN);
  else if (text == QLatin1String("-"))
    SendCommand(view, ID_VIEW_ZOOMOUT);
  else
  {
    // sendEvent delivers before it returns, so a copy on the stack lives long enough.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(), static_cast<ushort>(e->count()));
    QApplication::sendEvent(view, &copy);
  }
}
