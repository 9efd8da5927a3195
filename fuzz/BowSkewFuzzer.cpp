// Fuzz target: a TIFF file as the bow and skew correction's streamed source,
// as the dialog takes it: the header (`CImageFile::ReadHeaderInfo`), the
// plan from the header's size and resolution, then the row reader behind
// `BuildBowSkewFromFile`. The first input byte chooses bow or skew and the
// zoom; the rest is the file.
//
// Whatever the bytes, a refusal is one of the readers' failures or the
// correction's own (a source that is not a 1-bit TIFF of the header's size,
// a shift or size the plan refuses), and a built result is 1 bit, of the
// planned size and resolution, and equals the same rows placed from a layer
// (`BuildBowSkewFromLayer` over the file's whole-image load).
#include "fuzz/FuzzSupport.h"

#include "adjust/BowSkew.h"
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"

using namespace fuzzsupport;

namespace {

constexpr int kBowSkewIds[] = {IDS_FILE_TYPE_ERROR,         IDS_NOT_SUPPORT_FORMAT, IDS_FILE_BAD_DATA,
                               IDS_NOT_SUPPORT_COMPRESSION, IDS_SOURCE_NOT_ONE_BIT_TIFF};
// Sources beyond this many pixels are not built: the fuzzer measures the
// reader, not the tile memory.
constexpr long long kMaxSourcePixels = 1 << 20;

} // namespace

ORVO_FUZZ_TARGET(bow_skew_tiff)
{
  if (size < 9 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  const std::string path = PrivatePath("source.tif");
  WriteFile(path, data + 1, size - 1);

  CImageFile header;
  if (!Accepts([&] { header.ReadHeaderInfo(path.c_str(), 0); }, kImageFileIds) || header.m_nBits != 1)
    return 0;
  BOWSKEWPARAMS params;
  params.nOperator = data[0] & 1 ? BOWSKEW_SKEW : BOWSKEW_BOW;
  params.nZoom = 1 + (data[0] >> 1 & 3);
  params.dDistance = 2.0;
  BOWSKEWPLAN plan;
  if (PlanBowSkew(params, header.m_nWidth, header.m_nHeight, header.m_nDpi, &plan) != 0)
    return 0;
  if (static_cast<long long>(plan.nWidth) * plan.nHeight > kMaxSourcePixels * 16)
    return 0;
  std::unique_ptr<CTiledImage> streamed;
  if (!Accepts([&] { streamed = BuildBowSkewFromFile(path.c_str(), plan); }, kBowSkewIds))
    return 0;
  Check(streamed->m_nBits == 1 && streamed->m_nWidth == plan.nWidth && streamed->m_nHeight == plan.nHeight &&
          streamed->m_nDpi == plan.nDpi,
        "the result is not the planned 1-bit image");

  CTiledImage whole;
  if (!Accepts([&] { CImageFile().Load(path.c_str(), &whole, 0); }, kImageFileIds) || whole.m_nBits != 1 ||
      whole.m_nWidth != header.m_nWidth || whole.m_nHeight != header.m_nHeight)
    return 0;
  std::unique_ptr<CTiledImage> placed = BuildBowSkewFromLayer(&whole, plan);
  Check(PixelsOf(*streamed) == PixelsOf(*placed), "the streamed source and the loaded layer give other results");
  return 0;
}
