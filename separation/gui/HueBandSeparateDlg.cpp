/*
 * Lets the user place hue ranges on a painted band and separates the active 24-bit layer by them,
 * into new layers or into files. The ranges in m_list are the shared state: mouse input on the
 * band, the number edits and picked colours change them, after which ShowRange refills the edits
 * and the band repaints. The tool creates and owns the dialog, and passes preview calls and
 * foreground-colour notices on to it. Cancel and a completed OK both hide the dialog and delete
 * the tool from the event loop, so the dialog outlives its own handler.
 */
#include "separation/gui/HueBandSeparateDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "separation/SeparationCommon.h"
#include "separation/gui/HueRangeStrings.h"
#include "separation/gui/SeparationFrame.h"
#include "separation/gui/SeparationPages.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "workbench/MyFileDialog.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

QString Text(int id)
{
  return QString::fromStdString(LoadString(id));
}

constexpr int kTiffFilterName = 62150; // "TIFF Files (*.tif)"

RECT AreaRect(const QWidget* w)
{
  return RECT{0, 0, w->width(), w->height()};
}

// The folder part of a path, with its separator.
std::string FolderOf(const std::string& path)
{
  // An existing folder gets a trailing separator; any other path loses its last part, so /a/b.tif
  // gives /a/ and a bare b.tif gives an empty string.
  if (path.empty())
    return path;
  const std::filesystem::path p(path);
  if (std::filesystem::is_directory(p))
    return (p / "").string();
  return (p.parent_path() / "").string();
}

} // namespace

// The hue band: hue left to right, saturation 0 at the top to 255 at the
// bottom, all at lightness 127, with each range's marker drawn over it
// (XOR, so that it shows on every colour).
class CSpectrumArea : public QWidget
{
public:
  explicit CSpectrumArea(CSpectrumSeparateDlg* dlg) : QWidget(dlg), m_pDlg(dlg)
  {
    setFixedSize(323, 65);
    // Without tracking, Qt sends moves only while a button is down, and the cursor would not
    // change over a marker.
    setMouseTracking(true);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    const int w = width(), h = height();
    if (m_strip.size() != size())
    {
      m_strip = QImage(w, h, QImage::Format_RGB32);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
          BYTE bgr[3];
          // Column 0 is hue 0 and column 322 hue 359; column 161 gives 161 * 359 / 322 = 179. Rows
          // 0 to 64 map to saturation 0 to 255 likewise.
          PageHslToBytes(i * 359 / std::max(1, w - 1), j * 255 / std::max(1, h - 1), 127, bgr);
          m_strip.setPixel(i, j, qRgb(bgr[2], bgr[1], bgr[0]));
        }
    }
    QImage shown = m_strip;
    QPainter p(&shown);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(Qt::white);
    const RECT r = AreaRect(this);
    for (int i = 0; i < m_pDlg->m_list.m_nRangeCount; ++i)
    {
      const SpectrumRange& range = m_pDlg->m_list.m_aRanges[i];
      const int x = SpectrumMarkerX(r, range.hue), y = SpectrumMarkerY(r, range.saturation);
      p.drawLine(x, 0, x, h - 1);
      p.drawEllipse(QPoint(x, y), 4, 4);
      if (range.enabled)
        p.drawEllipse(QPoint(x, y), 7, 7);
    }
    p.end();
    QPainter(this).drawImage(0, 0, shown);
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    m_pDlg->AreaPress(e->position().toPoint(), e->button(), e->modifiers());
  }
  void mouseMoveEvent(QMouseEvent* e) override
  {
    // The drag goes first, so the hit test below sees the marker where it now stands.
    m_pDlg->AreaMove(e->position().toPoint());
    int mode = 0;
    const QPoint q = e->position().toPoint();
    const int hit = SpectrumHitTest(m_pDlg->m_list, AreaRect(this), POINT{q.x(), q.y()}, &mode);
    // m_nHoverMode doubles as the mode of a running drag, which AreaMove passes to SpectrumDrag;
    // writing it here during a drag could change how the drag acts halfway through.
    if (m_pDlg->m_nDragging < 0)
    {
      m_pDlg->m_nHover = hit;
      m_pDlg->m_nHoverMode = mode;
    }
    setCursor(hit < 0 ? Qt::ArrowCursor : mode == 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  }
  void mouseReleaseEvent(QMouseEvent*) override { m_pDlg->AreaRelease(); }

private:
  CSpectrumSeparateDlg* m_pDlg;
  QImage m_strip;
};

