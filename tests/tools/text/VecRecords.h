#pragma once
// Test helpers of the outline engine: random layers of regions, a traced
// layer set up on a fresh engine, and a .VEC file read back record by record.
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineTrace.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// w x h pixels of colours 0..7 as text rows, most of them copied from the
// left or upper neighbour so that regions of several pixels form.
inline std::vector<std::string> RandomRows(std::mt19937& rng, int w, int h)
{
  std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '0'));
  std::uniform_int_distribution<int> colour(0, 7), pick(0, 9);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const int p = pick(rng);
      char c = static_cast<char>('0' + colour(rng));
      if (p < 4 && x > 0)
        c = rows[std::size_t(y)][std::size_t(x - 1)];
      else if (p < 8 && y > 0)
        c = rows[std::size_t(y - 1)][std::size_t(x)];
      rows[std::size_t(y)][std::size_t(x)] = c;
    }
  return rows;
}

struct VECRECORD
{
  int kind = 0, length = 0, end = 0, leftCode = 0, rightCode = 0;
  std::vector<int> values; // start point, then the steps
  std::size_t offset = 0;  // where the record starts in the file
};

struct VECFILEDATA
{
  std::vector<BYTE> bytes;
  int version = 0, records = 0, segments = 0, trailer = 0;
  std::vector<VECRECORD> list;
};

inline int VecInt(const std::vector<BYTE>& b, std::size_t at)
{
  return static_cast<int>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                          static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::vector<BYTE> ReadWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the records the way the engine writes them: a record holds
// ceil((length - 28) / step) steps, so that the border records' lengths 30
// and 38 hold one.
inline VECFILEDATA ReadVec(const std::string& path)
{
  VECFILEDATA f;
  f.bytes = ReadWholeFile(path);
  if (f.bytes.size() < 812)
    return f;
  f.version = f.bytes[4];
  f.records = VecInt(f.bytes, 24);
  f.segments = VecInt(f.bytes, 28);
  f.trailer = VecInt(f.bytes, f.bytes.size() - 4);
  const int step = f.version == 2 ? 16 : 8;
  std::size_t at = 808;
  while (at + 28 <= f.bytes.size() - 4)
  {
    VECRECORD r;
    r.offset = at;
    r.kind = VecInt(f.bytes, at);
    r.length = VecInt(f.bytes, at + 4);
    r.end = VecInt(f.bytes, at + 8);
    r.leftCode = VecInt(f.bytes, at + 12);
    r.rightCode = VecInt(f.bytes, at + 16);
    const int steps = (r.length - 28 + step - 1) / step;
    const std::size_t size = 28 + static_cast<std::size_t>(steps) * step;
    for (std::size_t k = 20; k < size && at + k + 4 <= f.bytes.size(); k += 4)
      r.values.push_back(VecInt(f.bytes, at + k));
    f.list.push_back(r);
    at += size;
  }
  return f;
}

// One trace of a layer with a fresh engine: the colour list given (word 0
// first), colour pair 0xC1FF, trailer 10000; the engine's messages kept.
struct OutlineTraceRun
{
  COutlineEngine engine;
  std::vector<int> colours{128};
  std::vector<int> messages;
  int result = 0;
  VECFILEDATA file;

  void Run(CTiledImage* layer, const std::string& path, double difference, int omissible, int specialCircle,
           int specialStep, int angle, double directionDifference, RECT rect)
  {
    engine.m_pImage = layer;
    engine.m_pColors = colours.data();
    engine.m_messageSink = [this](int id) { messages.push_back(id); };
    engine.m_marks.SetRect(rect.left, rect.top, rect.right, rect.bottom);
    result = TraceToVectorFile(engine, path.c_str(), difference, omissible, specialCircle, specialStep, angle,
                               directionDifference, OUTLINE_OUTSIDE_CODE, OUTLINE_OUTSIDE_CODE, rect.left, rect.top,
                               rect.right, rect.bottom, OUTLINE_NO_FREE_INDEX);
    file = ReadVec(path);
  }
};
