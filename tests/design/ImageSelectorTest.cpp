// The Image Selector: the colour list rules, its profile entries, the strip's
// cells (also narrower than its colours), dragging a colour to the delete
// picture, when the profile is written, and the layer list of a design.
#include "design/ImageSelector.h"

#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "design/OstrelDoc.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Checks the selector's colour list on its own, then the dialog that edits it, then the dialog
// against an open design. The fixture points the profile at a file in the test's own folder, and
// Entry and Put read and write the section the selector uses, so a test can plant settings before
// a dialog is constructed and see what it stored. The list tests work on CImageSelectorColors
// directly. The dialog tests set m_pLayer by hand because they open no design, while the last test
// lets OnInitDialog find the layers of a real document.
class ImageSelectorTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    SetProfilePath(m_dir.Path() + "/selector.ini");
  }
  void TearDown() override { SetProfilePath(""); }
  // A missing key reads as "none", so it cannot pass for a stored number.
  static std::string Entry(const char* key) { return GetProfileString("PatternLine", key, "none"); }
  static void Put(const char* key, const char* value) { WriteProfileString("PatternLine", key, value); }
};

} // namespace

TEST_F(ImageSelectorTest, ListTakesAtMost32DistinctColours)
{
  CImageSelectorColors colors;
  for (DWORD v = 0; v < 32; ++v)
    EXPECT_TRUE(colors.AddColor(v * 3));
  EXPECT_FALSE(colors.AddColor(1000)) << "a 33rd colour";
  // Frees a slot, so that the refusal of 0 below can only come from its being listed already, not
  // from a full list.
  colors.RemoveColor(31);
  EXPECT_FALSE(colors.AddColor(0)) << "a colour listed already";
  EXPECT_TRUE(colors.AddColor(1000));
  EXPECT_EQ(colors.GetCount(), 32);

  EXPECT_TRUE(colors.RemoveColor(0));
  EXPECT_EQ(colors.GetColor(0), 3u); // the later ones move down
  // 31 colours are left, so index 31 is one past the last.
  EXPECT_FALSE(colors.RemoveColor(31));
  EXPECT_FALSE(colors.RemoveColor(-1));
  colors.Reset();
  EXPECT_EQ(colors.GetCount(), 0);
}

TEST_F(ImageSelectorTest, ProfileEntriesAreReadUntilTheFirstBadOne)
{
  struct Case
  {
    const char* count;
    std::vector<const char*> entries;
    // Red is the low byte: "1 2 3" reads as 0x030201. In "300 -1 7" the 300 keeps its low byte
    // 0x2C and -1 becomes 0xFF, giving 0x07FF2C.
    std::vector<DWORD> read;
  } cases[] = {
    {"3", {"255 0 0", "1 2 3", "0 0 255"}, {0x0000FF, 0x030201, 0xFF0000}},
    {"3", {"1 2 3", "4 5", "7 8 9"}, {0x030201}},  // two numbers end the list
    {"3", {"1 2 3"}, {0x030201}},                   // a missing entry too
    {"-4", {"1 2 3"}, {}},                          // a negative count is none
    {"2", {"300 -1 7", "9 9 9"}, {0x07FF2C, 0x090909}}, // each number is one byte
    {"4000", {"1 1 1", "2 2 2"}, {0x010101, 0x020202}}, // a huge count reads what is there
  };
  for (const Case& c : cases)
  {
    Put("Colors", c.count);
    // Overwrites what earlier cases left behind. Otherwise the count of 4000 would read on into
    // the "7 8 9" that the second case put in Color2.
    for (int i = 0; i < 40; ++i)
      Put(("Color" + std::to_string(i)).c_str(), i < static_cast<int>(c.entries.size()) ? c.entries[i] : "");
    CImageSelectorColors colors;
    colors.ReadProfile();
    std::vector<DWORD> got;
    for (int i = 0; i < colors.GetCount(); ++i)
      got.push_back(colors.GetColor(i));
    EXPECT_EQ(got, c.read) << "count " << c.count;
  }

  CImageSelectorColors colors;
  // The bytes from low to high are 0x40, 0x80 and 0xC0, hence the entry "64 128 192".
  colors.AddColor(0x00C08040);
  colors.AddColor(7);
  colors.WriteProfile();
  EXPECT_EQ(Entry("Colors"), "2");
  EXPECT_EQ(Entry("Color0"), "64 128 192");
  EXPECT_EQ(Entry("Color1"), "7 0 0");
  CImageSelectorColors again;
  again.ReadProfile();
  ASSERT_EQ(again.GetCount(), 2);
  EXPECT_EQ(again.GetColor(0), 0x00C08040u);
}

