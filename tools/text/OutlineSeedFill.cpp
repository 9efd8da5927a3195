// A span fill: each entry of the stack names a run just painted in a row and
// the row next to it to scan, over the run's columns widened by one on each
// side so that diagonal neighbours join. Painted pixels no longer hold the old
// value, so every pixel is painted once.
#include "tools/text/OutlineSeedFill.h"

#include "imaging/TiledImage.h"
#include "imaging/AppState.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/VecFile.h"

#include <algorithm>
#include <vector>

namespace {

struct ROWIO
{
  COutlineEngine& engine;
  int imageWidth, left, width;
  std::vector<BYTE> pixels, marks;
  int row = -1;

  int Offset(int y) const { return OUTLINE_PIXEL_OFFSET + y * imageWidth + left; }
  void Read(int y)
  {
    row = y;
    engine.ImageRead(0, Offset(y), pixels.data(), width);
    engine.m_marks.ReadRowAt(imageWidth, Offset(y), marks.data(), width);
  }
  void Write()
  {
    engine.ImageWrite(0, Offset(row), pixels.data(), width);
    engine.m_marks.WriteRowAt(imageWidth, Offset(row), marks.data(), width);
  }
  int Value(int i) const { return pixels[std::size_t(i)] | ((marks[std::size_t(i)] & OUTLINE_MARK_BIT) << 8); }
  void Paint(int i, int value)
  {
    pixels[std::size_t(i)] = static_cast<BYTE>(value & 0xFF);
    marks[std::size_t(i)] = static_cast<BYTE>((value >> 8) & 1);
  }
};

struct SPAN
{
  int y, from, to; // row to scan, columns of the run painted next to it (rectangle-relative)
};

} // namespace

int SeedFillValue(COutlineEngine& engine, int x, int y, int* left, int* top, int* right, int* bottom, int newValue,
                  int* oldIndex)
{
  const CTiledImage* layer = engine.m_pImage;
  if (!layer || *right <= *left || *bottom <= *top || *left < 0 || *top < 0 || *right > layer->m_nWidth ||
      *bottom > layer->m_nHeight || x < *left || x >= *right || y < *top || y >= *bottom)
    return 0;
  const int w = *right - *left;
  ROWIO io{engine, layer->m_nWidth, *left, w, {}, {}};
  try
  {
    io.pixels.resize(std::size_t(w));
    io.marks.resize(std::size_t(w));
  }
  catch (const std::bad_alloc&)
  {
    engine.Message(OUTLINE_MSG_NO_MEMORY);
    return 0;
  }
  io.Read(y);
  const int old = io.Value(x - *left);
  int boxL = x - *left, boxR = boxL, boxT = y, boxB = y;
  if (old != newValue)
  {
    std::vector<SPAN> stack;
    auto paintRun = [&](int at) {
      int l = at, r = at;
      while (l > 0 && io.Value(l - 1) == old)
        --l;
      while (r + 1 < w && io.Value(r + 1) == old)
        ++r;
      for (int i = l; i <= r; ++i)
        io.Paint(i, newValue);
      boxL = std::min(boxL, l), boxR = std::max(boxR, r);
      boxT = std::min(boxT, io.row), boxB = std::max(boxB, io.row);
      if (io.row > *top)
        stack.push_back({io.row - 1, l, r});
      if (io.row + 1 < *bottom)
        stack.push_back({io.row + 1, l, r});
      return r;
    };
    paintRun(x - *left);
    io.Write();
    while (!stack.empty())
    {
      const SPAN s = stack.back();
      stack.pop_back();
      io.Read(s.y);
      bool painted = false;
      for (int i = std::max(s.from - 1, 0); i <= std::min(s.to + 1, w - 1); ++i)
        if (io.Value(i) == old)
        {
          i = paintRun(i);
          painted = true;
        }
      if (painted)
        io.Write();
    }
  }
  *oldIndex = old & 0xFF;
  *right = *left + boxR + 1;
  *left += boxL;
  *top = boxT, *bottom = boxB + 1;
  return 1;
}

