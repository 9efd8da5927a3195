// A new user calibrates the fresh install's printer through the program's own
// commands: File > ColorMeter Setup chooses the Eye-One, File > Measure Color
// prints the default ink card to the group-file printer, the Eye-One stand-in
// measures the card's patches as they were printed (the colours this test
// reads off the channel TIFFs, patch by patch), and Save writes the .clr,
// whose steps read back as the meter gave them.
#include "color/CardFile.h"
#include "rip/CardPrint.h"
#include "color/ColorDataCheck.h"
#include "color/ColorMeterFactory.h"
#include "color/EyeOneMeter.h"
#include "color/InkCardMeasure.h"
#include "color/gui/ColorFileChoice.h"
#include "color/gui/ColorMeterSetupDlg.h"
#include "color/gui/InkParameterMeasureDlg.h"
#include "color/gui/ManualInkMeasureDlg.h"
#include "color/gui/MeasureColorDlg.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "tests/app/PrintPathFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

// One channel of a printed page: packed 1-bit rows, the first dot in the
// most significant bit, a set bit an inked dot.
struct ChannelPage
{
  std::uint32_t width = 0, height = 0;
  std::vector<std::vector<unsigned char>> rows;

  bool Read(const std::string& path)
  {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
      return false;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y)
    {
      rows.emplace_back(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      ok = TIFFReadScanline(tif, rows.back().data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
  }

  // The share of inked dots in the rectangle.
  double Coverage(int x0, int y0, int w, int h) const
  {
    long inked = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        inked += (rows.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x / 8)) >> (7 - x % 8)) & 1;
    return static_cast<double>(inked) / (static_cast<double>(w) * h);
  }
};

// What the card says of a patch and what the meter gives for it.
struct Patch
{
  std::string ink;  // the ink's name, as the card's description begins
  double amount;    // the description's value, percent
  int channel;      // the channel of that name
  int x, y;         // top left corner on the page as printed, in dots
  double coverage[CPrinterDevice::MAX_CHANNELS] = {};
  double L, a, b, density;
};

double Round(double v, double step)
{
  return std::round(v / step) * step;
}

class MeasureColorPathTest : public PrintPathFixture
{
protected:
  void SetUp() override
  {
    PrintPathFixture::SetUp();
    m_strScript = m_dir.File("eyeone.txt");
    // The stand-in reads its script at its first call, which comes once the
    // card is printed and the script written.
    setenv("ORVO_EYEONE_SCRIPT", m_strScript.c_str(), 1);
  }
  void TearDown() override
  {
    // Closing the program refuses whatever it would still ask.
    m_nAnswer = IDNO;
    SetModalDialogHook([](QDialog* dialog) {
      dialog->reject();
      return IDCANCEL;
    });
    SetColorFileChoiceHook(nullptr);
    SetCardPrompts({});
    PrintPathFixture::TearDown();
    unsetenv("ORVO_EYEONE_SCRIPT");
  }

  // A new 24-bit design, whose view's File menu holds the commands.
  void NewDesign()
  {
    m_app->m_nNewWidth = 40;
    m_app->m_nNewHeight = 30;
    m_app->m_nNewBits = 24;
    m_app->m_pNewImageSource = nullptr;
    ASSERT_TRUE(m_app->NewImageDocument());
    QCoreApplication::processEvents();
  }

  static QPushButton* Button(QWidget* dialog, int id)
  {
    return dialog->findChild<QPushButton*>(QString::number(id));
  }

  // File > ColorMeter Setup's window, when dialog is it: the Eye-One chosen,
  // OK.
  static bool ChooseEyeOne(QDialog* dialog)
  {
    auto* setup = dynamic_cast<CColorMeterSetupDlg*>(dialog);
    if (!setup)
      return false;
    setup->m_pType->setCurrentIndex(setup->m_pType->findText(METER_TYPE_EYEONE));
    emit setup->m_pType->activated(setup->m_pType->currentIndex());
    setup->accept();
    return true;
  }