TEST_F(ImageSelectorTest, StripCellsAndHits)
{
  struct Case
  {
    // A cell is the width divided by the count, rounded down, but at least one pixel. Four colours
    // in 100 pixels get 25 each, so x 24 is still cell 0 and x 25 is cell 1. Three get 33 each and
    // end at 99, which leaves the last pixel without a colour.
    int count, width, x, index;
  } cases[] = {
    {4, 100, 0, 0},   {4, 100, 24, 0},  {4, 100, 25, 1},  {4, 100, 99, 3},  {4, 100, 100, -1},
    {3, 100, 98, 2},  {3, 100, 99, -1}, // past the last whole cell
    {32, 10, 5, 5},   {32, 10, 9, 9},   {32, 10, 10, -1}, // narrower than its colours
    {32, 0, 0, -1},   {0, 100, 10, -1}, {4, 100, -1, -1},
  };
  for (const Case& c : cases)
  {
    CImageSelectorColors colors;
    // The values must differ, since the list refuses duplicates and would come out shorter than
    // the case says.
    for (int i = 0; i < c.count; ++i)
      colors.AddColor(static_cast<DWORD>(i));
    EXPECT_EQ(colors.IndexAt(c.x, c.width), c.index) << c.count << " colours, " << c.width << " wide, x " << c.x;
  }
  EXPECT_EQ(CImageSelectorColors::CellWidth(10, 32), 1);
  EXPECT_EQ(CImageSelectorColors::CellWidth(100, 3), 33);

  CTiledImage indexed, rgb;
  indexed.Create(4, 4, 8, 0);
  // RGBQUAD stores blue first, so this entry is red 30, green 20, blue 10. An 8-bit layer's list
  // value is a palette index; a 24-bit layer's is the colour itself.
  indexed.m_pPalette[5] = RGBQUAD{10, 20, 30, 0};
  rgb.Create(4, 4, 24, 0);
  EXPECT_EQ(StripColorOf(5, &indexed), RGB(30, 20, 10));
  EXPECT_EQ(StripColorOf(RGB(30, 20, 10), &rgb), RGB(30, 20, 10));
}

TEST_F(ImageSelectorTest, ProfileIsWrittenWhenTheListChangesNotWhenPainted)
{
  CTiledImage layer;
  layer.Create(4, 4, 24, 0);
  // Must come before the dialog is constructed, because the constructor loads the settings.
  Put("m_bSelectColor", "1");
  CImageSelectorDlg dlg;
  dlg.m_pLayer = &layer;
  dlg.resize(400, 240);
  dlg.show();
  QApplication::processEvents();
  EXPECT_TRUE(dlg.m_pStrip->isVisible());

  dlg.AddColor(RGB(255, 0, 0));
  EXPECT_EQ(Entry("Colors"), "1");
  EXPECT_EQ(Entry("Color0"), "255 0 0");

  // Someone else changes the entries; painting leaves them alone.
  Put("Colors", "0");
  // Had painting saved the list, the count would be back at 1, as the dialog still holds the red.
  dlg.m_pStrip->repaint();
  dlg.grab();
  EXPECT_EQ(Entry("Colors"), "0");

  // Paint a strip narrower than its colours.
  for (DWORD v = 1; v < 40; ++v)
    dlg.AddColor(v);
  // Red and the values 1 to 31 fill the list; 32 to 39 are refused.
  EXPECT_EQ(dlg.m_colors.GetCount(), 32);
  EXPECT_EQ(Entry("Colors"), "32");
  dlg.m_pStrip->resize(10, 24);
  EXPECT_FALSE(dlg.m_pStrip->grab().isNull());

  dlg.OnReset();
  EXPECT_EQ(Entry("Colors"), "0");
  // The radio buttons and the base point are kept as they change, and on OK.
  dlg.m_pExclude->click();
  // The value 1 stands for Exclude, and it is stored on the click, before OK.
  EXPECT_EQ(Entry("m_nInclude"), "1");
  dlg.m_pBaseX->setText(QStringLiteral("17"));
  dlg.m_pBaseY->setText(QStringLiteral("-3"));
  dlg.accept();
  EXPECT_EQ(Entry("ImageBaseX"), "17");
  EXPECT_EQ(Entry("ImageBaseY"), "-3");
  EXPECT_EQ(Entry("m_bSelectColor"), "1");

  CImageSelectorDlg next;
  // The dialog was never shown, so these values come from construction alone.
  EXPECT_EQ(next.m_nInclude, 1);
  EXPECT_EQ(next.m_nBaseX, 17);
  EXPECT_TRUE(next.m_pExclude->isChecked());
}

