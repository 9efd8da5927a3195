// CJobLayout: writing the job (.pjf) and template (.ptf) files.
//
// The file is text, numbers "%d" and "%lf" (six decimals, '.' whatever the
// locale), several on a line separated by tabs:
//
//   1  media width            5  test bar: distance mm, colour %, position, width mm
//   2  left margin            6  canvas length, canvas pixels
//   3  right margin           7  mirror default
//   4  tile overlap           8  image margins left, right, top, bottom
//   job only:   "TextMark: " and the print-marks default / head text / foot text /
//               mark distance, font size, line gap
//   section count S; when S > 0 the group counter, the sections and, when a
//   background template is loaded, a blank line and its path.
//
// A section: "\nImage: k\n", its entry count N, then per entry
// "      Block: j\n" (a tile set adds a line with the member flag: 1 on the
// media, 0 a removed tile) and the record. In a template each record is
// preceded by its embedded display image: "\n\n", then "width\theight\tbits\n"
// and height rows of width + 8 bytes (one byte a pixel, 8 filler bytes), or
// "0\n" for none, then "\n\n". The record, one line each:
//
//   R1 path                   R9  view x, y, width, height, image angle
//   R2 resolution             R10 tile overlap x, y, base width, height, repeat copy
//   R3 source left, right, top, bottom   R11 colour mode (1 and 2 followed by the
//   R4 x, y, width, height        colour block: entries, channel count, channels,
//   R5 angle, mirror, page, group    then per entry [name\t]index and its values)
//   R6 group stack ... -1     R12 colour bar flag, patch width, height (cm), has bar
//   R7 import pixel w, h, import w, h    R13 crop box and crop size
//   R8 whole image left, right, top, bottom   R14 image margins
//   R15 bar position, distance, font size, text gap, patch gap (cm)
//   R16 print marks, text-mark flag, has text marks
//
// The writer lists the sections in the order of the image list from its head,
// a tile set where its first member stands, and the reader rebuilds the list
// in file order; so writing, reading and writing again gives the same bytes.
#include "jobs/JobLayout.h"

#include "imaging/PaintContext.h"
#include "jobs/JobLimits.h"
#include "jobs/JobText.h"
#include "platform/core/SafeSave.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>
#include <vector>

namespace {

class CLineWriter
{
public:
  CLineWriter& Int(long long v)
  {
    AppendJobInt(m_out, v);
    return *this;
  }
  CLineWriter& Double(double v)
  {
    AppendJobDouble(m_out, v);
    return *this;
  }
  CLineWriter& Text(std::string_view s)
  {
    m_out.append(s);
    return *this;
  }
  CLineWriter& Tab()
  {
    m_out += '\t';
    return *this;
  }
  CLineWriter& End()
  {
    m_out += '\n';
    return *this;
  }
  std::string& Out() { return m_out; }

private:
  std::string m_out;
};

// A text kept on one line: a line break inside would shift every later line.
std::string OneLine(const std::string& text)
{
  std::string s = text;
  std::replace(s.begin(), s.end(), '\n', ' ');
  std::replace(s.begin(), s.end(), '\r', ' ');
  return s;
}

void WriteEmbeddedImage(CLineWriter& w, const CTiledImage* shown)
{
  SharedImage grey;
  const CTiledImage* image = shown;
  // A template's display images are grey already; anything else is made so,
  // since a stored row holds one byte a pixel.
  if (image->m_nBits == 24)
  {
    std::unique_ptr<CTiledImage> g = g_paintContext.ConvertRgbToGray(const_cast<CTiledImage*>(image));
    if (!g)
      throw IDS_USER_BREAK;
    grey = SharedImage(std::move(g));
    image = grey.get();
  }
  w.Int(image->m_nWidth).Tab().Int(image->m_nHeight).Tab().Int(image->m_nBits).End();
  std::string& out = w.Out();
  std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth) + 8, 0);
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    const_cast<CTiledImage*>(image)->ReadRow(row.data(), y);
    std::fill(row.end() - 8, row.end(), 0);
    out.append(reinterpret_cast<const char*>(row.data()), row.size());
  }
}

