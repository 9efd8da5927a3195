// CJobLayout: display images of placed records (turned and mirrored copies,
// sharing them among the records of one file) and taking records out of the
// layout.
#include "jobs/JobLayout.h"

#include "imaging/PaintContext.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <utility>
#include <vector>

namespace {

// A new white image of the source's depth and attributes, width x height.
SharedImage BlankLike(const CTiledImage* source, int width, int height)
{
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(width, height, source->m_nBits, 4, 0, 0);
  image->m_nDpi = source->m_nDpi;
  image->m_crColor = source->m_crColor;
  // The palette is copied only when both images have one, and then as a full 256 entries.
  if (source->m_pPalette && image->m_pPalette)
    std::copy(source->m_pPalette, source->m_pPalette + 256, image->m_pPalette);
  return image;
}

// Only the name's end is lower-cased for the comparison, so ext must be passed in lower case with
// its dot: "PLAN.PS" matches ".ps". A null name, or one shorter than ext, gives false.
bool HasExtension(const SharedName& name, const char* ext)
{
  if (!name)
    return false;
  const std::string& s = *name;
  std::size_t n = std::char_traits<char>::length(ext);
  if (s.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ext[i])
      return false;
  return true;
}

} // namespace

// Turns clockwise. Source column i, read bottom to top, becomes row i, so the bottom left pixel
// lands top left. A 3 x 2 image gives one 2 wide and 3 high, which is why BlankLike gets h before
// w.
SharedImage CJobLayout::RotateImage90(const CTiledImage* source)
{
  const int w = source->m_nWidth, h = source->m_nHeight;
  SharedImage image = BlankLike(source, h, w);
  const int bpp = source->GetBytesPerPixel();
  std::vector<BYTE> column(static_cast<std::size_t>(h) * bpp);
  std::vector<BYTE> row(column.size());
  auto* src = const_cast<CTiledImage*>(source);
  for (int i = 0; i < w; ++i)
  {
    src->ReadColumn(column.data(), i);
    // Pixels move as whole groups of bpp bytes; reversing the buffer byte by byte would also
    // reverse the channels inside each pixel.
    for (int j = 0; j < h; ++j)
      std::copy_n(&column[static_cast<std::size_t>(h - 1 - j) * bpp], bpp, &row[static_cast<std::size_t>(j) * bpp]);
    image->WriteRow(row.data(), i);
  }
  return image;
}

// Turns counter-clockwise: columns are taken from the right edge inwards and written unreversed,
// so the top right pixel lands top left and no second buffer is needed.
SharedImage CJobLayout::RotateImage270(const CTiledImage* source)
{
  const int w = source->m_nWidth, h = source->m_nHeight;
  SharedImage image = BlankLike(source, h, w);
  const int bpp = source->GetBytesPerPixel();
  std::vector<BYTE> column(static_cast<std::size_t>(h) * bpp);
  auto* src = const_cast<CTiledImage*>(source);
  for (int i = 0; i < w; ++i)
  {
    src->ReadColumn(column.data(), w - 1 - i);
    image->WriteRow(column.data(), i);
  }
  return image;
}

// Takes the rows from the bottom up and reverses the pixels within each, keeping width and height.
SharedImage CJobLayout::RotateImage180(const CTiledImage* source)
{
  const int w = source->m_nWidth, h = source->m_nHeight;
  SharedImage image = BlankLike(source, w, h);
  const int bpp = source->GetBytesPerPixel();
  std::vector<BYTE> in(static_cast<std::size_t>(w) * bpp), out(in.size());
  auto* src = const_cast<CTiledImage*>(source);
  for (int i = 0; i < h; ++i)
  {
    src->ReadRow(in.data(), h - 1 - i);
    for (int x = 0; x < w; ++x)
      std::copy_n(&in[static_cast<std::size_t>(w - 1 - x) * bpp], bpp, &out[static_cast<std::size_t>(x) * bpp]);
    image->WriteRow(out.data(), i);
  }
  return image;
}

