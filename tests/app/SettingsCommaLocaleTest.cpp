// Every number the program keeps in its settings, files and dialog fields is
// written and read back under a desktop locale whose decimal separator is a
// comma: each writer's text must come back as the number it was.
#include "adjust/ImageEnlarge.h"
#include "adjust/ImageZoom.h"
#include "adjust/MaskingLine.h"
#include "rip/PrinterSession.h"
#include "color/gui/ColorCombine.h"
#include "halftone/FilmTrans.h"
#include "halftone/Screening.h"
#include "jobs/AlignPanel.h"
#include "jobs/PaperSettingsRules.h"
#include "jobs/PrintMarks.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes numbers with one decimal separator in force and reads them back with the other, looking
// for values that change on the way. The fixture points the profile at an ini file in a temporary
// folder and answers message boxes with IDOK while recording their text, so a test can end by
// checking that no complaint was raised. The first test runs a table of write and check pairs in
// both directions; the second passes one number through an edit field with the comma in force
// throughout.
class SettingsCommaLocaleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    // The call returns the hook that was set before, which TearDown puts back. The lambda holds
    // this and appends to m_boxes, so it must not stay installed once the fixture is gone.
    m_oldHook = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return IDOK;
    });
  }
  void TearDown() override
  {
    SetMessageBoxHook(m_oldHook);
    SetProfilePath("");
  }

  TempDir m_dir;
  MessageBoxHook m_oldHook;
  std::vector<std::string> m_boxes;
};

