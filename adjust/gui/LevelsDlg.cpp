/*
 * Runs the levels dialog and its marker panel, which both write into the tool's settings. A press
 * on the panel picks a marker in m_nDragMarker; DragTo then moves it and writes the matching edit,
 * and the edit's textChanged handler stores the level and refreshes the view. Typing takes the
 * other path: the same handler stores the level and then places the marker itself. Gamma goes by
 * separate routes, because its edit listens for user input only. m_bReady and m_bSettingGamma keep
 * edit handlers quiet while code sets texts.
 */
#include "adjust/gui/LevelsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// A marker: apex at (x, y), base 5 pixels lower and 10 wide; black points
// filled, white points hollow, the gamma marker hollow with eight dots.
void DrawMarker(QPainter& p, int x, int y, int kind)
{
  const QPoint tri[3] = {{x, y}, {x - 5, y + 5}, {x + 5, y + 5}};
  p.setPen(Qt::black);
  p.setBrush(kind == 0 ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
  p.drawPolygon(tri, 3);
  if (kind == 2)
  {
    const QPoint dots[8] = {{x, y + 2},     {x - 1, y + 3}, {x + 1, y + 3}, {x - 4, y + 4},
                            {x - 2, y + 4}, {x, y + 4},     {x + 2, y + 4}, {x + 4, y + 4}};
    p.drawPoints(dots, 8);
  }
}

} // namespace

CLevelsPanel::CLevelsPanel(CLevelsDlg& dlg) : QWidget(&dlg), m_dlg(dlg)
{
  // The size is fixed at 272 x 145 because painting and hit tests use constant positions and do
  // not look at the real width or height.
  setFixedSize(sizeHint());
  ResetMarkers();
}

void CLevelsPanel::ResetMarkers()
{
  m_x[0] = kLeft;
  m_x[1] = kLeft + kWidth;
  m_x[2] = kLeft;
  m_x[3] = GammaMarkerX(kLeft, kLeft + kWidth, 1.0);
  m_x[4] = kLeft + kWidth;
  update();
}

void CLevelsPanel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int channel = m_dlg.m_pChannel ? m_dlg.m_pChannel->currentIndex() : 0;
  int tops[256];
  HistogramColumnTops(m_dlg.m_aHistogram[std::clamp(channel, 0, 3)], kHistTop, HistBottom(), tops);
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(kLeft, kHistTop, kWidth, kHistHeight);
  for (int c = 0; c < kWidth; ++c)
    p.drawLine(kLeft + c, HistBottom(), kLeft + c, tops[c * 255 / kWidth]);
  // Base line of the input scale, 3 pixels below the panel.
  p.drawLine(kLeft, HistBottom() + 3, kLeft + kWidth, HistBottom() + 3);
  // Gradient bar: grey v = (x - left) x 255 / (width - 1).
  p.setPen(Qt::NoPen);
  for (int x = kLeft; x < kLeft + kWidth; ++x)
  {
    const int v = (x - kLeft) * 255 / (kWidth - 1);
    p.fillRect(x, kBarTop + 2, 1, kBarHeight - 4, QColor(v, v, v));
  }
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(kLeft - 1, kBarTop + 1, kWidth + 1, kBarHeight - 2);
  DrawMarker(p, m_x[2], InputMarkerY(), 0);
  DrawMarker(p, m_x[3], InputMarkerY(), 2);
  DrawMarker(p, m_x[4], InputMarkerY(), 1);
  DrawMarker(p, m_x[0], OutputMarkerY(), 0);
  DrawMarker(p, m_x[1], OutputMarkerY(), 1);
  if (m_dlg.Tool().m_settings.bPreview)
    m_dlg.Tool().RefreshView();
}

