// CJobLayout: bringing image files into the job, new placements of images
// already in it, and the job's Mirror setting applied to new images.
#include "jobs/JobLayout.h"

#include "fileio/ImageFile.h"
#include "fileio/PostScript.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

// The result includes the dot and is empty for a path without an extension, so callers compare
// with ".ps" or ".tif".
std::string LowerExtension(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v)
{
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // Written as a negated comparison so that NaN also ends here. Too large values are clamped,
  // since converting them to int would be undefined.
  if (!(r < 2147483647.0))
    return 2147483647;
  if (!(r > -2147483647.0))
    return -2147483647;
  return static_cast<int>(r);
}

JOBIMAGELOAD LoadWithOptions(const std::string& path, CTiledImage* image, const IMAGELOADOPTIONS& options)
{
  auto file = std::make_unique<CImageFile>();
  file->SetLoadOptions(options);
  // Drops any reader left from an earlier load before the new one starts.
  image->m_pImageFile.reset();
  int type = file->Load(path.c_str(), image, 0);
  JOBIMAGELOAD info;
  // A load that was not reduced reports no full size: the image is the file.
  info.nSourceWidth = file->m_nSourceWidth > 0 ? file->m_nSourceWidth : image->m_nWidth;
  info.nSourceHeight = file->m_nSourceHeight > 0 ? file->m_nSourceHeight : image->m_nHeight;
  info.dImportWidth = file->m_dImportWidth;
  info.dImportHeight = file->m_dImportHeight;
  if (type == IMAGEFILE_ZUF)
  {
    // Its tiles are read on demand from the file.
    file->FreeBuffers();
    // The image takes over the reader so that it outlives this function; for other types the
    // reader is freed on return.
    image->m_pImageFile = std::move(file);
  }
  image->m_nFileType = type;
  ValidateSeparation(image);
  return info;
}

// A record of a whole image of widthPx x heightPx pixels at dpi, as the
// creators set it up before InitPlacedImage.
std::unique_ptr<CPlacedImage> WholeImageRecord(const SharedImage& image, double dpi, int widthPx, int heightPx,
                                               const SharedName& name, const SharedFile& file)
{
  auto r = std::make_unique<CPlacedImage>();
  r->m_pImage = image;
  r->m_dResolution = dpi;
  // Right and bottom are inclusive: 600 pixels give 599. At 300 dpi the same 600 pixels are 600 *
  // 2.54 / 300 = 5.08 cm wide.
  r->m_nSrcRight = r->m_nImageRight = widthPx - 1;
  r->m_nSrcBottom = r->m_nImageBottom = heightPx - 1;
  r->m_dWidth = r->m_dBaseWidth = widthPx * 2.54 / dpi;
  r->m_dHeight = r->m_dBaseHeight = heightPx * 2.54 / dpi;
  r->m_pszFileName = name;
  r->m_pFile = file;
  return r;
}

} // namespace

JOBIMAGELOAD LoadJobImage(const std::string& path, CTiledImage* image)
{
  IMAGELOADOPTIONS options;
  options.bJobImageLoad = TRUE;
  return LoadWithOptions(path, image, options);
}

JOBIMAGELOAD LoadRecordPreview(const std::string& path, CTiledImage* image)
{
  IMAGELOADOPTIONS options;
  options.bPreviewLoad = TRUE;
  return LoadWithOptions(path, image, options);
}

// Searching backwards from position 0 tests only the start of the title: "Job 3" is replaced,
// "Poster" stays. AddImageFile calls this only when the layout had no images.
void CJobLayout::RetitleJobFromImage(const std::string& fileTitle)
{
  if (m_pHost->GetJobTitle().rfind("Job", 0) == 0)
    m_pHost->SetJobTitle(fileTitle + (m_bTemplate ? ".ptf" : ".pjf"));
}

