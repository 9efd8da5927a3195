#include "halftone/ErrorDiffusion.h"

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr int kLevels = CErrorDiffusion::MAX_LEVEL + 1;

// Ostromoukhov's variable coefficients, from V. Ostromoukhov, "A Simple and
// Efficient Error-Diffusion Algorithm", SIGGRAPH 2001: for input levels 0 to
// 127 of 255 (the upper half mirrors them) the weights right, down-back and
// down as integers over their sum.
struct Coefficients
{
  short nRight, nDownBack, nDown, nSum;
};
constexpr Coefficients kVariableCoefficients[128] = {
  {13, 0, 5, 18},       {13, 0, 5, 18},       {21, 0, 10, 31},      {7, 0, 4, 11},        {8, 0, 5, 13},
  {47, 3, 28, 78},      {23, 3, 13, 39},      {15, 3, 8, 26},       {22, 6, 11, 39},      {43, 15, 20, 78},
  {7, 3, 3, 13},        {501, 224, 211, 936}, {249, 116, 103, 468}, {165, 80, 67, 312},   {123, 62, 49, 234},
  {489, 256, 191, 936}, {81, 44, 31, 156},    {483, 272, 181, 936}, {60, 35, 22, 117},    {53, 32, 19, 104},
  {237, 148, 83, 468},  {471, 304, 161, 936}, {3, 2, 1, 6},         {459, 304, 161, 924}, {38, 25, 14, 77},
  {453, 296, 175, 924}, {225, 146, 91, 462},  {149, 96, 63, 308},   {111, 71, 49, 231},   {63, 40, 29, 132},
  {73, 46, 35, 154},    {435, 272, 217, 924}, {108, 67, 56, 231},   {13, 8, 7, 28},       {213, 130, 119, 462},
  {423, 256, 245, 924}, {5, 3, 3, 11},        {281, 173, 162, 616}, {141, 89, 78, 308},   {283, 183, 150, 616},
  {71, 47, 36, 154},    {285, 193, 138, 616}, {13, 9, 6, 28},       {41, 29, 18, 88},     {36, 26, 15, 77},
  {289, 213, 114, 616}, {145, 109, 54, 308},  {291, 223, 102, 616}, {73, 57, 24, 154},    {293, 233, 90, 616},
  {21, 17, 6, 44},      {295, 243, 78, 616},  {37, 31, 9, 77},      {27, 23, 6, 56},      {149, 129, 30, 308},
  {299, 263, 54, 616},  {75, 67, 12, 154},    {43, 39, 6, 88},      {151, 139, 18, 308},  {303, 283, 30, 616},
  {38, 36, 3, 77},      {305, 293, 18, 616},  {153, 149, 6, 308},   {307, 303, 6, 616},   {1, 1, 0, 2},
  {101, 105, 2, 208},   {49, 53, 2, 104},     {95, 107, 6, 208},    {23, 27, 2, 52},      {89, 109, 10, 208},
  {43, 55, 6, 104},     {83, 111, 14, 208},   {5, 7, 1, 13},        {172, 181, 37, 390},  {97, 76, 22, 195},
  {72, 41, 17, 130},    {119, 47, 29, 195},   {4, 1, 1, 6},         {4, 1, 1, 6},         {4, 1, 1, 6},
  {4, 1, 1, 6},         {4, 1, 1, 6},         {4, 1, 1, 6},         {4, 1, 1, 6},         {4, 1, 1, 6},
  {4, 1, 1, 6},         {65, 18, 17, 100},    {95, 29, 26, 150},    {185, 62, 53, 300},   {30, 11, 9, 50},
  {35, 14, 11, 60},     {85, 37, 28, 150},    {55, 26, 19, 100},    {80, 41, 29, 150},    {155, 86, 59, 300},
  {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},
  {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},
  {5, 3, 2, 10},        {5, 3, 2, 10},        {5, 3, 2, 10},        {305, 176, 119, 600}, {155, 86, 59, 300},
  {105, 56, 39, 200},   {80, 41, 29, 150},    {65, 32, 23, 120},    {55, 26, 19, 100},    {335, 152, 113, 600},
  {85, 37, 28, 150},    {115, 48, 37, 200},   {35, 14, 11, 60},     {355, 136, 109, 600}, {30, 11, 9, 50},
  {365, 128, 107, 600}, {185, 62, 53, 300},   {25, 8, 7, 40},       {95, 29, 26, 150},    {385, 112, 103, 600},
  {65, 18, 17, 100},    {395, 104, 101, 600}, {4, 1, 1, 6},
};

