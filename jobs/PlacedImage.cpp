/*
 * Creates, frees, copies and compares the placed image records. Record lists are chained through
 * m_pNext and own their records, while names, streams and images are shared handles, so deleting a
 * record gives up only its own hold on them. Copying settings and comparing values both leave a
 * record's identity and its place in a list out of account.
 */
#include "jobs/PlacedImage.h"

#include <atomic>
#include <tuple>

std::uint64_t CRecordId::Next()
{
  static std::atomic<std::uint64_t> s_nNext{1};
  // The atomic increment alone makes each number distinct between threads; no other data is
  // ordered by it, so relaxed order is enough. Counting starts at 1.
  return s_nNext.fetch_add(1, std::memory_order_relaxed);
}

SharedFile OpenSharedFile(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // Has to return here: a shared_ptr built with a deleter runs it even for a null pointer, and
  // fclose must not get null.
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
    // The link is read before the delete, since it lives in the record that goes.
    CPlacedImage* next = p->m_pNext;
    delete p;
    p = next;
  }
}

void CopyPlacedImageSettings(const CPlacedImage* source, CPlacedImage* target)
{
  // The assignment below overwrites every field except the identity, so what the target must keep
  // is set aside first and put back afterwards. Without m_pNext restored, the target's list would
  // continue into the source's.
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
  // Group membership is not a setting to copy, and the copied mark links would point at the marks
  // of the source.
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
    // Maps 0..255 onto the light half of the scale: 0 gives 127, 100 gives 177 (177.2 cut) and 255
    // gives 255, which still fits a BYTE.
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

namespace {

// Every value of a record that SameRecordValues compares, as one tuple: a
// field added to CPlacedImage belongs here too, or the undo history misses
// changes of it.
auto RecordValues(const CPlacedImage& r)
{
  // std::tie holds references, so nothing is copied and the tuple is good only while the record
  // lives. Doubles compare exactly, and the colour list entry by entry.
  return std::tie(r.m_pImage, r.m_pRotatedImage, r.m_dResolution, r.m_nSrcLeft, r.m_nSrcTop, r.m_nSrcRight,
                  r.m_nSrcBottom, r.m_dX, r.m_dY, r.m_dWidth, r.m_dHeight, r.m_nAngle, r.m_bMirror, r.m_pszFileName,
                  r.m_nImageLeft, r.m_nImageTop, r.m_nImageRight, r.m_nImageBottom, r.m_dBaseWidth, r.m_dBaseHeight,
                  r.m_nViewX, r.m_nViewY, r.m_nViewWidth, r.m_nViewHeight, r.m_nImageAngle, r.m_dTileOverlapX,
                  r.m_dTileOverlapY, r.m_nImportPixelWidth, r.m_nImportPixelHeight, r.m_dImportWidth,
                  r.m_dImportHeight, r.m_nPage, r.m_nGroup, r.m_pGroupStack, r.m_bRepeatCopy, r.m_pColorList,
                  r.m_pChannels, r.m_nColorMode, r.m_pCombineImages, r.m_nBarPatchWidth, r.m_nBarPatchHeight,
                  r.m_nBarFontSize, r.m_nBarPatchGap, r.m_nBarTextGap, r.m_nBarPosition, r.m_dBarDistance,
                  r.m_bIsColorBar, r.m_nCropLeft, r.m_nCropTop, r.m_nCropRight, r.m_nCropBottom, r.m_dCropWidth,
                  r.m_dCropHeight, r.m_dMarginLeft, r.m_dMarginRight, r.m_dMarginTop, r.m_dMarginBottom,
                  r.m_bIsTextMark, r.m_nTextMarkKind, r.m_bPrintMarks, r.m_dMarkResX, r.m_dMarkResY, r.m_nMarkYear,
                  r.m_nMarkMonth, r.m_nMarkDay, r.m_nMarkHour, r.m_nMarkMinute, r.m_pFile, r.m_bTextMarksToMake,
                  r.m_bColorBarToMake);
}

} // namespace

bool SameRecordValues(const CPlacedImage& a, const CPlacedImage& b)
{
  return RecordValues(a) == RecordValues(b);
}