void CLevelsPanel::mousePressEvent(QMouseEvent* e)
{
  const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
  // The hit area reaches 5 pixels past the scale on both sides, x 3 to 269, since half a marker
  // sticks out at the ends. The input band covers y 109 to 119 and the output band 125 to 145, so
  // they cannot overlap.
  const bool inX = x >= kLeft - 5 && x <= kLeft + kWidth + 5;
  if (inX && y >= InputMarkerY() && y <= InputMarkerY() + 10)
    m_dlg.m_nDragMarker = NearestInputMarker(x, m_x[2], m_x[3], m_x[4]);
  else if (inX && y >= OutputMarkerY() - 10 && y <= OutputMarkerY() + 10)
    m_dlg.m_nDragMarker = NearestOutputMarker(x, m_x[0], m_x[1]);
  else
    return QWidget::mousePressEvent(e);
  DragTo(x);
}

void CLevelsPanel::mouseMoveEvent(QMouseEvent* e)
{
  if (m_dlg.m_nDragMarker != LEVELS_MARKER_NONE)
    DragTo(e->position().toPoint().x());
}

void CLevelsPanel::mouseReleaseEvent(QMouseEvent*)
{
  m_dlg.m_nDragMarker = LEVELS_MARKER_NONE;
}

void CLevelsPanel::DragTo(int x)
{
  LEVELSSETTINGS& s = m_dlg.Tool().m_settings;
  switch (m_dlg.m_nDragMarker)
  {
  case LEVELS_MARKER_IN_BLACK:
    // Writing the edit also stores the level, through OnLevelChanged; QLineEdit sends no
    // textChanged for an unchanged text, so moves within one level store nothing. The gamma marker
    // is then placed again so that it keeps standing for the same gamma between the new ends.
    m_x[2] = DragInputBlackX(x, kLeft, m_x[4]);
    m_dlg.SetEditFromDrag(1102, MarkerXToLevel(m_x[2], kLeft, kWidth));
    m_x[3] = GammaMarkerX(m_x[2], m_x[4], s.dGamma);
    break;
  case LEVELS_MARKER_IN_WHITE:
    m_x[4] = DragInputWhiteX(x, kLeft + kWidth, m_x[2]);
    m_dlg.SetEditFromDrag(1104, MarkerXToLevel(m_x[4], kLeft, kWidth));
    m_x[3] = GammaMarkerX(m_x[2], m_x[4], s.dGamma);
    break;
  case LEVELS_MARKER_GAMMA:
    // DragGamma receives the address of the marker, so the raw mouse x has to be in it before the
    // call.
    m_x[3] = x;
    m_dlg.SetGammaFromDrag(DragGamma(&m_x[3], m_x[2], m_x[4]));
    break;
  case LEVELS_MARKER_OUT_BLACK:
  case LEVELS_MARKER_OUT_WHITE:
  {
    const int i = m_dlg.m_nDragMarker == LEVELS_MARKER_OUT_BLACK ? 0 : 1;
    // The output markers are limited only by the scale, 8 to 264, not by each other, so black can
    // be dragged to the right of white.
    m_x[i] = std::clamp(x, kLeft, kLeft + kWidth);
    m_dlg.SetEditFromDrag(i == 0 ? 1127 : 1128, MarkerXToLevel(m_x[i], kLeft, kWidth));
    break;
  }
  default:
    return;
  }
  update();
}

