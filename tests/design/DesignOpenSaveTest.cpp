// Opening and saving designs: what each kind of file opens as, how Save All
// combines the layers' results, the .zuf save modes, failed saves, the
// question before a changed design closes, and File > Open, Save, Save As
// and Close through the menus.
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TestWorkbench.h"
#include "workbench/DesignFileDialog.h"

#include <QAction>
#include <QApplication>

#include <unistd.h>

namespace {

class DesignOpenSaveTest : public DesignFixture
{
protected:
  bool InRecentList(const std::string& path) const
  {
    CRecentFileList* recent = m_app->GetRecentFileList();
    for (int i = 0; i < recent->GetCount(); ++i)
      if ((*recent)[i] == path)
        return true;
    return false;
  }

  static void Touch(CTiledImage* layer, int x, int y, BYTE value)
  {
    layer->SetPixelRaw(value, x, y);
    layer->m_bModified = TRUE;
  }

  static DWORD PixelOfFile(const std::string& path, int x, int y)
  {
    CTiledImage img;
    img.LoadFile(path.c_str());
    DWORD v = 0;
    img.GetPixelRaw(&v, x, y);
    return v;
  }

  // The colour at (x, y) as red, green, blue with blue in the low byte: a TIFF
  // opens through colour management as 24 bits whatever depth it was saved
  // with, so a saved index is checked by the colour it stands for.
  static DWORD ColourOf(const CTiledImage& img, DWORD raw)
  {
    if (img.m_nBits != 8 || !img.m_pPalette)
      return raw;
    const RGBQUAD& q = img.m_pPalette[raw & 0xFF];
    return (DWORD(q.rgbRed) << 16) | (DWORD(q.rgbGreen) << 8) | q.rgbBlue;
  }
  static DWORD ColourOfFile(const std::string& path, int x, int y)
  {
    CTiledImage img;
    img.LoadFile(path.c_str());
    DWORD v = 0;
    img.GetPixelRaw(&v, x, y);
    return ColourOf(img, v);
  }
};

TEST_F(DesignOpenSaveTest, EachKindOfFileOpensAsWhatItIs)
{
  ASSERT_TRUE(Start());
  WritePattern("a.bmp", 24, 1);
  // An empty job: the header lines and no sections.
  WriteText(Path("JOB.PJF"), "164\n1\n1\n5\n8\t100\t0\t8\n1808\n0\n0\t0\t0\t0\n0\n");
  WriteText(Path("junk.bmp"), "not a bitmap");
  struct
  {
    const char* name;
    bool design;
    const char* box; // the one message shown, or null
  } cases[] = {
    {"a.bmp", true, nullptr},
    {"JOB.PJF", false, nullptr}, // the print-job workspace takes it
    {"missing.pjf", false, "Open File Fail!"},
    {"missing.bmp", false, "The file could not be located."},
    {"junk.bmp", false, "NOT  SUPPORT SUCH FORMAT"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    m_app->AddToRecentFileList(path);
    m_app->m_bJobOpenPending = FALSE;
    m_boxes.clear();
    COstrelDoc* doc = Open(path);
    EXPECT_EQ(doc != nullptr, c.design);
    EXPECT_EQ(Designs().size(), c.design ? 1u : 0u);
    EXPECT_EQ(m_app->m_bJobOpenPending != FALSE, std::string(c.name) == "JOB.PJF");
    if (c.box)
    {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_NE(m_boxes[0].text.find(c.box), std::string::npos) << m_boxes[0].text;
    }
    else
      EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;
    // A file that does not open leaves the recent-file list.
    EXPECT_EQ(InRecentList(path), c.design || std::string(c.name) == "JOB.PJF");
    if (!doc)
      continue;
    ASSERT_EQ(doc->m_nLayerCount, 1);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
    EXPECT_EQ(doc->m_pszDir, m_strFiles);
    EXPECT_EQ(doc->m_pszTitle, "a");
    EXPECT_FALSE(doc->m_bGroup);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(Visible(doc), std::vector<int>{0});
    EXPECT_EQ(Pixels(doc->m_aLayers[0]), PixelsOfFile(path));
    // A design just opened closes without a question.
    EXPECT_FALSE(doc->m_aLayers[0]->m_bModified);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(m_boxes.empty());
    doc->OnCloseDocument();
  }

  // A name relative to the working folder gives the layer its full folder.
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(m_strFiles);
  COstrelDoc* doc = Open("a.bmp");
  std::filesystem::current_path(cwd);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_aLayers[0]->m_pszDir, m_strFiles);
}

// The design asks the program for the print-job workspace and the recent
// files, not the application: a job file goes to the program as a job, a
// missing one and a file that does not open leave the recent files, a
// design that opens joins them.
TEST_F(DesignOpenSaveTest, OpeningAsksTheProgramForJobsAndRecentFiles)
{
  ASSERT_TRUE(Start());
  WritePattern("a.bmp", 24, 1);
  WriteText(Path("junk.bmp"), "not a bitmap");
  WriteText(Path("JOB.PJF"), "164\n1\n1\n5\n8\t100\t0\t8\n1808\n0\n0\t0\t0\t0\n0\n");
  CTestWorkbench program;
  m_app->m_bJobOpenPending = FALSE;
  EXPECT_EQ(Open(Path("JOB.PJF")), nullptr);
  EXPECT_EQ(program.m_openedJobs, std::vector<std::string>{Path("JOB.PJF")});
  EXPECT_TRUE(m_app->m_bJobOpenPending);
  EXPECT_EQ(Open(Path("missing.pjf")), nullptr);
  EXPECT_EQ(Open(Path("junk.bmp")), nullptr);
  EXPECT_EQ(program.m_forgottenFiles, (std::vector<std::string>{Path("missing.pjf"), Path("junk.bmp")}));
  EXPECT_EQ(program.m_openedJobs.size(), 1u);
  EXPECT_TRUE(program.m_recentFiles.empty());
  COstrelDoc* doc = Open(Path("a.bmp"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(program.m_recentFiles, std::vector<std::string>{Path("a.bmp")});
  doc->OnCloseDocument();
}

// A .zuf opened again, through File > Open or the recent list and by any
// name of the file, is the design already open, brought to the front: two
// designs of one file would each save over the other's changes.
TEST_F(DesignOpenSaveTest, OpeningAnOpenDesignAgainBringsItBack)
{
  ASSERT_TRUE(Start());
  const std::string a = WritePattern("a.zuf", 8, 1), b = WritePattern("b.zuf", 8, 2);
  std::filesystem::create_symlink(a, Path("link.zuf"));
  m_answers = {a, b};
  Menu(ID_FILE_OPEN);
  ASSERT_EQ(Designs().size(), 1u);
  auto* doc = static_cast<COstrelDoc*>(Designs()[0]);
  Touch(doc->m_aLayers[0], 1, 1, 11);
  Menu(ID_FILE_OPEN);
  ASSERT_EQ(Designs().size(), 2u);
  auto activeDesign = [this] {
    QApplication::processEvents();
    auto* view = dynamic_cast<COstrelView*>(m_app->m_pActiveView);
    return view ? view->GetDocument() : nullptr;
  };
  auto recentIndex = [this](const std::string& path) {
    CRecentFileList* recent = m_app->GetRecentFileList();
    recent->ReadList();
    for (int i = 0; i < recent->GetCount(); ++i)
      if ((*recent)[i] == path)
        return i;
    return -1;
  };
  struct
  {
    const char* how;
    std::string name;
  } again[] = {
    {"File > Open", a},
    {"File > Open by another name", m_strFiles + "../files/a.zuf"},
    {"File > Open through a link", Path("link.zuf")},
    {"the recent list", ""},
  };
  for (const auto& c : again)
  {
    SCOPED_TRACE(c.how);
    ASSERT_NE(activeDesign(), doc);
    if (c.name.empty())
    {
      const int index = recentIndex(a);
      ASSERT_GE(index, 0);
      EXPECT_TRUE(Frame()->SendCommand(ID_FILE_MRU_FILE1 + static_cast<UINT>(index)));
    }
    else
    {
      m_answers = {c.name};
      Menu(ID_FILE_OPEN);
    }
    ASSERT_EQ(Designs().size(), 2u);
    EXPECT_EQ(activeDesign(), doc);
    EXPECT_EQ(PixelOfFile(a, 1, 1), 1u + 3u + 1u) << "nothing saved yet";
    // The other design comes to the front for the next round.
    if (auto* other = dynamic_cast<COstrelDoc*>(Designs()[0] == doc ? Designs()[1] : Designs()[0]))
      static_cast<CMDIChildWnd*>(other->GetFirstDesignView()->GetParentFrame())->ActivateFrame();
  }
  // Both changes are saved, and the design no longer counts as changed.
  static_cast<CMDIChildWnd*>(doc->GetFirstDesignView()->GetParentFrame())->ActivateFrame();
  ASSERT_EQ(activeDesign(), doc);
  Touch(doc->m_aLayers[0], 2, 2, 22);
  Menu(ID_FILE_SAVE);
  EXPECT_EQ(PixelOfFile(a, 1, 1), 11u);
  EXPECT_EQ(PixelOfFile(a, 2, 2), 22u);
  EXPECT_FALSE(doc->m_aLayers[0]->m_bModified);
}

TEST_F(DesignOpenSaveTest, SaveAllCombinesTheLayersResults)
{
  COstrelDoc none;
  EXPECT_EQ(none.SaveAll(), IDYES);

  ASSERT_TRUE(Start());
  const std::string a = WritePattern("a.bmp", 24, 1), b = WritePattern("b.bmp", 24, 2);
  const std::string bad = Path("no-such-folder/x.bmp");
  COstrelDoc* doc = Open(a);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->LoadLayer(b.c_str()), 1);
  struct
  {
    std::string first, second; // "" cancels the dialog
    int result;
  } cases[] = {
    {a, b, IDYES},
    {"", b, IDCANCEL},
    {a, "", IDCANCEL}, // the group is not rewritten to name a file that was not saved
    {bad, "", IDNO},
    {"", bad, IDNO},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first + " | " + c.second);
    std::filesystem::remove(Path("a.group"));
    doc->m_bLayersChanged = TRUE;
    m_answers = {c.first, c.second};
    m_dialogs.clear();
    EXPECT_EQ(doc->SaveAll(), c.result);
    // Layers that are not .zuf files of their own always go through the
    // dialog, changed or not.
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[0].strTitle, "Save Layer As");
    EXPECT_EQ(m_dialogs[0].strInitialDir, m_strFiles);
    EXPECT_EQ(m_dialogs[0].strFileName, "a.zuf");
    EXPECT_EQ(m_dialogs[1].strFileName, "b.zuf");
    EXPECT_EQ(Exists(Path("a.group")), c.result == IDYES);
    EXPECT_EQ(doc->m_bLayersChanged != FALSE, c.result != IDYES);
  }
  // Unchanged layers saved to their own names keep their files.
  EXPECT_EQ(PixelsOfFile(a), Pixels(doc->m_aLayers[0]));
}

