// The clipboard bitmap: its byte layout, the stamp of the program's own
// copy, and reading bitmaps of other programs.
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"
#include "design/DesignClipboard.h"

#include "tests/support/TiledFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using DesignClipboardTest = TiledFixture;

namespace {

constexpr long long kMemory = 1LL << 34;

std::unique_ptr<CTiledImage> Image(int w, int h, int bits)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  for (int i = 0; i < 256; ++i)
    img->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), 0};
  const int bpp = bits == 24 ? 3 : 1;
  std::vector<BYTE> row(static_cast<size_t>(w) * bpp);
  for (int y = 0; y < h; ++y)
  {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<BYTE>(bits == 1 ? (i + y) % 3 == 0 : i * 7 + y);
    img->WriteRow(row.data(), y);
  }
  img->m_pDibHeader->biXPelsPerMeter = 11811; // 300 dpi
  return img;
}

std::vector<BYTE> Pixels(CTiledImage* img)
{
  std::vector<BYTE> out(static_cast<size_t>(img->m_nWidth) * img->GetBytesPerPixel() * img->m_nHeight);
  for (int y = 0; y < img->m_nHeight; ++y)
    img->ReadRow(out.data() + static_cast<size_t>(y) * img->m_nWidth * img->GetBytesPerPixel(), y);
  return out;
}

// A bitmap header as another program writes it.
std::vector<BYTE> ForeignDib(int w, int h, int bits, DWORD compression = 0, int pels = 3780)
{
  const int stride = ((w * bits + 31) / 32) * 4;
  const int colours = bits <= 8 ? 1 << bits : 0;
  std::vector<BYTE> dib(40 + 4 * colours + static_cast<size_t>(stride) * (h < 0 ? -h : h));
  PutLE32(dib.data(), 40);
  PutLE32(dib.data() + 4, static_cast<std::uint32_t>(w));
  PutLE32(dib.data() + 8, static_cast<std::uint32_t>(h));
  PutLE16(dib.data() + 12, 1);
  PutLE16(dib.data() + 14, static_cast<std::uint32_t>(bits));
  PutLE32(dib.data() + 16, compression);
  PutLE32(dib.data() + 24, static_cast<std::uint32_t>(pels));
  PutLE32(dib.data() + 28, static_cast<std::uint32_t>(pels));
  return dib;
}

} // namespace

TEST_F(DesignClipboardTest, An8BitCopyHasHeaderPaletteRowsAndStamp)
{
  auto img = Image(30, 20, 8);
  DWORD stamp = 0;
  const std::vector<BYTE> dib = ImageToClipboardDib(img.get(), &stamp, kMemory, 1234);
  ASSERT_EQ(dib.size(), 44u + 1024 + 32 * 20);
  EXPECT_EQ(stamp, CLIP_STAMP);
  EXPECT_EQ(GetLE32(dib.data()), 40u);
  EXPECT_EQ(GetLE32s(dib.data() + 4), 30);
  EXPECT_EQ(GetLE32s(dib.data() + 8), 20);
  EXPECT_EQ(GetLE16(dib.data() + 14), 8);
  EXPECT_EQ(GetLE32(dib.data() + 20), 32u * 20 + 4);
  EXPECT_EQ(GetLE32s(dib.data() + 24), 11811);
  EXPECT_EQ(GetLE32s(dib.data() + 28), 11811);
  EXPECT_EQ(dib[40 + 4 * 9 + 2], 255 - 9); // palette entry 9: B, G, R
  // The first stored row is the bottom image row.
  DWORD bottom;
  img->GetPixelRaw(&bottom, 3, 19);
  EXPECT_EQ(dib[1064 + 3], bottom);
  EXPECT_EQ(GetLE32(dib.data() + dib.size() - 4), CLIP_STAMP);
  EXPECT_TRUE(IsOwnClipboardDib(dib.data(), dib.size(), CLIP_STAMP));
  EXPECT_FALSE(IsOwnClipboardDib(dib.data(), dib.size(), 1234));
}

TEST_F(DesignClipboardTest, EveryDepthReadsBackAsItWasWritten)
{
  for (int bits : {1, 8, 24})
  {
    auto img = Image(37, 11, bits);
    DWORD stamp = 0;
    std::vector<BYTE> dib = ImageToClipboardDib(img.get(), &stamp, kMemory, 0);
    // Read as another program's bitmap (no stamp of this run).
    std::unique_ptr<CTiledImage> back, mask;
    int message = -1;
    ASSERT_EQ(ClipboardDibToImage(dib.data(), dib.size(), 0x12345678, &back, &mask, &message), ClipRead::Rebuilt)
      << bits;
    EXPECT_EQ(back->m_nBits, bits);
    EXPECT_EQ(Pixels(back.get()), Pixels(img.get())) << bits;
    EXPECT_EQ(back->m_nDpi, 300);
    EXPECT_EQ(mask->m_nWidth, 37);
    DWORD m;
    mask->GetPixelRaw(&m, 36, 10);
    EXPECT_EQ(m, 0u); // all selected
    // With this run's stamp it is the program's own: nothing is rebuilt.
    EXPECT_EQ(ClipboardDibToImage(dib.data(), dib.size(), CLIP_STAMP, &back, &mask, &message), ClipRead::Own);
  }
}

