/*
 * Keeps a table of texts, colours, columns and sort state in CColumnListData and shows it in a Qt
 * tree widget. The widget's calls and header clicks change the data first, then ShowRows copies
 * the row order and texts into the tree items and ShowSortArrow passes the sort state to the
 * header. While painting, the cell delegate reads texts and colours straight from the data by row
 * and column index, so item positions must match data rows. Selection is carried across a change
 * as row addresses, which must be collected before the data changes.
 */
#include "platform/gui/ColumnListCtrl.h"

#include "platform/core/Profile.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// All bits set. RGB() leaves the top byte zero, so no colour made with it equals this marker.
constexpr COLORREF DEFAULT_COLOR = static_cast<COLORREF>(-1);

// True for an empty text as well; CompareCellTexts relies on that to treat an empty first cell as
// a number.
bool AllDigits(const std::string& text)
{
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

// Checks only the shape, two digits, slash, two digits, slash, four digits. The ranges of day and
// month are not looked at, so 99/99/2020 counts as a date.
bool IsDate(const std::string& text)
{
  if (text.size() != 10 || text[2] != '/' || text[5] != '/')
    return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

// The value of a date field; the second text need not be a date at all, so
// a field beyond its end reads as 0 instead of past the string.
int DateField(const std::string& text, size_t pos, size_t length)
{
  if (pos >= text.size())
    return 0;
  // atoi stops at the first character that is no digit and gives 0 when there is none, so a word
  // in the second cell still yields a number.
  return std::atoi(text.substr(pos, length).c_str());
}

int Sign(int v)
{
  return (v > 0) - (v < 0);
}

// Word order: letters compare without case first, and only equal words put
// the small letter before the capital ("a" < "A" < "b").
int CompareWords(const std::string& a, const std::string& b)
{
  const size_t n = std::min(a.size(), b.size());
  // The casts to unsigned char matter: tolower is undefined for negative values, which plain char
  // can hold for non-ASCII bytes.
  for (size_t i = 0; i < n; ++i)
  {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  // One text is a prefix of the other, ignoring case: the shorter goes first, "ab" before "ABC".
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  // Reached only for texts equal apart from case. The first differing position decides: "ab"
  // against "aB" finds 'b' in the first text, so the result is -1.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  return 0;
}

COLORREF FromQColor(const QColor& c)
{
  return RGB(c.red(), c.green(), c.blue());
}

QColor ToQColor(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

int CompareCellTexts(const std::string& first, const std::string& second)
{
  // An empty text converts to 0, so "" and "0" compare equal, as do "7" and "007".
  if (AllDigits(first))
  {
    // Compared, not subtracted: a difference of two large values would
    // overflow. Values beyond the integers count as the largest or smallest.
    const long long a = std::strtoll(first.c_str(), nullptr, 10), b = std::strtoll(second.c_str(), nullptr, 10);
    return (a > b) - (a < b);
  }
  if (IsDate(first))
  {
    // Year, then the middle field, then the first: offset and length of each.
    static const size_t fields[3][2] = {{6, 4}, {3, 2}, {0, 2}};
    // The most significant field that differs decides. 31/01/2020 against 01/02/2020: the years
    // are equal, the middle fields give 1 - 2 = -1, so the first date is earlier and its 31 is
    // never compared.
    for (const auto& field : fields)
    {
      const int d = DateField(first, field[0], field[1]) - DateField(second, field[0], field[1]);
      if (d != 0)
        return Sign(d);
    }
    return 0;
  }
  return CompareWords(first, second);
}

std::vector<BYTE> DecodeProfileBinary(const std::string& text)
{
  std::vector<BYTE> bytes;
  // Each byte takes two letters, so an odd length cannot be a whole value.
  if (text.size() % 2 != 0)
    return bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2)
  {
    // The low nibble comes first: "BC" gives low 1 and high 2, which makes 0x21. Valid letters run
    // from 'A' to 'P'.
    const int low = text[i] - 'A';
    const int high = text[i + 1] - 'A';
    // One bad letter drops the bytes already decoded too, so a caller gets the whole value or
    // nothing.
    if (low < 0 || low > 15 || high < 0 || high > 15)
      return {};
    bytes.push_back(static_cast<BYTE>((high << 4) | low));
  }
  return bytes;
}

// Starting colours for use without a widget; CColumnListCtrl replaces them from its palette in its
// constructor.
CColumnListData::CColumnListData()
  : m_crText(RGB(0, 0, 0)), m_crBackground(RGB(255, 255, 255)),
    m_crHighlightBackground(RGB(0, 120, 215)), m_crHighlightText(RGB(255, 255, 255))
{
}

BOOL CColumnListData::SetColumns(const std::string& columns)
{
  // Each pass takes one "name,width" part. For "INK,80;Color,80" the comma is at 3 and the
  // semicolon at 6, giving INK with width 80, and the next pass starts at 7.
  size_t pos = 0;
  for (;;)
  {
    const size_t comma = columns.find(',', pos);
    if (comma == std::string::npos)
      return TRUE;
    // The last part needs no semicolon; the end of the text closes it.
    size_t semicolon = columns.find(';', comma + 1);
    if (semicolon == std::string::npos)
      semicolon = columns.size();
    LISTCOLUMN column;
    column.name = columns.substr(pos, comma - pos);
    // A width that does not start with a number becomes 0.
    column.width = std::atoi(columns.substr(comma + 1, semicolon - comma - 1).c_str());
    m_columns.push_back(column);
    // Must grow together with m_columns: AddRow sizes rows by this count, while ApplyColumnWidths
    // checks the size of the vector.
    ++m_nColumnCount;
    if (semicolon >= columns.size())
      return TRUE;
    pos = semicolon + 1;
  }
}

int CColumnListData::AddRow(const std::vector<std::string>& texts)
{
  auto row = std::make_unique<LISTROWDATA>();
  const size_t n = static_cast<size_t>(m_nColumnCount);
  // The three vectors of a row get the same length here, which lets ValidCell check the texts
  // alone.
  row->texts.resize(n);
  for (size_t i = 0; i < n && i < texts.size(); ++i)
    row->texts[i] = texts[i];
  // The default colours are copied into the row, so a later SetSystemColors does not alter the
  // cells of rows that already exist.
  row->textColors.assign(n, m_crText);
  row->backColors.assign(n, m_crBackground);
  m_rows.push_back(std::move(row));
  // The row goes to the end even when the list is sorted; Resort puts it in place. The index holds
  // only until rows are sorted or deleted.
  return GetRowCount() - 1;
}

void CColumnListData::DeleteRow(int row)
{
  if (row >= 0 && row < GetRowCount())
    m_rows.erase(m_rows.begin() + row);
}

void CColumnListData::DeleteAllRows()
{
  m_rows.clear();
}

// Measures the column against the row's own texts, not the column count, because a row added
// before a later SetColumns is shorter than the list is wide.
BOOL CColumnListData::ValidCell(int row, int column) const
{
  return row >= 0 && row < GetRowCount() && column >= 0 &&
         static_cast<size_t>(column) < m_rows[static_cast<size_t>(row)]->texts.size();
}

const std::string& CColumnListData::GetCellText(int row, int column) const
{
  // Static, because the method returns a reference that must outlive the call.
  static const std::string empty;
  return ValidCell(row, column) ? m_rows[static_cast<size_t>(row)]->texts[static_cast<size_t>(column)] : empty;
}

BOOL CColumnListData::SetCellText(int row, int column, const std::string& text)
{
  if (!ValidCell(row, column))
    return FALSE;
  m_rows[static_cast<size_t>(row)]->texts[static_cast<size_t>(column)] = text;
  return TRUE;
}

void CColumnListData::SetCellColors(int row, int column, COLORREF text, COLORREF background)
{
  if (!ValidCell(row, column))
    return;
  LISTROWDATA& data = *m_rows[static_cast<size_t>(row)];
  // Each colour is tested on its own, so one can be reset while the other is set. The default is
  // looked up now and stored as a plain colour.
  data.textColors[static_cast<size_t>(column)] = text == DEFAULT_COLOR ? m_crText : text;
  data.backColors[static_cast<size_t>(column)] = background == DEFAULT_COLOR ? m_crBackground : background;
}

BOOL CColumnListData::Sort(int column, BOOL ascending)
{
  // Leaves before the sort column and direction are stored, so a refused sort changes neither the
  // rows nor the arrow state.
  if (!m_bSortEnabled)
    return FALSE;
  m_nSortColumn = column;
  m_bAscending = ascending;
  // A column of -1 becomes a huge index, every text then reads as empty, all rows compare equal
  // and the order stays.
  const size_t c = static_cast<size_t>(column);
  auto text = [c](const LISTROWDATA& r) -> const std::string& {
    static const std::string empty;
    return c < r.texts.size() ? r.texts[c] : empty;
  };
  // The kind of a comparison follows its first text, so the order need not
  // be consistent (12 > x as numbers, x > 12 as words). A bottom-up merge
  // stays within its ranges whatever the answers, where std::sort may not.
  auto before = [&](const LISTROWDATA& a, const LISTROWDATA& b) {
    // Descending swaps the arguments rather than reversing the result, so rows with equal texts
    // keep their order in both directions.
    const int r = ascending ? CompareCellTexts(text(a), text(b)) : CompareCellTexts(text(b), text(a));
    return r < 0;
  };
  const size_t n = m_rows.size();
  std::vector<std::unique_ptr<LISTROWDATA>> scratch(n);
  // Merges sorted runs of 1, 2, 4 and so on. With 5 rows the passes use widths 1, 2 and 4, and the
  // last merges rows 0 to 3 with row 4.
  for (size_t width = 1; width < n; width *= 2)
  {
    for (size_t lo = 0; lo < n; lo += 2 * width)
    {
      // Both bounds are cut to n. With 5 rows and width 2 the run at 4 gets mid = hi = 5, an empty
      // right half, and is just moved across.
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      // The right row is taken only when it is strictly before the left one, which keeps the sort
      // stable. Only the pointers move; the row objects keep their addresses, which the widget's
      // selection handling needs.
      while (i < mid && j < hi)
        scratch[k++] = before(*m_rows[j], *m_rows[i]) ? std::move(m_rows[j++]) : std::move(m_rows[i++]);
      while (i < mid)
        scratch[k++] = std::move(m_rows[i++]);
      while (j < hi)
        scratch[k++] = std::move(m_rows[j++]);
    }
    // After a pass m_rows holds only emptied pointers and scratch holds the rows, so the swap must
    // follow every pass.
    m_rows.swap(scratch);
  }
  return TRUE;
}

void CColumnListData::Resort()
{
  // The column is -1 until a first sort, and then there is no order to restore.
  if (m_nSortColumn >= 0)
    Sort(m_nSortColumn, m_bAscending);
}

void CColumnListData::OnColumnClick(int column)
{
  Sort(column, column != m_nSortColumn || !m_bAscending);
}

BOOL CColumnListData::ApplyColumnWidths(const std::vector<BYTE>& bytes)
{
  // Does no bounds check itself: at + 3 must lie within the bytes, which the size tests below
  // ensure before each read.
  auto dword = [&bytes](size_t at) {
    return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8 |
           static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
  };
  if (bytes.size() < 4)
    return FALSE;
  const DWORD count = dword(0);
  // The count comes from the profile: the widths it announces must be there.
  if (count != static_cast<DWORD>(m_columns.size()) || bytes.size() < 4 + 4 * static_cast<size_t>(count))
    return FALSE;
  // Two columns need 4 + 4 * 2 = 12 bytes, with the widths at offsets 4 and 8. Bytes after the
  // last width are ignored.
  for (size_t i = 0; i < count; ++i)
    m_columns[i].width = static_cast<int>(dword(4 + 4 * i));
  return TRUE;
}

void CColumnListData::GetCellColors(int row, int column, BOOL selected, COLORREF* text,
                                    COLORREF* background) const
{
  // Selection overrides the cell's own colours and needs no valid cell.
  if (selected)
  {
    *text = m_crHighlightText;
    *background = m_crHighlightBackground;
    return;
  }
  *text = m_crText;
  *background = m_crBackground;
  if (ValidCell(row, column))
  {
    *text = m_rows[static_cast<size_t>(row)]->textColors[static_cast<size_t>(column)];
    *background = m_rows[static_cast<size_t>(row)]->backColors[static_cast<size_t>(column)];
  }
}

void CColumnListData::SetSystemColors(COLORREF text, COLORREF background, COLORREF highlightText,
                                      COLORREF highlightBackground)
{
  m_crText = text;
  m_crBackground = background;
  m_crHighlightText = highlightText;
  m_crHighlightBackground = highlightBackground;
}

namespace
{
// Paints a cell from the list's data: its background filled, its text on one
// line, vertically centred and aligned as its column.
class CColumnCellDelegate : public QStyledItemDelegate
{
public:
  // Keeps a reference, not a copy, so each paint sees the current data; the data must exist as
  // long as cells are painted.
  CColumnCellDelegate(const CColumnListData& data, QObject* parent)
    : QStyledItemDelegate(parent), m_data(data)
  {
  }

  // The base paint is not called, so nothing but the background and the text is drawn.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    COLORREF text = 0, background = 0;
    const BOOL selected = (option.state & QStyle::State_Selected) ? TRUE : FALSE;
    m_data.GetCellColors(index.row(), index.column(), selected, &text, &background);
    painter->save();
    painter->fillRect(option.rect, ToQColor(background));
    // A row added before its list had this column has no text for it.
    const std::string& s = m_data.GetCellText(index.row(), index.column());
    if (!s.empty())
    {
      // GetColumn does not check its index. A non-empty text shows that the row, and so the list,
      // has this column.
      const int format = m_data.GetColumn(index.column()).format;
      const Qt::Alignment h =
        format == HDF_CENTER ? Qt::AlignHCenter : format == HDF_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
      // Two pixels are left free on both sides, and the text is shortened to that reduced width.
      const QRect r = option.rect.adjusted(2, 0, -2, 0);
      painter->setPen(ToQColor(text));
      painter->drawText(r, int(h | Qt::AlignVCenter) | Qt::TextSingleLine,
                        option.fontMetrics.elidedText(QString::fromStdString(s), Qt::ElideRight, r.width()));
    }
    painter->restore();
  }

private:
  const CColumnListData& m_data;
};
} // namespace

CColumnHeaderCtrl::CColumnHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
}

// Records the state for paintSection; a column of -1 matches no section and so shows no arrow.
void CColumnHeaderCtrl::SetSortArrow(int column, BOOL ascending)
{
  m_nSortColumn = column;
  m_bAscending = ascending;
  viewport()->update();
}

void CColumnHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
  // Keeps painter settings changed by the base class from reaching the arrow or the next section.
  painter->save();
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (logicalIndex != m_nSortColumn)
    return;
  // R and B are the edges just outside the section, q a quarter of its height.
  const int q = rect.height() / 4, R = rect.x() + rect.width(), B = rect.y() + rect.height(), T = rect.y();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  // Qt's header faces are near white, where the button highlight would vanish:
  // the lit edges take the mid tone, the shadow edge stays darker.
  const QPen light(palette().color(QPalette::Mid), 1), shadow(palette().color(QPalette::Shadow), 1);
  if (m_bAscending)
  {
    // Points up. For a section at 0,0 of 80 by 20, q is 5: the light line runs from the tip (70,5)
    // to (75,14) and back along the base to (63,14), and the shadow closes the left side.
    const QPoint l[3] = {{R - 2 * q, T + q}, {R - q, B - q - 1}, {R - 3 * q - 2, B - q - 1}};
    painter->setPen(light);
    painter->drawPolyline(l, 3);
    painter->setPen(shadow);
    painter->drawLine(QPoint(R - 3 * q - 1, B - q - 1), QPoint(R - 2 * q, T + q - 1));
  }
  else
  {
    // Points down. In the same 80 by 20 section the light line is the right side, from (74,5) to
    // (69,15), and the shadow draws the left side and the top.
    painter->setPen(light);
    painter->drawLine(QPoint(R - q - 1, T + q), QPoint(R - 2 * q - 1, B - q));
    const QPoint d[3] = {{R - 2 * q - 2, B - q}, {R - 3 * q - 1, T + q}, {R - q - 1, T + q}};
    painter->setPen(shadow);
    painter->drawPolyline(d, 3);
  }
  painter->restore();
}

