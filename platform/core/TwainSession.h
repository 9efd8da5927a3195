#pragma once
// CTwainSession: one connection to the TWAIN source manager, with the TWAIN
// state (1 nothing loaded, 2 manager loaded, 3 manager open, 4 source open,
// 5 source enabled, 6 transfer ready, 7 transferring). Every triplet goes
// through CallManager or CallSource, which keep the last return code and move
// the state; the operations issue the triplets in the order the standard
// wants and report whether they reached their state. Subclasses take the
// transfer through the hooks.
//
// The source manager is program-wide (one per process): its entry point and
// whether it was ever found are shared by every session. Where it comes from
// is a seam: by default the SANE layer (SaneSource.h); tests install a
// scripted one. Everything runs on the user-interface thread.
#include "platform/core/TwainTypes.h"
#include "platform/core/Types.h"

// How the session reaches a source manager: pfnLoad loads it and gives its
// entry point (null when it is not there); pfnUnload lets it go.
struct TWAINSOURCEMANAGER
{
  DSMENTRYPROC (*pfnLoad)() = nullptr;
  void (*pfnUnload)() = nullptr;
};
// Installs the source manager every session loads from now on; returns the
// previous one.
TWAINSOURCEMANAGER SetTwainSourceManager(const TWAINSOURCEMANAGER& manager);
// Forgets the program-wide state (entry point, availability, source
// identity), for tests that start afresh. The manager must be unloaded.
void ResetTwainForTests();

class CTwainSession
{
public:
  CTwainSession();
  virtual ~CTwainSession();
  CTwainSession(const CTwainSession&) = delete;
  CTwainSession& operator=(const CTwainSession&) = delete;

  // --- hooks ---
  // MSG_XFERREADY arrived (state 6). The base runs native transfers.
  virtual void OnTransferReady(TW_UINT16 message);
  // The source asked to be closed. The base closes it.
  virtual void OnCloseRequest();
  // A native transfer's image (a std::malloc block). The base frees it.
  virtual void OnDibReceived(void* hDib);
  virtual void OnStateChange(int state);
  // stage: 0 source manager, 1 open source, 2 enable source.
  virtual void OnError(int stage);

  BOOL CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  BOOL CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

  BOOL IsAvailable();
  BOOL LoadSourceManager();
  BOOL OpenSourceManager(void* window);
  BOOL OpenSource();
  BOOL SetTransferMechanism(TW_UINT16 mechanism);
  BOOL EnableSource(void* window);
  BOOL DisableSource();
  BOOL CloseSource();
  BOOL CloseSourceManager(void* window);
  BOOL UnloadSourceManager();
  BOOL EndTransfer();
  BOOL ResetTransfers();
  BOOL DropToState(int target, void* window);
  // Offers a window-system event to the enabled source; TRUE when the source
  // took it (the caller then neither translates nor dispatches it).
  BOOL ProcessEvent(void* event);
  BOOL SelectSource(void* window);
  // TRUE while the source stays enabled and the transfer is still to come.
  BOOL Acquire(void* window);

  void* ResolveParentWnd(void* window) const;
  void SetParentWnd(void* window) { m_pParentWnd = window; }
  int GetState() const { return m_nState; }
  TW_UINT16 GetLastRC() const { return m_nLastRC; }
  const TW_PENDINGXFERS& GetPending() const { return m_pending; }
  // The source identity the manager filled when it opened the source.
  static const TW_IDENTITY& GetSourceIdentity();

protected:
  void SetState(int state);
  // The application's main window: the last fall-back of ResolveParentWnd.
  virtual void* GetMainWindow() const { return nullptr; }
  // Shows a string-table message; the base, without a screen, does nothing.
  virtual void ShowMessage(int nStringId);

  int m_nState = 1;
  int m_nSavedState = 1;
  TW_IDENTITY m_appId;
  TW_UINT16 m_nLastRC = 0;
  TW_USERINTERFACE m_ui{};
  BOOL m_bShowUI = TRUE;
  TW_PENDINGXFERS m_pending{};
  void* m_pParentWnd = nullptr;
};

// String ids of the acquisition.
constexpr int IDS_SCAN_FAILURE = 105;       // "Scan failure"
constexpr int IDS_NO_MEM_XFER = 106;        // "This data source does not support MEM XFER, try another."
constexpr int IDS_SCAN_BITS = 107;          // "Only support 1, 8 or 24 bits scan."
constexpr int IDS_TWAIN_ERROR = 193;        // "A TWAIN error occurred."
