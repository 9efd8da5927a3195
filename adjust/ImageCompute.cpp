#include "adjust/ImageCompute.h"

#include "adjust/IndexLookup.h"
#include "imaging/AppState.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const kMergeSource1Depth = "源1必须为8位或1位图象";
const char* const kMergeNoSource1Colors = "必须指定源1的颜色";
const char* const kMergeSource2NotSeparated = "源2必须为分色后的8位云纹图象";
const char* const kMergeSource2NotGrey = "源2必须为分色后的8位灰度图象";
const char* const kMergeTooManySets = "源2中最多只能存放20套色, 现有%0d套要存放";
const char* const kMergeWrongDestination = "结果只能存放到源2或新层";
const char* const kMergeAutoUnused = "色块和云纹合并时, 此按钮没有用, 合并时会自动查找";

std::string MergeNoFreeIndicesText()
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return "源2中没有足够的空闲颜色存放源1的颜色, 没有做任何改变";
  case LANGUAGE_CHINESE_TRADITIONAL: return "源2中沒有足夠的空閒顏色存放源1的顏色, 沒有做任何改變";
  default: return "Source 2 has too few free palette entries for the colours of source 1; nothing was changed.";
  }
}

namespace
{

COLORREF EntryColor(const RGBQUAD& q)
{
  return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
         (static_cast<COLORREF>(q.rgbBlue) << 16);
}

// A stored 24-bit pixel (blue, green, red) as 0x00BBGGRR.
COLORREF PixelColor(const BYTE* p)
{
  return static_cast<COLORREF>(p[2]) | (static_cast<COLORREF>(p[1]) << 8) | (static_cast<COLORREF>(p[0]) << 16);
}

// The colours a source's list chooses. Indexed sources look the index up in
// 256 flags; true-colour ones hash the colour into 1024 slots (a list holds
// at most 256 entries, so probes stay short).
class CChosenColors
{
public:
  CChosenColors(const std::vector<PICKEDCOLOR>& list, bool trueColor) : m_bAll(list.empty())
  {
    m_index.fill(0);
    m_keys.fill(kEmpty);
    for (const PICKEDCOLOR& c : list)
    {
      if (!trueColor)
      {
        m_index[c.nIndex & 0xFF] = 1;
        continue;
      }
      const std::uint32_t key = c.crColor & 0xFFFFFF;
      std::uint32_t slot = Slot(key);
      while (m_keys[slot] != kEmpty && m_keys[slot] != key)
        slot = (slot + 1) & (kSlots - 1);
      m_keys[slot] = key;
    }
  }
  bool Index(BYTE index) const { return m_bAll || m_index[index]; }
  bool Color(const BYTE* bgr) const
  {
    if (m_bAll)
      return true;
    const std::uint32_t key = PixelColor(bgr);
    for (std::uint32_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1))
    {
      if (m_keys[slot] == key)
        return true;
      if (m_keys[slot] == kEmpty)
        return false;
    }
  }
  // A pixel of a source with bpp bytes per pixel.
  bool Pixel(const BYTE* p, int bpp) const { return bpp == 3 ? Color(p) : Index(*p); }

private:
  static constexpr std::uint32_t kSlots = 1024;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static std::uint32_t Slot(std::uint32_t key) { return (key * 2654435761u) >> 22; }
  bool m_bAll;
  std::array<BYTE, 256> m_index;
  std::array<std::uint32_t, kSlots> m_keys;
};

// Source 2's repeat is on for the command and back as it was on every way out.
class CRepeatOn
{
public:
  explicit CRepeatOn(CTiledImage* image) : m_image(image), m_old(image->m_bRepeat) { image->m_bRepeat = TRUE; }
  ~CRepeatOn() { m_image->m_bRepeat = m_old; }
  CRepeatOn(const CRepeatOn&) = delete;
  CRepeatOn& operator=(const CRepeatOn&) = delete;
  BOOL Old() const { return m_old; }

private:
  CTiledImage* m_image;
  BOOL m_old;
};

struct SEPBLOCK
{
  int nType = 0;
  int nColors = 0;
  SEPRANGE aRange[50] = {};
};

SEPBLOCK GetSepBlock(const CTiledImage* image)
{
  SEPBLOCK b;
  b.nType = image->m_nSepType;
  b.nColors = image->m_nSepColors;
  std::memcpy(b.aRange, image->m_aSepRange, sizeof b.aRange);
  return b;
}