CColumnListCtrl::CColumnListCtrl(QWidget* parent, int dialogId)
  : QTreeWidget(parent), m_pHeader(new CColumnHeaderCtrl(this)), m_nDialogId(dialogId)
{
  // Comes before the header() calls below, which would otherwise set up and connect the header
  // that is being replaced.
  setHeader(m_pHeader);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // A view does not take ownership of its delegate; the parent given here deletes it.
  setItemDelegate(new CColumnCellDelegate(m_data, this));
  // A tree widget starts with one column; the real ones come with SetColumns.
  setColumnCount(0);
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(false);
  // Widths are the caller's pixels, narrow ones included.
  header()->setMinimumSectionSize(0);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!m_data.IsSortEnabled())
      return;
    // Must come before the sort: afterwards the item positions no longer match the data rows.
    const auto selected = SelectedRows();
    m_data.OnColumnClick(column);
    ShowRows(selected);
    ShowSortArrow();
  });
  // Needed before the first AddRow, since rows copy the default colours.
  TakeSystemColors();
}

void CColumnListCtrl::TakeSystemColors()
{
  const QPalette p = palette();
  m_data.SetSystemColors(FromQColor(p.color(QPalette::Text)), FromQColor(p.color(QPalette::Base)),
                         FromQColor(p.color(QPalette::HighlightedText)), FromQColor(p.color(QPalette::Highlight)));
}

