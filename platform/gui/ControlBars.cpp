/*
 * Gives an MDI frame its tool bars, panel bars, status bar and modeless tool windows on top of Qt
 * widgets. Each bar is both a Qt widget and a CControlBar: Create places the widget in the frame,
 * then Attach registers it there until the destructor takes it off again. A command id ties the
 * parts together, as it selects a button's picture, its prompt and tip, and the command sent to
 * the frame on a click. In the other direction OnUpdateCmdUI wraps button actions and status panes
 * in command-UI objects, through which a target's handlers set their state. The status bar's
 * Create has to run before SetIndicators, which shows the idle text loaded there.
 */
#include "platform/gui/ControlBars.h"

#include "platform/core/StringTable.h"
#include "platform/gui/ActionCmdUI.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "resources/EmbeddedData.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidgetAction>

#include <algorithm>
#include <map>
#include <sstream>

// Takes the part before the first newline: "Open a file\nOpen" gives "Open a file". Without a
// newline find returns npos, substr keeps the whole string, and prompt and tip are the same text.
std::string GetCommandPrompt(UINT nID)
{
  std::string s = LoadString(static_cast<int>(nID));
  return s.substr(0, s.find('\n'));
}

std::string GetCommandTip(UINT nID)
{
  std::string s = LoadString(static_cast<int>(nID));
  size_t nl = s.find('\n');
  // The newline itself is skipped, so a string that ends in one has an empty tip.
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

namespace {

// The colour every button picture is drawn in; it stands for the palette's
// button-text colour, which replaces it when the picture is rendered, so
// the pictures follow a light or a dark palette.
constexpr char kIconInk[] = "#2e3436";
// The picture of commands without one of their own.
constexpr char kFallbackIcon[] = "tool.svg";

// icons/icons.txt: "<command id> <file below icons/>" per line, '#' starts
// a comment.
const std::map<UINT, std::string>& CommandIconFiles()
{
  // The list is parsed on the first call and kept for the life of the program, so callers may hold
  // references and iterators into it.
  static const std::map<UINT, std::string> files = [] {
    std::map<UINT, std::string> out;
    // A missing list leaves the map empty, and every command then falls back to the common
    // picture.
    const EmbeddedFile* f = FindEmbeddedFile("icons/icons.txt");
    if (!f)
      return out;
    std::istringstream in(std::string(reinterpret_cast<const char*>(f->data), f->size));
    std::string line;
    while (std::getline(in, line))
    {
      std::istringstream fields(line.substr(0, line.find('#')));
      UINT id = 0;
      std::string file;
      // Both fields must be present, which also drops blank and comment lines. The file name ends
      // at the first white space, and an id listed twice keeps its last file.
      if (fields >> id >> file)
        out[id] = file;
    }
    return out;
  }();
  return files;
}

// Copies the embedded picture into a byte array. An unknown file gives an empty array, which the
// callers test to learn that there is no picture.
QByteArray IconSvg(const std::string& file)
{
  const EmbeddedFile* f = FindEmbeddedFile(("icons/" + file).c_str());
  return f ? QByteArray(reinterpret_cast<const char*>(f->data), static_cast<qsizetype>(f->size)) : QByteArray();
}

// Renders an SVG picture at any size (sharp on dense screens) in the
// colour of the application palette for the button's state.
class CCommandIconEngine : public QIconEngine
{
public:
  CCommandIconEngine(QString name, QByteArray svg) : m_strName(std::move(name)), m_svg(std::move(svg)) {}

  // The picture is recoloured and parsed again on each call, so a palette change takes effect at
  // the next paint. The on/off state makes no difference to the drawing.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
  {
    QSvgRenderer renderer(Inked(mode));
    // Square pictures stay square in a rectangle of another shape.
    const int side = std::min(rect.width(), rect.height());
    // Centres the square: a rectangle 20 wide and 16 high gives side 16 and a left offset of 2.
    renderer.render(painter, QRectF(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                                    side, side));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
  {
    // The key holds all that changes the result: file, size and ink colour. Since the colour is
    // part of it, a new palette misses the old entries and renders afresh, and buttons with the
    // same file share one pixmap.
    const QString key = QStringLiteral("orvo-icon-%1-%2x%3-%4")
                          .arg(m_strName)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(InkFor(mode).name());
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
      return pm;
    pm = QPixmap(size);
    pm.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the pixmap is put in the cache and returned; a
      // pixmap must not be shared while it is still being painted on.
      QPainter painter(&pm);
      paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    QPixmapCache::insert(key, pm);
    return pm;
  }

  QIconEngine* clone() const override { return new CCommandIconEngine(m_strName, m_svg); }
  QString key() const override { return QStringLiteral("OrvoCommandIcon"); }

private:
  // Normal and active buttons share the last colour; only disabled and selected ones differ.
  static QColor InkFor(QIcon::Mode mode)
  {
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled)
      return palette.color(QPalette::Disabled, QPalette::ButtonText);
    if (mode == QIcon::Selected)
      return palette.color(QPalette::Active, QPalette::HighlightedText);
    return palette.color(QPalette::Active, QPalette::ButtonText);
  }

  QByteArray Inked(QIcon::Mode mode) const
  {
    // Works on a copy, so m_svg keeps the placeholder colour for the next mode or palette. The
    // match is by exact bytes: a picture that writes the colour in capitals or in another notation
    // keeps it unchanged.
    QByteArray svg = m_svg;
    return svg.replace(kIconInk, InkFor(mode).name().toLatin1());
  }

  QString m_strName;
  QByteArray m_svg;
};

} // namespace

// Being listed is not enough: the file must also be embedded and not empty. Where this is false,
// LoadCommandIcon returns the fallback picture.
BOOL HasCommandIcon(UINT nID)
{
  const auto& files = CommandIconFiles();
  auto it = files.find(nID);
  return it != files.end() && !IconSvg(it->second).isEmpty();
}

QIcon LoadCommandIcon(UINT nID)
{
  const auto& files = CommandIconFiles();
  auto it = files.find(nID);
  std::string file = it != files.end() ? it->second : kFallbackIcon;
  QByteArray svg = IconSvg(file);
  if (svg.isEmpty())
  {
    // Covers a listed file that is not embedded. The name changes along with the data, because it
    // goes into the pixmap cache key and must match what is drawn.
    file = kFallbackIcon;
    svg = IconSvg(file);
  }
  // The QIcon takes ownership of the engine.
  return QIcon(new CCommandIconEngine(QString::fromStdString(file), std::move(svg)));
}

QIcon MakeFrameIcon(UINT nIDResource)
{
  // A woven swatch: warp and weft threads crossing over and under, in the
  // program's colours; a print job's window shows a printed page instead.
  const bool job = nIDResource == 406;
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64})
  {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Serves as both corner radius and margin of the weave. At size 48 it is 8, which leaves 32
    // pixels for 4 cells of 8 each.
    const qreal r = size / 6.0;
    QRectF face(0.5, 0.5, size - 1, size - 1);
    p.setPen(QPen(QColor(40, 60, 90), 1));
    p.setBrush(job ? QColor(250, 250, 250) : QColor(32, 96, 160));
    p.drawRoundedRect(face, r, r);
    const int n = 4;
    const qreal cell = (size - 2 * r) / n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
      {
        // A checkerboard: cell (0,0) has the warp on top, (0,1) and (1,0) the weft, (1,1) the warp
        // again.
        bool warpOver = (i + j) % 2 == 0;
        QColor warp = job ? QColor(0, 150, 200) : QColor(240, 200, 60);
        QColor weft = job ? QColor(220, 60, 120) : QColor(235, 240, 245);
        QRectF c(r + i * cell, r + j * cell, cell, cell);
        // Each thread is narrowed by 15 percent on both sides and so fills 70 percent of the cell,
        // which lets the face show through between threads.
        QRectF vertical = c.adjusted(cell * 0.15, 0, -cell * 0.15, 0);
        QRectF horizontal = c.adjusted(0, cell * 0.15, 0, -cell * 0.15);
        // The thread on top is drawn last.
        p.fillRect(warpOver ? horizontal : vertical, warpOver ? weft : warp);
        p.fillRect(warpOver ? vertical : horizontal, warpOver ? warp : weft);
      }
    icon.addPixmap(pm);
  }
  return icon;
}

