/*
 * Keeps a list of the columns recorded in each row and, on failure, copies just those back into
 * the layer. Save adds the part of a span not yet in m_saved, and Restore walks the same runs,
 * reading from the caller's full copy or from m_pSaved. Without a full copy, Save must come before
 * the write it protects, because it reads what the layer holds at that moment.
 */
#include "adjust/FilterRestore.h"

#include "imaging/TiledImage.h"

#include <algorithm>

CFilterRestore::CFilterRestore(CTiledImage* image, CTiledImage* original)
  : m_pImage(image), m_pOriginal(original), m_bWasModified(image ? image->m_bModified : FALSE)
{
}

CFilterRestore::~CFilterRestore() = default;

void CFilterRestore::Save(int x, int y, int count)
{
  if (!m_pImage || y < 0 || y >= m_pImage->m_nHeight)
    return;
  const int left = std::max(x, 0);
  const int right = std::min(x + count, m_pImage->m_nWidth);
  if (left >= right)
    return;
  if (m_saved.empty())
    m_saved.resize(size_t(m_pImage->m_nHeight));
  auto& runs = m_saved[size_t(y)];
  // The parts of the span no run holds yet.
  std::vector<std::pair<int, int>> gaps;
  // The first column not yet known to be covered. With runs [10, 20) and [30, 40), a span of
  // columns 5 to 34 leaves the gaps [5, 10) and [20, 30).
  int at = left;
  for (const auto& run : runs)
  {
    if (run.second <= at)
      continue;
    if (run.first >= right)
      break;
    if (run.first > at)
      gaps.emplace_back(at, run.first);
    at = std::max(at, run.second);
  }
  if (at < right)
    gaps.emplace_back(at, right);
  if (gaps.empty())
    return;
  if (!m_pOriginal)
  {
    if (!m_pSaved)
    {
      // Held locally until its tiles are allocated, so a failure leaves m_pSaved null and a later
      // Save starts afresh.
      auto saved = std::make_unique<CTiledImage>();
      saved->AllocateTiles(m_pImage->m_nWidth, m_pImage->m_nHeight, m_pImage->m_nBits, 4, 0, 0);
      m_pSaved = std::move(saved);
    }
    std::vector<BYTE> row(size_t(right - left) * size_t(m_pImage->GetBytesPerPixel()));
    for (const auto& gap : gaps)
    {
      m_pImage->ReadRowSpan(row.data(), y, gap.first, gap.second - gap.first);
      m_pSaved->WriteRowSpan(row.data(), y, gap.first, gap.second - gap.first);
    }
  }
  // Recorded once saved: a span whose save failed is not yet written either.
  runs.insert(runs.end(), gaps.begin(), gaps.end());
  std::sort(runs.begin(), runs.end());
  // Runs that merely touch are joined too: [5, 10), [10, 20) and [20, 30) become [5, 30).
  std::vector<std::pair<int, int>> merged;
  for (const auto& run : runs)
    if (!merged.empty() && run.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  runs.swap(merged);
}

void CFilterRestore::Restore() noexcept
{
  if (!m_pImage)
    return;
  try
  {
    CTiledImage* from = m_pOriginal ? m_pOriginal : m_pSaved.get();
    std::vector<BYTE> row;
    for (size_t y = 0; y < m_saved.size() && from; ++y)
      for (const auto& run : m_saved[y])
      {
        const int count = run.second - run.first;
        row.resize(size_t(count) * size_t(m_pImage->GetBytesPerPixel()));
        from->ReadRowSpan(row.data(), int(y), run.first, count);
        m_pImage->WriteRowSpan(row.data(), int(y), run.first, count);
      }
    // Set after the pixel writes, and left alone if one of them throws.
    m_pImage->m_bModified = m_bWasModified;
  }
  catch (...)
  {
    // The tiles to put back could not be brought in; what is back stays.
  }
  m_saved.clear();
}
