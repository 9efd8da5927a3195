/*
 * Tests the placed-image records of a job layout and the images they share. Numbered() builds
 * small images whose pixel values follow from their position, so Pixel() can tell where a pixel
 * went after a turn or a scaling. Records live in a list that starts at m_pImages, newest first;
 * several may hold the same image, file name and open file, and the tests check both that sharing
 * and its end. Strips removed from a split image go to a second list, m_pRemovedTiles, until the
 * last strip of the set is gone.
 */
#include "tests/jobs/JobTestSupport.h"

#include <memory>

namespace {

class RecordsTest : public JobTest
{
protected:
  // At 8 bits the pixel (x, y) holds y * 16 + x, so (2, 1) is 18; values stay distinct up to 16
  // columns and 16 rows. At 24 bits the same rule counts bytes, which allows 5 pixels a row. At 1
  // bit the result is a chequerboard.
  static SharedImage Numbered(int width, int height, int bits)
  {
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(width, height, bits, 4, 0, 0);
    const int bpp = bits == 24 ? 3 : 1;
    std::vector<BYTE> row(static_cast<std::size_t>(width) * bpp);
    for (int y = 0; y < height; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(bits == 1 ? (i + y) & 1 : y * 16 + i);
      image->WriteRow(row.data(), y);
    }
    return image;
  }
  // Returns the pixel's first byte, so for a 24-bit image it shows one channel.
  static int Pixel(CTiledImage* image, int x, int y)
  {
    std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth) * image->GetBytesPerPixel());
    image->ReadRow(row.data(), y);
    return row[static_cast<std::size_t>(x) * image->GetBytesPerPixel()];
  }
};

TEST_F(RecordsTest, LightGreyPalette)
{
  SharedImage grey = Numbered(4, 4, 8);
  SetLightGrayPalette(grey.get());
  // Entries follow 127 + i / 2, truncated: 128 gives 127 + 64 = 191. The last one departs from the
  // rule, which would give 254: white stays 255.
  const int expected[][2] = {{0, 127}, {1, 127}, {2, 128}, {128, 191}, {254, 254}, {255, 255}};
  for (const auto& e : expected)
  {
    EXPECT_EQ(grey->m_pPalette[e[0]].rgbRed, e[1]) << e[0];
    EXPECT_EQ(grey->m_pPalette[e[0]].rgbBlue, e[1]) << e[0];
  }
  SharedImage colour = Numbered(4, 4, 24);
  SetLightGrayPalette(colour.get()); // no palette to touch
  SetLightGrayPalette(nullptr);
}

// In a 3 by 4 source the pixel (0, 0) goes to (3, 0) after 90 degrees, to (2, 3) after 180 and to
// (0, 2) after 270.
TEST_F(RecordsTest, TurnsReverseWholeRowsAndColumns)
{
  SharedImage source = Numbered(3, 4, 8); // even height: the middle pair swaps too
  SharedImage r90 = CJobLayout::RotateImage90(source.get());
  SharedImage r180 = CJobLayout::RotateImage180(source.get());
  SharedImage r270 = CJobLayout::RotateImage270(source.get());
  ASSERT_EQ(r90->m_nWidth, 4);
  ASSERT_EQ(r90->m_nHeight, 3);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 4; ++y)
    {
      const int v = Pixel(source.get(), x, y);
      EXPECT_EQ(Pixel(r90.get(), 3 - y, x), v);      // column x read from the bottom up
      EXPECT_EQ(Pixel(r180.get(), 2 - x, 3 - y), v);
      EXPECT_EQ(Pixel(r270.get(), y, 2 - x), v);
    }
  SharedImage colour = Numbered(5, 2, 24);
  // The two turns add up to a full circle. The inner image is a temporary that lives until the end
  // of the statement, long enough for the outer call.
  SharedImage back = CJobLayout::RotateImage270(CJobLayout::RotateImage90(colour.get()).get());
  std::vector<BYTE> a(15), b(15);
  for (int y = 0; y < 2; ++y)
  {
    colour->ReadRow(a.data(), y);
    back->ReadRow(b.data(), y);
    EXPECT_EQ(a, b); // three-byte pixels move as units
  }
}

