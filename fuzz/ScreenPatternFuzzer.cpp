// Fuzz target: the pattern screen's picture, an 8-bit BMP named in the
// screening settings (CScreening::Generate with the pattern method).
//
// Input: three bytes that choose the horizontal and vertical scale (0.2 to
// 5.0) and the output resolution (50 to 5000 dpi), then the BMP file.
// The picture may be refused with the image readers' failures or with the
// screening's own "Invalid\tPattern File"; a picture that is taken gives a
// matrix of the size its resolution asks for, every threshold below 255.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"
#include "halftone/Screening.h"

#include <cmath>
#include <exception>
#include <string>

using namespace fuzzsupport;

namespace {

void RefusalOnly(std::exception_ptr failure)
{
  Accepts([&] { std::rethrow_exception(failure); }, kImageFileIds);
}

} // namespace

ORVO_FUZZ_TARGET(screen_pattern)
{
  if (size < 3 || size > kMaxImageInput)
    return 0;
  static const bool started = [] {
    StartTileMemory();
    InstallImageFileLoader();
    CScreening::SetMessageHandler([](const char*) {});
    CScreening::SetNoticeHandler([](const char*) {});
    CScreening::SetFailureHandler(RefusalOnly);
    return true;
  }();
  (void)started;
  static const std::string path = PrivatePath("pattern.bmp");
  WriteFile(path, data + 3, size - 3);

  CScreening s;
  s.m_nMethod = CScreening::METHOD_PATTERN;
  s.m_strPatternFile = path;
  s.m_dRatioX = 0.2 + data[0] * (4.8 / 255.0);
  s.m_dRatioY = 0.2 + data[1] * (4.8 / 255.0);
  s.m_nDpiOut = 50 + data[2] * 19;
  s.Generate(1);
  if (!s.m_bMatrixReady)
  {
    Check(s.m_nMatrixWidth == 0 && s.GetMatrix() == nullptr, "a refused pattern left a matrix");
    return 0;
  }
  Check(s.m_nMatrixWidth > 0 && s.m_nMatrixHeight > 0, "a pattern matrix without size");
  Check(!s.HasRotatedTile(), "a pattern matrix with a rotated tile");
  const BYTE* m = s.GetMatrix();
  for (long i = 0; i < static_cast<long>(s.m_nMatrixWidth) * s.m_nMatrixHeight; ++i)
    Check(m[i] != 255, "a pattern threshold of 255");

  // The matrix screens film rows of any width.
  BYTE source[40], out[6];
  for (int i = 0; i < 40; ++i)
    source[i] = data[i % size];
  s.SetupFilmMapping(40, 3, 41, 5, 1);
  for (int r = 0; r < 5; ++r)
    s.ScreenFilmRow(source, out);
  return 0;
}
