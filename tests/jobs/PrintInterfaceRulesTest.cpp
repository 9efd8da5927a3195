#include "jobs/PlacedImage.h"
#include "jobs/PrintInterfaceRules.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(PrintInterfaceRulesTest, ClientAndCanvasMapBothWays)
{
  const struct
  {
    double zoom;
    int scrollX, scrollY;
    double restX, restY;
    double clientX, clientY;
    double canvasX, canvasY;
  } cases[] = {
    {1.0, 0, 0, 0, 0, 48, 20, 0, 0},         // canvas origin behind the rulers
    {2.0, 0, 0, 0, 0, 58, 30, 5, 5},         // one canvas pixel drawn as two
    {1.0, 100, 40, 0, 0, 48, 20, 100, 40},   // scroll positions are canvas pixels
    {4.0, 10, 0, 0.5, 0, 51.5, 24, 11, 1},   // the scroll rest joins the client x
    {-4.0, 0, 0, 0, 0, 148, 20, 400, 0},     // reduced, canvas wider than the window
  };
  for (const auto& c : cases)
  {
    JOBVIEWGEOMETRY geo;
    geo.dZoom = c.zoom;
    geo.nScrollX = c.scrollX;
    geo.nScrollY = c.scrollY;
    geo.dScrollRestX = c.restX;
    geo.dScrollRestY = c.restY;
    geo.cx = 1000;
    geo.cy = 800;
    geo.nCanvasWidth = 9000;
    const JOBPOINT canvas = JobClientToCanvas(geo, c.clientX, c.clientY);
    EXPECT_DOUBLE_EQ(canvas.x, c.canvasX) << "zoom " << c.zoom;
    EXPECT_DOUBLE_EQ(canvas.y, c.canvasY) << "zoom " << c.zoom;
    const JOBPOINT back = JobCanvasToClient(geo, canvas.x, canvas.y);
    EXPECT_DOUBLE_EQ(back.x, c.clientX) << "zoom " << c.zoom;
    EXPECT_DOUBLE_EQ(back.y, c.clientY) << "zoom " << c.zoom;
  }
}

TEST(PrintInterfaceRulesTest, MappingsAreInversesOverRandomViews)
{
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 2000; ++i)
  {
    JOBVIEWGEOMETRY geo;
    JobSetZoom(geo, JobZoomFromRatio(0.0625 + unit(rng) * 16), 16);
    geo.cx = 200 + static_cast<int>(unit(rng) * 1800);
    geo.cy = 200 + static_cast<int>(unit(rng) * 1000);
    geo.nCanvasWidth = 100 + static_cast<int>(unit(rng) * 20000);
    geo.nScrollX = static_cast<int>(unit(rng) * geo.nCanvasWidth);
    geo.nScrollY = static_cast<int>(unit(rng) * 50000);
    geo.dScrollRestX = unit(rng) - 0.5;
    geo.dScrollRestY = unit(rng) - 0.5;
    const double x = unit(rng) * geo.cx, y = unit(rng) * geo.cy;
    const JOBPOINT canvas = JobClientToCanvas(geo, x, y);
    const JOBPOINT back = JobCanvasToClient(geo, canvas.x, canvas.y);
    ASSERT_NEAR(back.x, x, 1e-6) << "zoom " << geo.dZoom;
    ASSERT_NEAR(back.y, y, 1e-6) << "zoom " << geo.dZoom;
    ASSERT_FALSE(geo.dZoom > -1 && geo.dZoom < 1);
  }
}

TEST(PrintInterfaceRulesTest, ReducedCanvasNarrowerThanTheWindowIsCentred)
{
  JOBVIEWGEOMETRY geo;
  geo.dZoom = -2;
  geo.cx = 1000;
  geo.nCanvasWidth = 904;
  EXPECT_DOUBLE_EQ(JobCanvasLeft(geo), 274); // (1000 - 452) / 2
  EXPECT_DOUBLE_EQ(JobClientToCanvas(geo, 274, 20).x, 0);
  geo.nCanvasWidth = 1904; // wider: never left of the ruler room
  EXPECT_DOUBLE_EQ(JobCanvasLeft(geo), 48);
  geo.dZoom = 2; // enlarged: never centred
  geo.nCanvasWidth = 100;
  EXPECT_DOUBLE_EQ(JobCanvasLeft(geo), 48);
}