void WriteRecord(CLineWriter& w, const CPlacedImage* r, const std::string& path)
{
  w.Text(path).End();
  w.Double(r->m_dResolution).End();
  w.Int(r->m_nSrcLeft).Tab().Int(r->m_nSrcRight).Tab().Int(r->m_nSrcTop).Tab().Int(r->m_nSrcBottom).End();
  w.Double(r->m_dX).Tab().Double(r->m_dY).Tab().Double(r->m_dWidth).Tab().Double(r->m_dHeight).End();
  w.Int(r->m_nAngle).Tab().Int(r->m_bMirror).Tab().Int(r->m_nPage).Tab().Int(r->m_nGroup).End();
  for (std::size_t i = 0; i < r->m_pGroupStack.size(); ++i)
  {
    if (i > 0 && i % 5 == 0)
      w.End();
    w.Int(r->m_pGroupStack[i]).Tab();
  }
  w.Int(-1).End();
  w.Int(r->m_nImportPixelWidth).Tab().Int(r->m_nImportPixelHeight).Tab().Double(r->m_dImportWidth).Tab()
    .Double(r->m_dImportHeight).End();
  w.Int(r->m_nImageLeft).Tab().Int(r->m_nImageRight).Tab().Int(r->m_nImageTop).Tab().Int(r->m_nImageBottom).End();
  w.Int(r->m_nViewX).Tab().Int(r->m_nViewY).Tab().Int(r->m_nViewWidth).Tab().Int(r->m_nViewHeight).Tab()
    .Int(r->m_nImageAngle).End();
  w.Double(r->m_dTileOverlapX).Tab().Double(r->m_dTileOverlapY).Tab().Double(r->m_dBaseWidth).Tab()
    .Double(r->m_dBaseHeight).Tab().Int(r->m_bRepeatCopy).End();
  w.Int(r->m_nColorMode).End();
  // The reader takes a colour block after modes 1 and 2, and only there; so
  // those modes always carry one (an empty list as count 0) and mode 0 never.
  if (r->m_nColorMode == 1 || r->m_nColorMode == 2)
  {
    w.Int(static_cast<long long>(r->m_pColorList.size())).End();
    if (!r->m_pColorList.empty())
    {
      const int n = std::min<int>(r->m_pChannels[0], JOB_MAX_CHANNELS);
      w.Int(n).End();
      for (int i = 1; i <= n; ++i)
        w.Int(r->m_pChannels[static_cast<std::size_t>(i)]).Tab();
      w.End();
      // Last entry first: the reader pushes each at the head of the list.
      for (auto e = r->m_pColorList.rbegin(); e != r->m_pColorList.rend(); ++e)
      {
        if (r->m_nColorMode == 2)
          w.Text(e->m_pszName.empty() ? "-" : e->m_pszName).Tab();
        w.Int(e->m_nIndex).End();
        for (int i = 0; i < n; ++i)
          w.Int(e->m_aValues[static_cast<std::size_t>(i)]).Tab();
        w.End();
      }
    }
  }
  w.Int(r->m_bIsColorBar).Tab().Double(r->m_nBarPatchWidth / 10.0).Tab().Double(r->m_nBarPatchHeight / 10.0).Tab()
    .Int(r->HasColorBar() ? 1 : 0).End();
  w.Int(r->m_nCropLeft).Tab().Int(r->m_nCropRight).Tab().Int(r->m_nCropTop).Tab().Int(r->m_nCropBottom).Tab()
    .Double(r->m_dCropWidth).Tab().Double(r->m_dCropHeight).End();
  w.Double(r->m_dMarginLeft).Tab().Double(r->m_dMarginRight).Tab().Double(r->m_dMarginTop).Tab()
    .Double(r->m_dMarginBottom).End();
  w.Int(r->m_nBarPosition).Tab().Double(r->m_dBarDistance).Tab().Double(r->m_nBarFontSize / 10.0).Tab()
    .Double(r->m_nBarTextGap / 10.0).Tab().Double(r->m_nBarPatchGap / 10.0).End();
  w.Int(r->m_bPrintMarks).Tab().Int(r->m_bIsTextMark).Tab().Int(r->HasTextMarks() ? 1 : 0).End();
}

// Earlier saves named their temporary ".<file>.<process id>.<count>.tmp";
// one killed while it wrote left a hidden copy of the job that no save
// removes. They go as the temporaries of today's saves do: regular files of
// exactly that name whose process is gone.
void RemoveLegacyJobTemps(const std::string& target)
{
  namespace fs = std::filesystem;
  const fs::path path(target);
  const std::string prefix = "." + path.filename().string() + ".";
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  auto digits = [](std::string_view t) {
    return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
  {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || !digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1)))
      continue;
    const long pid = std::stol(std::string(middle.substr(0, dot)));
    std::error_code statusError, removeError;
    if (!ProcessExists(pid) && it->symlink_status(statusError).type() == fs::file_type::regular)
      fs::remove(it->path(), removeError);
  }
}

} // namespace