// 1-bit images scale by the nearest pixel, x * source width / width
// truncated; other depths through the paint context. Either way the copy
// takes the canvas resolution.
TEST_F(RecordsTest, CopyImageScaledFillsTheDestinationsSize)
{
  auto layout = MakeLayout();
  SharedImage bits = Numbered(3, 2, 1);
  // Differs from the canvas's 14 dpi, so a resolution copied from the source would show.
  bits->m_nDpi = 300;
  auto target = std::make_unique<CTiledImage>();
  target->AllocateTiles(7, 5, 1, 4, 0, 0);
  ASSERT_TRUE(layout->CopyImageScaled(bits.get(), target));
  ASSERT_TRUE(target);
  // For the last pixel, x = 6 reads source column 6 * 3 / 7 = 2 and y = 4 reads row 4 * 2 / 5 = 1.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(Pixel(target.get(), x, y), Pixel(bits.get(), x * 3 / 7, y * 2 / 5)) << x << "," << y;
  EXPECT_EQ(target->m_nDpi, 14);

  SharedImage grey = Numbered(4, 4, 8);
  auto twice = std::make_unique<CTiledImage>();
  twice->AllocateTiles(8, 8, 8, 4, 0, 0);
  ASSERT_TRUE(layout->CopyImageScaled(grey.get(), twice));
  EXPECT_EQ(twice->m_nWidth, 8);
  EXPECT_EQ(Pixel(twice.get(), 0, 0), Pixel(grey.get(), 0, 0));
  EXPECT_EQ(Pixel(twice.get(), 7, 7), Pixel(grey.get(), 3, 3));
  EXPECT_EQ(twice->m_nDpi, 14);
}

// New records go to the head of the list, so of two with the same file the newer comes first.
// Names match by text, not by handle.
TEST_F(RecordsTest, FirstRecordOfFileIsTheOneNearestTheHead)
{
  auto layout = MakeLayout();
  auto name = std::make_shared<std::string>("/img/a.pcx");
  CPlacedImage* older = PlaceRecord(*layout, 10, 10);
  CPlacedImage* other = PlaceRecord(*layout, 10, 10);
  CPlacedImage* newer = PlaceRecord(*layout, 10, 10);
  older->m_pszFileName = name;
  newer->m_pszFileName = std::make_shared<std::string>(*name); // equal text, other handle
  other->m_pszFileName = std::make_shared<std::string>("/img/b.pcx");
  EXPECT_TRUE(layout->IsFirstRecordOfFile(newer));
  EXPECT_FALSE(layout->IsFirstRecordOfFile(older));
  EXPECT_TRUE(layout->IsFirstRecordOfFile(other));
  CPlacedImage loose;
  loose.m_pszFileName = std::make_shared<std::string>("/img/c.pcx");
  EXPECT_TRUE(layout->IsFirstRecordOfFile(&loose)); // no record has its name
}

TEST_F(RecordsTest, GroupExtentIgnoresMarginsAndOtherBlocks)
{
  JOBSETTINGS s;
  s.dImageMarginLeft = s.dImageMarginTop = 3;
  auto layout = MakeLayout(s);
  CPlacedImage* a = PlaceRecord(*layout, 10, 5);
  JOBBOUNDS own = layout->GetGroupExtent(a);
  EXPECT_EQ(own.left, a->m_dX);
  EXPECT_EQ(own.right, a->m_dX + 10);
  EXPECT_EQ(own.top, a->m_dY);
  EXPECT_EQ(own.bottom, a->m_dY + 5);

  CPlacedImage* copy = PlaceRecord(*layout, 10, 5);
  // At a height of 40 the stranger would push the bottom edge down if it were counted.
  CPlacedImage* stranger = PlaceRecord(*layout, 10, 40);
  a->m_nGroup = copy->m_nGroup = 2;
  copy->m_bRepeatCopy = TRUE;
  stranger->m_nGroup = 2; // same number but no repeat copy
  JOBBOUNDS group = layout->GetGroupExtent(a);
  EXPECT_EQ(group.right, std::max(a->m_dX, copy->m_dX) + 10);
  EXPECT_EQ(group.bottom, std::max(a->m_dY, copy->m_dY) + 5);
}