// m_pFrame is null if the bar was never attached or the frame called DetachFrame first. The
// derived class's part is already destroyed here, so RemoveControlBar must not call the pure
// virtual OnUpdateCmdUI on this pointer.
CControlBar::~CControlBar()
{
  if (m_pFrame)
    m_pFrame->RemoveControlBar(this);
}

// Called last or nearly so by each Create, once the widget has its id and its place in the frame.
void CControlBar::Attach(CMDIFrameWnd* pFrame)
{
  m_pFrame = pFrame;
  pFrame->AddControlBar(this);
}

// Translates the side bits into Qt areas; 0xF000 allows all four sides. A bar without a dock
// widget, such as the status bar, just stores the style.
void CControlBar::EnableDocking(DWORD dwDockStyle)
{
  m_dwDockStyle = dwDockStyle;
  if (QToolBar* tb = GetDockWidget())
  {
    Qt::ToolBarAreas areas;
    if (dwDockStyle & 0x2000)
      areas |= Qt::TopToolBarArea;
    if (dwDockStyle & 0x8000)
      areas |= Qt::BottomToolBarArea;
    if (dwDockStyle & 0x1000)
      areas |= Qt::LeftToolBarArea;
    if (dwDockStyle & 0x4000)
      areas |= Qt::RightToolBarArea;
    tb->setAllowedAreas(areas);
    // With no side allowed the bar is fixed where it is.
    tb->setMovable(areas != Qt::NoToolBarArea);
  }
}