std::string CJobLayout::FormatJobFile()
{
  const bool tmpl = m_bTemplate != FALSE;

  // Sections in list order; the members of a tile set are gathered where
  // its first member stands, and the list is put in that order.
  std::vector<CPlacedImage*> order;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    order.push_back(v);
  struct SECTION
  {
    std::vector<CPlacedImage*> members;
    std::vector<CPlacedImage*> removed;
  };
  std::vector<SECTION> sections;
  std::vector<CPlacedImage*> reordered;
  std::unordered_set<const CPlacedImage*> setsSeen;
  for (CPlacedImage* r : order)
  {
    if (r->IsMark())
    {
      reordered.push_back(r);
      continue;
    }
    if (!r->m_pTileHead)
    {
      sections.push_back({{r}, {}});
      reordered.push_back(r);
      continue;
    }
    if (!setsSeen.insert(r->m_pTileHead).second)
      continue;
    SECTION s;
    for (CPlacedImage* v : order)
      if (!v->IsMark() && v->m_pTileHead == r->m_pTileHead)
        s.members.push_back(v);
    for (CPlacedImage* v = m_pRemovedTiles; v; v = v->m_pNext)
      if (v->m_pTileHead == r->m_pTileHead)
        s.removed.push_back(v);
    reordered.insert(reordered.end(), s.members.begin(), s.members.end());
    sections.push_back(std::move(s));
  }
  m_pImages = nullptr;
  for (auto it = reordered.rbegin(); it != reordered.rend(); ++it)
    PushImage(*it);

  CLineWriter w;
  w.Double(m_dMediaWidth).End();
  w.Double(m_dLeftMargin).End();
  w.Double(m_dRightMargin).End();
  w.Double(m_dAutoTileOverlap).End();
  w.Double(m_dTestBarDis).Tab().Int(m_nTestBarColor).Tab().Int(m_nTestBarPos).Tab().Double(m_dTestBarWidth).End();
  // The reader takes the canvas only within its bound, and grows it to hold
  // every record whatever length it reads.
  w.Int(std::clamp(m_nCanvasHeight, 0, JOB_MAX_CANVAS_HEIGHT)).End();
  w.Int(m_bMirror).End();
  w.Double(m_dImageMarginLeft).Tab().Double(m_dImageMarginRight).Tab().Double(m_dImageMarginTop).Tab()
    .Double(m_dImageMarginBottom).End();
  if (!tmpl)
  {
    w.Text("TextMark: ").Int(m_bPrintMarksDefault).End();
    w.Text(OneLine(m_szHeadText)).End().Text(OneLine(m_szFootText)).End();
    w.Double(m_dMarkDistance).Tab().Double(m_dMarkFontSize).Tab().Double(m_dMarkLineGap).End();
  }
  w.Int(static_cast<long long>(sections.size())).End();
  if (sections.empty())
    return std::move(w.Out());
  w.Int(m_nLastGroup).End();

  int k = 0;
  for (const SECTION& s : sections)
  {
    const bool set = s.members.size() + s.removed.size() > 1;
    const std::string setName = s.members.front()->m_pszFileName ? *s.members.front()->m_pszFileName : std::string();
    w.End().Text("Image: ").Int(++k).End();
    w.Int(static_cast<long long>(s.members.size() + s.removed.size())).End();
    int j = 0;
    auto entry = [&](const CPlacedImage* r, bool member) {
      w.Text("      Block: ").Int(++j).End();
      if (set)
        w.Int(member ? 1 : 0).End();
      if (tmpl)
      {
        w.End().End();
        if (member && r->m_pImage && IsFirstRecordOfFile(r))
          WriteEmbeddedImage(w, r->m_pImage.get());
        else
          w.Int(0).End();
        w.End().End();
      }
      // A removed tile has no name of its own: it is the set's.
      WriteRecord(w, r, member && r->m_pszFileName ? *r->m_pszFileName : setName);
    };
    for (const CPlacedImage* r : s.members)
      entry(r, true);
    for (const CPlacedImage* r : s.removed)
      entry(r, false);
  }
  if (m_pTemplateImages)
    w.End().Text(m_szTemplatePath).End();
  return std::move(w.Out());
}

void CJobLayout::WriteJobFile(const std::string& path)
{
  const std::string bytes = FormatJobFile();
  // A temporary beside the target, renamed over it once complete: a failed
  // save leaves the old file. It is created exclusively under a name no one
  // can foresee, so nothing planted at its name is written through; the
  // temporaries of saves that were killed are removed first.
  RemoveLegacyJobTemps(ResolveWriteTarget(path));
  SaveFileSafely(path, bytes);
  if (!m_bTemplate)
    m_pHost->AddToRecentJobList(path);
}
