// The paste tool's stamp: variants by depth pair, index maps, palette merge,
// masks, clipping, undo and keyboard placement.
#include "tests/support/tools/ToolBenchTest.h"
#include "tools/selection/PasteImage.h"
#include "tools/selection/PasteTool.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
constexpr DWORD kGrey = 0x808080, kTeal = 0x008080;

void SetPalette(CTiledImage& image, const std::vector<DWORD>& colours)
{
  for (std::size_t i = 0; i < colours.size(); ++i)
    image.m_pPalette[i] = {static_cast<BYTE>(colours[i]), static_cast<BYTE>(colours[i] >> 8),
                           static_cast<BYTE>(colours[i] >> 16), 0};
}

// The colour of a pixel as 0x00RRGGBB.
DWORD PixelColour(CTiledImage& image, int x, int y)
{
  DWORD raw = 0;
  image.GetPixelRaw(&raw, x, y);
  if (image.m_nBits == 24)
    return raw;
  const RGBQUAD& q = image.m_pPalette[raw & 0xFF];
  return q.rgbBlue | (q.rgbGreen << 8) | (static_cast<DWORD>(q.rgbRed) << 16);
}

class PasteCommitTest : public ToolBenchTest
{
protected:
  // Pastes src with an all-pasted mask and puts its top-left pixel on layer
  // pixel (x, y) (the view shows the layer 1:1 from the client origin).
  CPasteTool* Paste(CTiledImage* src, int x, int y)
  {
    m_mask = std::make_unique<CTiledImage>();
    m_mask->Create(src->m_nWidth, src->m_nHeight, 8, 0);
    CPasteTool* tool = m_bench.Start<CPasteTool>(57637);
    tool->Begin(src, m_mask.get(), {0, 0}, {0, 0});
    Place(tool, x, y);
    return tool;
  }
  static void Place(CPasteTool* tool, int x, int y)
  {
    const POINT c = {x + tool->m_pFloatImage->m_nWidth / 2, y + tool->m_pFloatImage->m_nHeight / 2};
    tool->m_ptCentre = tool->m_ptCentreClient = c;
  }
  void Space() { m_bench.Play(Script().Key(' ')); }
  std::unique_ptr<CTiledImage> m_mask;
};

// A 2 x 2 floating image of red, white, blue and grey at the given depth
// (a 1-bit one is black, white, white, black).
std::unique_ptr<CTiledImage> FloatingOf(int bits)
{
  if (bits == 24)
    return MakeTextLayer(24, {"01", "23"}, {kRed, kWhite, kBlue, kGrey});
  if (bits == 1)
  {
    auto image = MakeTextLayer(1, {"01", "10"});
    SetPalette(*image, {kBlack, kWhite});
    return image;
  }
  auto image = MakeTextLayer(8, {"01", "23"});
  SetPalette(*image, {kRed, kWhite, kBlue, kGrey, kTeal, kGreen});
  return image;
}
} // namespace