// Pair-split masks of levels 0..1275 (the upper half mirrors them): from the
// first level of a range on; "odd" ranges give the mask to odd levels only,
// even levels keep the plain 0x0000FFFF.
struct MaskRange
{
  int nFirst;
  DWORD dwMask;
  bool bOddOnly;
};
constexpr MaskRange kMaskRanges[] = {
  {0, 0x0000FFFF, false},   {401, 0x01010100, true},  {461, 0x02082080, true},  {511, 0x04210820, true},
  {561, 0x04442210, true},  {601, 0x11111110, true},  {641, 0x09224488, true},  {671, 0x12492248, true},
  {701, 0x15249248, true},  {731, 0x15252524, true},  {761, 0x2A94A528, true},  {791, 0x2AA54AA4, true},
  {801, 0x2AA54AA4, false}, {820, 0x2AAAA554, false}, {850, 0x55555554, false}, {880, 0x3AAAB554, false},
  {910, 0x3AB55AB4, false}, {940, 0x3AD6B5AC, false}, {970, 0x3B5B5B5A, false}, {1000, 0x3B6DB6DA, false},
  {1030, 0x7B6DBB6C, false}, {1060, 0x7BB76EDC, false}, {1090, 0x7BBBBBBA, false}, {1120, 0x7DEEF77A, false},
  {1150, 0x7EF7BEF6, false}, {1170, 0x7F7DFBEE, false}, {1190, 0x7FBFBFBE, false}, {1210, 0x7FF7FEFE, false},
  {1230, 0x7FFFBFFE, false}, {1250, 0x7FFFFFFE, false}, {1270, 0x7FFFFFFF, false},
};

using KernelEntry = CErrorDiffusion::KernelEntry;

struct Tables
{
  std::array<DIFFUSIONWEIGHTS, kLevels> weights;
  std::array<DWORD, kLevels> masks;
  // The pair split needs selector bits 3 or 4, that is s & 31 of 8 or more,
  // so the masks the kernels test have bits 0..7 cleared.
  std::array<KernelEntry, kLevels> entries;
};

// The weight of a coefficient: its share of the sum, as the tables have
// always held it, to six decimals, times 65535 and truncated. (The exact
// share would differ by one where 65535 x share is a whole number, as in
// the 3, 2, 1 row: 21845 instead of 21844.)
int Weight(int part, int sum)
{
  const double share = std::round(static_cast<double>(part) / sum * 1e6) / 1e6;
  return static_cast<int>(share * 65535.0);
}

const Tables& GetTables()
{
  static const Tables tables = [] {
    Tables t{};
    for (int v = 0; v < kLevels; ++v)
    {
      const int half = std::min(v, CErrorDiffusion::MAX_LEVEL - v);
      const Coefficients& c = kVariableCoefficients[half / 10];
      DIFFUSIONWEIGHTS& w = t.weights[static_cast<std::size_t>(v)];
      w.nRight = Weight(c.nRight, c.nSum);
      w.nDownBack = Weight(c.nDownBack, c.nSum);
      w.nDown = 65535 - w.nRight - w.nDownBack;

      const MaskRange* range = &kMaskRanges[0];
      for (const MaskRange& r : kMaskRanges)
        if (half >= r.nFirst)
          range = &r;
      const DWORD mask = range->bOddOnly && half % 2 == 0 ? 0x0000FFFF : range->dwMask;
      t.masks[static_cast<std::size_t>(v)] = mask;
      t.entries[static_cast<std::size_t>(v)] = {v, w.nRight, w.nDownBack, mask & ~DWORD{0xFF},
                                                 {32768 - w.nRight, CErrorDiffusion::PAIR_SPLIT_FACTOR - w.nRight}};
    }
    return t;
  }();
  return tables;
}