TEST_F(DesignOpenSaveTest, ZufLayersSaveInPlaceAsCopiesAndInOtherFormats)
{
  ASSERT_TRUE(Start());
  const std::string zuf = WritePattern("c.zuf", 8, 5);
  COstrelDoc* doc = Open(zuf);
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->m_aLayers[0];
  ASSERT_TRUE(IsBound(layer));
  ASSERT_EQ(layer->m_nFileType, 5);

  // In place: no dialog, only the layer's own file changes.
  Touch(layer, 3, 4, 200);
  EXPECT_EQ(doc->SaveAll(), IDYES);
  EXPECT_TRUE(m_dialogs.empty());
  EXPECT_EQ(PixelOfFile(zuf, 3, 4), 200u);
  EXPECT_TRUE(IsBound(layer));
  EXPECT_FALSE(layer->m_bModified);

  struct
  {
    const char* name;
    int type; // of the file written
  } copies[] = {{"copy.zuf", 5}, {"other.bmp", 3}, {"other.pcx", 1}, {"other.tif", 2}, {"other.C08", 6}};
  for (const auto& c : copies)
  {
    SCOPED_TRACE(c.name);
    Touch(layer, 3, 4, 201);
    EXPECT_EQ(doc->SaveLayerToFile(layer, Path(c.name)), IDYES);
    EXPECT_EQ(CImageFile::GetFileType(Path(c.name).c_str()), c.type);
    EXPECT_EQ(ColourOfFile(Path(c.name), 3, 4), ColourOf(*layer, 201));
    // The layer stays bound to, named after and changed against its own file.
    EXPECT_EQ(PixelOfFile(zuf, 3, 4), 200u);
    EXPECT_TRUE(IsBound(layer));
    EXPECT_EQ(layer->m_pszTitle, "c");
    EXPECT_EQ(layer->m_nFileType, 5);
    EXPECT_TRUE(layer->m_bModified);
  }
  // So closing still asks about the .zuf.
  m_boxes.clear();
  m_nAnswer = IDNO;
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(m_boxes.size(), 1u);

  // A layer of a new design (no folder) saved under a .zuf name becomes
  // bound to it; a layer added to an opened design and saved under its
  // suggested name goes through the in-place save, which creates the file.
  COstrelDoc* fresh = NewDesign(8);
  CTiledImage* blank = fresh->m_aLayers[0];
  Touch(blank, 1, 1, 9);
  m_answers = {Path("fresh.zuf")};
  EXPECT_EQ(fresh->SaveLayer(blank), IDYES);
  EXPECT_TRUE(IsBound(blank));
  EXPECT_EQ(blank->m_pszDir, m_strFiles);
  EXPECT_EQ(blank->m_pszTitle, "fresh");
  EXPECT_EQ(blank->m_nFileType, 5);
  EXPECT_FALSE(blank->m_bModified);
  EXPECT_TRUE(fresh->m_bLayersChanged);
  EXPECT_EQ(PixelOfFile(Path("fresh.zuf"), 1, 1), 9u);

  auto added = Pattern(10, 10, 8, 1);
  CTiledImage* extra = added.release();
  doc->AddLayer(extra, FALSE);
  m_dialogs.clear();
  m_answers = {Path("cL1.zuf")};
  EXPECT_EQ(doc->SaveLayer(extra), IDYES);
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0].strFileName, "cL1.zuf");
  EXPECT_EQ(m_dialogs[0].strInitialDir, m_strFiles);
  EXPECT_TRUE(IsBound(extra));
  EXPECT_EQ(extra->m_nFileType, 5);
  EXPECT_EQ(PixelsOfFile(Path("cL1.zuf")), Pixels(extra));

  // An unbound layer saved in another format takes that file as its own.
  const std::string bmp = WritePattern("plain.bmp", 24, 2);
  COstrelDoc* other = Open(bmp);
  ASSERT_NE(other, nullptr);
  CTiledImage* picture = other->m_aLayers[0];
  EXPECT_EQ(other->SaveLayerToFile(picture, Path("renamed.pcx")), IDYES);
  EXPECT_EQ(picture->m_nFileType, 1);
  EXPECT_EQ(picture->m_pszTitle, "renamed");
  EXPECT_TRUE(other->m_bLayersChanged);
  EXPECT_EQ(other->GetLayerFilePath(picture), Path("renamed.pcx"));
}

