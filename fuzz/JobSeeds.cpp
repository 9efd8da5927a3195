// Seeds of the job and template targets, written by the layout's own writer:
// jobs with a single image, a tile set with a removed strip, a group stack,
// a colour replacement list, a turned and mirrored placement, an empty job,
// negative image margins with a crop cut into tiles by hand, colour bars
// below and beside combined images; a template that embeds a display image
// once for two records. The path of
// the source image is written as "@IMAGE@", which the targets replace by an
// image of their own.
#include "fileio/ImageFile.h"
#include "jobs/JobLayout.h"
#include "jobs/JobTiling.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> WithPlaceholder(std::string text, const std::string& path)
{
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
    text.replace(at, path.size(), "@IMAGE@");
  return std::vector<BYTE>(text.begin(), text.end());
}

} // namespace

void WriteJobSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                            const std::vector<BYTE>&)>& put,
                   const fs::path& work)
{
  const std::string image = (work / "seed.pcx").string();
  {
    CTiledImage pixels;
    pixels.AllocateTiles(24, 16, 8, 4, 0, 0);
    std::vector<BYTE> row(24);
    for (int y = 0; y < 16; ++y)
    {
      for (int x = 0; x < 24; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>(x * 10 + y);
      pixels.WriteRow(row.data(), y);
    }
    CImageFile file;
    file.Save(image.c_str(), &pixels, 0);
  }

  CJobLayout empty(JOBSETTINGS(), 14);
  put({"job_pjf"}, "empty.pjf", WithPlaceholder(empty.FormatJobFile(), image));

  CJobLayout single(JOBSETTINGS(), 14);
  single.m_szHeadText = "{FileName} {Size}";
  single.AddImageFile(image, FALSE);
  put({"job_pjf"}, "single.pjf", WithPlaceholder(single.FormatJobFile(), image));

  // Strips of an image reported three printable widths wide.
  CJobLayout rich(JOBSETTINGS(), 14);
  rich.SetImageLoader([](const std::string& path, CTiledImage* target) {
    JOBIMAGELOAD info = LoadJobImage(path, target);
    info.nSourceWidth = 37260;
    info.nSourceHeight = 300;
    target->m_nDpi = 254;
    return info;
  });
  rich.AddImageFile(image, FALSE);
  rich.SetImageLoader(nullptr);
  rich.m_pSelImage = rich.m_pImages;
  rich.RemoveSelectedImage();
  rich.AddImageFile(image, FALSE);
  CPlacedImage* r = rich.m_pImages;
  r->m_nGroup = 7;
  r->m_pGroupStack = {6, 5, 4, 3, 2, 1};
  r->m_nColorMode = 1;
  r->m_pChannels = {3, 1, 2, 5};
  r->m_pColorList.resize(2);
  r->m_pColorList[1].m_nIndex = 9;
  r->m_pColorList[1].m_aValues = {10, 20, 30};
  r->m_nAngle = 90;
  r->m_bMirror = TRUE;
  rich.m_nLastGroup = 7;
  put({"job_pjf"}, "rich.pjf", WithPlaceholder(rich.FormatJobFile(), image));

  // The image is 0.2032 x 0.1355 cm: cropped, then cut into two columns.
  CJobLayout cut(JOBSETTINGS(), 14);
  cut.AddImageFile(image, FALSE);
  cut.m_pSelImage = cut.m_pImages;
  cut.SetSelImageMargins(-0.1, 0.2, -0.05, 0);
  cut.OnCrop({0.02, 0.01, 0.15, 0.1});
  CTileCuts cuts = cut.SelectedImageCuts();
  cuts.OnOverlapHChange(0.01);
  cuts.SetColumn(0, 0.08);
  cut.TileSelectedImage(cuts);
  put({"job_pjf"}, "margins.pjf", WithPlaceholder(cut.FormatJobFile(), image));

  // Colour combine with its bars: one below its image, one on the right of
  // the other, lists of three and five combinations.
  CJobLayout bars(JOBSETTINGS(), 14);
  auto entry = [](int index, std::initializer_list<int> values) {
    CColorEntry e;
    e.m_nIndex = static_cast<BYTE>(index);
    std::size_t i = 0;
    for (int v : values)
      e.m_aValues[i++] = static_cast<BYTE>(v);
    return e;
  };
  std::vector<CColorEntry> list = {entry(0, {255, 0, 0, 0}), entry(1, {0, 128, 0, 26}), entry(2, {0, 0, 0, 0})};
  JOBCOLORSAMPLE sample;
  sample.bPrint = true;
  sample.dWidth = sample.dHeight = 1;
  sample.dFontSize = 0.3;
  sample.dDistance = 0.5;
  sample.nPosition = 1;
  bars.AddImageFile(image, FALSE);
  bars.ApplyColorCombine(bars.m_pImages, list, sample);
  bars.AddImageFile(image, FALSE);
  CPlacedImage* second = nullptr;
  for (CPlacedImage* v = bars.m_pImages; v; v = v->m_pNext)
    if (!v->IsMark() && !v->HasColorBar())
      second = v;
  list.push_back(entry(3, {10, 20, 30, 40}));
  list.push_back(entry(4, {50, 0, 0, 0}));
  sample.nPosition = 3;
  if (second)
    bars.ApplyColorCombine(second, list, sample);
  put({"job_pjf"}, "colorbars.pjf", WithPlaceholder(bars.FormatJobFile(), image));

  CJobLayout tmpl(JOBSETTINGS(), 14);
  tmpl.m_bTemplate = TRUE;
  tmpl.AddImageFile(image, FALSE);
  tmpl.AddImageFile(image, FALSE);
  tmpl.m_pImages->m_nAngle = 180;
  put({"job_ptf"}, "two.ptf", WithPlaceholder(tmpl.FormatJobFile(), image));
}