// ------------------------------------------------------------------ CToolBar

CToolBar::CToolBar() : QToolBar(nullptr), CControlBar(this) {}

CToolBar::~CToolBar() = default;

// Fails only without a parent, before anything is changed. The buttons come later, from
// LoadToolBar or SetButtons.
BOOL CToolBar::Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
  if (!pParent)
    return FALSE;
  m_dwStyle = dwStyle;
  SetDlgCtrlID(nID);
  // QMainWindow tells tool bars apart by object name when it saves and restores its state, so bars
  // of one frame need different ids.
  setObjectName(QStringLiteral("Bar%1").arg(nID));
  setIconSize(QSize(16, 16));
  setFloatable(true);
  // One side is chosen even if several bits are set: bottom wins over left, left over right, and
  // top is the default.
  Qt::ToolBarArea area = dwStyle & 0x8000 ? Qt::BottomToolBarArea
                         : dwStyle & 0x1000 ? Qt::LeftToolBarArea
                         : dwStyle & 0x4000 ? Qt::RightToolBarArea
                                            : Qt::TopToolBarArea;
  pParent->addToolBar(area, this);
  Attach(pParent);
  return TRUE;
}

// Builds the action for one command button. The bar is its parent, which is how the replacing
// methods recognise actions they have to delete.
QAction* CToolBar::MakeAction(UINT nID, UINT nStyle)
{
  auto* a = new QAction(LoadCommandIcon(nID), QString::fromStdString(GetCommandTip(nID)), this);
  a->setData(nID);
  a->setStatusTip(QString::fromStdString(GetCommandPrompt(nID)));
  a->setCheckable(nStyle == TBBS_CHECKBOX || nStyle == TBBS_CHECKGROUP);
  // The id is read from the action at the time of the click, and a click without a frame does
  // nothing. With the action as context object the connection ends when the action is destroyed.
  QObject::connect(a, &QAction::triggered, a, [this, a] {
    if (m_pFrame)
      m_pFrame->SendCommand(a->data().toUInt());
  });
  return a;
}

// Throws away the bar's actions and makes new ones in the order of m_buttons, storing each in its
// entry. Action pointers fetched earlier must not be kept across this call.
void CToolBar::Rebuild()
{
  // actions() returns a list of its own, so removing entries inside the loop does not disturb the
  // iteration.
  for (QAction* a : actions())
  {
    removeAction(a);
    // Deletion waits for the event loop, since a command handler may change the bar while the
    // clicked action is still emitting its signal.
    if (a->parent() == this)
      a->deleteLater();
  }
  for (Button& b : m_buttons)
  {
    if (b.control)
      b.action = addWidget(b.control);
    else if (b.nStyle == TBBS_SEPARATOR)
      b.action = addSeparator();
    else
    {
      b.action = MakeAction(b.nID, b.nStyle);
      addAction(b.action);
    }
  }
}

// An unknown resource returns FALSE and leaves the present buttons in place.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
  const ToolBarResource* res = FindToolBarResource(nIDResource);
  if (!res)
    return FALSE;
  return SetButtons(res->buttons.data(), static_cast<int>(res->buttons.size()));
}

