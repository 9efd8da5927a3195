#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringTable.h"
#include "tests/support/TiledFixture.h"
#include "workbench/DesignFileDialog.h"
#include "workbench/MyFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const FILEDIALOGFILTERS kLayerFilters = {
  {"Zuf Files(*.zuf)", "*.zuf"},   {"PCX Files (*.pcx)", "*.pcx"},   {"BMP Files (*.bmp)", "*.bmp"},
  {"TIFF Files (*.tif)", "*.tif"}, {"C08 Files (*.C08)", "*.C08"},
  {"All Type", "*.zuf;*.pcx;*.bmp;*.tif;*.C08"},
};

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A plain 24-bit BMP as outside programs write it: no layer extras, so no
// stored thumbnail. Every pixel is blue, green, red.
std::vector<BYTE> PlainBmp(int width, int height, BYTE blue, BYTE green, BYTE red)
{
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<BYTE> b(54 + static_cast<std::size_t>(stride) * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLE32(&b[2], static_cast<std::uint32_t>(b.size()));
  PutLE32(&b[10], 54);
  PutLE32(&b[14], 40);
  PutLE32(&b[18], static_cast<std::uint32_t>(width));
  PutLE32(&b[22], static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      BYTE* px = &b[54 + static_cast<std::size_t>(y) * stride + 3 * x];
      px[0] = blue;
      px[1] = green;
      px[2] = red;
    }
  return b;
}

// The same as an 8-bit BMP with a palette in which index 1 is the colour;
// every pixel is index 1.
std::vector<BYTE> PlainBmp8(int width, int height, BYTE blue, BYTE green, BYTE red)
{
  const int stride = (width + 3) / 4 * 4;
  const std::size_t bits = 54 + 1024;
  std::vector<BYTE> b(bits + static_cast<std::size_t>(stride) * height, 1);
  std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(bits), BYTE(0));
  b[0] = 'B';
  b[1] = 'M';
  PutLE32(&b[2], static_cast<std::uint32_t>(b.size()));
  PutLE32(&b[10], static_cast<std::uint32_t>(bits));
  PutLE32(&b[14], 40);
  PutLE32(&b[18], static_cast<std::uint32_t>(width));
  PutLE32(&b[22], static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 8;
  PutLE32(&b[46], 256);
  BYTE* colour = &b[54 + 4];
  colour[0] = blue;
  colour[1] = green;
  colour[2] = red;
  return b;
}

// A layer saved by the program: it carries a stored thumbnail.
void SaveLayer(const std::string& path, int width, int height, BYTE blue, BYTE green, BYTE red)
{
  CTiledImage image;
  image.Create(width, height, 24, 0xFFFFFF);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x)
  {
    row[3 * x] = blue;
    row[3 * x + 1] = green;
    row[3 * x + 2] = red;
  }
  for (int y = 0; y < height; ++y)
    image.WriteRow(row.data(), y);
  CImageFile().Save(path.c_str(), &image, 0);
}

