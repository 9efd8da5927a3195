#pragma once
// CInkListCtrl: the ink list of the Measure Color dialog, a table whose cells
// are edited in place. Column kinds: 0 text (left), 2 text (right), 3 a Y/N
// toggle, 4 a Y/N radio (one Y in the column), others text (centred). A
// click (on release) toggles a toggle cell, moves a radio column's Y to the
// row, or opens the editor over a text cell; read-only columns ignore
// clicks. Cells are read back with marks as "y" and "n".
#include <QLineEdit>
#include <QTableWidget>

#include <string>
#include <vector>

// The in-place editor.
class CInkListEdit : public QLineEdit
{
public:
  using QLineEdit::QLineEdit;
};

class CInkListCtrl : public QTableWidget
{
public:
  enum Kind
  {
    KIND_TEXT = 0,
    KIND_RIGHT = 2,
    KIND_TOGGLE = 3,
    KIND_RADIO = 4,
  };
  static constexpr const char* YES_MARK = "Y";
  static constexpr const char* NO_MARK = "N";

  explicit CInkListCtrl(QWidget* parent = nullptr);

  // cells holds columns texts per row, the header row first (rows + 1 rows).
  // Toggle cells reading "y", "Y", "yes", "YES" or "Yes" show Y, others N;
  // in a radio column the first such row shows Y (the last row when none
  // before it does) and every other row N.
  void SetupColumns(int rows, int columns, const std::vector<int>& kinds, const std::vector<bool>& readOnly,
                    const std::vector<std::string>& cells);
  // The cells, header row first, marks as "y" and "n"; an edit in progress
  // is committed first.
  std::vector<std::string> GetCells();
  // Commits any edit and removes every row and column.
  void Clear();

  // A click on a cell, as a released left button gives it.
  void BeginCellEdit(int row, int column);
  // The editor's text into its cell; the editor closes.
  void EndCellEdit();
  bool IsEditing() const { return m_nEditRow >= 0; }
  CInkListEdit* Editor() const { return m_pEdit; }

  static bool IsYes(const std::string& text);

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FitColumns();
  void PlaceEditor();

  std::vector<int> m_kinds;
  std::vector<bool> m_readOnly;
  CInkListEdit* m_pEdit = nullptr;
  int m_nEditRow = -1;
  int m_nEditColumn = -1;
};
