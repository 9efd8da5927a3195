// What a user meets opening and saving designs through the menus: which
// files File > Open offers and opens, the message a damaged or unreachable
// file gives, and the window's name after Save As. With ORVO_SHOT_DIR set the
// file-error box is saved as a picture in each language.
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* const GS = "/usr/bin/gs";

class DesignFileMessagesTest : public DesignFixture
{
protected:
  // Opens path through File > Open; the texts of the boxes it showed.
  std::vector<std::string> OpenThroughTheMenu(const std::string& path)
  {
    m_boxes.clear();
    m_answers = {path};
    Menu(ID_FILE_OPEN);
    return BoxTexts();
  }

  COstrelDoc* ActiveDesign() const
  {
    QApplication::processEvents();
    auto* view = dynamic_cast<COstrelView*>(m_app->m_pActiveView);
    return view ? view->GetDocument() : nullptr;
  }

  std::string ChildCaption() const
  {
    CMDIChildWnd* child = Frame()->MDIGetActive();
    return child ? child->GetCaption() : std::string();
  }

};

// A folder the program cannot write into, or "" where there is none: root
// writes into folders whose permissions forbid it, not into the kernel's
// own read-only file system.
std::string ReadOnlyFolder(const std::string& scratch)
{
  if (::geteuid() != 0)
  {
    std::filesystem::create_directories(scratch);
    ::chmod(scratch.c_str(), 0500);
    return scratch + "/";
  }
  const int fd = ::open("/sys/orvo-probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0)
  {
    ::close(fd);
    ::unlink("/sys/orvo-probe");
    return std::string();
  }
  return errno == EACCES ? std::string("/sys/") : std::string();
}

} // namespace

TEST_F(DesignFileMessagesTest, APdfOpensAsTheSameDocumentNamedPsDoes)
{
  if (::access(GS, X_OK) != 0)
    GTEST_SKIP() << GS << " makes the PDF";
  ASSERT_TRUE(Start());
  WriteText(Path("src.ps"), "%!PS\n<< /PageSize [72 36] >> setpagedevice 0 0 1 setrgbcolor 0 0 72 36 rectfill "
                            "showpage\n");
  const std::string pdf = Path("doc.pdf");
  ASSERT_EQ(std::system(("'" + std::string(GS) + "' -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" +
                         pdf + "' '" + Path("src.ps") + "' >/dev/null 2>&1")
                          .c_str()),
            0);
  std::filesystem::copy_file(pdf, Path("renamed.ps"));
  for (const std::string& path : {Path("renamed.ps"), pdf, Path("DOC2.PDF")})
  {
    SCOPED_TRACE(path);
    if (!Exists(path))
      std::filesystem::copy_file(pdf, path);
    EXPECT_TRUE(OpenThroughTheMenu(path).empty()) << BoxTexts()[0];
    COstrelDoc* doc = ActiveDesign();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
    ASSERT_EQ(doc->m_nLayerCount, 1);
    CTiledImage* layer = doc->m_aLayers[0];
    DWORD colour = 0;
    layer->GetPixelColor(&colour, layer->m_nWidth / 2, layer->m_nHeight / 2);
    EXPECT_EQ(colour & 0xFFFFFF, 0x0000FFu) << "blue";
    m_app->CloseAllDocuments(TRUE);
  }
}

TEST_F(DesignFileMessagesTest, OpensAllTypeListsEveryExtensionTheProgramOpens)
{
  ASSERT_TRUE(Start());
  const std::string jpg = Path("photo.jpg");
  {
    // A JPEG the program reads: written by Qt.
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(img.save(QString::fromStdString(jpg), "JPG"));
  }
  EXPECT_TRUE(OpenThroughTheMenu(jpg).empty());
  ASSERT_NE(ActiveDesign(), nullptr);
  ASSERT_EQ(m_dialogs.size(), 1u);
  const DESIGNFILEDIALOG& open = m_dialogs[0];
  // A first-time user sees "All Type"; it names every extension a file
  // opens by, the images' and the group files'.
  ASSERT_EQ(open.nFilterIndex, static_cast<int>(open.aFilters.size()));
  EXPECT_EQ(open.aFilters.back().first, "All Type");
  std::string all = ";" + open.aFilters.back().second + ";";
  for (char& c : all)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const char* expected[] = {"*.zuf", "*.pcx", "*.bmp", "*.tif", "*.jpg", "*.c08", "*.ps",    "*.eps",
                            "*.epi", "*.prn", "*.pdf", "*.psd", "*.zus", "*.group"};
  for (const char* ext : expected)
    EXPECT_NE(all.find(";" + std::string(ext) + ";"), std::string::npos) << ext;
  // Nothing else, and each one opens.
  EXPECT_EQ(std::count(all.begin(), all.end(), '*'), static_cast<long>(std::size(expected))) << all;
  for (const char* ext : expected)
    EXPECT_TRUE(std::string(ext) == "*.group" || CImageFile::GetFileType(("x" + std::string(ext + 1)).c_str()) != 0)
      << ext;
}