CLevelsDlg::CLevelsDlg(CLevelsTool& tool) : CAdjustDialog(tool, adjusttext::kLevels)
{
  using namespace adjusttext;
  QGroupBox* group = MakeChannelGroup(&m_pChannel);
  auto edit = [&](int width) {
    auto* e = new QLineEdit(group);
    e->setFixedWidth(width);
    return e;
  };
  m_pInputBlack = edit(40);
  m_pGamma = edit(44);
  m_pInputWhite = edit(40);
  m_pOutputBlack = edit(40);
  m_pOutputWhite = edit(40);
  m_pPanel = new CLevelsPanel(*this);
  m_pPanel->setParent(group);

  auto* grid = new QGridLayout(group);
  grid->addWidget(m_pChannel, 0, 0, 1, 2);
  auto* inputs = new QHBoxLayout;
  inputs->addWidget(new QLabel(AdjustText(kInputLevels), group));
  inputs->addWidget(m_pInputBlack);
  inputs->addWidget(m_pGamma);
  inputs->addWidget(m_pInputWhite);
  inputs->addStretch();
  grid->addLayout(inputs, 1, 0);
  grid->addWidget(m_pPanel, 2, 0);
  auto* outputs = new QHBoxLayout;
  outputs->addWidget(new QLabel(AdjustText(kOutputLevels), group));
  outputs->addWidget(m_pOutputBlack);
  outputs->addWidget(m_pOutputWhite);
  outputs->addStretch();
  grid->addLayout(outputs, 3, 0);

  auto* ok = new QPushButton(AdjustText(kOk), this);
  auto* cancel = new QPushButton(AdjustText(kCancel), this);
  auto* reset = new QPushButton(AdjustText(kReset), this);
  m_pPreview = new QCheckBox(AdjustText(kPreview), this);
  m_pPreview->setChecked(tool.m_settings.bPreview);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addSpacing(8);
  buttons->addWidget(reset);
  buttons->addStretch();
  buttons->addWidget(m_pPreview);
  auto* top = new QHBoxLayout(this);
  top->addWidget(group);
  top->addLayout(buttons);

  // OnInitDialog: texts, channel ALL, ready, histograms, markers.
  SetStartTexts();
  m_bReady = TRUE;

  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(m_pPreview, &QCheckBox::clicked, this, [this](bool on) {
    Tool().m_settings.bPreview = on;
    RefreshView();
  });
  connect(m_pChannel, &QComboBox::currentIndexChanged, this, [this] { OnChannelChange(); });
  // textChanged also fires for setText, which is how a drag's new level gets into the settings.
  // The gamma edit below uses textEdited, which fires for user input only, so SetGammaFromDrag
  // must store its value itself.
  for (int id : {1102, 1104, 1127, 1128})
  {
    connect(Edit(id), &QLineEdit::textChanged, this, [this, id] { OnLevelChanged(id); });
    connect(Edit(id), &QLineEdit::editingFinished, this, [this, id] { OnLevelKillFocus(id); });
  }
  connect(m_pGamma, &QLineEdit::textEdited, this, [this] { OnGammaChanged(); });
  connect(m_pGamma, &QLineEdit::editingFinished, this, [this] { OnGammaKillFocus(); });

  if (!ComputeLevelsHistograms(tool.m_pImage, m_aHistogram))
    PostClearTools();
}

void CLevelsDlg::SetStartTexts()
{
  m_pInputBlack->setText("0");
  m_pGamma->setText("1.00");
  m_pInputWhite->setText("255");
  m_pOutputBlack->setText("0");
  m_pOutputWhite->setText("255");
}

QLineEdit* CLevelsDlg::Edit(int id) const
{
  switch (id)
  {
  case 1102: return m_pInputBlack;
  case 1103: return m_pGamma;
  case 1104: return m_pInputWhite;
  case 1127: return m_pOutputBlack;
  case 1128: return m_pOutputWhite;
  default: return nullptr;
  }
}

void CLevelsDlg::OnOK()
{
  hide();
  if (Tool().OnOK())
    PostClearTools();
}

void CLevelsDlg::OnCancel()
{
  hide();
  PostClearTools();
}

void CLevelsDlg::OnReset()
{
  m_nDragMarker = LEVELS_MARKER_NONE;
  // The start texts would otherwise run OnLevelChanged up to four times, with a view refresh each.
  // The channel change is not held back: OnChannelChange does not look at m_bReady.
  m_bReady = FALSE;
  m_pChannel->setCurrentIndex(0);
  SetStartTexts();
  m_bReady = TRUE;
  // Fresh settings bring their own preview flag, which could disagree with the check box, so the
  // current one is carried over.
  const BOOL preview = Tool().m_settings.bPreview;
  Tool().m_settings = LEVELSSETTINGS();
  Tool().m_settings.bPreview = preview;
  m_pPanel->ResetMarkers();
  RefreshView();
}

void CLevelsDlg::OnChannelChange()
{
  Tool().m_settings.nChannel = m_pChannel->currentIndex();
  m_pPanel->update();
  RefreshView();
}