// Replaces the whole bar, including any changed styles and controls. With ids null it makes count
// entries of id 0, whose positions SetButtonInfo and SetButtonControl can fill afterwards.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
  m_buttons.clear();
  for (int i = 0; i < count; ++i)
  {
    Button b;
    b.nID = ids ? ids[i] : 0;
    b.nStyle = b.nID == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON;
    m_buttons.push_back(b);
  }
  Rebuild();
  return TRUE;
}

// Returns the first match, so a search for ID_SEPARATOR finds the first separator. A button
// replaced by a control is still found, as SetButtonControl keeps the id.
int CToolBar::CommandToIndex(UINT nID) const
{
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].nID == nID)
      return static_cast<int>(i);
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
  return nIndex >= 0 && nIndex < GetCount() ? m_buttons[nIndex].nID : 0;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
  return nIndex >= 0 && nIndex < GetCount() ? m_buttons[nIndex].nStyle : 0;
}

// Keeps the same action and changes whether it can be checked; SetButtonInfo is the call that
// swaps the action. Separators and controls just store the style.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
  if (nIndex < 0 || nIndex >= GetCount())
    return;
  m_buttons[nIndex].nStyle = nStyle;
  if (QAction* a = m_buttons[nIndex].action; a && !m_buttons[nIndex].control && !a->isSeparator())
    a->setCheckable(nStyle == TBBS_CHECKBOX || nStyle == TBBS_CHECKGROUP);
}

// The image argument is not used: the picture follows from nID through LoadCommandIcon. A pointer
// from GetButtonAction for this index is out of date afterwards.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int)
{
  if (nIndex < 0 || nIndex >= GetCount())
    return;
  Button& b = m_buttons[nIndex];
  QAction* old = b.action;
  b.nID = nID;
  b.nStyle = nStyle;
  b.control = nullptr;
  b.action = nStyle == TBBS_SEPARATOR ? new QAction(this) : MakeAction(nID, nStyle);
  if (nStyle == TBBS_SEPARATOR)
    b.action->setSeparator(true);
  // The new action goes in before the old one is removed, because the old one marks the position;
  // without it the new button would land at the end of the bar.
  insertAction(old, b.action);
  removeAction(old);
  if (old && old->parent() == this)
    old->deleteLater();
}

// The bar's new widget action takes ownership of the control, so the control is destroyed with
// that action. A null control or a bad index changes nothing.
void CToolBar::SetButtonControl(int nIndex, QWidget* control)
{
  if (nIndex < 0 || nIndex >= GetCount() || !control)
    return;
  Button& b = m_buttons[nIndex];
  QAction* old = b.action;
  // Marked as a separator while nID stays, so that the entry can still be looked up by its
  // command.
  b.nStyle = TBBS_SEPARATOR;
  b.control = control;
  b.action = insertWidget(old, control);
  removeAction(old);
  if (old && old->parent() == this)
    old->deleteLater();
}

QAction* CToolBar::GetButtonAction(int nIndex) const
{
  return nIndex >= 0 && nIndex < GetCount() ? m_buttons[nIndex].action : nullptr;
}

// The rectangle is in the bar's own coordinates. It is empty for a bad index or when the action
// has no widget in the bar.
QRect CToolBar::GetItemRect(int nIndex) const
{
  QAction* a = GetButtonAction(nIndex);
  QWidget* w = a ? widgetForAction(a) : nullptr;
  return w ? w->geometry() : QRect();
}

