#pragma once
// CRipFilePrintDlg: the "RIP File Print" dialog (dialog 422) of command
// 20147. It holds the queue of RIP files to print again and drives its
// CRipFilePrinter (rip/RipFilePrint.h): the list of jobs with their popup
// menu (menu 437), the selected job's information and preview, Setup...,
// Cancel Current, continuous printing, Add Job, Print and Exit, and a line
// that tells how the last job ended.
//
// The printer's workers never touch a widget: what they tell the dialog
// (CRipPrintSink) is posted to the user-interface thread and shown there.
// Exit and closing the window stop the printer first: the print is
// cancelled, every wait woken and both workers joined.
#include "platform/core/Types.h"
#include "rip/RipFilePrint.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>

class CColumnListCtrl;
class CJobImagePreviewWnd;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class CRipFilePrintDlg : public QDialog, public CRipPrintSink
{
public:
  static constexpr int IDD = 422;
  static constexpr int IDC_PRINTER = 1602;
  static constexpr int IDC_MODE = 1603;
  static constexpr int IDC_JOB_PRINTER = 1611;
  static constexpr int IDC_JOB_MODE = 1610;
  static constexpr int IDC_JOB_SIZE = 1609;
  static constexpr int IDC_JOB_OFFSET = 1604;
  static constexpr int IDC_JOB_FILE = 1595;
  static constexpr int IDC_COPY_DISTANCE = 1579;
  static constexpr int IDC_COPIES = 1580;
  static constexpr int IDC_COPY = 1600;
  static constexpr int IDC_PERCENT = 1601;
  static constexpr int IDC_PREVIEW = 1606;
  static constexpr int IDC_LIST = 1616;
  static constexpr int IDC_SETUP = 1605;
  static constexpr int IDC_CONTINUOUS = 1618;
  static constexpr int IDC_CANCEL_CURRENT = 1608;
  static constexpr int IDC_ADD_JOB = 1594;
  static constexpr int IDR_JOB_MENU = 437;
  static constexpr int IDS_COLUMNS = 208;
  static constexpr int IDS_CONTINUOUS = 212;
  static constexpr int IDS_STOP_PRINT = 213;
  static constexpr int IDS_COPY_NUMBER = 62211; // "Copy%d": the copy printing now
  static constexpr int IDS_INSTALL_PRINTER = 20189;

  explicit CRipFilePrintDlg(QWidget* parent = nullptr);
  ~CRipFilePrintDlg() override;

  void OnSetup();
  void OnAddJob();
  void OnCancelCurrent();
  void OnContinuous();
  // Print: the selected job (the first of the list when none is selected)
  // starts at once unless a job prints.
  void OnPrint();
  void OnListClick();
  // A right click at pos of the list: the job there is selected and its
  // menu shown, greyed by its state.
  void OnListRightClick(const QPoint& pos);
  // A command of the popup menu on the selected job.
  void OnJobCommand(UINT id);
  // id 0: the first job of the list; no job clears the information.
  void ShowJobInfo(int id);
  // The list again from the queue, the selected job kept.
  void UpdateJobList();
  int GetSelectedJob() const { return m_nSelected; }

  CRipFilePrinter& Printer() { return m_printer; }

  // Runs the popup menu at a screen point and returns the chosen item;
  // tests answer here instead of a user.
  using MenuRunner = std::function<QAction*(QMenu*, const QPoint&)>;
  static MenuRunner SetMenuRunner(MenuRunner runner);

  // CRipPrintSink: any thread; posted to this dialog's thread.
  void JobsChanged() override;
  void Progress(int id, int copy, int percent, int previewRow) override;
  void PrintingChanged(bool printing) override;
  void Failure(std::exception_ptr failure) override;
  void JobEnded(int id, const std::string& file, bool complete) override;

  QLabel* m_pPrinter = nullptr;
  QLabel* m_pMode = nullptr;
  QLabel* m_pJobPrinter = nullptr;
  QLabel* m_pJobMode = nullptr;
  QLabel* m_pJobSize = nullptr;
  QLabel* m_pJobOffset = nullptr;
  QLabel* m_pJobFile = nullptr;
  QLabel* m_pCopyDistance = nullptr;
  QLabel* m_pCopies = nullptr;
  QLabel* m_pCopy = nullptr;
  QLabel* m_pPercent = nullptr;
  CJobImagePreviewWnd* m_pPreview = nullptr;
  CColumnListCtrl* m_pList = nullptr;
  QPushButton* m_pSetup = nullptr;
  QPushButton* m_pExit = nullptr;
  QPushButton* m_pContinuous = nullptr;
  QPushButton* m_pCancelCurrent = nullptr;
  QPushButton* m_pAddJob = nullptr;
  QPushButton* m_pPrint = nullptr;
  QLabel* m_pStatus = nullptr; // how the last job ended

protected:
  void reject() override;

private:
  void ShowPrinter();
  void FitColumns();
  void ShowProgress(int copy, int percent, int previewRow);
  // The id in the list's current row, 0 for none.
  int CurrentRowJob() const;
  void SelectRow(int id);

  CRipFilePrinter m_printer;
  int m_nSelected = -1;
  std::atomic<bool> m_bListPending{false}; // a rebuild is posted
};

BOOL RunRipFilePrintDlg(QWidget* parent);
