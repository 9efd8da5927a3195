#pragma once
// Frames. CMDIFrameWnd is the main window: menus, accelerators, control bars,
// the status bar and the MDI area with the child frames. CMDIChildWnd is one
// document window inside it, holding one view or a splitter of views.
//
// Command routing: a command goes to the active view, its document, the
// active child frame, the main frame and finally the application; the first
// that has a handler runs it. Update handlers are asked along the same route
// before a menu opens, and in idle time for tool-bar buttons and status panes;
// a command that no target handles is disabled.
#include "platform/gui/Resources.h"
#include "platform/gui/Wnd.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CView;
class CDocument;
class CDocTemplate;
class CMDIChildWnd;
class CControlBar;
class CStatusBar;
class QMdiArea;
class QMenu;
class QAction;
struct CCreateContext;

struct CREATESTRUCT
{
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

// Docking sides of control bars.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

class CFrameWnd : public CWnd
{
public:
  explicit CFrameWnd(QWidget* self) : CWnd(self) {}

  virtual CView* GetActiveView() const { return m_pActiveView; }
  // Makes the view active; the old and new views hear OnActivateView.
  virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument() const;
  // Writes the caption; bAddToTitle adds the document's title.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle) = 0;
  DWORD GetStyle() const { return m_dwStyle; }

  int m_nWindow = 0; // window number within its document, 0 when alone

protected:
  CView* m_pActiveView = nullptr;
  DWORD m_dwStyle = 0;
  std::string m_strTitle; // the frame's own title
};

class CMDIChildWnd : public QMdiSubWindow, public CFrameWnd
{
public:
  // The active view, its document, then the frame's own handlers.
  BOOL OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI) override;
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  // Creates the frame inside the main frame's MDI area with its view(s).
  virtual BOOL LoadFrame(UINT nIDResource, class CMDIFrameWnd* pParent, CCreateContext* pContext);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Builds the frame's client: by default one view from the context.
  virtual BOOL OnCreateClient(CCreateContext* pContext);
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // Activates the frame and shows it by its style (maximised or normal).
  virtual void ActivateFrame(int nCmdShow = -1);
  // Destroys the frame and its views, detaching them from the document.
  void DestroyWindow();
  // The framework's close: asks the document when this is its last frame.
  virtual void OnClose();

  CDocTemplate* GetDocTemplate() const { return m_pTemplate; }
  class CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
  // Creates a view from the context as a child of parent.
  CView* CreateView(CCreateContext* pContext, QWidget* parent, UINT nID);
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE) override;

  bool IsDestroying() const { return m_bDestroying; }
  // The caption as the frame last wrote it.
  std::string GetCaption() const;

protected:
  void closeEvent(QCloseEvent* e) override;
  // Maximising or restoring moves the caption into or out of the frame's.
  void changeEvent(QEvent* e) override;

private:
  class CMDIFrameWnd* m_pMDIFrame = nullptr;
  CDocTemplate* m_pTemplate = nullptr;
  bool m_bDestroying = false;
};

class CMDIFrameWnd : public QMainWindow, public CFrameWnd
{
public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  // Creates the window with menu, accelerators and title of resource
  // nIDResource; runs PreCreateWindow and OnCreate (-1 fails).
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual int OnCreate();
  // Sees every event on the way to a window of the frame before it is
  // delivered; TRUE consumes it. The frame translates accelerators here.
  virtual BOOL PreTranslateMessage(QObject* target, QEvent* e);
  BOOL TranslateAccelerator(QEvent* e);
  virtual void OnClose();
  virtual void OnDestroy() {}
  // Frame destruction: OnDestroy, hide, and end the message loop.
  void DestroyWindow();
  BOOL IsDestroyed() const { return m_bDestroyed; }

  BOOL OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI) override;
  // A command as a menu, button or accelerator sends it; FALSE when nothing
  // handled it or its update handler disabled it.
  BOOL SendCommand(UINT nID);

  QMdiArea* GetMDIArea() const { return m_pMdiArea; }
  CMDIChildWnd* MDIGetActive() const;
  std::vector<CMDIChildWnd*> GetChildFrames() const;
  void MDIActivate(CMDIChildWnd* pChild);
  // Window > Cascade: the windows shown normal, each offset by a title bar
  // from the one below, and all of one size that leaves each most of the area.
  void MDICascade();
  CView* GetActiveView() const override;
  CDocument* GetActiveDocument() const override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

  // Menus: the menu of resource id is shown (documents' templates switch it
  // while their frames are active).
  void SetMenuResource(UINT nIDResource);
  UINT GetMenuResource() const { return m_nMenuResource; }
  // The QAction of a command in the current menu bar, or nullptr.
  QAction* FindMenuAction(UINT nID) const;
  // Runs the update handlers of a menu's items (before it opens).
  void UpdateMenu(QMenu* menu);
  const CAcceleratorTable& GetAccelerators() const { return m_accel; }

  // Control bars.
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  CControlBar* GetControlBar(UINT nID) const;
  const std::vector<CControlBar*>& GetControlBars() const { return m_bars; }
  CStatusBar* GetMessageBar() const;
  // Bar layout (visibility, side, order, floating place) in the profile:
  // sections "<name>-Summary" and "<name>-Bar<n>".
  void SaveBarState(const char* profileName);
  void LoadBarState(const char* profileName);

  void SetMessageText(const std::string& text);
  void SetMessageText(int nIDString);
  // Idle time: tool-bar buttons and status panes ask their update handlers.
  virtual void OnIdleUpdateCmdUI();

  // Called by child frames.
  void OnChildActivated(CMDIChildWnd* pChild);
  void OnChildDestroyed(CMDIChildWnd* pChild);

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildMenus(UINT nIDResource);
  void FillWindowMenu(QMenu* menu);
  void FillRecentFiles(QMenu* menu, QAction* placeholder);

  QMdiArea* m_pMdiArea = nullptr;
  UINT m_nIDResource = 0;
  UINT m_nMenuResource = 0;
  std::map<UINT, std::vector<QMenu*>> m_menus; // top-level popups per menu resource
  CAcceleratorTable m_accel;
  std::vector<CControlBar*> m_bars;
  DWORD m_dwDockStyle = 0;
  CMDIChildWnd* m_pLastActive = nullptr;
  CView* m_pLastActiveView = nullptr;
  BOOL m_bDestroyed = FALSE;
};