  // A design opened, File > ColorMeter Setup (the modal hook chooses the
  // Eye-One), then File > Measure Color.
  void ChooseTheEyeOneAndMeasureColor()
  {
    NewDesign();
    ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20043));
    EXPECT_EQ(GetProfileString(METER_SECTION, METER_NAME_KEY, ""), METER_TYPE_EYEONE);
    ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20041));
  }

  // The patches of the ink card at path as the card printer lays them out on
  // its one page: three header lines, then the rows of each card, each row
  // its patches, the value lines under them and the row gap.
  static std::vector<Patch> CardPatches(CPrinterSession& session, const std::string& path, int pageMm)
  {
    std::vector<std::string> descriptions;
    EXPECT_GT(ParseCardPatchList(session, path, &descriptions), 0);
    CPrinterDevice& device = *session.GetPrinterDevice();
    // The default ink card is one single card per ink, values in order.
    std::vector<CardSpec> cards;
    std::vector<Patch> patches;
    for (const std::string& d : descriptions)
    {
      const std::string ink = d.substr(0, d.find(' '));
      const double amount = std::strtod(d.c_str() + ink.size(), nullptr);
      int channel = 0;
      while (channel < device.GetChannelCount() && device.m_astrInkName[channel] != ink)
        ++channel;
      EXPECT_LT(channel, device.GetChannelCount()) << d;
      if (cards.empty() || cards.back().channel[0] != channel)
      {
        cards.emplace_back();
        cards.back().kind = 1;
        cards.back().inkCount = 1;
        cards.back().channel[0] = channel;
      }
      cards.back().amount[0].push_back(amount / 100);
      cards.back().valueCount[0]++;
      patches.push_back({ink, amount, channel, 0, 0, {}, 0, 0, 0, 0});
    }
    std::vector<CardRow> rows;
    for (const CardSpec& card : cards)
      BuildCardRows(session, 1, rows, card, pageMm);

    double rx = 0, ry = 0;
    device.GetResolution(&rx, &ry);
    int cw = 0, ch = 0;
    EXPECT_EQ(FitLabelFont(session.m_dBlockWidth, rx, ry, &cw, &ch, "MM88.88"), 0);
    const int W = static_cast<int>(rx * session.m_dBlockWidth / 25.4);
    const int P = W + static_cast<int>(rx * session.m_dHorSpace / 25.4);
    const int H = static_cast<int>(ry * session.m_dBlockHeight / 25.4);
    const int Gy = static_cast<int>(ry * session.m_dVerSpace / 25.4);
    int y = 3 * (ch + Gy);
    std::size_t next = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
      if (r > 0 && !rows[r - 1].columns.empty())
        y += Gy;
      int under = 0;
      for (std::size_t c = 0; c < rows[r].columns.size(); ++c)
      {
        const CardColumn& column = rows[r].columns[c];
        under = std::max<int>(under, static_cast<int>(std::count_if(std::begin(column.flag), std::end(column.flag),
                                                                    [](int f) { return f & CARDFLAG_UNDER; })));
        if (std::any_of(std::begin(column.flag), std::end(column.flag), [](int f) { return f & CARDFLAG_FILL; }) &&
            next < patches.size())
        {
          patches[next].x = static_cast<int>(c) * P;
          patches[next++].y = y;
        }
      }
      y += H + (session.m_nColorOrInk == 0 ? 2 : 1) * under * ch;
    }
    EXPECT_EQ(next, patches.size());
    return patches;
  }

  std::string m_strScript;
  std::vector<DESIGNFILEDIALOG> m_saves;
  std::vector<COLORFILECHOICE> m_choices;
  std::vector<Patch> m_patches;
  int m_nMeasuredRows = 0;
};

} // namespace