// The button size is ignored; Qt works it out from the icon size and the style.
void CToolBar::SetSizes(SIZE, SIZE sizeImage)
{
  setIconSize(QSize(sizeImage.cx, sizeImage.cy));
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  // Goes by index because a handler may refill m_buttons, which would leave an iterator dangling.
  for (size_t i = 0; i < m_buttons.size(); ++i)
  {
    Button& b = m_buttons[i];
    // Controls, separators and entries with id 0 have no command state to ask for.
    if (b.control || b.nStyle == TBBS_SEPARATOR || !b.action || b.nID == 0)
      continue;
    CActionCmdUI ui(b.action);
    ui.m_nID = b.nID;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// ---------------------------------------------------------------- CDialogBar

CDialogBar::CDialogBar() : QToolBar(nullptr), CControlBar(this) {}

// Of the side bits just the bottom one is looked at; any other style puts the bar at the top. The
// panel may be null, which gives an empty bar; otherwise the bar's widget action takes it over.
BOOL CDialogBar::Create(CMDIFrameWnd* pParent, QWidget* panel, DWORD dwStyle, UINT nID)
{
  if (!pParent)
    return FALSE;
  m_dwStyle = dwStyle;
  SetDlgCtrlID(nID);
  setObjectName(QStringLiteral("Bar%1").arg(nID));
  m_pPanel = panel;
  if (panel)
    addWidget(panel);
  pParent->addToolBar(dwStyle & 0x8000 ? Qt::BottomToolBarArea : Qt::TopToolBarArea, this);
  Attach(pParent);
  return TRUE;
}

// ---------------------------------------------------------------- CStatusBar

namespace {

// Lives for one pane during one update pass and turns handler calls into pane changes. Enable and
// SetCheck read the pane's info, flip one style bit and write everything back, so id and width are
// preserved.
class CStatusCmdUI : public CCmdUI
{
public:
  CStatusCmdUI(CStatusBar* bar, int index) : m_pBar(bar), m_nPane(index) {}
  void Enable(BOOL bOn) override
  {
    CCmdUI::Enable(bOn);
    UINT id, style;
    int width;
    m_pBar->GetPaneInfo(m_nPane, id, style, width);
    // The disabled bit blanks the label while the pane keeps its text, so enabling brings the same
    // text back.
    style = bOn ? style & ~SBPS_DISABLED : style | SBPS_DISABLED;
    m_pBar->SetPaneInfo(m_nPane, id, style, width);
  }
  void SetCheck(int nCheck) override
  {
    CCmdUI::SetCheck(nCheck);
    UINT id, style;
    int width;
    m_pBar->GetPaneInfo(m_nPane, id, style, width);
    // Any nonzero check value sets the bit, the undetermined state included.
    style = nCheck ? style | SBPS_POPOUT : style & ~SBPS_POPOUT;
    m_pBar->SetPaneInfo(m_nPane, id, style, width);
  }
  void SetText(const char* text) override
  {
    CCmdUI::SetText(text);
    m_pBar->SetPaneText(m_nPane, text ? text : "");
  }

private:
  CStatusBar* m_pBar;
  int m_nPane;
};

} // namespace

CStatusBar::CStatusBar() : QStatusBar(nullptr), CControlBar(this)
{
  // showMessage below emits this signal again, but with text, so the second call falls through.
  // The test for an empty text keeps a bar with nothing to show from repeating the step.
  QObject::connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
    // A fly-by prompt ended: the message pane shows its own text again.
    if (text.isEmpty() && !m_panes.empty() && m_panes[0].nID == ID_SEPARATOR)
    {
      const std::string& own = m_panes[0].text.empty() ? m_strIdle : m_panes[0].text;
      if (!own.empty())
        showMessage(QString::fromStdString(own));
    }
  });
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
  if (!pParent)
    return FALSE;
  m_dwStyle = dwStyle;
  SetDlgCtrlID(nID);
  setObjectName(QStringLiteral("Bar%1").arg(nID));
  pParent->setStatusBar(this);
  Attach(pParent);
  m_strIdle = LoadString(AFX_IDS_IDLEMESSAGE);
  return TRUE;
}

// Rebuilds all panes. FALSE means that at least one indicator had no string; its pane is still
// made, with a text width of 0, and the rest follow as usual.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
  for (Pane& p : m_panes)
    if (p.label)
    {
      // removeWidget only hides the label and takes it out of the layout, hence the separate
      // delete.
      removeWidget(p.label);
      delete p.label;
    }
  m_panes.clear();
  BOOL ok = TRUE;
  QFontMetrics fm(font());
  for (int i = 0; i < count; ++i)
  {
    Pane p;
    p.nID = ids[i];
    if (p.nID == ID_SEPARATOR)
    {
      // A separator has no label; its text is shown through showMessage. The idle text and its
      // return after a prompt depend on this pane being at index 0.
      p.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
      m_panes.push_back(p);
      continue;
    }
    std::string text = LoadString(static_cast<int>(p.nID));
    if (text.empty())
      ok = FALSE; // an indicator needs its string
    p.cxWidth = fm.horizontalAdvance(QString::fromStdString(text));
    p.text = text;
    p.label = new QLabel(QString::fromStdString(text), this);
    p.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The 8 extra pixels leave room for the frame: a text 25 pixels wide gets a label of 33.
    // SetPaneInfo uses the same allowance.
    p.label->setFixedWidth(p.cxWidth + 8);
    addPermanentWidget(p.label);
    m_panes.push_back(p);
  }
  if (!m_panes.empty() && m_panes[0].nID == ID_SEPARATOR)
    showMessage(QString::fromStdString(m_strIdle));
  return ok;
}