TEST_F(DesignOpenSaveTest, AFailedSaveSaysSoAndKeepsTheFileThatWasThere)
{
  ASSERT_TRUE(Start());
  const std::string a = WritePattern("a.bmp", 24, 1);
  WriteText(Path("old.C08"), "the old file");
  COstrelDoc* doc = Open(a);
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->m_aLayers[0];
  const std::vector<BYTE> before = PixelsOfFile(a);

  // A layer whose pixels cannot be written (no tiles), named after a.bmp.
  auto* broken = new CTiledImage;
  broken->m_pszDir = m_strFiles;
  broken->m_pszTitle = "a";
  broken->m_nFileType = 3;
  doc->AddLayer(broken, FALSE);

  struct
  {
    const char* what;
    std::function<int()> save;
    const char* box;
    std::string file;     // a file that must keep its bytes
    CTiledImage* target;
  } cases[] = {
    {"24-bit to C08", [&] { return doc->SaveLayerToFile(layer, Path("old.C08")); }, "Only support 8 bits Image",
     Path("old.C08"), layer},
    {"into a missing folder", [&] { return doc->SaveLayerToFile(layer, Path("none/x.bmp")); }, "",
     Path("old.C08"), layer},
    {"in place", [&] { return doc->SaveLayerInPlace(broken); }, "FILE  BAD DATA", a, broken},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string kept = ReadText(c.file);
    c.target->m_bModified = TRUE;
    m_boxes.clear();
    EXPECT_EQ(c.save(), IDNO);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find(c.box), std::string::npos) << m_boxes[0].text;
    EXPECT_EQ(ReadText(c.file), kept);
    EXPECT_TRUE(c.target->m_bModified);
  }
  EXPECT_EQ(PixelsOfFile(a), before);
  EXPECT_EQ(layer->m_pszTitle, "a");
  EXPECT_EQ(layer->m_nFileType, 3);
}

