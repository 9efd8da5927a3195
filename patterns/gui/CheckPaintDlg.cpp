/*
 * Runs the painting step of the wizard: a grid of coloured crossings is drawn into the active
 * image or a new layer, then recoloured by clicks in the view. The grid holds the design and the
 * image is only rendered from it, so each painting action changes or reads m_grid first and then
 * draws. Apply and New Layer record the image they drew into as m_pTarget, and clicks count only
 * on that image. The tool receives the mouse presses and forwards them to its page, which does the
 * hit test, the painting and the redraw.
 */
#include "patterns/gui/CheckPaintDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "patterns/gui/StripeTexts.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"
#include "workbench/DesignFileDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <new>

namespace {

const DIALOGTEXT kTitle = {"Check Design", "格子设计", "格子設計"};
const DIALOGTEXT kRange = {"Range", "范围", "範圍"};
// Each row pairs a range with the keys that choose it. These are display texts only: the keys
// themselves are tested in OnPaintClick, so a change there must be repeated here.
const DIALOGTEXT kRanges[4][2] = {
  {{"All", "全部", "全部"}, {"Ctrl + F3", "Ctrl + F3", "Ctrl + F3"}},
  {{"(Row + Column) Color", "(行 + 列) 颜色", "(行 + 列) 顏色"}, {"Ctrl + F2", "Ctrl + F2", "Ctrl + F2"}},
  {{"Row Color and Column Color", "行颜色和列颜色", "行顏色和列顏色"}, {"Ctrl + F1", "Ctrl + F1", "Ctrl + F1"}},
  {{"Specify", "指定", "指定"}, {"Ctrl", "Ctrl", "Ctrl"}},
};
const DIALOGTEXT kMouseButton = {"Mouse Button", "鼠标按键", "滑鼠按鍵"};
const DIALOGTEXT kLeftPlain = {"Left:  Foreground Color", "左键:  前景色", "左鍵:  前景色"};
const DIALOGTEXT kRightPlain = {"Right: Background Color", "右键: 背景色", "右鍵: 背景色"};
const DIALOGTEXT kLeftOblique = {"Left:  Fore/Background Color", "左键:  前景/背景色", "左鍵:  前景/背景色"};
const DIALOGTEXT kRightOblique = {"Right: Exchange Color", "右键: 交换颜色", "右鍵: 交換顏色"};
const DIALOGTEXT kNewLayer = {"New Layer", "新建图层", "新增圖層"};
const DIALOGTEXT kApply = {"Apply", "应用", "套用"};
const DIALOGTEXT kLoad = {"Load", "载入", "載入"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kPrevious = {"Previous", "上一步", "上一步"};
const DIALOGTEXT kExit = {"Exit", "退出", "結束"};

// The 0x8000 bit says the key is down now; the low bit of a key state is only its toggle, so the
// value can't be tested as a plain boolean.
bool KeyHeld(UINT vk)
{
  return (PaintHost().GetKeyState(static_cast<int>(vk)) & 0x8000) != 0;
}

} // namespace

// The order of the steps matters: the grid must be started before SetButtonTexts asks it whether
// it is oblique, and Build must have created the two labels that SetButtonTexts writes to.
CCheckPaintDlg::CCheckPaintDlg(CCheckPaintTool* tool, const StripeDesignRecord& record, std::vector<StripeItem> rows,
                               std::vector<StripeItem> columns, const std::vector<CrossingColor>* table,
                               double offset, double obliqueWidth1, double obliqueWidth2, QWidget* parent)
  : CCheckPage(parent), m_pTool(tool)
{
  CheckDesign design;
  design.record = record;
  design.dOffset = offset;
  design.dObliqueWidth1 = obliqueWidth1;
  design.dObliqueWidth2 = obliqueWidth2;
  design.rows = std::move(rows);
  design.columns = std::move(columns);
  // The record, sizes and stripes are gathered first and handed over in one move; rows and columns
  // have already been moved from and must not be read after this.
  m_grid = CCheckGrid(std::move(design));
  m_grid.Start(table);
  setObjectName(QString::number(IDD_CHECK_PAINT));
  setWindowTitle(DialogText(kTitle));
  setModal(false);
  Build();
  SetButtonTexts();
}

void CCheckPaintDlg::Build()
{
  auto* top = new QGridLayout(this);
  auto* range = new QGroupBox(DialogText(kRange), this);
  auto* rg = new QGridLayout(range);
  for (int k = 0; k < 4; ++k)
  {
    rg->addWidget(new QLabel(DialogText(kRanges[k][0]), range), k, 0);
    rg->addWidget(new QLabel(DialogText(kRanges[k][1]), range), k, 1);
  }
  top->addWidget(range, 0, 0);
  auto* mouse = new QGroupBox(DialogText(kMouseButton), this);
  auto* mg = new QVBoxLayout(mouse);
  m_pLeftText = new QLabel(mouse);
  m_pLeftText->setObjectName(QString::number(IDC_CHECK_LEFT_TEXT));
  m_pRightText = new QLabel(mouse);
  m_pRightText->setObjectName(QString::number(IDC_CHECK_RIGHT_TEXT));
  mg->addWidget(m_pLeftText);
  mg->addWidget(m_pRightText);
  top->addWidget(mouse, 1, 0);

  auto* buttons = new QGridLayout;
  auto button = [&](const DIALOGTEXT& text, UINT id, int row, int column, auto slot) {
    auto* b = new QPushButton(DialogText(text), this);
    b->setObjectName(QString::number(id));
    // Without this, Enter in the dialog could press one of these buttons, since Qt makes push
    // buttons in a dialog auto-default.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b, row, column);
  };
  button(kNewLayer, IDC_CHECK_NEW_LAYER, 0, 0, [this] { OnNewLayer(); });
  button(kApply, IDC_CHECK_APPLY, 0, 1, [this] { OnApply(); });
  button(kLoad, IDC_CHECK_LOAD, 1, 0, [this] { OnLoad(); });
  button(kSave, IDC_CHECK_SAVE, 1, 1, [this] { OnSave(); });
  button(kPrevious, IDC_CHECK_PREVIOUS, 2, 0, [this] { OnPrevious(); });
  button(kExit, IDC_CHECK_EXIT, 2, 1, [this] { OnExit(); });
  top->addLayout(buttons, 2, 0);
}

// Oblique designs give the mouse buttons other meanings, so the texts follow the grid. Call it
// again whenever m_grid is replaced, as OnLoad does.
void CCheckPaintDlg::SetButtonTexts()
{
  const bool oblique = m_grid.IsOblique();
  m_pLeftText->setText(DialogText(oblique ? kLeftOblique : kLeftPlain));
  m_pRightText->setText(DialogText(oblique ? kRightOblique : kRightPlain));
}

// Only a missing view or image brings a message; a click on another image, or on one the grid
// doesn't accept, is ignored silently. The point goes from client to image coordinates before the
// grid looks up the cell.
bool CCheckPaintDlg::HitTest(POINT client, CHECKHIT* hit)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!view || !image)
  {
    AfxMessageBox(IDS_CHECK_NEW_LAYER_FAILED);
    return false;
  }
  // m_pTarget is null until the first successful Apply or New Layer, so clicks before that end
  // here. The target is checked again because Load may have brought in a different grid since it
  // was drawn.
  if (image != m_pTarget || m_grid.CheckTargetImage(image) != 0)
    return false;
  POINT p = {0, 0};
  host.ViewClientToTile(view, image, &client, &p);
  return m_grid.HitTest(image->m_nWidth, image->m_nHeight, p.x, p.y, hit);
}

