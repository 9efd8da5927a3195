/*
 * Runs a table edited by single clicks, in place of Qt's own selection and cell editors.
 * SetupColumns fills the cells and records each column's kind and read-only flag, and GetCells
 * returns the texts in the same order. A left release leads to BeginCellEdit, which changes a mark
 * at once or lays the one shared line editor over the cell. While that editor is open, m_nEditRow
 * and m_nEditColumn name its cell; EndCellEdit commits the text and sets both to -1. It runs
 * before cells are rebuilt, read or cleared.
 */
#include "color/gui/InkListCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

Qt::Alignment AlignmentOf(int kind)
{
  if (kind == CInkListCtrl::KIND_TEXT)
    return Qt::AlignLeft | Qt::AlignVCenter;
  if (kind == CInkListCtrl::KIND_RIGHT)
    return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

bool IsMarkColumn(int kind)
{
  return kind == CInkListCtrl::KIND_TOGGLE || kind == CInkListCtrl::KIND_RADIO;
}

} // namespace

CInkListCtrl::CInkListCtrl(QWidget* parent) : QTableWidget(parent)
{
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsClickable(false);
  // As a child of the viewport the editor shares the coordinates of visualRect, so PlaceEditor can
  // use them directly. Its keys pass through eventFilter first.
  m_pEdit = new CInkListEdit(viewport());
  m_pEdit->hide();
  m_pEdit->installEventFilter(this);
  // Any scroll commits the edit, as the editor would no longer sit over its cell.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { EndCellEdit(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { EndCellEdit(); });
  // A column border dragged in the header takes the editor along.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (IsEditing())
      PlaceEditor();
  });
}

bool CInkListCtrl::IsYes(const std::string& text)
{
  return text == "y" || text == "Y" || text == "yes" || text == "YES" || text == "Yes";
}

void CInkListCtrl::SetupColumns(int rows, int columns, const std::vector<int>& kinds,
                                const std::vector<bool>& readOnly, const std::vector<std::string>& cells)
{
  // An open edit is committed while its row and column still exist.
  EndCellEdit();
  rows = std::max(0, rows);
  columns = std::max(0, columns);
  // Columns past the end of kinds or readOnly stay editable, left-aligned text.
  m_kinds.assign(static_cast<std::size_t>(columns), KIND_TEXT);
  m_readOnly.assign(static_cast<std::size_t>(columns), false);
  for (int c = 0; c < columns; ++c)
  {
    if (c < static_cast<int>(kinds.size()))
      m_kinds[static_cast<std::size_t>(c)] = kinds[static_cast<std::size_t>(c)];
    if (c < static_cast<int>(readOnly.size()))
      m_readOnly[static_cast<std::size_t>(c)] = readOnly[static_cast<std::size_t>(c)];
  }
  auto cell = [&](int r, int c) -> std::string {
    // The texts lie row by row in one array: with 4 columns, row 2 column 1 is at 2 * 4 + 1 = 9.
    // Short input gives empty texts, which a toggle column shows as N.
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
    return at < cells.size() ? cells[at] : std::string();
  };

  setColumnCount(columns);
  setRowCount(rows);
  QStringList headers;
  for (int c = 0; c < columns; ++c)
    headers << QString::fromStdString(cell(0, c));
  setHorizontalHeaderLabels(headers);
  for (int c = 0; c < columns; ++c)
  {
    const int kind = m_kinds[static_cast<std::size_t>(c)];
    // A radio column's Y: the first yes row, else the last row.
    int radioRow = rows - 1;
    // The r + 1 skips the header row. The last row needs no test, being the starting value: with 3
    // rows and no yes in the first two, radioRow stays 2.
    if (kind == KIND_RADIO)
      for (int r = 0; r < rows - 1; ++r)
        if (IsYes(cell(r + 1, c)))
        {
          radioRow = r;
          break;
        }
    for (int r = 0; r < rows; ++r)
    {
      std::string text = cell(r + 1, c);
      if (kind == KIND_TOGGLE)
        text = IsYes(text) ? YES_MARK : NO_MARK;
      else if (kind == KIND_RADIO)
        text = r == radioRow ? YES_MARK : NO_MARK;
      auto* item = new QTableWidgetItem(QString::fromStdString(text));
      item->setTextAlignment(AlignmentOf(kind));
      // The table takes ownership of the item and deletes the one it replaces.
      setItem(r, c, item);
    }
  }
  FitColumns();
}

void CInkListCtrl::FitColumns()
{
  const int columns = columnCount();
  if (columns == 0)
    return;
  const QFontMetrics fm(font());
  std::vector<int> widest(static_cast<std::size_t>(columns), 0);
  int sum = 0;
  for (int c = 0; c < columns; ++c)
  {
    int w = 0;
    if (const QTableWidgetItem* h = horizontalHeaderItem(c))
      w = fm.horizontalAdvance(h->text());
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, c))
        w = std::max(w, fm.horizontalAdvance(it->text()));
    widest[static_cast<std::size_t>(c)] = w;
    sum += w;
  }
  // Without any text there are no proportions to share out, and the division below would be by
  // zero.
  if (sum <= 0)
    return;
  const int client = viewport()->width();
  // Each column gets the viewport's width in proportion to its widest text: widths of 30 and 90 in
  // 400 pixels give 100 and 300. The product is taken in long long against overflow, and rounding
  // down keeps the computed sum within the viewport.
  for (int c = 0; c < columns; ++c)
    setColumnWidth(c, static_cast<int>(static_cast<long long>(widest[static_cast<std::size_t>(c)]) * client / sum));
}

