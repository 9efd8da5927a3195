// File > Acquire... and File > Select Source... end to end on SANE's test
// backend: the test writes its own SANE configuration (only the "test"
// backend, with the settings of each case), drives the commands in an
// offscreen main window and compares the new design with what scanimage
// makes of the same device and settings.
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/SaneSource.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/DocTemplate.h"
#include "shell/FrameTwainSession.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "shell/ScannerDialogs.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ShellFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#endif

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using SETTINGS = std::map<std::string, std::string>;

// A PNM picture as scanimage writes it: P4 (bits, 1 black), P5 (grey), P6 (RGB).
struct PNM
{
  char kind = 0;
  int width = 0, height = 0;
  std::vector<unsigned char> data;
  int Bits() const { return kind == '4' ? 1 : kind == '5' ? 8 : 24; }
};

PNM ParsePnm(const std::string& bytes)
{
  PNM p;
  size_t pos = 0;
  auto token = [&]() {
    for (;;)
    {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
        ++pos;
      if (pos < bytes.size() && bytes[pos] == '#')
        while (pos < bytes.size() && bytes[pos] != '\n')
          ++pos;
      else
        break;
    }
    size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
      ++pos;
    return bytes.substr(start, pos - start);
  };
  std::string magic = token();
  if (magic.size() != 2 || magic[0] != 'P')
    return p;
  p.kind = magic[1];
  p.width = std::stoi(token());
  p.height = std::stoi(token());
  if (p.kind != '4')
    token(); // maximum value
  ++pos;     // the one white-space character before the data
  p.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return p;
}

class CEscBackend : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl*) override { return ++steps >= 1 ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override {}
  int steps = 0;
};

class TwainAcquireTest : public ShellFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    m_strSane = m_dir.Path() + "/sane";
    std::filesystem::create_directories(m_strSane);
    std::ofstream(m_strSane + "/dll.conf") << "test\n";
    ::setenv("SANE_CONFIG_DIR", m_strSane.c_str(), 1);
    WriteConf({});
    ResetTwainForTests();
    InstallScannerCommands();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    if (m_app)
    {
      CloseDesigns(); // unsaved scans would ask for a file name
      Stop();
    }
    RemoveScannerCommands();
    SetSaneLibraryName("libsane.so.1");
    ResetTwainForTests();
    ::unsetenv("SANE_CONFIG_DIR");
    ShellFixture::TearDown();
  }

  // test.conf: a small Gray 8 scan unless the case says otherwise.
  void WriteConf(const SETTINGS& changes)
  {
    // Every setting any case changes is written, so no case depends on the
    // backend's own defaults.
    SETTINGS s = {{"number_of_devices", "2"}, {"mode", "Gray"},        {"depth", "8"},
                  {"resolution", "50"},       {"test-picture", "\"Solid black\""},
                  {"tl_x", "0"},              {"tl_y", "0"},           {"br_x", "21"},
                  {"br_y", "33"},             {"hand-scanner", "false"}, {"three-pass", "false"},
                  {"read-limit", "false"},    {"read-limit-size", "1"}, {"read-delay", "false"},
                  {"read-delay-duration", "1000"}, {"read-status-code", "\"Default\""}, {"ppl-loss", "0"}};
    for (const auto& [key, value] : changes)
      s[key] = value;
    std::ofstream conf(m_strSane + "/test.conf");
    for (const auto& [key, value] : s)
      conf << key << " " << value << "\n";
  }

  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }
  CFrameTwainSession* Session() const { return FrameTwainSession(Frame()); }
  std::vector<CDocument*> Designs() const { return m_app->GetDocTemplate(0)->GetDocuments(); }

  // File > Acquire..., then Scan in the source dialog.
  void AcquireAndScan()
  {
    ASSERT_TRUE(Frame()->SendCommand(32933));
    CScanSourceDlg* dlg = SaneDialogs().GetSourceDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Session()->GetState(), 5);
    dlg->ScanButton()->click();
    QApplication::processEvents();
    QApplication::processEvents();
  }

  PNM Scanimage(const char* device = "test:0")
  {
    const std::string path = m_dir.Path() + "/scan.pnm";
    const std::string command =
      "SANE_CONFIG_DIR='" + m_strSane + "' scanimage -d " + device + " --format=pnm > '" + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return ParsePnm(bytes.str());
  }

  // The new design's only layer against scanimage's picture, pixel for pixel.
  // cut: pixels at the end of each of want's rows the layer does not have.
  void ExpectLayerEquals(const PNM& want, int dpi, const std::string& what, int cut = 0)
  {
    ASSERT_EQ(Designs().size(), 1u) << what;
    CTiledImage* layer = static_cast<COstrelDoc*>(Designs()[0])->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->m_nWidth, want.width - cut) << what;
    ASSERT_EQ(layer->m_nHeight, want.height) << what;
    ASSERT_EQ(layer->m_nBits, want.Bits()) << what;
    EXPECT_EQ(layer->m_nDpi, dpi) << what;
    const int bytesPerPixel = want.Bits() == 24 ? 3 : 1;
    std::vector<BYTE> row(static_cast<size_t>(want.width) * bytesPerPixel);
    const size_t pnmRow = want.Bits() == 1 ? (want.width + 7) / 8 : row.size();
    ASSERT_GE(want.data.size(), pnmRow * want.height) << what;
    int differences = 0;
    for (int y = 0; y < want.height; ++y)
    {
      layer->ReadRow(row.data(), y);
      const unsigned char* src = &want.data[pnmRow * y];
      for (int x = 0; x < want.width - cut; ++x)
      {
        bool same;
        if (want.Bits() == 1)
          same = row[x] == ((src[x / 8] >> (7 - x % 8)) & 1); // index 1 is black, as PBM's 1
        else if (want.Bits() == 8)
          same = row[x] == src[x];
        else
          same = row[3 * x] == src[3 * x + 2] && row[3 * x + 1] == src[3 * x + 1] && row[3 * x + 2] == src[3 * x];
        differences += same ? 0 : 1;
      }
    }
    EXPECT_EQ(differences, 0) << what;
    if (want.Bits() == 1)
    {
      EXPECT_EQ(layer->m_pPalette[0].rgbRed, 255);
      EXPECT_EQ(layer->m_pPalette[1].rgbRed, 0);
    }
  }

  void CloseDesigns()
  {
    for (CDocument* doc : std::vector<CDocument*>(Designs()))
      doc->OnCloseDocument();
  }

  std::string m_strSane;
};

