/*
 * Edits how the selected image is cut into columns and rows, in a modeless window with a preview
 * beside it. One CTileCuts in the program's unit is the shared state: the fields here change it,
 * and the preview holds a pointer to it and changes it by drags. Open loads the cuts and disables
 * the main window; an edit changes the cuts first, then refills the list, then rewrites the
 * fields. OnApply converts the cuts to cm and tiles the image, and End hides both windows and
 * enables the main window again.
 */
#include "jobs/gui/TileDlg.h"

#include "imaging/TiledImage.h"
#include "jobs/PositionBarRules.h"
#include "jobs/TileDialogRules.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PlacementDlgs.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "jobs/gui/TilePreviewWnd.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// IDS_COLUMN and IDS_ROW serve twice: as the heading of a list's number column and as the base
// text of the label JobTileLabel builds for the edited entry.
constexpr int IDS_COLUMN = 61454;
constexpr int IDS_WIDTH = 61455;
constexpr int IDS_ROW = 61456;
constexpr int IDS_HEIGHT = 61458;

// The texts stand in the order English, Simplified Chinese, Traditional Chinese.
const DIALOGTEXT kTitle = {"Tile", "拼贴", "拼貼"};
const DIALOGTEXT kTotalWidth = {"Total Width:", "总宽度:", "總寬度:"};
const DIALOGTEXT kTotalHeight = {"Total Height:", "总高度:", "總高度:"};
const DIALOGTEXT kOverlap = {"Overlap:", "重叠:", "重疊:"};

} // namespace

CNumberedListCtrl::CNumberedListCtrl(QWidget* parent, int id, int word, int value) : QTreeWidget(parent)
{
  SetDlgItemID(this, id);
  setColumnCount(2);
  setHeaderLabels({QString::fromStdString(LoadString(word)), QString::fromStdString(LoadString(value))});
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMinimumSize(170, 120);
  header()->setStretchLastSection(true);
}

// Rebuilds the list from scratch, so items from an earlier fill are gone afterwards. An index
// outside the new entries, as after a change that leaves fewer of them, makes no entry current;
// ShowCuts brings the index back into range afterwards.
void CNumberedListCtrl::Fill(const std::vector<double>& values, int chosen)
{
  clear();
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    auto* item = new QTreeWidgetItem(this);
    // Indexes count from 0 but are shown from 1: index 2 reads "3".
    item->setText(0, QString::number(i + 1));
    item->setText(1, QString::fromStdString(JobTileListValue(values[i])));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  if (chosen >= 0 && chosen < topLevelItemCount())
    setCurrentItem(topLevelItem(chosen));
}