// Several files share one undo entry, opened here and closed by the guard, so AddImageFile is told
// not to record. A single file records its own.
void CJobLayout::ImportFiles(const std::vector<std::string>& paths)
{
  if (paths.empty())
    return;
  m_bModified = TRUE;
  const bool several = paths.size() > 1;
  if (several)
    m_pHost->RecordBefore(JOB_UNDO_IMPORT_SEVERAL);
  // The entry of several files is closed whatever happens to one of them.
  struct CloseEntry
  {
    CJobLayoutHost* host;
    bool active;
    ~CloseEntry()
    {
      if (active)
        host->RecordAfter();
    }
  } close{m_pHost, several};
  for (const std::string& path : paths)
  {
    AddToRecentImages(path);
    m_pHost->RebuildRecentImagesMenu();
    // A file that fails is reported and the others still come in.
    try
    {
      AddImageFile(path, several ? FALSE : TRUE);
    }
    catch (...)
    {
      // The import throws plain string ids as well as CFileException, so the exception is caught
      // untyped and passed on as it is.
      m_pHost->ReportFailure(std::current_exception());
    }
  }
}

// k counts from 1, and a value outside the list is ignored. Unlike in ImportFiles, a failed load
// is not caught here and reaches the caller.
void CJobLayout::OpenRecentImage(int k)
{
  std::vector<std::string> recent = GetRecentImages();
  if (k < 1 || k > static_cast<int>(recent.size()))
    return;
  m_bModified = TRUE;
  const std::string path = recent[static_cast<std::size_t>(k - 1)];
  AddToRecentImages(path);
  m_pHost->RebuildRecentImagesMenu();
  AddImageFile(path, TRUE);
}