void CColumnListCtrl::changeEvent(QEvent* event)
{
  QTreeWidget::changeEvent(event);
  // Updates the defaults and the highlight colours; the repaint makes selected cells show the new
  // highlight.
  if (event->type() == QEvent::PaletteChange)
  {
    TakeSystemColors();
    viewport()->update();
  }
}

BOOL CColumnListCtrl::SetColumns(const std::string& columns)
{
  const BOOL ok = m_data.SetColumns(columns);
  ShowColumns();
  return ok;
}

void CColumnListCtrl::ShowColumns()
{
  QStringList names;
  for (int i = 0; i < m_data.GetColumnCount(); ++i)
    names << QString::fromStdString(m_data.GetColumn(i).name);
  // The columns must exist before they can be given a width. Since each width is set again from
  // the data, a width the user dragged is lost here.
  setColumnCount(m_data.GetColumnCount());
  setHeaderLabels(names);
  for (int i = 0; i < m_data.GetColumnCount(); ++i)
    setColumnWidth(i, m_data.GetColumn(i).width);
}

// Rows are identified by address, which a sort leaves alone while indices change. Valid only while
// items and data are in the same order, so callers use it before they change the data.
std::vector<const LISTROWDATA*> CColumnListCtrl::SelectedRows() const
{
  std::vector<const LISTROWDATA*> selected;
  for (QTreeWidgetItem* item : selectedItems())
  {
    const int row = indexOfTopLevelItem(item);
    if (row >= 0 && row < m_data.GetRowCount())
      selected.push_back(&m_data.GetRow(row));
  }
  return selected;
}