TEST_F(TwainAcquireTest, SelectSourceListsTheDevicesAndKeepsTheChoice)
{
  std::vector<std::string> listed;
  int preselected = -2;
  SetModalDialogHook([&](QDialog* dialog) {
    auto* select = dynamic_cast<CSelectSourceDlg*>(dialog);
    if (!select)
      return IDCANCEL;
    listed.clear();
    for (int i = 0; i < select->List()->topLevelItemCount(); ++i)
      listed.push_back(select->List()->topLevelItem(i)->text(2).toStdString());
    preselected = select->GetSelection();
    select->List()->setCurrentItem(select->List()->topLevelItem(1));
    dialog->accept();
    return IDOK;
  });
  ASSERT_TRUE(Frame()->SendCommand(32934));
  EXPECT_EQ(listed, (std::vector<std::string>{"test:0", "test:1"}));
  EXPECT_EQ(preselected, 0); // no default yet: the first
  EXPECT_EQ(GetProfileString(kSaneSection, kSaneDefaultKey), "test:1");
  EXPECT_EQ(Session()->GetState(), 1);
  EXPECT_TRUE(m_boxes.empty());

  // The choice is the default from now on: listed first-hand and opened by Acquire.
  ASSERT_TRUE(Frame()->SendCommand(32934));
  EXPECT_EQ(preselected, 1);
  ASSERT_TRUE(Frame()->SendCommand(32933));
  ASSERT_NE(SaneDialogs().GetSourceDialog(), nullptr);
  EXPECT_TRUE(SaneDialogs().GetSourceDialog()->windowTitle().endsWith(QStringLiteral("test:1")));
  SaneDialogs().GetSourceDialog()->CloseButton()->click();
  QApplication::processEvents();
  // The close request closes the source; the manager stays open until the next command.
  EXPECT_EQ(Session()->GetState(), 3);
  EXPECT_EQ(SaneDialogs().GetSourceDialog(), nullptr);
  EXPECT_TRUE(Designs().empty());
  ASSERT_TRUE(Frame()->SendCommand(32934));
  EXPECT_EQ(Session()->GetState(), 1);
}