TEST_F(PasteCommitTest, EveryDepthPairStampsTheFloatingColoursOrTheirNearest)
{
  struct CASE
  {
    int layerBits, floatBits;
    PasteStamp variant;
  };
  const CASE cases[] = {
      {1, 1, PasteStamp::Copy},           {24, 24, PasteStamp::Copy},
      {8, 1, PasteStamp::IndexedInto8},   {8, 8, PasteStamp::IndexedInto8},
      {24, 1, PasteStamp::IndexedIntoRgb}, {24, 8, PasteStamp::IndexedIntoRgb},
      {1, 24, PasteStamp::RgbIntoIndexed}, {8, 24, PasteStamp::RgbIntoIndexed},
      {1, 8, PasteStamp::IndexedInto1},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.layerBits) + " <- " + std::to_string(c.floatBits));
    EXPECT_EQ(ChoosePasteStamp(c.layerBits, c.floatBits), c.variant);
    m_layers.clear();
    CTiledImage* layer;
    if (c.layerBits == 24)
      layer = AddLayer(24, {"0000", "0000"}, {kTeal});
    else if (c.layerBits == 8)
    {
      // Four to eight colours in use, the rest of the palette free.
      layer = AddLayer(8, {"0123", "4567"});
      SetPalette(*layer, {kBlack, kGreen, 0x102030, 0x405060, kTeal, 0x706050, 0x203040, 0x506070});
    }
    else
    {
      layer = AddLayer(1, {"0000", "0000"});
      SetPalette(*layer, {kBlack, kWhite});
    }
    auto floating = FloatingOf(c.floatBits);
    // Exact colours where the layer can take them (an 8-bit layer gets the
    // indexed colours merged into free entries), else the first nearest
    // entry by squared distance.
    const bool exact = c.layerBits == 24 || (c.layerBits == 8 && c.floatBits != 24);
    std::vector<DWORD> want;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
      {
        DWORD f = PixelColour(*floating, x, y);
        if (!exact)
        {
          int best = 1 << 30;
          DWORD nearest = 0;
          for (int i = 0; i < (c.layerBits == 1 ? 2 : 256); ++i)
          {
            const RGBQUAD& q = layer->m_pPalette[i];
            const int db = q.rgbBlue - static_cast<int>(f & 0xFF), dg = q.rgbGreen - static_cast<int>((f >> 8) & 0xFF),
                      dr = q.rgbRed - static_cast<int>(f >> 16);
            if (db * db + dg * dg + dr * dr < best)
            {
              best = db * db + dg * dg + dr * dr;
              nearest = q.rgbBlue | (q.rgbGreen << 8) | (static_cast<DWORD>(q.rgbRed) << 16);
            }
          }
          f = nearest;
        }
        want.push_back(f);
      }
    Paste(floating.get(), 1, 0);
    Space();
    std::vector<DWORD> got;
    for (int y = 0; y < 2; ++y)
      for (int x = 1; x < 3; ++x)
        got.push_back(PixelColour(*layer, x, y));
    EXPECT_EQ(got, want);
    g_paintContext.DeleteCurrentTool();
  }
}

TEST_F(PasteCommitTest, EqualPalettesCopyIndicesAndOthersMapByTheMergedPalette)
{
  CTiledImage* layer = AddLayer(8, {"0000", "0000"});
  auto same = MakeTextLayer(8, {"57", "92"});
  auto* tool = Paste(same.get(), 0, 0);
  Space();
  EXPECT_TRUE(tool->m_bSamePalette);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"5700", "9200"}));
}

TEST_F(PasteCommitTest, MergeFillsFreeSlotsSkipsUsedColoursAndStopsAtCountZero)
{
  CTiledImage* layer = AddLayer(8, {"0101"});
  SetPalette(*layer, {kBlack, kWhite, kGrey, kGrey, kGrey});
  // Red three times, blue twice, white (a used colour) once, nothing else.
  auto floating = MakeTextLayer(8, {"000112"});
  SetPalette(*floating, {kRed, kBlue, kWhite, kGreen});
  EXPECT_FALSE(MergePastePalette(*floating, *layer));
  EXPECT_EQ(PixelColour(*layer, 0, 0), kBlack);
  const DWORD slots[] = {layer->m_pPalette[2].rgbRed * 65536u + layer->m_pPalette[2].rgbGreen * 256u +
                             layer->m_pPalette[2].rgbBlue,
                         layer->m_pPalette[3].rgbRed * 65536u + layer->m_pPalette[3].rgbGreen * 256u +
                             layer->m_pPalette[3].rgbBlue,
                         layer->m_pPalette[4].rgbRed * 65536u + layer->m_pPalette[4].rgbGreen * 256u +
                             layer->m_pPalette[4].rgbBlue};
  // Green has no pixel: the merge ended before it.
  EXPECT_EQ(slots[0], kRed);
  EXPECT_EQ(slots[1], kBlue);
  EXPECT_EQ(slots[2], kGrey);
}

TEST_F(PasteCommitTest, EveryFloatingEntryGetsALayerEntryOfItsOwn)
{
  CTiledImage* layer = AddLayer(8, {"01"});
  SetPalette(*layer, {kRed, kRed});
  auto floating = MakeTextLayer(8, {"0011"});
  for (int i = 0; i < 256; ++i)
    floating->m_pPalette[i] = layer->m_pPalette[i];
  SetPalette(*floating, {kRed, kRed, kBlue});
  floating->m_pPalette[5] = {1, 2, 3, 0}; // the palettes differ
  BYTE map[256];
  BuildExclusiveIndexMap(*floating, *layer, map);
  EXPECT_NE(map[0], map[1]);
  EXPECT_TRUE((map[0] == 0 && map[1] == 1) || (map[0] == 1 && map[1] == 0));
}