SharedImage CJobLayout::RotateImage(const CTiledImage* source, int degrees)
{
  // The C++ remainder keeps the sign, so 360 is added before the second remainder: -90 becomes 270
  // and 450 becomes 90. Callers can therefore pass a plain difference of two angles.
  switch (((degrees % 360) + 360) % 360)
  {
  case 90: return RotateImage90(source);
  case 180: return RotateImage180(source);
  case 270: return RotateImage270(source);
  // Angle 0, and any angle that is not a multiple of 90, gives an unturned copy with its own
  // pixels. MirrorCopy and GetImageForAngle rely on this copy being new, because they mirror the
  // result in place.
  default:
  {
    SharedImage copy = BlankLike(source, source->m_nWidth, source->m_nHeight);
    std::vector<BYTE> row(static_cast<std::size_t>(source->m_nWidth) * source->GetBytesPerPixel());
    for (int y = 0; y < source->m_nHeight; ++y)
    {
      const_cast<CTiledImage*>(source)->ReadRow(row.data(), y);
      copy->WriteRow(row.data(), y);
    }
    return copy;
  }
  }
}

SharedImage CJobLayout::MirrorCopy(const CTiledImage* source, BOOL vertical)
{
  SharedImage copy = RotateImage(source, 0);
  g_paintContext.MirrorImage(copy.get(), vertical);
  return copy;
}

// Turns the rotated image if there is one, else the stored image, so repeated calls add up. The
// turn makes a new image and only then replaces the pointer, so records sharing the old one keep
// it unchanged.
void CJobLayout::TurnRotatedImage90(CPlacedImage* p)
{
  const CTiledImage* from = p->m_pRotatedImage ? p->m_pRotatedImage.get() : p->m_pImage.get();
  if (from)
    p->m_pRotatedImage = RotateImage90(from);
}

// Ownership is judged by pointer. Both slots of the other records are compared, since one record's
// turned image can be another's stored image.
BOOL CJobLayout::IsRotatedImageOwn(const CPlacedImage* p) const
{
  if (!p->m_pRotatedImage)
    return FALSE;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != p && (v->m_pImage == p->m_pRotatedImage || v->m_pRotatedImage == p->m_pRotatedImage))
      return FALSE;
  return TRUE;
}

BOOL CJobLayout::IsImageOwn(const CPlacedImage* p) const
{
  if (!p->m_pImage)
    return FALSE;
  // An image that also heads the record's own combine list is in use twice, so it does not count
  // as its own.
  if (!p->m_pCombineImages.empty() && p->m_pCombineImages.front() == p->m_pImage)
    return FALSE;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != p && (v->m_pImage == p->m_pImage || v->m_pRotatedImage == p->m_pImage ||
                   (v->m_nColorMode == 2 && !v->m_pCombineImages.empty() && v->m_pCombineImages.front() == p->m_pImage)))
      return FALSE;
  return TRUE;
}

namespace {

template <class Member>
BOOL SharedOutsideSet(const CPlacedImage* list, const CPlacedImage* p, Member member)
{
  // This must stay a reference: a SharedImage copy would raise use_count and make the test at the
  // end report an outside holder.
  const SharedImage& image = p->*member;
  if (!image)
    return FALSE;
  long holders = 0;
  for (const CPlacedImage* v = list; v; v = v->m_pNext)
  {
    // Records of the same tile set do not count as outside. Without a tile head, any other record
    // showing the image does.
    if (v != p && (v->m_pImage == image || v->m_pRotatedImage == image) &&
        (!p->m_pTileHead || v->m_pTileHead != p->m_pTileHead))
      return TRUE;
    // Counts every reference the listed records hold. Two tiles showing one image give 2 holders;
    // if an undo step also holds it, use_count is 3 and the image is reported as shared.
    holders += (v->m_pImage == image) + (v->m_pRotatedImage == image) +
               std::count(v->m_pCombineImages.begin(), v->m_pCombineImages.end(), image);
  }
  // Held beyond the job's records (the undo history keeps the images its
  // steps bring back): changed in place, an undo would show it changed.
  return image.use_count() > holders;
}

} // namespace

