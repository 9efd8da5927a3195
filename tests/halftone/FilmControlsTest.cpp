// The Trans and Raster dialogs' rules without a window: enabling per source,
// operate mode, masking runs and cross mode; masking modes and cross modes a
// source or the missing mark images cannot give; the caption; the strips'
// cells and clicks; the resize checks; Raster's "Repeat Ok".
#include "halftone/FilmControls.h"
#include "halftone/FilmRaster.h"
#include "halftone/Screening.h"
#include "tests/halftone/FilmFixture.h"

#include <gtest/gtest.h>

namespace {

// The rule functions behind the Trans and Raster dialogs are called directly on dialog objects,
// without a window. Most tests make a small source or none, set the dialog's fields as a user
// would, and then read the returned states or the changed fields. FilmControlStates is asked for
// states, while SettleMaskModes, SettleMissingMarks, ApplyResizeCheck and the click functions
// write back into the dialog.
const Grid kTwoColours = {{0, 1, -1, 0}, {1, 0, 0, -1}};

TEST(FilmControlsTest, SizeAndMaskingControlsPerOperateModeAndSource)
{
  // The third argument is the repeat type. Half-drop (1) and brick (2) can be repeated; no repeat
  // (0) and scarf (3) turn off all size fields in repeat mode. With no source the size fields stay
  // usable.
  auto halfDrop = MakeColorSource(kTwoColours, 2, 1);
  auto brick = MakeColorSource(kTwoColours, 2, 2);
  auto none = MakeColorSource(kTwoColours, 2, 0);
  auto scarf = MakeColorSource(kTwoColours, 2, 3);
  auto masked = MakeColorSource(kTwoColours, 2, 1);
  // Run list 1 is top-down and list 0 left-right, so this source can mask in one direction only.
  SetRuns(masked.get(), 1, {{0, 0, 3}});
  struct Case
  {
    const char* name;
    CTiledImage* source;
    int mode;
    bool times, picture, final, groups, lr, td;
  };
  const Case cases[] = {
    {"single", halfDrop.get(), FILM_SINGLE, false, false, false, false, false, false},
    {"repeat, no source", nullptr, FILM_REPEAT, true, true, true, false, false, false},
    {"repeat, half-drop", halfDrop.get(), FILM_REPEAT, true, true, true, false, false, false},
    {"repeat, brick", brick.get(), FILM_REPEAT, true, true, true, false, false, false},
    {"repeat, non repeat", none.get(), FILM_REPEAT, false, false, false, false, false, false},
    {"repeat, scarf", scarf.get(), FILM_REPEAT, false, false, false, false, false, false},
    {"mask, no runs", halfDrop.get(), FILM_REPEAT_MASK, true, false, false, true, false, false},
    {"mask, top-down runs", masked.get(), FILM_REPEAT_MASK, true, false, false, true, false, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CTransDlg g;
    g.SetDocumentSource(c.source);
    g.m_nOperateMode = c.mode;
    const FILMCONTROLSTATES st = FilmControlStates(g, false);
    EXPECT_EQ(st.bTimes, c.times);
    EXPECT_EQ(st.bPictureSize, c.picture);
    EXPECT_EQ(st.bFinalSize, c.final);
    EXPECT_EQ(st.bMaskGroups, c.groups);
    EXPECT_EQ(st.bMaskLR, c.lr);
    EXPECT_EQ(st.bMaskTD, c.td);
  }

  // A direction without runs goes back to "Picture"; one with runs keeps its mode.
  CTransDlg g;
  g.SetDocumentSource(masked.get());
  g.m_nMaskModeLR = MASK_BLACK;
  g.m_nMaskModeTD = MASK_WHITE;
  // Black is dropped for left-right because list 0 has no runs to mask with; white stays for
  // top-down.
  SettleMaskModes(g);
  EXPECT_EQ(g.m_nMaskModeLR, MASK_PICTURE);
  EXPECT_EQ(g.m_nMaskModeTD, MASK_WHITE);
}

TEST(FilmControlsTest, ColourGroupPerSourceAndGenerator)
{
  auto colourSet = MakeColorSource(kTwoColours, 2);
  auto mono = MakeFilmSource({{0, 1}, {1, 0}}, 1, 1, 1);
  auto grey = MakeColorSource(kTwoColours, 2);
  // Still 8-bit but no longer a colour set, which shows that the depth alone does not enable the
  // colour group in Raster.
  grey->m_nSepType = 0;
  struct Case
  {
    const char* name;
    CTiledImage* source;
    bool raster;
    bool colours;
  };
  const Case cases[] = {
    {"no source", nullptr, false, false},
    {"1-bit", mono.get(), false, false},
    {"colour set", colourSet.get(), false, true},
    {"raster, colour set", colourSet.get(), true, true},
    {"raster, other 8-bit", grey.get(), true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // CRasterDlg derives from CTransDlg, so g can stand for either; the raster argument below has
    // to match the dialog behind it.
    CRasterDlg raster;
    CTransDlg trans;
    CTransDlg& g = c.raster ? static_cast<CTransDlg&>(raster) : trans;
    if (c.raster)
      raster.SetDocumentSource(c.source);
    else
      trans.SetDocumentSource(c.source);
    // With the check on, bExpand follows the colour group; with it off below, expansion is
    // disabled even for a colour set.
    g.m_bExpandReduct = TRUE;
    FILMCONTROLSTATES st = FilmControlStates(g, c.raster);
    EXPECT_EQ(st.bColorGroup, c.colours);
    EXPECT_EQ(st.bExpand, c.colours);
    EXPECT_EQ(FilmStripsActive(g, c.raster), c.colours);
    g.m_bExpandReduct = FALSE;
    st = FilmControlStates(g, c.raster);
    EXPECT_FALSE(st.bExpand);
  }
}

TEST(FilmControlsTest, CentralCrossAndMorePerMarks)
{
  struct Case
  {
    // Of the modes listed, only the default and Rozid crosses allow a central cross. bMore needs
    // something to set: the Rozid or self cross, the colour label, or a resize in either
    // direction, even with no cross at all.
    int cross;
    BOOL label, resizeX, resizeY;
    bool central, more;
  };
  const Case cases[] = {
    {CROSS_NONE, FALSE, FALSE, FALSE, false, false},
    {CROSS_DEFAULT, FALSE, FALSE, FALSE, true, false},
    {CROSS_ROZID, FALSE, FALSE, FALSE, true, true},
    {CROSS_SPECIAL, FALSE, FALSE, FALSE, false, false},
    {CROSS_SELF, FALSE, FALSE, FALSE, false, true},
    {CROSS_BIG_SMALL, FALSE, FALSE, FALSE, false, false},
    {CROSS_NONE, TRUE, FALSE, FALSE, false, true},
    {CROSS_NONE, FALSE, TRUE, FALSE, false, true},
    {CROSS_NONE, FALSE, FALSE, TRUE, false, true},
  };
  for (const Case& c : cases)
  {
    CTransDlg g;
    g.m_nCrossMode = c.cross;
    g.m_bColorLabel = c.label;
    g.m_bResizeX = c.resizeX;
    g.m_bResizeY = c.resizeY;
    const FILMCONTROLSTATES st = FilmControlStates(g, false);
    EXPECT_EQ(st.bCentralCross, c.central) << c.cross;
    EXPECT_EQ(st.bMore, c.more) << c.cross << c.label << c.resizeX << c.resizeY;
  }
}

TEST(FilmControlsTest, MissingMarkImagesDisableTheirControls)
{
  struct Case
  {
    const char* name;
    // trade, cross and big tell which mark images exist. Without the big cross, Trans gives up the
    // self and big-small modes but keeps Rozid, which Raster gives up too. Without the small cross
    // Raster still reports bigSmall as true, yet the chosen mode goes back to none.
    bool raster, trade, cross, big;
    int before;
    int after;
    bool crossModes, bigSmall;
  };
  const Case cases[] = {
    {"all there", false, true, true, true, CROSS_BIG_SMALL, CROSS_BIG_SMALL, true, true},
    {"no cross", false, true, false, true, CROSS_DEFAULT, CROSS_NONE, false, false},
    {"no big cross, self", false, true, true, false, CROSS_SELF, CROSS_NONE, true, false},
    {"no big cross, big small", false, true, true, false, CROSS_BIG_SMALL, CROSS_NONE, true, false},
    {"no big cross, rozid", false, true, true, false, CROSS_ROZID, CROSS_ROZID, true, false},
    {"raster, no big cross", true, true, true, false, CROSS_ROZID, CROSS_NONE, true, false},
    {"raster, no cross", true, true, false, true, CROSS_BIG_SMALL, CROSS_NONE, false, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CTransDlg g;
    g.m_nCrossMode = c.before;
    g.m_bTradeMark = TRUE;
    const FILMMARKSTATES st = SettleMissingMarks(g, c.raster, c.trade, c.cross, c.big);
    EXPECT_EQ(g.m_nCrossMode, c.after);
    EXPECT_EQ(st.bCrossModes, c.crossModes);
    EXPECT_EQ(st.bBigSmall, c.bigSmall);
    EXPECT_TRUE(g.m_bTradeMark);
  }
  // Only the trade mark image is missing here: both the returned state and the user's own check go
  // off.
  CTransDlg g;
  g.m_bTradeMark = TRUE;
  EXPECT_FALSE(SettleMissingMarks(g, false, false, true, true).bTradeMark);
  EXPECT_FALSE(g.m_bTradeMark);
}

TEST(FilmControlsTest, CaptionPerRepeatTypeAndMasking)
{
  struct Case
  {
    // A fraction other than 1/1 is named with its axis, X for type 1 and Y for type 2. A type
    // without a name, such as 7, still gets a text, and masking is appended after the repeat.
    int type, num, den;
    bool lr, td;
    const char* tail;
  };
  const Case cases[] = {
    {0, 1, 1, false, false, "Non Repeat"},
    {1, 1, 1, false, false, "1/1, 1/1 Repeat"},
    {1, 1, 2, false, false, "X 1/2 Repeat"},
    {2, 1, 1, false, false, "1/1 Repeat"},
    {2, 1, 3, false, false, "Y 1/3 Repeat"},
    {3, 1, 1, false, false, "Symmetric Scarf"},
    {4, 1, 1, false, false, "Rotate Scarf"},
    {7, 1, 1, false, false, "unsupport Repeat Mode"},
    {1, 1, 1, true, true, "1/1, 1/1 Repeat  ,Double Masking"},
    {1, 1, 1, false, true, "1/1, 1/1 Repeat  ,Top-Down Masking"},
    {1, 1, 1, true, false, "1/1, 1/1 Repeat  ,Left-Right Masking"},
  };
  EXPECT_EQ(FilmSourceCaption(nullptr), "");
  for (const Case& c : cases)
  {
    // 600 x 300 pixels at 150 dpi: 101.6 and 50.8 mm, shown rounded.
    auto s = MakeColorSource(Grid(300, std::vector<int>(600, 0)), 1, c.type, 150);
    s->m_nDropNum = c.num;
    s->m_nDropDen = c.den;
    if (c.lr)
      SetRuns(s.get(), 0, {{0, 1, 5}});
    if (c.td)
      SetRuns(s.get(), 1, {{2, 0, 5}});
    EXPECT_EQ(FilmSourceCaption(s.get()), std::string("600 X 300 [102mm X 51mm]  150 dpi  ,") + c.tail);
  }
}

TEST(FilmControlsTest, StripCellsAndClicks)
{
  // 400 pixels: separators at 0, 20, 40, ...; a click on one hits no cell.
  EXPECT_EQ(FilmStripCell(10, 0, 400), 0);
  // Twenty cells share 400 pixels, so 21 / 20 gives cell 1 and 399 / 20 gives cell 19. 400 and -3
  // lie outside the strip.
  EXPECT_EQ(FilmStripCell(20, 0, 400), -1);
  EXPECT_EQ(FilmStripCell(21, 0, 400), 1);
  EXPECT_EQ(FilmStripCell(399, 0, 400), 19);
  EXPECT_EQ(FilmStripCell(400, 0, 400), -1);
  EXPECT_EQ(FilmStripCell(-3, 0, 400), -1);

  auto s = MakeColorSource(kTwoColours, 2);
  CTransDlg g;
  g.SetDocumentSource(s.get());
  // A double-click is a button-down and then the double-click.
  const auto doubleClick = [&](int cell) {
    ColorChipDown(g, cell, false);
    ColorChipDoubleClick(g, cell, false);
  };
  // State 1 is selected, -1 added and 0 neither. The press comes before the double-click, so the
  // result is that of the pair: 0 ends at 1 and 1 ends at -1. A single press then takes -1 back to
  // 0.
  doubleClick(0);
  EXPECT_EQ(g.m_anColorState[0], 1) << "unselected: ends selected";
  doubleClick(0);
  EXPECT_EQ(g.m_anColorState[0], -1) << "selected: ends added";
  EXPECT_TRUE(ColorChipDown(g, 0, false));
  EXPECT_EQ(g.m_anColorState[0], 0);
  EXPECT_FALSE(ColorChipDown(g, 2, false)) << "past the two colours";
  EXPECT_EQ(g.m_anColorState[2], 0);
  EXPECT_FALSE(ColorChipDown(g, -1, false));

  // Expand cells answer only with "Expand/Reduct".
  EXPECT_FALSE(ExpandCellDown(g, 1, 5, false));
  g.m_bExpandReduct = TRUE;
  EXPECT_TRUE(ExpandCellDown(g, 1, 5, false));
  EXPECT_EQ(g.m_anExpand[1], 5);
  // The new value neither replaces the old one nor adds to it: -7 on a cell holding 5 gives 0. The
  // return value tells whether anything changed, so 0 on 0 is false.
  EXPECT_TRUE(ExpandCellDown(g, 1, -7, false));
  EXPECT_EQ(g.m_anExpand[1], 0);
  EXPECT_FALSE(ExpandCellDown(g, 1, 0, false)) << "0 taking 0 changes nothing";

  // A 1-bit source takes no clicks.
  auto mono = MakeFilmSource({{0, 1}, {1, 0}}, 1, 1, 1);
  CTransDlg m;
  m.SetDocumentSource(mono.get());
  // Set so that the refusals below come from the 1-bit source, not from the missing check.
  m.m_bExpandReduct = TRUE;
  EXPECT_FALSE(ColorChipDown(m, 0, false));
  EXPECT_FALSE(ColorChipDoubleClick(m, 0, false));
  EXPECT_FALSE(ExpandCellDown(m, 0, 3, false));
  EXPECT_EQ(m.m_anColorState[0], 0);
  EXPECT_EQ(m.m_anExpand[0], 0);
}

TEST(FilmControlsTest, ResizeChecksWithEqualRatio)
{
  struct Case
  {
    const char* name;
    BOOL equal, x, y;
    // 0 is the X check, 1 the Y check and 2 the equal check; x and y hold the state after the
    // click. With equal on, the clicked direction hands its check and ratio to the other: Y
    // clicked on gives 0.97 for both, X clicked off also clears Y and gives 1.02 for both. Setting
    // equal copies from the direction that is on, and nothing if neither is.
    int clicked;
    BOOL xAfter, yAfter;
    double rx, ry;
  };
  // Ratios start at 1.02 across and 0.97 down.
  const Case cases[] = {
    {"x on, equal", TRUE, TRUE, FALSE, 0, TRUE, TRUE, 1.02, 1.02},
    {"x off, equal", TRUE, FALSE, TRUE, 0, FALSE, FALSE, 1.02, 1.02},
    {"y on, equal", TRUE, FALSE, TRUE, 1, TRUE, TRUE, 0.97, 0.97},
    {"x on, not equal", FALSE, TRUE, FALSE, 0, TRUE, FALSE, 1.02, 0.97},
    {"equal set, y on", TRUE, FALSE, TRUE, 2, TRUE, TRUE, 0.97, 0.97},
    {"equal set, both on: x wins", TRUE, TRUE, TRUE, 2, TRUE, TRUE, 1.02, 1.02},
    {"equal set, none on", TRUE, FALSE, FALSE, 2, FALSE, FALSE, 1.02, 0.97},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CTransDlg g;
    g.m_bEqualResize = c.equal;
    g.m_bResizeX = c.x;
    g.m_bResizeY = c.y;
    g.m_dRatioX = 1.02;
    g.m_dRatioY = 0.97;
    ApplyResizeCheck(g, c.clicked);
    EXPECT_EQ(g.m_bResizeX, c.xAfter);
    EXPECT_EQ(g.m_bResizeY, c.yAfter);
    EXPECT_DOUBLE_EQ(g.m_dRatioX, c.rx);
    EXPECT_DOUBLE_EQ(g.m_dRatioY, c.ry);
  }
}

TEST(FilmControlsTest, RepeatOkOnlyForAnUnrotatedScreen)
{
  EXPECT_FALSE(RepeatOkEnabled(nullptr));
  CScreening screen;
  // The angle counts for the standard method but not for sand: sand at 45 degrees may repeat,
  // standard only once its angle is 0.
  screen.m_nMethod = CScreening::METHOD_SAND;
  screen.m_dAngle = 45;
  EXPECT_TRUE(RepeatOkEnabled(&screen));
  screen.m_nMethod = CScreening::METHOD_STANDARD;
  EXPECT_FALSE(RepeatOkEnabled(&screen));
  screen.m_dAngle = 0;
  EXPECT_TRUE(RepeatOkEnabled(&screen));
}

} // namespace
