// The SANE source manager over a scripted device that answers reads with no
// data: a transfer waits for it within a bound and hands strips back while it
// waits; and the cancellation the scanner backends ask for.
#include "platform/core/SaneApi.h"
#include "platform/core/SaneSource.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The device: a 4 x 3 grey picture whose reads follow a script of chunk
// sizes (0: no data); after the script, the end of the frame or silence.
struct FAKEDEVICE
{
  SANE_Parameters params{};
  std::vector<int> script;
  bool bSilentAfter = false;
  size_t nRead = 0;
  int nCancels = 0;
};
FAKEDEVICE g_device;

SANE_Status FakeInit(SANE_Int*, SANE_Auth_Callback)
{
  return SANE_STATUS_GOOD;
}
void FakeExit() {}
SANE_Status FakeGetDevices(const SANE_Device*** list, SANE_Bool)
{
  static const SANE_Device device{"fake:0", "Vendor", "Model", "virtual device"};
  static const SANE_Device* devices[] = {&device, nullptr};
  *list = devices;
  return SANE_STATUS_GOOD;
}
SANE_Status FakeOpen(SANE_String_Const, SANE_Handle* handle)
{
  *handle = &g_device;
  return SANE_STATUS_GOOD;
}
void FakeClose(SANE_Handle) {}
const SANE_Option_Descriptor* FakeDescriptor(SANE_Handle, SANE_Int)
{
  return nullptr;
}
SANE_Status FakeControl(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*)
{
  return SANE_STATUS_INVAL;
}
SANE_Status FakeStart(SANE_Handle)
{
  return SANE_STATUS_GOOD;
}
SANE_Status FakeParameters(SANE_Handle, SANE_Parameters* params)
{
  *params = g_device.params;
  return SANE_STATUS_GOOD;
}
SANE_Status FakeRead(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length)
{
  *length = 0;
  if (g_device.nRead >= g_device.script.size())
    return g_device.bSilentAfter ? SANE_STATUS_GOOD : SANE_STATUS_EOF;
  *length = std::min(g_device.script[g_device.nRead++], max);
  std::fill(data, data + *length, SANE_Byte(0x80));
  return SANE_STATUS_GOOD;
}
void FakeCancel(SANE_Handle)
{
  ++g_device.nCancels;
}

const SANEAPI kFakeApi = {FakeInit,  FakeExit,       FakeGetDevices, FakeOpen, FakeClose, FakeDescriptor,
                          FakeControl, FakeStart, FakeParameters, FakeRead, FakeCancel};

class SaneSourceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_device = FAKEDEVICE{};
    g_device.params = {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 3, 8};
    SetSaneApiForTests(&kFakeApi);
    m_nOldLimit = SetSaneStallLimit(1500);
    m_entry = LoadSaneSourceManager();
    ASSERT_NE(m_entry, nullptr);
    ASSERT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
    ASSERT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &m_source), TWRC_SUCCESS);
  }
  void TearDown() override
  {
    UnloadSaneSourceManager();
    SetSaneApiForTests(nullptr);
    SetSaneStallLimit(m_nOldLimit);
  }
  TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
  {
    return m_entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
  }
  TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
  {
    return m_entry(&m_app, &m_source, dg, dat, msg, data);
  }

  DSMENTRYPROC m_entry = nullptr;
  TW_IDENTITY m_app{};
  TW_IDENTITY m_source{};
  int m_nOldLimit = 0;
};

using CLOCK = std::chrono::steady_clock;

struct SILENCECASE
{
  const char* name;
  std::vector<int> script;
  bool bSilentAfter;
  TW_UINT16 lastCode; // of the final strip
  int rows;           // delivered in all
};

class SaneSilenceTest : public SaneSourceTest, public ::testing::WithParamInterface<SILENCECASE>
{
};

// 50 empty reads outlast a strip's wait (the pause after each is 5 ms) but
// not the stall limit; one line, then silence, runs into the limit.
INSTANTIATE_TEST_SUITE_P(Scripts, SaneSilenceTest,
                         ::testing::Values(SILENCECASE{"SilentThenData", [] {
                                                         std::vector<int> s(50, 0);
                                                         s.insert(s.end(), {4, 4, 4});
                                                         return s;
                                                       }(),
                                                       false, TWRC_XFERDONE, 3},
                                           SILENCECASE{"DataThenSilentForEver", {4}, true, TWRC_FAILURE, 1},
                                           SILENCECASE{"SilentFromTheStart", {}, true, TWRC_FAILURE, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(SaneSilenceTest, TheTransferWaitsWithinItsBoundAndHandsStripsBack)
{
  const SILENCECASE& c = GetParam();
  g_device.script = c.script;
  g_device.bSilentAfter = c.bSilentAfter;
  TW_IMAGEINFO info{};
  ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  std::vector<unsigned char> buffer(64);
  int rows = 0, emptyStrips = 0, calls = 0;
  TW_UINT16 rc = TWRC_SUCCESS;
  const CLOCK::time_point start = CLOCK::now();
  while (rc == TWRC_SUCCESS && ++calls < 1000)
  {
    TW_IMAGEMEMXFER mem{};
    mem.Memory.Length = static_cast<TW_UINT32>(buffer.size());
    mem.Memory.TheMem = buffer.data();
    rc = Source(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mem);
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE)
    {
      rows += static_cast<int>(mem.Rows);
      emptyStrips += mem.Rows == 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(rc, c.lastCode);
  EXPECT_EQ(rows, c.rows);
  // While the device is silent the session gets strips back: its Esc check runs.
  EXPECT_GE(emptyStrips, 1);
  EXPECT_LT(CLOCK::now() - start, std::chrono::seconds(5));
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(g_device.nCancels, 1);
}

TEST_F(SaneSourceTest, ADeviceOfUnknownHeightThatFallsSilentFailsWithinTheBound)
{
  g_device.params.lines = -1;
  g_device.script = {4, 0, 4};
  g_device.bSilentAfter = true;
  TW_IMAGEINFO info{};
  const CLOCK::time_point start = CLOCK::now();
  EXPECT_EQ(Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_LT(CLOCK::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(g_device.nCancels, 1);
}

// The backends the program loads at run time find this program's
// pthread_setcanceltype first, and code outside them keeps asynchronous
// cancellation when it asks for it.
TEST(SaneReaderThreads, TheProgramsSetCancelTypeComesFirstAndLeavesOthersAlone)
{
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_setcanceltype"), reinterpret_cast<void*>(&pthread_setcanceltype));
  int asked = -1, kept = -1;
  std::thread([&] {
    int old = 0;
    asked = pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &kept);
  }).join();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(kept, PTHREAD_CANCEL_ASYNCHRONOUS);
}

} // namespace
