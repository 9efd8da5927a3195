// Fuzz target: the outline engine's restore of a selection's rows from its
// work file (RestoreRectFromUndoFile) over a 24 x 16 layer.
//
// Input: 6 bytes, then the work file. Bytes 0-3 place the rectangle (left
// and top -8..23, width and height 0..31, so that it crosses every edge of
// the layer), byte 4 the margin (0..7), byte 5 the selection mask's seed.
// On any file:
//  - rows the file holds whole are written to the layer as they stand
//    (clipped to it); the rows after the first short one are not written;
//  - a short file reports "Data error" once and the call answers -1;
//  - the work file is closed and removed.
#include "fuzz/FuzzSupport.h"

#include "imaging/AppState.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/WorkFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

constexpr int kWidth = 24, kHeight = 16;

class CFuzzSelection : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  SELECTIONSTATE m_state;
};

} // namespace

ORVO_FUZZ_TARGET(work_file_restore)
{
  if (size < 6 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static CAppState app;
  static CFuzzSelection selection;
  SetAppState(&app);
  app.m_pSelectionSource = &selection;
  app.m_bRegionValid = TRUE;

  const int left = data[0] % 32 - 8, top = data[1] % 32 - 8;
  const int right = left + data[2] % 32, bottom = top + data[3] % 32;
  const int margin = data[4] % 8;
  CTiledImage layer;
  layer.Create(kWidth, kHeight, 8, 7);
  // The selection covers the rectangle; every third pixel after the seed is unselected.
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(std::max(1, right - left), std::max(1, bottom - top), 8, 0);
  for (int y = 0; y < mask->m_nHeight; ++y)
    for (int x = 0; x < mask->m_nWidth; ++x)
      if ((x + y * 7 + data[5]) % 3 == 0)
        mask->SetPixelRaw(255, x, y);
  selection.m_state.m_rcSelection = RECT{left, top, right, bottom};
  selection.m_state.m_pSelectionMask = mask.get();

  COutlineEngine engine;
  engine.m_pImage = &layer;
  engine.m_marks.SetRect(0, 0, kWidth, kHeight);
  int messages = 0, dataErrors = 0;
  engine.m_messageSink = [&](int id) { ++messages, dataErrors += id == OUTLINE_MSG_DATA_ERROR; };

  COutlineWorkFile file;
  Check(file.Create(), "no work file");
  const std::string path = file.Path();
  const std::uint8_t* rows = data + 6;
  const std::size_t bytes = size - 6;
  Check(std::fwrite(rows, 1, bytes, file.Get()) == bytes, "work file not written");
  const int result = RestoreRectFromUndoFile(engine, left, top, right, bottom, margin, file);
  Check(file.Get() == nullptr && !std::filesystem::exists(path), "work file left behind");

  const int gl = left - margin, gt = top - margin, gw = right - left + 2 * margin, gh = bottom - top + 2 * margin;
  const std::size_t whole = gw > 0 ? bytes / static_cast<std::size_t>(gw) : 0;
  const bool shortFile = gw > 0 && gh > 0 && whole < static_cast<std::size_t>(gh);
  Check(result == (shortFile ? -1 : 0), "the result does not tell a short file");
  Check(dataErrors == (shortFile ? 1 : 0) && messages == dataErrors, "messages of the restore");
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
    {
      DWORD v = 0;
      layer.GetPixelRaw(&v, x, y);
      const int r = y - gt, k = x - gl;
      BYTE expected = 7;
      if (gw > 0 && r >= 0 && r < gh && k >= 0 && k < gw && static_cast<std::size_t>(r) < whole)
        expected = rows[static_cast<std::size_t>(r) * gw + k];
      Check(v == expected, "a pixel the file did not hold whole was written, or one it held was not");
    }
  selection.m_state.m_pSelectionMask = nullptr;
  SetAppState(nullptr);
  return 0;
}
