/*
 * Runs the page where the user gathers colour samples and separates the active image by them,
 * together with its strip widget and options dialog. The shared state is m_samples: picks, drags
 * on the strip, double clicks and Auto Select change it, and the strip paints it. OnSetActive
 * starts colour picking and OnKillActive ends it. OnSeparate and OnAutoSelect can recolour the
 * image in place or add one recoloured layer; OnSeparate's other passes add a set of layers. The
 * options are loaded when the page is built and saved when it is destroyed.
 */
#include "separation/gui/OverlapColor.h"

#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "separation/OverlapSeparation.h"
#include "separation/gui/SeparationPages.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// This text and kIdsExceedLayers serve as snprintf formats with a single int argument, so each
// translation must keep exactly one integer field; three samples show as "3 Colors".
constexpr int kIdsColors = 9;          // "%0d Colors"
constexpr int kIdsExceedLayers = 58;   // "Exceed %d layers, stop!"
constexpr int kIdsSureSeparate = 95;   // "Are you sure you want to separate ?"
constexpr int kIdsSeparateNow = 96;    // "Would you like to Separate now?"
constexpr int kIdsCannotDelete = 97;   // "You cannot delete it."
constexpr int kIdsReplaceOld = 146;    // "Replace the old image?"
constexpr int kIdsChooseActive = 68;   // "Please choose active layer"

QString Tr(const char* en, const char* zhCN, const char* zhTW)
{
  return QString::fromUtf8(SeparationText(en, zhCN, zhTW));
}

QColor QColorOf(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void ShowLayerLimit()
{
  char text[256];
  std::snprintf(text, sizeof text, LoadString(kIdsExceedLayers).c_str(), kSeparationMaxLayers);
  AfxMessageBox(text);
}

// The waste bin (picture 155): a can with a lid and ribs.
QPixmap WasteBinPicture()
{
  QPixmap pic(24, 28);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(9, 1, 5, 3);
  p.drawRect(2, 4, 19, 3);
  p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(19, 8), QPoint(17, 26), QPoint(6, 26)}));
  for (int x : {8, 11, 14})
    p.drawLine(x, 11, x + (x - 11) / 3, 23);
  return pic;
}

} // namespace

// The strip (1031): its painting and mouse input belong to the page.
class COverlapStrip : public QWidget
{
public:
  explicit COverlapStrip(COverlapColor* page) : QWidget(page), m_pPage(page) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    // Drawn off screen and copied whole, so the bars never flicker.
    QPixmap memory(size());
    QPainter p(&memory);
    // PaintStrip fills the whole area first, which the pixmap needs as it starts uninitialised.
    m_pPage->PaintStrip(p, size());
    p.end();
    QPainter(this).drawPixmap(0, 0, memory);
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
      m_pPage->StripPress(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override { m_pPage->StripMove(e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    // Qt keeps sending the pressed widget its mouse events outside its bounds, so a release over
    // the bin arrives here; page coordinates let StripRelease test it against the bin.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
      m_pPage->StripRelease(mapTo(m_pPage, e->position().toPoint()));
  }
  // The second press arrives as a double click and not as a press, so no drag is captured and the
  // release after it does nothing.
  void mouseDoubleClickEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton)
      m_pPage->StripDoubleClick(e->position().toPoint());
  }

private:
  COverlapColor* m_pPage;
};

// --- Advanced Option -----------------------------------------------------------

