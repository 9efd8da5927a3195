// The layer group file: its text byte for byte, the real file of every
// layer, the read rules, Save Group As, a failed write that keeps the group
// file that was there, and killed saves.
#include "tests/shell/DesignFixture.h"
#include "platform/core/File.h"
#include "platform/core/SafeSave.h"
#include "tests/support/KilledProcess.h"

namespace {

// Checks how a design's layer list becomes a .group text file and comes back from it. Each test
// starts the application, opens files or builds a design, then saves or opens a group and compares
// the text on disk, the message boxes and the document's fields. Expected and input texts carry %F
// for the fixture folder, which InFolder fills in just before use. Steps within a test share one
// document or one file name, so their order matters.
class LayerGroupFileTest : public DesignFixture
{
protected:
  // Replaces every "%F" by the fixture folder.
  std::string InFolder(std::string text) const
  {
    // Every pass searches from the start again, so this ends only while the folder's own path
    // contains no %F; the assignment in the condition sets at before it is used.
    for (std::size_t at; (at = text.find("%F")) != std::string::npos;)
      text.replace(at, 2, m_strFiles);
    return text;
  }
};

TEST_F(LayerGroupFileTest, TheGroupNamesEachLayersOwnFile)
{
  ASSERT_TRUE(Start());
  WritePattern("a.pcx", 8, 1);
  WritePattern("b.bmp", 24, 2);
  WritePattern("c.zus", 8, 3);
  WritePattern("d.C08", 8, 4);
  COstrelDoc* doc = Open(Path("a.pcx"));
  ASSERT_NE(doc, nullptr);
  for (const char* name : {"b.bmp", "c.zus", "d.C08"})
    ASSERT_GE(doc->LoadLayer(Path(name).c_str()), 0) << name;
  // A layer that never had a file.
  auto fresh = Pattern(8, 8, 8, 0);
  CTiledImage* unsaved = fresh.release();
  doc->AddLayer(unsaved, FALSE);
  unsaved->m_pszTitle.clear();
  doc->m_aLayers[1]->m_nOpacity = 40;
  // The active index is 0-based and written unchanged, while sections count from 1: ActiveLayer=2
  // means [Layer3].
  doc->SetActiveLayer(2, FALSE);
  auto* view = doc->GetFirstDesignView();
  // The list holds 0-based indexes in no sorted order; 2 and 0 give DisplayStatus=YES to [Layer3]
  // and [Layer1], and the others get NO.
  view->m_visibleLayers = {2, 0};

  ASSERT_EQ(doc->WriteGroupFile(), IDYES);
  EXPECT_FALSE(doc->m_bLayersChanged);
  const char* expected = "[GENERAL]\r\nLayerCount=5\r\nActiveLayer=2\r\n"
                         "\r\n[Layer1]\r\nfile=%Fa.pcx\r\nLoadStatus=YES\r\nDisplayStatus=YES\r\nOpacity=100\r\n"
                         "\r\n[Layer2]\r\nfile=%Fb.bmp\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=40\r\n"
                         "\r\n[Layer3]\r\nfile=%Fc.zus\r\nLoadStatus=YES\r\nDisplayStatus=YES\r\nOpacity=100\r\n"
                         "\r\n[Layer4]\r\nfile=%Fd.C08\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n"
                         "\r\n[Layer5]\r\nfile=UNKNOWN\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n";
  EXPECT_EQ(ReadText(Path("a.group")), InFolder(expected));

  // Layers that arrived without a record of their file still name a file of
  // their own type.
  struct
  {
    int type;
    // Null leaves the layer without a record, so its path is built from folder, title and an
    // extension chosen by type. A recorded path wins and keeps its spelling: type 1 alone gives
    // x.pcx, but with x.PCX recorded the result is x.PCX. All cases share one layer, so those that
    // record a path come last.
    const char* recorded;
    const char* file;
  } cases[] = {
    {1, nullptr, "%Fx.pcx"}, {2, nullptr, "%Fx.tif"}, {3, nullptr, "%Fx.bmp"}, {5, nullptr, "%Fx.zuf"},
    {4, nullptr, "%Fx.jpg"}, {6, nullptr, "%Fx.C08"}, {11, nullptr, "%Fx.psd"}, {8, "%Fx.eps", "%Fx.eps"},
    {1, "%Fx.PCX", "%Fx.PCX"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    CTiledImage* layer = doc->m_aLayers[4];
    layer->m_pszDir = m_strFiles;
    layer->m_pszTitle = "x";
    layer->m_nFileType = c.type;
    if (c.recorded)
      doc->RecordLayerFile(layer, InFolder(c.recorded));
    EXPECT_EQ(doc->GetLayerFilePath(layer), InFolder(c.file));
  }
}

TEST_F(LayerGroupFileTest, ReadRules)
{
  ASSERT_TRUE(Start());
  WritePattern("l1.pcx", 8, 1);
  WritePattern("l2.bmp", 24, 2);
  WritePattern("l3.pcx", 8, 3);
  // Each fragment opens with a line feed that ends the section header before it. None holds
  // DisplayStatus or Opacity, so the rows built from them also show the defaults: opacity 100, and
  // only the first loaded layer visible.
  const std::string l1 = "\nLoadStatus=YES\nfile=%Fl1.pcx\n", l2 = "\nLoadStatus=YES\nfile=%Fl2.bmp\n",
                    l3 = "\nLoadStatus=YES\nfile=%Fl3.pcx\n";
  struct
  {
    const char* what;
    std::string text;
    bool opens;
    std::vector<std::string> titles;
    // A 0-based index into the layers that loaded. The file's value is used without allowing for
    // skipped sections: ActiveLayer=0 with [Layer1] skipped makes l2 active. Values out of range,
    // such as -1 or 7, fall back to 0.
    int active;
    std::vector<int> visible;
    std::vector<int> opacity;
    // True only where a named layer file is missing; the same flag decides whether one message box
    // or none is expected.
    bool layersChanged;
  } cases[] = {
    {"everything",
     "[GENERAL]\nLayerCount=3\nActiveLayer=2\n[Layer1]\nfile=%Fl1.pcx\nLoadStatus=YES\nDisplayStatus=YES\n"
     "Opacity=100\n[Layer2]\nfile=%Fl2.bmp\nLoadStatus=YES\nDisplayStatus=NO\nOpacity=40\n[Layer3]\n"
     "file=%Fl3.pcx\nLoadStatus=YES\nDisplayStatus=YES\nOpacity=75\n",
     true, {"l1", "l2", "l3"}, 2, {0, 2}, {100, 40, 75}, false},
    {"load status in any case",
     "[GENERAL]\nLayerCount=4\n[Layer1]\nLoadStatus=yes\nfile=%Fl1.pcx\n[Layer2]\nLoadStatus=No\nfile=%Fl2.bmp\n"
     "[Layer3]\nfile=%Fl3.pcx\n[Layer4]\nLoadStatus=YESS\nfile=%Fl3.pcx\n",
     true, {"l1"}, 0, {0}, {100}, false},
    {"no file", "[GENERAL]\nLayerCount=3\n[Layer1]\nLoadStatus=YES\nfile=unknown\n[Layer2]\nLoadStatus=YES\n[Layer3]" + l3,
     true, {"l3"}, 0, {0}, {100}, false},
    {"a lost layer file",
     "[GENERAL]\nLayerCount=3\n[Layer1]" + l1 + "[Layer2]\nLoadStatus=YES\nfile=%Fmissing.pcx\n[Layer3]" + l3, true,
     {"l1", "l3"}, 0, {0}, {100, 100}, true},
    {"no layer count", "[GENERAL]\n[Layer1]" + l1, false, {}, 0, {}, {}, false},
    {"layer count 0", "[GENERAL]\nLayerCount=0\n[Layer1]" + l1, false, {}, 0, {}, {}, false},
    {"negative layer count", "[GENERAL]\nLayerCount=-3\n[Layer1]" + l1, false, {}, 0, {}, {}, false},
    {"only skipped layers", "[GENERAL]\nLayerCount=1\n[Layer1]\nLoadStatus=NO\nfile=%Fl1.pcx\n", false, {}, 0, {}, {}, false},
    {"sections beyond the count", "[GENERAL]\nLayerCount=1\n[Layer1]" + l1 + "[Layer2]" + l2, true, {"l1"}, 0, {0},
     {100}, false},
    {"sections are 1-based, the active layer 0-based",
     "[GENERAL]\nLayerCount=3\nActiveLayer=1\n[Layer1]" + l1 + "[Layer2]" + l2 + "[Layer3]" + l3, true,
     {"l1", "l2", "l3"}, 1, {0}, {100, 100, 100}, false},
    {"an active layer that did not load is not translated",
     "[GENERAL]\nLayerCount=3\nActiveLayer=0\n[Layer1]\nLoadStatus=NO\n[Layer2]" + l2 + "[Layer3]" + l3, true,
     {"l2", "l3"}, 0, {0}, {100, 100}, false},
    {"no active layer: the first", "[GENERAL]\nLayerCount=2\nActiveLayer=-1\n[Layer1]" + l1 + "[Layer2]" + l2,
     true, {"l1", "l2"}, 0, {0}, {100, 100}, false},
    {"an active layer past the end", "[GENERAL]\nLayerCount=1\nActiveLayer=7\n[Layer1]" + l1, true, {"l1"}, 0,
     {0}, {100}, false},
    {"names in any case, a name beside the group",
     "[general]\nlayercount=2\n[LAYER2]\nloadstatus=YES\nFILE=l2.bmp\nOPACITY=10\n[layer1]" + l1, true, {"l1", "l2"},
     0, {0}, {100, 10}, false},
    {"a huge layer count", "[GENERAL]\nLayerCount=2000000000\n[Layer2000000000]" + l2, true, {"l2"}, 0, {0}, {100},
     false},
  };
  // Layers come back by section number, whatever their order in the text: [LAYER2] before [layer1]
  // still gives l1, l2. With a count of 2000000000 only one section exists, so a reader must not
  // step through every number.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string group = Path("g.group");
    WriteText(group, InFolder(c.text));
    // Listed as recent beforehand, so that a refused open can be seen to take the entry out again.
    m_app->AddToRecentFileList(group);
    m_boxes.clear();
    COstrelDoc* doc = Open(group);
    ASSERT_EQ(doc != nullptr, c.opens);
    if (!doc)
    {
      EXPECT_TRUE(Designs().empty());
      CRecentFileList* recent = m_app->GetRecentFileList();
      for (int i = 0; i < recent->GetCount(); ++i)
        EXPECT_NE((*recent)[i], group);
      continue;
    }
    std::vector<std::string> titles;
    std::vector<int> opacity;
    for (CTiledImage* layer : doc->m_aLayers)
    {
      titles.push_back(layer->m_pszTitle);
      opacity.push_back(layer->m_nOpacity);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(opacity, c.opacity);
    EXPECT_EQ(doc->GetActiveLayerIndex(), c.active);
    EXPECT_EQ(Visible(doc), c.visible);
    EXPECT_EQ(doc->m_bLayersChanged != FALSE, c.layersChanged);
    EXPECT_TRUE(doc->m_bGroup);
    EXPECT_EQ(doc->m_pszDir, m_strFiles);
    EXPECT_EQ(doc->m_pszTitle, "g");
    // Only a lost layer file says anything.
    EXPECT_EQ(m_boxes.size(), c.layersChanged ? 1u : 0u);
    // Closing matters for the next cases: they rewrite the same g.group, and a refused open
    // expects no design to be left at all.
    doc->OnCloseDocument();
  }
}

TEST_F(LayerGroupFileTest, SaveGroupAsTakesOnlyAGroupFileName)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8);
  doc->AddLayer(Pattern(8, 8, 8, 1).release(), FALSE);
  std::filesystem::create_directories(Path("sub"));
  struct
  {
    const char* answer;
    int result;
    const char* dir;
    const char* title;
  } cases[] = {
    {"", IDCANCEL, "", "Orvo1"},
    {"%Fplain.txt", IDNO, "", "Orvo1"},
    {"%Fsub/Named.GROUP", IDYES, "%Fsub/", "Named"},
  };
  // One design goes through all rows, so the row that succeeds comes last; the cancelled and the
  // refused one must leave folder and title as they were.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.answer);
    m_answers = {InFolder(c.answer)};
    m_dialogs.clear();
    EXPECT_EQ(doc->SaveGroupAs(), c.result);
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].strTitle, "Save Group As");
    EXPECT_EQ(m_dialogs[0].aFilters.size(), 1u);
    EXPECT_EQ(doc->m_pszDir, InFolder(c.dir));
    EXPECT_EQ(doc->m_pszTitle, c.title);
  }
  // m_dialogs holds only the last pass. The suggestion is still the old title, since the new name
  // is taken over after the dialog returns.
  EXPECT_EQ(m_dialogs[0].strFileName, "Orvo1.group");
  EXPECT_FALSE(Exists(Path("plain.txt")));
  EXPECT_TRUE(Exists(Path("sub/Named.group")));
  // Renaming the design keeps it what it was: not a group.
  EXPECT_FALSE(doc->m_bGroup);
}