// Presses without Ctrl do nothing here, which leaves them to the tool's base class. With Ctrl, the
// held function key sets how far the colour spreads.
void CCheckPaintDlg::OnPaintClick(UINT flags, bool left, POINT client)
{
  if (!(flags & MK_CONTROL))
    return;
  CBusy busy(this);
  CHECKHIT hit;
  if (!HitTest(client, &hit))
    return;
  // Ctrl alone paints just the specified place. The keys are tested in the order F1, F2, F3 and
  // the first one held wins, so F1 and F3 together give RowColumn.
  CheckRange range = CheckRange::Specify;
  if (KeyHeld(VK_F1))
    range = CheckRange::RowColumn;
  else if (KeyHeld(VK_F1 + 1))
    range = CheckRange::Cross;
  else if (KeyHeld(VK_F1 + 2))
    range = CheckRange::All;
  const CAppState& app = AppState();
  // The copy must be taken before Paint changes the cells, as it is what a stopped rendering goes
  // back to. When Paint returns true, redrawing the clicked cell is enough; otherwise the whole
  // image is rendered.
  const std::vector<CheckCell> before = m_grid.m_design.cells;
  if (m_grid.Paint(range, left, hit, static_cast<BYTE>(app.m_nForeIndex), static_cast<BYTE>(app.m_nBackIndex)))
    m_grid.RenderCell(m_pTarget, hit.row, hit.column);
  else
  {
    CHostWaitCursor wait;
    if (!m_grid.Render(m_pTarget))
    {
      // Stopped: the image is as it was, and so is the grid.
      m_grid.m_design.cells = before;
      return;
    }
  }
  PaintHost().InvalidateView(PaintHost().GetActiveView(), nullptr, TRUE);
  m_pTarget->m_bModified = TRUE;
}

// CheckTargetImage gives 0 for an image the grid can use, otherwise the id of the message to show.
// A null result means the user has already been told, so callers just return.
CTiledImage* CCheckPaintDlg::CheckedActiveImage()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!PaintHost().GetActiveView() || !image)
  {
    AfxMessageBox(IDS_CHECK_NEW_LAYER_FAILED);
    return nullptr;
  }
  if (const int r = m_grid.CheckTargetImage(image))
  {
    AfxMessageBox(r);
    return nullptr;
  }
  return image;
}