TEST_F(TwainAcquireTest, AcquiredDesignsEqualScanimagesPicture)
{
  struct
  {
    SETTINGS settings;
    const char* what;
    int pplLoss = 0;
  } cases[] = {
    {{{"depth", "1"}, {"test-picture", "\"Solid black\""}}, "Gray 1 black"},
    {{{"depth", "1"}, {"test-picture", "\"Solid white\""}}, "Gray 1 white"},
    {{{"depth", "1"}, {"test-picture", "\"Grid\""}}, "Gray 1 grid"},
    {{{"test-picture", "\"Color pattern\""}}, "Gray 8 pattern"},
    {{{"test-picture", "\"Grid\""}, {"resolution", "75"}}, "Gray 8 grid"},
    {{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}}, "Color 8 pattern"},
    {{{"mode", "Color"}, {"test-picture", "\"Grid\""}}, "Color 8 grid"},
    // Whatever pieces the device hands over, the same picture.
    {{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}, {"read-limit", "true"}, {"read-limit-size", "1"}},
     "read limit 1"},
    // Lines longer than their pixels: scanimage writes the padding into its
    // picture, so the reference is the scan without it, cut to the pixels.
    {{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}, {"ppl-loss", "7"}}, "ppl loss", 7},
    {{{"test-picture", "\"Grid\""}, {"ppl-loss", "5"}}, "ppl loss grey", 5},
    {{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}, {"three-pass", "true"}}, "three-pass"},
    {{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}, {"hand-scanner", "true"}}, "hand scanner"},
    {{{"test-picture", "\"Grid\""}, {"hand-scanner", "true"}}, "hand scanner grey"},
  };
  for (const auto& c : cases)
  {
    SETTINGS reference = c.settings;
    reference.erase("ppl-loss");
    WriteConf(reference);
    const PNM want = Scanimage();
    ASSERT_NE(want.kind, 0) << c.what;
    WriteConf(c.settings);
    AcquireAndScan();
    const auto it = c.settings.find("resolution");
    ExpectLayerEquals(want, it != c.settings.end() ? std::stoi(it->second) : 50, c.what, c.pplLoss);
    EXPECT_EQ(Session()->GetState(), 1) << c.what;
    EXPECT_TRUE(m_boxes.empty()) << c.what << ": " << (m_boxes.empty() ? "" : m_boxes[0].text);
    EXPECT_EQ(SaneDialogs().GetSourceDialog(), nullptr);
    m_boxes.clear();
    CloseDesigns();
  }
}

// Scans that end without a design: a format the session refuses, a device
// that fails inside the transfer (what came so far is not a design), and Esc
// in the progress window. Every one leaves the connection at state 1. Each
// ends a scan whose reader thread in SANE's test backend is still running.
struct NODESIGNCASE
{
  const char* name;
  SETTINGS settings;
  bool bEsc;
  int nBox; // the string id of the one box, 0 for none
};

// Names the case in GoogleTest's output in place of its bytes.
void PrintTo(const NODESIGNCASE& c, std::ostream* os)
{
  *os << c.name;
}

class TwainNoDesignTest : public TwainAcquireTest, public ::testing::WithParamInterface<NODESIGNCASE>
{
};