CTileDlg::CTileDlg(CPrintInterfaceView* view, CTilePreviewDlg* preview) : m_pView(view), m_pPreview(preview)
{
  setWindowTitle(DialogText(kTitle));
  auto edit = [this](int id, bool readOnly) {
    auto* e = new QLineEdit(this);
    SetDlgItemID(e, id);
    e->setReadOnly(readOnly);
    e->setMaximumWidth(90);
    // Enter applies the focused edit; the dialog's buttons never take it.
    connect(e, &QLineEdit::returnPressed, this, [this, e] { OnEnter(e); });
    return e;
  };
  auto unitLabel = [this](int id) {
    auto* l = new QLabel(this);
    SetDlgItemID(l, id);
    return l;
  };
  m_pTotalH = edit(IDC_TOTAL_H, true);
  m_pTotalV = edit(IDC_TOTAL_V, true);
  m_pColValue = edit(IDC_COL_VALUE, false);
  m_pRowValue = edit(IDC_ROW_VALUE, false);
  m_pOverlapH = edit(IDC_OVERLAP_H, false);
  m_pOverlapV = edit(IDC_OVERLAP_V, false);
  m_pColLabel = new QLabel(this);
  SetDlgItemID(m_pColLabel, IDC_COL_LABEL);
  m_pRowLabel = new QLabel(this);
  SetDlgItemID(m_pRowLabel, IDC_ROW_LABEL);
  m_pColList = new CNumberedListCtrl(this, IDC_COL_LIST, IDS_COLUMN, IDS_WIDTH);
  m_pRowList = new CNumberedListCtrl(this, IDC_ROW_LIST, IDS_ROW, IDS_HEIGHT);

  // Lays out one half of the window, the same for columns and rows: the list over three grid
  // columns, then total, edited value and overlap, each as label, field and unit. The unit labels
  // are created empty here and found again by their ids in Open, so an id changed here must change
  // there too.
  auto side = [&](QTreeWidget* list, const DIALOGTEXT& total, QLineEdit* totalEdit, int totalUnit, QLabel* label,
                  QLineEdit* value, int valueUnit, QLineEdit* overlap, int overlapUnit) {
    auto* grid = new QGridLayout;
    grid->addWidget(list, 0, 0, 1, 3);
    grid->addWidget(new QLabel(DialogText(total), this), 1, 0);
    grid->addWidget(totalEdit, 1, 1);
    grid->addWidget(unitLabel(totalUnit), 1, 2);
    grid->addWidget(label, 2, 0);
    grid->addWidget(value, 2, 1);
    grid->addWidget(unitLabel(valueUnit), 2, 2);
    grid->addWidget(new QLabel(DialogText(kOverlap), this), 3, 0);
    grid->addWidget(overlap, 3, 1);
    grid->addWidget(unitLabel(overlapUnit), 3, 2);
    return grid;
  };
  auto* lists = new QHBoxLayout;
  lists->addLayout(side(m_pColList, kTotalWidth, m_pTotalH, 1583, m_pColLabel, m_pColValue, 1584, m_pOverlapH, 1585));
  lists->addLayout(side(m_pRowList, kTotalHeight, m_pTotalV, 1586, m_pRowLabel, m_pRowValue, 1587, m_pOverlapV, 1590));

  m_pApply = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(m_pApply, IDC_APPLY);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  SetDlgItemID(cancel, IDCANCEL);
  for (QPushButton* b : {m_pApply, cancel})
  {
    // Qt makes push buttons in a dialog auto-default, so without this Enter in a field could also
    // press OK and tile the image.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(m_pApply);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(lists, 1);
  top->addLayout(buttons);

  // textEdited comes from the user's typing and not from setText, so Open can fill the overlap
  // fields without starting these handlers.
  connect(m_pOverlapH, &QLineEdit::textEdited, this, [this] { OnOverlapHChange(); });
  connect(m_pOverlapV, &QLineEdit::textEdited, this, [this] { OnOverlapVChange(); });
  // itemClicked comes from the mouse, so the setCurrentItem in Fill does not come back here and
  // move the focus.
  connect(m_pColList, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ChooseColumn(m_pColList->indexOfTopLevelItem(item)); });
  connect(m_pRowList, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ChooseRow(m_pRowList->indexOfTopLevelItem(item)); });

  // The preview works on the address of m_cuts, so a drag there has already changed the cuts when
  // this callback runs; what is left is to show them.
  m_pPreview->SetCuts(&m_cuts);
  m_pPreview->m_onCutsChanged = [this] {
    FillColumnList();
    FillRowList();
    ShowCuts();
  };
  m_pPreview->m_onClose = [this] {
    if (m_bOpen)
      End();
  };
}

// The preview must still exist here. Its callbacks capture this dialog and its cuts pointer leads
// into it, so they are cleared before the members go; a main window still disabled is enabled
// first, or it would stay without input.
CTileDlg::~CTileDlg()
{
  if (m_bOpen)
    SetMainWindowEnabled(true);
  m_pPreview->m_onCutsChanged = nullptr;
  m_pPreview->m_onClose = nullptr;
  m_pPreview->SetCuts(nullptr);
  DisconnectControls(this);
}

void CTileDlg::SetMainWindowEnabled(bool on)
{
  // m_pMainWindow is a QPointer, so it reads as null once that window is destroyed and the call
  // does nothing.
  if (m_pMainWindow && m_pMainWindow != this)
    m_pMainWindow->setEnabled(on);
}