TEST_F(PasteCommitTest, AColourAtTheLargestDistanceFromEveryEntryTakesIndexZero)
{
  const RGBQUAD twoBlacks[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(NearestPaletteIndex(twoBlacks, 2, 255, 255, 255), 0);
  const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  EXPECT_EQ(NearestPaletteIndex(blackWhite, 2, 200, 200, 200), 1);

  CTiledImage* layer = AddLayer(1, {"1111"});
  SetPalette(*layer, {kBlack, kBlack});
  auto white = MakeTextLayer(24, {"00"}, {kWhite});
  Paste(white.get(), 1, 0);
  Space();
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1001"}));
}

TEST_F(PasteCommitTest, KeyedAndOutsidePixelsKeepTheLayer)
{
  CTiledImage* layer = AddLayer(8, {"111", "111"});
  auto floating = MakeTextLayer(8, {"234", "567"});
  auto* tool = Paste(floating.get(), 0, 0);
  const BYTE marks[3] = {0, PASTE_KEYED, PASTE_OUTSIDE};
  tool->m_pFloatMask->WriteRow(marks, 0);
  const BYTE opaque[3] = {126, 127, 0};
  tool->m_pFloatMask->WriteRow(opaque, 1);
  Space();
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"211", "517"}));
}

TEST_F(PasteCommitTest, StampsClipToTheLayerAndOutsideChangeNothing)
{
  CTiledImage* layer = AddLayer(8, {"000", "000"});
  auto floating = MakeTextLayer(8, {"12", "34"});
  auto* tool = Paste(floating.get(), -1, 1);
  Space();
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"000", "200"}));
  Place(tool, 10, 10);
  Space();
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"000", "200"}));
}

TEST_F(PasteCommitTest, EachSpaceIsOneUndoStep)
{
  CTiledImage* layer = AddLayer(24, {"000", "000"}, {kTeal});
  CUndoCheck before(*layer);
  auto floating = MakeTextLayer(24, {"01"}, {kRed, kBlue});
  auto* tool = Paste(floating.get(), 0, 0);
  const int steps = App().m_undo.GetUndoCount();
  Space();
  const std::vector<BYTE> once = ImageBytes(*layer);
  Place(tool, 1, 1);
  Space();
  EXPECT_EQ(App().m_undo.GetUndoCount(), steps + 2);
  App().m_undo.Undo();
  EXPECT_EQ(ImageBytes(*layer), once);
  App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
}

// The identity map of equal palettes holds only for the layer it was found
// on: a later stamp into another 8-bit layer with another palette maps the
// colours.
TEST_F(PasteCommitTest, ASecondLayerWithAnotherPaletteGetsItsColoursMapped)
{
  CTiledImage* first = AddLayer(8, {"00"});
  CTiledImage* second = AddLayer(8, {"00"});
  SetPalette(*second, {kBlack, kRed, kBlue, kWhite});
  for (int i = 4; i < 256; ++i)
    second->m_pPalette[i] = {0xFF, 0xFF, 0xFF, 0};
  auto floating = MakeTextLayer(8, {"7"}); // grey 7 of the grey ramp
  Host().SetActiveLayer(Host().Doc(), 0, FALSE);
  auto* tool = Paste(floating.get(), 0, 0);
  Space();
  EXPECT_TRUE(tool->m_bSamePalette);
  EXPECT_EQ(LayerRows(*first), (std::vector<std::string>{"70"}));

  Host().SetActiveLayer(Host().Doc(), 1, FALSE);
  Space();
  EXPECT_FALSE(tool->m_bSamePalette);
  // Grey 7 is nearest to black among the second layer's entries; its raw
  // index would show white.
  EXPECT_EQ(PixelColour(*second, 0, 0), kBlack);
  EXPECT_EQ(PixelColour(*second, 1, 0), kBlack);
}

TEST_F(PasteCommitTest, KeyboardLocationPutsTheChosenPixelOnTheChosenLayerPixel)
{
  CTiledImage* layer = AddLayer(8, {"0000", "0000", "0000"});
  auto floating = MakeTextLayer(8, {"123", "456"});
  auto* tool = Paste(floating.get(), 1, 1);
  tool->SetKeyboardLocation(TRUE);
  tool->StampAtLocation(0, 0, 0, 0);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1230", "4560", "0000"}));
  tool->StampAtLocation(2, 1, 3, 2);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1230", "4123", "0456"}));

  // Switched on over a doubled image, it stamps the image at its own size.
  tool->SetKeyboardLocation(FALSE);
  tool->SetTransform(2.0, 2.0, 0, FALSE);
  tool->ApplyTransform();
  ASSERT_TRUE(tool->m_pFloatImage);
  ASSERT_EQ(tool->m_pFloatImage->m_nWidth, 6);
  tool->SetKeyboardLocation(TRUE);
  tool->StampAtLocation(0, 0, 0, 0);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1230", "4563", "0456"}));
}