// A file already placed goes to PlaceImageAgain. Otherwise it is loaded and becomes one record per
// chosen PostScript page, a single record if it fits the printable width, or tiles made by
// SplitImport. bRecordUndo is FALSE when the caller holds the undo entry open.
void CJobLayout::AddImageFile(const std::string& path, BOOL bRecordUndo)
{
  const std::string ext = LowerExtension(path);
  const bool postScript = ext == ".ps";
  const bool tiff = !postScript && ext == ".tif";
  const double printable = GetPrintableWidth();

  // The same file again: a new placement without loading.
  CPlacedImage* match = nullptr;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (!v->IsMark() && v->m_pszFileName && *v->m_pszFileName == path)
    {
      // Only the first record of the path decides. If it is a PostScript record with a page number
      // there is no match, and the file is loaded again with a new page choice.
      if (!(postScript && v->m_nPage > 0))
        match = v;
      break;
    }
  if (match)
  {
    if (bRecordUndo)
      m_pHost->RecordBefore(JOB_UNDO_IMPORT);
    PlaceImageAgain(match, postScript);
    if (m_bPrintMarksDefault && m_pSelImage && !m_pSelImage->m_pTileHead)
      m_pHost->MakePrintMarks(m_pSelImage);
    m_pHost->UpdatePositionBar();
    m_pHost->InvalidateLayout();
    if (bRecordUndo)
      m_pHost->RecordAfter();
    return;
  }

  // Whatever happens from here on, the pages the import handed over and
  // not given to records go, and the next import starts without them.
  struct PageListReset
  {
    CJobLayout* layout;
    ~PageListReset()
    {
      layout->m_aPageImages.clear();
      layout->m_nChosenPages = 0;
    }
  } pageReset{this};

  auto image = std::make_shared<CTiledImage>();
  JOBIMAGELOAD info;
  // Cleared so that sizes from the previous import cannot pass for this file's; the TIFF branch
  // below tests for a width above 0.
  m_dImportWidth = m_dImportHeight = 0;
  try
  {
    // A PostScript import writes its page choice and page images here.
    CPostScriptJobTarget pageTarget(&m_anChosenPages, &m_nChosenPages, &m_aPageImages);
    info = m_loader(path, image.get());
    if (m_bTemplate)
      MakeDisplayImage(image);
  }
  catch (const CFileException& e)
  {
    RemoveFromRecentImages(path);
    m_pHost->RebuildRecentImagesMenu();
    // Only the generic cause is replaced by a string id; the others go on with their original
    // exception.
    if (e.m_cause == CFileException::genericException)
      throw IDS_CANT_OPEN_IMAGE;
    throw;
  }
  if (info.dImportWidth > 0 && info.dImportHeight > 0)
  {
    m_dImportWidth = info.dImportWidth;
    m_dImportHeight = info.dImportHeight;
  }
  // Recorded after the load, so a file that cannot be loaded opens no undo entry.
  if (bRecordUndo)
    m_pHost->RecordBefore(JOB_UNDO_IMPORT);

  // The loaded image may be reduced, so the record is measured in the full source pixels wherever
  // the loader reports them.
  int widthPx = info.nSourceWidth > 0 ? info.nSourceWidth : image->m_nWidth;
  int heightPx = info.nSourceHeight > 0 ? info.nSourceHeight : image->m_nHeight;
  double dpi = image->m_nDpi > 0 ? image->m_nDpi : 300;
  double w = widthPx * 2.54 / dpi;
  int rasterW = 0, rasterH = 0;
  if (postScript)
  {
    // The rendered pixel size is kept aside for the record's import fields. Its extent is counted
    // at 72 to the inch instead: 21 cm gives 21 * 72 / 2.54 = 595.28, so 595.
    rasterW = widthPx;
    rasterH = heightPx;
    dpi = 72;
    w = m_dImportWidth;
    widthPx = RoundHalfAway(m_dImportWidth * 72 / 2.54);
    heightPx = RoundHalfAway(m_dImportHeight * 72 / 2.54);
  }
  else if (tiff && m_dImportWidth > 0)
  {
    // The file's own resolution, untruncated.
    w = m_dImportWidth;
    // For example, 1000 pixels across 10 cm give 254 dpi.
    dpi = 2.54 * widthPx / w;
  }
  // The negated test also rejects a NaN resolution.
  if (widthPx < 1 || heightPx < 1 || !(dpi > 0) || !std::isfinite(w))
    throw IDS_FILE_BAD_DATA;

  // Taken before any record is added, because the job is retitled only for its first image.
  const bool hadImages = m_pImages != nullptr;
  const std::string fileTitle = std::filesystem::path(path).stem().string();
  auto name = std::make_shared<std::string>(path);
  SharedFile file = OpenSharedFile(path);
  if (!file)
    ThrowFileException(CFileException::genericException, path);

  // Copies the import measures into a record; the page is -1 when no choice was reported for index
  // k.
  auto pageFields = [&](CPlacedImage* r, int k) {
    r->m_nImportPixelWidth = rasterW;
    r->m_nImportPixelHeight = rasterH;
    r->m_dImportWidth = m_dImportWidth;
    r->m_dImportHeight = m_dImportHeight;
    r->m_nPage = k < static_cast<int>(m_anChosenPages.size()) ? m_anChosenPages[static_cast<std::size_t>(k)] : -1;
  };

  if (postScript && m_nChosenPages >= 2)
  {
    CPlacedImage* head = nullptr;
    CPlacedImage* lastPage = nullptr;
    for (int k = 0; k < m_nChosenPages; ++k)
    {
      // Page 0 is the loaded image and later pages sit one place lower in m_aPageImages: k = 2
      // takes element 1. A page without an image gets null.
      SharedImage pageImage = k == 0 ? image
                              : k - 1 < static_cast<int>(m_aPageImages.size()) ? m_aPageImages[static_cast<std::size_t>(k - 1)]
                                                                              : nullptr;
      auto r = WholeImageRecord(pageImage, dpi, widthPx, heightPx, name, file);
      // Set before ComputePsRenderSize, which reads them; pageFields comes too late for that.
      r->m_dImportWidth = m_dImportWidth;
      r->m_dImportHeight = m_dImportHeight;
      if (w > printable)
      {
        // The height goes first because it needs the old width: 30 x 40 cm on a printable width of
        // 20 becomes 20 x 26.67.
        r->m_dHeight = r->m_dBaseHeight = printable * r->m_dHeight / r->m_dWidth;
        r->m_dWidth = r->m_dBaseWidth = printable;
        double resolution = 0;
        int q = 0, s = 0;
        ComputePsRenderSize(r.get(), &resolution, &q, &s);
        r->m_dResolution = resolution;
        r->m_nSrcRight = r->m_nImageRight = q - 1;
        r->m_nSrcBottom = r->m_nImageBottom = s - 1;
      }
      // The first page is its own head, and the later ones point to it.
      r->m_pTileHead = head ? head : r.get();
      InitPlacedImage(r.get());
      pageFields(r.get(), k);
      if (!head)
        head = r.get();
      lastPage = r.get();
      // The list takes ownership here; head and lastPage stay valid as plain pointers.
      PushImage(r.release());
    }
    m_pSelImage = lastPage;
    m_pSelGroup = nullptr;
  }
  else if (w <= printable)
  {
    auto r = WholeImageRecord(image, dpi, widthPx, heightPx, name, file);
    InitPlacedImage(r.get());
    if (postScript)
    {
      pageFields(r.get(), 0);
      if (r->m_nPage <= 0)
        r->m_nPage = -1;
    }
    if (!hadImages)
      RetitleJobFromImage(fileTitle);
    m_pSelImage = r.get();
    m_pSelGroup = nullptr;
    PushImage(r.release());
  }
  else
  {
    // A temporary record that only carries the import fields to SplitImport; it is never put in
    // the list.
    CPlacedImage fields;
    if (postScript)
      pageFields(&fields, 0);
    if (!hadImages)
      RetitleJobFromImage(fileTitle);
    SplitImport(image, name, file, widthPx, heightPx, dpi, widthPx - 1, FALSE, postScript ? &fields : nullptr);
  }

  if (m_bPrintMarksDefault && m_pSelImage && !m_pSelImage->m_pTileHead)
    m_pHost->MakePrintMarks(m_pSelImage);
  // The new records are unmirrored, so a mirrored job flips the selected record and its set once.
  // The path through PlaceImageAgain has returned before this, as it sets the mirror state itself.
  if (m_bMirror && m_pSelImage)
    MirrorSelImage();
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
  if (bRecordUndo)
    m_pHost->RecordAfter();
}