void CColumnListCtrl::ShowRows(const std::vector<const LISTROWDATA*>& selected)
{
  // Items are reused by position rather than moved with their rows, so only the number at the end
  // is adjusted and every item is then refilled.
  while (topLevelItemCount() > m_data.GetRowCount())
    delete takeTopLevelItem(topLevelItemCount() - 1);
  while (topLevelItemCount() < m_data.GetRowCount())
    addTopLevelItem(new QTreeWidgetItem);
  for (int r = 0; r < m_data.GetRowCount(); ++r)
  {
    QTreeWidgetItem* item = topLevelItem(r);
    const LISTROWDATA& rowData = m_data.GetRow(r);
    for (size_t c = 0; c < rowData.texts.size(); ++c)
      item->setText(static_cast<int>(c), QString::fromStdString(rowData.texts[c]));
    // The addresses are only compared, never followed. A row that moved from 4 to 0 is found again
    // at item 0, and item 4 takes the state of the row now there.
    item->setSelected(std::find(selected.begin(), selected.end(), &rowData) != selected.end());
  }
  // Colours exist only in the data, so no item change reports them; the repaint is requested
  // explicitly.
  viewport()->update();
}

void CColumnListCtrl::ShowSortArrow()
{
  m_pHeader->SetSortArrow(m_data.GetSortColumn(), m_data.IsAscending());
}