// Does nothing without a selected image. The cuts are read anew at each opening, so edits left by
// a cancelled session do not come back.
void CTileDlg::Open()
{
  CJobLayout& layout = m_pView->m_layout;
  CPlacedImage* p = layout.m_pSelImage;
  if (!p)
    return;
  m_nUnits = LayoutUnits();
  m_cuts = JobTileDialogCuts(layout, m_nUnits);
  m_nCol = m_nRow = 0;

  const QString unit = QString::fromStdString(LoadString(JobUnitNameId(m_nUnits)));
  for (int id : {1583, 1584, 1585, 1586, 1587, 1590})
    if (auto* l = qobject_cast<QLabel*>(GetDlgItem(this, id)))
      l->setText(unit);
  m_pTotalH->setText(FieldNumber(m_cuts.m_dTotalH));
  m_pTotalV->setText(FieldNumber(m_cuts.m_dTotalV));
  m_pOverlapH->setText(FieldNumber(m_cuts.m_dOverlapH));
  m_pOverlapV->setText(FieldNumber(m_cuts.m_dOverlapV));
  FillColumnList();
  FillRowList();
  ShowCuts();
  m_pApply->setEnabled(m_cuts.CanApply());

  // The preview takes the file's name and the printed part of its image.
  m_pPreview->setWindowTitle(QString::fromStdString(p->m_pszFileName ? *p->m_pszFileName : std::string()));
  // The preview gets a plain pointer and does not own the image. Without an image it gets an empty
  // part.
  CTiledImage* image = p->m_pImage.get();
  m_pPreview->SetImage(image, image ? JobTilePreviewPart(*p, image->m_nWidth, image->m_nHeight) : JOBTILEPART{});
  const double ratio = p->m_dBaseWidth > 0 ? p->m_dBaseHeight / p->m_dBaseWidth : 1;
  // A proportion of 0 switches off the height correction in the preview's resizeEvent, so the size
  // worked out below is kept; the real ratio is set once both windows are placed.
  m_pPreview->SetProportion(0);

  // Side by side, centred, together within 5/6 of the screen.
  adjustSize();
  QRect screen(0, 0, 1024, 768);
  if (QScreen* s = QGuiApplication::primaryScreen())
    screen = s->availableGeometry();
  // The preview takes the width this window leaves. On a 1024 x 768 screen with this window 400
  // wide, room is 853 - 400 = 453 and tall is 640. A ratio of 1.5 gives a height of 680, too tall,
  // so it becomes 640 and the width 427; left is then (1024 - 427 - 400) / 2 = 98.
  const int room = screen.width() * 5 / 6 - width(), tall = screen.height() * 5 / 6;
  int pw = std::max(room, 100), ph = static_cast<int>(std::lround(pw * ratio));
  if (ph > tall)
  {
    ph = tall;
    pw = std::max(1, static_cast<int>(std::lround(ph / ratio)));
  }
  m_pPreview->resize(pw, std::max(ph, 1));
  const int left = screen.left() + (screen.width() - pw - width()) / 2;
  const int top = screen.top() + (screen.height() - std::max(ph, height())) / 2;
  m_pPreview->move(left, top);
  move(left + pw, top);
  m_pPreview->SetProportion(ratio);

  m_bOpen = true;
  // The window has to be stored before the call below, which acts on m_pMainWindow.
  m_pMainWindow = m_pView->window();
  SetMainWindowEnabled(false);
  m_pPreview->show();
  show();
  raise();
  m_pColValue->setFocus();
  m_pColValue->selectAll();
}

void CTileDlg::ShowCuts()
{
  // The lists may have become shorter since the entry was chosen: with 3 columns, index 5 becomes
  // 2. An empty list gives index 0, which is why the vectors are tested again before they are
  // read.
  m_nCol = std::clamp(m_nCol, 0, std::max(0, static_cast<int>(m_cuts.m_aColWidths.size()) - 1));
  m_nRow = std::clamp(m_nRow, 0, std::max(0, static_cast<int>(m_cuts.m_aRowHeights.size()) - 1));
  m_pColLabel->setText(QString::fromStdString(JobTileLabel(IDS_COLUMN, static_cast<std::size_t>(m_nCol))));
  m_pRowLabel->setText(QString::fromStdString(JobTileLabel(IDS_ROW, static_cast<std::size_t>(m_nRow))));
  if (!m_cuts.m_aColWidths.empty())
    m_pColValue->setText(FieldNumber(m_cuts.m_aColWidths[static_cast<std::size_t>(m_nCol)]));
  if (!m_cuts.m_aRowHeights.empty())
    m_pRowValue->setText(FieldNumber(m_cuts.m_aRowHeights[static_cast<std::size_t>(m_nRow)]));
}

