// The outline engine's work file, the selection stand-in colour and the
// refill's undo step.
#include "tools/text/WorkFile.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/TimedProgress.h"
#include "tools/text/OutlineEngine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

BOOL COutlineWorkFile::Create()
{
  Close();
  // mkstemps opens with O_CREAT | O_EXCL and mode 0600: a planted file or
  // link of the same name is never followed, and two instances never share.
  std::string name = GetTempFolder() + "out_temp-XXXXXX.udo";
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0)
    return FALSE;
  m_pFile = ::fdopen(fd, "w+b");
  if (!m_pFile)
  {
    ::close(fd);
    ::unlink(name.c_str());
    return FALSE;
  }
  m_strPath = name;
  return TRUE;
}

void COutlineWorkFile::Close()
{
  if (m_pFile)
    std::fclose(m_pFile);
  m_pFile = nullptr;
  if (!m_strPath.empty())
    ::unlink(m_strPath.c_str());
  m_strPath.clear();
}

namespace {

// The selection mask when a selection is present, with its rectangle.
CTiledImage* ActiveSelection(RECT* rect)
{
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return nullptr;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  if (!sel || !sel->m_pSelectionMask)
    return nullptr;
  *rect = sel->m_rcSelection;
  return sel->m_pSelectionMask;
}

// Mask rows of the rectangle: 0 selected; outside the mask unselected.
void ReadMaskRow(CTiledImage* mask, const RECT& sel, int left, int y, int count, BYTE* out)
{
  mask->GetRow(left - sel.left, y - sel.top, count, out, 255);
  // GetRow reads through the mask's repeat; a mask never repeats, but its
  // rows outside it must read as unselected.
  if (y < sel.top || y >= sel.top + mask->m_nHeight)
    std::fill(out, out + count, BYTE(255));
}

} // namespace

int SaveRectToUndoFile(COutlineEngine& engine, int left, int top, int right, int bottom, int margin,
                       COutlineWorkFile& file)
{
  RECT sel{};
  CTiledImage* mask = ActiveSelection(&sel);
  CTiledImage* image = engine.m_pImage;
  if (!mask || !image)
    return OUTLINE_NO_FREE_INDEX;
  const int gl = left - margin, gt = top - margin, gw = right - left + 2 * margin, gh = bottom - top + 2 * margin;
  FILE* f = file.Get();
  bool saved = f && std::fseek(f, 0, SEEK_SET) == 0;
  if (gw > 0 && gh > 0)
  {
    std::vector<BYTE> row(static_cast<std::size_t>(gw));
    CTimedProgressCtrl progress(gh, "Saveing...");
    for (int r = 0; r < gh && saved; ++r)
    {
      image->GetRow(gl, gt + r, gw, row.data(), 255);
      saved = std::fwrite(row.data(), 1, row.size(), f) == row.size();
      progress.Step(r + 1);
    }
  }
  // A short save would put garbage back into the layer at the restore: stop
  // before any pixel takes the stand-in colour.
  if (!saved || (f && std::fflush(f) != 0))
  {
    engine.Message(OUTLINE_MSG_DISK_OVERFLOW);
    return -1;
  }

  std::array<bool, 256> used{};
  const int w = right - left;
  if (w > 0 && bottom > top)
  {
    // Pixels outside the layer have no index and are not counted.
    const int x0 = std::max(left, 0), x1 = std::min(right, image->m_nWidth);
    std::vector<BYTE> row(static_cast<std::size_t>(std::max(1, x1 - x0)));
    CTimedProgressCtrl progress(bottom - top, "Finding...");
    for (int y = top; y < bottom; ++y)
    {
      if (y >= 0 && y < image->m_nHeight && x1 > x0)
      {
        image->ReadRowSpan(row.data(), y, x0, x1 - x0);
        for (int x = 0; x < x1 - x0; ++x)
          used[row[static_cast<std::size_t>(x)]] = true;
      }
      progress.Step(y - top + 1);
    }
  }
  int freeIndex = OUTLINE_NO_FREE_INDEX;
  for (int i = 255; i >= 0; --i)
    if (!used[static_cast<std::size_t>(i)])
    {
      freeIndex = i;
      break;
    }
  if (freeIndex == OUTLINE_NO_FREE_INDEX || w <= 0)
    return freeIndex;
  std::vector<BYTE> maskRow(static_cast<std::size_t>(w));
  for (int y = top; y < bottom; ++y)
  {
    ReadMaskRow(mask, sel, left, y, w, maskRow.data());
    for (int x = 0; x < w; ++x)
      if (maskRow[static_cast<std::size_t>(x)] != 0)
      {
        image->SetPixel(left + x, y, static_cast<DWORD>(freeIndex));
        engine.m_marks.SetAt(left + x, y, 0);
      }
  }
  return freeIndex;
}