TEST_F(DesignOpenSaveTest, ClosingAsksOnlyWhenSomethingIsUnsaved)
{
  ASSERT_TRUE(Start());
  struct
  {
    const char* what;
    BOOL layersChanged;
    int layers;
    BOOL group;
    bool modified;
    int answer;
    std::deque<std::string> dialogs; // answers of the file dialogs after Yes
    bool asked;
    BOOL result;
  } cases[] = {
    {"nothing changed", FALSE, 1, FALSE, false, IDYES, {}, false, TRUE},
    {"several unchanged layers", FALSE, 2, FALSE, false, IDYES, {}, false, TRUE},
    {"a changed layer, No", FALSE, 1, FALSE, true, IDNO, {}, true, TRUE},
    {"a changed layer, Cancel", FALSE, 1, FALSE, true, IDCANCEL, {}, true, FALSE},
    {"one unchanged layer, whatever the group flag says", TRUE, 1, FALSE, false, IDYES, {}, false, TRUE},
    {"a group of one", TRUE, 1, TRUE, false, IDNO, {}, true, TRUE},
    {"layers added or moved", TRUE, 2, FALSE, false, IDNO, {}, true, TRUE},
    {"Yes, then the layer dialog cancelled", FALSE, 1, FALSE, true, IDYES, {""}, true, FALSE},
    {"Yes, saved", FALSE, 1, FALSE, true, IDYES, {"%Fone.bmp"}, true, TRUE},
    {"Yes, layers saved, group name cancelled", TRUE, 2, FALSE, true, IDYES, {"%Ft1.bmp", "%Ft2.bmp", ""}, true,
     FALSE},
    {"Yes, layers and group saved", TRUE, 2, FALSE, true, IDYES, {"%Fu1.bmp", "%Fu2.bmp", "%Fu.group"}, true, TRUE},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    COstrelDoc* doc = NewDesign(24);
    for (int i = 1; i < c.layers; ++i)
      doc->AddLayer(Pattern(8, 8, 24, i).release(), FALSE);
    for (CTiledImage* layer : doc->m_aLayers)
      layer->m_bModified = c.modified;
    doc->m_bLayersChanged = c.layersChanged;
    doc->m_bGroup = c.group;
    m_answers.clear();
    for (std::string answer : c.dialogs)
    {
      if (answer.rfind("%F", 0) == 0)
        answer = m_strFiles + answer.substr(2);
      m_answers.push_back(answer);
    }
    m_boxes.clear();
    m_nAnswer = c.answer;
    const std::string question = "Document will be closed, Save document " + doc->m_pszTitle + "?";
    EXPECT_EQ(doc->SaveModified(), c.result);
    ASSERT_EQ(m_boxes.size(), c.asked ? 1u : 0u);
    if (c.asked)
    {
      EXPECT_EQ(m_boxes[0].text, question);
      EXPECT_EQ(m_boxes[0].nType & 0xF, MB_YESNOCANCEL);
    }
    doc->OnCloseDocument();
  }

  // A design without a name asks without one.
  COstrelDoc* doc = NewDesign(8);
  doc->m_aLayers[0]->m_bModified = TRUE;
  doc->m_pszTitle.clear();
  m_boxes.clear();
  m_nAnswer = IDNO;
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Document will be closed, Save document?"});
}