// Stamps through masks of long runs, of runs of one or two pixels, of none,
// with every mask value about the opaque bound, wholly inside the layer, on
// its far edge and across its top-left corner, with and without a selection
// and a protected index: each layer pixel ends as the rule for that pixel
// says, and Undo brings the layer back.
TEST_F(PasteCommitTest, StampsOfMaskRunsFollowThePixelRule)
{
  struct CASE
  {
    int layerBits, floatBits;
  };
  const CASE cases[] = {{24, 24}, {24, 8}, {8, 24}, {8, 8}, {1, 1}};
  constexpr int kLayerW = 200, kLayerH = 24, kW = 150, kH = 20;
  const BYTE opaque[] = {0, 1, 126}, transparent[] = {127, 128, 200, PASTE_KEYED, PASTE_OUTSIDE};
  std::mt19937 random(112);
  auto fillRandom = [&](CTiledImage& image) {
    const int bpp = image.GetBytesPerPixel();
    std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * bpp);
    for (int y = 0; y < image.m_nHeight; ++y)
    {
      for (BYTE& v : row)
        v = static_cast<BYTE>(image.m_nBits == 1 ? random() & 1 : image.m_nBits == 8 ? random() % 12 : random());
      image.WriteRow(row.data(), y);
    }
    if (image.m_pPalette && image.m_nBits == 8)
      for (int i = 0; i < 256; ++i)
        image.m_pPalette[i] = {static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random()), 0};
  };
  for (const CASE& c : cases)
    for (bool guarded : {false, true})
      for (POINT at : {POINT{30, 2}, POINT{kLayerW - kW, kLayerH - kH}, POINT{-20, -3}})
      {
        SCOPED_TRACE(std::to_string(c.layerBits) + " <- " + std::to_string(c.floatBits) + (guarded ? " guarded" : "") +
                     " at " + std::to_string(at.x) + ", " + std::to_string(at.y));
        m_layers.clear();
        CTiledImage* layer = AddLayer(static_cast<WORD>(c.layerBits), {"0"}, {kBlack});
        layer->Create(kLayerW, kLayerH, static_cast<WORD>(c.layerBits), 0);
        fillRandom(*layer);
        CTiledImage floating, mask;
        floating.Create(kW, kH, static_cast<WORD>(c.floatBits), 0);
        fillRandom(floating);
        mask.Create(kW, kH, 8, 0);
        std::vector<std::vector<BYTE>> shown(kH, std::vector<BYTE>(kW));
        for (int y = 0; y < kH; ++y)
        {
          std::vector<BYTE>& row = shown[y];
          if (y % 4 == 2)
            for (BYTE& v : row)
              v = transparent[random() % 5];
          else
            for (int x = 0, on = random() & 1; x < kW; on = !on)
              for (int n = y % 4 == 1 ? 1 + random() % 2 : 1 + random() % 60; n > 0 && x < kW; --n, ++x)
                row[x] = on ? opaque[random() % 3] : transparent[random() % 5];
          mask.WriteRow(row.data(), y);
        }
        const BYTE kept = c.layerBits == 1 ? 1 : 5;
        App().m_bRegionValid = guarded;
        if (guarded)
        {
          std::vector<POINT> selected;
          for (int y = 0; y < kLayerH; ++y)
            for (int x = 10; x < 190; ++x)
              if ((x / 3 + y) % 4 != 0)
                selected.push_back({x, y});
          SetSelection({10, 0, 190, kLayerH}, selected);
          layer->m_nColorMaskMode = 2;
          layer->m_nProtectCount = 1;
          layer->m_aProtectColors[0] = kept;
        }
        const int lb = layer->GetBytesPerPixel(), fb = floating.GetBytesPerPixel();
        std::vector<BYTE> before = ImageBytes(*layer), want = before;
        std::vector<BYTE> from(static_cast<std::size_t>(kW) * fb);
        for (int y = std::max(0, at.y); y < std::min(kLayerH, at.y + kH); ++y)
        {
          floating.ReadRow(from.data(), y - at.y);
          for (int x = std::max(0, at.x); x < std::min(kLayerW, at.x + kW); ++x)
          {
            const int fx = x - at.x;
            BYTE* l = &want[(static_cast<std::size_t>(y) * kLayerW + x) * lb];
            const BYTE* f = &from[static_cast<std::size_t>(fx) * fb];
            const bool selected = !guarded || (x >= 10 && x < 190 && (x / 3 + y) % 4 != 0);
            if (shown[y - at.y][fx] >= 127 || !selected || (guarded && lb == 1 && l[0] == kept))
              continue;
            if (c.layerBits == c.floatBits)
              std::copy_n(f, fb, l);
            else if (c.floatBits == 8)
            {
              const RGBQUAD& q = floating.m_pPalette[f[0]];
              l[0] = q.rgbBlue;
              l[1] = q.rgbGreen;
              l[2] = q.rgbRed;
            }
            else
              l[0] = static_cast<BYTE>(NearestPaletteIndex(layer->m_pPalette, 256, f[0], f[1], f[2]));
          }
        }
        StampPasteImage(*layer, floating, mask, at.x, at.y, TRUE);
        EXPECT_EQ(ImageBytes(*layer), want);
        App().m_undo.Undo();
        EXPECT_EQ(ImageBytes(*layer), before);
        Host().SetSelection(nullptr, {0, 0, 0, 0});
        App().m_bRegionValid = FALSE;
      }
}