// A grey 8 x 2 TIFF laid out as most programs write one: the pixels first,
// the directory last.
std::string TiffWithItsDirectoryLast()
{
  std::string b = std::string("II*\0", 4);
  auto u16 = [&](unsigned v) { b += static_cast<char>(v & 255), b += static_cast<char>(v >> 8); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(8 + 16);
  for (int i = 0; i < 16; ++i)
    b += static_cast<char>(i * 16);
  const unsigned entries[][3] = {{256, 3, 8}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                 {273, 4, 8}, {277, 3, 1}, {278, 3, 2}, {279, 4, 16}};
  u16(9);
  for (const auto& e : entries)
  {
    u16(e[0]), u16(e[1]), u32(1);
    if (e[1] == 3)
      u16(e[2]), u16(0);
    else
      u32(e[2]);
  }
  u32(0);
  return b;
}

TEST_F(DesignFileMessagesTest, ADamagedTiffSaysItsDataIsBad)
{
  ASSERT_TRUE(Start());
  const std::string bad = LoadString(IDS_FILE_BAD_DATA), unknown = LoadString(IDS_NOT_SUPPORT_FORMAT);
  struct
  {
    std::string what, whole;
  } files[] = {
    // 24-bit files go through the colour-managed reader, 8-bit ones through
    // the program's own strip reader.
    {"24 bits", ReadText(WritePattern("whole24.tif", 24, 1, 400, 300))},
    {"8 bits", ReadText(WritePattern("whole8.tif", 8, 1, 400, 300))},
    {"directory last", TiffWithItsDirectoryLast()},
  };
  for (const auto& f : files)
  {
    WriteText(Path("whole.tif"), f.whole);
    ASSERT_TRUE(OpenThroughTheMenu(Path("whole.tif")).empty()) << f.what;
    m_app->CloseAllDocuments(TRUE);
    for (std::size_t cut : {std::size_t{8}, std::size_t{20}, std::size_t{300}, f.whole.size() / 2})
    {
      if (cut >= f.whole.size())
        continue;
      SCOPED_TRACE(f.what + ", cut at " + std::to_string(cut));
      const std::string path = Path("cut.tif");
      WriteText(path, f.whole.substr(0, cut));
      EXPECT_EQ(OpenThroughTheMenu(path), std::vector<std::string>{bad});
      EXPECT_TRUE(Designs().empty()) << "a damaged file opened";
      m_app->CloseAllDocuments(TRUE);
    }
  }
  // What is no TIFF at all stays a format the program does not read.
  for (const std::string& text : {std::string("not a tiff at all"), std::string("II*")})
  {
    WriteText(Path("other.tif"), text);
    EXPECT_EQ(OpenThroughTheMenu(Path("other.tif")), std::vector<std::string>{unknown}) << text;
  }
}

TEST_F(DesignFileMessagesTest, AFileThatCannotBeReachedIsNamedWithTheReason)
{
  ASSERT_TRUE(Start());
  // A folder named like an image cannot be read as one.
  const std::string folder = Path("folder.bmp");
  std::filesystem::create_directories(folder);
  std::vector<std::string> boxes = OpenThroughTheMenu(folder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "The file could not be accessed.\nFile: " + folder + "\nReason: Is a directory");
  EXPECT_TRUE(Designs().empty());

  if (::geteuid() != 0)
  {
    const std::string locked = WritePattern("locked.bmp", 24, 1);
    ::chmod(locked.c_str(), 0);
    boxes = OpenThroughTheMenu(locked);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file could not be accessed.\nFile: " + locked + "\nReason: Permission denied");
  }

  // Save As into a folder that takes no files.
  const std::string readOnly = ReadOnlyFolder(m_dir.Path() + "/read-only");
  if (readOnly.empty())
    GTEST_SKIP() << "no folder here refuses a write";
  ASSERT_TRUE(OpenThroughTheMenu(WritePattern("a.bmp", 24, 1)).empty());
  COstrelDoc* doc = ActiveDesign();
  ASSERT_NE(doc, nullptr);
  const std::string target = readOnly + "copy.bmp";
  m_boxes.clear();
  m_answers = {target};
  Menu(ID_FILE_SAVE_AS);
  ::chmod((m_dir.Path() + "/read-only").c_str(), 0700);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "The file could not be accessed.\nFile: " + target + "\nReason: Permission denied");
  EXPECT_EQ(doc->GetPathName(), Path("a.bmp")) << "the design keeps its file";
}

