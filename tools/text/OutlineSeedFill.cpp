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

// One row of the rectangle in pixels and marks. Only the columns lo .. hi - 1
// are read from the layer, grown on demand, and only the painted columns are
// written back, so that a span costs its own length, not the row's.
struct ROWIO
{
  COutlineEngine& engine;
  int imageWidth, left, width;
  std::vector<BYTE> pixels, marks; // marks: the mark bit of each pixel
  int row = -1;
  int lo = 0, hi = 0;           // columns read
  int dirtyLo = 0, dirtyHi = 0; // columns painted

  std::int64_t Offset(int y) const { return OutlinePixelOffset(left, y, imageWidth); }
  void ReadColumns(int from, int to)
  {
    engine.ImageRead(0, Offset(row) + from, pixels.data() + from, to - from);
    engine.m_marks.ReadMarkBitsAt(imageWidth, Offset(row) + from, marks.data() + from, to - from);
  }
  // Row y with the columns from .. to - 1 read.
  void Read(int y, int from = 0, int to = -1)
  {
    row = y;
    lo = std::max(from, 0), hi = std::min(to < 0 ? width : to, width);
    dirtyLo = width, dirtyHi = 0;
    if (hi > lo)
      ReadColumns(lo, hi);
    else
      lo = hi = 0;
  }
  // Makes column i readable, reading at least as much again as is read.
  void Reach(int i)
  {
    if (i >= lo && i < hi)
      return;
    const int grow = std::max(hi - lo, 64);
    if (i < lo)
    {
      const int from = std::max(std::min(i, lo - grow), 0);
      ReadColumns(from, lo);
      lo = from;
    }
    else
    {
      const int to = std::min(std::max(i + 1, hi + grow), width);
      ReadColumns(hi, to);
      hi = to;
    }
  }
  // The painted pixels back to the layer (their marks are written already).
  void Write()
  {
    if (dirtyHi > dirtyLo)
      engine.ImageWrite(0, Offset(row) + dirtyLo, pixels.data() + dirtyLo, dirtyHi - dirtyLo);
  }
  int Value(int i) const { return pixels[std::size_t(i)] | marks[std::size_t(i)] << 8; }
  int ValueAt(int i)
  {
    Reach(i);
    return Value(i);
  }
  // Columns from .. to - 1 take the value; their marks are written at once,
  // whole bytes of the raster at a time.
  void Paint(int from, int to, int value)
  {
    const BYTE mark = static_cast<BYTE>((value >> 8) & 1);
    std::fill(pixels.begin() + from, pixels.begin() + to, static_cast<BYTE>(value & 0xFF));
    std::fill(marks.begin() + from, marks.begin() + to, mark);
    engine.m_marks.FillSpan(row, left + from, left + to, mark);
    dirtyLo = std::min(dirtyLo, from), dirtyHi = std::max(dirtyHi, to);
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
  io.Read(y, x - *left, x - *left + 1);
  const int old = io.Value(x - *left);
  int boxL = x - *left, boxR = boxL, boxT = y, boxB = y;
  if (old != newValue)
  {
    std::vector<SPAN> stack;
    auto paintRun = [&](int at) {
      int l = at, r = at;
      while (l > 0 && io.ValueAt(l - 1) == old)
        --l;
      while (r + 1 < w && io.ValueAt(r + 1) == old)
        ++r;
      io.Paint(l, r + 1, newValue);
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
      const int from = std::max(s.from - 1, 0), to = std::min(s.to + 1, w - 1);
      io.Read(s.y, from, to + 1);
      bool painted = false;
      for (int i = from; i <= to; ++i)
        if (io.ValueAt(i) == old)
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
