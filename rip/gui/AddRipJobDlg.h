#pragma once
// CAddRipJobDlg: the "Add New Job" dialog (dialog 435) of the RIP File Print
// dialog. It picks a RIP file, shows its size and preview, and asks how to
// print it: copies or, equally, the total printed height, the gap between
// copies and the horizontal offset, shown in the program's display unit.
// After OK the caller reads the file name, the copy distance (mm), the
// copies and the offset (mm).
//
// Copies must be above 0 (at most 100000). Copies and height follow each
// other only once a file gave its length. A file that cannot be read as a
// RIP file is refused with its message and leaves no file chosen.
#include "platform/core/Types.h"
#include "rip/RipFilePrint.h"

#include <QDialog>

#include <string>

class CJobImagePreviewWnd;
class QLabel;
class QLineEdit;
class QPushButton;

class CAddRipJobDlg : public QDialog
{
public:
  static constexpr int IDD = 435;
  static constexpr int IDC_FILE_NAME = 1595;
  static constexpr int IDC_COPY_DISTANCE = 1579;
  static constexpr int IDC_HEIGHT = 1658;
  static constexpr int IDC_OFFSET = 1659;
  static constexpr int IDC_COPIES = 1580;
  static constexpr int IDC_FILE_HEIGHT = 1653;
  static constexpr int IDC_FILE_WIDTH = 1655;
  static constexpr int IDC_BROWSE = 1594;
  static constexpr int IDC_PREVIEW = 1078;
  static constexpr double kMaxCopies = 100000;

  // fileName: a file already named, loaded at once.
  explicit CAddRipJobDlg(QWidget* parent = nullptr, const std::string& fileName = std::string());
  ~CAddRipJobDlg() override;

  void OnBrowse();
  // Takes the file's length, width, left position and preview; false (after
  // the message) when it is not a readable RIP file.
  bool LoadFileInfo();
  void OnHeightChanged();
  void OnCopiesChanged();
  void OnOffsetChanged();

  // The values; in mm after OK.
  std::string m_strFileName;
  double m_dCopyDistance = 10; // in the display unit while the dialog is open
  double m_dHeight = 0;
  double m_dOffset = 0;
  double m_dCopies = 1;

  QLabel* m_pFileName = nullptr;
  QLineEdit* m_pCopyDistance = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QLineEdit* m_pOffset = nullptr;
  QLineEdit* m_pCopies = nullptr;
  QLabel* m_pFileHeight = nullptr;
  QLabel* m_pFileWidth = nullptr;
  QPushButton* m_pBrowse = nullptr;
  CJobImagePreviewWnd* m_pPreview = nullptr;

protected:
  void accept() override;

private:
  // The edits into the values; false when one holds no number.
  bool ReadValues();
  void ShowValues();

  RIPUNIT m_unit;
  double m_dFileHeight = 0; // mm, 0 without a file
  double m_dFileWidth = 0;
};
