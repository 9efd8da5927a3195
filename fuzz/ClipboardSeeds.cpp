// Seeds of the clipboard bitmap target: the program's own bitmaps of every
// depth (stamped), the placeholder that stands in for a huge copy, bitmaps
// as other programs write them (top-down rows, a short colour table, a
// larger header) and a BMP file whose header claims 0x7FFFFFFF x 0x7FFFFFFF
// pixels in 78 bytes.
#include "imaging/ClipboardDib.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Own(int width, int height, int bits, long long memory = 1LL << 40)
{
  CTiledImage img;
  img.Create(width, height, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * img.GetBytesPerPixel());
  for (int y = 0; y < height; ++y)
  {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<BYTE>(bits == 1 ? (i + y) % 3 == 0 : i * 37 + y * 11);
    img.WriteRow(row.data(), y);
  }
  img.FillDibHeader(img.m_pDibHeader);
  DWORD stamp = 0;
  return ImageToClipboardDib(&img, &stamp, memory, 0x0012D687);
}

// A bitmap as another program writes it: headerSize bytes of header, used
// colours, rows of a running pattern, no stamp.
std::vector<BYTE> Foreign(int width, int height, int bits, DWORD used, DWORD headerSize)
{
  const long long rows = height < 0 ? -height : height;
  const DWORD colours = used ? used : bits == 1 ? 2 : bits == 8 ? 256 : 0;
  const long long stride = DibStride(width, bits);
  std::vector<BYTE> dib(headerSize + 4 * colours + static_cast<std::size_t>(stride * rows));
  PutDibHeader(dib.data(), width, height, bits, static_cast<DWORD>(stride * rows), 3780);
  PutLE32(dib.data(), headerSize);
  PutLE32(dib.data() + 32, used);
  for (std::size_t i = headerSize; i < dib.size(); ++i)
    dib[i] = static_cast<BYTE>(i * 13);
  return dib;
}

} // namespace

void WriteClipboardSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                                  const std::vector<BYTE>&)>& put)
{
  put({"clipboard_dib"}, "own1.dib", Own(21, 5, 1));
  put({"clipboard_dib"}, "own8.dib", Own(9, 4, 8));
  put({"clipboard_dib"}, "own24.dib", Own(7, 3, 24));
  // A copy larger than a sixteenth of the memory: the 8 x 8 placeholder.
  put({"clipboard_dib"}, "placeholder.dib", Own(40, 40, 24, 1024));
  put({"clipboard_dib"}, "top-down24.dib", Foreign(6, -4, 24, 0, 40));
  put({"clipboard_dib"}, "colours16.dib", Foreign(10, 3, 8, 16, 40));
  put({"clipboard_dib"}, "header124.dib", Foreign(5, 2, 1, 0, 124));
  std::vector<BYTE> dib = Foreign(1, 1, 24, 0, 40);
  dib.resize(64);
  PutLE32(dib.data() + 4, 0x7FFFFFFF);
  PutLE32(dib.data() + 8, 0x7FFFFFFF);
  PutLE32(dib.data() + 20, 0xFFFFFFFF);
  put({"clipboard_dib"}, "huge.bmp", DibToBmpFile(dib));
}