int CStatusBar::CommandToIndex(UINT nID) const
{
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nID)
      return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].nID : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
  if (nIndex < 0 || nIndex >= GetCount())
    return;
  Pane& p = m_panes[nIndex];
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxWidth = cxWidth;
  if (p.label)
  {
    p.label->setFixedWidth(cxWidth + 8);
    // A disabled pane shows nothing, but p.text is left as it is.
    p.label->setText(nStyle & SBPS_DISABLED ? QString() : QString::fromStdString(p.text));
  }
}

// Sets all three outputs to 0 for a bad index, so callers such as CStatusCmdUI do not work with
// uninitialised values.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
  if (nIndex < 0 || nIndex >= GetCount())
  {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  nID = m_panes[nIndex].nID;
  nStyle = m_panes[nIndex].nStyle;
  cxWidth = m_panes[nIndex].cxWidth;
}

// Text given to a disabled pane is stored and appears once the pane is enabled. On a pane without
// a label an empty text brings up the idle text. The update flag is not used.
BOOL CStatusBar::SetPaneText(int nIndex, const std::string& text, BOOL)
{
  if (nIndex < 0 || nIndex >= GetCount())
    return FALSE;
  Pane& p = m_panes[nIndex];
  p.text = text;
  if (p.label)
    p.label->setText(p.nStyle & SBPS_DISABLED ? QString() : QString::fromStdString(text));
  else
    showMessage(QString::fromStdString(text.empty() ? m_strIdle : text));
  return TRUE;
}

// Returns the stored text, which may differ from the screen: a disabled pane looks blank, and a
// message pane showing the idle text returns an empty string.
std::string CStatusBar::GetPaneText(int nIndex) const
{
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].text : std::string();
}

QRect CStatusBar::GetItemRect(int nIndex) const
{
  if (nIndex < 0 || nIndex >= GetCount())
    return QRect();
  if (m_panes[nIndex].label)
    return m_panes[nIndex].label->geometry();
  // The message pane has no widget to measure, so it takes the space left of the nearest visible
  // label: with a bar 600 wide and labels at 500 and 550 it is 500 wide.
  int right = width();
  for (const Pane& p : m_panes)
    if (p.label && p.label->isVisible())
      right = std::min(right, p.label->geometry().left());
  return QRect(0, 0, right, height());
}

// Changes nothing on screen by itself; the text appears when the next prompt ends or the message
// pane's text is set to empty.
void CStatusBar::SetIdleText(const std::string& text)
{
  m_strIdle = text;
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  for (int i = 0; i < GetCount(); ++i)
  {
    if (m_panes[i].nID == ID_SEPARATOR)
      continue;
    CStatusCmdUI ui(this, i);
    ui.m_nID = m_panes[i].nID;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

void CStatusBar::OnTimer(UINT)
{
  // The status bar's timers only give the program an idle pass, in which the
  // panes bring themselves up to date.
  if (CWinApp* app = AfxGetApp())
    app->RequestIdle();
}

// ------------------------------------------------------------ CModelessPanel

CModelessPanel::CModelessPanel() : QDialog(nullptr), CWnd(this) {}

BOOL CModelessPanel::Create(UINT nIDTemplate, QWidget* pParent, const std::string& caption)
{
  m_nIDTemplate = nIDTemplate;
  SetDlgCtrlID(nIDTemplate);
  // Qt::Tool keeps the panel a window of its own above its parent. setParent also hides the
  // widget, so the caller has to show it.
  setParent(pParent, Qt::Tool);
  setModal(false);
  setWindowTitle(QString::fromStdString(caption));
  return TRUE;
}