// One bar a hue, scaled to the largest count.
class CHueHistogramArea : public QWidget
{
public:
  explicit CHueHistogramArea(CSpectrumSeparateDlg* dlg) : QWidget(dlg), m_pDlg(dlg) { setFixedSize(323, 39); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_pDlg->m_bHistogramValid)
      return;
    const int w = width(), h = height();
    // At least 1, so a histogram of zeros does not divide by zero.
    const int largest = std::max(1, *std::max_element(m_pDlg->m_aHueHistogram, m_pDlg->m_aHueHistogram + 360));
    p.setPen(Qt::black);
    for (int k = 0; k < 360; ++k)
    {
      // 360 hues share 323 columns, so some neighbours fall on the same one and the taller bar
      // shows.
      const int x = k * (w - 1) / 359;
      // With 38 as the full height, a count of half the largest gives 19 pixels, and one below
      // 1/38 of it truncates to 0 and draws nothing.
      const int bar = static_cast<int>(static_cast<double>(m_pDlg->m_aHueHistogram[k]) / largest * (h - 1));
      if (bar > 0)
        p.drawLine(x, h - 1, x, h - 1 - bar);
    }
  }

private:
  CSpectrumSeparateDlg* m_pDlg;
};

CSpectrumSeparateDlg::CSpectrumSeparateDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(Text(IDS_HUEBAND_CAPTION));
  setModal(false);
  auto* top = new QVBoxLayout(this);
  m_pSpectrum = new CSpectrumArea(this);
  m_pHistogram = new CHueHistogramArea(this);
  top->addWidget(m_pSpectrum);
  top->addWidget(m_pHistogram);

  auto* grid = new QGridLayout;
  const auto spin = [&](const QString& label, int max, int row, int col) {
    auto* box = new QSpinBox(this);
    box->setRange(0, max);
    grid->addWidget(new QLabel(label, this), row, col * 2);
    grid->addWidget(box, row, col * 2 + 1);
    return box;
  };
  m_pRed = spin(QStringLiteral("R"), 255, 0, 0);
  m_pGreen = spin(QStringLiteral("G"), 255, 1, 0);
  m_pBlue = spin(QStringLiteral("B"), 255, 2, 0);
  m_pHue = spin(QStringLiteral("H"), 359, 0, 1);
  m_pLight = spin(QStringLiteral("L"), 255, 1, 1);
  m_pSat = spin(QStringLiteral("S"), 255, 2, 1);
  // Set before the signals are connected, so it starts no edit; OnTotal passes this box's value to
  // Spread.
  m_pSat->setValue(255);
  m_pNo = spin(Text(IDS_HUEBAND_NO), 359, 0, 2);
  m_pTotal = spin(Text(IDS_HUEBAND_TOTAL), 360, 1, 2);
  top->addLayout(grid);

  m_pPreviewBox = new QCheckBox(Text(IDS_RANGE_PREVIEW), this);
  m_pSaveBox = new QCheckBox(Text(IDS_HUEBAND_SAVE_TO_FILE), this);
  m_pDest = new QLineEdit(this);
  m_pBrowse = new QPushButton(Text(IDS_HUEBAND_BROWSE), this);
  auto* dest = new QHBoxLayout;
  dest->addWidget(m_pSaveBox);
  dest->addWidget(m_pDest, 1);
  dest->addWidget(m_pBrowse);
  top->addWidget(m_pPreviewBox);
  top->addLayout(dest);
  m_pDest->hide();
  m_pBrowse->hide();

  auto* buttons = new QHBoxLayout;
  auto* curve = new QPushButton(Text(IDS_HUEBAND_CURVE), this);
  auto* reset = new QPushButton(Text(IDS_HUEBAND_RESET), this);
  auto* ok = new QPushButton(Text(IDS_HUEBAND_OK), this);
  auto* cancel = new QPushButton(Text(IDS_RANGE_CANCEL), this);
  for (QPushButton* b : {curve, reset, ok, cancel})
    buttons->addWidget(b);
  top->addLayout(buttons);

  for (QSpinBox* box : {m_pRed, m_pGreen, m_pBlue})
    connect(box, &QSpinBox::valueChanged, this, [this] { OnColourEdited(); });
  for (QSpinBox* box : {m_pHue, m_pLight, m_pSat})
    connect(box, &QSpinBox::valueChanged, this, [this] { OnHslEdited(); });
  connect(m_pNo, &QSpinBox::valueChanged, this, [this] { OnNoEdited(); });
  connect(m_pTotal, &QSpinBox::valueChanged, this, [this](int total) {
    // ShowRange writes the Total box too; without the flag such a refill could spread the ranges
    // anew and undo their placing.
    if (!m_bFilling)
      OnTotal(total);
  });
  connect(m_pPreviewBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bPreview = on;
    RepaintView();
  });
  connect(m_pSaveBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bSaveToFile = on;
    m_pDest->setVisible(on);
    m_pBrowse->setVisible(on);
  });
  connect(m_pDest, &QLineEdit::editingFinished, this, [this] {
    m_strDestDir = FolderOf(m_pDest->text().toStdString());
    m_pDest->setText(QString::fromStdString(m_strDestDir));
  });
  connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(curve, &QPushButton::clicked, this, [this] { OnHistogram(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CSpectrumSeparateDlg::~CSpectrumSeparateDlg() = default;

QWidget* CSpectrumSeparateDlg::SpectrumWidget() const
{
  return m_pSpectrum;
}

// Refills the edits from slot i. m_bFilling stays set throughout because a setValue that changes a
// box fires valueChanged, whose handlers would otherwise write half-filled edits back into the
// list. The slot is clamped so that reading stays inside m_aRanges, and a stored hue of 360 shows
// as 0.
void CSpectrumSeparateDlg::ShowRange(int i)
{
  m_bFilling = TRUE;
  const SpectrumRange& r = m_list.m_aRanges[std::clamp(i, 0, kSpectrumSlots - 1)];
  m_pRed->setValue(r.colour[2]);
  m_pGreen->setValue(r.colour[1]);
  m_pBlue->setValue(r.colour[0]);
  m_pHue->setValue(r.hue % 360);
  m_pLight->setValue(r.lightness);
  m_pSat->setValue(r.saturation);
  m_pNo->setValue(i);
  m_pTotal->setValue(m_list.m_nRangeCount);
  m_bFilling = FALSE;
}

// Writes the R, G and B edits into the range named by No, in blue, green, red order, then reloads
// the edits so that H, S and L show what the list now holds. An index at or past the count does
// nothing.
void CSpectrumSeparateDlg::OnColourEdited()
{
  const int i = m_pNo->value();
  if (m_bFilling || i >= m_list.m_nRangeCount)
    return;
  m_list.SetColour(i, m_pBlue->value(), m_pGreen->value(), m_pRed->value());
  ShowRange(i);
  m_pSpectrum->update();
}

void CSpectrumSeparateDlg::OnHslEdited()
{
  const int i = m_pNo->value();
  if (m_bFilling || i >= m_list.m_nRangeCount)
    return;
  m_list.SetHsl(i, m_pHue->value(), m_pSat->value(), m_pLight->value());
  ShowRange(i);
  m_pSpectrum->update();
}

void CSpectrumSeparateDlg::OnNoEdited()
{
  if (m_bFilling)
    return;
  // A number past the last range falls back to 0: with three ranges, typing 7 shows range 0.
  const int i = m_pNo->value() < m_list.m_nRangeCount ? m_pNo->value() : 0;
  m_list.m_nCurrent = i;
  ShowRange(i);
}

void CSpectrumSeparateDlg::OnPickedColor(COLORREF colour, int which)
{
  if (which != 1)
    AddRange(colour);
}

void CSpectrumSeparateDlg::AddRange(COLORREF colour)
{
  const int at = m_list.AddRange(colour);
  if (at < 0)
    return;
  ShowRange(at);
  m_pSpectrum->update();
}

void CSpectrumSeparateDlg::DeleteRange(int index)
{
  m_list.DeleteRange(index);
  ShowRange(0);
  m_pSpectrum->update();
}

void CSpectrumSeparateDlg::OnTotal(int total)
{
  // The S edit is read here before ShowRange(0) overwrites it with the first range's saturation.
  m_list.Spread(total, m_pSat->value());
  ShowRange(0);
  m_pSpectrum->update();
  RepaintView();
}

void CSpectrumSeparateDlg::OnHistogram()
{
  CTiledImage* image = g_paintContext.GetActiveImage(SeparationView(FALSE));
  if (!image)
    return;
  m_bHistogramValid = CountSpectrumHues(*image, m_aHueHistogram);
  m_pHistogram->update();
}

void CSpectrumSeparateDlg::OnReset()
{
  // Emptying the list is a matter of the count; slot 0 keeps its data, which ShowRange(0) still
  // puts in the edits.
  m_list.m_nRangeCount = 0;
  m_list.m_nCurrent = 0;
  ShowRange(0);
  m_pSpectrum->update();
  RepaintView();
}

void CSpectrumSeparateDlg::OnBrowse()
{
  CMyFileDialog dialog(FALSE, "tif", nullptr, OFN_HIDEREADONLY, {{LoadString(kTiffFilterName), "*.tif"}}, this);
  dialog.setWindowTitle(Text(IDS_HUEBAND_DEST_TITLE));
  if (dialog.DoModal() != IDOK)
    return;
  m_strDestDir = FolderOf(dialog.GetPathName());
  m_pDest->setText(QString::fromStdString(m_strDestDir));
}

// Runs the separation and ends the tool. The directory is read from the edit as it stands and must
// not be empty when saving to files; that is the one case that returns FALSE and keeps the dialog
// open. With no view, no document or no 24-bit active layer the run is skipped and the tool ends
// all the same.
BOOL CSpectrumSeparateDlg::OnOK()
{
  m_strDestDir = m_pDest->text().toStdString();
  if (m_bSaveToFile && m_strDestDir.empty())
  {
    AfxMessageBox(LoadString(IDS_HUEBAND_NO_DIRECTORY));
    return FALSE;
  }
  COstrelView* view = SeparationView(FALSE);
  CTiledImage* src = view ? g_paintContext.GetActiveImage(view) : nullptr;
  if (src && src->m_nBits == 24 && view->GetDocument())
    RunCommand([&] {
      if (m_bSaveToFile)
        SeparateSpectrumToFiles(*src, m_list.m_aRanges, m_list.m_nRangeCount, m_strDestDir,
                                src->m_pszTitle.empty() ? "Layer" : src->m_pszTitle);
      else
      {
        SpectrumLayers layers = SeparateSpectrum(*src, m_list.m_aRanges, m_list.m_nRangeCount);
        // release() gives each layer up to the document; empty slots in the result are skipped.
        for (auto& layer : layers)
          if (layer)
            view->GetDocument()->AddLayer(layer.release(), TRUE);
      }
      Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Show);
    });
  OnCancel();
  return TRUE;
}

void CSpectrumSeparateDlg::OnCancel()
{
  hide();
  // The tool owns this dialog: it goes once the handler has returned.
  QTimer::singleShot(0, [] { g_paintContext.DeleteCurrentTool(); });
}

// Esc and the close box reach a QDialog through reject(), whose base version would just hide the
// window and leave the tool current.
void CSpectrumSeparateDlg::reject()
{
  OnCancel();
}

void CSpectrumSeparateDlg::RenderPreview(CTiledImage* image, BITMAPINFO* info, BYTE* bits)
{
  if (m_bPreview && image && info && m_list.m_nRangeCount > 0 && image->m_nBits == 24)
    SpectrumPreview(m_list.m_aRanges, m_list.m_nRangeCount, info->bmiHeader, bits);
}

void CSpectrumSeparateDlg::RepaintView()
{
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, FALSE);
}

void CSpectrumSeparateDlg::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))
  {
    const QRgb c = grab().toImage().pixel(event->position().toPoint());
    AddRange(RGB(qRed(c), qGreen(c), qBlue(c)));
    return;
  }
  QDialog::mousePressEvent(event);
}