COverlapAdvancedDlg::COverlapAdvancedDlg(const OVERLAPOPTIONS& options, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(Tr("Advanced Option", "高级选项", "進階選項"));
  auto* grid = new QGridLayout(this);
  m_pBrightness = new QSpinBox(this);
  m_pSaturation = new QSpinBox(this);
  for (QSpinBox* box : {m_pBrightness, m_pSaturation})
    box->setRange(0, 255);
  m_pOverlap = new QDoubleSpinBox(this);
  m_pOverlap->setRange(0.0, 1.0);
  // Two decimals also round the value put in: a stored 0.126 shows as 0.13, and OK returns 0.13.
  m_pOverlap->setDecimals(2);
  m_pOverlap->setSingleStep(0.01);
  grid->addWidget(new QLabel(Tr("Brightness", "亮度", "亮度"), this), 0, 0);
  grid->addWidget(m_pBrightness, 0, 1);
  grid->addWidget(new QLabel(Tr("Saturation", "饱和度", "飽和度"), this), 1, 0);
  grid->addWidget(m_pSaturation, 1, 1);
  grid->addWidget(new QLabel(Tr("Overlap", "叠印", "疊印"), this), 2, 0);
  grid->addWidget(m_pOverlap, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("(0 - 1.0)"), this), 2, 2);
  m_pDefault = new QPushButton(Tr("Default", "默认", "預設"), this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(DialogText(kDialogOk), QDialogButtonBox::AcceptRole);
  buttons->addButton(DialogText(kDialogCancel), QDialogButtonBox::RejectRole);
  // The reset role neither accepts nor rejects, so Default leaves the dialog open and Cancel can
  // still drop the values.
  buttons->addButton(m_pDefault, QDialogButtonBox::ResetRole);
  grid->addWidget(buttons, 3, 0, 1, 3);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QObject::connect(m_pDefault, &QPushButton::clicked, this, [this] { OnDefault(); });
  m_pBrightness->setValue(options.nBrightness);
  m_pSaturation->setValue(options.nSaturation);
  m_pOverlap->setValue(options.dOverlap);
}

OVERLAPOPTIONS COverlapAdvancedDlg::Values() const
{
  // Relies on the field order of OVERLAPOPTIONS: brightness, saturation, overlap.
  return {m_pBrightness->value(), m_pSaturation->value(), m_pOverlap->value()};
}

void COverlapAdvancedDlg::OnDefault()
{
  const OVERLAPOPTIONS d = OVERLAPOPTIONS::Defaults();
  m_pBrightness->setValue(d.nBrightness);
  m_pSaturation->setValue(d.nSaturation);
  m_pOverlap->setValue(d.dOverlap);
}

// --- The page ------------------------------------------------------------------