// A turned image is reused when file name, mirror flag and angle all agree. As b holds the same
// one, a does not own it.
TEST_F(RecordsTest, TurnedImagesAreSharedByRecordsOfOneFileMirrorAndTurn)
{
  auto layout = MakeLayout();
  auto name = std::make_shared<std::string>("/img/a.pcx");
  SharedImage image = Numbered(6, 4, 8);
  CPlacedImage* a = PlaceRecord(*layout, 10, 10);
  CPlacedImage* b = PlaceRecord(*layout, 10, 10);
  CPlacedImage* mirrored = PlaceRecord(*layout, 10, 10);
  for (CPlacedImage* r : {a, b, mirrored})
  {
    r->m_pszFileName = name;
    r->m_pImage = image;
    r->m_nAngle = 90;
  }
  mirrored->m_bMirror = TRUE;
  layout->MakeRotatedImage(a);
  layout->MakeRotatedImage(b);
  layout->MakeRotatedImage(mirrored);
  ASSERT_TRUE(a->m_pRotatedImage);
  EXPECT_EQ(b->m_pRotatedImage, a->m_pRotatedImage);
  EXPECT_NE(mirrored->m_pRotatedImage, a->m_pRotatedImage);
  EXPECT_FALSE(layout->IsRotatedImageOwn(a));

  // A record whose display image is held turned shares it as a turned image.
  CPlacedImage* held = PlaceRecord(*layout, 10, 10);
  held->m_pszFileName = name;
  // The display image is itself already turned by 180, so at that angle there is nothing left to
  // compute for a.
  held->m_nImageAngle = held->m_nAngle = 180;
  held->m_pImage = CJobLayout::RotateImage180(image.get());
  a->m_nAngle = 180;
  layout->MakeRotatedImage(a);
  EXPECT_EQ(a->m_pRotatedImage, held->m_pImage);
}

TEST_F(RecordsTest, FreeingSharedRecordsReleasesEachResourceOnce)
{
  // Weak pointers watch the resources without keeping them alive.
  std::weak_ptr<CTiledImage> image;
  std::weak_ptr<std::string> name;
  std::weak_ptr<std::FILE> stream;
  {
    auto layout = MakeLayout();
    const std::string path = WriteImage("a.pcx", 40, 30, 8);
    layout->AddImageFile(path, FALSE);
    layout->AddImageFile(path, FALSE);
    CPlacedImage* second = layout->m_pImages;
    CPlacedImage* first = second->m_pNext;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_pszFileName, second->m_pszFileName);
    EXPECT_EQ(first->m_pFile, second->m_pFile);
    EXPECT_EQ(first->m_pImage, second->m_pImage);
    image = first->m_pImage;
    name = first->m_pszFileName;
    stream = first->m_pFile;
    // Freed from the tail first, then the head: order does not matter.
    layout->UnlinkImage(first);
    // Unlinking has to come first: the layout frees the records in its list, so one still linked
    // would be freed twice.
    delete first;
    EXPECT_FALSE(image.expired());
  }
  EXPECT_TRUE(image.expired());
  EXPECT_TRUE(name.expired());
  EXPECT_TRUE(stream.expired());
}

// A removed strip gives up its image and name but keeps its link to the set's head record. It
// waits in m_pRemovedTiles while another strip is still placed; removing the last one empties both
// lists.
TEST_F(RecordsTest, RemovedTilesKeepTheSetUntilItsLastMemberGoes)
{
  auto layout = MakeLayout();
  layout->SetImageLoader(SizeReportingLoader(37260, 100, 254)); // three strips
  layout->AddImageFile(WriteImage("a.pcx", 8, 8, 8), FALSE);
  ASSERT_EQ(CountPlacedImages(layout->m_pImages), 3);
  CPlacedImage* head = layout->m_pSelImage;

  layout->m_pSelImage = layout->m_pImages; // the last strip
  layout->RemoveSelectedImage();
  EXPECT_EQ(CountPlacedImages(layout->m_pImages), 2);
  ASSERT_EQ(CountPlacedImages(layout->m_pRemovedTiles), 1);
  EXPECT_EQ(layout->m_pRemovedTiles->m_pTileHead, head);
  EXPECT_FALSE(layout->m_pRemovedTiles->m_pImage);
  EXPECT_FALSE(layout->m_pRemovedTiles->m_pszFileName);

  layout->m_pSelImage = layout->m_pImages;
  layout->RemoveSelectedImage();
  EXPECT_EQ(CountPlacedImages(layout->m_pRemovedTiles), 2);
  // The last member is freed, and with it the removed tiles of its set.
  layout->m_pSelImage = layout->m_pImages;
  layout->RemoveSelectedImage();
  EXPECT_EQ(layout->m_pImages, nullptr);
  EXPECT_EQ(layout->m_pRemovedTiles, nullptr);
  EXPECT_EQ(layout->m_pSelImage, nullptr);
}