void SetSepBlock(CTiledImage* image, const SEPBLOCK& b)
{
  image->m_nSepType = b.nType;
  image->m_nSepColors = b.nColors;
  std::memcpy(image->m_aSepRange, b.aRange, sizeof b.aRange);
}

// A source about to be written: its palette, colour sets and modified flag,
// and each row in a scratch image of its size before the row changes, so
// that Esc or a failure can put the source back as it was.
class CSourceBackup
{
public:
  explicit CSourceBackup(CTiledImage* image) : m_image(image), m_sep(GetSepBlock(image)), m_bModified(image->m_bModified)
  {
    if (image->m_pPalette)
      std::memcpy(m_palette, image->m_pPalette, sizeof m_palette);
  }
  CTiledImage* Image() const { return m_image; }
  void SaveRow(int y)
  {
    if (y < 0 || y >= m_image->m_nHeight)
      return;
    if (!m_scratch)
    {
      m_scratch = std::make_unique<CTiledImage>();
      m_scratch->Create(m_image->m_nWidth, m_image->m_nHeight, m_image->m_nBits, m_image->m_nBits == 1 ? 0 : 0xFFFFFF);
      m_saved.assign(static_cast<std::size_t>(m_image->m_nHeight), false);
      m_row.resize(static_cast<std::size_t>(m_image->m_nWidth) * m_image->GetBytesPerPixel());
    }
    if (m_saved[static_cast<std::size_t>(y)])
      return;
    m_image->ReadRowSpan(m_row.data(), y, 0, m_image->m_nWidth);
    m_scratch->WriteRowSpan(m_row.data(), y, 0, m_image->m_nWidth);
    m_saved[static_cast<std::size_t>(y)] = true;
  }
  // Never throws: it runs on the way out of a failure.
  void Restore() noexcept
  {
    try
    {
      for (std::size_t y = 0; y < m_saved.size(); ++y)
        if (m_saved[y])
        {
          m_scratch->ReadRowSpan(m_row.data(), static_cast<int>(y), 0, m_image->m_nWidth);
          m_image->WriteRowSpan(m_row.data(), static_cast<int>(y), 0, m_image->m_nWidth);
        }
    }
    catch (...)
    {
      // The rows stay as far as they came back; palette and sets still do.
    }
    if (m_image->m_pPalette)
      std::memcpy(m_image->m_pPalette, m_palette, sizeof m_palette);
    SetSepBlock(m_image, m_sep);
    m_image->m_bModified = m_bModified;
  }

private:
  CTiledImage* m_image;
  RGBQUAD m_palette[256] = {};
  SEPBLOCK m_sep;
  BOOL m_bModified;
  std::unique_ptr<CTiledImage> m_scratch;
  std::vector<bool> m_saved;
  std::vector<BYTE> m_row;
};

// A source's choice of one pixel, with the depths fixed at compile time.
// Indexed pixels look their index up in a table of 256; true-colour pixels
// ask the list's hash once per run of one colour (designs are made of areas
// of one colour, so most pixels repeat the one before).
template <int Bpp>
class CPixelChoice
{
public:
  explicit CPixelChoice(const CChosenColors& chosen) : m_chosen(chosen)
  {
    for (int i = 0; i < 256; ++i)
      m_index[i] = chosen.Index(static_cast<BYTE>(i));
  }
  bool operator()(const BYTE* p)
  {
    if constexpr (Bpp == 1)
      return m_index[*p];
    else
    {
      const std::uint32_t key = PixelColor(p);
      if (key != m_lastKey)
      {
        m_lastKey = key;
        m_bLast = m_chosen.Color(p);
      }
      return m_bLast;
    }
  }

private:
  const CChosenColors& m_chosen;
  std::array<bool, 256> m_index{};
  std::uint32_t m_lastKey = 0xFFFFFFFF; // no 24-bit pixel has this key
  bool m_bLast = false;
};

// Eight pixels of B bytes that repeat one pixel: a run of one colour is
// checked and written eight pixels at a time.
template <int B>
class CEightPixels
{
public:
  explicit CEightPixels(const BYTE* pixel)
  {
    for (int i = 0; i < 8; ++i)
      std::memcpy(m_bytes + i * B, pixel, B);
  }
  bool Matches(const BYTE* p) const { return std::memcmp(p, m_bytes, sizeof m_bytes) == 0; }
  void Store(BYTE* p) const { std::memcpy(p, m_bytes, sizeof m_bytes); }

private:
  BYTE m_bytes[8 * B];
};

template <int B>
bool SamePixel(const BYTE* a, const BYTE* b)
{
  return std::memcmp(a, b, B) == 0;
}