BOOL CJobLayout::IsImageSharedOutsideSet(const CPlacedImage* p) const
{
  return SharedOutsideSet(m_pImages, p, &CPlacedImage::m_pImage);
}

BOOL CJobLayout::IsRotatedImageSharedOutsideSet(const CPlacedImage* p) const
{
  return SharedOutsideSet(m_pImages, p, &CPlacedImage::m_pRotatedImage);
}

// Returns the first match in list order, or null. File and mirror state must agree; the page is
// compared only when samePage is set and p has a page above 0.
SharedImage CJobLayout::FindImageAtAngle(const CPlacedImage* list, const CPlacedImage* p, int angle, bool samePage)
{
  for (const CPlacedImage* q = list; q; q = q->m_pNext)
  {
    if (q == p || !IsSameFile(p, q) || q->m_bMirror != p->m_bMirror ||
        (samePage && p->m_nPage > 0 && q->m_nPage != p->m_nPage))
      continue;
    // m_pImage stands at m_nImageAngle and m_pRotatedImage at m_nAngle. A record with image angle
    // 0 and angle 90 can thus serve a search for either.
    if (q->m_nImageAngle == angle && q->m_pImage)
      return q->m_pImage;
    if (q->m_nAngle == angle && q->m_pRotatedImage)
      return q->m_pRotatedImage;
  }
  return nullptr;
}

// Returns 0 when an image was found and 1 when not, leaving p as it was.
int CJobLayout::ShareRotatedImage(CPlacedImage* p)
{
  SharedImage image = FindImageAtAngle(m_pImages, p, p->m_nAngle, true);
  if (!image)
    return 1;
  p->m_pRotatedImage = std::move(image);
  return 0;
}

int CJobLayout::ShareImage(CPlacedImage* p)
{
  if (p->m_nColorMode == 2)
    return 1;
  SharedImage image = FindImageAtAngle(m_pImages, p, p->m_nImageAngle, true);
  if (!image)
    return 1;
  p->m_pImage = std::move(image);
  return 0;
}

// Leaves m_pRotatedImage null when the stored image already stands at the wanted angle. Otherwise
// another record's image is preferred to new pixels.
void CJobLayout::MakeRotatedImage(CPlacedImage* p)
{
  p->m_pRotatedImage.reset();
  if (p->m_nAngle == p->m_nImageAngle || !p->m_pImage)
    return;
  // Only the difference is turned: an image stored at 90 and wanted at 0 gives -90, which
  // RotateImage treats as 270.
  if (ShareRotatedImage(p) != 0)
    p->m_pRotatedImage = RotateImage(p->m_pImage.get(), p->m_nAngle - p->m_nImageAngle);
}

SharedImage CJobLayout::GetImageForAngle(const CPlacedImage* p, const CPlacedImage* q, BOOL bTemplate) const
{
  if (SharedImage shared = FindImageAtAngle(bTemplate ? m_pTemplateImages : m_pImages, p, p->m_nImageAngle, false))
    return shared;
  if (!q || !q->m_pImage)
    return nullptr;
  SharedImage image = RotateImage(q->m_pImage.get(), p->m_nImageAngle - q->m_nImageAngle);
  // In an image lying on its side the upright left-right direction runs vertically, so the mirror
  // axis changes at 90 and 270. The pixels are new from RotateImage, so q's image is not touched.
  if (p->m_bMirror != q->m_bMirror)
    g_paintContext.MirrorImage(image.get(), p->m_nImageAngle == 90 || p->m_nImageAngle == 270);
  return image;
}

