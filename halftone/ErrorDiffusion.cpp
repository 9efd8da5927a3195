#include "halftone/ErrorDiffusion.h"

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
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
using KernelTables = CErrorDiffusion::KernelTables;

struct Tables
{
  std::array<DIFFUSIONWEIGHTS, kLevels> weights;
  std::array<DWORD, kLevels> masks;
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
      const auto i = static_cast<std::size_t>(v);
      const int half = std::min(v, CErrorDiffusion::MAX_LEVEL - v);
      const Coefficients& c = kVariableCoefficients[half / 10];
      DIFFUSIONWEIGHTS& w = t.weights[i];
      w.nRight = Weight(c.nRight, c.nSum);
      w.nDownBack = Weight(c.nDownBack, c.nSum);
      w.nDown = 65535 - w.nRight - w.nDownBack;

      const MaskRange* range = &kMaskRanges[0];
      for (const MaskRange& r : kMaskRanges)
        if (half >= r.nFirst)
          range = &r;
      const DWORD mask = range->bOddOnly && half % 2 == 0 ? 0x0000FFFF : range->dwMask;
      t.masks[i] = mask;
    }
    return t;
  }();
  return tables;
}

// The errors a row passes from pixel to pixel: what the pixel before sent
// ahead, what the one before that sent two ahead (a pair split's second
// half), what the pixel before sends two ahead, and its share below.
struct RowCarry
{
  int nAheadBefore = 0;
  int nPairTwoBack = 0;
  int nPairOneBack = 0;
  int nDown = 0;
};

// The selector bytes as the kernels read them: 65,536 positions twice over
// (so a span of up to 65,536 pixels never wraps), then the same reversed.
constexpr std::ptrdiff_t kSelectorSpan = CErrorDiffusion::SELECTOR_USED;
constexpr std::ptrdiff_t kSelectorRun = 2 * kSelectorSpan;