TEST_F(MeasureColorPathTest, TheStandInMeasuresThePrintedInkCardAndSaveWritesItsColours)
{
  StartProgramAsMainDoes();
  m_nAnswer = IDYES; // "Output to Printer?"; every other box is an OK box
  // The ink card's file, then the group file its print goes to.
  SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
    m_saves.push_back(request);
    return m_strOut + (m_saves.size() == 1 ? "/Ink.crd" : "/card.group");
  });
  // Measure Ink Card opens the card just printed; Save names the .clr.
  const std::string clr = m_strOut + "/measured.clr";
  SetColorFileChoiceHook([this, clr](const COLORFILECHOICE& choice) {
    m_choices.push_back(choice);
    return choice.bOpen ? m_strOut + "/Ink.crd" : clr;
  });
  // The test program does not lie in the program folder: the library the
  // settings would find beside the program is named.
  WriteProfileString(METER_SECTION, "EyeOneLibrary", (m_strAppDir + "/libOrvoEyeOne.so").c_str());

  SetModalDialogHook([this](QDialog* dialog) {
    if (ChooseEyeOne(dialog))
      return IDOK;
    if (auto* measure = dynamic_cast<CMeasureColorDlg*>(dialog))
    {
      Button(measure, CMeasureColorDlg::IDC_PRINT_INK_CARD)->click();
      EXPECT_EQ(m_saves.size(), 2u) << "the card's file and the printer's group file";

      // The card as printed: each patch's share of dots on every channel.
      CPrinterSession& session = measure->Session();
      m_patches = CardPatches(session, m_strOut + "/Ink.crd", measure->m_pPageWidth->text().toInt());
      const bool mirror = measure->m_pMirror->isChecked();
      std::vector<ChannelPage> pages(static_cast<std::size_t>(session.m_pPrinter->GetChannelCount()));
      for (std::size_t c = 0; c < pages.size(); ++c)
        EXPECT_TRUE(pages[c].Read(m_strOut + "/card" + std::to_string(c + 1) + ".tif")) << c;
      const int W = static_cast<int>(session.m_pPrinter->m_nHorResolution * session.m_dBlockWidth / 25.4);
      const int H = static_cast<int>(session.m_pPrinter->m_nVerResolution * session.m_dBlockHeight / 25.4);
      // Solid inks on white and their densities: the meter's picture of the
      // inks, mixed in proportion to the dots each channel put down.
      const double solid[4][4] = {{55, -37, -50, 1.4}, {48, 74, -3, 1.3}, {89, -5, 93, 1.0}, {16, 0, 0, 1.6}};
      std::ofstream script(m_strScript);
      script << "present=0\npresses=" << m_patches.size() << "\n";
      for (Patch& p : m_patches)
      {
        double L = 100, a = 0, b = 0, density = 0;
        for (std::size_t c = 0; c < pages.size() && c < 4; ++c)
        {
          const int x = mirror ? static_cast<int>(pages[c].width) - p.x - W : p.x;
          p.coverage[c] = pages[c].Coverage(x, p.y, W, H);
          L += p.coverage[c] * (solid[c][0] - 100);
          a += p.coverage[c] * solid[c][1];
          b += p.coverage[c] * solid[c][2];
          density += p.coverage[c] * solid[c][3];
        }
        // The patch carries its own ink where the card said, as much as it
        // asked for, and no other ink. The text ink's error rows carry on
        // down the page, so the row above may leave a few of its dots at the
        // patch's top: less than one dot row's worth, never a tint.
        for (std::size_t c = 0; c < pages.size(); ++c)
          if (static_cast<int>(c) == p.channel)
            EXPECT_NEAR(p.coverage[c], p.amount / 100, 0.03) << p.ink << " " << p.amount;
          else if (static_cast<int>(c) == session.m_pPrinter->m_nTextColorInk)
            EXPECT_LT(p.coverage[c] * H, 1.0) << p.ink << " " << p.amount << " text ink " << c;
          else
            EXPECT_EQ(p.coverage[c], 0) << p.ink << " " << p.amount << " channel " << c;
        p.L = Round(L, 0.01);
        p.a = Round(a, 0.01);
        p.b = Round(b, 0.01);
        p.density = Round(density, 0.001);
        script << "patch=" << p.L << ',' << p.a << ',' << p.b << ',' << p.density << ',' << p.density << ','
               << p.density << ',' << p.density << ",0\n";
      }
      script.close();

      Button(measure, CMeasureColorDlg::IDC_MEASURE_INK_CARD)->click();
      Button(measure, CMeasureColorDlg::IDC_SAVE)->click();
      measure->accept();
    }
    else if (auto* ink = dynamic_cast<CInkParameterMeasureDlg*>(dialog))
    {
      m_nMeasuredRows = ink->m_table.GetRowCount();
      ink->m_meter.pConnect->click();
      EXPECT_NE(ink->GetMeter(), nullptr);
      EXPECT_TRUE(ink->m_meter.pMedia->isEnabled());
      ink->m_meter.pMedia->click(); // the paper white
      // Each press of the meter's button measures the next patch into the
      // next row; the last row is filled last.
      const auto& rows = ink->m_table.GetRows();
      EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rows.back()[INKROW_L].find_first_not_of(' ') != std::string::npos; }, 60000));
      ink->accept();
    }
    else
      dialog->reject();
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });

  ASSERT_NO_FATAL_FAILURE(ChooseTheEyeOneAndMeasureColor());

  // Every process ink printed and measured, the paper row first.
  std::set<int> inks;
  for (const Patch& p : m_patches)
    inks.insert(p.channel);
  EXPECT_EQ(inks, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(m_nMeasuredRows, static_cast<int>(m_patches.size()) + 1);
  ASSERT_EQ(m_choices.size(), 2u);
  EXPECT_TRUE(m_choices[0].bOpen);
  EXPECT_FALSE(m_choices[1].bOpen);
  for (const std::string& text : BoxTexts())
    EXPECT_EQ(text.find("Fail"), std::string::npos) << text;

  CColorData back;
  ASSERT_EQ(back.InitDefault(), 0);
  ASSERT_EQ(back.Load(clr), 0);
  EXPECT_DOUBLE_EQ(back.m_dPaperL, 100); // the Eye-One's paper white
  std::map<int, int> step;
  for (const Patch& p : m_patches)
  {
    SCOPED_TRACE(p.ink + " " + std::to_string(p.amount));
    const INKCHANNEL& channel = back.m_aChannels[static_cast<std::size_t>(p.channel)];
    const int s = step[p.channel]++;
    ASSERT_LT(s, channel.nSteps);
    EXPECT_NEAR(channel.dInk[s], p.amount / 100, 1e-6);
    EXPECT_NEAR(channel.dLab[s][0], p.L, 1e-3);
    EXPECT_NEAR(channel.dLab[s][1], p.a, 1e-3);
    EXPECT_NEAR(channel.dLab[s][2], p.b, 1e-3);
    EXPECT_NEAR(channel.dCurve[0][s] + back.m_dPaperBase, p.density, 1e-3);
  }
  for (const auto& [channel, steps] : step)
    EXPECT_EQ(back.m_aChannels[static_cast<std::size_t>(channel)].nSteps, steps) << channel;
}