void CJobLayout::PlaceImageAgain(CPlacedImage* p, BOOL bPostScript)
{
  // A cropped image is placed again whole: its extent is the uncropped box.
  const int right = p->IsCropped() ? p->m_nCropRight : p->m_nImageRight;
  const int bottom = p->IsCropped() ? p->m_nCropBottom : p->m_nImageBottom;
  // The image comes back upright and already in the job's mirror state, so the new records only
  // need their flag set to match.
  SharedImage image = GetUprightImage(p);
  double dpi = p->m_dResolution > 0 ? p->m_dResolution : 300;
  int widthPx = right + 1;
  int heightPx = bottom + 1;
  double w = widthPx * 2.54 / dpi;
  if (bPostScript)
  {
    dpi = 72;
    w = p->m_dImportWidth;
    widthPx = RoundHalfAway(p->m_dImportWidth * 72 / 2.54);
    heightPx = RoundHalfAway(p->m_dImportHeight * 72 / 2.54);
  }
  if (widthPx < 1 || heightPx < 1)
    throw IDS_FILE_BAD_DATA;
  // The same limit as in AddImageFile: what fits the printable width becomes one record, wider
  // images are split.
  if (w <= GetPrintableWidth())
  {
    auto r = WholeImageRecord(image, dpi, widthPx, heightPx, p->m_pszFileName, p->m_pFile);
    InitPlacedImage(r.get());
    // Columns 0 .. right mirrored inside 0 .. right are the same columns.
    r->m_bMirror = m_bMirror;
    r->m_nImportPixelWidth = p->m_nImportPixelWidth;
    r->m_nImportPixelHeight = p->m_nImportPixelHeight;
    r->m_dImportWidth = p->m_dImportWidth;
    r->m_dImportHeight = p->m_dImportHeight;
    m_pSelImage = r.get();
    m_pSelGroup = nullptr;
    PushImage(r.release());
    return;
  }
  CPlacedImage fields;
  fields.m_nImportPixelWidth = p->m_nImportPixelWidth;
  fields.m_nImportPixelHeight = p->m_nImportPixelHeight;
  fields.m_dImportWidth = p->m_dImportWidth;
  fields.m_dImportHeight = p->m_dImportHeight;
  // The new placement is not tied to a page.
  fields.m_nPage = -1;
  SplitImport(image, p->m_pszFileName, p->m_pFile, widthPx, heightPx, dpi, widthPx - 1, m_bMirror,
              bPostScript ? &fields : nullptr);
  // After the split the selected record is taken as the head, and the tiles pointing to it get the
  // job's mirror flag.
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_pTileHead == m_pSelImage)
      v->m_bMirror = m_bMirror;
}