TEST(NearestIndexCacheTest, AnswersAsTheFullSearchForColoursThatShareSlots)
{
  RGBQUAD palette[256];
  std::mt19937 random(7);
  for (RGBQUAD& q : palette)
    q = {static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random()), 0};
  CNearestIndexCache cache(palette, 256);
  // Far more colours than slots, each asked twice in a row and again later,
  // so that hits, misses and evictions all happen.
  std::vector<std::array<BYTE, 3>> colours(20000);
  for (auto& c : colours)
    c = {static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random())};
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : colours)
      for (int again = 0; again < 2; ++again)
        ASSERT_EQ(cache.Find(c[0], c[1], c[2]), NearestPaletteIndex(palette, 256, c[0], c[1], c[2]));
}

// A turned image stamped wholly inside the layer, taller than one undo band:
// where its mask is opaque the layer takes its pixels, elsewhere it keeps its
// own; the undo saves less than the whole rectangle, in several records; and
// Undo, Redo and Undo again give back every byte of each state. A pool that
// cannot hold the saves leaves the layer as it was.
TEST_F(PasteCommitTest, TurnedStampsSaveBandsThatUndoAndRedoEveryByte)
{
  struct CASE
  {
    int layerBits, floatBits;
  };
  std::mt19937 random(56);
  for (const CASE c : {CASE{24, 24}, CASE{8, 8}, CASE{1, 1}, CASE{24, 8}})
  {
    SCOPED_TRACE(std::to_string(c.layerBits) + " <- " + std::to_string(c.floatBits));
    m_layers.clear();
    App().m_undo.LoadSettings();
    CTiledImage* layer = AddLayer(static_cast<WORD>(c.layerBits), {"0"}, {kBlack});
    layer->Create(260, 240, static_cast<WORD>(c.layerBits), 0);
    CTiledImage source, sourceMask;
    source.Create(150, 120, static_cast<WORD>(c.floatBits), 0);
    sourceMask.Create(150, 120, 8, 0);
    for (CTiledImage* image : {layer, &source})
    {
      std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth) * image->GetBytesPerPixel());
      for (int y = 0; y < image->m_nHeight; ++y)
      {
        for (BYTE& v : row)
          v = static_cast<BYTE>(image->m_nBits == 1 ? random() & 1 : random());
        image->WriteRow(row.data(), y);
      }
    }
    if (source.m_pPalette && c.floatBits == 8)
      for (int i = 0; i < 256; ++i)
        source.m_pPalette[i] = {static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random()), 0};
    if (layer->m_pPalette && source.m_pPalette)
      std::copy_n(source.m_pPalette, 256, layer->m_pPalette);
    std::unique_ptr<CTiledImage> floating, mask;
    TransformPasteSource(&source, &sourceMask, 1.0, 1.0, 0.5, &floating, &mask);
    ASSERT_TRUE(floating && mask);
    const int W = floating->m_nWidth, H = floating->m_nHeight, at = 20;
    ASSERT_GT(H, 150);
    const std::vector<BYTE> before = ImageBytes(*layer);
    std::vector<BYTE> want = before;
    const int lb = layer->GetBytesPerPixel(), fb = floating->GetBytesPerPixel();
    std::vector<BYTE> from(static_cast<std::size_t>(W) * fb), shown(static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y)
    {
      floating->ReadRow(from.data(), y);
      mask->ReadRow(shown.data(), y);
      for (int x = 0; x < W; ++x)
      {
        if (shown[x] >= PASTE_OPAQUE_BELOW)
          continue;
        BYTE* l = &want[(static_cast<std::size_t>(y + at) * layer->m_nWidth + x + at) * lb];
        const BYTE* f = &from[static_cast<std::size_t>(x) * fb];
        if (c.layerBits == c.floatBits)
          std::copy_n(f, fb, l);
        else
        {
          const RGBQUAD& q = floating->m_pPalette[f[0]];
          l[0] = q.rgbBlue;
          l[1] = q.rgbGreen;
          l[2] = q.rgbRed;
        }
      }
    }
    const int records = App().m_undo.GetUndoCount();
    StampPasteImage(*layer, *floating, *mask, at, at, TRUE);
    const std::vector<BYTE> after = ImageBytes(*layer);
    EXPECT_EQ(after, want);
    ASSERT_GT(App().m_undo.GetUndoCount(), records + 1);
    std::int64_t saved = 0, bytes = 0;
    for (int slot = records; slot < App().m_undo.GetUndoCount(); ++slot)
    {
      const CUndoRecord& r = App().m_undo.m_pRecords[slot];
      saved += std::int64_t(r.cx) * r.cy;
      bytes += r.nBytes;
    }
    EXPECT_LT(saved, std::int64_t(W) * H * 9 / 10);
    ASSERT_EQ(App().m_undo.Undo(), 0);
    EXPECT_EQ(ImageBytes(*layer), before);
    ASSERT_EQ(App().m_undo.Redo(), 0);
    EXPECT_EQ(ImageBytes(*layer), after);
    ASSERT_EQ(App().m_undo.Undo(), 0);
    EXPECT_EQ(ImageBytes(*layer), before);

    // A pool of half what the saves need, which may not grow.
    App().m_undo.m_bEnableAdd = FALSE;
    ASSERT_GT(App().m_undo.ResizePool(static_cast<int>(bytes / 2)), 0);
    StampPasteImage(*layer, *floating, *mask, at, at, TRUE);
    EXPECT_EQ(ImageBytes(*layer), before);
    EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
    App().m_undo.m_bEnableAdd = TRUE;
  }
}

