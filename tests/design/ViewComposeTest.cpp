// Composition of the visible layers into the screen buffer, without a window.
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "design/ViewCompose.h"

#include "tests/shell/ViewGeometry.h"
#include "tests/support/TiledFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using ViewComposeTest = TiledFixture;

namespace {

// A 24-bit layer whose pixel (x, y) is (x + seed, y, (x * y) & 255) as
// blue, green, red.
std::unique_ptr<CTiledImage> Rgb(int w, int h, int seed, int dpi = 300)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, 24, 0xFFFFFF);
  img->m_nDpi = dpi;
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
    {
      row[3 * x] = static_cast<BYTE>(x + seed);
      row[3 * x + 1] = static_cast<BYTE>(y);
      row[3 * x + 2] = static_cast<BYTE>(x * y);
    }
    img->WriteRow(row.data(), y);
  }
  return img;
}

// An 8-bit layer whose pixel (x, y) is the index (x + 3 * y) & 255. Palette entry i has blue i,
// green 255 - i and red i / 2, so entry 200 is blue 200, green 55, red 100.
std::unique_ptr<CTiledImage> Indexed(int w, int h)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, 8, 0xFF);
  for (int i = 0; i < 256; ++i)
    img->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  std::vector<BYTE> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<BYTE>(x + 3 * y);
    img->WriteRow(row.data(), y);
  }
  return img;
}

// Holds the inputs and results of one composition. The layers are plain pointers and must outlive
// the calls. Header, colours and out belong to the latest Compose, and the pixels lie in the
// screen buffer of AppState, so a second Compose replaces what the first one showed.
struct Composer
{
  std::vector<CTiledImage*> layers;
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256] = {};
  COMPOSEOUTPUT out;

  int Compose(VIEWGEOMETRY geo, std::vector<int> visible, int active = 0, int mode = 0, RECT area = {0, 0, 0, 0})
  {
    COMPOSEINPUT in;
    in.geo = geo;
    // A right edge of 0 stands for the whole client, so an area ending at x = 0 cannot be asked
    // for.
    in.area = area.right ? area : RECT{0, 0, geo.cx, geo.cy};
    in.layers = &layers;
    in.nActive = active;
    in.visible = std::move(visible);
    in.nLayerMode = mode;
    return ComposeLayers(in, &header, colors, AppState(), &out);
  }
  // Pixel (x, y) of the composed bitmap, counted from its top, as B, G, R.
  std::vector<BYTE> Pixel(int x, int y) const
  {
    // The bitmap is stored bottom row first with rows padded to four bytes: row 9 from the top of
    // a bitmap 100 high is buffer row 90.
    const int stride = DibStride(header.biWidth, header.biBitCount);
    const BYTE* row = AppState().m_pScreenBuf + static_cast<size_t>(stride) * (header.biHeight - 1 - y);
    if (header.biBitCount == 24)
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    return {row[x]};
  }
};

} // namespace

TEST_F(ViewComposeTest, NothingIsComposedWithoutVisibleLayersOrLayers)
{
  auto a = Rgb(50, 50, 0);
  Composer c;
  EXPECT_EQ(c.Compose(Geo(1, 100, 100, 25, 25), {}), -1);
  c.layers = {a.get()};
  EXPECT_EQ(c.Compose(Geo(1, 100, 100, 25, 25), {}), -1);
  // An index naming no layer shows nothing either.
  EXPECT_EQ(c.Compose(Geo(1, 100, 100, 25, 25), {3}), -1);
}

TEST_F(ViewComposeTest, MarginsAroundASmallImageAreGrey)
{
  auto a = Rgb(100, 100, 0);
  Composer c;
  c.layers = {a.get()};
  // The client centre (200, 150) shows image pixel (50, 50), so the image covers x 150 to 250 and
  // y 100 to 200, with a margin on each side.
  ASSERT_EQ(c.Compose(Geo(1, 400, 300, 50, 50), {0}), 0);
  EXPECT_EQ(c.out.vis.left, 150);
  EXPECT_EQ(c.out.vis.top, 100);
  ASSERT_EQ(c.out.nMargins, 4);
  EXPECT_EQ(c.out.margins[0].right, 150); // left
  EXPECT_EQ(c.out.margins[1].left, 250);  // right
  EXPECT_EQ(c.out.margins[2].bottom, 100); // top, between the side margins
  EXPECT_EQ(c.out.margins[2].left, 150);
  EXPECT_EQ(c.out.margins[3].top, 200);
  EXPECT_EQ(c.header.biWidth, 100);
  EXPECT_EQ(c.Pixel(7, 9), (std::vector<BYTE>{7, 9, 63}));
  // Scrolled off entirely: all margin, nothing composed.
  EXPECT_EQ(c.Compose(Geo(1, 400, 300, 50, 50), {0}, 0, 0, {0, 0, 100, 300}), -1);
  // The geometry has not moved; the area asked for ends at x = 100, left of the image at 150, and
  // the one margin is cut to that area.
  ASSERT_EQ(c.out.nMargins, 1);
  EXPECT_EQ(c.out.margins[0].right, 100);
}