// Columns x = from .. to (inclusive, to on the side of travel) of one row in
// direction D (+1 left to right). errors points at column 0 of the
// interleaved error rows: errors[2x + Cur] carries into the pixel,
// errors[2x + Next] is the row below. selector[x + at] is the pixel's selector
// byte; the tables are looked up by key(px[x]), the lean kernel's (Lean) or
// the chain kernel's.
//
// The error a pixel passes along its own row never goes through memory: the
// two pixels ahead are only ever reached by the two pixels before them, so
// their additions ride in registers and vanish at the row's end like errors
// pushed into the guard cells. Each cell of the next row receives exactly
// two shares, from the pixel above (down) and from the pixel after that one
// (down-back), so it is stored once, whole, when the second arrives: the row
// below needs no clearing.
//
// The pixels run in chunks. Each chunk's table indexes (value x 32 +
// selector byte, counted in 8-byte steps so that an entry's address is one
// scaled add) are made first in one pass of the chunk's columns, which the
// compiler vectorizes, so the serial loop starts each pixel with one load of
// its index.
template <int D, bool Gray, bool Lean, class Pixel, class Key>
void DiffuseSpan(Pixel* px, int from, int to, int* errors, const BYTE* selector, std::ptrdiff_t at,
                 const KernelTables& tables, Key key, RowCarry& carry)
{
  using Entry = std::conditional_t<Lean, CErrorDiffusion::CompactEntry, KernelEntry>;
  // 8-bit values reach index 16382 (in 8-byte steps); 16-bit levels (up to
  // 2550) need more.
  using Index = std::conditional_t<sizeof(Pixel) == 1, std::uint16_t, std::uint32_t>;
  constexpr int kChunk = 512;
  constexpr int kStepsPerEntry = sizeof(Entry) / 8;
  static_assert(sizeof(Entry) % 8 == 0);
  constexpr int kCur = D > 0 ? 1 : 0, kNext = 1 - kCur;
  constexpr int kDotLessThreshold = CErrorDiffusion::MAX_LEVEL - CErrorDiffusion::THRESHOLD;
  const auto* const table =
    reinterpret_cast<const unsigned char*>(Lean ? static_cast<const void*>(tables.compact.data()) : tables.entries.data());
  Index index[kChunk];
  int aheadBefore = carry.nAheadBefore, down = carry.nDown;
  // The pair shares of the two pixels before: each pixel adds the older one
  // and puts its own in its place, so two pixels in a row take them in turn
  // and the two never change registers.
  int olderPair = carry.nPairTwoBack, newerPair = carry.nPairOneBack;
  const int count = (to - from) * D + 1;
  for (int done = 0; done < count; done += kChunk)
  {
    const int n = std::min(kChunk, count - done);
    const int lo = D > 0 ? from + done : from - done - n + 1; // the chunk's leftmost column
    for (int i = 0; i < n; ++i)
      index[i] = static_cast<Index>((key(px[lo + i]) * 32 + selector[lo + i + at]) * kStepsPerEntry);
    // Column lo + i of the chunk.
    Pixel* const chunkPx = px + lo;
    int* const chunkErrors = errors + 2 * lo;
    const auto diffuse = [&](int i, int& pairTwoBack) {
      // Everything the pixel needs but its error comes by value and
      // selector byte from one look-up, with no branch on the selector,
      // which is random and would be mispredicted half the time.
      const Entry& k = *reinterpret_cast<const Entry*>(table + std::size_t{index[i]} * 8);
      int e, ahead, b;
      if constexpr (Lean)
      {
        // The chain runs through aheadBefore: an add, a compare and a
        // conditional move (the dot is random too), the product and its
        // shift.
        const int mulAhead = k.wAhead, mulDownBack = k.wDownBack;
        const int e0 = (chunkErrors[2 * i + kCur] + k.nLevel + pairTwoBack) + aheadBefore;
        const bool dot = e0 >= CErrorDiffusion::THRESHOLD;
        e = e0 - (dot ? CErrorDiffusion::MAX_LEVEL : 0);
        chunkPx[i] = static_cast<Pixel>((Gray ? 255 : 1) * dot);
        ahead = (e * mulAhead) >> 16;
        b = (e * mulDownBack) >> 16;
      }
      else
      {
        // The chain runs through aheadBefore and takes an add, the product
        // and its shift; everything else is added up first, and the dot is
        // not waited for. The product starts from t, the error less a dot's
        // worth, as if there were a dot; where there is none, the dot's
        // worth of the product (MAX_LEVEL x the multiplier, from the table)
        // is added back, picked by a mask made from the sign of
        // e - THRESHOLD while the product is under way. The errors stay within a few thousand, so
        // no product comes near 2^31.
        const int t = (chunkErrors[2 * i + kCur] + k.nLevelLessDot + pairTwoBack) + aheadBefore;
        const int noDot = (t + kDotLessThreshold) >> 31; // -1 or 0
        ahead = (t * k.nAhead + (noDot & k.nAheadDot)) >> 16;
        e = t + (noDot & CErrorDiffusion::MAX_LEVEL);
        chunkPx[i] = static_cast<Pixel>(Gray ? ~noDot : noDot + 1); // 255 or 1 for a dot
        b = (e * k.nDownBack) >> 16;
      }
      const int rest = e - ahead;
      chunkErrors[2 * (i - D) + kNext] = down + b;
      pairTwoBack = rest & k.nPair;
      down = rest - b - pairTwoBack; // 0 after a pair split, whose b is 0
      aheadBefore = ahead;
    };
    // Four pixels a turn, after the chunk's odd ones one at a time.
    int i = D > 0 ? 0 : n - 1;
    for (int single = n % 4; single > 0; --single)
    {
      diffuse(i, olderPair);
      std::swap(olderPair, newerPair);
      i += D;
    }
    for (const int end = D > 0 ? n : -1; i != end; i += 4 * D)
    {
      diffuse(i, olderPair);
      diffuse(i + D, newerPair);
      diffuse(i + 2 * D, olderPair);
      diffuse(i + 3 * D, newerPair);
    }
  }
  carry = {aheadBefore, olderPair, newerPair, down};
}

