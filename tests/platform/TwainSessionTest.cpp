// The session's state table against a scripted source manager: which triplet
// moves the state where, how the operations walk up and down, and where each
// failure leaves the connection.
#include "platform/core/TwainSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

namespace {

// One triplet as the entry point received it. Comparison covers every member, so whole call lists
// can be compared, order included.
struct CALL
{
  // True when the call named a destination; calls to the manager itself pass null there.
  bool toSource;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  bool operator==(const CALL&) const = default;
};

// The scripted manager: every triplet succeeds unless the script says otherwise.
struct FAKEDSM
{
  bool bLoadable = true;
  // Return codes by triplet. The key leaves out the destination, so a code applies whether the
  // manager or the source is called.
  std::map<std::tuple<TW_UINT32, TW_UINT16, TW_UINT16>, TW_UINT16> codes;
  TW_UINT16 eventMessage = MSG_NULL;
  std::vector<TW_UINT16> pendingAfterEnd; // counts MSG_ENDXFER reports, in turn
  std::vector<CALL> calls;
  int unloads = 0;
};
FAKEDSM g_dsm;

// The entry point the session calls. It records the triplet, fills in the data, and looks up the
// return code last, so an event message or a pending count is delivered even with a failing code.
// The table test depends on this: MSG_XFERREADY moves state 5 to 6 although the call returns
// TWRC_FAILURE.
TW_UINT16 FakeEntry(TW_IDENTITY*, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
  g_dsm.calls.push_back({dest != nullptr, dg, dat, msg});
  if (dat == DAT_EVENT)
    static_cast<TW_EVENT*>(data)->TWMessage = g_dsm.eventMessage;
  if (dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER)
  {
    // A used-up list reports 0, nothing left to transfer. With {1, 0} the first MSG_ENDXFER
    // reports 1, the second and all later ones 0.
    TW_UINT16 count = 0;
    if (!g_dsm.pendingAfterEnd.empty())
    {
      count = g_dsm.pendingAfterEnd.front();
      g_dsm.pendingAfterEnd.erase(g_dsm.pendingAfterEnd.begin());
    }
    static_cast<TW_PENDINGXFERS*>(data)->Count = count;
  }
  // The block is handed out whatever the return code, so a test that passes its own handle has to
  // free it.
  if (dat == DAT_IMAGENATIVEXFER)
    *static_cast<void**>(data) = std::malloc(16);
  auto it = g_dsm.codes.find({dg, dat, msg});
  return it != g_dsm.codes.end() ? it->second : TWRC_SUCCESS;
}

DSMENTRYPROC FakeLoad()
{
  return g_dsm.bLoadable ? FakeEntry : nullptr;
}

void FakeUnload()
{
  ++g_dsm.unloads;
}

// Opens SetState to the tests and records what the hooks are given. OnError and ShowMessage stop
// here, while OnDibReceived counts the picture and then passes it on to the base class.
class CTestSession : public CTwainSession
{
public:
  using CTwainSession::SetState;
  void OnError(int stage) override { errors.push_back(stage); }
  void ShowMessage(int id) override { messages.push_back(id); }
  // Notes the state at the moment of the call. The base class, which runs the transfers, is
  // reached only with bNative set, so other tests can look at the session before a transfer
  // changes it.
  void OnTransferReady(TW_UINT16 message) override
  {
    readyAt.push_back(m_nState);
    if (bNative)
      CTwainSession::OnTransferReady(message);
  }
  void OnDibReceived(void* dib) override
  {
    ++dibs;
    CTwainSession::OnDibReceived(dib);
  }
  std::vector<int> errors, messages, readyAt;
  bool bNative = false;
  int dibs = 0;
};

class TwainSessionTest : public ::testing::Test
{
protected:
  // The reset makes the session code forget what an earlier test found out about the manager,
  // before the scripted one takes its place.
  void SetUp() override
  {
    g_dsm = FAKEDSM{};
    ResetTwainForTests();
    m_old = SetTwainSourceManager({FakeLoad, FakeUnload});
  }
  void TearDown() override
  {
    // The session goes first: its destructor may still close or unload the manager and must meet
    // the scripted one, not the one put back below.
    m_session.reset();
    SetTwainSourceManager(m_old);
    ResetTwainForTests();
  }
  // Created on first use, so that a test can reset m_session, change the script and get a fresh
  // session at state 1.
  CTestSession& Session()
  {
    if (!m_session)
      m_session = std::make_unique<CTestSession>();
    return *m_session;
  }
  // Brings the session up to state 2 for real, then claims the state asked.
  CTestSession& At(int state)
  {
    CTestSession& s = Session();
    // Loading gives the session its entry point, without which no triplet is sent. The states
    // above 2 are only claimed: no open or enable call is made for them.
    if (state >= 2)
    {
      EXPECT_TRUE(s.LoadSourceManager());
    }
    s.SetState(state);
    // Leaves only the test's own calls in the record.
    g_dsm.calls.clear();
    return s;
  }