TEST_F(ViewComposeTest, OneLayerKeepsItsDepthAndPalette)
{
  auto a = Indexed(64, 48);
  Composer c;
  c.layers = {a.get()};
  ASSERT_EQ(c.Compose(Geo(1, 64, 48, 32, 24), {0}), 0);
  EXPECT_EQ(c.header.biBitCount, 8);
  EXPECT_EQ(c.out.single, a.get());
  EXPECT_EQ(std::memcmp(c.colors, a->m_pPalette, sizeof(RGBQUAD) * 256), 0);
  // 5 + 3 * 2 = 11: the byte is still a palette index, which is why the palette has to come along
  // in colors.
  EXPECT_EQ(c.Pixel(5, 2)[0], 11);
  EXPECT_EQ(c.out.modes, std::vector<int>{0});
}

TEST_F(ViewComposeTest, LayerModesDrawTheHighestIndexFirst)
{
  auto a = Rgb(40, 40, 0), b = Rgb(40, 40, 1), d = Rgb(40, 40, 2);
  Composer c;
  c.layers = {a.get(), b.get(), d.get()};
  struct Case
  {
    int layerMode;
    // Expected modes in drawing order, bottom layer first. The first layer drawn has none below it
    // to mix with and gets a mode of its own, 0 or 1; the ones over it share the mode that the
    // layer setting picks.
    std::vector<int> modes;
  } cases[] = {{0, {1, 2, 2}}, {1, {1, 4, 4}}, {2, {0, 3, 3}}};
  for (const Case& k : cases)
  {
    ASSERT_EQ(c.Compose(Geo(1, 40, 40, 20, 20), {0, 2, 1}, 0, k.layerMode), 0);
    EXPECT_EQ(c.out.modes, k.modes) << k.layerMode;
    EXPECT_EQ(c.header.biBitCount, 24);
    EXPECT_EQ(c.out.single, nullptr);
  }
  // Transparent: layer 0 is drawn last with mode 3, which at opacity 0
  // shows it unchanged.
  a->m_nOpacity = 0;
  c.Compose(Geo(1, 40, 40, 20, 20), {0, 1}, 0, 2);
  // Layer 1 would give blue 3 + 1 = 4 here, so blue 3 shows that layer 0 covers it.
  EXPECT_EQ(c.Pixel(3, 4), (std::vector<BYTE>{3, 4, 12}));
}

TEST_F(ViewComposeTest, ALayerOfHalfTheResolutionCoversTwoByTwoPixels)
{
  auto active = Rgb(100, 100, 0, 300);
  auto half = Rgb(50, 50, 0, 150);
  Composer c;
  c.layers = {active.get(), half.get()};
  // Only the 150 dpi layer shows, measured in the active layer's pixels.
  ASSERT_EQ(c.Compose(Geo(1, 100, 100, 50, 50), {1}, 0), 0);
  // Layer 1 is 50 pixels wide, and 300 / 150 = 2 makes it cover 100. The active layer sets this
  // scale although it is not in the visible list.
  EXPECT_EQ(c.header.biWidth, 100);
  for (int y : {0, 1, 17, 99})
    for (int x : {0, 1, 30, 99})
      EXPECT_EQ(c.Pixel(x, y), (std::vector<BYTE>{static_cast<BYTE>(x / 2), static_cast<BYTE>(y / 2),
                                                  static_cast<BYTE>((x / 2) * (y / 2))}))
        << x << "," << y;
}

TEST_F(ViewComposeTest, EnlargedLayersBecomeBlocksOfTheZoom)
{
  auto a = Rgb(30, 20, 0), b = Rgb(30, 20, 5);
  Composer c;
  c.layers = {a.get(), b.get()};
  // 4:1, both layers, transparent: layer 0 on top, unchanged at opacity 0.
  a->m_nOpacity = 0;
  ASSERT_EQ(c.Compose(Geo(4, 120, 80, 15, 10), {0, 1}, 0, 2), 0);
  EXPECT_EQ(c.header.biWidth, 120);
  EXPECT_EQ(c.header.biHeight, 80);
  // Steps of 3 and 5 share no factor with the zoom of 4, so the samples meet every offset inside a
  // block: x = 5 is the second column of block 1.
  for (int y = 0; y < 80; y += 3)
    for (int x = 0; x < 120; x += 5)
      EXPECT_EQ(c.Pixel(x, y), (std::vector<BYTE>{static_cast<BYTE>(x / 4), static_cast<BYTE>(y / 4),
                                                  static_cast<BYTE>((x / 4) * (y / 4))}))
        << x << "," << y;
}

