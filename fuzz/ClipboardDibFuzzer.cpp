// Fuzz target: the clipboard bitmap reader (ClipboardDibToImage with its
// own-copy check IsOwnClipboardDib), which Paste and Paste to layer run on
// whatever another program put on the clipboard. An input that starts with
// "BM" is a BMP file, unwrapped as the desktop's image/bmp is; anything else
// is the packed bitmap itself. It is read against the program's fixed stamp
// and against a placeholder's tick stamp.
//
// A bitmap that was read gives an image and an all-selected mask of the
// header's size and depth; written back as the program's own bitmap it is
// recognised by its stamp and reads back to the same pixels.
#include "fuzz/FuzzSupport.h"

#include "imaging/ClipboardDib.h"
#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace fuzzsupport;

namespace {

bool AllZero(const std::vector<BYTE>& bytes)
{
  for (BYTE b : bytes)
    if (b)
      return false;
  return true;
}

void ReadOnce(const BYTE* dib, std::size_t size, DWORD stamp)
{
  std::unique_ptr<CTiledImage> image, mask;
  int message = -1;
  ClipRead read = ClipRead::Refused;
  // Paste runs the reader inside the command's catch row: the program's own
  // failures are refusals too.
  if (!Accepts([&] { read = ClipboardDibToImage(dib, size, stamp, &image, &mask, &message); }, kImageFileIds))
    return;
  if (read == ClipRead::Refused)
  {
    Check(message == IDS_CLIPBOARD_DAMAGED || message == IDS_ONLY_1_8_24_BITS, "a refusal without its reason");
    Check(!image && !mask, "a refused bitmap left an image");
    return;
  }
  if (read == ClipRead::Own)
  {
    Check(IsOwnClipboardDib(dib, size, stamp), "taken as the program's own without its stamp");
    Check(!image && !mask, "the program's own bitmap was decoded");
    return;
  }
  Check(image && mask, "a bitmap read without its image or mask");
  const std::int32_t h = static_cast<std::int32_t>(GetLE32(dib + 8));
  Check(image->m_nWidth == static_cast<std::int32_t>(GetLE32(dib + 4)) && image->m_nHeight == (h < 0 ? -h : h),
        "the image is not the header's size");
  Check(image->m_nBits == GetLE16(dib + 14), "the image is not the header's depth");
  Check(mask->m_nWidth == image->m_nWidth && mask->m_nHeight == image->m_nHeight && mask->m_nBits == 8,
        "the mask is not the image's size");
  Check(AllZero(PixelsOf(*mask)), "the mask does not select everything");

  // The program's own bitmap of what was read.
  DWORD written = 0;
  const std::vector<BYTE> own = ImageToClipboardDib(image.get(), &written, 1LL << 40, 0);
  Check(written == CLIP_STAMP && IsOwnClipboardDib(own.data(), own.size(), CLIP_STAMP),
        "the program does not know its own bitmap");
  std::unique_ptr<CTiledImage> again, againMask;
  Check(ClipboardDibToImage(own.data(), own.size(), 0, &again, &againMask, &message) == ClipRead::Rebuilt,
        "the program's own bitmap does not read back");
  Check(PixelsOf(*again) == PixelsOf(*image), "the program's own bitmap reads back other pixels");
}

} // namespace

ORVO_FUZZ_TARGET(clipboard_dib)
{
  if (size > kMaxImageInput)
    return 0;
  StartTileMemory();
  std::vector<BYTE> dib;
  if (!BmpFileToDib(data, size, &dib))
    dib.assign(data, data + size);
  // Exactly as long as the block: a read past it shows.
  std::unique_ptr<BYTE[]> block(new BYTE[dib.size() ? dib.size() : 1]);
  std::copy(dib.begin(), dib.end(), block.get());
  ReadOnce(block.get(), dib.size(), CLIP_STAMP);
  ReadOnce(block.get(), dib.size(), 0x0012D687);
  return 0;
}
