/*
 * Drives a TWAIN scan by stepping a session through numbered states, each operation sending its
 * triplet only from the state it fits. Return codes and source messages come back through
 * CallManager and CallSource, which turn them into SetState calls, so the operations judge success
 * by the state reached. Acquire climbs to an enabled source and returns; the transfer starts
 * later, when ProcessEvent passes on a window event and the source answers that an image is ready.
 * DropToState walks back down in reverse order. The entry point, availability and source identity
 * are file-wide and shared by the sessions, while state and last return code belong to each one.
 */
#include "platform/core/TwainSession.h"

#include "platform/core/SaneSource.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

TWAINSOURCEMANAGER g_manager = {LoadSaneSourceManager, UnloadSaneSourceManager};
DSMENTRYPROC g_pDsmEntry = nullptr;
int g_nAvailable = 0; // 0 not yet tried, 1 available, -1 not available
TW_IDENTITY g_sourceId{};

// Taking the array by reference keeps sizeof at 34, so at most 33 characters are copied. strncpy
// leaves no terminator when it truncates, hence the explicit one.
void CopyText(TW_STR32& field, const char* text)
{
  std::strncpy(field, text, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

TW_IDENTITY MakeAppIdentity()
{
  TW_IDENTITY id{};
  id.Id = 0;
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  id.Version.Language = 13; // USA English
  id.Version.Country = 1;
  CopyText(id.Version.Info, "1.0");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 6;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(id.Manufacturer, "Orvo");
  CopyText(id.ProductFamily, "Textile design");
  CopyText(id.ProductName, "Orvo");
  return id;
}

const TW_IDENTITY kAppIdentity = MakeAppIdentity();

} // namespace

// Swaps only the two function pointers. A manager already loaded stays in g_pDsmEntry, and its
// unloading would then go through the new pfnUnload, so swap while nothing is loaded.
TWAINSOURCEMANAGER SetTwainSourceManager(const TWAINSOURCEMANAGER& manager)
{
  TWAINSOURCEMANAGER old = g_manager;
  g_manager = manager;
  return old;
}

void ResetTwainForTests()
{
  g_pDsmEntry = nullptr;
  g_nAvailable = 0;
  g_sourceId = TW_IDENTITY{};
}

const TW_IDENTITY& CTwainSession::GetSourceIdentity()
{
  return g_sourceId;
}

CTwainSession::CTwainSession() : m_appId(kAppIdentity)
{
}

// Closing comes first because UnloadSourceManager acts only in state 2. Subclass overrides no
// longer apply here: OnStateChange and GetMainWindow run in their base versions.
CTwainSession::~CTwainSession()
{
  CloseSourceManager(nullptr);
  UnloadSourceManager();
}

void CTwainSession::SetState(int state)
{
  m_nState = state;
  OnStateChange(state);
}

void CTwainSession::OnStateChange(int)
{
}

void CTwainSession::OnError(int)
{
}

void CTwainSession::ShowMessage(int)
{
}

void CTwainSession::OnCloseRequest()
{
  CloseSource();
}

void CTwainSession::OnDibReceived(void* hDib)
{
  std::free(hDib);
}

// Fetches images until none are pending. With three waiting, MSG_ENDXFER leaves Count at 2, then
// 1, then 0: the first two put the state back to 6 and repeat the loop, the last gives 5 and ends
// it.
void CTwainSession::OnTransferReady(TW_UINT16)
{
  do
  {
    void* hDib = nullptr;
    CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hDib);
    // Read now, because EndTransfer sends another triplet and overwrites m_nLastRC.
    const BOOL kept = m_nLastRC == TWRC_XFERDONE;
    if (!kept)
    {
      std::free(hDib);
      hDib = nullptr;
    }
    if (m_nState == 6)
    {
      // The source refused the transfer and stays ready: asking again would
      // get the same answer for ever, so the pending transfers are dropped.
      ResetTransfers();
      break;
    }
    // The transfer is ended before the image is handed over, so OnDibReceived may itself close the
    // source; the loop condition then sees the lower state and stops.
    EndTransfer();
    if (hDib)
      OnDibReceived(hDib);
  } while (m_nState == 6);
}