void CCheckPaintDlg::OnApply()
{
  CBusy busy(this);
  CHostWaitCursor wait;
  CTiledImage* image = CheckedActiveImage();
  if (!image || !m_grid.Render(image))
    return;
  // Set only after a complete rendering, so a stopped Apply leaves clicks bound to the earlier
  // target.
  m_pTarget = image;
  PaintHost().InvalidateView(PaintHost().GetActiveView(), nullptr, TRUE);
  image->m_bModified = TRUE;
}

// The new layer takes its size, bit depth and settings from the active image, which must therefore
// pass the same check as for Apply. It is rendered before it joins the document: a stopped
// rendering just lets the unique_ptr delete it, and the document never sees it.
void CCheckPaintDlg::OnNewLayer()
{
  CBusy busy(this);
  CHostWaitCursor wait;
  CTiledImage* current = CheckedActiveImage();
  if (!current)
    return;
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  if (!doc)
  {
    AfxMessageBox(IDS_CHECK_NEW_LAYER_FAILED);
    return;
  }
  try
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->Create(current->m_nWidth, current->m_nHeight, current->m_nBits, 0xFFFFFF);
    CPaintContext::CopyImageSettings(layer.get(), current);
    if (!m_grid.Render(layer.get()))
      return;
    layer->m_bModified = TRUE;
    // Ownership is given up here, so from now on the layer is reached through the plain pointer
    // passed to AddCheckLayer.
    CTiledImage* added = layer.release();
    AddCheckLayer(doc, added);
    m_pTarget = added;
    PaintHost().InvalidateView(PaintHost().GetActiveView(), nullptr, TRUE);
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
  }
}

void CCheckPaintDlg::OnLoad()
{
  CBusy busy(this);
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {{kStpFilterName, kStpPattern}};
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // The grid read is taken only whole: a refused file leaves the page as
  // it was, its tool current and its grid matching its counts.
  CCheckGrid loaded;
  try
  {
    if (!loaded.Load(path))
    {
      AfxMessageBox(IDS_CHECK_LOAD_FAILED);
      return;
    }
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
    return;
  }
  // Nothing is drawn yet: the image keeps its old look until Apply or New Layer renders the loaded
  // grid, or a click does so.
  m_grid = std::move(loaded);
  SetButtonTexts();
}

void CCheckPaintDlg::OnSave()
{
  CBusy busy(this);
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strFileName = "Normal";
  request.aFilters = {{kStpFilterName, kStpPattern}};
  std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // Only a name without any extension gets one: "Normal" becomes "Normal.stp", while "Normal.v2"
  // is kept because ".v2" counts as an extension.
  if (std::filesystem::path(path).extension().empty())
    path += ".stp";
  if (!m_grid.Save(path))
    AfxMessageBox(IDS_CHECK_SAVE_FAILED);
}

void CCheckPaintDlg::OnPrevious()
{
  CBusy busy(this);
  ReturnToPreviousTool(m_pTool);
}

// The current tool is ended only if it is this page's own; if another tool has taken over,
// deleting it would be wrong, so the page just hides.
void CCheckPaintDlg::OnExit()
{
  CBusy busy(this);
  // Every earlier page is kept inside this page's tool: ending the current
  // tool destroys them all.
  if (g_paintContext.m_pTool == m_pTool)
    g_paintContext.DeleteCurrentTool();
  else
    hide();
}

// Dialog() casts the page back with a static_cast, so the page shown here must be a
// CCheckPaintDlg.
CCheckPaintTool::CCheckPaintTool(const StripeDesignRecord& record, std::vector<StripeItem> rows,
                                 std::vector<StripeItem> columns, const std::vector<CrossingColor>* table,
                                 double offset, double obliqueWidth1, double obliqueWidth2)
{
  auto* parent = static_cast<QWidget*>(AfxGetMainWnd());
  ShowPage(new CCheckPaintDlg(this, record, std::move(rows), std::move(columns), table, offset, obliqueWidth1,
                              obliqueWidth2, parent));
}

// The base class gets the press afterwards in every case, whether or not the page painted
// anything.
void CCheckPaintTool::OnLButtonDown(UINT flags, int x, int y)
{
  if (CCheckPaintDlg* dlg = Dialog())
    dlg->OnPaintClick(flags, true, POINT{x, y});
  CCheckPageTool::OnLButtonDown(flags, x, y);
}

void CCheckPaintTool::OnRButtonDown(UINT flags, int x, int y)
{
  if (CCheckPaintDlg* dlg = Dialog())
    dlg->OnPaintClick(flags, false, POINT{x, y});
  CCheckPageTool::OnRButtonDown(flags, x, y);
}