void CLevelsDlg::OnLevelChanged(int id)
{
  if (!m_bReady)
    return;
  QLineEdit* e = Edit(id);
  bool ok = false;
  const int typed = e->text().toInt(&ok);
  // Empty text, a lone minus sign or a number too large for int leaves the settings alone until a
  // number is typed or the edit loses focus.
  if (!ok)
    return;
  const int value = ClampLevelsEdit(id, typed);
  if (value != typed)
  {
    // Without the block, setText would enter this handler again for the corrected value.
    const QSignalBlocker block(e);
    e->setText(QString::number(value));
  }
  LEVELSSETTINGS& s = Tool().m_settings;
  int* field = id == 1102 ? &s.nInputBlack : id == 1104 ? &s.nInputWhite : id == 1127 ? &s.nOutputBlack : &s.nOutputWhite;
  *field = value;
  // During a drag DragTo has placed the marker already; working it out again from the level could
  // shift it away from the mouse, and the half-way rule below would displace the gamma marker.
  if (m_nDragMarker == LEVELS_MARKER_NONE)
  {
    int* x = &m_pPanel->m_x[id == 1102 ? 2 : id == 1104 ? 4 : id == 1127 ? 0 : 1];
    *x = LevelToMarkerX(value, CLevelsPanel::kLeft, CLevelsPanel::kWidth);
    // A typed input point puts the gamma marker half way, whatever the gamma.
    if (id == 1102 || id == 1104)
      m_pPanel->m_x[3] = (m_pPanel->m_x[2] + m_pPanel->m_x[4]) / 2;
    m_pPanel->update();
  }
  RefreshView();
}

void CLevelsDlg::OnLevelKillFocus(int id)
{
  QLineEdit* e = Edit(id);
  // Text that is no number counts as 0, so an empty edit gets the clamped value of 0. The setText
  // is not blocked, so OnLevelChanged stores the result.
  const int value = ClampLevelsEdit(id, e->text().toInt());
  if (e->text() != QString::number(value))
    e->setText(QString::number(value));
}

void CLevelsDlg::OnGammaChanged()
{
  if (m_bSettingGamma || !m_bReady)
    return;
  const GAMMAEDIT r = FilterGammaText(m_pGamma->text().toStdString());
  if (r.bSelectFirst)
  {
    m_pGamma->setSelection(0, 1);
    return;
  }
  if (r.bRewrite)
  {
    m_pGamma->setText(QString::fromStdString(r.strText));
    m_pGamma->setCursorPosition(r.nRejected);
  }
  // The gamma is stored even when it is not valid for the marker; OnGammaKillFocus brings it into
  // range when editing ends.
  Tool().m_settings.dGamma = r.dGamma;
  if (r.bGammaValid)
  {
    m_pPanel->m_x[3] = GammaMarkerX(m_pPanel->m_x[2], m_pPanel->m_x[4], r.dGamma);
    m_pPanel->update();
  }
  RefreshView();
}

void CLevelsDlg::OnGammaKillFocus()
{
  double& g = Tool().m_settings.dGamma;
  // A gamma from 0.1 to 9.99 keeps its text as typed; 0.05 goes on to be clamped and written back.
  // g refers to the tool's settings, so the clamp takes effect there.
  if (g <= 9.99 && g >= 0.1)
    return;
  g = ClampGamma(g);
  m_bSettingGamma = TRUE;
  m_pGamma->setText(QString::fromStdString(FormatGamma(g)));
  m_pGamma->selectAll();
  m_bSettingGamma = FALSE;
}

void CLevelsDlg::SetEditFromDrag(int id, int value)
{
  Edit(id)->setText(QString::number(value));
}

void CLevelsDlg::SetGammaFromDrag(double g)
{
  // The settings keep the value the drag gave, not one read back from the formatted text.
  Tool().m_settings.dGamma = g;
  m_bSettingGamma = TRUE;
  m_pGamma->setText(QString::fromStdString(FormatGamma(g)));
  m_bSettingGamma = FALSE;
  RefreshView();
}