void CJobLayout::ComputePsRenderSize(const CPlacedImage* p, double* resolution, int* width, int* height) const
{
  // Kept as double so that the product q * r * 3 below cannot overflow an int.
  double q = RoundHalfAway(p->m_dWidth * 72 / 2.54);
  double r = RoundHalfAway(p->m_dHeight * 72 / 2.54);
  if (q * r * 3 / 1048576 > 500)
  {
    // Solves for the resolution at which three bytes a pixel take about 500 MB. A placement of
    // 1000 x 1000 cm would need about 2299 MB at 72, so it is lowered to 34.
    const double l = RoundHalfAway(std::sqrt(500.0 * 1048576 * 2.54 * 2.54 / (p->m_dWidth * p->m_dHeight * 3)));
    q = RoundHalfAway(l * p->m_dWidth / 2.54);
    r = RoundHalfAway(l * p->m_dHeight / 2.54);
  }
  const double pw = RoundHalfAway(p->m_dImportWidth * 72 / 2.54);
  const double ph = RoundHalfAway(p->m_dImportHeight * 72 / 2.54);
  // The larger of the two ratios counts, and a missing import size contributes 0. A page imported
  // 10 cm wide and placed at 20 cm has q = 567 and pw = 283, so the resolution is 144 and the
  // width 567.
  const double res = std::max(pw > 0 ? RoundHalfAway(q * 72 / pw) : 0, ph > 0 ? RoundHalfAway(r * 72 / ph) : 0);
  *resolution = res;
  *width = RoundHalfAway(res * p->m_dImportWidth / 2.54);
  *height = RoundHalfAway(res * p->m_dImportHeight / 2.54);
}

// Toggles the mirror state of the selected record and, if it belongs to a set, of all its tiles,
// placed and removed.
void CJobLayout::MirrorSelImage()
{
  CPlacedImage* s = m_pSelImage;
  if (!s)
    return;
  m_bModified = TRUE;
  const BOOL mirrored = !s->m_bMirror;
  CPlacedImage* head = s->m_pTileHead;

  // The display image in the new mirror state: one another record of the
  // file already holds, else S's own mirrored in place when nobody else
  // shows it, else a mirrored copy.
  SharedImage image;
  for (const CPlacedImage* q = m_pImages; q && !image; q = q->m_pNext)
    if (q != s && IsSameFile(q, s) && q->m_bMirror == mirrored && q->m_nImageAngle == s->m_nImageAngle &&
        (s->m_nPage <= 0 || q->m_nPage == s->m_nPage))
      image = q->m_pImage;
  if (!image && s->m_pImage)
  {
    const BOOL vertical = s->m_nImageAngle == 90 || s->m_nImageAngle == 270;
    // image must still be empty here: a reference taken earlier would itself count as an outside
    // holder and force a copy.
    if (IsImageSharedOutsideSet(s))
      image = MirrorCopy(s->m_pImage.get(), vertical);
    else
    {
      image = s->m_pImage;
      g_paintContext.MirrorImage(image.get(), vertical);
    }
  }

  auto mirrorSource = [](CPlacedImage* r) {
    // Mirrors the source columns inside the image's extent. With right edge 999, columns 0 to 399
    // become 600 to 999. A cropped extent starts at m_nImageLeft, so that is added: in 100 to 499,
    // column 100 becomes 499.
    const int shift = r->IsCropped() ? r->m_nImageLeft : 0;
    const int left = r->m_nImageRight - r->m_nSrcRight + shift;
    const int right = r->m_nImageRight - r->m_nSrcLeft + shift;
    r->m_nSrcLeft = left;
    r->m_nSrcRight = right;
    r->m_bMirror = !r->m_bMirror;
  };
  std::vector<CPlacedImage*> members;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v == s || (head && v->m_pTileHead == head))
      members.push_back(v);
  for (CPlacedImage* v : members)
  {
    v->m_pImage = image;
    mirrorSource(v);
    v->m_pRotatedImage.reset();
  }
  // A second pass, so that no member still holds an old turned image. The first one made here can
  // then be shared by later members through FindImageAtAngle.
  for (CPlacedImage* v : members)
    MakeRotatedImage(v);
  // Removed tiles have no images, but their geometry must follow the set's new mirror state.
  if (head)
    for (CPlacedImage* v = m_pRemovedTiles; v; v = v->m_pNext)
      if (v->m_pTileHead == head)
        mirrorSource(v);
  m_pHost->InvalidateLayout();
}