int SeedFillImage(COutlineEngine& engine, int x, int y, int* left, int* top, int* right, int* bottom, int* oldIndex)
{
  const CTiledImage* layer = engine.m_pImage;
  const int w = layer ? layer->m_nWidth : 0, h = layer ? layer->m_nHeight : 0;
  *left = 0, *top = 0, *right = w, *bottom = h;
  if (!SeedFillValue(engine, x, y, left, top, right, bottom, OUTLINE_MARKED_VALUE, oldIndex))
  {
    *left = 0, *top = 0, *right = w, *bottom = h;
    *oldIndex = -1;
    return 1;
  }
  *left = std::max(*left - 1, 0), *top = std::max(*top - 1, 0);
  *right = std::min(*right + 1, w), *bottom = std::min(*bottom + 1, h);
  return 1;
}

namespace {

int FinishGaps(COutlineEngine& engine, int left, int top, int right, int bottom)
{
  const CTiledImage* layer = engine.m_pImage;
  if (!layer || right <= left || bottom <= top)
    return 0;
  OUTLINECTX ctx;
  ctx.engine = &engine;
  BuildTracedTables(&ctx);
  const int w = right - left;
  ROWIO above{engine, layer->m_nWidth, left, w, {}, {}}, current = above, below = above;
  for (ROWIO* io : {&above, &current, &below})
    io->pixels.resize(std::size_t(w)), io->marks.resize(std::size_t(w));
  auto untraced = [&](int index) { return !ctx.traced[index]; };
  const int perUnit = std::max((bottom - top + 99) / 100, 1);
  engine.ProgressBegin(0, 100);
  engine.ProgressSetText("FINE");
  for (int y = top; y < bottom; ++y)
  {
    current.Read(y);
    for (int x = 0; x < w; ++x)
    {
      if (current.Value(x) != OUTLINE_MARKED_VALUE)
        continue;
      int end = x;
      while (end + 1 < w && current.Value(end + 1) == OUTLINE_MARKED_VALUE)
        ++end;
      int colour = -1;
      if (end + 1 < w && untraced(current.pixels[std::size_t(end + 1)]))
        colour = current.pixels[std::size_t(end + 1)];
      else if (x > 0 && untraced(current.pixels[std::size_t(x - 1)]))
        colour = current.pixels[std::size_t(x - 1)];
      else
      {
        if (y > top)
          above.Read(y - 1);
        if (y + 1 < bottom)
          below.Read(y + 1);
        for (int i = x; i <= end && colour < 0; ++i)
          for (const ROWIO* io : {y > top ? &above : nullptr, y + 1 < bottom ? &below : nullptr})
          {
            const int index = io ? io->pixels[std::size_t(i)] : 63;
            if (colour < 0 && index != 63 && untraced(index))
              colour = index;
          }
      }
      if (colour >= 0)
      {
        int l = left, t = top, r = right, b = bottom, former = 0;
        SeedFillValue(engine, left + x, y, &l, &t, &r, &b, colour, &former);
        current.Read(y);
      }
      x = end;
    }
    if ((y - top) % perUnit == 0)
      engine.ProgressStep((y - top) / perUnit);
  }
  engine.ProgressStep(-1);
  return 0;
}

} // namespace

int FinishRefillGaps(COutlineEngine& engine, int left, int top, int right, int bottom)
{
  CAppState& app = AppState();
  const BOOL regionValid = app.m_bRegionValid;
  app.m_bRegionValid = FALSE;
  int result;
  try
  {
    result = FinishGaps(engine, left, top, right, bottom);
  }
  catch (const std::bad_alloc&)
  {
    engine.ProgressStep(-1);
    engine.Message(OUTLINE_MSG_NO_MEMORY);
    result = -1;
  }
  app.m_bRegionValid = regionValid;
  return result;
}