// What MASK, NOT, AND and OR store for a pixel, with the bytes per pixel of
// source 1, source 2 and the destination fixed at compile time.
struct COMPUTETABLES
{
  const std::array<BYTE, 256>& target; // destination index of a source-1 index
  const std::array<BYTE, 768>& pal1;   // blue, green, red of each index
  const std::array<BYTE, 768>& pal2;
  const CChosenColors& chosen1;
  const CChosenColors& chosen2;
};

template <int B1, int B2, int BD>
class CComputeRow
{
public:
  explicit CComputeRow(const COMPUTETABLES& t) : m_t(t), m_c1(t.chosen1), m_c2(t.chosen2) {}

  // MASK and NOT over count pixels.
  void MaskOrNot(bool mask, const BYTE* r1, const BYTE* r2, BYTE* out, int count)
  {
    ForPairs(mask ? kMask : kNot, r1, r2, out, count, [&](const BYTE* p1, const BYTE* p2, BYTE* o) {
      const bool c1 = m_c1(p1), c2 = m_c2(p2);
      if (mask)
      {
        if (c1 && c2)
          Put1Index(o, p1);
        else
          std::memset(o, 255, BD);
      }
      else if (c1 && !c2)
        Put1(o, p1);
      else
        Put2(o, p2);
    });
  }
  void And(const BYTE* r1, const BYTE* r2, BYTE* out, int count)
  {
    ForPairs(kAnd, r1, r2, out, count, [&](const BYTE* p1, const BYTE* p2, BYTE* o) {
      if (m_c1(p1) && m_c2(p2))
        Put1(o, p1);
      else
        Put2(o, p2);
    });
  }
  // OR's two layers: source 2 over n2 pixels, then source 1's chosen pixels.
  void Source2(const BYTE* r2, BYTE* out, int n2)
  {
    if constexpr (BD == B2)
      std::memcpy(out, r2, static_cast<std::size_t>(n2) * BD);
    else
      for (int x = 0; x < n2; ++x, r2 += B2, out += BD)
        Put2(out, r2);
  }
  void Source1Over(const BYTE* r1, BYTE* out, int n1)
  {
    if constexpr (kIndexed)
    {
      // The pixel below is the second of the pair.
      BuildPairs(kOr, [&](const BYTE* p1, const BYTE* below, BYTE* o) { *o = *below; if (m_c1(p1)) Put1(o, p1); });
      LookUpPairs(m_pair.data(), r1, out, out, n1);
    }
    else
      for (int x = 0; x < n1;)
      {
        const BYTE* p1 = r1 + static_cast<std::size_t>(x) * B1;
        BYTE* o = out + static_cast<std::size_t>(x) * BD;
        const bool chosen = m_c1(p1);
        if (chosen)
          Put1(o, p1);
        ++x;
        if (x + 8 > n1 || !SamePixel<B1>(p1, p1 + B1))
          continue;
        const CEightPixels<B1> same1(p1);
        const CEightPixels<BD> result(o);
        for (; x + 8 <= n1 && same1.Matches(r1 + static_cast<std::size_t>(x) * B1); x += 8)
          if (chosen)
            result.Store(out + static_cast<std::size_t>(x) * BD);
      }
  }

private:
  // A source pixel of BS bytes as a true-colour destination stores it.
  template <int BS>
  static void PutTrue(BYTE* o, const BYTE* p, const std::array<BYTE, 768>& pal)
  {
    std::memcpy(o, BS == 3 ? p : &pal[3 * *p], 3);
  }
  void Put1(BYTE* o, const BYTE* p) const
  {
    if constexpr (BD == 1)
      *o = B1 == 1 ? m_t.target[*p] : 255;
    else
      PutTrue<B1>(o, p, m_t.pal1);
  }
  void Put1Index(BYTE* o, const BYTE* p) const
  {
    if constexpr (BD == 1)
      *o = *p;
    else
      Put1(o, p);
  }
  void Put2(BYTE* o, const BYTE* p) const
  {
    if constexpr (BD == 1)
      *o = *p;
    else
      PutTrue<B2>(o, p, m_t.pal2);
  }

  static constexpr bool kIndexed = B1 == 1 && B2 == 1 && BD == 1;
  enum PAIRRULE
  {
    kNone,
    kMask,
    kNot,
    kAnd,
    kOr
  };

