#pragma once
// CColorPercentDlg: dialog 234 "Color Percentage" behind command 32932. It
// lists how much of a separated 8-bit layer each colour covers: one line
// per palette index above 0.005 % for colour sets (separation type 1), one
// line with index -1 for the ink of a grey ramp (type 2: every index but
// 255, the paper). Other layers list nothing.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class CTiledImage;
class QListWidget;

// The pixel count of each index over the whole layer, row by row.
std::vector<std::int64_t> CountPaletteIndices(CTiledImage* layer);
// The list's lines (string 3 "Color %3d  :  %7.2lf"), sorted as the list box
// sorts them; empty for a layer that is not a separated 8-bit one.
std::vector<std::string> ColorPercentLines(CTiledImage* layer);

class CColorPercentDlg : public QDialog
{
public:
  static constexpr int IDD = 234;
  static constexpr int IDC_LIST = 1116;
  explicit CColorPercentDlg(QWidget* parent = nullptr);
  // Fills the list; a memory failure shows its box and lists nothing.
  void OnInitDialog(CTiledImage* layer);
  QListWidget* m_pList = nullptr;
};

// Command 32932 on the active layer.
void RunColorPercentCommand(CTiledImage* layer, QWidget* parent);