  std::unique_ptr<CTestSession> m_session;
  TWAINSOURCEMANAGER m_old;
};

// Shorthand for expected calls: the manager's are all DG_CONTROL without a destination, the
// source's name their data group.
constexpr CALL Mgr(TW_UINT16 dat, TW_UINT16 msg) { return {false, DG_CONTROL, dat, msg}; }
constexpr CALL Src(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) { return {true, dg, dat, msg}; }

TEST_F(TwainSessionTest, EachTripletMovesTheStateAsTheTableSays)
{
  // Each row gives the start state, the call, its return code, the event message, the count
  // MSG_ENDXFER reports, and the state afterwards. From state 7, MSG_ENDXFER with 2 pending leads
  // to 6, with none to 5, and a failed one stays at 7.
  struct
  {
    int from;
    CALL call;
    TW_UINT16 rc;
    TW_UINT16 eventMessage;
    TW_UINT16 pending;
    int to;
  } cases[] = {
    {2, Mgr(DAT_PARENT, MSG_OPENDSM), TWRC_SUCCESS, 0, 0, 3},
    {2, Mgr(DAT_PARENT, MSG_OPENDSM), TWRC_FAILURE, 0, 0, 2},
    {3, Mgr(DAT_PARENT, MSG_CLOSEDSM), TWRC_SUCCESS, 0, 0, 2},
    {3, Mgr(DAT_IDENTITY, MSG_OPENDS), TWRC_SUCCESS, 0, 0, 4},
    {3, Mgr(DAT_IDENTITY, MSG_OPENDS), TWRC_FAILURE, 0, 0, 3},
    {4, Mgr(DAT_IDENTITY, MSG_CLOSEDS), TWRC_SUCCESS, 0, 0, 3},
    {3, Mgr(DAT_IDENTITY, MSG_USERSELECT), TWRC_SUCCESS, 0, 0, 3},
    // The source's own messages move the state whatever the call returned.
    {5, Src(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), TWRC_DSEVENT, MSG_XFERREADY, 0, 6},
    {5, Src(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), TWRC_FAILURE, MSG_XFERREADY, 0, 6},
    {6, Src(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), TWRC_NOTDSEVENT, MSG_CLOSEDSREQ, 0, 5},
    {5, Src(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), TWRC_NOTDSEVENT, MSG_NULL, 0, 5},
    {7, Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), TWRC_SUCCESS, 0, 2, 6},
    {7, Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), TWRC_SUCCESS, 0, 0, 5},
    {7, Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), TWRC_FAILURE, 0, 0, 7},
    {6, Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET), TWRC_SUCCESS, 0, 0, 5},
    {5, Src(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS), TWRC_SUCCESS, 0, 0, 4},
    {5, Src(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS), TWRC_FAILURE, 0, 0, 5},
    {4, Src(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS), TWRC_SUCCESS, 0, 0, 5},
    {6, Src(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), TWRC_XFERDONE, 0, 0, 7},
    {6, Src(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), TWRC_CANCEL, 0, 0, 7},
    {7, Src(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), TWRC_FAILURE, 0, 0, 6},
    {6, Src(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET), TWRC_SUCCESS, 0, 0, 7},
    {6, Src(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET), TWRC_XFERDONE, 0, 0, 7},
    {6, Src(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET), TWRC_CANCEL, 0, 0, 7},
    {6, Src(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET), TWRC_FAILURE, 0, 0, 6},
    {6, Src(DG_IMAGE, DAT_IMAGEINFO, MSG_GET), TWRC_SUCCESS, 0, 0, 6},
  };
  for (const auto& c : cases)
  {
    m_session.reset();
    CTestSession& s = At(c.from);
    // Replaces the whole script, so this row's triplet is the only one with a code of its own.
    g_dsm.codes = {{{c.call.dg, c.call.dat, c.call.msg}, c.rc}};
    g_dsm.eventMessage = c.eventMessage;
    g_dsm.pendingAfterEnd = {c.pending};
    TW_EVENT event{};
    TW_PENDINGXFERS pending{};
    void* handle = nullptr;
    // FakeEntry writes through this pointer by data type, so events and pending counts need their
    // own structures. The other rows pass the handle, which only a native transfer fills.
    TW_MEMREF data = c.call.dat == DAT_EVENT ? static_cast<TW_MEMREF>(&event)
                     : c.call.dat == DAT_PENDINGXFERS ? static_cast<TW_MEMREF>(&pending)
                                                      : static_cast<TW_MEMREF>(&handle);
    const BOOL ok = c.call.toSource ? s.CallSource(c.call.dg, c.call.dat, c.call.msg, data)
                                    : s.CallManager(c.call.dg, c.call.dat, c.call.msg, data);
    // Still null in the rows without a native transfer, where freeing it does nothing.
    std::free(handle);
    // Only TWRC_SUCCESS counts as true. TWRC_XFERDONE and TWRC_CANCEL give false although they
    // move state 6 to 7, so a caller has to look at GetLastRC to tell them from a failure.
    EXPECT_EQ(ok, c.rc == TWRC_SUCCESS) << c.call.dat << "/" << c.call.msg;
    EXPECT_EQ(s.GetLastRC(), c.rc);
    EXPECT_EQ(s.GetState(), c.to) << "from " << c.from << " " << c.call.dat << "/" << c.call.msg << " rc " << c.rc;
    s.SetState(2); // let the destructor unload only
  }
}