// The operator's way to a colour file of zeros: the default "Manual" meter,
// its dialog closed with OK before anything was read, then Save. Save says
// that nothing was measured and no file is named or written.
TEST_F(MeasureColorPathTest, SaveOfInksNobodyMeasuredIsRefusedAndWritesNothing)
{
  StartProgramAsMainDoes();
  int manual = 0;
  SetColorFileChoiceHook([this](const COLORFILECHOICE& choice) {
    m_choices.push_back(choice);
    return m_strOut + "/unmeasured.clr";
  });
  SetModalDialogHook([&](QDialog* dialog) {
    if (auto* measure = dynamic_cast<CMeasureColorDlg*>(dialog))
    {
      Button(measure, CMeasureColorDlg::IDC_MEASURE_INK_CARD)->click();
      Button(measure, CMeasureColorDlg::IDC_SAVE)->click();
      measure->reject();
    }
    else
    {
      // The manual measurement closes with OK before anything was read.
      const bool isManual = dynamic_cast<CManualInkMeasureDlg*>(dialog) != nullptr;
      manual += isManual ? 1 : 0;
      dialog->done(isManual ? QDialog::Accepted : QDialog::Rejected);
    }
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  NewDesign();
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20041)); // File > Measure Color

  EXPECT_EQ(manual, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(IDS_INKS_NOT_MEASURED)});
  EXPECT_TRUE(m_choices.empty());
  EXPECT_TRUE(std::filesystem::is_empty(m_strOut));
}