// Sorts a press on the band by button and keys. Shift with left is handled before the hit is
// looked at, so it adds a range even on top of a marker. The other actions need a marker: right
// toggles it, Ctrl with left deletes it, plain left starts a drag.
void CSpectrumSeparateDlg::AreaPress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
  const RECT r = AreaRect(m_pSpectrum);
  int mode = 0;
  const int hit = SpectrumHitTest(m_list, r, POINT{p.x(), p.y()}, &mode);
  if (button == Qt::LeftButton && (keys & Qt::ShiftModifier))
  {
    // The grab includes the drawn markers, so a pixel on one gives its inverted colour.
    const QRgb c = m_pSpectrum->grab().toImage().pixel(p);
    AddRange(RGB(qRed(c), qGreen(c), qBlue(c)));
    return;
  }
  if (hit < 0)
    return;
  if (button == Qt::RightButton)
  {
    // Only on the marker point; the line's taller part toggles nothing.
    if (mode == 0)
    {
      m_list.m_aRanges[hit].enabled = !m_list.m_aRanges[hit].enabled;
      m_pSpectrum->update();
      RepaintView();
    }
    return;
  }
  if (button != Qt::LeftButton)
    return;
  if (keys & Qt::ControlModifier)
  {
    DeleteRange(hit);
    return;
  }
  m_nDragging = hit;
  m_nHoverMode = mode;
  AreaMove(p);
}

