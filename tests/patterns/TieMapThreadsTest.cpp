// Tie maps built on threads: the file is the same on any number of threads,
// only the calling thread steps the progress, and Esc at any row stops every
// thread.
#include "patterns/TieArrange.h"

#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "tests/patterns/TieTestFiles.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fills a tie dialog's members directly with a small pattern, picture and method list, writes the
// map file on different numbers of threads and compares the files byte for byte. A progress
// backend put in place for the length of the write counts the steps and can answer one of them
// with Esc. Prepare has to run first and the destination name has to be set, since Write sends the
// map there and reads the same path back. The second test catches the break that Esc raises and
// checks that no step follows it.
TIEBITMAP FilledA5(int w, int h)
{
  TIEBITMAP b;
  b.nWidth = w;
  b.nHeight = h;
  b.bits.assign(static_cast<std::size_t>(b.RowBytes()) * h, 0xA5);
  return b;
}

// Counts the map writer's steps and the threads they come from; cancels at
// step escAt (0: never).
class CStepWatch : public CProgressBackend
{
public:
  // Installing hands back the backend that was active, and the destructor puts it back, so nested
  // watches have to end in reverse order.
  explicit CStepWatch(int escAt) : m_nEscAt(escAt) { m_pOld = SetProgressBackend(this); }
  ~CStepWatch() override { SetProgressBackend(m_pOld); }
  // A copy's destructor would put the old backend back while the first watch is still counting.
  CStepWatch(const CStepWatch&) = delete;
  CStepWatch& operator=(const CStepWatch&) = delete;
  void Begin(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl* p) override
  {
    // A null caption is compared as an empty text, because strcmp needs a string. Steps of any
    // other progress get 0 and stay out of both counts.
    if (std::strcmp(p->GetCaption() ? p->GetCaption() : "", kTieProgressText) != 0)
      return 0;
    if (std::this_thread::get_id() != m_caller)
      ++m_nForeign;
    // The count is raised before the comparison: with escAt 16 the sixteenth matching step returns
    // VK_ESCAPE, and with 0 the first comparison is already 1 against 0.
    return ++m_nSteps == m_nEscAt ? VK_ESCAPE : 0;
  }
  void End(CTimedProgressCtrl*) override {}
  int m_nSteps = 0;
  int m_nForeign = 0;

private:
  int m_nEscAt;
  // The thread that builds the watch counts as the caller, so build it on the thread that calls
  // the writer.
  std::thread::id m_caller = std::this_thread::get_id();
  CProgressBackend* m_pOld;
};