// Each writer's text is read back by its reader in the other locale too: a
// profile written on a comma-decimal desktop is read on another, and the
// other way round.
TEST_F(SettingsCommaLocaleTest, EveryWriterIsReadBackAsItWroteInEitherLocale)
{
  {
    // The block ends the comma locale as soon as its presence is checked. The loop below then
    // decides for each step which locale is in force.
    CCommaLocale comma;
    REQUIRE_COMMA_LOCALE(comma);
  }
  struct RoundTrip
  {
    const char* name;
    std::function<void()> write;
    std::function<void()> check; // reads back and compares
  };
  // These two pairs hand their text from write to check through captured arrays instead of the
  // profile. The unit is the index, so each unit value used below must be under 4.
  std::string zoomText[4], marginText[4];
  const RoundTrip trips[] = {
    {"Trans film settings",
     [] {
       CTransDlg written;
       // Fractions make a misread separator visible: a reader that stops at it would turn 2.5 into
       // 2.
       written.m_dTimesX = 2.5, written.m_dTimesY = 1.25;
       written.m_dRatioX = 0.5, written.m_dRatioY = 0.75;
       written.SaveSettings();
     },
     [] {
       CTransDlg read;
       read.LoadSettings();
       EXPECT_DOUBLE_EQ(read.m_dTimesX, 2.5);
       EXPECT_DOUBLE_EQ(read.m_dTimesY, 1.25);
       EXPECT_DOUBLE_EQ(read.m_dRatioX, 0.5);
       EXPECT_DOUBLE_EQ(read.m_dRatioY, 0.75);
     }},
    {"Colour Sample",
     [] {
       COLORSAMPLESETTINGS s;
       s.bPrint = true;
       s.dWidth = 2.5, s.dHeight = 1.5, s.dDistance = 4.25, s.dFontSize = 0.75, s.dGapBlocks = 0.3,
       s.dGapBlockFont = 0.4;
       // ASSERT_TRUE leaves only this lambda when it fails, so the check of the pair still runs
       // afterwards.
       ASSERT_TRUE(StoreColorSampleSettings(s));
     },
     [] {
       const COLORSAMPLESETTINGS read = LoadColorSampleSettings(nullptr);
       EXPECT_DOUBLE_EQ(read.dWidth, 2.5);
       EXPECT_DOUBLE_EQ(read.dHeight, 1.5);
       EXPECT_DOUBLE_EQ(read.dDistance, 4.25);
       EXPECT_DOUBLE_EQ(read.dFontSize, 0.75);
       EXPECT_DOUBLE_EQ(read.dGapBlocks, 0.3);
       EXPECT_DOUBLE_EQ(read.dGapBlockFont, 0.4);
     }},
    {"Screen parameters",
     [] {
       CScreening written;
       written.m_dAngle = 22.5, written.m_dLpi = 37.5;
       written.SaveSettings();
     },
     [] {
       CScreening read;
       read.LoadSettings();
       EXPECT_DOUBLE_EQ(read.m_dAngle, 22.5);
       EXPECT_DOUBLE_EQ(read.m_dLpi, 37.5);
     }},
    {"Printer session lengths",
     [] {
       CPrinterSession written;
       // There is no save call, so the lengths have to be stored by the time this object is
       // destroyed, and the session made in the check has to hold them straight after
       // construction.
       written.m_dBlockWidth = 12.5, written.m_dBlockHeight = 7.25;
     },
     [] {
       CPrinterSession read;
       EXPECT_DOUBLE_EQ(read.m_dBlockWidth, 12.5);
       EXPECT_DOUBLE_EQ(read.m_dBlockHeight, 7.25);
     }},
    {"Print marks",
     [] {
       PRINTMARKSETTINGS m;
       m.dDistance = 2.5, m.dFontSize = 0.75, m.dLineGap = 0.25;
       WritePrintMarkDefaults(m);
     },
     [] {
       const PRINTMARKSETTINGS read = ReadPrintMarkDefaults();
       EXPECT_DOUBLE_EQ(read.dDistance, 2.5);
       EXPECT_DOUBLE_EQ(read.dFontSize, 0.75);
       EXPECT_DOUBLE_EQ(read.dLineGap, 0.25);
     }},
    {"Paper settings",
     [] {
       PAPERSETTINGS p = ReadPaperSettings(0);
       p.dMediaWidth = 1500.5, p.dLeftMargin = 2.5, p.dTestBarWidth = 3.25;
       WritePaperSettings(p, 0);
     },
     [] {
       const PAPERSETTINGS read = ReadPaperSettings(0);
       EXPECT_DOUBLE_EQ(read.dMediaWidth, 1500.5);
       EXPECT_DOUBLE_EQ(read.dLeftMargin, 2.5);
       EXPECT_DOUBLE_EQ(read.dTestBarWidth, 3.25);
     }},
    {"Align gap", [] { JobAlignStoreGap(true, 2.5); }, [] { EXPECT_DOUBLE_EQ(JobAlignStoredGap(true), 2.5); }},
    {"Masking page margin",
     // 10 pixels at 300 dpi in each unit, as the page shows and reads it.
     [&] {
       // Ten pixels at 300 dpi are 1/30 inch, about 0.847 mm, which no finite decimal states
       // exactly. The reader therefore has to round a shortened length back to the whole 10.
       for (int unit = 0; unit <= 3; ++unit)
         marginText[unit] = MarginText(10, unit, 300);
     },
     [&] {
       for (int unit = 0; unit <= 3; ++unit)
         EXPECT_EQ(MarginToPixels(marginText[unit], unit, 300), 10) << marginText[unit];
     }},
    {"Image Zoom sizes",
     [&] {
       // 150 pixels at 300 dpi are 12.7 mm, 1.27 cm or 0.5 inch, so a decimal separator matters in
       // each of the three units.
       for (int unit : {ZOOM_MM, ZOOM_CM, ZOOM_INCH})
         zoomText[unit] = ZoomUnitText(150, unit, 300);
     },
     [&] {
       for (int unit : {ZOOM_MM, ZOOM_CM, ZOOM_INCH})
       {
         int size = 0;
         ASSERT_TRUE(ParseZoomText(zoomText[unit], unit, 100, 300, 1.0, &size)) << zoomText[unit];
         EXPECT_EQ(size, 150) << zoomText[unit];
       }
     }},
    {"Image Enlarge ratio", [] {},
     [] {
       ENLARGESTATE s;
       s.nWidth = s.nHeight = 100;
       EnlargeTotals(s);
       // The typed text is fixed, so this pair has nothing to write. 100 pixels times 1.5 is 150,
       // which leaves 50 for the two margins together; reading only the 1 would leave 0.
       EnlargeRatioEdited(s, 0, "1.5");
       EXPECT_EQ(s.anMargin[1] + s.anMargin[2], 50);
     }},
  };
  for (const bool commaWrites : {true, false})
  {
    SCOPED_TRACE(commaWrites ? "written under the comma, read under C" : "written under C, read under the comma");
    for (const RoundTrip& trip : trips)
    {
      SCOPED_TRACE(trip.name);
      {
        // An optional allows the locale to be set conditionally, and the inner block ends it
        // before the check begins. Without that block both halves could run under the comma.
        std::optional<CCommaLocale> comma;
        if (commaWrites)
          comma.emplace();
        trip.write();
      }
      std::optional<CCommaLocale> comma;
      if (!commaWrites)
        comma.emplace();
      trip.check();
    }
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SettingsCommaLocaleTest, DialogFieldsTakeTheNumbersTheyShow)
{
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  QWidget dialog;
  QLineEdit* edit = MakeIdEdit(&dialog, 1001);
  double value = 0.5;
  // FALSE puts the value into the field and TRUE takes it out again. Zeroing value in between
  // proves that the 0.5 comes from the text, which keeps its point even under the comma locale.
  ASSERT_TRUE(CWidgetDataExchange(&dialog, FALSE).Real(1001, value, 0, 1));
  EXPECT_EQ(edit->text(), QStringLiteral("0.5"));
  value = 0;
  ASSERT_TRUE(CWidgetDataExchange(&dialog, TRUE).Real(1001, value, 0, 1));
  EXPECT_DOUBLE_EQ(value, 0.5);
  value = 0;
  ASSERT_TRUE(ReadRealField(edit, &value));
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_DOUBLE_EQ(TypedRealField(edit), 0.5);
  EXPECT_TRUE(m_boxes.empty());
}

} // namespace
