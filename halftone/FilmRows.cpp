// The "Trans" generator's picture rows: the producers that repeat the
// working film to the out size (plain, half-drop, brick, both scarves and the
// masked copies), then zoom and resize.
#include "halftone/FilmTrans.h"

#include "imaging/BitOps.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies the bits of a base row of w bits into dst so that dst bit X holds
// base bit (X - shift) mod w, for X in 0 .. n - 1.
void RepeatAcross(BYTE* dst, const BYTE* base, int w, int shift, int n)
{
  int x = 0;
  int from = ((-shift) % w + w) % w;
  while (x < n)
  {
    const int take = std::min(w - from, n - x);
    CopyBits(dst, base, x, from, take);
    x += take;
    from = 0;
  }
}

void ClearTail(BYTE* row, int bits, int bytes)
{
  if (bits % 8)
    row[bits / 8] &= static_cast<BYTE>(0xFF00 >> (bits % 8));
  for (int i = (bits + 7) / 8; i < bytes; ++i)
    row[i] = 0;
}

} // namespace

void CTransDlg::OpenStreamedSource()
{
  m_SourceReader.m_bShowProgress = FALSE;
  m_SourceReader.OpenTiffForRead(m_strSourceFile.c_str(), TRUE);
  m_bStreaming = true;
}

void CTransDlg::PrepareRows()
{
  const FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  m_pReverse.reset();
  m_pExpandZoom.reset();
  m_ResizeX.clear();
  m_ResizeQ.clear();
  if (m_bStreaming)
    m_SourceReader.FinishRead();
  m_bStreaming = false;
  if (s && (s->m_nRepeatType == 3 || s->m_nRepeatType == 4))
    m_pReverse = BuildBitReverseTable();
  const int widest = std::max({g.outW, g.baseW, g.baseH, g.zoomedW, g.resizedW, 1});
  m_Base.assign((2 * static_cast<size_t>(widest) + 7) / 8 + 8, 0);
  m_Column.assign(m_Base.size(), 0);
  m_Combine.assign(m_Base.size(), 0);
  if (!m_pFilm && s && m_bStreamSource)
    OpenStreamedSource();
  const int zoom = std::clamp(m_nZoom, 1, 8);
  if (zoom > 1 || g.resizedW != g.zoomedW || g.resizedH != g.zoomedH)
  {
    m_Row.assign((static_cast<size_t>(std::max(g.zoomedW, g.resizedW)) + 7) / 8 + 8, 0);
    if (zoom > 1)
      m_pExpandZoom = BuildBitExpandTable(zoom);
    const int dx = std::abs(g.resizedW - g.zoomedW);
    for (int i = 0; i < dx; ++i)
      m_ResizeX.push_back(static_cast<int>(static_cast<long long>(g.zoomedW) * (i + 1) / (dx + 1) / 8));
    if (dx > 0)
      m_ResizeX.push_back((g.zoomedW + 7) / 8);
    const int dy = std::abs(g.resizedH - g.zoomedH);
    for (int i = 0; i < dy; ++i)
      m_ResizeQ.push_back(static_cast<int>(static_cast<long long>(i + 1) * g.zoomedH / (dy + 1)));
    if (dy > 0)
      m_ResizeQ.push_back(g.zoomedH + 1);
  }
  else
    m_Row.clear();
  m_nSourceRow = 0;
  m_nPending = 0;
  m_nFilmRow = 0;
  m_nHeightCounter = 0;
  m_nNextQ = 0;
}

void CTransDlg::ReadBaseRow(int r, BYTE* row)
{
  if (m_pFilm)
    m_pFilm->ReadRowSpanBits(row, r, 0, m_Geo.baseW);
  else if (m_bStreaming)
    m_SourceReader.ReadTiffRow(row);
}

