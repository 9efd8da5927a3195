#pragma once
// CColumnListCtrl: the report-style list of the table dialogs. Columns come
// from one text ("INK,80;Color,80;L,60"), rows from one text per column; a
// header click sorts by that column (numbers, dd/mm/yyyy dates and texts each
// their own way) and shows an arrow; every cell has its own text and
// background colour. CColumnListData holds all of that without a window, so
// tests reach it; the widget paints it and forwards clicks.
#include "platform/core/Types.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

// Alignment of a column, as its header item carries it.
constexpr int HDF_LEFT = 0;
constexpr int HDF_RIGHT = 1;
constexpr int HDF_CENTER = 2;

// One row: a text and two colours per column (the column count when the row
// was added).
struct LISTROWDATA
{
  std::vector<std::string> texts;
  std::vector<COLORREF> textColors;
  std::vector<COLORREF> backColors;
};

struct LISTCOLUMN
{
  std::string name;
  int width = 0;
  int format = HDF_LEFT;
};

// Ordering of two cells of the sort column; the first text decides the kind:
// all digits (or empty) compares as numbers, "dd/mm/yyyy" as dates (year,
// middle field, first field), anything else as words. -1, 0 or 1.
int CompareCellTexts(const std::string& first, const std::string& second);

// The bytes of a binary profile value: two letters per byte, 'A' plus the low
// nibble, then 'A' plus the high nibble. Empty for a malformed text.
std::vector<BYTE> DecodeProfileBinary(const std::string& text);

class CColumnListData
{
public:
  CColumnListData();

  // Appends the columns of "name,width;name,width;..."; a part without a
  // comma ends the parse. FALSE when a column could not be inserted.
  BOOL SetColumns(const std::string& columns);
  // Appends a row with the default colours and returns its index. Missing
  // texts are empty and extra ones ignored, so a short call cannot read past
  // what it was given.
  int AddRow(const std::vector<std::string>& texts);
  void DeleteRow(int row);
  void DeleteAllRows();
  // FALSE, with nothing changed, for a cell outside the list.
  BOOL SetCellText(int row, int column, const std::string& text);
  // (COLORREF)-1 for either colour restores that default. Cells outside the
  // list are ignored.
  void SetCellColors(int row, int column, COLORREF text, COLORREF background);
  void EnableSort(BOOL enable) { m_bSortEnabled = enable; }
  BOOL Sort(int column, BOOL ascending);
  void Resort();
  // A header click: a new column, or one sorted descending, sorts ascending;
  // the same column again reverses the direction.
  void OnColumnClick(int column);
  // Widths of a profile value: a 32-bit count and that many 32-bit widths,
  // little-endian. Applied only when the count matches the columns.
  BOOL ApplyColumnWidths(const std::vector<BYTE>& bytes);
  // Colours of a cell as drawn; a selected row shows the highlight colours.
  void GetCellColors(int row, int column, BOOL selected, COLORREF* text, COLORREF* background) const;
  // The four colours after a change of the desktop's colours.
  void SetSystemColors(COLORREF text, COLORREF background, COLORREF highlightText,
                       COLORREF highlightBackground);

  int GetColumnCount() const { return m_nColumnCount; }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const LISTCOLUMN& GetColumn(int column) const { return m_columns[static_cast<size_t>(column)]; }
  const LISTROWDATA& GetRow(int row) const { return *m_rows[static_cast<size_t>(row)]; }
  // The text of a cell; empty for a cell the row has no text for (a column
  // added after the row, or a cell outside the list).
  const std::string& GetCellText(int row, int column) const;
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending() const { return m_bAscending; }
  BOOL IsSortEnabled() const { return m_bSortEnabled; }

  COLORREF m_crText;
  COLORREF m_crBackground;
  COLORREF m_crHighlightBackground;
  COLORREF m_crHighlightText;

private:
  BOOL ValidCell(int row, int column) const;

  std::vector<LISTCOLUMN> m_columns;
  std::vector<std::unique_ptr<LISTROWDATA>> m_rows;
  int m_nColumnCount = 0;
  int m_nSortColumn = -1;
  BOOL m_bAscending = TRUE;
  BOOL m_bSortEnabled = TRUE;
};

// The list's header: draws the outlined sort arrow at the right of the sort
// column, a light edge and a shadow edge as a raised button face has.
class CColumnHeaderCtrl : public QHeaderView
{
public:
  explicit CColumnHeaderCtrl(QWidget* parent = nullptr);
  void SetSortArrow(int column, BOOL ascending);
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending() const { return m_bAscending; }

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
  int m_nSortColumn = -1;
  BOOL m_bAscending = TRUE;
};

class CColumnListCtrl : public QTreeWidget
{
public:
  explicit CColumnListCtrl(QWidget* parent = nullptr, int dialogId = 0);

  BOOL SetColumns(const std::string& columns);
  int AddRow(const std::vector<std::string>& texts);
  void DeleteRow(int row);
  void DeleteAllRows();
  BOOL SetCellText(int row, int column, const std::string& text);
  void SetCellColors(int row, int column, COLORREF text, COLORREF background);
  void EnableSort(BOOL enable) { m_data.EnableSort(enable); }
  BOOL Sort(int column, BOOL ascending);
  void Resort();
  // Header widths from the profile, section "ListCtrls", key = the dialog id.
  void LoadColumnWidths();
  const std::vector<std::string>& GetRowTexts(int row) const { return m_data.GetRow(row).texts; }
  const CColumnListData& Data() const { return m_data; }

protected:
  void changeEvent(QEvent* event) override;

private:
  void ShowColumns();
  // Selected rows, found again after the data changed order.
  std::vector<const LISTROWDATA*> SelectedRows() const;
  void ShowRows(const std::vector<const LISTROWDATA*>& selected);
  void ShowSortArrow();
  void TakeSystemColors();

  CColumnListData m_data;
  CColumnHeaderCtrl* m_pHeader;
  int m_nDialogId;
};
