// Fuzz target: the colour adjust data file (.caf) readers, the header texts
// of the file dialogs and the blocks the image correction reads.
//
// A whole file is 17 MB, so an input describes one:
//   byte 0        mode: bit 0 clear, the rest of the input is the file itself
//                 (always far too short for the blocks); bit 0 set, a whole
//                 file is made as below; bit 1 set as well, it then loses
//                 1 + byte 1 x 256 bytes at its end
//   byte 1        with bit 0: h, then h bytes laid over the start of a header
//                 with empty texts
//   then          records of 11 bytes: a node (3 bytes, little endian, taken
//                 modulo the node count), its first-block entry, its
//                 second-block entry; every other node is zero
// After a read that succeeded, every first-block flag is 0 to 3, every
// entry read as a redirect names a node inside the lattice and the header
// texts fit their fields. The blocks read then correct a small 24-bit image
// (every redirect followed, the gamut compressed) and the palette of an
// 8-bit one; an image whose correction fails stays as it was.
#include "fuzz/FuzzSupport.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustImage.h"

#include <cstring>
#include <string>

using namespace fuzzsupport;

namespace {

void CheckBlocks(const BYTE* first, const BYTE* second)
{
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    const BYTE flag = first[4 * n + 3];
    Check(flag <= 3, "a first-block flag beyond the stored values");
    if (second && (flag == 0 || flag == 3))
      Check(second[4 * n] < ADJUST_SIDE && second[4 * n + 1] < ADJUST_SIDE && second[4 * n + 2] < ADJUST_SIDE,
            "a redirect outside the lattice");
  }
}

std::string MakeFile(const std::uint8_t* data, std::size_t size)
{
  const BYTE mode = data[0];
  std::size_t at = 1;
  std::string file = BuildColorAdjustHeader({});
  file.resize(CAF_FILE_BYTES, '\0');
  if (at < size)
  {
    const std::size_t want = data[at++];
    const std::size_t h = std::min(want, size - at);
    std::memcpy(file.data(), data + at, h);
    at += h;
  }
  for (; at + 11 <= size; at += 11)
  {
    const std::size_t node = (data[at] | std::size_t(data[at + 1]) << 8 | std::size_t(data[at + 2]) << 16) %
                             std::size_t(ADJUST_NODES);
    std::memcpy(file.data() + CAF_HEADER_BYTES + 4 * node, data + at + 3, 4);
    std::memcpy(file.data() + CAF_HEADER_BYTES + ADJUST_BLOCK_BYTES + 4 * node, data + at + 7, 4);
  }
  if (mode & 2)
    file.resize(file.size() - 1 - (size > 1 ? data[1] : 0) * 256u);
  return file;
}

// A 24-bit image of every eighth grey and colours far from it, so that its
// pixels use both filled and empty nodes.
void CorrectImages(BYTE* first, BYTE* second)
{
  CTiledImage img;
  img.Create(32, 4, 24, 0xFFFFFF);
  BYTE row[32 * 3];
  for (int y = 0; y < 4; ++y)
  {
    for (int x = 0; x < 32; ++x)
    {
      const int v = x * 8 + y;
      BYTE* p = row + 3 * x;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v * 5 * y);
      p[2] = static_cast<BYTE>(255 - v);
    }
    img.WriteRow(row, y);
  }
  const std::vector<BYTE> before = PixelsOf(img);
  if (AdjustLayerColors(&img, first, second) != 0)
    Check(PixelsOf(img) == before, "a failed correction changed the image");

  CTiledImage indexed;
  indexed.Create(8, 2, 8, 0);
  const std::vector<BYTE> indices = PixelsOf(indexed);
  Check(AdjustLayerColors(&indexed, first, nullptr) == 0, "a palette correction failed");
  Check(PixelsOf(indexed) == indices, "a palette correction changed the indices");
}

} // namespace

ORVO_FUZZ_TARGET(color_adjust)
{
  if (size == 0 || size > kMaxTextInput)
    return 0;
  StartTileMemory();
  static const std::string path = PrivatePath("fuzz.caf");
  if (data[0] & 1)
  {
    const std::string file = MakeFile(data, size);
    WriteFile(path, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  }
  else
    WriteFile(path, data + 1, size - 1);

  CAFTEXTS texts;
  if (ReadColorAdjustHeader(path, &texts) == 0)
    Check(texts.scanner.size() <= CAF_SCANNER_MAX && texts.printer.size() <= CAF_PRINTER_MAX &&
            texts.comment.size() <= CAF_COMMENT_MAX,
          "a header text longer than its field");

  static CColorAdjustBlocks blocks;
  if (Accepts([&] { ReadColorAdjustFile(path, blocks.First(), blocks.Second()); }, {}))
  {
    CheckBlocks(blocks.First(), blocks.Second());
    CorrectImages(blocks.First(), blocks.Second());
  }
  if (Accepts([&] { ReadColorAdjustFile(path, blocks.First(), nullptr); }, {}))
    CheckBlocks(blocks.First(), nullptr);
  return 0;
}