  // Indexed sources into an indexed destination: the rule's result for
  // every pair of indices, made once per run by the rule itself.
  template <class Rule>
  void BuildPairs(PAIRRULE rule, Rule fn)
  {
    if (m_nPairRule == rule)
      return;
    m_pair.resize(256 * 256);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
      {
        const BYTE p1 = static_cast<BYTE>(a), p2 = static_cast<BYTE>(b);
        fn(&p1, &p2, &m_pair[static_cast<std::size_t>(a) * 256 + b]);
      }
    m_nPairRule = rule;
  }
  template <class Rule>
  void ForPairs(PAIRRULE rule, const BYTE* r1, const BYTE* r2, BYTE* out, int count, Rule fn)
  {
    if constexpr (kIndexed)
    {
      BuildPairs(rule, fn);
      LookUpPairs(m_pair.data(), r1, r2, out, count);
    }
    else
      for (int x = 0; x < count;)
      {
        const BYTE* p1 = r1 + static_cast<std::size_t>(x) * B1;
        const BYTE* p2 = r2 + static_cast<std::size_t>(x) * B2;
        BYTE* o = out + static_cast<std::size_t>(x) * BD;
        fn(p1, p2, o);
        ++x;
        // Where the next pixels repeat this pair, eight at a time take its result.
        if (x + 8 > count || !SamePixel<B1>(p1, p1 + B1) || !SamePixel<B2>(p2, p2 + B2))
          continue;
        const CEightPixels<B1> same1(p1);
        const CEightPixels<B2> same2(p2);
        const CEightPixels<BD> result(o);
        for (; x + 8 <= count && same1.Matches(r1 + static_cast<std::size_t>(x) * B1) &&
               same2.Matches(r2 + static_cast<std::size_t>(x) * B2);
             x += 8)
          result.Store(out + static_cast<std::size_t>(x) * BD);
      }
  }

  const COMPUTETABLES& m_t;
  CPixelChoice<B1> m_c1;
  CPixelChoice<B2> m_c2;
  std::vector<BYTE> m_pair;
  PAIRRULE m_nPairRule = kNone;
};

// Calls fn with the CComputeRow of the depths given.
template <class Fn>
void WithComputeRow(int b1, int b2, int bd, const COMPUTETABLES& t, Fn fn)
{
  auto withDst = [&]<int B1, int B2>() {
    if (bd == 3)
    {
      CComputeRow<B1, B2, 3> row(t);
      fn(row);
    }
    else
    {
      CComputeRow<B1, B2, 1> row(t);
      fn(row);
    }
  };
  if (b1 == 3)
    b2 == 3 ? withDst.template operator()<3, 3>() : withDst.template operator()<3, 1>();
  else
    b2 == 3 ? withDst.template operator()<1, 3>() : withDst.template operator()<1, 1>();
}

// Runs rows(), which writes the destination row by row. On any failure a
// source written to gets its rows, palette and sets back and a new layer is
// dropped before the failure goes on.
template <class Rows>
void WriteRowsOrRestore(COMPUTERESULT& result, CSourceBackup* backup, Rows rows)
{
  try
  {
    rows();
    result.bRan = TRUE;
  }
  catch (...)
  {
    if (backup)
      backup->Restore();
    result.pNewLayer.reset();
    throw;
  }
  // A source written in place keeps no undo step: its older records would
  // give back pixels (or indices of another palette) from before the change.
  if (backup)
    AppState().m_undo.ForgetImage(backup->Image());
}

// The 256 colours of an indexed source as blue, green, red (a 1-bit source
// uses the first two).
std::array<BYTE, 768> PaletteBgr(const CTiledImage* image)
{
  std::array<BYTE, 768> t;
  t.fill(255);
  if (image->m_pPalette && image->m_nBits != 24)
    for (int i = 0; i < 256; ++i)
    {
      t[3 * i] = image->m_pPalette[i].rgbBlue;
      t[3 * i + 1] = image->m_pPalette[i].rgbGreen;
      t[3 * i + 2] = image->m_pPalette[i].rgbRed;
    }
  return t;
}