// A mask of runs one pixel long on every row: more runs than the stamp keeps
// from finding its bands, so the last rows are read again as they are
// stamped; every row still follows the pixel rule, and Undo gives it back.
TEST_F(PasteCommitTest, StampsOfMoreRunsThanKeptReadTheLastRowsAgain)
{
  constexpr int kW = 2100, kH = 1002;
  m_layers.clear();
  App().m_undo.LoadSettings();
  CTiledImage* layer = AddLayer(8, {"0"}, {kBlack});
  layer->Create(kW, kH, 8, 0);
  CTiledImage floating, mask;
  floating.Create(kW, kH, 8, 0);
  mask.Create(kW, kH, 8, 0);
  std::vector<BYTE> values(kW), shown(kW);
  for (int y = 0; y < kH; ++y)
  {
    for (int x = 0; x < kW; ++x)
    {
      values[x] = static_cast<BYTE>(1 + (x + y) % 200);
      shown[x] = (x + y) % 2 ? PASTE_OUTSIDE : 0;
    }
    floating.WriteRow(values.data(), y);
    mask.WriteRow(shown.data(), y);
  }
  StampPasteImage(*layer, floating, mask, 0, 0, TRUE);
  std::vector<BYTE> row(kW);
  for (int y = 0; y < kH; ++y)
  {
    layer->ReadRow(row.data(), y);
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(row[x], (x + y) % 2 ? 0 : 1 + (x + y) % 200) << x << ", " << y;
  }
  ASSERT_EQ(App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*layer), std::vector<BYTE>(static_cast<std::size_t>(kW) * kH, 0));
}