void CInkListCtrl::resizeEvent(QResizeEvent* e)
{
  QTableWidget::resizeEvent(e);
  // Refitting resizes the header sections, and the sectionResized handler then moves an open
  // editor along.
  FitColumns();
}

std::vector<std::string> CInkListCtrl::GetCells()
{
  EndCellEdit();
  std::vector<std::string> cells;
  const int columns = columnCount();
  for (int c = 0; c < columns; ++c)
  {
    const QTableWidgetItem* h = horizontalHeaderItem(c);
    cells.push_back(h ? h->text().toStdString() : std::string());
  }
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columns; ++c)
    {
      const QTableWidgetItem* it = item(r, c);
      std::string text = it ? it->text().toStdString() : std::string();
      // In a mark column, whatever is not exactly YES_MARK, a missing item included, reads back as
      // "n".
      if (IsMarkColumn(m_kinds[static_cast<std::size_t>(c)]))
        text = text == YES_MARK ? "y" : "n";
      cells.push_back(std::move(text));
    }
  return cells;
}

void CInkListCtrl::Clear()
{
  EndCellEdit();
  setRowCount(0);
  setColumnCount(0);
  m_kinds.clear();
  m_readOnly.clear();
}

void CInkListCtrl::BeginCellEdit(int row, int column)
{
  // The range tests come first because m_readOnly is indexed by column.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount() ||
      m_readOnly[static_cast<std::size_t>(column)])
    return;
  const int kind = m_kinds[static_cast<std::size_t>(column)];
  if (kind == KIND_TOGGLE)
  {
    QTableWidgetItem* it = item(row, column);
    it->setText(QString::fromLatin1(it->text() == YES_MARK ? NO_MARK : YES_MARK));
    return;
  }
  if (kind == KIND_RADIO)
  {
    // The whole column is rewritten, so one Y remains wherever it stood before; a click on the row
    // that has it changes nothing.
    for (int r = 0; r < rowCount(); ++r)
      item(r, column)->setText(QString::fromLatin1(r == row ? YES_MARK : NO_MARK));
    return;
  }
  // Both members are set before PlaceEditor, which reads them to find the cell.
  m_nEditRow = row;
  m_nEditColumn = column;
  m_pEdit->setAlignment(AlignmentOf(kind));
  m_pEdit->setFont(font());
  m_pEdit->setText(item(row, column)->text());
  PlaceEditor();
  m_pEdit->show();
  m_pEdit->setFocus();
  m_pEdit->selectAll();
}

void CInkListCtrl::PlaceEditor()
{
  QRect r = visualRect(model()->index(m_nEditRow, m_nEditColumn));
  // The editor is inset by 5 pixels on each side. At a width of 10 or less that would leave
  // nothing, so it fills the cell.
  if (r.width() > 10)
    r.adjust(5, 0, -5, 0);
  m_pEdit->setGeometry(r);
}

void CInkListCtrl::EndCellEdit()
{
  if (!IsEditing())
    return;
  const int row = m_nEditRow, column = m_nEditColumn;
  // Cleared before the cell changes and the editor hides, so that a nested call set off by either
  // finds no open edit and returns.
  m_nEditRow = m_nEditColumn = -1;
  if (QTableWidgetItem* it = item(row, column))
    it->setText(m_pEdit->text());
  m_pEdit->hide();
}

void CInkListCtrl::mousePressEvent(QMouseEvent* e)
{
  // Left presses stop here, which keeps Qt from acting on them; the release does the work.
  if (e->button() != Qt::LeftButton)
    QTableWidget::mousePressEvent(e);
}

void CInkListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
  // A second click acts as a click of its own (on its release).
  if (e->button() != Qt::LeftButton)
    QTableWidget::mouseDoubleClickEvent(e);
}

void CInkListCtrl::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
  {
    QTableWidget::mouseReleaseEvent(e);
    return;
  }
  // Commits an edit elsewhere before the shared editor moves, and also when the click lands
  // outside the cells.
  EndCellEdit();
  const QModelIndex index = indexAt(e->position().toPoint());
  if (!index.isValid())
  {
    QTableWidget::mouseReleaseEvent(e);
    return;
  }
  BeginCellEdit(index.row(), index.column());
}

bool CInkListCtrl::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_pEdit && event->type() == QEvent::KeyPress)
  {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true keeps the key from the line edit and from a surrounding dialog, where Enter
    // could press the default button and Escape close the window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
    {
      EndCellEdit();
      setFocus();
      return true;
    }
    if (key == Qt::Key_Escape)
    {
      // Escape keeps the cell as it was.
      m_pEdit->setText(item(m_nEditRow, m_nEditColumn)->text());
      // The editor now holds the cell's own text, so the ordinary commit writes back what was
      // there.
      EndCellEdit();
      setFocus();
      return true;
    }
  }
  return QTableWidget::eventFilter(watched, event);
}