COMPUTERESULT RunCommon(int command, IMAGECOMPUTE& in)
{
  COMPUTERESULT result;
  CTiledImage* s1 = in.pSource1;
  CTiledImage* s2 = in.pSource2;
  CRepeatOn repeat(s2);
  std::vector<PICKEDCOLOR>& list1 = *in.pSource1Colors;
  static const std::vector<PICKEDCOLOR> kNone;
  const std::vector<PICKEDCOLOR>& list2 = in.pSource2Colors ? *in.pSource2Colors : kNone;
  const bool true1 = s1->m_nBits == 24, true2 = s2->m_nBits == 24;

  if (command != COMPUTE_MASK && !true1 && !true2 && list1.empty())
    list1 = ListColorsByUse(s1);

  CTiledImage* dst = nullptr;
  int W = 0, H = 0;
  switch (in.nWriteTo)
  {
  case COMPUTE_TO_SOURCE1:
    if (!true1 && true2)
      return result;
    dst = s1;
    W = s1->m_nWidth;
    H = s1->m_nHeight;
    break;
  case COMPUTE_TO_SOURCE2:
    if (true1 && !true2)
      return result;
    dst = s2;
    W = s2->m_nWidth;
    H = s2->m_nHeight;
    break;
  default:
    W = s1->m_nWidth;
    H = s1->m_nHeight;
    if (command == COMPUTE_OR)
    {
      W = std::max(W, s2->m_nWidth);
      H = std::max(H, s2->m_nHeight);
    }
    result.pNewLayer = std::make_unique<CTiledImage>();
    result.pNewLayer->Create(W, H, std::max(s1->m_nBits, s2->m_nBits), 0xFFFFFF);
    CPaintContext::CopyImageSettings(result.pNewLayer.get(), s2);
    // Source 2's repeat is on only for this command.
    result.pNewLayer->m_bRepeat = repeat.Old();
    dst = result.pNewLayer.get();
    break;
  }
  const bool toSource = !result.pNewLayer;
  std::unique_ptr<CSourceBackup> backup;
  if (toSource)
    backup = std::make_unique<CSourceBackup>(dst);

  const bool trueDst = dst->m_nBits == 24;
  // Destination index of each source-1 index: the first list entry's
  // nTarget; a colour left without a place by an overflow takes white.
  std::array<BYTE, 256> target;
  for (int i = 0; i < 256; ++i)
    target[i] = static_cast<BYTE>(i);
  if (!trueDst && dst->m_nBits == 8)
  {
    if (command == COMPUTE_MASK)
      std::memcpy(dst->m_pPalette, s1->m_pPalette, sizeof(RGBQUAD) * 256);
    else
    {
      RGBQUAD saved1[256], saved2[256];
      std::memcpy(saved1, s1->m_pPalette, sizeof saved1);
      std::memcpy(saved2, s2->m_pPalette, sizeof saved2);
      std::memcpy(dst->m_pPalette, saved2, sizeof saved2);
      if (command == COMPUTE_AND && std::memcmp(saved1, saved2, sizeof saved1) == 0)
      {
        for (PICKEDCOLOR& c : list1)
          c.nTarget = c.nIndex;
      }
      else
      {
        bool overflow = false;
        for (std::size_t i = 0; i < list1.size(); ++i)
        {
          const std::int64_t t = static_cast<std::int64_t>(in.nPaletteStart) + static_cast<std::int64_t>(i);
          if (t > 254 || t < 0)
          {
            overflow = true;
            list1[i].nTarget = 255;
            continue;
          }
          list1[i].nTarget = static_cast<int>(t);
          RGBQUAD& e = dst->m_pPalette[t];
          e.rgbRed = static_cast<BYTE>(list1[i].crColor & 0xFF);
          e.rgbGreen = static_cast<BYTE>((list1[i].crColor >> 8) & 0xFF);
          e.rgbBlue = static_cast<BYTE>((list1[i].crColor >> 16) & 0xFF);
          e.rgbReserved = 0;
        }
        if (overflow)
        {
          std::memcpy(s1->m_pPalette, saved1, sizeof saved1);
          std::memcpy(s2->m_pPalette, saved2, sizeof saved2);
          result.nMessage = IDS_COMPUTE_PALETTE_OVERFLOW;
          if (toSource)
          {
            backup->Restore();
            return result;
          }
        }
      }
      for (auto c = list1.rbegin(); c != list1.rend(); ++c)
        target[c->nIndex & 0xFF] = static_cast<BYTE>(c->nTarget);
    }
  }

  const CChosenColors chosen1(list1, true1), chosen2(list2, true2);
  const int bpp1 = true1 ? 3 : 1, bpp2 = true2 ? 3 : 1, bppD = trueDst ? 3 : 1;
  const std::array<BYTE, 768> pal1 = PaletteBgr(s1), pal2 = PaletteBgr(s2);
  const COMPUTETABLES tables{target, pal1, pal2, chosen1, chosen2};

  WriteRowsOrRestore(result, backup.get(), [&] {
    const std::size_t span = static_cast<std::size_t>(std::max({W, s1->m_nWidth, s2->m_nWidth}));
    std::vector<BYTE> row1(span * bpp1), row2(span * bpp2), out(span * bppD);
    WithComputeRow(bpp1, bpp2, bppD, tables, [&](auto& pixels) {
      CTimedProgressCtrl progress(H, nullptr);
      for (int y = 0; y < H; ++y)
      {
        if (progress.Step(y) != 0)
        {
          if (toSource)
            throw IDS_USER_BREAK;
          break;
        }
        int count = W;
        switch (command)
        {
        case COMPUTE_MASK:
        case COMPUTE_NOT:
          s1->ReadRowRepeat(0, y, W, row1.data());
          // Beyond what source 2's repeat reaches, its pixels take the fill 255.
          s2->GetRow(0, y, W, row2.data(), 0xFF);
          pixels.MaskOrNot(command == COMPUTE_MASK, row1.data(), row2.data(), out.data(), W);
          break;
        case COMPUTE_AND:
        {
          int x1 = 0, n1 = W;
          s1->GetRowClipped(&x1, y, &n1, row1.data());
          int x2 = 0, n2 = n1;
          s2->GetRowClipped(&x2, y, &n2, row2.data());
          count = std::min(n1, n2);
          if (count <= 0 || x1 != 0 || x2 != 0)
          {
            count = -1;
            break;
          }
          pixels.And(row1.data(), row2.data(), out.data(), count);
          break;
        }
        default: // OR
        {
          // Source 2 over its own width (its pixels, not its bytes), white
          // beyond; then source 1 over what it covers.
          const int n2 = std::min(W, s2->m_nWidth);
          s2->GetRow(0, y, n2, row2.data(), 0xFF);
          pixels.Source2(row2.data(), out.data(), n2);
          std::memset(out.data() + static_cast<std::size_t>(n2) * bppD, 255, static_cast<std::size_t>(W - n2) * bppD);
          int x1 = 0, n1 = W;
          s1->GetRowClipped(&x1, y, &n1, row1.data());
          pixels.Source1Over(row1.data(), out.data() + static_cast<std::size_t>(x1) * bppD, n1);
          break;
        }
        }
        if (count < 0)
          break; // AND: the first row that either source does not cover
        if (backup)
          backup->SaveRow(y);
        dst->WriteRowRepeat(0, y, count, out.data());
      }
    });
  });
  return result;
}

