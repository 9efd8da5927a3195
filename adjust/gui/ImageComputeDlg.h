#pragma once
// The image compute tool's modeless dialog "Image Compute" (212): the
// command, the two source layers with the strips of their picked colours
// (dragged to the waste bin to remove one), the destination, Palette Start
// and Auto. Everything it shows belongs to CImageComputeTool; the dialog
// hands each change to the tool and shows the tool's state again. OK runs
// the command and the dialog stays; Cancel, Esc and the close box end the
// tool. RegisterImageComputeDialogs() installs it and the monochrome page.
#include "adjust/ImageComputeTool.h"
#include "adjust/gui/AdjustDialog.h"

#include <QPixmap>
#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRubberBand;

class CImageComputeDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 212;
  explicit CImageComputeDlg(CImageComputeTool& tool);
  ~CImageComputeDlg() override;
  CImageComputeTool& Tool() { return static_cast<CImageComputeTool&>(m_tool); }

  // The tool's state into the controls: layer lists, selections, the source-2
  // label, counts, strips and which controls take input.
  void ShowState();
  // Reads Palette Start into the tool: FALSE (with the range box) outside
  // 0 .. 255.
  BOOL ReadControls();
  void OnOK();
  void OnAuto();

  // A drag of entry code (i, or 1000 + i for source 2) from a strip: begins
  // at a dialog point, follows the mouse and ends on release.
  void BeginDrag(int code, QPoint at);
  void MoveDrag(QPoint at);
  void EndDrag(QPoint at);
  // The waste bin picture in dialog coordinates.
  QRect BinRect() const;

  QComboBox* m_pCommand = nullptr;  // 1121
  QComboBox* m_pSource1 = nullptr;  // 1122
  QComboBox* m_pSource2 = nullptr;  // 1123
  QComboBox* m_pWriteTo = nullptr;  // 1124
  QLabel* m_pSource2Label = nullptr; // 120
  QWidget* m_pStrip1 = nullptr; // 1151, the source-1 strip
  QWidget* m_pStrip2 = nullptr; // 1086
  QLabel* m_pCount1 = nullptr;      // 115
  QLabel* m_pCount2 = nullptr;      // 116
  QLabel* m_pBin = nullptr;         // 1045
  QLabel* m_pStartLabel = nullptr;  // 1155
  QLineEdit* m_pStart = nullptr;    // 1157
  QPushButton* m_pAuto = nullptr;   // 1137
  QPushButton* m_pOK = nullptr;     // 1
  QPushButton* m_pCancel = nullptr; // 2
  int m_nDragCode = 0;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  bool m_bShowing = false;
  QRubberBand* m_pDragFrame = nullptr;
};

// The waste bin picture (bitmap 155) of this dialog and the monochrome page.
QPixmap WasteBinPixmap();

// Registers the page factories of "CImageComputeDlg" and
// "CCmdMonoChromeProperty"; RegisterAdjustGui() calls it.
void RegisterImageComputeDialogs();
