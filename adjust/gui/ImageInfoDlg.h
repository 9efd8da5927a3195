#pragma once
// CImageInfoDlg: dialog 242 "Image Information" of View > Image information
// (command 32847 of the design view). Eight lines about the active layer:
// file name, separation, resolution, bit count, size, memory, repeat mode and
// masking, each from the string tables; without a layer every line is empty.
// The texts are plain functions so that they can be checked headless.
#include <QDialog>

#include <string>

class CTiledImage;
class QLabel;

// The eight lines, in the order of IMAGEINFOLINES' members.
struct IMAGEINFOLINES
{
  std::string strFileName;   // 1268: 118 and the extension of the file type
  std::string strSeparation; // 1158: 54 with the colour count, or 53
  std::string strResolution; // 1170: 119
  std::string strBitCount;   // 1175: 125 and "bit" or "bits"
  std::string strSize;       // 1171: 120, three lines
  std::string strMemory;     // 1172: 121, counted in 64 bits
  std::string strRepeat;     // 1173: 122 and the repeat type's name
  std::string strMasking;    // 1174: 123 or 124
};

// Empty lines for a null layer.
IMAGEINFOLINES ImageInfoLines(const CTiledImage* layer);
// The name of a repeat type (strings 57371.. for 0..20) with "(num/den)" for
// the drop repeats 1 and 2; a type without a name shows its number.
std::string RepeatModeName(int type, int dropNum, int dropDen);

class CImageInfoDlg : public QDialog
{
public:
  static constexpr int IDD = 242;
  static constexpr int kLineIds[8] = {1268, 1158, 1170, 1175, 1171, 1172, 1173, 1174};
  explicit CImageInfoDlg(QWidget* parent = nullptr);
  // Fills the lines from the layer (nullptr: all empty).
  void OnInitDialog(const CTiledImage* layer);
  QLabel* m_apLine[8] = {};
};

// The view's command: the dialog on the view's active layer.
void RunImageInfoCommand(const CTiledImage* layer, QWidget* parent);
