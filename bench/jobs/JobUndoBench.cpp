// One undo step of a 500-image job: a move bracketed by RecordBefore and
// RecordAfter, and the undo and redo of it, against a plain copy of every
// record of the job (what any history that copies the layout must at least
// do once). Reports the ratio to that copy and the bytes a step keeps.
#include "bench/ReferenceTiming.h"
#include "jobs/JobLayout.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int RECORDS = 500;

std::unique_ptr<CJobLayout> MakeJob()
{
  auto layout = std::make_unique<CJobLayout>(JOBSETTINGS(), 14);
  SharedName name = std::make_shared<std::string>("/jobs/image.tif");
  for (int i = 0; i < RECORDS; ++i)
  {
    auto* p = new CPlacedImage;
    p->m_pszFileName = name;
    p->m_dWidth = p->m_dBaseWidth = 10;
    p->m_dHeight = p->m_dBaseHeight = 8;
    p->m_dX = 1 + (i % 15) * 10.5;
    p->m_dY = (i / 15) * 8.5;
    p->m_nSrcRight = p->m_nImageRight = 999;
    p->m_nSrcBottom = p->m_nImageBottom = 799;
    p->m_nGroup = i % 7 == 0 ? 1 + i / 70 : 0;
    layout->UpdateViewRect(p);
    layout->PushImage(p);
  }
  return layout;
}

// The reference: every record copied once.
std::size_t CopyAll(const CJobLayout& layout)
{
  std::vector<CPlacedImage> copy;
  copy.reserve(RECORDS);
  for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
    copy.push_back(*v);
  benchmark::DoNotOptimize(copy.data());
  return copy.size();
}

void BM_MoveStep(benchmark::State& state)
{
  auto layout = MakeJob();
  layout->m_pSelImage = layout->m_pImages->m_pNext;
  int i = 0;
  RunAgainstReference(
    state,
    [&] {
      layout->SetSelImagePosition(1 + (++i % 100), 500);
      return true;
    },
    [&] { CopyAll(*layout); });
  const CJobUndoEntry& entry = layout->m_undo.Entry(layout->m_undo.m_nCount - 1);
  state.counters["states_kept"] =
    static_cast<double>(entry.m_pBefore.m_aStates.size() + entry.m_pAfter.m_aStates.size());
  state.counters["bytes_kept"] = static_cast<double>(
    (entry.m_pBefore.m_aStates.size() + entry.m_pAfter.m_aStates.size()) * sizeof(CPlacedImageState) +
    (entry.m_pBefore.m_aImages.size() + entry.m_pAfter.m_aImages.size()) * sizeof(std::uint64_t));
}
BENCHMARK(BM_MoveStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State& state)
{
  auto layout = MakeJob();
  layout->m_pSelImage = layout->m_pImages;
  layout->SetSelImagePosition(100, 500);
  RunAgainstReference(
    state,
    [&] {
      layout->OnUndo();
      layout->OnRedo();
      return true;
    },
    [&] { CopyAll(*layout); });
}
BENCHMARK(BM_UndoRedo)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