// One row in direction D (+1 left to right). cur and next point at column 0
// of their rows, which have two guard cells on either side; next is all 0.
//
// The error a pixel passes along its own row never goes through memory: the
// two pixels ahead are only ever reached by the two pixels before them, so
// their additions ride in registers and vanish at the row's end like errors
// pushed into the guard cells. Each cell of the next
// row receives exactly two shares, from the pixel above (down) and from the
// pixel after that one (down-back), so it is stored once, whole, when the
// second arrives.
template <int D, bool Gray, class Pixel, class Entry>
void DiffuseRow(Pixel* px, int start, int width, const int* cur, int* next, const BYTE* selector, WORD& position,
                Entry entry)
{
  constexpr int kDot = Gray ? 255 : 1;
  WORD pos = position;
  // What the pixel before sent ahead, what the one before that sent two
  // ahead (a pair split's second half), what the pixel before sends two
  // ahead, and its share below.
  int aheadBefore = 0, pairTwoBack = 0, pairOneBack = 0, down = 0;
  const int first = D > 0 ? start : width - 1;
  const int end = D > 0 ? width : start - 1;
  int x = first;
  for (; x != end; x += D)
  {
    const KernelEntry& k = entry(px[x]);
    // A mask of all ones or zeros, so that the compiler keeps the selections
    // free of branches: the selector is random, a branch on it would be
    // mispredicted half the time.
    const int pair = -static_cast<int>((k.dwSplitMask >> selector[pos++]) & 1u);
    // The pair split's half is a share of the error too: e >> 1 is
    // (e x 32768) >> 16. So both splits take one multiplier for the share
    // ahead, chosen before the error is known.
    const int mulAhead = k.nRight + (k.anPairDelta[Gray] & pair);
    const int mulDownBack = k.nDownBack - (k.nDownBack & pair);
    // The chain from pixel to pixel runs through aheadBefore: everything
    // else is added up first, so the chain takes one add here.
    const int e0 = (cur[x] + k.nLevel + pairTwoBack) + aheadBefore;
    // All ones for a dot; a subtraction and a shift are as short as the
    // product below, so the dot never holds up the chain.
    const int isDot = (CErrorDiffusion::THRESHOLD - 1 - e0) >> 31;
    px[x] = static_cast<Pixel>(kDot & isDot);
    const int e = e0 - (CErrorDiffusion::MAX_LEVEL & isDot);
    // (e x mulAhead) >> 16, with the product started before the dot is
    // decided.
    const int ahead = (e0 * mulAhead - ((CErrorDiffusion::MAX_LEVEL * mulAhead) & isDot)) >> 16;
    const int b = (e * mulDownBack) >> 16;
    const int rest = e - ahead;
    next[x - D] = down + b;
    pairTwoBack = pairOneBack;
    pairOneBack = rest & pair;
    down = rest - b - pairOneBack; // 0 after a pair split, whose b is 0
    aheadBefore = ahead;
  }
  if (x != first)
    next[x - D] = down;
  position = pos;
}

} // namespace

const DIFFUSIONWEIGHTS& GetDiffusionWeights(int level)
{
  return GetTables().weights[static_cast<std::size_t>(std::clamp(level, 0, CErrorDiffusion::MAX_LEVEL))];
}

DWORD GetPairSplitMask(int level)
{
  return GetTables().masks[static_cast<std::size_t>(std::clamp(level, 0, CErrorDiffusion::MAX_LEVEL))];
}

CErrorDiffusion::CErrorDiffusion()
{
  SetLevelTable(nullptr);
}

void CErrorDiffusion::SetLevelTable(const short* table)
{
  const KernelEntry* entries = GetTables().entries.data();
  for (int i = 0; i < 256; ++i)
    m_aByteEntry[i] = entries[table ? std::clamp<int>(table[i], 0, MAX_LEVEL) : i * 10];
}