// The colour sets of a separated layer as the merge reads them: at most the
// 20 the layer model keeps, each cut to the indices 0 .. 255.
std::vector<SEPRANGE> ColorSets(const CTiledImage* image)
{
  std::vector<SEPRANGE> sets;
  const int n = std::clamp(image->m_nSepColors, 0, 50);
  for (int k = 0; k < n; ++k)
    sets.push_back(image->m_aSepRange[k]);
  return sets;
}

std::vector<int> FreeIndices(const SEPRANGE* sets, int n)
{
  bool used[256] = {};
  for (int k = 0; k < n; ++k)
  {
    const std::int64_t first = std::max(0, sets[k].first);
    const std::int64_t last = std::min<std::int64_t>(255, static_cast<std::int64_t>(sets[k].first) + sets[k].count - 1);
    for (std::int64_t i = first; i <= last; ++i)
      used[i] = true;
  }
  std::vector<int> free;
  for (int i = 0; i < 256; ++i)
    if (!used[i])
      free.push_back(i);
  return free;
}

COMPUTERESULT RunMerge(IMAGECOMPUTE& in)
{
  COMPUTERESULT result;
  CTiledImage* s1 = in.pSource1;
  CTiledImage* s2 = in.pSource2;
  std::vector<PICKEDCOLOR>& list1 = *in.pSource1Colors;
  static const std::vector<PICKEDCOLOR> kNone;
  const std::vector<PICKEDCOLOR>& list2 = in.pSource2Colors ? *in.pSource2Colors : kNone;

  if (s1->m_nBits == 24)
  {
    result.text = kMergeSource1Depth;
    return result;
  }
  if (list1.empty())
  {
    result.text = kMergeNoSource1Colors;
    return result;
  }
  if (s2->m_nBits != 8 || (s2->m_nSepType != 2 && s2->m_nSepType != 3))
  {
    result.text = kMergeSource2NotSeparated;
    return result;
  }
  const std::vector<SEPRANGE> sets = ColorSets(s2);
  for (const SEPRANGE& set : sets)
  {
    if (set.count <= 1)
      continue;
    int first = set.first < 0 || set.first > 255 ? 0 : set.first;
    int count = set.count;
    if (first + count > 255)
      count = 255 - first;
    if (count < 2)
      count = 2;
    if (first + count > 255)
      first = 255 - count;
    for (int i = first; i < first + count; ++i)
    {
      const RGBQUAD& e = s2->m_pPalette[i];
      if (e.rgbRed != e.rgbGreen || e.rgbGreen != e.rgbBlue)
      {
        result.text = kMergeSource2NotGrey;
        return result;
      }
    }
  }
  const std::int64_t needed = static_cast<std::int64_t>(sets.size()) + static_cast<std::int64_t>(list1.size());
  if (needed > COMPUTE_MAX_COLOR_SETS)
  {
    char text[160];
    std::snprintf(text, sizeof text, kMergeTooManySets, static_cast<int>(needed));
    result.text = text;
    return result;
  }

  // The new colour sets, palette and source-2 index map.
  SEPBLOCK block = GetSepBlock(s2);
  block.nType = 3;
  RGBQUAD palette[256] = {};
  std::array<BYTE, 256> map2;
  std::vector<int> free = FreeIndices(block.aRange, static_cast<int>(sets.size()));
  const int listCount = static_cast<int>(list1.size());
  if (static_cast<int>(free.size()) < listCount && !sets.empty())
  {
    // Set 0, taken to begin at index 0, is packed into a shorter grey ramp
    // of n entries to make room; the later sets follow it one to one.
    map2.fill(255);
    const int old0 = std::clamp(sets[0].count, 0, 256);
    const int n = std::max(2, old0 - 2 - listCount);
    block.aRange[0] = {0, n};
    for (int i = 0; i < n; ++i)
    {
      const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
      palette[i] = {v, v, v, 0};
    }
    // r / (255 / (n - 1)) in exact integers: r = 255 gives n - 1.
    for (int j = 0; j < old0; ++j)
      map2[j] = static_cast<BYTE>(std::min(n - 1, s2->m_pPalette[j].rgbRed * (n - 1) / 255));
    for (std::size_t k = 1; k < sets.size(); ++k)
    {
      const int first = block.aRange[k - 1].first + block.aRange[k - 1].count;
      const int count = sets[k].count;
      block.aRange[k] = {first, count};
      for (int i = 0; i < count; ++i)
      {
        const int from = sets[k].first + i, to = first + i;
        if (from < 0 || from > 255 || to < 0 || to > 255)
          continue;
        palette[to] = s2->m_pPalette[from];
        palette[to].rgbReserved = 0;
        map2[from] = static_cast<BYTE>(to);
      }
    }
    free = FreeIndices(block.aRange, static_cast<int>(sets.size()));
  }
  else
  {
    std::memcpy(palette, s2->m_pPalette, sizeof palette);
    for (int i = 0; i < 256; ++i)
      map2[i] = static_cast<BYTE>(i);
  }
  if (static_cast<int>(free.size()) < listCount)
  {
    result.text = MergeNoFreeIndicesText();
    return result;
  }

  CRepeatOn repeat(s2);
  if (in.nWriteTo == COMPUTE_TO_SOURCE1)
  {
    result.text = kMergeWrongDestination;
    return result;
  }

  // Source-1 colours take the free indices in turn, each a new set of one.
  std::array<BYTE, 256> map1{};
  std::array<bool, 256> isColor1{};
  for (int i = 0; i < listCount; ++i)
  {
    PICKEDCOLOR& c = list1[static_cast<std::size_t>(i)];
    const int f = free[static_cast<std::size_t>(i)];
    c.nTarget = f;
    block.aRange[block.nColors] = {f, 1};
    ++block.nColors;
    palette[f] = s1->m_pPalette[c.nIndex & 0xFF];
    palette[f].rgbReserved = 0;
    map1[c.nIndex & 0xFF] = static_cast<BYTE>(f);
    isColor1[c.nIndex & 0xFF] = true;
  }
  std::array<bool, 256> flag2{};
  if (list2.empty())
    flag2.fill(true);
  for (const PICKEDCOLOR& c : list2)
    flag2[c.nIndex & 0xFF] = true;

  CTiledImage* dst = s2;
  if (in.nWriteTo == COMPUTE_TO_NEW_LAYER)
  {
    result.pNewLayer = std::make_unique<CTiledImage>();
    result.pNewLayer->Create(s1->m_nWidth, s1->m_nHeight, 8, 0xFFFFFF);
    CPaintContext::CopyImageSettings(result.pNewLayer.get(), s2);
    result.pNewLayer->m_bRepeat = repeat.Old();
    dst = result.pNewLayer.get();
  }
  std::unique_ptr<CSourceBackup> backup;
  if (!result.pNewLayer)
    backup = std::make_unique<CSourceBackup>(dst);
  // A pixel takes source 1's new index where source 1 shows a listed colour
  // and source 2 a chosen index, else source 2's own new index; looked up
  // for the pair of indices.
  std::vector<BYTE> pair(256 * 256);
  for (int p1 = 0; p1 < 256; ++p1)
    for (int p2 = 0; p2 < 256; ++p2)
      pair[static_cast<std::size_t>(p1) * 256 + p2] = isColor1[p1] && flag2[p2] ? map1[p1] : map2[p2];
  WriteRowsOrRestore(result, backup.get(), [&] {
    const int W = dst->m_nWidth, H = dst->m_nHeight;
    std::vector<BYTE> row1(static_cast<std::size_t>(W)), row2(static_cast<std::size_t>(W));
    // Shown while the rows are made; the merge cannot be interrupted.
    CTimedProgressCtrl progress(H, nullptr);
    for (int y = 0; y < H; ++y)
    {
      s1->GetRow(0, y, W, row1.data(), 0xFF);
      s2->GetRow(0, y, W, row2.data(), 0xFF);
      LookUpPairs(pair.data(), row1.data(), row2.data(), row2.data(), W);
      if (backup)
        backup->SaveRow(y);
      dst->PutRow(0, y, W, row2.data());
    }
    SetSepBlock(dst, block);
    std::memcpy(dst->m_pPalette, palette, sizeof palette);
    dst->m_bModified = TRUE;
  });
  return result;
}

} // namespace