void CSpectrumSeparateDlg::AreaMove(QPoint p)
{
  if (m_nDragging < 0)
    return;
  SpectrumDrag(m_list, m_nDragging, m_nHoverMode, AreaRect(m_pSpectrum), POINT{p.x(), p.y()});
  ShowRange(m_nDragging);
  // The design view is not repainted during the drag; AreaRelease does it once at the end.
  m_pSpectrum->update();
}

void CSpectrumSeparateDlg::AreaRelease()
{
  if (m_nDragging < 0)
    return;
  m_nDragging = -1;
  RepaintView();
}

CSpectrumSeparateTool::CSpectrumSeparateTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  // The main window is the Qt parent, yet the unique_ptr is the owner: a QObject's destructor
  // takes it off its parent's list, so the dialog is not deleted twice.
  m_pDialog = std::make_unique<CSpectrumSeparateDlg>(Workbench().MainWindow());
  m_pDialog->show();
}

CSpectrumSeparateTool::~CSpectrumSeparateTool() = default;

void CSpectrumSeparateTool::RenderPreview(COstrelView*, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int, int,
                                          int, int)
{
  m_pDialog->RenderPreview(image, info, bits);
}

void CSpectrumSeparateTool::OnNotify(int code, int a, int)
{
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  // OnPickedColor drops the 1 and acts on the 2, so one notice adds at most one range.
  m_pDialog->OnPickedColor(static_cast<COLORREF>(a), 1);
  m_pDialog->OnPickedColor(static_cast<COLORREF>(a), 2);
}

void RegisterSpectrumSeparateTool()
{
  RegisterToolFactory(32968, "CSpectrumSeparateTool",
                      [](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<CSpectrumSeparateTool>(); });
}
