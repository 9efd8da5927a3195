// Fuzz target: a 1-bit TIFF film as the "Trans" generator takes it for its
// source file (CTransDlg::LoadSourceFile: the header, the repeat, the drop
// and the masking runs the file carries), through the geometry of each
// operate mode as its radio button sets it, and for a small source the film
// made in "Repeat With Mask" and "Repeat" (Transform, GenerateMap).
//
// Input: byte 0 chooses the masking modes (bits 0..1 left-right, 2..3
// top-down) and the times (bits 4..5 across, 6..7 down, 1 to 4); the rest
// is the file.
//
// Whatever the file: the masked unit lies within one source size of the
// picture on every side (beyond the inch a single list adds), and a film
// made has the size the geometry gave it.
#include "fuzz/FuzzSupport.h"

#include "halftone/FilmStrings.h"
#include "halftone/FilmTrans.h"

#include <algorithm>
#include <string>

using namespace fuzzsupport;

namespace {

constexpr int kRefusals[] = {IDS_FILE_TYPE_ERROR,       IDS_NOT_SUPPORT_FORMAT,    IDS_FILE_BAD_DATA,
                             IDS_NOT_SUPPORT_COMPRESSION, IDS_FILM_ONLY_PCX8,       IDS_FILM_ONLY_TIFF1,
                             IDS_NOT_SEPARATED,         IDS_FILM_SELECT_COLORS,    IDS_FILM_UNSUPPORTED_REPEAT,
                             IDS_FILM_MASK_DEPTH,       IDS_FILM_NO_TD_MASK,       IDS_FILM_NO_LR_MASK};

// Films of more pixels than this are not made: the geometry is checked, the
// rows are not produced.
constexpr long long kMaxFilmPixels = 1 << 20;

} // namespace

ORVO_FUZZ_TARGET(film_source)
{
  if (size < 1 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static const std::string path = PrivatePath("film.tif");
  WriteFile(path, data + 1, size - 1);

  CTransDlg dlg;
  if (!Accepts([&] { dlg.LoadSourceFile(path); }, kRefusals))
    return 0;
  dlg.m_bSourceFile = TRUE;
  if (!dlg.GetSource())
    return 0;
  dlg.m_nMaskModeLR = std::clamp(data[0] & 3, 0, 2);
  dlg.m_nMaskModeTD = std::clamp((data[0] >> 2) & 3, 0, 2);
  const CTiledImage* s = dlg.GetSource();
  const long long w = s->m_nWidth, h = s->m_nHeight;
  for (int mode : {FILM_REPEAT_MASK, FILM_REPEAT, FILM_SINGLE})
  {
    dlg.m_dTimesX = 1 + ((data[0] >> 4) & 3);
    dlg.m_dTimesY = 1 + ((data[0] >> 6) & 3);
    dlg.SetOperateMode(mode);
    const FILMGEOMETRY& g = dlg.m_Geo;
    if (mode == FILM_REPEAT_MASK)
    {
      const long long inch = std::max(s->m_nDpi, 0);
      Check(g.x0 >= -w - inch && g.x0 + static_cast<long long>(g.unitW) <= 2 * w + inch && g.y0 >= -h - inch &&
              g.y0 + static_cast<long long>(g.unitH) <= 2 * h + inch,
            "a masked unit beyond one source size of the picture");
    }
    if (mode == FILM_SINGLE || g.resizedW <= 0 || g.resizedH <= 0 ||
        static_cast<long long>(std::max(g.zoomedW, g.resizedW)) * std::max(g.zoomedH, g.resizedH) > kMaxFilmPixels ||
        static_cast<long long>(std::max(g.unitW, 1)) * std::max(g.unitH, 1) > kMaxFilmPixels || w * h > kMaxFilmPixels)
      continue;
    std::unique_ptr<CTiledImage> film;
    const bool made = Accepts(
      [&] {
        if (!dlg.Validate(nullptr))
          return;
        dlg.Transform();
        dlg.GenerateMap([&](std::unique_ptr<CTiledImage> image) {
          film = std::move(image);
          return true;
        });
      },
      kRefusals);
    dlg.FreeWorkData();
    if (made && film)
      Check(film->m_nWidth == g.resizedW && film->m_nHeight == g.resizedH && film->m_nBits == 1,
            "a film of another size than its geometry");
  }
  return 0;
}
