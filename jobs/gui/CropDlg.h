#pragma once
// CCropDlg: the small "Crop" dialog (dialog 445) beside the crop canvas:
// the rectangle's position and size in the program's unit. With the canvas
// it is the crop session of a print-job view (Edit > Crop, 20160): both
// windows are modeless, the main window is disabled while they show and
// enabled again however they close (OK, Cancel, either close box, the view
// going away).
#include "jobs/CropDialogRules.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>

class CCropCanvas;
class CPrintInterfaceView;
class QLineEdit;

class CCropDlg : public QDialog
{
public:
  static constexpr int IDD = 445;
  static constexpr int IDC_X = 1665;
  static constexpr int IDC_Y = 1666;
  static constexpr int IDC_WIDTH = 1662;
  static constexpr int IDC_HEIGHT = 1663;
  static constexpr int IDC_OK = 1664;
  static constexpr int IDC_UNIT_FIRST = 1582; // 1582 .. 1585

  explicit CCropDlg(int nUnits);
  ~CCropDlg() override;

  // The four values as shown (x, y, width, height in the unit).
  void ShowBox(const JOBCROPBOX& shown);
  void ShowPosition(double x, double y);
  // The values read, shown units; FALSE when one holds no number.
  BOOL ReadBox(JOBCROPBOX* shown) const;

  QLineEdit* m_pX = nullptr;
  QLineEdit* m_pY = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  int m_nUnits;
  int m_nDpi = 0; // the view's canvas resolution when the command started

  std::function<void()> m_onPositionTyped;
  std::function<void()> m_onSizeTyped;
  std::function<void()> m_onOk;
  std::function<void()> m_onCancel;

  void accept() override;
  void reject() override;

protected:
  void closeEvent(QCloseEvent* e) override;
};

// The crop windows of one view; a child object of the view, made at the
// first Crop.
class CCropSession : public QObject
{
public:
  explicit CCropSession(CPrintInterfaceView* view);
  ~CCropSession() override;

  // Opens both windows on the view's selection (nothing when Crop does not
  // apply).
  void Open();
  // OK: the crop handed to the layout; then both windows hide.
  void Ok();
  // Cancel or a close box: both windows hide, nothing changes.
  void Close();
  bool IsOpen() const { return m_bOpen; }

  CCropCanvas* Canvas() const { return m_pCanvas.get(); }
  CCropDlg* Dialog() const { return m_pDlg.get(); }

private:
  void OnCanvasRelease(const RECT& rc);
  void OnPositionTyped();
  void OnSizeTyped();
  void GiveBackMainWindow();
  CPrintInterfaceView* m_pView;
  std::unique_ptr<CCropCanvas> m_pCanvas;
  std::unique_ptr<CCropDlg> m_pDlg;
  QPointer<QWidget> m_pMainWindow;
  bool m_bOpen = false;
};

// The view's crop session, made when it has none.
CCropSession* CropSessionOf(CPrintInterfaceView& view);
// Edit > Crop (20160).
void RunCrop(CPrintInterfaceView& view);