// Upright here means angle 0 in the job's mirror state, not in p's. The search includes p itself.
SharedImage CJobLayout::GetUprightImage(const CPlacedImage* p) const
{
  for (const CPlacedImage* r = m_pImages; r; r = r->m_pNext)
  {
    if (!IsSameFile(p, r) || r->m_bMirror != m_bMirror)
      continue;
    if (r->m_nImageAngle == 0 && r->m_pImage)
      return r->m_pImage;
    if (r->m_nAngle == 0 && r->m_pRotatedImage)
      return r->m_pRotatedImage;
  }
  if (!p->m_pImage)
    return nullptr;
  // p's own image is handed out only if angle and mirror state both fit. Otherwise RotateImage
  // makes a copy, even at angle 0, so the mirroring below cannot alter p's image.
  SharedImage image = p->m_nImageAngle == 0 && p->m_bMirror == m_bMirror
                        ? p->m_pImage
                        : RotateImage(p->m_pImage.get(), 360 - p->m_nImageAngle);
  if (p->m_bMirror != m_bMirror)
    g_paintContext.MirrorImage(image.get(), FALSE);
  return image;
}

BOOL CJobLayout::IsFullPageSet(const CPlacedImage* p) const
{
  if (!p || !p->m_pTileHead || !HasExtension(p->m_pszFileName, ".ps"))
    return FALSE;
  double w = p->m_dBaseWidth, h = p->m_dBaseHeight;
  const bool a = p->m_nImageAngle == 90 || p->m_nImageAngle == 270;
  const bool b = p->m_nAngle == 90 || p->m_nAngle == 270;
  // Width and height trade places when just one of the two angles is a quarter turn: a base of 20
  // x 30 with image angle 0 and angle 90 is expected as 30 x 20.
  if (a != b)
    std::swap(w, h);
  return p->m_dWidth == w && p->m_dHeight == h;
}

// Pages of a full-page set count as having no mates, so RemoveSelectedImage deletes such a page
// instead of keeping it as a removed tile.
BOOL CJobLayout::HasTileSetMates(const CPlacedImage* p) const
{
  if (!p->m_pTileHead || IsFullPageSet(p))
    return FALSE;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != p && v->m_pTileHead == p->m_pTileHead)
      return TRUE;
  return FALSE;
}

namespace {

// Unlinks and frees the record's mark records (colour bar, head and foot
// text) from the list.
void FreeAttachedMarks(CJobLayout& layout, CPlacedImage* p)
{
  for (CPlacedImage** mark : {&p->m_pColorBarMark, &p->m_pHeadTextMark, &p->m_pFootTextMark})
  {
    // A mark is deleted only if UnlinkImage reports success; the record's pointer is cleared
    // either way.
    if (*mark && layout.UnlinkImage(*mark))
      delete *mark;
    *mark = nullptr;
  }
}

// Removed tiles whose set has no member left on the media are freed with
// it: their set link would otherwise name a freed record.
void FreeOrphanTiles(CJobLayout& layout, const CPlacedImage* head)
{
  // The head is only compared as an address and never read, because callers may already have
  // deleted that record.
  if (!head)
    return;
  for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
    if (v->m_pTileHead == head)
      return;
  for (CPlacedImage** link = &layout.m_pRemovedTiles; *link;)
  {
    CPlacedImage* r = *link;
    if (r->m_pTileHead == head)
    {
      *link = r->m_pNext;
      delete r;
    }
    else
      link = &r->m_pNext;
  }
}

// Must run before the record is freed, or the selection would keep pointing at it.
void ForgetSelection(CJobLayout& layout, const CPlacedImage* p)
{
  if (layout.m_pSelImage == p)
    layout.m_pSelImage = nullptr;
  if (layout.m_pSelGroup == p)
    layout.m_pSelGroup = nullptr;
  auto& blocks = layout.m_aSelBlocks;
  blocks.erase(std::remove(blocks.begin(), blocks.end(), p), blocks.end());
}

} // namespace