TEST(DesignOpenDialogTest, TypeNamesAreInTheProgramsLanguage)
{
  struct Case
  {
    int language;
    const char *first, *group, *all;
  };
  const Case cases[] = {
    {LANGUAGE_ENGLISH, "Zuf Files(*.zuf)", "Group Files (*.group)", "All Type"},
    {LANGUAGE_CHINESE_SIMPLIFIED, "Zuf 文件 (*.zuf)", "图层组文件 (*.group)", "所有类型"},
    {LANGUAGE_CHINESE_TRADITIONAL, "Zuf 檔案 (*.zuf)", "圖層組檔案 (*.group)", "所有類型"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.language);
    SetStringLanguage(c.language);
    const DESIGNFILEDIALOG request = MakeOpenDesignRequest();
    ASSERT_EQ(request.aFilters.size(), 12u);
    EXPECT_EQ(request.aFilters.front().first, c.first);
    EXPECT_EQ(request.aFilters[8].first, c.group);
    EXPECT_EQ(request.aFilters.back().first, c.all);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  if (PictureFolder())
    SavePicturesInEachLanguage("open_design", [] {
      std::unique_ptr<QWidget> dialog = CreateDesignFileDialog(MakeOpenDesignRequest(), nullptr);
      dialog->resize(760, 480);
      return dialog;
    });
}

TEST_F(DesignOpenSaveTest, OpenIsOfferedForEveryTypeTheProgramReads)
{
  ASSERT_TRUE(Start());
  // With no document open and with a design open.
  EXPECT_NE(Frame()->FindMenuAction(ID_FILE_OPEN), nullptr);
  DESIGNFILEDIALOG request = MakeOpenDesignRequest();
  const std::string all = request.aFilters.back().second;
  for (const char* ext : {"*.zuf", "*.pcx", "*.bmp", "*.tif", "*.C08", "*.zus", "*.group", "*.ps", "*.eps", "*.epi",
                          "*.prn"})
  {
    EXPECT_NE(all.find(ext), std::string::npos) << ext;
    bool alone = false;
    for (const auto& f : request.aFilters)
      alone = alone || f.second == ext;
    EXPECT_TRUE(alone) << ext;
  }
  // The filter a first-time user sees lists them all; the dialog keeps the
  // filter last used.
  const std::string a = WritePattern("a.pcx", 8, 1);
  m_answers = {a};
  Menu(ID_FILE_OPEN);
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_TRUE(m_dialogs[0].bOpen);
  EXPECT_EQ(m_dialogs[0].nFilterIndex, static_cast<int>(request.aFilters.size()));
  ASSERT_EQ(Designs().size(), 1u);
  EXPECT_NE(Frame()->FindMenuAction(ID_FILE_OPEN), nullptr);

  m_answers = {""};
  Menu(ID_FILE_OPEN);
  EXPECT_EQ(Designs().size(), 1u);
}

TEST_F(DesignOpenSaveTest, AGroupSavedThroughTheMenusReopensAsItWas)
{
  ASSERT_TRUE(Start());
  const std::string a = WritePattern("a.pcx", 8, 1), b = WritePattern("b.bmp", 24, 2),
                    c = WritePattern("c.zuf", 8, 3);
  m_answers = {a};
  Menu(ID_FILE_OPEN);
  ASSERT_EQ(Designs().size(), 1u);
  auto* doc = static_cast<COstrelDoc*>(Designs()[0]);
  // Two more layers, loaded as the Layers panel's Load Layer does.
  for (const std::string& path : {b, c})
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->LoadFile(path.c_str());
    SPLITPATH split = SplitPath(path);
    layer->m_pszDir = split.strDir;
    layer->m_pszTitle = split.strName;
    CTiledImage* raw = layer.release();
    doc->AddLayer(raw, TRUE);
    doc->RecordLayerFile(raw, path);
  }
  doc->m_aLayers[1]->m_nOpacity = 40;
  doc->GetFirstDesignView()->m_visibleLayers = {0, 2};
  doc->SetActiveLayer(2, TRUE);
  Touch(doc->m_aLayers[2], 2, 2, 77);
  const std::vector<BYTE> pixels[] = {Pixels(doc->m_aLayers[0]), Pixels(doc->m_aLayers[1]), Pixels(doc->m_aLayers[2])};

  // The PCX and BMP layers go through their dialog (same names), the .zuf in place.
  m_dialogs.clear();
  m_answers = {a, b};
  Menu(ID_FILE_SAVE);
  EXPECT_EQ(m_dialogs.size(), 2u);
  EXPECT_TRUE(Exists(Path("a.group")));
  EXPECT_FALSE(doc->m_bLayersChanged);
  m_boxes.clear();
  Menu(ID_FILE_CLOSE);
  EXPECT_TRUE(m_boxes.empty());
  ASSERT_TRUE(Designs().empty());

  m_answers = {Path("a.group")};
  Menu(ID_FILE_OPEN);
  ASSERT_EQ(Designs().size(), 1u);
  doc = static_cast<COstrelDoc*>(Designs()[0]);
  ASSERT_EQ(doc->m_nLayerCount, 3);
  EXPECT_TRUE(doc->m_bGroup);
  EXPECT_EQ(doc->GetActiveLayerIndex(), 2);
  EXPECT_EQ(Visible(doc), (std::vector<int>{0, 2}));
  const char* titles[] = {"a", "b", "c"};
  const int opacity[] = {100, 40, 100};
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    CTiledImage* layer = doc->m_aLayers[static_cast<std::size_t>(i)];
    EXPECT_EQ(layer->m_pszTitle, titles[i]);
    EXPECT_EQ(layer->m_nOpacity, opacity[i]);
    EXPECT_EQ(Pixels(layer), pixels[i]);
  }
  EXPECT_TRUE(IsBound(doc->m_aLayers[2]));
}