TEST_F(ViewComposeTest, EnlargingInPlaceMatchesAPlainEnlargement)
{
  std::mt19937 rng(3);
  for (int zoom : {2, 3, 8, 64})
  {
    const int w = 7, h = 5;
    const size_t ss = static_cast<size_t>(DibStride(w, 24)), sd = static_cast<size_t>(DibStride(w * zoom, 24));
    const size_t size = sd * h * zoom + 11;
    std::vector<BYTE> buf(size, 0xAA);
    std::vector<BYTE> src(ss * h);
    for (BYTE& v : src)
      v = static_cast<BYTE>(rng());
    // The source sits at the very end of the buffer and the result starts at byte 0, so the two
    // overlap: at zoom 2 the result takes bytes 0 to 439 and the source 331 to 450. The check
    // below reads src, a separate copy, because the enlargement writes over part of its source.
    std::memcpy(buf.data() + size - src.size(), src.data(), src.size());
    EnlargeAtEnd(buf.data(), size, w, h, zoom);
    for (int k = 0; k < h * zoom; ++k)
      for (int x = 0; x < w * zoom; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(buf[sd * k + 3 * x + ch], src[ss * (k / zoom) + 3 * (x / zoom) + ch]) << zoom;
  }
}

TEST_F(ViewComposeTest, AReducedViewShowsEveryNthPixel)
{
  auto a = Rgb(200, 160, 0);
  Composer c;
  c.layers = {a.get()};
  ASSERT_EQ(c.Compose(Geo(-4, 50, 40, 100, 80), {0}), 0);
  EXPECT_EQ(c.header.biWidth, 50);
  // Client pixel (10, 7) is image pixel (40, 28) itself and not an average of a 4 x 4 block; its
  // red is 1120 & 255 = 96.
  EXPECT_EQ(c.Pixel(10, 7), (std::vector<BYTE>{40, 28, static_cast<BYTE>(40 * 28)}));
}

TEST_F(ViewComposeTest, ARipPreviewReadsTheLayerWithoutChangingIt)
{
  auto a = Indexed(16, 16);
  a->m_nSepType = 0;
  a->m_nSepColors = 0;
  const SEPRANGE before = a->m_aSepRange[0];
  RGBQUAD display[256];
  std::memcpy(display, a->m_pPalette, sizeof display);
  BYTE transfer[256];
  BuildRipPreviewColors(a.get(), display, transfer);
  // The layer keeps its settings: nothing a preview draws is saved with it.
  EXPECT_EQ(a->m_nSepColors, 0);
  EXPECT_EQ(a->m_aSepRange[0].first, before.first);
  EXPECT_EQ(a->m_aSepRange[0].count, before.count);
  // One set over every index: grey levels of the palette, shown black on white.
  const RGBQUAD& p = a->m_pPalette[200];
  // Entry 200 is red 100, green 55, blue 200: 30 + 32.45 + 22 + 0.5 = 84.95, cut to 84.
  EXPECT_EQ(transfer[200], static_cast<BYTE>(0.30 * p.rgbRed + 0.59 * p.rgbGreen + 0.11 * p.rgbBlue + 0.5));
  EXPECT_EQ(display[0].rgbRed, 255);
  EXPECT_EQ(display[1].rgbRed, 0);
  // A separated layer: a range of grey entries screens their own levels,
  // another a ramp; each set shows the layer's colour.
  a->m_nSepType = 1;
  a->m_nSepColors = 2;
  // A range is a first index and a count: the sets hold entries 10 to 12 and 20 to 24.
  a->m_aSepRange[0] = {10, 3};
  a->m_aSepRange[1] = {20, 5};
  for (int i = 10; i < 13; ++i)
    a->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 7), 0};
  a->m_crColor = RGB(1, 2, 3);
  std::memcpy(display, a->m_pPalette, sizeof display);
  BuildRipPreviewColors(a.get(), display, transfer);
  EXPECT_EQ(transfer[11], 77);
  EXPECT_EQ(transfer[20], 0);
  // Entries 20 to 24 are not grey, so their levels run from 0 to 255 in four equal steps; the
  // middle one is 2 * 255 / 4 = 127.
  EXPECT_EQ(transfer[22], 127);
  EXPECT_EQ(transfer[24], 255);
  EXPECT_EQ(display[2].rgbRed, 1);
  EXPECT_EQ(display[2].rgbBlue, 3);
}