TEST_F(ImageSelectorTest, ColourDraggedToTheDeletePictureGoes)
{
  CTiledImage layer;
  layer.Create(4, 4, 8, 0);
  Put("m_bSelectColor", "1");
  CImageSelectorDlg dlg;
  dlg.m_pLayer = &layer;
  for (DWORD v : {11u, 22u, 33u})
    dlg.AddColor(v);
  dlg.show();
  QApplication::processEvents();
  const QPoint trash = dlg.m_pDelete->geometry().center();
  // Lies 30 pixels beyond the picture's corner, so a release there must keep the colour.
  const QPoint away = dlg.m_pDelete->geometry().bottomRight() + QPoint(30, 30);

  // The first argument is the position in the list, so this drags colour 22.
  dlg.BeginDrag(1, QPoint(5, 5));
  EXPECT_TRUE(dlg.IsDragging());
  dlg.EndDrag(away);
  EXPECT_FALSE(dlg.IsDragging());
  EXPECT_EQ(dlg.m_colors.GetCount(), 3);

  dlg.BeginDrag(1, QPoint(5, 5));
  dlg.MoveDrag(trash);
  dlg.EndDrag(trash);
  ASSERT_EQ(dlg.m_colors.GetCount(), 2);
  // 33 has moved down into the place of 22.
  EXPECT_EQ(dlg.m_colors.GetColor(1), 33u);
  EXPECT_EQ(Entry("Colors"), "2");

  // Without "Select Color" the strip and the picture are hidden.
  dlg.m_pSelectColor->click();
  EXPECT_FALSE(dlg.m_pStrip->isVisible());
  EXPECT_FALSE(dlg.m_pDelete->isVisible());
  EXPECT_EQ(Entry("m_bSelectColor"), "0");
}

TEST_F(ImageSelectorTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  CTiledImage layer;
  layer.Create(4, 4, 24, 0);
  Put("m_bSelectColor", "1");
  SavePicturesInEachLanguage("image_selector", [&layer] {
    auto dlg = std::make_unique<CImageSelectorDlg>();
    dlg->m_pLayer = &layer;
    // Drops whatever the constructor read from the profile, so each picture shows the same four
    // colours.
    dlg->m_colors.Reset();
    for (COLORREF c : {RGB(200, 30, 30), RGB(30, 160, 60), RGB(40, 80, 200), RGB(240, 200, 40)})
      dlg->m_colors.AddColor(c);
    dlg->m_pLayers->addItem(QStringLiteral("Flowers"));
    dlg->m_pLayers->addItem(QStringLiteral("Ground"));
    dlg->m_pLayers->setCurrentIndex(0);
    return dlg;
  });
}

// --- In a design ---------------------------------------------------------------------------------

using ImageSelectorDesignTest = DesignFixture;

TEST_F(ImageSelectorDesignTest, ListsTheLayersAndShowsTheChosenOneAlone)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8);
  ASSERT_NE(doc, nullptr);
  doc->GetActiveLayer()->m_pszTitle = "Base";
  auto second = std::make_unique<CTiledImage>();
  second->Create(40, 30, 8, 0);
  // The document takes over the layer; with FALSE it does not become the active one.
  doc->AddLayer(second.release(), FALSE);
  doc->m_aLayers.at(1)->m_pszTitle = "Motif";
  ASSERT_EQ(doc->GetActiveLayerIndex(), 0);

  CImageSelectorDlg dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(dlg.m_pLayers->count(), 2);
  EXPECT_EQ(dlg.m_pLayers->itemText(0), QStringLiteral("Base"));
  EXPECT_EQ(dlg.m_pLayers->itemText(1), QStringLiteral("Motif"));
  // The list starts with nothing chosen although layer 0 is active; that index is remembered for
  // closing.
  EXPECT_EQ(dlg.m_pLayers->currentIndex(), -1);
  EXPECT_EQ(dlg.m_nRememberedLayer, 0);

  dlg.OnLayerChosen(1);
  EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
  // Closing shows the layer that was active when the dialog opened.
  dlg.reject();
  EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
}