TEST_F(TwainSessionTest, NoCallWithoutTheManager)
{
  // Session() alone loads nothing, so the state is 1 and both calls end before any entry point.
  CTestSession& s = Session();
  TW_EVENT event{};
  EXPECT_FALSE(s.CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event));
  EXPECT_FALSE(s.CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr));
  EXPECT_TRUE(g_dsm.calls.empty());
  EXPECT_EQ(s.GetState(), 1);
}

TEST_F(TwainSessionTest, DropToStateWalksDownFromEveryState)
{
  // Indexed by the start state; entry 0 is a filler. States 1 and 2 send no triplet, as leaving 2
  // is just the unload. From 6 the pending transfers are reset. From 7 MSG_ENDXFER reports none
  // left and leads straight to 5, so no reset follows.
  const std::vector<CALL> steps[] = {
    {},
    {},
    {},
    {Mgr(DAT_PARENT, MSG_CLOSEDSM)},
    {Mgr(DAT_IDENTITY, MSG_CLOSEDS), Mgr(DAT_PARENT, MSG_CLOSEDSM)},
    {Src(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS), Mgr(DAT_IDENTITY, MSG_CLOSEDS), Mgr(DAT_PARENT, MSG_CLOSEDSM)},
    {Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET), Src(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
     Mgr(DAT_IDENTITY, MSG_CLOSEDS), Mgr(DAT_PARENT, MSG_CLOSEDSM)},
    {Src(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), Src(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
     Mgr(DAT_IDENTITY, MSG_CLOSEDS), Mgr(DAT_PARENT, MSG_CLOSEDSM)},
  };
  for (int from = 1; from <= 7; ++from)
  {
    m_session.reset();
    // Cleared after the previous session is gone, so that an unload by its destructor is not
    // counted for this walk.
    g_dsm.unloads = 0;
    CTestSession& s = At(from);
    EXPECT_TRUE(s.DropToState(1, nullptr)) << from;
    EXPECT_EQ(s.GetState(), 1) << from;
    EXPECT_EQ(g_dsm.calls, steps[from]) << from;
    EXPECT_EQ(g_dsm.unloads, from >= 2 ? 1 : 0) << from;
  }
  // A target at or above the state asks nothing.
  m_session.reset();
  EXPECT_TRUE(At(4).DropToState(5, nullptr));
  EXPECT_TRUE(g_dsm.calls.empty());
  // A step that fails stops the walk where the last triplet left it.
  g_dsm.codes = {{{DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS}, TWRC_FAILURE}};
  // This is the session left at state 4 above. Closing the source is its first step, so the
  // manager stays open and loaded.
  EXPECT_FALSE(Session().DropToState(1, nullptr));
  EXPECT_EQ(Session().GetState(), 4);
  // Lets the session end in TearDown without meeting the scripted failure.
  g_dsm.codes.clear();
}

TEST_F(TwainSessionTest, AcquireFailuresReportTheirStageAndGoBack)
{
  // Stage 0 is the manager, 1 the opening of the source and 2 its enabling. A source that refuses
  // memory transfer brings up a message instead of a stage.
  struct
  {
    CALL failing;
    std::vector<int> errors;
    std::vector<int> messages;
  } cases[] = {
    {Mgr(DAT_PARENT, MSG_OPENDSM), {0}, {}},
    {Mgr(DAT_IDENTITY, MSG_OPENDS), {1}, {}},
    {Src(DG_CONTROL, DAT_CAPABILITY, MSG_SET), {}, {IDS_NO_MEM_XFER}},
    {Src(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS), {2}, {}},
  };
  for (const auto& c : cases)
  {
    m_session.reset();
    g_dsm.codes = {{{c.failing.dg, c.failing.dat, c.failing.msg}, TWRC_FAILURE}};
    CTestSession& s = Session();
    // Acquire starts at state 1 and does the loading and opening itself, so after a failure it has
    // to undo what it had reached: a refused enable comes at state 4 and must still end at 1.
    EXPECT_FALSE(s.Acquire(nullptr));
    EXPECT_EQ(s.errors, c.errors) << c.failing.dat << "/" << c.failing.msg;
    EXPECT_EQ(s.messages, c.messages);
    EXPECT_EQ(s.GetState(), 1);
  }
  // Nothing fails: the source stays enabled, waiting for its transfer.
  m_session.reset();
  g_dsm.codes.clear();
  g_dsm.calls.clear();
  EXPECT_TRUE(Session().Acquire(nullptr));
  EXPECT_EQ(Session().GetState(), 5);
  EXPECT_EQ(g_dsm.calls, (std::vector<CALL>{Mgr(DAT_PARENT, MSG_OPENDSM), Mgr(DAT_IDENTITY, MSG_OPENDS),
                                            Src(DG_CONTROL, DAT_CAPABILITY, MSG_SET),
                                            Src(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS)}));
  // No manager at all: stage 0.
  m_session.reset();
  // What was found about the manager outlives a session, so it is forgotten before the loader
  // starts to answer null.
  ResetTwainForTests();
  g_dsm.bLoadable = false;
  EXPECT_FALSE(Session().Acquire(nullptr));
  EXPECT_EQ(Session().errors, std::vector<int>{0});
  EXPECT_EQ(Session().GetState(), 1);
}

TEST_F(TwainSessionTest, SelectSourceAsksTheManagerAndEndsAtStateOne)
{
  // A cancelled choice gives false but sends the same four calls, so the manager is closed again
  // either way.
  for (TW_UINT16 rc : {TWRC_SUCCESS, TWRC_CANCEL})
  {
    m_session.reset();
    g_dsm.calls.clear();
    g_dsm.codes = {{{DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT}, rc}};
    EXPECT_EQ(Session().SelectSource(nullptr), rc == TWRC_SUCCESS);
    EXPECT_EQ(Session().GetState(), 1);
    EXPECT_EQ(g_dsm.calls, (std::vector<CALL>{Mgr(DAT_PARENT, MSG_OPENDSM), Mgr(DAT_IDENTITY, MSG_GETDEFAULT),
                                              Mgr(DAT_IDENTITY, MSG_USERSELECT), Mgr(DAT_PARENT, MSG_CLOSEDSM)}));
  }
  // Called with the manager already open, it goes back to open.
  m_session.reset();
  g_dsm.codes.clear();
  // The manager is opened by a real triplet here, from 2 to 3. SelectSource returns to the state
  // it found, so it must not close a manager that its caller opened.
  CTestSession& s = At(2);
  ASSERT_TRUE(s.OpenSourceManager(nullptr));
  EXPECT_TRUE(s.SelectSource(nullptr));
  EXPECT_EQ(s.GetState(), 3);
}

TEST_F(TwainSessionTest, AvailabilityIsFoundOnceAndOutlivesTheUnload)
{
  CTestSession& s = Session();
  EXPECT_TRUE(s.IsAvailable());
  EXPECT_EQ(s.GetState(), 1); // looked at, not kept
  ASSERT_TRUE(s.LoadSourceManager());
  EXPECT_TRUE(s.UnloadSourceManager());
  g_dsm.bLoadable = false; // gone now, but it was found
  EXPECT_TRUE(s.IsAvailable());

  // The next question asks the loader again, which now has nothing to give.
  ResetTwainForTests();
  EXPECT_FALSE(s.IsAvailable());
  g_dsm.bLoadable = true;
  EXPECT_FALSE(s.IsAvailable()); // not found stays not found
  // A load tries the loader whatever was remembered, and its success replaces the "not found".
  EXPECT_TRUE(s.LoadSourceManager());
  EXPECT_TRUE(s.IsAvailable());
}

TEST_F(TwainSessionTest, EventsReachTheHooksOnlyWhileEnabled)
{
  // At state 4 the source is open but not enabled, so the event must not be sent to it at all.
  CTestSession& s = At(4);
  g_dsm.eventMessage = MSG_XFERREADY;
  int event = 0;
  EXPECT_FALSE(s.ProcessEvent(&event));
  EXPECT_TRUE(g_dsm.calls.empty());

  s.SetState(5);
  g_dsm.codes = {{{DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT}, TWRC_DSEVENT}};
  EXPECT_TRUE(s.ProcessEvent(&event));
  // The state has moved to 6 before the hook runs, so a hook can start a transfer at once.
  EXPECT_EQ(s.readyAt, std::vector<int>{6});

  // The close request: the base hook disables and closes the source; later
  // events pass by.
  g_dsm.eventMessage = MSG_CLOSEDSREQ;
  g_dsm.codes = {{{DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT}, TWRC_NOTDSEVENT}};
  EXPECT_FALSE(s.ProcessEvent(&event));
  // With bNative off no transfer ran and the session was still at 6. The request moves it to 5,
  // disabling to 4 and closing the source to 3; the manager stays open.
  EXPECT_EQ(s.GetState(), 3);
  g_dsm.calls.clear();
  EXPECT_FALSE(s.ProcessEvent(&event));
  EXPECT_TRUE(g_dsm.calls.empty());
}

TEST_F(TwainSessionTest, NativeTransfersRunWhileTransfersArePending)
{
  CTestSession& s = At(6);
  s.bNative = true;
  g_dsm.codes = {{{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET}, TWRC_XFERDONE}};
  // The first transfer goes from 6 to 7 and its end reports one more, back to 6, so the loop runs
  // again. The second end reports none, which leads to 5 and ends the loop with two pictures.
  g_dsm.pendingAfterEnd = {1, 0};
  s.OnTransferReady(MSG_XFERREADY);
  EXPECT_EQ(s.dibs, 2);
  EXPECT_EQ(s.GetState(), 5);

  // A source that fails the transfer and stays ready does not hold the
  // program in the loop: its transfers are reset.
  s.SetState(6);
  s.dibs = 0;
  // A failed transfer leaves the state at 6, the same value that kept the loop going above, so the
  // state alone cannot end it.
  g_dsm.codes = {{{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET}, TWRC_FAILURE}};
  s.OnTransferReady(MSG_XFERREADY);
  EXPECT_EQ(s.dibs, 0);
  EXPECT_EQ(s.GetState(), 5);
}

} // namespace