class TieMapThreadsTest : public ::testing::Test
{
protected:
  // A 53 x 47 pattern of random runs in colours 1..5 at f = 3 (a map of 141
  // rows, not a whole number of bands), a 1-bit picture (or 8-bit for the
  // 8-bit smooth map), three methods, a solid colour, labels and crosses.
  void Prepare(bool smooth, bool eightBit)
  {
    std::mt19937 random(74);
    const int pw = 53, ph = 47, f = 3;
    auto pattern = std::make_unique<CTiledImage>();
    pattern->Create(pw, ph, 8, 0xFFFFFF);
    std::vector<BYTE> line(pw);
    for (int y = 0; y < ph; ++y)
    {
      for (int x = 0; x < pw;)
      {
        const int len = 1 + static_cast<int>(random() % 9);
        const BYTE colour = static_cast<BYTE>(1 + random() % 5);
        // The last run is cut at the row's end: x = 50 with len = 9 stops at 53. This loop moves x
        // on, which is why the outer one has no step.
        for (const int end = std::min(pw, x + len); x < end; ++x)
          line[x] = colour;
      }
      pattern->WriteRow(line.data(), y);
    }
    m_dlg.m_pPattern = std::move(pattern);
    m_dlg.m_nPatternWidth = pw;
    m_dlg.m_nPatternHeight = ph;
    m_dlg.m_nPatternDpi = 200;
    m_dlg.m_nFactor = f;
    m_dlg.m_nMapWidth = pw * f;
    m_dlg.m_nMapHeight = ph * f;

    const int w = 61, h = 43;
    m_dlg.m_nPictureWidth = w;
    m_dlg.m_nPictureHeight = h;
    m_dlg.m_nPictureDpi = 600;
    m_dlg.m_nPictureBits = eightBit ? 8 : 1;
    // Rows are packed without further padding: 61 pixels take (61 + 7) / 8 = 8 bytes at 1 bit and
    // 61 bytes at 8 bits.
    m_dlg.m_nPictureStride = eightBit ? w : (w + 7) / 8;
    m_dlg.m_picture.resize(static_cast<std::size_t>(m_dlg.m_nPictureStride) * h);
    for (BYTE& b : m_dlg.m_picture)
      b = static_cast<BYTE>(random());
    m_dlg.m_b8BitOutput = eightBit;
    m_dlg.m_bSmooth = smooth;
    m_dlg.m_bRepeat = TRUE;
    // Prepare runs three times on one dialog in the first test, and Insert refuses a colour
    // already listed.
    m_dlg.m_list.Clear();
    m_dlg.m_list.Insert({1, smooth ? 45.0 : 30.0, 5, -7, 3, 2});
    m_dlg.m_list.Insert({2, smooth ? 90.0 : 123.4, 100, 40, -2, 9});
    m_dlg.m_list.Insert({3, smooth ? 315.0 : -61.0, -30, 2, 0, 0});
    m_dlg.SetSolidColorText("4");
    if (eightBit)
    {
      m_dlg.m_nOutWidth = m_dlg.m_nMapWidth;
      m_dlg.m_nOutHeight = m_dlg.m_nMapHeight;
      return;
    }
    CPaintContext& pc = g_paintContext;
    const TIEBITMAP cross = FilledA5(20, 20);
    pc.m_pCrossBits = std::make_unique<BYTE[]>(cross.bits.size());
    std::copy(cross.bits.begin(), cross.bits.end(), pc.m_pCrossBits.get());
    pc.m_nCrossWidth = pc.m_nCrossHeight = 20;
    m_dlg.m_bCross = TRUE;
    m_dlg.m_labels[TIE_LABEL_HINT].bPresent = true;
    m_dlg.m_labels[TIE_LABEL_HINT].source = FilledA5(30, 90);
    m_dlg.LayoutMarks();
  }
  // The map file written on the given threads.
  std::string Write(int threads)
  {
    m_dlg.m_nThreads = threads;
    m_dlg.m_bSmooth ? m_dlg.WriteSmoothMapFile() : m_dlg.WriteMapFile();
    m_dlg.m_mapFile.Close();
    return ReadAll(m_dlg.m_strDestFile);
  }

  CToolBench m_bench;
  CTieArrangeDlg m_dlg;
};

TEST_F(TieMapThreadsTest, TheSameMapOnAnyNumberOfThreads)
{
  struct
  {
    bool smooth, eightBit;
  } const kinds[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& kind : kinds)
  {
    SCOPED_TRACE(testing::Message() << "smooth " << kind.smooth << " 8-bit " << kind.eightBit);
    Prepare(kind.smooth, kind.eightBit);
    m_dlg.m_strDestFile = m_bench.Folder() + "/map.tif";
    CStepWatch watch(0);
    const std::string one = Write(1);
    // Two empty files would compare equal, so the reference has to hold something first.
    ASSERT_GT(one.size(), 1000u);
    for (const int threads : {2, 3, 8})
    {
      // Only the step count starts again for each write; m_nForeign gathers over all four writes
      // and is checked after them.
      watch.m_nSteps = 0;
      EXPECT_EQ(Write(threads), one) << threads << " threads";
      EXPECT_EQ(watch.m_nSteps, m_dlg.m_nOutHeight) << "every row stepped once";
    }
    EXPECT_EQ(watch.m_nForeign, 0) << "only the calling thread steps the progress";
  }
}

TEST_F(TieMapThreadsTest, EscAtAnyRowStopsEveryThread)
{
  Prepare(false, false);
  m_dlg.m_strDestFile = m_bench.Folder() + "/map.tif";
  for (const int escAt : {1, 16, 17, 100, m_dlg.m_nOutHeight})
  {
    SCOPED_TRACE(escAt);
    CStepWatch watch(escAt);
    m_dlg.m_nThreads = 4;
    int thrown = 0;
    try
    {
      m_dlg.WriteMapFile();
    }
    catch (int id)
    {
      thrown = id;
    }
    // The throw can leave the file open, and the next pass writes to the same path.
    m_dlg.m_mapFile.Close();
    EXPECT_EQ(thrown, IDS_USER_BREAK);
    EXPECT_EQ(watch.m_nSteps, escAt) << "no row written after Esc";
  }
}

} // namespace