TEST_F(LayerGroupFileTest, AFailedWriteKeepsTheGroupFileThatWasThere)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8);
  doc->AddLayer(Pattern(8, 8, 8, 1).release(), FALSE);
  // The longest name the folder takes: nothing longer can be written beside it.
  doc->m_pszDir = m_strFiles;
  // 249 letters and the six characters of .group make 255, the usual limit for one file name. The
  // group file itself can exist, but a temporary with a longer name cannot be created beside it.
  doc->m_pszTitle = std::string(255 - 6, 'g');
  const std::string group = Path(doc->m_pszTitle + ".group");
  WriteText(group, "[GENERAL]\r\nLayerCount=1\r\n");
  ASSERT_EQ(ReadText(group), "[GENERAL]\r\nLayerCount=1\r\n");
  EXPECT_EQ(doc->WriteGroupFile(), IDNO);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Write Group File Failed"});
  EXPECT_EQ(ReadText(group), "[GENERAL]\r\nLayerCount=1\r\n");
  EXPECT_TRUE(doc->m_bLayersChanged);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(m_strFiles))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{doc->m_pszTitle + ".group"});
}

// What a save of the group killed half-way left beside it goes with the next
// save, and the group file stays whole.
TEST_F(LayerGroupFileTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
  ASSERT_TRUE(Start());
  WritePattern("a.pcx", 8, 1);
  WritePattern("b.bmp", 24, 2);
  COstrelDoc* doc = Open(Path("a.pcx"));
  ASSERT_NE(doc, nullptr);
  ASSERT_GE(doc->LoadLayer(Path("b.bmp").c_str()), 0);
  ASSERT_EQ(doc->WriteGroupFile(), IDYES);
  const std::string group = Path("a.group");
  const std::string saved = ReadText(group);
  // Lists what starts with the group's file name, except the group file itself; rfind with
  // position 0 is a starts-with test.
  auto beside = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_strFiles))
      if (const std::string name = e.path().filename().string(); name.rfind("a.group", 0) == 0 && name != "a.group")
        names.push_back(name);
    return names;
  };

  // A save in another process, killed after it began its temporary.
  CKilledProcess killed([&] {
    CFile half;
    // This runs in the other process, so a failure is reported by exit code 3 rather than by a
    // gtest check, and _exit runs no exit handlers.
    if (!half.Open(MakeTempName(group), CFile::modeWrite | CFile::modeCreateExclusive))
      ::_exit(3);
    half.Write("[GENERAL]\r\n", 11);
  });
  // Waiting first makes sure the temporary exists before the kill; killed too early, the process
  // might leave nothing to remove.
  ASSERT_TRUE(killed.WaitDone());
  ASSERT_TRUE(killed.Kill());
  // Without this check the empty list after the save would prove nothing.
  ASSERT_EQ(beside().size(), 1u);

  ASSERT_EQ(doc->WriteGroupFile(), IDYES);
  EXPECT_EQ(beside(), std::vector<std::string>{});
  EXPECT_EQ(ReadText(group), saved);
}

} // namespace
