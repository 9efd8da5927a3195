// Fuzz target: the .VEC vector file readers of the outline engine
// (GetVectorFileKind, ReadVectorFileCounts, ReadVectorFileBounds,
// ReadVectorFilePalette) and the preview drawing DrawVectorFile.
//
// Input: the file. The readers report by their results only; on any file:
//  - counts that are read are positive and fit in the file: every record
//    holds its 28-byte head and every segment a step;
//  - drawing never draws more lines than the file holds steps for (4 per
//    quadratic, 1 per polygon step), so it reads no length the file does
//    not hold, and a file the kind refuses draws nothing;
//  - drawing the same file twice draws the same lines;
//  - the paste frame set up on the bounds (scale 1 and 2.5, a 100 x 80
//    layer) takes them or refuses them, a frame taken with its corners
//    within the frame's limit and a finite centre.
#include "fuzz/FuzzSupport.h"

#include "tools/text/OutlinePasteFrame.h"

#include "tools/text/VecFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(vec_file)
{
  if (size > kMaxImageInput)
    return 0;
  static const std::string path = PrivatePath("input.vec");
  WriteFile(path, data, size);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return 0;
  const int kind = GetVectorFileKind(f);
  Check(kind == 0 || kind == 2 || kind == 4, "a kind other than 0, 2 and 4");
  int records = 0, segments = 0;
  if (ReadVectorFileCounts(f, &records, &segments) == 0)
  {
    Check(records > 0 && segments > 0, "counts read that are not positive");
    const long long step = size > 4 && data[4] == 2 ? 16 : 8;
    Check(808 + 28LL * records + step * segments <= static_cast<long long>(size), "counts the file cannot hold");
  }
  int bounds[4];
  if (ReadVectorFileBounds(f, &bounds[0], &bounds[1], &bounds[2], &bounds[3]) == 0)
    for (double scale : {1.0, 2.5})
    {
      COutlinePasteFrame frame;
      if (!frame.Setup(bounds[0], bounds[1], bounds[2], bounds[3], scale, 100, 80))
        continue;
      for (const POINT& p : {frame.m_pt[0], frame.m_pt[1], frame.m_pt[2]})
        Check(std::abs(p.x) <= 2 * FRAME_MAX_COORD && std::abs(p.y) <= 2 * FRAME_MAX_COORD, "a frame corner past the limit");
      Check(std::isfinite(frame.m_dCenterX) && std::isfinite(frame.m_dRadius1), "a frame without a centre");
    }
  BYTE rgb[768];
  ReadVectorFilePalette(f, rgb);

  std::vector<int> lines;
  auto draw = [&](std::vector<int>& out) {
    return DrawVectorFile(f, 0, 0, 640, 40, -30, 480, 0, [&](int x1, int y1, int x2, int y2) {
      out.insert(out.end(), {x1, y1, x2, y2});
    });
  };
  const int drawn = draw(lines);
  const long long maxSteps = size > 808 ? static_cast<long long>(size - 808) / 8 : 0;
  Check(static_cast<long long>(lines.size() / 4) <= 4 * maxSteps, "more lines than the file holds steps");
  if (kind == 0)
    Check(lines.empty() && drawn == -1, "a file that is not finished drew lines");
  std::vector<int> again;
  draw(again);
  Check(again == lines, "drawing twice gave different lines");
  std::fclose(f);
  return 0;
}
