#pragma once
// Control bars: tool bars, the status bar and bars that hold a panel, each
// with an id, the sides it may dock at, and update handlers asked in idle
// time. Modeless panels are tool windows owned by the main frame.
#include "platform/gui/CmdTarget.h"
#include "platform/gui/Wnd.h"

#include <QDialog>
#include <QIcon>
#include <QStatusBar>
#include <QToolBar>

#include <string>
#include <vector>

class CMDIFrameWnd;
class QAction;
class QLabel;

// Bar styles the frames create their bars with (sides are in Frame.h).
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_FIXED = 0x0004;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_TOP = 0x2000 | 0x0800;
constexpr DWORD CBRS_BOTTOM = 0x8000 | 0x0100;
constexpr DWORD TBSTYLE_FLAT = 0x0800;

// Tool-bar button styles.
constexpr UINT TBBS_BUTTON = 0;
constexpr UINT TBBS_SEPARATOR = 1;
constexpr UINT TBBS_CHECKBOX = 2;
constexpr UINT TBBS_CHECKGROUP = 6;

// Status-bar pane styles.
constexpr UINT SBPS_NORMAL = 0;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CControlBar : public CWnd
{
public:
  CControlBar(QWidget* self) : CWnd(self) {}
  ~CControlBar() override;
  UINT GetBarID() const { return GetDlgCtrlID(); }
  // The sides the bar may dock at (CBRS_ALIGN_*); 0: it does not dock.
  void EnableDocking(DWORD dwDockStyle);
  DWORD GetDockingStyle() const { return m_dwDockStyle; }
  // Asks the update handlers of the bar's commands through target.
  virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) = 0;
  // The widget that docks in the main window (a QToolBar), or nullptr.
  virtual QToolBar* GetDockWidget() { return nullptr; }
  DWORD m_dwStyle = 0;
  // The frame is going away before the bar.
  void DetachFrame() { m_pFrame = nullptr; }

protected:
  // Registers the bar with its frame, which forgets it when the bar goes.
  void Attach(CMDIFrameWnd* pFrame);
  CMDIFrameWnd* m_pFrame = nullptr;
  DWORD m_dwDockStyle = 0;
};

class CToolBar : public QToolBar, public CControlBar
{
public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CMDIFrameWnd* pParent, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID = AFX_IDW_TOOLBAR)
  {
    return Create(pParent, dwStyle | dwCtrlStyle, nID);
  }
  // The buttons of tool-bar resource nIDResource.
  BOOL LoadToolBar(UINT nIDResource);
  BOOL SetButtons(const UINT* ids, int count);

  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  int CommandToIndex(UINT nID) const;
  UINT GetItemID(int nIndex) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  // Replaces a button by another command, style and image.
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  // Puts a control where button nIndex was (the button becomes a separator
  // of the control's width).
  void SetButtonControl(int nIndex, QWidget* control);
  QAction* GetButtonAction(int nIndex) const;
  QRect GetItemRect(int nIndex) const;
  // Size of the buttons' images (the bar's icon size).
  void SetSizes(SIZE sizeButton, SIZE sizeImage);

  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  QToolBar* GetDockWidget() override { return this; }

private:
  struct Button
  {
    UINT nID = 0;
    UINT nStyle = TBBS_BUTTON;
    QAction* action = nullptr;
    QWidget* control = nullptr;
  };
  QAction* MakeAction(UINT nID, UINT nStyle);
  void Rebuild();
  std::vector<Button> m_buttons;
};

// A bar that holds one panel (a widget of its own) instead of buttons.
class CDialogBar : public QToolBar, public CControlBar
{
public:
  CDialogBar();
  BOOL Create(CMDIFrameWnd* pParent, QWidget* panel, DWORD dwStyle, UINT nID);
  QWidget* GetPanel() const { return m_pPanel; }
  void OnUpdateCmdUI(CCmdTarget*, BOOL) override {}
  QToolBar* GetDockWidget() override { return this; }

private:
  QWidget* m_pPanel = nullptr;
};

class CStatusBar : public QStatusBar, public CControlBar
{
public:
  CStatusBar();
  ~CStatusBar() override;

  BOOL Create(CMDIFrameWnd* pParent, DWORD dwStyle = 0, UINT nID = AFX_IDW_STATUS_BAR);
  // Panes by id; ID_SEPARATOR is the message pane (it stretches). A pane's
  // width is that of the string-table text with its id.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return static_cast<int>(m_panes.size()); }
  int CommandToIndex(UINT nID) const;
  UINT GetItemID(int nIndex) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  BOOL SetPaneText(int nIndex, const std::string& text, BOOL bUpdate = TRUE);
  std::string GetPaneText(int nIndex) const;
  QRect GetItemRect(int nIndex) const;
  // The message pane's idle text (string 57345).
  void SetIdleText(const std::string& text);

  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  void OnTimer(UINT nIDEvent) override;

private:
  struct Pane
  {
    UINT nID = 0;
    UINT nStyle = 0;
    int cxWidth = 0;
    std::string text;
    QLabel* label = nullptr; // none for the message pane
  };
  std::vector<Pane> m_panes;
  std::string m_strIdle;
};

// A modeless panel: a tool window owned by the main frame that holds the
// controls of one dialog template. Its contents come from the class that
// derives from it.
class CModelessPanel : public QDialog, public CWnd
{
public:
  CModelessPanel();
  BOOL Create(UINT nIDTemplate, QWidget* pParent, const std::string& caption);
  UINT GetTemplateID() const { return m_nIDTemplate; }

private:
  UINT m_nIDTemplate = 0;
};

// The picture of a command's button (resources/icons, listed by command id
// in icons/icons.txt), drawn in the palette's button-text colour at any
// size; a command without a picture of its own gets the plain tool
// picture.
QIcon LoadCommandIcon(UINT nID);
// Whether the command has a picture of its own.
BOOL HasCommandIcon(UINT nID);
// The icon of the main frame (128) and of a document template's windows
// (129 designs, 406 print jobs).
QIcon MakeFrameIcon(UINT nIDResource);
// The command's prompt ("status text\ntooltip") split in its two parts.
std::string GetCommandPrompt(UINT nID);
std::string GetCommandTip(UINT nID);