std::vector<PICKEDCOLOR> ListColorsByUse(CTiledImage* source1)
{
  std::int64_t counts[256] = {};
  const int W = source1->m_nWidth, H = source1->m_nHeight;
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(W, 0)));
  {
    CTimedProgressCtrl progress(H, nullptr);
    for (int y = 0; y < H; ++y)
    {
      if (progress.Step(y) != 0)
        break;
      source1->GetRow(0, y, W, row.data(), 0xFF);
      for (BYTE p : row)
        ++counts[p];
    }
  }
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  std::vector<PICKEDCOLOR> list;
  for (int i : order)
    if (counts[i] > 0)
      list.push_back({0, i, source1->m_pPalette ? EntryColor(source1->m_pPalette[i]) : 0});
  return list;
}

COMPUTERESULT RunImageCompute(int command, IMAGECOMPUTE& in)
{
  if (!in.pSource1 || !in.pSource2 || !in.pSource1Colors)
    return {};
  if (command == COMPUTE_MERGE)
    return RunMerge(in);
  return RunCommon(command, in);
}

BOOL ComputePaletteStartEnabled(int command, const CTiledImage* source1, const CTiledImage* source2)
{
  return source1 && source2 && source1->m_nBits == 8 && source2->m_nBits == 8 &&
         (command == COMPUTE_AND || command == COMPUTE_OR || command == COMPUTE_NOT);
}

