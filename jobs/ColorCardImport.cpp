#include "jobs/JobLayout.h"

#include <algorithm>
#include <cctype>

namespace {

std::string NameOf(const CPlacedImage* p)
{
  return p->m_pszFileName ? *p->m_pszFileName : std::string();
}

// Whether b is a page of the same colour card as model a: names of one
// length, alike (ignoring case) up to the seventh character from the end and
// the same in the sixth and fifth.
bool SameCard(const std::string& a, const std::string& b)
{
  if (a.size() != b.size() || a.size() < 7)
    return false;
  const std::size_t key = a.size() - 7;
  for (std::size_t i = 0; i < key; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return a[key + 1] == b[key + 1] && a[key + 2] == b[key + 2];
}

// A page of its own: not a print mark, nor a later tile of a tiled image.
bool IsPage(const CPlacedImage* p)
{
  return !p->IsMark() && (!p->m_pTileHead || p->m_pTileHead == p);
}

} // namespace

void CJobLayout::GroupImagesByNameSuffix(int n)
{
  if (n <= 0)
    return;
  std::vector<CPlacedImage*> listed;
  for (CPlacedImage* v = m_pImages; v && static_cast<int>(listed.size()) < n; v = v->m_pNext)
    if (IsPage(v))
      listed.push_back(v);
  std::reverse(listed.begin(), listed.end()); // oldest first
  while (!listed.empty())
  {
    CPlacedImage* model = listed.front();
    listed.erase(listed.begin());
    const std::string name = NameOf(model);
    std::vector<CPlacedImage*> chain{model};
    for (auto it = listed.begin(); it != listed.end();)
    {
      const std::string other = NameOf(*it);
      if (!SameCard(name, other))
      {
        ++it;
        continue;
      }
      // Ordered by the key character, the seventh from the end.
      const char key = other[other.size() - 7];
      auto at = std::find_if(chain.begin(), chain.end(), [&](const CPlacedImage* c) {
        const std::string cn = NameOf(c);
        return cn[cn.size() - 7] >= key;
      });
      chain.insert(at, *it);
      it = listed.erase(it);
    }
    if (chain.size() < 2)
      continue;
    m_aSelBlocks = chain;
    for (std::size_t i = 1; i < chain.size(); ++i)
    {
      chain[i]->m_dX = chain[i - 1]->m_dX;
      chain[i]->m_dY = chain[i - 1]->m_dY + chain[i - 1]->m_dHeight;
      UpdateViewRect(chain[i]);
    }
    GroupSelection();
    m_pSelImage = nullptr;
    m_pSelGroup = chain.front();
    PlaceSelGroupFree();
    m_pHost->UpdatePositionBar();
  }
}

void CJobLayout::ImportColorCardImages(const std::vector<std::string>& paths)
{
  // One step: the pages and their groups come and go together.
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_IMPORT_SEVERAL);
  // A file may add several records (pages, marks): count the pages it added.
  const CPlacedImage* before = m_pImages;
  for (const std::string& path : paths)
  {
    try
    {
      AddImageFile(path, FALSE);
    }
    catch (...)
    {
      m_pHost->ReportFailure(std::current_exception());
    }
  }
  int added = 0;
  for (const CPlacedImage* v = m_pImages; v && v != before; v = v->m_pNext)
    added += IsPage(v) ? 1 : 0;
  GroupImagesByNameSuffix(added);
  m_pHost->RecordAfter();
  m_pHost->UpdateScrollSizes();
}
