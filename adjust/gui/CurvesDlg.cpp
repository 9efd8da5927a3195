/*
 * Hosts the curve editor for the curves tool and carries its points into the tool's lookup table.
 * Each paint of the dialog copies the points and rebuilds the table, so any change to the curve
 * reaches the tool through a repaint. The marker layer on top of the editor reads that same table
 * to place its circles. While the dialog lives it is the tool's marker sink, through which sampled
 * levels arrive; the destructor withdraws it.
 */
#include "adjust/gui/CurvesDlg.h"

#include "imaging/CurveTrace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Transparent layer over the curve editor that draws the level markers.
class CMarkerLayer : public QWidget
{
public:
  CMarkerLayer(CCurvesDlg& dlg, QWidget* over) : QWidget(over), m_dlg(dlg)
  {
    // The layer covers the whole editor, so without this attribute it would take the clicks and
    // drags meant for the curve.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    CCurvesTool& tool = m_dlg.Tool();
    if (!tool.m_pTable)
      return;
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(192, 192, 192));
    const int w = m_dlg.m_pCurve->InnerWidth(), h = m_dlg.m_pCurve->InnerHeight();
    for (int level : m_dlg.m_markers)
    {
      // The level is used directly as a table index, which holds because ToggleLevelMarker admits
      // only 0 to 255.
      const POINT c = CurveMarkerCentre(level, tool.m_pTable[size_t(level)], w, h);
      p.drawEllipse(QPoint(c.x + 1, c.y + 1), 4, 4);
    }
  }

private:
  CCurvesDlg& m_dlg;
};

} // namespace

CCurvesDlg::CCurvesDlg(CCurvesTool& tool) : CAdjustDialog(tool, adjusttext::kCurves)
{
  using namespace adjusttext;
  QGroupBox* group = MakeChannelGroup(&m_pChannel);
  // The editor is the dialog's child, so its changes repaint the dialog.
  m_pCurve = new CCurveCtrl(TraceCurve, this);
  // Widget, client area and marker layer share the size 196 x 196. The layer scales its circles by
  // the editor's inner size, so a different geometry would shift them off the curve.
  m_pCurve->setFixedSize(196, 196);
  m_pCurve->SetClientSize(196, 196);
  m_pCurve->SetPoints(tool.m_aPoints, tool.m_nPoints);
  m_pMarkerLayer = new CMarkerLayer(*this, m_pCurve);
  m_pMarkerLayer->setGeometry(0, 0, 196, 196);
  m_pInput = new QLabel(group);
  m_pOutput = new QLabel(group);
  m_pInputInk = new QLabel(group);
  m_pOutputInk = new QLabel(group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_pChannel, 0, 0, 1, 4);
  grid->addWidget(m_pCurve, 1, 0, 1, 4, Qt::AlignHCenter);
  grid->addWidget(new QLabel(AdjustText(kInput), group), 2, 0);
  grid->addWidget(m_pInput, 2, 1);
  grid->addWidget(new QLabel(AdjustText(kOutput), group), 2, 2);
  grid->addWidget(m_pOutput, 2, 3);
  grid->addWidget(m_pInputInk, 3, 1);
  grid->addWidget(m_pOutputInk, 3, 3);

  auto* ok = new QPushButton(AdjustText(kOk), this);
  auto* cancel = new QPushButton(AdjustText(kCancel), this);
  auto* reset = new QPushButton(AdjustText(kReset), this);
  m_pPreview = new QCheckBox(AdjustText(kPreview), this);
  m_pPreview->setChecked(tool.m_bPreview);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(reset);
  buttons->addStretch();
  buttons->addWidget(m_pPreview);
  auto* top = new QHBoxLayout(this);
  top->addWidget(group);
  top->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(m_pPreview, &QCheckBox::clicked, this, [this](bool on) {
    Tool().m_bPreview = on;
    Tool().RefreshView();
  });
  connect(m_pChannel, &QComboBox::currentIndexChanged, this, [this](int channel) {
    Tool().m_nChannel = channel;
    if (Tool().m_bPreview)
      Tool().RefreshView();
  });
  tool.m_pMarkerSink = this;
}

CCurvesDlg::~CCurvesDlg()
{
  Tool().m_pMarkerSink = nullptr;
}

void CCurvesDlg::paintEvent(QPaintEvent* e)
{
  BuildLookupTable();
  CAdjustDialog::paintEvent(e);
}

void CCurvesDlg::BuildLookupTable()
{
  // The editor is the master copy and the tool's points are overwritten here. The count is clamped
  // before the copy so that it stays within the tool's array.
  CCurvesTool& tool = Tool();
  int n = 0;
  POINT points[kCurveMaxPoints];
  m_pCurve->GetPoints(points, &n);
  n = std::clamp(n, 0, CURVE_MAX_POINTS);
  std::copy(points, points + n, tool.m_aPoints);
  tool.m_nPoints = n;
  tool.RebuildTable();
}

void CCurvesDlg::OnOK()
{
  hide();
  // The tool is cleared only when its OnOK reports success; Cancel clears it unconditionally.
  if (Tool().OnOK())
    PostClearTools();
}

void CCurvesDlg::OnCancel()
{
  hide();
  PostClearTools();
}

void CCurvesDlg::OnReset()
{
  // The tool resets first, then the editor takes over its points. Without SetPoints the next paint
  // would copy the old curve from the editor back into the tool and undo the reset.
  Tool().Reset();
  m_pCurve->SetPoints(Tool().m_aPoints, Tool().m_nPoints);
  m_pCurve->update();
  update();
}

void CCurvesDlg::ShowReadout(const CURVEREADOUT& r)
{
  m_pInput->setText(QString::number(r.nInput));
  m_pOutput->setText(QString::number(r.nOutput));
  m_pInputInk->setText(QString::fromStdString(r.strInputInk));
  m_pOutputInk->setText(QString::fromStdString(r.strOutputInk));
}

void CCurvesDlg::OnCurveMouse(int x, int y)
{
  ShowReadout(CurveCursorReadout(x, y, m_pCurve->InnerWidth(), m_pCurve->InnerHeight()));
}

void CCurvesDlg::ToggleLevelMarker(int level)
{
  if (!Tool().m_pTable)
    return;
  level = std::clamp(level, 0, 255);
  // A level is in the list at most once: the first call adds it, the second removes it. The
  // readouts change only on adding, so they keep the last level after a removal.
  auto it = std::find(m_markers.begin(), m_markers.end(), level);
  if (it != m_markers.end())
    m_markers.erase(it);
  else
  {
    m_markers.push_back(level);
    ShowReadout(CurveLevelReadout(level, Tool().m_pTable.get()));
  }
  m_pMarkerLayer->update();
}