BOOL ComputeOkEnabled(int command, int writeTo, int source1Sel, int source2Sel, const CTiledImage* source1,
                      const CTiledImage* source2)
{
  if (!source1 || !source2)
    return FALSE;
  if (source1->m_nBits == 1 || source2->m_nBits == 1)
    return FALSE;
  if (std::max(source1Sel, 0) == 0 && std::max(source2Sel, 0) == 0)
    return FALSE;
  if (writeTo == COMPUTE_TO_SOURCE1 && source1->m_nBits == 8 && source2->m_nBits == 24)
    return FALSE;
  if (writeTo == COMPUTE_TO_SOURCE2 && source1->m_nBits == 24 && source2->m_nBits == 8)
    return FALSE;
  if (command == COMPUTE_OR && writeTo == COMPUTE_TO_SOURCE1)
    return FALSE;
  return TRUE;
}

BOOL ComputeDropOnBin(const RECT& bin, POINT point)
{
  return point.x >= bin.left - 5 && point.x < bin.right + 5 && point.y >= bin.top - 10 && point.y < bin.bottom + 10;
}

int ComputeStripEntry(int x, int stripWidth, int n)
{
  const int divisor = n > 0 ? stripWidth / n : stripWidth;
  return divisor > 0 ? x / divisor : 0;
}