QRgb PixelOf(const FILEPREVIEW& p, int x, int y)
{
  return PreviewPicture(p).pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(MyFileDialogRules, DefaultExtensionOfAFilter)
{
  struct Case
  {
    int index;
    const char* expected;
  };
  const Case cases[] = {
    {0, "zuf"}, // index 0 means the first filter
    {1, "zuf"},
    {4, "tif"},
    {5, "C08"}, // spelled as the pattern spells it
    {6, ""},    // a pattern list names no single extension
    {7, ""},    // past the end
    {-3, "zuf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterDefaultExtension(kLayerFilters, c.index), c.expected) << c.index;
  EXPECT_EQ(FilterDefaultExtension({{"All", "*.*"}}, 1), "");
  EXPECT_EQ(FilterDefaultExtension({{"Odd", "design"}}, 1), "");
  EXPECT_EQ(FilterDefaultExtension({}, 1), "");
}

TEST(MyFileDialogRules, ExtensionAdjustment)
{
  struct Case
  {
    const char* name;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
    {"photo.bmp", "tif", "photo.tif"},
    {"photo", "tif", "photo.tif"},
    {"photo.", "tif", "photo.tif"},
    {"my.design.zuf", "pcx", "my.design.pcx"}, // only the part after the last '.'
    {"old.d/photo", "tif", "old.d/photo.tif"}, // a typed folder's dot is no extension
    {"old.d/", "tif", "old.d/"},
    {"photo.bmp", "", "photo.bmp"},             // a pattern list: left as it is
    {"", "tif", ""},
    // The same extension in another case is the file the user picked: here
    // x.C08 would be another file than x.c08.
    {"x.c08", "C08", "x.c08"},
    {"x.TIF", "tif", "x.TIF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdjustExtension(c.name, c.extension), c.expected) << c.name << " " << c.extension;
}

TEST(MyFileDialogRules, PreviewFitsTheSquareAndCentresInTheBox)
{
  struct Case
  {
    int width, height;
    LONG cx, cy;
  };
  const Case cases[] = {
    {640, 480, 100, 75},  // wide: 100 across
    {480, 640, 75, 100},  // tall: 100 high
    {300, 300, 100, 100}, // square
    {30, 20, 100, 66},    // small images are enlarged
    {5000, 40, 100, 1},   // a sliver keeps one row instead of none
    {0, 40, 0, 0},
  };
  for (const Case& c : cases)
  {
    const SIZE s = FitPreviewSize(c.width, c.height);
    EXPECT_EQ(s.cx, c.cx) << c.width << "x" << c.height;
    EXPECT_EQ(s.cy, c.cy) << c.width << "x" << c.height;
  }

  const RECT box = PreviewBoxForText(228);
  EXPECT_EQ(box.left, 30);
  EXPECT_EQ(box.top, 215);
  EXPECT_EQ(box.right, 150);
  EXPECT_EQ(box.bottom, 335);
  const POINT wide = CenterInBox(box, 100, 75);
  EXPECT_EQ(wide.x, 40);
  EXPECT_EQ(wide.y, 237);
  const POINT thumb = CenterInBox(box, 120, 120);
  EXPECT_EQ(thumb.x, 30);
  EXPECT_EQ(thumb.y, 215);
}

class FilePreviewTest : public TiledFixture
{
protected:
  std::string File(const char* name) const { return m_dir.Path() + "/" + name; }
};

TEST_F(FilePreviewTest, StoredThumbnailOrReducedLoad)
{
  SaveLayer(File("layer.pcx"), 64, 48, 0, 0, 255);
  WriteBytes(File("plain.bmp"), PlainBmp(40, 80, 255, 0, 0));

  const FILEPREVIEW stored = ReadFilePreview(File("layer.pcx"));
  ASSERT_TRUE(stored.bValid);
  ASSERT_TRUE(stored.HasPicture());
  EXPECT_LT(stored.bmi.bmiHeader.biHeight, 0); // thumbnails are top-down
  EXPECT_LE(stored.PictureWidth(), PREVIEW_BOX_SIDE);
  EXPECT_EQ(PixelOf(stored, 0, 0), 0xFF0000u); // red
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(PreviewSizeText(stored), "64 X 48 24 bit");

  // No thumbnail: the image itself, fitted (tall: 100 high) and rendered.
  const FILEPREVIEW loaded = ReadFilePreview(File("plain.bmp"));
  ASSERT_TRUE(loaded.bValid);
  ASSERT_TRUE(loaded.HasPicture());
  EXPECT_EQ(loaded.PictureWidth(), 50);
  EXPECT_EQ(loaded.PictureHeight(), 100);
  EXPECT_EQ(PixelOf(loaded, 0, 0), 0x0000FFu); // blue
  EXPECT_EQ(PixelOf(loaded, 49, 99), 0x0000FFu);
  EXPECT_EQ(PreviewSizeText(loaded), "40 X 80 24 bit");

  // An indexed image renders in its own depth: the palette must come along.
  WriteBytes(File("indexed.bmp"), PlainBmp8(120, 30, 0, 255, 0));
  const FILEPREVIEW indexed = ReadFilePreview(File("indexed.bmp"));
  ASSERT_TRUE(indexed.HasPicture());
  EXPECT_EQ(indexed.bmi.bmiHeader.biBitCount, 8);
  EXPECT_EQ(indexed.PictureWidth(), 100);
  EXPECT_EQ(indexed.PictureHeight(), 25);
  EXPECT_EQ(PixelOf(indexed, 50, 12), 0x00FF00u); // green
  EXPECT_EQ(PreviewSizeText(indexed), "120 X 30  8 bit");
  EXPECT_FALSE(g_bPreviewLoad); // the reduced load is over
}

TEST_F(FilePreviewTest, DamagedOrForeignFilesGiveTheEmptyBox)
{
  std::vector<BYTE> bmp = PlainBmp(40, 80, 255, 0, 0);
  std::vector<BYTE> cutPixels(bmp.begin(), bmp.begin() + 54 + 100); // header whole, pixels cut
  std::vector<BYTE> hugeBmp = PlainBmp(2, 2, 0, 0, 0);
  PutLE32(&hugeBmp[18], 0x7FFFFFFF); // a size the file cannot hold
  PutLE32(&hugeBmp[22], 0x7FFFFFFF);
  std::vector<BYTE> garbage(300);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<BYTE>(i * 37 + 11);
  struct Case
  {
    const char* name;
    std::vector<BYTE> bytes;
  };
  const std::vector<Case> cases = {
    {"empty.pcx", {}},         {"short.bmp", {'B', 'M', 0, 0}}, {"cut.bmp", cutPixels},
    {"huge.bmp", hugeBmp},     {"noise.tif", garbage},          {"noise.zuf", garbage},
    {"noise.pcx", garbage},    {"noise.C08", garbage},          {"notes.txt", {'h', 'i'}},
  };
  for (const Case& c : cases)
  {
    WriteBytes(File(c.name), c.bytes);
    const FILEPREVIEW p = ReadFilePreview(File(c.name));
    EXPECT_FALSE(p.bValid) << c.name;
    EXPECT_FALSE(p.HasPicture()) << c.name;
    EXPECT_EQ(PreviewSizeText(p), "") << c.name;
  }
  EXPECT_FALSE(ReadFilePreview(File("missing.pcx")).bValid);
  EXPECT_FALSE(g_bPreviewLoad);
}

// The dialog on screen (offscreen), over a folder of the test's own.
class MyFileDialogTest : public TiledFixture
{
protected:
  void SetUp() override
  {
    TiledFixture::SetUp();
    SetStringLanguage(LANGUAGE_ENGLISH);
    m_strFolder = m_dir.Path() + "/designs";
    std::filesystem::create_directories(m_strFolder);
    SaveLayer(m_strFolder + "/rose.pcx", 64, 48, 0, 0, 255);
    WriteBytes(m_strFolder + "/plain.bmp", PlainBmp(40, 80, 255, 0, 0));
    WriteBytes(m_strFolder + "/broken.pcx", {10, 5, 1});
  }

  std::unique_ptr<CMyFileDialog> Open(BOOL open, int filterIndex, const char* name = nullptr)
  {
    auto dlg = std::make_unique<CMyFileDialog>(open, nullptr, name, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                               kLayerFilters, nullptr);
    QSignalSpy loaded(dlg->findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded);
    dlg->setDirectory(QString::fromStdString(m_strFolder));
    dlg->m_nFilterIndex = filterIndex;
    dlg->ApplyFilterIndex();
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    if (loaded.isEmpty())
      loaded.wait(5000);
    return dlg;
  }

  // Makes the file current in the dialog's list, as a click does.
  void SelectInList(CMyFileDialog& dlg, const char* name)
  {
    auto* list = dlg.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dlg.findChild<QFileSystemModel*>();
    ASSERT_TRUE(list && model);
    const QModelIndex index = model->index(QString::fromStdString(m_strFolder + "/" + name));
    ASSERT_TRUE(index.isValid()) << name;
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
  }

  QImage Pane(CMyFileDialog& dlg)
  {
    return dlg.GetPreviewPane()->grab().toImage();
  }

  QRgb BoxCentre(CMyFileDialog& dlg)
  {
    const RECT& box = dlg.GetPreviewRect();
    return Pane(dlg).pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2) & 0xFFFFFF;
  }

  QPoint BoxPoint(CMyFileDialog& dlg, int dx, int dy)
  {
    const RECT& box = dlg.GetPreviewRect();
    return QPoint(box.left + dx, box.top + dy);
  }

  std::string m_strFolder;
};

TEST_F(MyFileDialogTest, SelectingAFileShowsItsPreview)
{
  auto dlg = Open(TRUE, 6);
  SelectInList(*dlg, "rose.pcx");
  EXPECT_EQ(dlg->GetCurrentName(), "rose.pcx");
  EXPECT_EQ(dlg->GetFileNameEdit()->text(), QStringLiteral("rose.pcx"));
  EXPECT_EQ(BoxCentre(*dlg), 0xFF0000u); // the red layer's thumbnail
  EXPECT_EQ(dlg->GetSizeText()->text(), QStringLiteral("64 X 48 24 bit"));

  SelectInList(*dlg, "plain.bmp");
  EXPECT_EQ(BoxCentre(*dlg), 0x0000FFu);
  // Tall: 50 x 100 centred, so the box's left strip stays grey.
  EXPECT_EQ(Pane(*dlg).pixel(BoxPoint(*dlg, 5, 60)) & 0xFFFFFF, 0xBCBCBCu);
  EXPECT_EQ(dlg->GetSizeText()->text(), QStringLiteral("40 X 80 24 bit"));

  SelectInList(*dlg, "broken.pcx");
  EXPECT_EQ(BoxCentre(*dlg), 0xBCBCBCu); // the grey box alone
  EXPECT_EQ(dlg->GetSizeText()->text(), QString());
}

TEST_F(MyFileDialogTest, NameFollowsTheFileType)
{
  // An open dialog with the TIFF filter: a selected photo.bmp reads photo.tif.
  auto open = Open(TRUE, 4);
  EXPECT_EQ(open->GetDefaultExtension(), "tif");
  open->OnFileNameChange(QString::fromStdString(m_strFolder + "/plain.bmp"));
  EXPECT_EQ(open->GetFileNameEdit()->text(), QStringLiteral("plain.tif"));
  EXPECT_EQ(BoxCentre(*open), 0xBCBCBCu); // plain.tif does not exist: no picture
  // A folder names no file.
  open->OnFileNameChange(QString::fromStdString(m_strFolder));
  EXPECT_EQ(open->GetCurrentName(), "");

  // A save dialog: the user's typed name follows the chosen type, and a
  // pattern list leaves it as it is.
  auto save = Open(FALSE, 0);
  EXPECT_EQ(save->m_nFilterIndex, 1);
  EXPECT_EQ(save->GetDefaultExtension(), "zuf");
  QLineEdit* edit = save->GetFileNameEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "motif.zuf");
  auto* types = save->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  struct Step
  {
    int index; // 0-based in the type list
    const char* expected;
  };
  const Step steps[] = {{3, "motif.tif"}, {1, "motif.pcx"}, {5, "motif.pcx"}, {4, "motif.C08"}};
  for (const Step& s : steps)
  {
    types->setCurrentIndex(s.index);
    emit types->activated(s.index);
    emit types->textActivated(types->itemText(s.index));
    QApplication::processEvents();
    EXPECT_EQ(save->m_nFilterIndex, s.index + 1);
    EXPECT_EQ(edit->text().toStdString(), s.expected) << s.index;
  }
}

TEST_F(MyFileDialogTest, ClicksOnThePreview)
{
  auto dlg = Open(TRUE, 6);
  SelectInList(*dlg, "rose.pcx");
  QWidget* pane = dlg->GetPreviewPane();
  QLineEdit* edit = dlg->GetFileNameEdit();

  // Outside the box, or with no name, a double click does nothing special.
  QTest::mouseDClick(pane, Qt::LeftButton, {}, BoxPoint(*dlg, -5, 10));
  EXPECT_TRUE(dlg->isVisible());

  // A single click puts the previewed name back in the name box.
  edit->setText(QStringLiteral("other"));
  QTest::mouseClick(pane, Qt::LeftButton, {}, BoxPoint(*dlg, 0, 0)); // the edge counts
  EXPECT_EQ(edit->text(), QStringLiteral("rose.pcx"));

  // A double click inside accepts the previewed file.
  edit->setText(QStringLiteral("other"));
  QTest::mouseDClick(pane, Qt::LeftButton, {}, BoxPoint(*dlg, PREVIEW_BOX_SIDE, PREVIEW_BOX_SIDE));
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(dlg->GetPathName(), m_strFolder + "/rose.pcx");
}

TEST_F(MyFileDialogTest, RunFileDialogShowsThePreviewDialog)
{
  DESIGNFILEDIALOG request = MakeOpenDesignRequest();
  request.strInitialDir = m_strFolder;
  request.nFilterIndex = 2;
  struct Answer
  {
    const char* typed; // nullptr: Cancel
    int filter;        // 0-based type chosen before the answer
    std::string expected;
    int expectedIndex;
  };
  const Answer answers[] = {
    {nullptr, 2, "", 2},
    {"rose.pcx", 11, m_strFolder + "/rose.pcx", 12},
  };
  for (const Answer& a : answers)
  {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CMyFileDialog*>(QApplication::activeModalWidget());
      seen = dlg != nullptr;
      if (!dlg)
        return;
      auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      types->setCurrentIndex(a.filter);
      emit types->activated(a.filter);
      emit types->textActivated(types->itemText(a.filter));
      if (!a.typed)
      {
        dlg->reject();
        return;
      }
      dlg->GetFileNameEdit()->setText(QString::fromUtf8(a.typed));
      static_cast<QDialog*>(dlg)->accept();
    });
    request.nFilterIndex = 2;
    EXPECT_EQ(RunFileDialog(request, nullptr), a.expected);
    EXPECT_TRUE(seen);
    EXPECT_EQ(request.nFilterIndex, a.expectedIndex);
  }
}

// Offscreen pictures of the open and save dialogs in the three languages, for
// a person to look at: set ORVO_SHOT_DIR to a folder to get them.
TEST_F(MyFileDialogTest, Screenshots)
{
  const char* folder = std::getenv("ORVO_SHOT_DIR");
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  // A check of the kind the program designs: two grounds and a red over-check.
  const int width = 360, height = 240;
  CTiledImage check;
  check.Create(width, height, 24, 0xFFFFFF);
  std::vector<BYTE> row(3 * width);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      const bool ground = (x / 40 + y / 40) % 2 == 0, over = x % 80 < 6 || y % 80 < 6;
      const BYTE bgr[3] = {BYTE(over ? 40 : ground ? 90 : 200), BYTE(over ? 30 : ground ? 50 : 190),
                           BYTE(over ? 200 : ground ? 20 : 230)};
      std::copy(bgr, bgr + 3, &row[3 * x]);
    }
    check.WriteRow(row.data(), y);
  }
  CImageFile().Save((m_strFolder + "/tartan.pcx").c_str(), &check, 0);
  const char* languages[] = {"en", "zh_CN", "zh_TW"};
  for (int language = 0; language < 3; ++language)
  {
    SetStringLanguage(language);
    // The toolkit's own texts in the same language, as the program loads them.
    QTranslator toolkit;
    if (language > 0 && toolkit.load(QString::fromLatin1(language == 1 ? "qtbase_zh_CN" : "qtbase_zh_TW"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(&toolkit);
    for (BOOL open : {TRUE, FALSE})
    {
      auto dlg = Open(open, open ? 6 : 2);
      SelectInList(*dlg, "tartan.pcx");
      dlg->resize(860, 560);
      QApplication::processEvents();
      const std::string path =
        std::string(folder) + "/" + (open ? "open_" : "save_") + languages[language] + ".png";
      EXPECT_TRUE(dlg->grab().save(QString::fromStdString(path)));
    }
    QCoreApplication::removeTranslator(&toolkit);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