void CTransDlg::ProduceRow(BYTE* row)
{
  const FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  const int r = m_nSourceRow++;
  const int w = g.baseW, h = g.baseH;
  const int outBytes = (g.outW + 7) / 8;
  const int type = s ? s->m_nRepeatType : 0;
  const bool straight = !s || s->m_nDropNum == s->m_nDropDen;
  if (m_nOperateMode == FILM_SINGLE || type == 0 || (g.outW == w && g.outH == h) || w <= 0 || h <= 0)
  {
    ReadBaseRow(r, row);
    ClearTail(row, g.outW, outBytes);
    return;
  }
  if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    ProduceMasked(row);
    return;
  }
  std::memset(row, 0, outBytes);
  BYTE* base = m_Base.data();
  if (type == 1 || (type == 2 && straight))
  {
    ReadBaseRow(r % h, base);
    RepeatAcross(row, base, w, HalfDropShift(r / h), g.outW);
  }
  else if (type == 2)
  {
    for (int k = 0; k * w < g.outW; ++k)
    {
      ReadBaseRow(((r - BrickShift(k)) % h + h) % h, base);
      CopyBits(row, base, k * w, 0, std::min(w, g.outW - k * w));
    }
  }
  else if (type == 3)
  {
    ReadBaseRow(r < h ? r : 2 * h - 1 - r, base);
    ClearTail(base, w, (w + 7) / 8); // the mirror is ORed into the byte that holds bit w
    AppendMirroredBits(base, w, m_pReverse.get());
    CopyBits(row, base, 0, 0, std::min(2 * w, g.outW));
  }
  else if (type == 4)
  {
    // A square picture (Validate refuses any other): row r is followed by
    // column r reversed, and the lower half by the columns going back up.
    const bool upper = r < h;
    const int k = upper ? r : 2 * h - 1 - r;
    BYTE* column = m_Column.data();
    ReadBaseRow(k, base);
    if (m_pFilm)
      m_pFilm->ReadColumnSpanBits(column, k, 0, h);
    if (upper)
    {
      CopyBits(row, base, 0, 0, w);
      OrMirroredBits(row, w, column, h, m_pReverse.get());
    }
    else
    {
      CopyBits(row, column, 0, 0, h);
      OrMirroredBits(row, h, base, w, m_pReverse.get());
    }
  }
  ClearTail(row, g.outW, outBytes);
}