void CTileDlg::FillColumnList()
{
  m_pColList->Fill(m_cuts.m_aColWidths, m_nCol);
  m_pPreview->update();
}

void CTileDlg::FillRowList()
{
  m_pRowList->Fill(m_cuts.m_aRowHeights, m_nRow);
  m_pPreview->update();
}

void CTileDlg::ChooseColumn(int index)
{
  // indexOfTopLevelItem gives -1 for an item it does not find; the chosen entry then stays.
  if (index < 0)
    return;
  m_nCol = index;
  ShowCuts();
  m_pColValue->setFocus();
  m_pColValue->selectAll();
}

void CTileDlg::ChooseRow(int index)
{
  if (index < 0)
    return;
  m_nRow = index;
  ShowCuts();
  m_pRowValue->setFocus();
  m_pRowValue->selectAll();
}

// Applies the focused value to the chosen entry. The list is refilled and the field rewritten from
// the cuts, so the user sees what was stored, not what was typed. Focus on another control has no
// effect.
void CTileDlg::OnEnter(QWidget* focus)
{
  if (focus == m_pColValue)
  {
    m_cuts.SetColumn(static_cast<std::size_t>(m_nCol), TypedRealField(m_pColValue));
    FillColumnList();
    ShowCuts();
  }
  else if (focus == m_pRowValue)
  {
    m_cuts.SetRow(static_cast<std::size_t>(m_nRow), TypedRealField(m_pRowValue));
    FillRowList();
    ShowCuts();
  }
  else if (focus == m_pOverlapH || focus == m_pOverlapV)
    focusNextChild();
}

// Runs at each keystroke, so the overlap field itself is not rewritten while the user types. A
// refused value disables OK and leaves the lists as they were; an accepted one starts again at the
// first column.
void CTileDlg::OnOverlapHChange()
{
  const bool ok = m_cuts.OnOverlapHChange(TypedRealField(m_pOverlapH));
  m_pApply->setEnabled(ok);
  if (!ok)
    return;
  m_nCol = 0;
  FillColumnList();
  ShowCuts();
}

void CTileDlg::OnOverlapVChange()
{
  const bool ok = m_cuts.OnOverlapVChange(TypedRealField(m_pOverlapV));
  m_pApply->setEnabled(ok && m_cuts.CanApply());
  if (!ok)
    return;
  m_nRow = 0;
  FillRowList();
  ShowCuts();
}

void CTileDlg::OnApply()
{
  CJobLayout& layout = m_pView->m_layout;
  // OK is tested again here because the cuts can change after the button was last enabled, and the
  // selection can be gone.
  if (!m_cuts.CanApply() || !layout.m_pSelImage)
    return;
  // The layout works in cm, so this copy is converted and m_cuts keeps the program's unit.
  CTileCuts cm = JobTileCutsToCm(m_cuts, m_nUnits);
  // The totals were shown rounded: the tiles end where the image ends.
  cm.m_dTotalH = layout.m_pSelImage->m_dBaseWidth;
  cm.m_dTotalV = layout.m_pSelImage->m_dBaseHeight;
  RunCommand([&] { layout.TileSelectedImage(cm); });
  m_pView->UpdateScrollSizes();
  m_pView->ScrollToSelection();
  m_pView->Invalidate(TRUE);
  End();
}

// Shared end of OK, Cancel and both close boxes. A second call finds m_bOpen false and leaves the
// main window as it is.
void CTileDlg::End()
{
  m_pPreview->hide();
  hide();
  if (m_bOpen)
  {
    m_bOpen = false;
    SetMainWindowEnabled(true);
  }
}

// Replaces QDialog's accept, which would close the window: the focused edit is applied and the
// window stays up.
void CTileDlg::accept()
{
  OnEnter(QApplication::focusWidget());
}

void CTileDlg::reject()
{
  End();
}

// Ends the session before the close goes on, so the close box also hides the preview and enables
// the main window.
void CTileDlg::closeEvent(QCloseEvent* e)
{
  End();
  e->accept();
}