void CJobLayout::RemoveSelectedImage()
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  FreeAttachedMarks(*this, p);
  // Asked while the file name is still there, since IsFullPageSet recognises a page set by its
  // extension.
  const bool keep = HasTileSetMates(p);
  UnlinkImage(p);
  ForgetSelection(*this, p);
  if (keep)
  {
    // A removed tile only keeps the set's geometry: no images, name or stream.
    p->m_pImage.reset();
    p->m_pRotatedImage.reset();
    p->m_pCombineImages.clear();
    p->m_pszFileName.reset();
    p->m_pFile.reset();
    // m_pNext now links the removed list, so the record must have left m_pImages first.
    p->m_pNext = m_pRemovedTiles;
    m_pRemovedTiles = p;
    return;
  }
  // Read before the delete; it can be p's own address.
  const CPlacedImage* head = p->m_pTileHead;
  delete p;
  FreeOrphanTiles(*this, head);
}

// With a null head the selected record is deleted outright, without being kept as a removed tile.
// Otherwise the whole set goes, from both the placed and the removed list.
void CJobLayout::DeleteImageOrTileSet(CPlacedImage* tileHead)
{
  if (m_pSelImage)
    FreeAttachedMarks(*this, m_pSelImage);
  if (!tileHead)
  {
    CPlacedImage* p = m_pSelImage;
    if (!p)
      return;
    UnlinkImage(p);
    ForgetSelection(*this, p);
    const CPlacedImage* head = p->m_pTileHead;
    delete p;
    FreeOrphanTiles(*this, head);
    return;
  }
  for (CPlacedImage** list : {&m_pImages, &m_pRemovedTiles})
    for (CPlacedImage** link = list; *link;)
    {
      // The head itself may be freed partway through; the walk goes on because tileHead is only
      // compared.
      CPlacedImage* r = *link;
      if (r->m_pTileHead == tileHead)
      {
        *link = r->m_pNext;
        ForgetSelection(*this, r);
        delete r;
      }
      else
        link = &r->m_pNext;
    }
}

// The destination must arrive allocated, as its size sets the scale. If ScaleImage fails it is
// released, so it can be null after FALSE.
BOOL CJobLayout::CopyImageScaled(const CTiledImage* source, std::unique_ptr<CTiledImage>& destination) const
{
  if (!source || !destination || destination->m_nWidth <= 0 || destination->m_nHeight <= 0)
    return FALSE;
  CTiledImage* target = destination.get();
  if (source->m_nBits == 1)
  {
    // One byte a pixel each way; column x takes source column
    // trunc(x * source width / width), row y likewise.
    std::vector<BYTE> in(static_cast<std::size_t>(source->m_nWidth) + 8);
    std::vector<BYTE> out(static_cast<std::size_t>(target->m_nWidth) + 8);
    for (int y = 0; y < target->m_nHeight; ++y)
    {
      // The product is taken in 64 bits because 50000 * 50000 exceeds an int. Shrinking 10 rows to
      // 4 reads rows 0, 2, 5 and 7.
      const int sy = static_cast<int>(static_cast<std::int64_t>(y) * source->m_nHeight / target->m_nHeight);
      const_cast<CTiledImage*>(source)->ReadRow(in.data(), sy);
      for (int x = 0; x < target->m_nWidth; ++x)
        out[static_cast<std::size_t>(x)] =
          in[static_cast<std::size_t>(static_cast<std::int64_t>(x) * source->m_nWidth / target->m_nWidth)];
      target->WriteRow(out.data(), y);
    }
  }
  else if (g_paintContext.ScaleImage(const_cast<CTiledImage*>(source), target, 0) != 0)
  {
    destination.reset();
    return FALSE;
  }
  CPaintContext::CopyImageSettings(target, source);
  // Set after the settings are copied, so the canvas resolution stands.
  target->m_nDpi = m_nCanvasDpi;
  return TRUE;
}