TEST_F(DesignOpenSaveTest, SaveAsWritesTheFormatOfTheExtension)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8, 33, 21);
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->m_aLayers[0];
  struct
  {
    const char* name;
    std::string magic;
  } formats[] = {
    {"x.bmp", "BM"}, {"x.pcx", "\x0A"}, {"x.tif", std::string("II*\0", 4)}, {"x.C08", ""}, {"x.zuf", ""},
  };
  BYTE value = 10;
  for (const auto& f : formats)
  {
    SCOPED_TRACE(f.name);
    Touch(layer, 5, 6, ++value);
    m_answers = {Path(f.name)};
    Menu(ID_FILE_SAVE_AS);
    ASSERT_TRUE(Exists(Path(f.name)));
    EXPECT_EQ(ReadText(Path(f.name)).substr(0, f.magic.size()), f.magic);
    EXPECT_EQ(ColourOfFile(Path(f.name), 5, 6), ColourOf(*layer, value));
    EXPECT_FALSE(layer->m_bModified);
    EXPECT_EQ(layer->m_pszTitle, "x");
  }
  EXPECT_TRUE(IsBound(layer));

  // A write that fails says so and keeps the change marked.
  Touch(layer, 5, 6, 99);
  m_boxes.clear();
  m_answers = {Path("missing-folder/y.bmp")};
  Menu(ID_FILE_SAVE_AS);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(layer->m_bModified);
  EXPECT_FALSE(Exists(Path("missing-folder")));
}

TEST_F(DesignOpenSaveTest, StartUpDeletesThePrintJobWorkspacesLeftoverFiles)
{
  struct
  {
    const char* name;
    bool removed;
  } files[] = {
    {"zoz1.pcx", true}, {"ZOZ2.ZUS", true}, {"Zoz3.Pcx", true}, {"zozpcx", true},
    {"zoz4.tif", false}, {"azoz5.pcx", false}, {"zo.pcx", false}, {"zoz6.pcx.bak", false},
  };
  for (const auto& f : files)
    WriteText(m_strAppDir + "/" + f.name, "x");
  std::filesystem::create_directories(m_strAppDir + "/zozdir.pcx");
  ASSERT_TRUE(Start());
  for (const auto& f : files)
    EXPECT_EQ(Exists(m_strAppDir + "/" + f.name), !f.removed) << f.name;
  EXPECT_TRUE(Exists(m_strAppDir + "/zozdir.pcx"));
  EXPECT_TRUE(Exists(m_strAppDir + "/InkDefine.dat"));
}

} // namespace