TEST_F(DesignClipboardTest, OneBitRowsCarryTheFirstPixelInTheHighBit)
{
  // The bottom row (y = 10) of the pattern sets x = 2, 5, 8, 11, 14.
  auto img = Image(37, 11, 1);
  DWORD stamp = 0;
  const std::vector<BYTE> dib = ImageToClipboardDib(img.get(), &stamp, kMemory, 0);
  const BYTE* bottom = dib.data() + 40 + 4 * 2;
  EXPECT_EQ(bottom[0], 0x24);
  EXPECT_EQ(bottom[1], 0x92);
  // Another program's bitmap in that layout: pixels 0 and 8 of the bottom row.
  std::vector<BYTE> foreign = ForeignDib(9, 2, 1);
  foreign[40 + 8] = 0x80;
  foreign[40 + 8 + 1] = 0x80;
  std::unique_ptr<CTiledImage> back, mask;
  int message = -1;
  ASSERT_EQ(ClipboardDibToImage(foreign.data(), foreign.size(), CLIP_STAMP, &back, &mask, &message),
            ClipRead::Rebuilt);
  for (auto [x, y, set] : {std::tuple{0, 1, 1u}, {1, 1, 0u}, {8, 1, 1u}, {0, 0, 0u}})
  {
    DWORD v = 7;
    back->GetPixelRaw(&v, x, y);
    EXPECT_EQ(v, set) << x << "," << y;
  }
}

TEST_F(DesignClipboardTest, AnImageTooLargeForMemoryLeavesAPlaceholder)
{
  auto img = Image(300, 200, 24);
  DWORD stamp = 0;
  const std::vector<BYTE> dib = ImageToClipboardDib(img.get(), &stamp, 16 * 1000, 777);
  ASSERT_EQ(dib.size(), 1132u);
  EXPECT_EQ(stamp, 777u);
  EXPECT_EQ(GetLE32s(dib.data() + 4), 8);
  EXPECT_EQ(GetLE32(dib.data() + 1128), 777u);
  EXPECT_TRUE(IsOwnClipboardDib(dib.data(), dib.size(), 777));
}

TEST_F(DesignClipboardTest, AForeignBitmapKeepsItsResolutionAndOrientation)
{
  // 3780 pixels per metre is 96 dpi.
  std::vector<BYTE> dib = ForeignDib(3, 2, 24);
  BYTE* px = dib.data() + 40;
  px[0] = 10; // bottom row, first pixel blue
  std::unique_ptr<CTiledImage> img, mask;
  int message = -1;
  ASSERT_EQ(ClipboardDibToImage(dib.data(), dib.size(), CLIP_STAMP, &img, &mask, &message), ClipRead::Rebuilt);
  EXPECT_EQ(img->m_nDpi, 96);
  DWORD v;
  img->GetPixelRaw(&v, 0, 1);
  EXPECT_EQ(v & 0xFF, 10u);
  // A negative height stores the rows top-down.
  std::vector<BYTE> topDown = ForeignDib(3, -2, 24);
  topDown[40] = 20;
  ASSERT_EQ(ClipboardDibToImage(topDown.data(), topDown.size(), CLIP_STAMP, &img, &mask, &message),
            ClipRead::Rebuilt);
  EXPECT_EQ(img->m_nHeight, 2);
  img->GetPixelRaw(&v, 0, 0);
  EXPECT_EQ(v & 0xFF, 20u);
  // A resolution no image file may carry is not taken (2^31-1 pixels per
  // metre overflowed the layer's own header).
  const int own = Image(1, 1, 24)->m_nDpi;
  for (std::uint32_t pels : {0x7FFFFFFFu, 0x80000000u, 100u, 400000u})
  {
    SCOPED_TRACE(pels);
    PutLE32(dib.data() + 24, pels);
    ASSERT_EQ(ClipboardDibToImage(dib.data(), dib.size(), CLIP_STAMP, &img, &mask, &message), ClipRead::Rebuilt);
    EXPECT_EQ(img->m_nDpi, own);
  }
}