int CColumnListCtrl::AddRow(const std::vector<std::string>& texts)
{
  const auto selected = SelectedRows();
  const int row = m_data.AddRow(texts);
  ShowRows(selected);
  return row;
}

void CColumnListCtrl::DeleteRow(int row)
{
  // GetRow below does not check its index.
  if (row < 0 || row >= m_data.GetRowCount())
    return;
  std::vector<const LISTROWDATA*> selected = SelectedRows();
  // Removes the address before the row is freed, so ShowRows never gets a pointer to a deleted
  // row.
  std::erase(selected, &m_data.GetRow(row));
  m_data.DeleteRow(row);
  ShowRows(selected);
}

void CColumnListCtrl::DeleteAllRows()
{
  clearSelection();
  m_data.DeleteAllRows();
  ShowRows({});
}

BOOL CColumnListCtrl::SetCellText(int row, int column, const std::string& text)
{
  const auto selected = SelectedRows();
  // The list is not sorted again after a change in the sort column; that takes a call to Resort.
  if (!m_data.SetCellText(row, column, text))
    return FALSE;
  ShowRows(selected);
  return TRUE;
}

void CColumnListCtrl::SetCellColors(int row, int column, COLORREF text, COLORREF background)
{
  m_data.SetCellColors(row, column, text, background);
  // Enough without ShowRows, because the delegate fetches the colours at each paint.
  viewport()->update();
}

BOOL CColumnListCtrl::Sort(int column, BOOL ascending)
{
  const auto selected = SelectedRows();
  if (!m_data.Sort(column, ascending))
    return FALSE;
  ShowRows(selected);
  ShowSortArrow();
  return TRUE;
}

void CColumnListCtrl::Resort()
{
  // The arrow needs no update after this, as column and direction stay the same.
  if (!m_data.IsSortEnabled() || m_data.GetSortColumn() < 0)
    return;
  const auto selected = SelectedRows();
  m_data.Resort();
  ShowRows(selected);
}

void CColumnListCtrl::LoadColumnWidths()
{
  const std::string key = std::to_string(m_nDialogId);
  const std::vector<BYTE> bytes = DecodeProfileBinary(GetProfileString("ListCtrls", key.c_str(), ""));
  // An unreadable value, or one saved for another number of columns, leaves the current widths.
  // The count must match, so SetColumns has to run first.
  if (bytes.empty() || !m_data.ApplyColumnWidths(bytes))
    return;
  for (int i = 0; i < m_data.GetColumnCount(); ++i)
    setColumnWidth(i, m_data.GetColumn(i).width);
  viewport()->update();
}