// A range of source columns is flipped within 0 to 37259: the new left is 37259 minus the old
// right, and the new right 37259 minus the old left, so 0..99 would turn into 37160..37259. Doing
// it twice gives the start values back.
TEST_F(RecordsTest, MirroringATileMirrorsTheWholeSetAndTwiceRestoresIt)
{
  auto layout = MakeLayout();
  layout->SetImageLoader(SizeReportingLoader(37260, 100, 254)); // three strips
  layout->AddImageFile(WriteImage("a.pcx", 8, 4, 8), FALSE);
  layout->m_pSelImage = layout->m_pImages;
  // Leaves one strip in the removed list, so that both lists are covered.
  layout->RemoveSelectedImage();
  // Placed strips come first, then removed ones; comparing by index relies on mirroring keeping
  // the order of both lists.
  auto ranges = [&] {
    std::vector<std::pair<int, int>> r;
    for (CPlacedImage* list : {layout->m_pImages, layout->m_pRemovedTiles})
      for (CPlacedImage* v = list; v; v = v->m_pNext)
        r.emplace_back(v->m_nSrcLeft, v->m_nSrcRight);
    return r;
  };
  const auto before = ranges();
  SharedImage shown = layout->m_pImages->m_pImage;
  const int corner = Pixel(shown.get(), 0, 0);
  layout->m_pSelImage = layout->m_pImages;
  layout->MirrorSelImage();
  const auto mirrored = ranges();
  for (std::size_t i = 0; i < before.size(); ++i)
  {
    EXPECT_EQ(mirrored[i].first, 37259 - before[i].second) << i;
    EXPECT_EQ(mirrored[i].second, 37259 - before[i].first) << i;
  }
  for (CPlacedImage* list : {layout->m_pImages, layout->m_pRemovedTiles})
    for (CPlacedImage* v = list; v; v = v->m_pNext)
      EXPECT_TRUE(v->m_bMirror);
  // The display image is 8 pixels wide although the loader reports 37260, so column 0 ends up at
  // 7.
  EXPECT_EQ(Pixel(layout->m_pImages->m_pImage.get(), 7, 0), corner);
  layout->MirrorSelImage();
  EXPECT_EQ(ranges(), before);
  EXPECT_EQ(Pixel(layout->m_pImages->m_pImage.get(), 0, 0), corner);
}

// Position, colour list and channels are taken over. Group membership isn't, the target keeps its
// own file name, and the source's image is not shared.
TEST_F(RecordsTest, CopiedSettingsKeepTheTargetsOwnResources)
{
  CPlacedImage source;
  source.m_dX = 12.5;
  source.m_nGroup = 3;
  source.m_pGroupStack = {2, 1};
  source.m_nColorMode = 1;
  source.m_pColorList.resize(2);
  source.m_pChannels[0] = 4;
  source.m_pImage = std::make_shared<CTiledImage>();
  CPlacedImage target;
  auto name = std::make_shared<std::string>("/t.pcx");
  target.m_pszFileName = name;
  CopyPlacedImageSettings(&source, &target);
  EXPECT_EQ(target.m_dX, 12.5);
  EXPECT_EQ(target.m_nGroup, 0);
  EXPECT_TRUE(target.m_pGroupStack.empty());
  EXPECT_EQ(target.m_pColorList.size(), 2u);
  EXPECT_EQ(target.m_pChannels[0], 4);
  EXPECT_EQ(target.m_pszFileName, name);
  EXPECT_FALSE(target.m_pImage);
}

// The lowest image is the one furthest down the roll, with the largest y. Placed later, b starts
// below a; the mark at 500 would win if marks counted.
TEST_F(RecordsTest, LowestImageIgnoresMarksAndTakesTheFirstOnTies)
{
  auto layout = MakeLayout();
  EXPECT_EQ(layout->FindLowestImage(), nullptr);
  CPlacedImage* a = PlaceRecord(*layout, 100, 10);
  CPlacedImage* b = PlaceRecord(*layout, 100, 10);
  CPlacedImage* mark = PlaceRecord(*layout, 5, 1);
  mark->m_bIsTextMark = TRUE;
  mark->m_dY = 500;
  EXPECT_EQ(layout->FindLowestImage(), b);
  a->m_dY = b->m_dY;
  EXPECT_EQ(layout->FindLowestImage(), b); // nearer the head
}

} // namespace