// A new user has no script for the stand-in: after Connect the ink
// measurement window says the Eye-One is simulated, and each press of its
// Measure button measures the next row with the stand-in's values, which
// Return hands to the printer's colour data.
TEST_F(MeasureColorPathTest, WithoutAScriptTheWindowsMeasureButtonTakesTheSimulatedEyeOnesReadings)
{
  unsetenv("ORVO_EYEONE_SCRIPT");
  StartProgramAsMainDoes();
  // No card chosen: the rows are the printer's colour data.
  SetColorFileChoiceHook([this](const COLORFILECHOICE& choice) {
    m_choices.push_back(choice);
    return std::string();
  });
  WriteProfileString(METER_SECTION, "EyeOneLibrary", (m_strAppDir + "/libOrvoEyeOne.so").c_str());

  std::string measuredInk;
  double lab[2][3] = {};
  SetModalDialogHook([&](QDialog* dialog) {
    if (ChooseEyeOne(dialog))
      return IDOK;
    if (auto* measure = dynamic_cast<CMeasureColorDlg*>(dialog))
    {
      Button(measure, CMeasureColorDlg::IDC_MEASURE_INK_CARD)->click();
      // The first ink's first two steps as Return handed them over.
      CPrinterSession& session = measure->Session();
      for (int c = 0; c < session.m_pPrinter->GetChannelCount(); ++c)
        if (session.m_pPrinter->m_astrInkName[c] == measuredInk)
        {
          std::memcpy(lab, session.m_aChannels[static_cast<std::size_t>(c)].dLab, sizeof lab);
          break;
        }
      measure->reject();
    }
    else if (auto* ink = dynamic_cast<CInkParameterMeasureDlg*>(dialog))
    {
      const auto& rows = ink->m_table.GetRows();
      EXPECT_GE(rows.size(), 3u);
      measuredInk = InkNameOfRow(rows.at(1)[INKROW_INK]);
      EXPECT_EQ(InkNameOfRow(rows.at(2)[INKROW_INK]), measuredInk);
      ink->m_meter.pConnect->click();
      auto* meter = dynamic_cast<CEyeOneMeter*>(ink->GetMeter());
      EXPECT_NE(meter, nullptr);
      if (!meter)
        return IDCANCEL;
      EXPECT_FALSE(ink->m_meter.pSimulated->isHidden());
      EXPECT_FALSE(ink->m_meter.pReading->isHidden());
      // The worker asks for the paper once calibrated; then Measure reads.
      EXPECT_TRUE(QTest::qWaitFor([&] { return meter->HasPaperSpectrum(); }, 20000));
      for (std::size_t row : {1u, 2u})
      {
        const std::string before = rows.at(row)[INKROW_L];
        ink->m_meter.pReading->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows.at(row)[INKROW_L] != before; }, 20000)) << row;
        EXPECT_DOUBLE_EQ(std::stod(rows.at(row)[INKROW_L]), 50.0) << row;
      }
      ink->accept();
    }
    else
      dialog->reject();
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });

  ASSERT_NO_FATAL_FAILURE(ChooseTheEyeOneAndMeasureColor());

  ASSERT_FALSE(measuredInk.empty());
  for (const auto& step : lab)
  {
    EXPECT_DOUBLE_EQ(step[0], 50);
    EXPECT_DOUBLE_EQ(step[1], 0);
    EXPECT_DOUBLE_EQ(step[2], 0);
  }
  for (const std::string& text : BoxTexts())
  {
    EXPECT_EQ(text.find("Fail"), std::string::npos) << text;
    EXPECT_EQ(text.find("The simulated Eye-One"), std::string::npos) << text;
  }
}
