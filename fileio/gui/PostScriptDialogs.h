#pragma once
// The two dialogs of the PostScript import: Scale (dialog 386), the
// resolution a design is rendered at, and Pages (dialog 419), the pages a
// print job takes of a document. InstallPostScriptDialogs makes the import
// ask through them.
#include "platform/core/Types.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

class CPostScriptScaleDlg : public QDialog
{
public:
  static constexpr int IDC_IMAGE_SIZE = 1518;
  static constexpr int IDC_DPI_X = 1521;
  static constexpr int IDC_DPI_Y = 1523;

  // xres, yres: the resolution the size is given at (kept as the initial
  // values); pages: the page count the height is multiplied by.
  CPostScriptScaleDlg(float xres, float yres, int pages, QWidget* parent = nullptr);

  // The page size in pixels at the initial resolution; shows the size.
  void SetPageSize(int width, int height);
  // Either edit changed: the size at the typed resolution, rounded half
  // away from zero, the height times the page count.
  void OnDpiChanged();
  // The values of the edits (0 for text that is no number).
  float GetDpiX() const;
  float GetDpiY() const;

  QLabel* m_pSize = nullptr;
  QLineEdit* m_pDpiX = nullptr;
  QLineEdit* m_pDpiY = nullptr;

private:
  float m_fInitialX, m_fInitialY;
  int m_nPages;
  int m_nWidth = 0, m_nHeight = 0;
};

class CPostScriptPagesDlg : public QDialog
{
public:
  static constexpr int IDC_PAGES_TEXT = 1592;
  static constexpr int IDC_ALL = 1118;
  static constexpr int IDC_FOLLOWING = 1119;
  static constexpr int IDC_PAGE_LIST = 1591;

  CPostScriptPagesDlg(int pageCount, QWidget* parent = nullptr);

  // A radio button clicked: the list is editable only for "the following".
  void OnChoice();

  // 0 all, 1 the following.
  int GetChoice() const;
  QString GetPageList() const;

  QLabel* m_pText = nullptr;
  QRadioButton* m_pAll = nullptr;
  QRadioButton* m_pFollowing = nullptr;
  QLineEdit* m_pList = nullptr;
};

// Makes the PostScript import ask through these dialogs (RunModalDialog)
// and show its messages in message boxes.
void InstallPostScriptDialogs();