void CTransDlg::ProduceMasked(BYTE* row)
{
  const FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  const int Y = m_nSourceRow - 1;
  const int outBytes = (g.outW + 7) / 8;
  const int bw = g.baseW, bh = g.baseH, pw = g.pitchW, ph = g.pitchH;
  const int lr = m_nMaskModeLR, td = m_nMaskModeTD;
  const bool brick = s && s->m_nRepeatType == 2 && s->m_nDropNum != s->m_nDropDen;
  // Copy columns i and rows j: a masked direction has exactly its whole
  // times, a "Picture" direction as many as reach into the out size.
  const int iFirst = lr != MASK_PICTURE ? 0 : -1;
  const int iEnd = lr != MASK_PICTURE ? TruncTimes(m_dTimesX) : g.outW / std::max(pw, 1) + 1;
  const int jFirst = td != MASK_PICTURE ? 0 : -1;
  const int jEnd = td != MASK_PICTURE ? TruncTimes(m_dTimesY) : g.outH / std::max(ph, 1) + 1;
  BYTE* unitRow = m_Base.data();
  auto copyAt = [&](int i, int j, int* x, int* u) {
    *x = i * pw + HalfDropShift(j);
    const int y = j * ph + BrickShift(i);
    *u = Y - y;
    return *u >= 0 && *u < bh && *x < g.outW && *x + bw > 0;
  };
  // Combines copy (i, j)'s unit row into dst, clipped to the out width.
  // Copies in one row mostly show the same unit row: it is read once.
  int unitY = -1;
  auto combine = [&](BYTE* dst, int x, int u, bool andMode) {
    if (u != unitY)
    {
      ReadBaseRow(u, unitRow);
      unitY = u;
    }
    const int from = std::max(x, 0), to = std::min(x + bw, g.outW);
    if (andMode)
      AndBitsAt(dst, unitRow, from, from - x, to - from);
    else
      OrBitsAt(dst, unitRow, from, from - x, to - from);
  };
  auto fillAll = [&](BYTE* dst, bool set) {
    std::memset(dst, set ? 0xFF : 0, outBytes);
    ClearTail(dst, g.outW, outBytes);
  };
  const bool startSet = brick ? (lr == MASK_BLACK || (td == MASK_BLACK && lr == MASK_PICTURE))
                              : (td == MASK_BLACK || (lr == MASK_BLACK && td == MASK_PICTURE));
  fillAll(row, startSet);
  const bool mixed = (lr == MASK_WHITE && td == MASK_BLACK) || (lr == MASK_BLACK && td == MASK_WHITE);
  int x, u;
  if (!mixed)
  {
    // One mode decides: the masked direction's (top-down when both are).
    const int mode = td != MASK_PICTURE ? td : lr;
    const bool andMode = mode == MASK_BLACK;
    const bool resetColumns = brick && lr == MASK_PICTURE && td != MASK_PICTURE;
    for (int i = iFirst; i < iEnd; ++i)
    {
      if (resetColumns && bw > 4)
      {
        const int a = std::max(i * pw + 2, 0), b = std::min(i * pw + bw - 2, g.outW);
        if (b > a)
          (td == MASK_BLACK ? SetBits : ClearBits)(row, a, b - a);
      }
      for (int j = jFirst; j < jEnd; ++j)
        if (copyAt(i, j, &x, &u))
          combine(row, x, u, andMode);
    }
  }
  else if (!brick)
  {
    // Rows of copies combine across first, by the left-right mode.
    BYTE* temp = m_Combine.data();
    for (int j = jFirst; j < jEnd; ++j)
    {
      bool any = false;
      int first = g.outW, last = 0;
      fillAll(temp, lr == MASK_BLACK);
      for (int i = iFirst; i < iEnd; ++i)
        if (copyAt(i, j, &x, &u))
        {
          any = true;
          first = std::min(first, std::max(x, 0));
          last = std::max(last, std::min(x + bw, g.outW));
          combine(temp, x, u, lr == MASK_BLACK);
        }
      if (!any)
        continue;
      if (lr == MASK_WHITE)
        AndBitsAt(row, temp, 0, 0, g.outW);
      else if (last > first)
        OrBitsAt(row, temp, first, first, last - first);
    }
  }
  else
  {
    // Columns of copies combine down first, by the top-down mode, and meet
    // the row over their own span only: a whole-row AND would clear what the
    // other columns put there.
    BYTE* temp = m_Combine.data();
    for (int i = iFirst; i < iEnd; ++i)
    {
      bool any = false;
      fillAll(temp, td == MASK_BLACK);
      for (int j = jFirst; j < jEnd; ++j)
        if (copyAt(i, j, &x, &u))
        {
          any = true;
          combine(temp, x, u, td == MASK_BLACK);
        }
      const int a = std::max(i * pw, 0), b = std::min(i * pw + bw, g.outW);
      if (b <= a)
        continue;
      if (td == MASK_WHITE)
        AndBitsAt(row, temp, a, a, b - a);
      else if (any)
        OrBitsAt(row, temp, a, a, b - a);
    }
  }
  ClearTail(row, g.outW, outBytes);
}

void CTransDlg::NextImageRow(BYTE* row)
{
  const FILMGEOMETRY& g = m_Geo;
  const int zoom = std::clamp(m_nZoom, 1, 8);
  const bool separate = !m_Row.empty();
  if (!separate)
  {
    ProduceRow(row);
    return;
  }
  while (m_nPending == 0)
  {
    BYTE* target = m_Row.data();
    std::memset(target, 0, m_Row.size());
    ProduceRow(target);
    int emit = 1;
    if (zoom > 1)
    {
      ExpandBits(target, target, g.outW, zoom, m_pExpandZoom.get());
      emit = zoom;
    }
    if (!m_ResizeQ.empty())
    {
      m_nHeightCounter += zoom;
      if (m_nNextQ < m_ResizeQ.size() && m_nHeightCounter >= m_ResizeQ[m_nNextQ])
      {
        ++m_nNextQ;
        emit = g.resizedH > g.zoomedH ? zoom + 1 : zoom - 1;
      }
    }
    if (!m_ResizeX.empty())
    {
      const int count = static_cast<int>(m_ResizeX.size()) - 1;
      if (g.resizedW < g.zoomedW)
        RemoveBitsAtBytes(target, g.zoomedW, m_ResizeX.data(), count);
      else
        DuplicateBitsAtBytes(target, g.zoomedW, m_ResizeX.data(), count);
    }
    ClearTail(target, g.resizedW, static_cast<int>(m_Row.size()));
    m_nPending = emit;
  }
  CopyBits(row, m_Row.data(), 0, 0, g.resizedW);
  --m_nPending;
}