COverlapColor::COverlapColor() : CSeparationPage(IDD, "Center Color")
{
  SetCaption(SeparationText("Center Color", "中心颜色", "中心顏色"));
  const OVERLAPOPTIONS o = OVERLAPOPTIONS::Load();
  m_nBrightness = o.nBrightness;
  m_nSaturation = o.nSaturation;
  m_dOverlap = o.dOverlap;

  auto* grid = new QGridLayout(this);
  m_pStrip = new COverlapStrip(this);
  m_pStrip->setMinimumSize(DialogRect(0, 0, 145, 46).size());
  grid->addWidget(m_pStrip, 0, 0, 3, 3);
  m_pCount = new QLabel(this);
  grid->addWidget(m_pCount, 3, 0);
  m_pBin = new QLabel(this);
  m_pBin->setPixmap(WasteBinPicture());
  m_pBin->setToolTip(Tr("Drop here to delete", "拖到此处删除", "拖到此處刪除"));
  grid->addWidget(m_pBin, 3, 2, Qt::AlignRight);

  m_pSeparate = new QPushButton(Tr("Separate", "分色", "分色"), this);
  m_pReset = new QPushButton(Tr("Reset", "重置", "重設"), this);
  m_pAdvance = new QToolButton(this);
  m_pAdvance->setText(Tr("Advance", "高级", "進階"));
  m_pAdvance->setArrowType(Qt::RightArrow); // the face of picture 151
  m_pAdvance->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_pColorBlock = new QCheckBox(Tr("Color Block", "色块", "色塊"), this);
  m_pAutoSelect = new QCheckBox(Tr("Auto Select", "自动选色", "自動選色"), this);
  m_pAutoCount = new QSpinBox(this);
  m_pAutoCount->setRange(0, 32);
  m_pAutoCount->setValue(16);
  m_pAutoOverlap = new QCheckBox(Tr("Auto-Overlap", "自动叠印", "自動疊印"), this);
  auto* side = new QVBoxLayout;
  side->addWidget(m_pSeparate);
  side->addWidget(m_pReset);
  side->addWidget(m_pAdvance);
  side->addWidget(m_pColorBlock);
  auto* autoRow = new QHBoxLayout;
  autoRow->addWidget(m_pAutoSelect);
  autoRow->addWidget(m_pAutoCount);
  side->addLayout(autoRow);
  side->addWidget(m_pAutoOverlap);
  side->addStretch();
  grid->addLayout(side, 0, 3, 4, 1);

  // A child of the page, not of the strip, so it can follow the pointer to the bin without being
  // clipped; it lets mouse events through.
  m_pDragFrame = new QWidget(this);
  m_pDragFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pDragFrame->setStyleSheet(QStringLiteral("border: 2px solid black; background: transparent;"));
  m_pDragFrame->resize(10, 10);
  m_pDragFrame->hide();

  QObject::connect(m_pSeparate, &QPushButton::clicked, this, [this] { OnSeparate(); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  QObject::connect(m_pAdvance, &QToolButton::clicked, this, [this] { OnAdvance(); });
  QObject::connect(m_pColorBlock, &QCheckBox::clicked, this, [this](bool on) {
    m_bColorBlock = on;
    UpdateControls();
    m_pStrip->update();
  });
  QObject::connect(m_pAutoSelect, &QCheckBox::clicked, this, [this] { OnAutoSelect(); });
  QObject::connect(m_pAutoOverlap, &QCheckBox::toggled, this, [this](bool on) { m_bAutoOverlap = on; });
  QObject::connect(m_pAutoCount, &QSpinBox::valueChanged, this, [this](int v) { m_nAutoCount = v; });
  // Comes last because it runs UpdateControls, which needs the controls made above.
  OnReset();
}

COverlapColor::~COverlapColor()
{
  Options().Save();
}

void COverlapColor::OnSetActive()
{
  BeginColorPick();
  if (CProgramState* app = ProgramState())
    app->m_pColorSelectView = app->m_pActiveView;
  StorePageIndex();
  UpdateControls();
}

void COverlapColor::OnKillActive()
{
  EndColorPick();
  if (CProgramState* app = ProgramState())
    app->m_pColorSelectView = nullptr;
}

void COverlapColor::OnColorPicked(COLORREF colour, int kind)
{
  if (m_samples.Pick(colour, kind, m_bColorBlock))
  {
    UpdateControls();
    m_pStrip->update();
  }
}

void COverlapColor::OnReset()
{
  m_samples.Reset();
  UpdateControls();
  m_pStrip->update();
}

void COverlapColor::OnAdvance()
{
  COverlapAdvancedDlg dlg(Options(), this);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  const OVERLAPOPTIONS o = dlg.Values();
  m_nBrightness = o.nBrightness;
  m_nSaturation = o.nSaturation;
  m_dOverlap = o.dOverlap;
}

void COverlapColor::paintEvent(QPaintEvent* event)
{
  // Runs at every paint of the page, so the enabled states catch up with a change of the active
  // image. It does not loop: giving a Qt control the state or text it already has causes no
  // repaint.
  UpdateControls();
  CSeparationPage::paintEvent(event);
}

// Derives the enabled states from the mode: Auto Select and its count need Color Block mode and an
// 8-bit active image, Auto-Overlap needs Color Block off, and Separate needs at least one sample.
// The ticks are left alone, so a disabled box keeps its own.
void COverlapColor::UpdateControls()
{
  const CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  const bool indexed = image && image->m_nBits == 8;
  const bool autoOn = m_bColorBlock && indexed;
  m_pAutoSelect->setEnabled(autoOn);
  m_pAutoCount->setEnabled(autoOn);
  m_pAutoOverlap->setEnabled(!m_bColorBlock);
  m_pSeparate->setEnabled(m_samples.m_nSamples > 0);
  char text[64];
  std::snprintf(text, sizeof text, LoadString(kIdsColors).c_str(), m_samples.m_nSamples);
  m_pCount->setText(QString::fromUtf8(text));
}

void COverlapColor::PaintStrip(QPainter& p, QSize size) const
{
  const int W = size.width(), H = size.height();
  p.fillRect(0, 0, W, H, palette().window());
  p.setPen(QPen(Qt::black, 1));
  const int n = m_samples.m_nSamples;
  if (n == 0)
  {
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    return;
  }
  // n is not 0 here. The division drops the remainder: 290 pixels over 7 samples give bars of 41
  // and leave 3 pixels of background at the right.
  const int bar = W / n;
  for (int i = 0; i < n; ++i)
  {
    const OVERLAPSAMPLE& s = m_samples.m_aSamples[i];
    const int x = i * bar;
    if (s.nComponents == 0)
      p.fillRect(x, 0, bar, H, QColorOf(s.crColor));
    else
    {
      p.fillRect(x, 0, bar, H / 2, QColorOf(s.crColor));
      for (int k = 0; k < s.nComponents; ++k)
      {
        // Each stripe ends where the next begins, so rounding leaves no gaps.
        const int top = OverlapStripeTop(k, H, s.nComponents), bottom = OverlapStripeTop(k + 1, H, s.nComponents);
        // A component is stored as a sample index, so recolouring that sample changes the stripe
        // too.
        p.fillRect(x, top, bar, bottom - top, QColorOf(m_samples.m_aSamples[s.aComponent[k]].crColor));
      }
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(x, 0, bar - 1, H - 1);
  }
}

void COverlapColor::MoveDragFrame(QPoint stripPoint)
{
  const QPoint at = m_pStrip->mapTo(this, stripPoint);
  m_pDragFrame->move(at.x() - 5, at.y() - 5);
  m_pDragFrame->raise();
}

// Starts a drag with either button. The press point is kept because dropping on the bin deletes
// what lay under the press, not under the release. The bar index may lie past the last sample, so
// the count is tested before IsPlain sees it.
void COverlapColor::StripPress(QPoint at)
{
  if (!m_pStrip->rect().contains(at))
    return;
  m_bCaptured = TRUE;
  m_ptPress = at;
  MoveDragFrame(at);
  m_pDragFrame->show();
  m_nDragSample = OverlapBarAt(at.x(), m_pStrip->width(), m_samples.m_nSamples);
  m_bDragFromPure = m_nDragSample < m_samples.m_nSamples && m_samples.IsPlain(m_nDragSample);
}

void COverlapColor::StripMove(QPoint at)
{
  if (m_bCaptured)
    MoveDragFrame(at);
}

// Ends a drag at a point in page coordinates. Over the bin it deletes; over the strip a plain
// sample dropped on another bar goes to AddComponent, so a press on bar 0 released on bar 2 calls
// AddComponent(0, 2). A click without a move gives the same bar twice and changes nothing, as does
// a release with no captured press before it.
void COverlapColor::StripRelease(QPoint pagePoint)
{
  if (!m_bCaptured)
    return;
  m_bCaptured = FALSE;
  m_pDragFrame->hide();
  if (m_pBin->geometry().contains(pagePoint))
  {
    DeleteAt(m_ptPress);
    return;
  }
  const QPoint at = m_pStrip->mapFrom(this, pagePoint);
  if (!m_pStrip->rect().contains(at) || !m_bDragFromPure)
    return;
  const int target = OverlapBarAt(at.x(), m_pStrip->width(), m_samples.m_nSamples);
  if (target != m_nDragSample && m_samples.AddComponent(m_nDragSample, target))
    m_pStrip->update();
}

void COverlapColor::DeleteAt(QPoint at)
{
  const int index = OverlapBarAt(at.x(), m_pStrip->width(), m_samples.m_nSamples);
  if (index >= m_samples.m_nSamples)
    return;
  const OVERLAPSAMPLE& s = m_samples.m_aSamples[index];
  const int H = m_pStrip->height();
  // The split matches PaintStrip: in a 46-pixel strip, rows 23 to 45 are stripes. A plain sample
  // has none, so a press anywhere on it asks for the whole sample to go, and so does the upper
  // half of a mixed one.
  if (s.nComponents > 0 && at.y() >= H / 2)
  {
    // A stripe of the lower half takes that component away.
    m_samples.RemoveComponent(index, OverlapStripeAt(at.y(), H, s.nComponents));
  }
  else if (!m_samples.Delete(index))
    AfxMessageBox(LoadString(kIdsCannotDelete));
  UpdateControls();
  m_pStrip->update();
}

void COverlapColor::StripDoubleClick(QPoint at)
{
  const int index = OverlapBarAt(at.x(), m_pStrip->width(), m_samples.m_nSamples);
  if (index >= m_samples.m_nSamples || !m_samples.IsPlain(index))
    return;
  QColorDialog dlg(QColorOf(m_samples.m_aSamples[index].crColor), this);
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  const QColor c = dlg.currentColor();
  m_samples.m_aSamples[index].crColor = RGB(c.red(), c.green(), c.blue());
  m_pStrip->update();
}

int COverlapColor::AskReplace()
{
  // Yes replaces the image, No adds the result as a new layer, and callers return on Cancel.
  return AfxMessageBox(LoadString(kIdsReplaceOld), MB_YESNOCANCEL);
}

// Puts a recoloured image to use. On IDYES it replaces src's picture and result is freed on
// return; any other answer gives result to the document as a new layer, so callers must sort out
// IDCANCEL first. FALSE comes back just when the replacement failed, after a message.
BOOL COverlapColor::RecolorImage(COstrelView* view, CTiledImage* src, std::unique_ptr<CTiledImage> result, int answer)
{
  COstrelDoc* doc = view->GetDocument();
  if (answer == IDYES)
  {
    if (!ReplaceWithRecolored(*src, *result))
    {
      // The layer is only replaced while it is the active one, and with
      // room for its undo record.
      if (g_paintContext.GetActiveImage(nullptr) != src)
        AfxMessageBox(LoadString(kIdsChooseActive));
      else
        ShowMemoryError(nullptr);
      return FALSE;
    }
    FinishSeparation(view, 0, 0);
    Workbench().RepaintPaletteBar();
  }
  else
  {
    const int first = static_cast<int>(doc->m_aLayers.size());
    doc->AddLayer(result.release(), TRUE);
    FinishSeparation(view, first, 0);
    if (QWidget* main = Workbench().MainWindow())
      main->update();
  }
  view->Invalidate(TRUE);
  return TRUE;
}

int COverlapColor::OnSeparate()
{
  COstrelView* view = SeparationView(FALSE);
  if (!view || !view->GetDocument())
    return 0;
  COstrelDoc* doc = view->GetDocument();
  const int plain = m_samples.PlainCount();
  // Counts one layer for each plain sample: 14 layers and 6 plain samples make 20 and pass, 15 and
  // 6 make 21 and are refused.
  if (plain + static_cast<int>(doc->m_aLayers.size()) > kSeparationMaxLayers)
  {
    ShowLayerLimit();
    return 0;
  }
  const std::string question = OverlapQuestion(Options(), LoadString(kIdsSureSeparate));
  if (AfxMessageBox(question, MB_YESNO) != IDYES)
    return 0;
  CTiledImage* src = g_paintContext.GetActiveImage(view);
  if (m_samples.m_nSamples == 0 || !src)
    return 0;
  const int before = static_cast<int>(doc->m_aLayers.size());
  const OverlapPass pass = ChooseOverlapPass(src->m_nBits, m_bColorBlock, m_bAutoOverlap, plain);
  // With no mixed samples, an 8-bit Color Block pass amounts to one recoloured image, so it takes
  // the replace-or-add route. One mixed sample is enough to send it to SeparateOverlap instead.
  if (pass == OverlapPass::ColorBlock8 && plain == m_samples.m_nSamples)
  {
    const int answer = AskReplace();
    if (answer == IDCANCEL)
      return 0;
    RunCommand([&] {
      BYTE map[256];
      NearestSampleMap(*src, m_samples, map);
      COLORREF colours[kOverlapMaxSamples];
      for (int i = 0; i < m_samples.m_nSamples; ++i)
        colours[i] = m_samples.m_aSamples[i].crColor;
      RecolorImage(view, src, RecolorIndexed(*src, map, colours, m_samples.m_nSamples), answer);
    });
    // 0 after a replacement, 1 after an added layer.
    return static_cast<int>(doc->m_aLayers.size()) - before;
  }
  OverlapLayers layers;
  const bool finished = RunCommand([&] {
    CHostWaitCursor wait;
    layers = SeparateOverlap(*src, m_samples, Options(), pass);
    for (auto& layer : layers)
      doc->AddLayer(layer.release(), TRUE);
  });
  Workbench().RepaintPaletteBar();
  const int added = static_cast<int>(doc->m_aLayers.size()) - before;
  if (!finished || added == 0)
    return 0;
  FinishSeparation(view, before, added);
  // The view shows the new layers only, each put at the head of its list.
  view->m_visibleLayers.clear();
  // With 2 layers before and 3 added, the list becomes 4, 3, 2, the last layer first.
  for (int i = before; i < before + added; ++i)
    view->m_visibleLayers.push_front(i);
  view->Invalidate(TRUE);
  return added;
}

void COverlapColor::OnAutoSelect()
{
  m_bAutoSelect = m_pAutoSelect->isChecked();
  m_pStrip->update();
  COstrelView* view = SeparationView(FALSE);
  CTiledImage* src = g_paintContext.GetActiveImage(view);
  // Clearing the box ends here: the samples found earlier stay.
  if (!m_bAutoSelect || !src || src->m_nBits != 8)
    return;
  m_nAutoCount = m_pAutoCount->value();
  if (!RunCommand([&] { m_auto.Run(*src, m_nAutoCount); }))
    return;
  // The box takes the number of clusters the run ended with, in place of the number asked for.
  m_nAutoCount = m_auto.m_nClusters;
  m_pAutoCount->setValue(m_nAutoCount);
  COLORREF colours[kAutoSelectMaxClusters];
  for (int m = 0; m < m_auto.m_nClusters; ++m)
    colours[m] = m_auto.ClusterColor(m);
  m_samples.FillWithColors(colours, m_auto.m_nClusters);
  UpdateControls();
  m_pStrip->update();
  // The strip has its samples by now, so without a view the selection still stands and just the
  // separation is dropped.
  if (!view || !view->GetDocument())
    return;
  // At the limit there is no room for the one layer a No would add. The test comes before the
  // questions, so a full document is refused even for a replacement.
  if (static_cast<int>(view->GetDocument()->m_aLayers.size()) >= kSeparationMaxLayers)
  {
    ShowLayerLimit();
    return;
  }
  if (AfxMessageBox(LoadString(kIdsSeparateNow), MB_YESNO) != IDYES)
    return;
  const int answer = AskReplace();
  if (answer == IDCANCEL)
    return;
  RunCommand([&] { RecolorImage(view, src, SeparateClusters(*src, m_auto), answer); });
}
