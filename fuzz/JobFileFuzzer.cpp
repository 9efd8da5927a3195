// Fuzz targets job_pjf and job_ptf: the job (.pjf) and template (.ptf)
// readers of the print-job layout (CJobLayout::ReadJobBytes),
// finding an image embedded in a template (LoadEmbeddedImage), and the RIP
// file's preview of what was read (CJobPreviewBuilder), as a print of the
// job would build it.
//
// A job names its source images by path. The text "@IMAGE@" in an input
// stands for a small image file the target writes, so that inputs reach the
// records' image loading and sharing; any other path is whatever the
// machine has (mostly nothing: a missing image is a file exception).
//
// After a read that succeeded:
//  - every record has a positive size, a quarter-turn angle and a canvas
//    rectangle computed from its centimetres; tile sets are headed by a
//    record of the read; the canvas holds every record;
//  - what the layout writes reads back and writes the same bytes again;
//  - the preview keeps to its 2 MB.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"
#include "jobs/JobLayout.h"
#include "rip/JobPreview.h"

#include <string>
#include <unordered_set>

using namespace fuzzsupport;

namespace {

constexpr int kJobIds[] = {IDS_FILE_BAD_DATA, IDS_FILE_TYPE_ERROR, IDS_NOT_SUPPORT_FORMAT,
                           IDS_NOT_SUPPORT_COMPRESSION};

const std::string& ImagePath()
{
  static const std::string path = [] {
    const std::string p = PrivatePath("image.pcx");
    CTiledImage image;
    image.AllocateTiles(24, 16, 8, 4, 0, 0);
    std::vector<BYTE> row(24);
    for (int y = 0; y < 16; ++y)
    {
      for (int x = 0; x < 24; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>(x * 10 + y);
      image.WriteRow(row.data(), y);
    }
    CImageFile file;
    file.Save(p.c_str(), &image, 0);
    return p;
  }();
  return path;
}

class CTitleHost : public CJobLayoutHost
{
public:
  std::string GetJobTitle() override { return m_strTitle; }
  std::string m_strTitle;
};

void CheckLayout(const CJobLayout& layout)
{
  std::unordered_set<const CPlacedImage*> records;
  for (const CPlacedImage* list : {layout.m_pImages, layout.m_pRemovedTiles})
    for (const CPlacedImage* v = list; v; v = v->m_pNext)
      records.insert(v);
  const double length = layout.GetCanvasLength();
  for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
  {
    Check(v->m_dWidth > 0 && v->m_dHeight > 0, "a record without a size");
    Check(v->m_nAngle % 90 == 0 && v->m_nAngle >= 0 && v->m_nAngle < 360, "an angle that is no quarter turn");
    Check(v->m_nViewX == CanvasPosition(v->m_dX, layout.m_nCanvasDpi) &&
            v->m_nViewWidth == CanvasLength(v->m_dWidth, layout.m_nCanvasDpi),
          "a canvas rectangle not computed from the record");
    Check(!v->m_pTileHead || records.count(v->m_pTileHead), "a tile set headed by a record not read");
    Check(v->m_dY + v->m_dHeight + v->m_dMarginBottom <= length + 1e-6, "a record below the canvas");
    if (v->m_pImage)
      TouchAll(reinterpret_cast<const BYTE*>(v->m_pImage.get()), sizeof(CTiledImage));
  }
  for (const CPlacedImage* v = layout.m_pRemovedTiles; v; v = v->m_pNext)
    Check(v->m_pTileHead && records.count(v->m_pTileHead), "a removed tile of no set");
}

void CheckPreview(const CJobLayout& layout)
{
  const JOBPREVIEWBARS bars{layout.m_dPrintTestBarWidth, layout.m_nPrintTestBarColor, layout.m_nPrintTestBarPos,
                            layout.m_dPrintTestBarDis};
  const std::unique_ptr<CTiledImage> preview =
    CJobPreviewBuilder::BuildPreview(layout.m_pImages, bars, layout.m_dMediaWidth, 300);
  if (preview)
    Check(3LL * preview->m_nWidth * preview->m_nHeight <= CJobPreviewBuilder::MAX_BYTES, "a preview beyond 2 MB");
}

int ReadJob(BOOL isTemplate, const std::uint8_t* data, std::size_t size)
{
  if (size > (isTemplate ? kMaxImageInput : kMaxTextInput))
    return 0;
  StartTileMemory();
  std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = text.find("@IMAGE@"); at != std::string::npos; at = text.find("@IMAGE@", at + 1))
    text.replace(at, 7, ImagePath());
  const std::string path = PrivatePath(isTemplate ? "input.ptf" : "input.pjf");
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

  CTitleHost host;
  host.m_strTitle = path;
  CJobLayout layout(JOBSETTINGS(), 14);
  layout.SetHost(&host);
  layout.m_bTemplate = isTemplate;
  if (!Accepts([&] { layout.ReadJobFile(path, isTemplate); }, kJobIds))
    return 0;
  CheckLayout(layout);
  // Drawing the preview costs its pixels for every record: a few records
  // show every path of it.
  if (CountPlacedImages(layout.m_pImages) <= 16)
    CheckPreview(layout);

  const std::string written = layout.FormatJobFile();
  CJobLayout again(JOBSETTINGS(), 14);
  again.SetHost(&host);
  again.m_bTemplate = isTemplate;
  const bool read = Accepts([&] { again.ReadJobBytes(written, path, isTemplate); }, kJobIds);
  Check(read, "what the layout wrote does not read back");
  Check(again.FormatJobFile() == written, "writing what was read back gives other bytes");

  if (isTemplate)
    for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
      if (v->m_pszFileName)
      {
        SharedImage found;
        layout.LoadEmbeddedImage(*v->m_pszFileName, &found);
        break;
      }
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(job_pjf, ReadJob, FALSE)
ORVO_FUZZ_TARGET_WITH(job_ptf, ReadJob, TRUE)