// How many objects are diffusing rows at the moment, program-wide, for the
// automatic choice of kernel. Its own cache line: every thread reads it once
// a row.
struct alignas(64) RunningCount
{
  std::atomic<int> nCount{0};
};
RunningCount g_running;

// The tables of HalftoneLevelRows, by level.
const KernelTables& LevelTables()
{
  static const KernelTables tables = [] {
    std::vector<int> levels(kLevels);
    for (int v = 0; v < kLevels; ++v)
      levels[static_cast<std::size_t>(v)] = v;
    KernelTables t;
    t.Build(kLevels, levels.data(), false);
    return t;
  }();
  return tables;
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

void CErrorDiffusion::KernelTables::Build(int values, const int* levelOf, bool gray)
{
  const Tables& t = GetTables();
  const auto count = static_cast<std::size_t>(values);
  entries.resize(count * 32);
  compact.resize(count * 32);
  for (std::size_t v = 0; v < count; ++v)
  {
    const auto level = static_cast<std::size_t>(levelOf[v]);
    const DIFFUSIONWEIGHTS& w = t.weights[level];
    for (std::size_t s = 0; s < 32; ++s)
    {
      // The pair split needs selector bits 3 or 4 and the bit numbered by
      // s in the level's mask. Its first half is a share of the error too:
      // e >> 1 is (e x 32768) >> 16. So both splits take one multiplier for
      // the share ahead, and the pair split sends nothing below.
      const bool pair = (s & 0x18) != 0 && ((t.masks[level] >> s) & 1u) != 0;
      KernelEntry& k = entries[v * 32 + s];
      k.nAhead = pair ? (gray ? PAIR_SPLIT_FACTOR : 32768) : w.nRight;
      k.nDownBack = pair ? 0 : w.nDownBack;
      k.nAheadDot = MAX_LEVEL * k.nAhead;
      k.nLevelLessDot = static_cast<short>(static_cast<int>(level) - MAX_LEVEL);
      k.nPair = static_cast<short>(pair ? -1 : 0);
      CompactEntry& l = compact[v * 32 + s];
      l.wAhead = static_cast<WORD>(k.nAhead);
      l.wDownBack = static_cast<WORD>(k.nDownBack);
      l.nLevel = static_cast<short>(level);
      l.nPair = static_cast<signed char>(k.nPair);
      l.byUnused = 0;
    }
  }
}

void CErrorDiffusion::SetLevelTable(const short* table)
{
  int levels[256];
  for (int i = 0; i < 256; ++i)
    levels[i] = table ? std::clamp<int>(table[i], 0, MAX_LEVEL) : i * 10;
  KernelTables byteTables;
  byteTables.Build(256, levels, false);
  std::copy(levels, levels + 256, m_aByteLevel);
  m_byteTables = std::move(byteTables);
  m_grayTables = KernelTables();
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

std::vector<BYTE> CErrorDiffusion::LayOutSelector(const std::vector<BYTE>& data)
{
  std::vector<BYTE> selector(static_cast<std::size_t>(2 * kSelectorRun));
  for (std::ptrdiff_t i = 0; i < kSelectorRun; ++i)
  {
    const BYTE s = data[static_cast<std::size_t>(i % kSelectorSpan)];
    selector[static_cast<std::size_t>(i)] = s;
    selector[static_cast<std::size_t>(2 * kSelectorRun - 1 - i)] = s;
  }
  return selector;
}

void CErrorDiffusion::ReadParameterFile()
{
  m_selector = LayOutSelector(LoadParameterFile());
}

void CErrorDiffusion::Init(int width, const short* table)
{
  const std::vector<BYTE> data = LoadParameterFile();
  width = std::max(width, 0);
  std::vector<int> errors;
  std::vector<BYTE> selector;
  try
  {
    errors.assign(2 * (static_cast<std::size_t>(width) + 4), 0);
    selector = LayOutSelector(data);
    // Last: it changes the object only once it cannot fail any more.
    SetLevelTable(table);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
  m_nWidth = width;
  m_errors = std::move(errors);
  m_selector = std::move(selector);
  m_nCarriedFrom = 0;
}

template <bool Gray, class Pixel, class Key>
void CErrorDiffusion::Diffuse(Pixel* buf, int stride, int rows, int start, const KernelTables& tables, Key key)
{
  if (m_errors.empty() || m_selector.size() < static_cast<std::size_t>(2 * kSelectorRun))
    return;
  start = std::clamp(start, 0, m_nWidth);
  int* errors = m_errors.data() + 4; // column 0 of the interleaved rows
  const BYTE* forward = m_selector.data();
  const BYTE* backward = m_selector.data() + kSelectorRun;
  // Counted while the rows run, so that objects on other threads see this
  // one at work.
  struct Running
  {
    Running() { g_running.nCount.fetch_add(1, std::memory_order_relaxed); }
    ~Running() { g_running.nCount.fetch_sub(1, std::memory_order_relaxed); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running;
  for (int r = 0; r < rows; ++r)
  {
    Pixel* px = buf + static_cast<std::ptrdiff_t>(r) * stride;
    m_nDirection = -m_nDirection;
    const bool right = m_nDirection > 0;
    // The row below is never cleared: every column from start on is stored
    // whole. Columns before a start that moved left hold errors of older
    // rows, which are dropped as the row above dropped them.
    if (start < m_nCarriedFrom)
      for (int x = start; x < m_nCarriedFrom; ++x)
        errors[2 * x + (right ? 1 : 0)] = 0;
    m_nCarriedFrom = start;

    const bool lean = m_kernel == Kernel::Lean ||
                      (m_kernel == Kernel::Auto && g_running.nCount.load(std::memory_order_relaxed) > 1);
    RowCarry carry;
    // Spans of at most 65,536 pixels, so that the selector bytes of a span
    // lie in one run of the laid-out selector.
    int done = 0;
    const int count = m_nWidth - start;
    while (done < count)
    {
      const int n = std::min<int>(count - done, static_cast<int>(kSelectorSpan));
      const std::ptrdiff_t pos = m_wSelector;
      if (right)
      {
        const int from = start + done;
        // Pixel x reads position pos + (x - from).
        const std::ptrdiff_t at = pos - from;
        if (lean)
          DiffuseSpan<1, Gray, true>(px, from, from + n - 1, errors, forward, at, tables, key, carry);
        else
          DiffuseSpan<1, Gray, false>(px, from, from + n - 1, errors, forward, at, tables, key, carry);
      }
      else
      {
        const int from = m_nWidth - 1 - done;
        // Pixel x reads position pos + (from - x); the reversed run holds
        // position p at kSelectorRun - 1 - p.
        const std::ptrdiff_t at = kSelectorRun - 1 - pos - from;
        if (lean)
          DiffuseSpan<-1, Gray, true>(px, from, from - n + 1, errors, backward, at, tables, key, carry);
        else
          DiffuseSpan<-1, Gray, false>(px, from, from - n + 1, errors, backward, at, tables, key, carry);
      }
      m_wSelector = static_cast<WORD>(pos + n);
      done += n;
    }
    // The last pixel's share below.
    if (count > 0)
      errors[right ? 2 * (m_nWidth - 1) : 2 * start + 1] = carry.nDown;
  }
}

void CErrorDiffusion::HalftoneRows(unsigned char* buf, int width, int stride, int rows, int start)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  Diffuse<false>(buf, stride, rows, start, m_byteTables, [](unsigned char v) { return unsigned{v}; });
}

void CErrorDiffusion::HalftoneLevelRows(unsigned short* buf, int width, int stride, int rows, int start)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  Diffuse<false>(buf, stride, rows, start, LevelTables(),
                 [](unsigned short v) { return static_cast<unsigned>(std::min<int>(v, MAX_LEVEL)); });
}

void CErrorDiffusion::HalftoneGrayRows(unsigned char* buf, int width, int rows)
{
  if (!buf || width != m_nWidth || rows < 1)
    return;
  if (m_grayTables.entries.empty())
    m_grayTables.Build(256, m_aByteLevel, true);
  Diffuse<true>(buf, width, rows, 0, m_grayTables, [](unsigned char v) { return unsigned{v}; });
}