TEST_F(DesignClipboardTest, UnreadableBitmapsAreRefusedWithTheirReason)
{
  struct Case
  {
    std::vector<BYTE> dib;
    int message;
  } cases[] = {
    {ForeignDib(4, 4, 32), IDS_ONLY_1_8_24_BITS},
    {ForeignDib(4, 4, 8, 1), IDS_ONLY_1_8_24_BITS}, // run-length compressed
    {ForeignDib(4, 4, 4), IDS_ONLY_1_8_24_BITS},
    {std::vector<BYTE>(20, 0), IDS_CLIPBOARD_DAMAGED},
  };
  // A block shorter than its header promises.
  std::vector<BYTE> cut = ForeignDib(100, 100, 24);
  cut.resize(cut.size() / 2);
  std::unique_ptr<CTiledImage> img, mask;
  int message = 0;
  EXPECT_EQ(ClipboardDibToImage(cut.data(), cut.size(), CLIP_STAMP, &img, &mask, &message), ClipRead::Refused);
  EXPECT_EQ(message, IDS_CLIPBOARD_DAMAGED);
  for (const Case& c : cases)
  {
    EXPECT_EQ(ClipboardDibToImage(c.dib.data(), c.dib.size(), CLIP_STAMP, &img, &mask, &message), ClipRead::Refused);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(img, nullptr);
  }
  // A palette count beyond 256 is not trusted.
  std::vector<BYTE> colours = ForeignDib(4, 4, 8);
  PutLE32(colours.data() + 32, 100000);
  EXPECT_EQ(ClipboardDibToImage(colours.data(), colours.size(), CLIP_STAMP, &img, &mask, &message), ClipRead::Refused);
}

// Header sizes come from other programs: the place of the stamp is never
// computed past what 64 bits hold, and a stamp outside the block is not read.
TEST_F(DesignClipboardTest, HeadersClaimingMoreThanTheBlockAreNotOwnBitmaps)
{
  struct
  {
    std::uint32_t w, h, bits, used;
  } cases[] = {
    {0x7FFFFFFF, 0x7FFFFFFF, 24, 0},     // stride x height beyond 64 bits
    {0x7FFFFFFF, 0x7FFFFFFF, 1, 0},      // far beyond the block
    {0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, 0xFFFFFFFF},
    {1u << 21, 0x7FFFFFFF, 1u << 15, 0x80000000}, // wraps onto offset 40
    {4, 4, 8, 0xFFFFFFFF},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.w);
    std::vector<BYTE> dib(64, 0);
    PutLE32(dib.data(), 40);
    PutLE32(dib.data() + 4, c.w);
    PutLE32(dib.data() + 8, c.h);
    PutLE16(dib.data() + 12, 1);
    PutLE16(dib.data() + 14, c.bits);
    PutLE32(dib.data() + 20, 0xFFFFFFFF);
    PutLE32(dib.data() + 32, c.used);
    PutLE32(dib.data() + 40, CLIP_STAMP);
    PutLE32(dib.data() + 60, CLIP_STAMP);
    EXPECT_FALSE(IsOwnClipboardDib(dib.data(), dib.size(), CLIP_STAMP));
    std::unique_ptr<CTiledImage> img, mask;
    int message = 0;
    EXPECT_EQ(ClipboardDibToImage(dib.data(), dib.size(), 0, &img, &mask, &message), ClipRead::Refused);
    EXPECT_EQ(img, nullptr);
  }
  // The program's own bitmap cut by one byte loses its stamp.
  auto own = Image(5, 3, 24);
  DWORD stamp = 0;
  const std::vector<BYTE> dib = ImageToClipboardDib(own.get(), &stamp, kMemory, 0);
  EXPECT_TRUE(IsOwnClipboardDib(dib.data(), dib.size(), CLIP_STAMP));
  EXPECT_FALSE(IsOwnClipboardDib(dib.data(), dib.size() - 1, CLIP_STAMP));
}

TEST_F(DesignClipboardTest, TheBmpFileWrapsTheBitmap)
{
  auto img = Image(5, 3, 8);
  DWORD stamp = 0;
  const std::vector<BYTE> dib = ImageToClipboardDib(img.get(), &stamp, kMemory, 0);
  const std::vector<BYTE> file = DibToBmpFile(dib);
  ASSERT_EQ(file.size(), dib.size() + 14);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(GetLE32(file.data() + 2), file.size());
  EXPECT_EQ(GetLE32(file.data() + 10), 14u + 40 + 1024);
  std::vector<BYTE> back;
  ASSERT_TRUE(BmpFileToDib(file.data(), file.size(), &back));
  EXPECT_EQ(back, dib);
  EXPECT_FALSE(BmpFileToDib(dib.data(), dib.size(), &back));
}
