#include "jobs/PlacedImage.h"

SharedFile OpenSharedFile(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return nullptr;
  return SharedFile(f, [](std::FILE* p) { std::fclose(p); });
}

void FreePlacedImageList(CPlacedImage*& head)
{
  CPlacedImage* p = head;
  head = nullptr;
  while (p)
  {
    CPlacedImage* next = p->m_pNext;
    delete p;
    p = next;
  }
}

void CopyPlacedImageSettings(const CPlacedImage* source, CPlacedImage* target)
{
  SharedImage image = std::move(target->m_pImage);
  SharedImage rotated = std::move(target->m_pRotatedImage);
  SharedName name = std::move(target->m_pszFileName);
  SharedFile file = std::move(target->m_pFile);
  CPlacedImage* next = target->m_pNext;
  CPlacedImage* tileHead = target->m_pTileHead;

  *target = *source;

  target->m_pImage = std::move(image);
  target->m_pRotatedImage = std::move(rotated);
  target->m_pszFileName = std::move(name);
  target->m_pFile = std::move(file);
  target->m_pNext = next;
  target->m_pTileHead = tileHead;
  target->m_nGroup = 0;
  target->m_pGroupStack.clear();
  target->m_pHeadTextMark = nullptr;
  target->m_pFootTextMark = nullptr;
  target->m_pColorBarMark = nullptr;
}

void SetLightGrayPalette(CTiledImage* image)
{
  if (!image || image->m_nBits != 8 || !image->m_pPalette)
    return;
  for (int i = 0; i < 256; ++i)
  {
    BYTE g = static_cast<BYTE>(static_cast<int>(i * 128 / 255.0 + 127));
    image->m_pPalette[i] = {g, g, g, 0};
  }
}

int CountPlacedImages(const CPlacedImage* head)
{
  int n = 0;
  for (; head; head = head->m_pNext)
    ++n;
  return n;
}