TEST_F(DesignFileMessagesTest, TheFileBoxSpeaksTheProgramsLanguage)
{
  const struct
  {
    int language;
    const char* text;
  } cases[] = {
    {LANGUAGE_ENGLISH, "The disk is full.\nFile: /d/x.zuf\nReason: No space left on device"},
    {LANGUAGE_CHINESE_SIMPLIFIED, "磁盘已满。\n文件：/d/x.zuf\n原因：设备上没有空间"},
    {LANGUAGE_CHINESE_TRADITIONAL, "磁碟已滿。\n檔案：/d/x.zuf\n原因：裝置上已無空間"},
  };
  for (const auto& c : cases)
  {
    SetStringLanguage(c.language);
    m_boxes.clear();
    RunCommand([] { throw CFileException(CFileException::diskFull, "/d/x.zuf", ENOSPC); });
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], c.text);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  // Without a name or a reason the line is left out.
  m_boxes.clear();
  RunCommand([] { throw CFileException(CFileException::fileNotFound, ""); });
  RunCommand([] { throw CFileException(CFileException::badPath, "/d/y.bmp"); });
  // An error the tables do not name is told as the system tells it.
  RunCommand([] { throw CFileException(CFileException::genericException, "/d/z.bmp", EPROTO); });
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The file could not be located.",
                                                  "All or part of the path is invalid.\nFile: /d/y.bmp",
                                                  "An unspecified error occurred.\nFile: /d/z.bmp\nReason: " +
                                                    std::string(std::strerror(EPROTO))}));

  if (!PictureFolder())
    return;
  SavePicturesInEachLanguage("file_error_box", [this] {
    m_boxes.clear();
    RunCommand([] {
      throw CFileException(CFileException::accessDenied, "/home/designer/designs/cotton print.zuf", EACCES);
    });
    return std::make_unique<QMessageBox>(QMessageBox::Warning, QString::fromStdString(LoadString(IDS_APP_TITLE)),
                                         QString::fromStdString(BoxTexts().at(0)), QMessageBox::Ok);
  });
}

TEST_F(DesignFileMessagesTest, SaveAsGivesTheWindowTheNewName)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(OpenThroughTheMenu(WritePattern("first.bmp", 24, 1)).empty());
  COstrelDoc* doc = ActiveDesign();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ChildCaption().rfind("first.bmp", 0), 0u) << ChildCaption();

  m_answers = {Path("second.pcx")};
  Menu(ID_FILE_SAVE_AS);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(doc->GetPathName(), Path("second.pcx"));
  EXPECT_EQ(doc->GetTitle(), "second.pcx");
  EXPECT_EQ(doc->m_pszTitle, "second");
  EXPECT_EQ(ChildCaption().rfind("second.pcx", 0), 0u) << ChildCaption();
  const std::string mainTitle = Frame()->windowTitle().toStdString();
  EXPECT_NE(mainTitle.find("second.pcx"), std::string::npos) << mainTitle;
  // The design is that file now: opening it again brings this window back.
  EXPECT_TRUE(OpenThroughTheMenu(Path("second.pcx")).empty());
  EXPECT_EQ(Designs().size(), 1u);
  EXPECT_EQ(ActiveDesign(), doc);

  // A .zuf design saved as a copy stays its own file, as its layer does.
  ASSERT_TRUE(OpenThroughTheMenu(WritePattern("own.zuf", 8, 2)).empty());
  COstrelDoc* zuf = ActiveDesign();
  ASSERT_NE(zuf, nullptr);
  m_answers = {Path("copy.zuf")};
  Menu(ID_FILE_SAVE_AS);
  EXPECT_TRUE(Exists(Path("copy.zuf")));
  EXPECT_EQ(zuf->GetPathName(), Path("own.zuf"));
  EXPECT_EQ(ChildCaption().rfind("own.zuf", 0), 0u) << ChildCaption();

  // A design of several layers is its group file.
  COstrelDoc* group = NewDesign(8);
  group->AddLayer(Pattern(8, 8, 8, 1).release(), FALSE);
  m_answers = {Path("l1.bmp"), Path("l2.bmp"), Path("both.group")};
  Menu(ID_FILE_SAVE_AS);
  EXPECT_TRUE(Exists(Path("both.group")));
  EXPECT_EQ(group->GetPathName(), Path("both.group"));
  EXPECT_EQ(ChildCaption().rfind("both.group", 0), 0u) << ChildCaption();
}
