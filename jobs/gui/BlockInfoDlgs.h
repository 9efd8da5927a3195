#pragma once
// Image Block Information (dialog 400, command 20065 of the print-job view):
// the selected image's file, position and size in the program's unit. It
// changes nothing; OK closes it.
#include "jobs/PositionBarRules.h"

#include <QDialog>

class CPrintInterfaceView;
class QLabel;

class CBlockInfoDlg : public QDialog
{
public:
  static constexpr int IDD = 400;
  static constexpr int IDC_FILE = 1555;
  static constexpr int IDC_POSITION = 1550;
  static constexpr int IDC_SIZE = 1551;

  explicit CBlockInfoDlg(const JOBBLOCKINFO& info, QWidget* parent = nullptr);

  QLabel* m_pFile = nullptr;
  QLabel* m_pPosition = nullptr;
  QLabel* m_pSize = nullptr;
};

// Command 20065: the dialog for the view's selected image; nothing without one.
void RunBlockInfoCommand(CPrintInterfaceView* view);