int RestoreRectFromUndoFile(COutlineEngine& engine, int left, int top, int right, int bottom, int margin,
                            COutlineWorkFile& file)
{
  RECT sel{};
  CTiledImage* mask = ActiveSelection(&sel);
  CTiledImage* image = engine.m_pImage;
  int result = 0;
  if (mask && image)
  {
    const int w = right - left;
    if (w > 0)
    {
      std::vector<BYTE> maskRow(static_cast<std::size_t>(w));
      for (int y = top; y < bottom; ++y)
      {
        ReadMaskRow(mask, sel, left, y, w, maskRow.data());
        for (int x = 0; x < w; ++x)
          if (maskRow[static_cast<std::size_t>(x)] != 0)
            engine.m_marks.SetAt(left + x, y, 0);
      }
    }
    const int gl = left - margin, gt = top - margin, gw = w + 2 * margin, gh = bottom - top + 2 * margin;
    FILE* f = file.Get();
    if (gw > 0 && gh > 0)
    {
      std::vector<BYTE> row(static_cast<std::size_t>(gw));
      CTimedProgressCtrl progress(gh, "Restoring...");
      bool ok = f && std::fseek(f, 0, SEEK_SET) == 0;
      for (int r = 0; r < gh && ok; ++r)
      {
        // A row the file does not hold whole is never written.
        ok = std::fread(row.data(), 1, row.size(), f) == row.size();
        if (ok)
          image->PutRow(gl, gt + r, gw, row.data());
        progress.Step(r + 1);
      }
      if (!ok)
      {
        engine.Message(OUTLINE_MSG_DATA_ERROR);
        result = -1;
      }
    }
  }
  file.Close();
  return result;
}

void SaveRefillUndo(COutlineEngine& engine, int /*flag*/, int colour, int left, int top, int right, int bottom)
{
  CTiledImage* image = engine.m_pImage;
  if (!image)
    return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image->m_nWidth);
  bottom = std::min(bottom, image->m_nHeight);
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SavePalette();
  const int count = right - left;
  if (count > 0 && bottom > top)
  {
    // The undo ring copies what the layer holds: show it the rectangle with
    // the marked pixels in colour, save it as one record, then put the
    // changed rows back.
    std::vector<std::pair<int, std::vector<BYTE>>> kept;
    std::vector<BYTE> row(static_cast<std::size_t>(count));
    for (int y = top; y < bottom; ++y)
    {
      image->GetRow(left, y, count, row.data(), 255);
      std::vector<BYTE> work = row;
      bool changed = false;
      for (int x = left; x < right; ++x)
      {
        BYTE mark = 0;
        BYTE& px = work[static_cast<std::size_t>(x - left)];
        if (px == (OUTLINE_MARKED_VALUE & 0xFF) && engine.m_marks.GetAt(x, y, &mark) && (mark & OUTLINE_MARK_BIT))
        {
          px = static_cast<BYTE>(colour);
          changed = true;
        }
      }
      if (changed)
      {
        kept.emplace_back(y, row);
        image->PutRow(left, y, count, work.data());
      }
    }
    undo.SaveRectLTRB(left, top, right, bottom);
    for (auto& [y, original] : kept)
      image->PutRow(left, y, count, original.data());
  }
  undo.EndStep();
}