INSTANTIATE_TEST_SUITE_P(
  Cases, TwainNoDesignTest,
  ::testing::Values(NODESIGNCASE{"Grey16Bits", {{"depth", "16"}}, false, IDS_SCAN_BITS},
                    NODESIGNCASE{"Colour1Bit", {{"mode", "Color"}, {"depth", "1"}}, false, IDS_SCAN_BITS},
                    NODESIGNCASE{"ReadFails", {{"read-status-code", "\"SANE_STATUS_IO_ERROR\""}}, false, IDS_SCAN_FAILURE},
                    NODESIGNCASE{"EscAtTheLastStrip", {{"test-picture", "\"Color pattern\""}}, true, 0},
                    // A slow device: the strip goes back before the image is
                    // complete, and Esc comes while the reader still writes.
                    NODESIGNCASE{"EscWhileTheDeviceIsSlow",
                                 {{"br_x", "200"}, {"br_y", "200"}, {"read-delay", "true"}, {"read-delay-duration", "100000"}},
                                 true, 0},
                    NODESIGNCASE{"EscWhileReadingUnknownHeight", {{"hand-scanner", "true"}}, true, 0}),
  [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(TwainNoDesignTest, MakesNoDesignAndEndsAtState1)
{
  const NODESIGNCASE& c = GetParam();
  WriteConf(c.settings);
  CEscBackend esc;
  CProgressBackend* old = c.bEsc ? SetProgressBackend(&esc) : nullptr;
  AcquireAndScan();
  if (c.bEsc)
  {
    SetProgressBackend(old);
    EXPECT_GE(esc.steps, 1);
  }
  EXPECT_TRUE(Designs().empty());
  EXPECT_EQ(BoxTexts(), c.nBox ? std::vector<std::string>{LoadString(c.nBox)} : std::vector<std::string>{});
  EXPECT_EQ(Session()->GetState(), 1);
  EXPECT_EQ(SaneDialogs().GetSourceDialog(), nullptr);
}

TEST_F(TwainAcquireTest, WithoutTheLibraryBothCommandsReportATwainError)
{
  for (const char* library : {"libsane-not-installed.so.1", "libm.so.6"})
  {
    ResetTwainForTests();
    SetSaneLibraryName(library);
    for (UINT command : {32934u, 32933u})
    {
      m_boxes.clear();
      ASSERT_TRUE(Frame()->SendCommand(command));
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"A TWAIN error occurred."}) << library << " " << command;
      EXPECT_EQ(Session()->GetState(), 1);
    }
    EXPECT_FALSE(Session()->IsAvailable());
  }
}

TEST_F(TwainAcquireTest, SourceDialogSetsTheDevicesOptions)
{
  ASSERT_TRUE(Frame()->SendCommand(32933));
  CScanSourceDlg* dlg = SaneDialogs().GetSourceDialog();
  ASSERT_NE(dlg, nullptr);
  QComboBox* mode = dlg->Choice("mode");
  QDoubleSpinBox* resolution = dlg->Number("resolution");
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(resolution, nullptr);
  ASSERT_NE(dlg->Number("br-x"), nullptr);
  EXPECT_EQ(resolution->value(), 50);
  mode->setCurrentIndex(mode->findData(QStringLiteral("Color")));
  QApplication::processEvents();
  dlg->Number("resolution")->setValue(60);
  QApplication::processEvents();
  dlg->ScanButton()->click();
  QApplication::processEvents();
  ASSERT_EQ(Designs().size(), 1u);
  CTiledImage* layer = static_cast<COstrelDoc*>(Designs()[0])->GetActiveLayer();
  EXPECT_EQ(layer->m_nBits, 24);
  EXPECT_EQ(layer->m_nDpi, 60);
  EXPECT_NEAR(layer->m_nWidth, 21 / 25.4 * 60, 1); // 21 mm wide
  EXPECT_EQ(Session()->GetState(), 1);
}

TEST_F(TwainAcquireTest, PicturesOfTheDialogs)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  WriteConf({{"mode", "Color"}});
  ASSERT_TRUE(Frame()->SendCommand(32933));
  CScanSourceDlg* source = SaneDialogs().GetSourceDialog();
  ASSERT_NE(source, nullptr);
  std::vector<SANEDEVICEINFO> devices = {{"test:0", "Noname", "frontend-tester", "virtual device"},
                                         {"test:1", "Noname", "frontend-tester", "virtual device"}};
  SavePicturesInEachLanguage("SelectSource",
                             [&] { return std::make_unique<CSelectSourceDlg>(devices, 0, nullptr); });
  // The source dialog over the open device, in each language.
  SavePicturesInEachLanguage("ScanSource",
                             [&] { return std::make_unique<CScanSourceDlg>(source->GetOptions(), nullptr, nullptr); });
  source->CloseButton()->click();
  QApplication::processEvents();
}

} // namespace