TEST(PrintInterfaceRulesTest, ScrollRangesLetTheLastRowReachTheTop)
{
  const struct
  {
    double zoom;
    int client, canvas, page, max;
  } cases[] = {
    {1.0, 500, 1808, 500, 2306},
    {2.0, 500, 1808, 250, 2056},
    {-2.0, 500, 1808, 1000, 2806},
    {1.0, 500, 300, 300, 598}, // a short canvas: the page is the canvas
    {-1.5, 501, 1808, 751, 2557},
  };
  for (const auto& c : cases)
  {
    const JOBSCROLLRANGE r = JobScrollRange(c.zoom, c.client, c.canvas);
    EXPECT_EQ(r.nPage, c.page) << c.zoom;
    EXPECT_EQ(r.nMax, c.max) << c.zoom;
    EXPECT_EQ(r.nMax - r.nPage + 1, c.canvas - 1) << "largest position";
  }
}

TEST(PrintInterfaceRulesTest, ScrollStepsAndTheirClamps)
{
  // Visible 500 of 1808 (below a third): three quarters of a window.
  EXPECT_EQ(JobScrollPageStep(1.0, 500, 1808), 375);
  // Visible 700 is not below 1808 / 3 = 602: a quarter of the roll.
  EXPECT_EQ(JobScrollPageStep(1.0, 700, 1808), 452);
  EXPECT_EQ(JobScrollPageStep(1.0, 0, 2), 1); // never 0
  EXPECT_EQ(JobScrollLineStep(2.0), 1);
  EXPECT_EQ(JobScrollLineStep(-4.0), 4);
  EXPECT_EQ(JobScrollLineStep(-1.333), 1);

  const struct
  {
    JobScrollCode code;
    double zoom;
    int pos, thumb, expected;
  } cases[] = {
    {JobScrollCode::PageForward, 1.0, 1500, 0, 1807}, // stops at the last row
    {JobScrollCode::PageForward, 1.0, 1000, 0, 1375},
    {JobScrollCode::PageBack, 1.0, 100, 0, 0},
    {JobScrollCode::LineForward, -4.0, 10, 0, 14},
    {JobScrollCode::LineBack, 1.0, 0, 0, 0},
    {JobScrollCode::Thumb, 1.0, 5, 5000, 1807},
    {JobScrollCode::Thumb, 1.0, 5, -3, 0},
    {JobScrollCode::Start, 1.0, 700, 0, 0},
    {JobScrollCode::End, 1.0, 7, 0, 1807},
    {JobScrollCode::Done, 1.0, 7, 900, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobScrollNewPosition(c.code, c.zoom, c.pos, c.thumb, 500, 1808), c.expected)
        << static_cast<int>(c.code) << " from " << c.pos;
}

TEST(PrintInterfaceRulesTest, ScrollMovesCarryTheFractionOfAPixel)
{
  // Three canvas pixels at 1:4 are 0.75 client pixels: nothing moves until
  // the carried rests make a whole pixel.
  double rest = 0;
  int moved = 0;
  for (int i = 0; i < 4; ++i)
  {
    const JOBSCROLLMOVE m = JobScrollMove(-4.0, 3, 0, rest);
    moved += m.nClientDelta;
    rest = m.dRest;
  }
  EXPECT_EQ(moved, 3);
  EXPECT_NEAR(rest, 0, 1e-12);
  EXPECT_EQ(JobScrollMove(2.0, 10, 0, 0).nClientDelta, 20);
  EXPECT_EQ(JobScrollMove(1.0, 0, 10, 0).nClientDelta, -10);
  const JOBSCROLLMOVE back = JobScrollMove(1.5, 0, 3, 0);
  EXPECT_EQ(back.nClientDelta, -4);
  EXPECT_DOUBLE_EQ(back.dRest, -0.5);
}

TEST(PrintInterfaceRulesTest, AutoScrollStepIsAnEighthOfThePageStep)
{
  EXPECT_EQ(JobAutoScrollStep(1.0, 600, 1000), 31); // 600 >= 333: 250 / 8
  EXPECT_EQ(JobAutoScrollStep(1.0, 200, 3000), 18); // 200 < 1000: 150 / 8
  EXPECT_EQ(JobAutoScrollStep(8.0, 10, 20), 1);     // never 0
  EXPECT_EQ(JobAutoScrollStep(-2.0, 600, 30000), 112);
  // Up at position 0 stays there and scrolls nothing.
  const int q = JobScrollNewPosition(JobScrollCode::LineBack, 1.0, 0, 0, 600, 1000);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(JobScrollMove(1.0, 0, q, 0).nClientDelta, 0);
}

TEST(PrintInterfaceRulesTest, RulerStepIsTheFirst125ValueBeyond64Pixels)
{
  const struct
  {
    double unitsPerPixel;
    double major;
    int client, minor;
  } cases[] = {
    {7.3 / 64, 10, 87, 10},             // millimetres: 87 px, ten ticks
    {0.01, 1, 100, 10},
    {0.04, 5, 125, 10},                 // 64 px = 2.56 units
    {0.25, 20, 80, 10},
    {0.7, 50, 71, 10},
    {1.0 / 64, 2, 128, 10},             // exactly 1 per 64 px: the next step
    {1500000.0 / 64, 2000000, 85, 10},  // the last value of the sequence
    {3000000.0 / 64, 5000000, 106, 10}, // beyond it
    {5000000.0 / 40, 5000000, 40, 5},   // few pixels per step thin the ticks
    {5000000.0 / 12, 5000000, 12, 2},
    {5000000.0 / 0.5, 5000000, 0, 0},   // under a pixel: nothing is drawn
  };
  for (const auto& c : cases)
  {
    const JOBRULERSTEP s = JobRulerStep(c.unitsPerPixel);
    EXPECT_DOUBLE_EQ(s.dMajor, c.major) << c.unitsPerPixel;
    EXPECT_EQ(s.nClient, c.client) << c.unitsPerPixel;
    EXPECT_EQ(s.nMinor, c.minor) << c.unitsPerPixel;
  }
  EXPECT_EQ(JobRulerStep(0).nClient, 0);
  EXPECT_DOUBLE_EQ(JobUnitsPerCanvasPixel(1, 254), 0.1);
  EXPECT_DOUBLE_EQ(JobUnitsPerCanvasPixel(3, 50), 0.02);
  EXPECT_EQ(JobUnit(0x12), 2);
  EXPECT_EQ(JobUnit(0x0F), -1);
}

TEST(PrintInterfaceRulesTest, TopRulerEndsAtTheMediaWidthAndTheLeftRulerDoesNot)
{
  // Millimetres, 7.3 mm per 64 px, 400 px long, media 2 cm wide.
  const double s = 7.3 / 64;
  const struct
  {
    double origin;
    bool top;
    std::vector<double> values;
    std::vector<int> clients;
    bool ends;
  } cases[] = {
    {0, true, {0, 10, 20}, {0, 88, 175}, true},
    {-15, true, {0, 10, 20}, {132, 219, 307}, true}, // nothing left of the media
    {-15, false, {-20, -10, 0, 10, 20, 30}, {-44, 44, 132, 219, 307, 395}, false},
    {500, false, {500, 510, 520, 530, 540, 550}, {0, 88, 175, 263, 351, 438}, false},
  };
  for (const auto& c : cases)
  {
    const std::vector<JOBRULERMARK> marks = JobRulerMarks(c.origin, s, 400, c.top, JobCmPerUnit(1), 2.0);
    ASSERT_EQ(marks.size(), c.values.size()) << c.origin << (c.top ? " top" : " left");
    for (size_t i = 0; i < marks.size(); ++i)
    {
      EXPECT_DOUBLE_EQ(marks[i].dValue, c.values[i]);
      EXPECT_EQ(marks[i].nClient, c.clients[i]) << marks[i].dValue;
      EXPECT_EQ(marks[i].bEnd, c.ends && i + 1 == marks.size()) << marks[i].dValue;
    }
  }
  EXPECT_TRUE(JobRulerMarks(0, 0, 400, true, 1, 2).empty());
  EXPECT_EQ(JobRulerLabel(-20), "20");
  EXPECT_EQ(JobRulerLabel(1000000), "1000000");
  EXPECT_STREQ(JobRulerUnitName(1), "Millimeter");
  EXPECT_STREQ(JobRulerUnitName(3), "Inch");
  EXPECT_DOUBLE_EQ(JobCmPerUnit(3), 2.54);
}

TEST(PrintInterfaceRulesTest, ZoomSetsClampAndStep)
{
  EXPECT_DOUBLE_EQ(JobClampZoom(40), 16);
  EXPECT_DOUBLE_EQ(JobClampZoom(-40), -16);
  EXPECT_DOUBLE_EQ(JobClampZoom(std::nan("")), -16);
  EXPECT_DOUBLE_EQ(JobZoomFromRatio(0.5), -2);
  EXPECT_DOUBLE_EQ(JobZoomFromRatio(0.0625), -16);
  EXPECT_DOUBLE_EQ(JobZoomFromRatio(1.25), 1.25);

  const struct
  {
    double from, in, out;
  } steps[] = {
    {1.0, 1.25, -2},     // 100 %
    {-2.0, 1.0, -4},     // 50 %
    {-1.0 / 0.75, 1.0, -2}, // 75 %
    {1.1, 1.25, 1.0},    // 110 %
    {3.0, 4.0, 2.0},
    {16.0, 16.0, 8.0},   // the top stays
    {-16.0, -8.0, -16.0}, // the bottom stays
    {-5.0, -4.0, -8.0},
    {-3.0, -2.0, -4.0},
  };
  for (const auto& s : steps)
  {
    EXPECT_DOUBLE_EQ(JobZoomIn(s.from), s.in) << s.from;
    EXPECT_DOUBLE_EQ(JobZoomOut(s.from), s.out) << s.from;
  }

  const struct
  {
    int id;
    double factor;
  } presets[] = {{20102, 16}, {20106, 1.5}, {20108, 1}, {20109, -2}, {20112, -16}, {20113, 0}, {20101, 0}};
  for (const auto& p : presets)
    EXPECT_DOUBLE_EQ(JobZoomPreset(p.id), p.factor) << p.id;

  // The scroll rest keeps its place in canvas pixels across a zoom change.
  EXPECT_DOUBLE_EQ(JobRescaleRest(0.5, 1.0, 4.0), 2.0);
  EXPECT_DOUBLE_EQ(JobRescaleRest(0.5, -2.0, 2.0), 2.0);
  EXPECT_DOUBLE_EQ(JobRescaleRest(2.0, 2.0, -4.0), 0.25);
}

TEST(PrintInterfaceRulesTest, ZoomComboTextAndInput)
{
  const struct
  {
    double zoom;
    const char* text;
  } shown[] = {
    {1.0, "  100%"},
    {-2.0, "   50%"},
    {-8.0, " 12.5%"},
    {-16.0, "  6.25%"},
    {16.0, " 1600%"},
    {-100.0 / 37.53, " 37.53%"},
    {-100.0 / 37.5, " 37.5%"},
    {-100.0 / 99.996, "  100%"},
  };
  for (const auto& s : shown)
    EXPECT_EQ(JobZoomText(s.zoom), s.text) << s.zoom;

  const struct
  {
    const char* typed;
    double zoom;
  } typed[] = {
    {"5000", 16},      // 1600 %
    {"abc", -16},      // no number: 6.25 %
    {"", -16},
    {"0", -16},
    {"0.5", -16},      // clamped to 6.25 %
    {"  50%", -2},     // the combo's own text reads back
    {"150% ", 1.5},
    {"25", -4},
    {"-50", -2},       // a negative percentage counts by its size
    {"-200", 2},
    {"-0.5", -16},
  };
  for (const auto& t : typed)
  {
    const double z = JobZoomFromText(t.typed);
    EXPECT_DOUBLE_EQ(z, t.zoom) << '"' << t.typed << '"';
    EXPECT_FALSE(z > -1 && z < 1) << '"' << t.typed << '"';
  }
}

TEST(PrintInterfaceRulesTest, SetZoomCarriesTheRestsAndResetsTheOrigin)
{
  JOBVIEWGEOMETRY geo;
  geo.dScrollRestX = 0.5;
  geo.dScrollRestY = 0.25;
  geo.nCanvasLeft = 20; // as Adapt to Width leaves it
  geo.nCanvasTop = 4;
  JobSetZoom(geo, 4, 16);
  EXPECT_DOUBLE_EQ(geo.dZoom, 4);
  EXPECT_DOUBLE_EQ(geo.dScrollRestX, 2);
  EXPECT_DOUBLE_EQ(geo.dScrollRestY, 1);
  EXPECT_EQ(geo.nCanvasLeft, 48);
  EXPECT_EQ(geo.nCanvasTop, 20);
  JobSetZoom(geo, 40, 16); // clamped before the rests are carried
  EXPECT_DOUBLE_EQ(geo.dZoom, 16);
  EXPECT_DOUBLE_EQ(geo.dScrollRestX, 8);
  JobSetZoom(geo, -2, 16);
  EXPECT_DOUBLE_EQ(geo.dScrollRestX, 0.25);
}

TEST(PrintInterfaceRulesTest, ZoomToolClicksStepAndDragsFitTheBox)
{
  const struct
  {
    double zoom;
    bool zoomIn;
    POINT press, release;
    double result;
  } cases[] = {
    {1.0, true, {100, 100}, {103, 300}, 1.25},  // under 5 px in x: a click
    {1.0, false, {100, 100}, {300, 104}, -2.0}, // under 5 px in y: a click
    {1.0, true, {100, 100}, {600, 300}, 2.0},   // 1000 / 500 and 800 / 200: the smaller
    {1.0, true, {600, 300}, {100, 100}, 2.0},   // dragged backwards
    {1.0, false, {100, 100}, {600, 300}, -2.0},
    {-2.0, true, {100, 100}, {600, 300}, 1.0},
    {16.0, true, {100, 100}, {600, 300}, 16.0}, // clamped
    {-8.0, false, {100, 100}, {600, 300}, -16.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(JobZoomToolResult(c.zoom, c.zoomIn, c.press, c.release, 1016, 816, true, 16), c.result)
        << c.zoom << (c.zoomIn ? " in" : " out");
}

TEST(PrintInterfaceRulesTest, CanvasLengthAndScrollToSelection)
{
  EXPECT_EQ(JobCanvasLength(-100, 14, 900, 2000), 900);  // empty job
  EXPECT_EQ(JobCanvasLength(0, 14, 900, 2000), 2000);    // unchanged
  EXPECT_EQ(JobCanvasLength(254, 10, 900, 0), 1010);     // 1000 px + 10
  EXPECT_EQ(JobCanvasLength(50, 10, 900, 2000), 900);    // never shorter than the canvas image

  // Client span 48 .. 1000; at 254 dpi 1 cm is 100 canvas px.
  const struct
  {
    double lo, hi;
    double startCm, refCm;
    int delta;
  } cases[] = {
    {100, 300, 10, 30, 0},      // inside: no scroll
    {-100, 100, 10, 30, 0},     // partly visible: no scroll
    {-200, 48, 10, 30, 0},      // touching the edge counts as visible
    {-500, -100, 10, 30, -2000}, // wholly before: its start comes to the reference
    {1200, 1400, 50, 30, 2000},  // wholly after
    {1200, 1400, 0.005, 0, 1},   // half a pixel rounds away from zero
    {-500, -100, 0, 0.005, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobScrollToShow(c.lo, c.hi, 48, 1000, c.startCm, c.refCm, 254), c.delta) << c.lo << ".." << c.hi;
}

TEST(PrintInterfaceRulesTest, HoverShowsOneTickAfterTheCursorRests)
{
  JOBHOVERSTATE state;
  const struct
  {
    POINT p;
    bool due;
  } ticks[] = {
    {{10, 10}, false}, // moved
    {{10, 10}, true},  // rested one tick
    {{10, 10}, false}, // shown already
    {{11, 10}, false},
    {{12, 10}, false},
    {{12, 10}, true},
  };
  for (const auto& t : ticks)
    EXPECT_EQ(JobHoverTick(state, t.p), t.due) << t.p.x;
}

TEST(PrintInterfaceRulesTest, AdaptToHeightAndWidth)
{
  // Empty job: actual size.
  EXPECT_DOUBLE_EQ(JobAdaptHeightZoom(600, true, 16, -100, 14, 5000, 900), 1.0);
  // A canvas grown beyond its image fits its length: (600 - 8 - 16) / 2304.
  EXPECT_DOUBLE_EQ(JobAdaptHeightZoom(600, true, 16, 50, 14, 2304, 900), -4.0);
  // Else the lowest bottom edge: 254 cm at 10 dpi is 1000 px, + 2.
  EXPECT_NEAR(JobAdaptHeightZoom(509, false, 16, 254, 10, 900, 900), -2.0, 1e-9);
  // Width: 1032 - 8 over 512 is 2; with rulers 1008 / 512.
  EXPECT_DOUBLE_EQ(JobFitZoom(1032, false, 16, 512), 2.0);
  EXPECT_DOUBLE_EQ(JobFitZoom(1032, true, 16, 512), 1008.0 / 512);
  // A window smaller than its borders gets the smallest zoom, not the largest.
  EXPECT_DOUBLE_EQ(JobFitZoom(5, true, 16, 512), -16.0);
  EXPECT_DOUBLE_EQ(JobFitZoom(-900, true, 16, 512), -16.0);
  EXPECT_DOUBLE_EQ(JobFitZoom(500, true, 16, 0), 1.0);
}

struct RecordList
{
  std::unique_ptr<CPlacedImage> records[4];
  CPlacedImage* head = nullptr;

  CPlacedImage* Push(int index, double x, double y, double w, double h, const char* name)
  {
    records[index] = std::make_unique<CPlacedImage>();
    CPlacedImage* p = records[index].get();
    p->m_dX = x;
    p->m_dY = y;
    p->m_dWidth = w;
    p->m_dHeight = h;
    if (name)
      p->m_pszFileName = std::make_shared<std::string>(name);
    p->m_pNext = head;
    head = p;
    return p;
  }
};

TEST(PrintInterfaceRulesTest, HoverFindsTheNewestImageUnderThePoint)
{
  // At 254 dpi one cm is 100 canvas pixels.
  RecordList list;
  CPlacedImage* older = list.Push(0, 0, 0, 20, 10, "/jobs/older.tif");
  CPlacedImage* newer = list.Push(1, 10, 5, 5, 5, "/jobs/newer.png");
  CPlacedImage* mark = list.Push(2, 0, 0, 30, 30, "/tmp/mark.zus");
  mark->m_bIsTextMark = TRUE;

  EXPECT_EQ(JobHoverRecord(list.head, 1200, 600, 254), newer); // both hold it
  EXPECT_EQ(JobHoverRecord(list.head, 100, 100, 254), older);  // the mark is passed over
  EXPECT_EQ(JobHoverRecord(list.head, 2000, 1000, 254), older); // edges count
  EXPECT_EQ(JobHoverRecord(list.head, 2001, 100, 254), nullptr);
  list.Push(3, 0, 0, 1, 1, nullptr); // a nameless record ends the search
  EXPECT_EQ(JobHoverRecord(list.head, 50, 50, 254), nullptr);
}

TEST(PrintInterfaceRulesTest, HoverTextInEachUnit)
{
  const struct
  {
    int units;
    const char* model;
    const char* text;
  } cases[] = {
    {2, "RGB", "photo.tif  20.00 X 10.00 cm (0.02 m2) RGB"},
    {0x22, "CMYK", "photo.tif  20.00 X 10.00 cm (0.02 m2) CMYK"}, // only the low four bits count
    {1, "RGB", "photo.tif  200.00 X 100.00 mm (0.02 m2) RGB"},
    {0, "RGB", "photo.tif  200.00 X 100.00 mm (0.02 m2) RGB"},
    {3, "", "photo.tif  7.87 X 3.94 inch (0.22 feet2) "}, // a TIFF that could not be read
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobHoverText("/data/in/photo.tif", 20, 10, c.units, c.model), c.text) << c.units;

  EXPECT_TRUE(JobIsTiffName("/a/B.TIF"));
  EXPECT_TRUE(JobIsTiffName("b.Tiff")); // a long extension is a TIFF as well
  EXPECT_FALSE(JobIsTiffName("/a.tif/b.png"));
  EXPECT_FALSE(JobIsTiffName("tif"));
  EXPECT_STREQ(JobTiffColorModel(5, 4, 0), "CMYK");
  EXPECT_STREQ(JobTiffColorModel(5, 5, 1), "CMYK"); // CMYK with alpha
  EXPECT_STREQ(JobTiffColorModel(5, 5, 0), "RGB");  // five inks are not CMYK
  EXPECT_STREQ(JobTiffColorModel(2, 4, 1), "RGB");
}

// A 2 x 2 TIFF with the given photometric interpretation and samples.
void WriteTiff(const std::string& path, uint16_t photometric, uint16_t samples, uint16_t extra)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (extra)
  {
    const uint16_t types[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extra, types);
  }
  std::vector<uint8_t> row(2u * samples, 0x40);
  for (uint32_t y = 0; y < 2; ++y)
    TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
}

TEST(PrintInterfaceRulesTest, HoverColorModelReadsTheTiffTags)
{
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orvo_hover_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct
  {
    const char* name;
    uint16_t photometric, samples, extra;
    const char* model;
  } cases[] = {
    {"cmyk.tif", PHOTOMETRIC_SEPARATED, 4, 0, "CMYK"},
    {"cmyka.TIFF", PHOTOMETRIC_SEPARATED, 5, 1, "CMYK"},
    {"rgb.tif", PHOTOMETRIC_RGB, 3, 0, "RGB"},
    {"grey.tif", PHOTOMETRIC_MINISBLACK, 1, 0, "RGB"},
  };
  for (const auto& c : cases)
  {
    const std::string path = (dir / c.name).string();
    WriteTiff(path, c.photometric, c.samples, c.extra);
    EXPECT_STREQ(JobHoverColorModel(path), c.model) << c.name;
  }
  EXPECT_STREQ(JobHoverColorModel((dir / "missing.tif").string()), ""); // unreadable: no word
  EXPECT_STREQ(JobHoverColorModel((dir / "missing.png").string()), "RGB"); // not opened
  std::filesystem::remove_all(dir);
}

TEST(PrintInterfaceRulesTest, StatusAndPositionBarTexts)
{
  const struct
  {
    int units;
    double x, y;
    const char* text;
  } status[] = {
    {0, 12.5, -3.5, "    13 x     -4 Pixel"}, // halves away from zero
    {1, 100, 50, " 10.00 x   5.00 mm"},
    {2, 100, 50, "  1.00 x   0.50 cm"},
    {3, 2540, 254, " 10.00 x   1.00 inch"},
  };
  for (const auto& s : status)
    EXPECT_EQ(JobStatusSizeText(s.x, s.y, s.units, 254), s.text) << s.units;

  const struct
  {
    double cm;
    int units;
    double shown;
  } bar[] = {
    {1.234, 1, 12.34},
    {1.2346, 1, 12.35},
    {1.2346, 2, 1.23},
    {2.54, 3, 1.0},
    {-1.236, 2, -1.24}, // nearest below zero too
  };
  for (const auto& b : bar)
    EXPECT_DOUBLE_EQ(JobPositionBarValue(b.cm, b.units), b.shown) << b.cm << " in " << b.units;
}

TEST(PrintInterfaceRulesTest, CommandStatesFollowTheSelection)
{
  JOBSELECTIONSTATE group;
  group.bGroup = true;
  group.dPrintableWidth = 164 - 1 - 1;
  group.dGroupHeight = 150;
  EXPECT_TRUE(JobCommandState(group).bRotate90);
  group.dGroupHeight = 162.004; // within the rounding allowance
  EXPECT_TRUE(JobCommandState(group).bRotate90);
  group.dGroupHeight = 162.1;
  const JOBCOMMANDSTATE tall = JobCommandState(group);
  EXPECT_FALSE(tall.bRotate90);
  EXPECT_TRUE(tall.bRotate180);
  EXPECT_TRUE(tall.bPosition);
  EXPECT_FALSE(tall.bScale);
  EXPECT_FALSE(tall.bMirror);
  EXPECT_FALSE(tall.bTile);
  group.bRepeatGroup = true;
  group.bGroupScalable = true;
  EXPECT_TRUE(JobCommandState(group).bMirror);
  EXPECT_TRUE(JobCommandState(group).bScale);

  JOBSELECTIONSTATE image;
  image.bImage = true;
  image.dGroupHeight = 500; // not read for a single image
  const JOBCOMMANDSTATE single = JobCommandState(image);
  EXPECT_TRUE(single.bRotate90 && single.bScale && single.bMirror && single.bTile);
  EXPECT_FALSE(single.bTilePart);
  image.bImageInTileSet = true;
  EXPECT_TRUE(JobCommandState(image).bTilePart);
  image.bFullPageSet = true;
  EXPECT_FALSE(JobCommandState(image).bTile);
  image.bFullPageSet = false;
  image.bImageHasGroup = true;
  EXPECT_FALSE(JobCommandState(image).bTile);

  const JOBCOMMANDSTATE none = JobCommandState(JOBSELECTIONSTATE{});
  EXPECT_FALSE(none.bScale || none.bRotate180 || none.bRotate90 || none.bPosition || none.bTilePart ||
               none.bMirror || none.bTile);
}

} // namespace