std::vector<BYTE> CErrorDiffusion::LoadParameterFile() const
{
  const std::string path =
    m_strParameterFile.empty() ? GetProgramFolder() + PARAMETER_FILE : m_strParameterFile;
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead, &error))
    throw error;
  std::vector<BYTE> data(2 * static_cast<std::size_t>(PARAMETER_BLOCK), 0);
  UINT got = file.Read(data.data(), PARAMETER_BLOCK);
  if (got == PARAMETER_BLOCK)
    got += file.Read(data.data() + PARAMETER_BLOCK, PARAMETER_BLOCK);
  // The selector position reaches byte 65535: a shorter file cannot serve.
  if (got < static_cast<UINT>(SELECTOR_USED))
    ThrowFileException(CFileException::endOfFile, path);
  // Only the low five bits select; the kernels shift by the byte as it is.
  for (BYTE& b : data)
    b &= 31;
  return data;
}

void CErrorDiffusion::ReadParameterFile()
{
  m_selector = LoadParameterFile();
}

void CErrorDiffusion::Init(int width, const short* table)
{
  std::vector<BYTE> selector = LoadParameterFile();
  width = std::max(width, 0);
  std::vector<int> cur, next;
  try
  {
    cur.assign(static_cast<std::size_t>(width) + 4, 0);
    next.assign(static_cast<std::size_t>(width) + 4, 0);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
  m_nWidth = width;
  SetLevelTable(table);
  m_curRow = std::move(cur);
  m_nextRow = std::move(next);
  m_selector = std::move(selector);
}

template <class Pixel, class Entry>
void CErrorDiffusion::Diffuse(Pixel* buf, int stride, int rows, int start, bool gray, Entry entry)
{
  if (m_curRow.empty() || m_selector.size() < static_cast<std::size_t>(SELECTOR_USED))
    return;
  start = std::clamp(start, 0, m_nWidth);
  for (int r = 0; r < rows; ++r)
  {
    Pixel* px = buf + static_cast<std::ptrdiff_t>(r) * stride;
    int* cur = m_curRow.data() + 2;
    int* next = m_nextRow.data() + 2;
    const BYTE* sel = m_selector.data();
    m_nDirection = -m_nDirection;
    if (m_nDirection > 0)
    {
      if (gray)
        DiffuseRow<1, true>(px, start, m_nWidth, cur, next, sel, m_wSelector, entry);
      else
        DiffuseRow<1, false>(px, start, m_nWidth, cur, next, sel, m_wSelector, entry);
    }
    else
    {
      if (gray)
        DiffuseRow<-1, true>(px, start, m_nWidth, cur, next, sel, m_wSelector, entry);
      else
        DiffuseRow<-1, false>(px, start, m_nWidth, cur, next, sel, m_wSelector, entry);
    }
    std::swap(m_curRow, m_nextRow);
    std::fill(m_nextRow.begin(), m_nextRow.end(), 0);
  }
}

void CErrorDiffusion::HalftoneRows(unsigned char* buf, int width, int stride, int rows, int start)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  const KernelEntry* byValue = m_aByteEntry;
  Diffuse(buf, stride, rows, start, false, [byValue](unsigned char v) -> const KernelEntry& { return byValue[v]; });
}

void CErrorDiffusion::HalftoneLevelRows(unsigned short* buf, int width, int stride, int rows, int start)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  const KernelEntry* byLevel = GetTables().entries.data();
  Diffuse(buf, stride, rows, start, false,
          [byLevel](unsigned short v) -> const KernelEntry& { return byLevel[std::min<int>(v, MAX_LEVEL)]; });
}

void CErrorDiffusion::HalftoneGrayRows(unsigned char* buf, int width, int rows)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  const KernelEntry* byValue = m_aByteEntry;
  Diffuse(buf, width, rows, 0, true, [byValue](unsigned char v) -> const KernelEntry& { return byValue[v]; });
}