// The null destination addresses the manager itself rather than a source. Without a loaded manager
// it returns FALSE and leaves m_nLastRC as it was.
BOOL CTwainSession::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
  if (!g_pDsmEntry)
    return FALSE;
  m_nLastRC = g_pDsmEntry(&m_appId, nullptr, dg, dat, msg, data);
  if (m_nLastRC == TWRC_SUCCESS && dg == DG_CONTROL)
  {
    if (dat == DAT_PARENT && msg == MSG_OPENDSM)
      SetState(3);
    else if (dat == DAT_PARENT && msg == MSG_CLOSEDSM)
      SetState(2);
    else if (dat == DAT_IDENTITY && msg == MSG_OPENDS)
      SetState(4);
    else if (dat == DAT_IDENTITY && msg == MSG_CLOSEDS)
      SetState(3);
  }
  return m_nLastRC == TWRC_SUCCESS;
}

BOOL CTwainSession::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
  if (!g_pDsmEntry)
    return FALSE;
  m_nLastRC = g_pDsmEntry(&m_appId, &g_sourceId, dg, dat, msg, data);
  // Kept locally because SetState runs the OnStateChange hook, and a triplet sent from there would
  // replace m_nLastRC.
  const TW_UINT16 rc = m_nLastRC;
  if (dg == DG_CONTROL)
  {
    if (dat == DAT_EVENT && msg == MSG_PROCESSEVENT)
    {
      // The source's own messages move the state whatever the call returned.
      const TW_UINT16 message = static_cast<TW_EVENT*>(data)->TWMessage;
      if (message == MSG_XFERREADY)
        SetState(6);
      else if (message == MSG_CLOSEDSREQ)
        SetState(5);
    }
    else if (dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER && rc == TWRC_SUCCESS)
      SetState(static_cast<TW_PENDINGXFERS*>(data)->Count != 0 ? 6 : 5);
    else if (dat == DAT_PENDINGXFERS && msg == MSG_RESET && rc == TWRC_SUCCESS)
      SetState(5);
    else if (dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS && rc == TWRC_SUCCESS)
      SetState(4);
    else if (dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS && rc == TWRC_SUCCESS)
      SetState(5);
  }
  else if (dg == DG_IMAGE && msg == MSG_GET)
  {
    // A finished or cancelled native transfer still has to be acknowledged with MSG_ENDXFER, hence
    // state 7; other results fall back to 6. A memory transfer also enters 7 on TWRC_SUCCESS,
    // which means more strips follow, and a failed one leaves the state alone.
    if (dat == DAT_IMAGENATIVEXFER)
      SetState(rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? 7 : 6);
    else if (dat == DAT_IMAGEMEMXFER && (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL))
      SetState(7);
  }
  // TWRC_XFERDONE and TWRC_DSEVENT give FALSE here although they are not errors, so callers
  // expecting them look at m_nLastRC.
  return rc == TWRC_SUCCESS;
}

// Probes by loading and unloading once; g_nAvailable then answers later calls. After a failed
// probe only a successful LoadSourceManager turns the answer to TRUE.
BOOL CTwainSession::IsAvailable()
{
  if (g_pDsmEntry)
    return TRUE;
  if (g_nAvailable == 0 && LoadSourceManager())
    UnloadSourceManager();
  return g_nAvailable > 0;
}

BOOL CTwainSession::LoadSourceManager()
{
  if (m_nState <= 1)
  {
    DSMENTRYPROC entry = g_manager.pfnLoad ? g_manager.pfnLoad() : nullptr;
    if (entry)
    {
      g_pDsmEntry = entry;
      g_nAvailable = 1;
      SetState(2);
    }
    else
      g_nAvailable = -1;
  }
  return m_nState > 1;
}

BOOL CTwainSession::OpenSourceManager(void* window)
{
  if (LoadSourceManager())
  {
    void* parent = ResolveParentWnd(window);
    CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  }
  return m_nState > 2;
}

// A source that is already open but not enabled counts as success, and nothing is sent.
BOOL CTwainSession::OpenSource()
{
  if (m_nState == 3)
  {
    // Id 0 and no product name: the manager opens its default source.
    g_sourceId = TW_IDENTITY{};
    CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_sourceId);
  }
  return m_nState == 4;
}

// The container stays owned by block and is freed on return; cap only borrows the pointer for the
// duration of the call.
BOOL CTwainSession::SetTransferMechanism(TW_UINT16 mechanism)
{
  std::unique_ptr<TW_ONEVALUE> block(new (std::nothrow) TW_ONEVALUE{});
  if (!block)
  {
    m_nLastRC = TWRC_FAILURE;
    return FALSE;
  }
  block->ItemType = TWTY_UINT16;
  block->Item = mechanism;
  TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, block.get()};
  return CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
}

BOOL CTwainSession::EnableSource(void* window)
{
  if (m_nState == 4)
  {
    m_ui.ShowUI = m_bShowUI ? 1 : 0;
    m_ui.ModalUI = 0;
    m_ui.hParent = ResolveParentWnd(window);
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
  }
  return m_nState == 5;
}

BOOL CTwainSession::DisableSource()
{
  if (m_nState == 5)
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
  return m_nState < 5;
}

BOOL CTwainSession::CloseSource()
{
  // Cleared so that a close with nothing to do does not leave an older failure behind.
  m_nLastRC = TWRC_SUCCESS;
  // From 5 both steps run, 5 to 4 to 3. In 6 or 7 neither applies and the result is FALSE; the
  // transfers have to be ended or reset first.
  if (m_nState == 5)
    DisableSource();
  if (m_nState == 4)
    CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_sourceId);
  return m_nState < 4;
}

BOOL CTwainSession::CloseSourceManager(void* window)
{
  CloseSource();
  if (m_nState > 2)
  {
    void* parent = ResolveParentWnd(window);
    CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  }
  return m_nState < 3;
}

BOOL CTwainSession::UnloadSourceManager()
{
  m_nLastRC = TWRC_SUCCESS;
  if (m_nState == 2)
  {
    if (g_manager.pfnUnload)
      g_manager.pfnUnload();
    g_pDsmEntry = nullptr; // the availability stays as it was found
    SetState(1);
  }
  return m_nState == 1;
}

BOOL CTwainSession::EndTransfer()
{
  if (m_nState == 7)
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
  return m_nState < 7;
}

// From 7, ending the current transfer may already reach 5 when it was the last; MSG_RESET is sent
// only if others remain.
BOOL CTwainSession::ResetTransfers()
{
  EndTransfer();
  if (m_nState == 6)
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
  return m_nState < 6;
}

// From 6 to 3 the path is ResetTransfers (5), DisableSource (4), CloseSource (3). A step that
// reports failure ends the walk, so a source that refuses cannot keep it looping.
BOOL CTwainSession::DropToState(int target, void* window)
{
  while (m_nState > target)
  {
    BOOL ok = FALSE;
    switch (m_nState)
    {
    case 7: ok = EndTransfer(); break;
    case 6: ok = ResetTransfers(); break;
    case 5: ok = DisableSource(); break;
    case 4: ok = CloseSource(); break;
    case 3: ok = CloseSourceManager(window); break;
    case 2: ok = UnloadSourceManager(); break;
    default: break;
    }
    if (!ok)
      return FALSE;
  }
  return TRUE;
}

BOOL CTwainSession::ProcessEvent(void* event)
{
  if (m_nState < 5)
    return FALSE;
  TW_EVENT twEvent{event, MSG_NULL};
  CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &twEvent);
  // Taken before the hooks run, since their own triplets change m_nLastRC.
  const BOOL consumed = m_nLastRC == TWRC_DSEVENT;
  if (twEvent.TWMessage == MSG_XFERREADY)
    OnTransferReady(twEvent.TWMessage);
  else if (twEvent.TWMessage == MSG_CLOSEDSREQ)
    OnCloseRequest();
  return consumed;
}

BOOL CTwainSession::SelectSource(void* window)
{
  const int saved = m_nState;
  if (!OpenSourceManager(window))
    OnError(0);
  TW_IDENTITY id{};
  // Fills id with the current default, which the selection dialog can then start from. The chosen
  // identity is not kept: OpenSource asks the manager for its default.
  CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
  const BOOL chosen = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
  DropToState(saved, window);
  return chosen;
}

BOOL CTwainSession::Acquire(void* window)
{
  m_nSavedState = m_nState;
  window = ResolveParentWnd(window);
  if (m_nState < 3 && !OpenSourceManager(window))
  {
    OnError(0);
    DropToState(m_nSavedState, window);
    return FALSE;
  }
  // From state 1 a good run goes 2, 3, 4, then 5. A session already at 4 skips opening, and one
  // above 4 also skips enabling, but the memory mechanism is requested in either case.
  if (m_nState <= 3 && !OpenSource())
    OnError(1);
  else if (!SetTransferMechanism(TWSX_MEMORY))
    ShowMessage(IDS_NO_MEM_XFER);
  else if (m_nState > 4 || EnableSource(window))
    return TRUE;
  else
    OnError(2);
  // Undoes only what this call opened: a manager that was open on entry stays open.
  DropToState(m_nSavedState, window);
  return FALSE;
}

void* CTwainSession::ResolveParentWnd(void* window) const
{
  if (window)
    return window;
  if (m_pParentWnd)
    return m_pParentWnd;
  return GetMainWindow();
}
