// View > Image information (32847) through the design view: each line's
// text from the string tables, the memory in 64 bits, the repeat names and
// the drop fraction, and the empty sheet without a layer.
#include "adjust/gui/ImageInfoDlg.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QLabel>

#include <gtest/gtest.h>


namespace
{

// Opens the information dialog through the design view's command and compares its lines with fixed
// English texts. A hook put in before the application starts catches the modal dialog, copies its
// labels into m_shown and answers in place of a user. The second test skips the dialog and calls
// ImageInfoLines directly on layers whose fields are set by hand. TearDown puts the former hook
// back, since the hook holds a pointer to the fixture.
class ImageInfoDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    // The texts are copied as strings, so the comparison does not depend on the dialog still
    // existing after the command returns.
    m_oldHook = SetModalDialogHook([this](QDialog* dlg) {
      if (auto* info = dynamic_cast<CImageInfoDlg*>(dlg))
        for (QLabel* line : info->m_apLine)
          m_shown.push_back(line->text().toStdString());
      return IDOK;
    });
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    SetModalDialogHook(m_oldHook);
    SetStringLanguage(LANGUAGE_ENGLISH);
    DesignFixture::TearDown();
  }
  std::vector<std::string> m_shown;
  ModalDialogHook m_oldHook;
};

TEST_F(ImageInfoDlgTest, EachLineTellsItsPartOfTheLayer)
{
  COstrelDoc* doc = NewDesign(8, 300, 150);
  QApplication::processEvents();
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_pszTitle = "cloth";
  layer->m_nFileType = 2;
  layer->m_nDpi = 150;
  layer->m_nSepType = 1;
  layer->m_nSepColors = 6;
  layer->m_nRepeatType = 1;
  layer->m_nDropNum = 1;
  layer->m_nDropDen = 2;
  ASSERT_TRUE(doc->GetFirstDesignView()->OnCmdMsg(32847, CmdCode::Command, nullptr));
  // 300 pixels at 150 dpi are 2 inches or 50.8 mm. 300 x 150 pixels of 8 bits are 45000 bytes, or
  // 43.9 KB, shown as 44.
  const std::vector<std::string> expected = {
    "File Name: cloth.tif",
    "Separated: 6 colors.",
    "Resolution: 150 (DPI)",
    "Bit Count: 8 bits",
    "Size: \t300 x 150 (pixel), \n\t50.800 x 25.400 (mm), \n\t2.0000 x 1.0000 (Inch)",
    "Memory: 44 (KB)",
    "RepeatMode: Hor(1/2)",
    "No Masking.",
  };
  EXPECT_EQ(m_shown, expected);
  if (PictureFolder())
    SavePicturesInEachLanguage("image_info", [&]() -> std::unique_ptr<QWidget> {
      auto dlg = std::make_unique<CImageInfoDlg>();
      dlg->OnInitDialog(layer);
      dlg->adjustSize();
      return dlg;
    });
}

TEST_F(ImageInfoDlgTest, LinesForOtherKindsOfLayers)
{
  struct Case
  {
    // masks goes into one entry of m_nMaskRuns; the other fields go to the layer under their own
    // names.
    int bits, width, height, fileType, repeat, masks;
    const char* fileName;
    const char* bitCount;
    const char* memory;
    const char* repeatMode;
    const char* masking;
  };
  // 20000 x 5000 at 24 bits is 2.4e9 bits: more than an int holds.
  const Case cases[] = {
    {24, 20000, 5000, 3, 0, 0, "File Name: big.bmp", "Bit Count: 24 bits", "Memory: 292969 (KB)", "RepeatMode: Normal",
     "No Masking."},
    {1, 9, 9, 4, 20, 1, "File Name: big", "Bit Count: 1 bit", "Memory: 1 (KB)", "RepeatMode: YSymmRot270", "Masking."},
    {8, 10, 10, 7, 2, 0, "File Name: big.grp", "Bit Count: 8 bits", "Memory: 1 (KB)", "RepeatMode: Ver(3/4)",
     "No Masking."},
    {8, 10, 10, 5, 21, 0, "File Name: big.zuf", "Bit Count: 8 bits", "Memory: 1 (KB)", "RepeatMode: 21", "No Masking."},
  };
  // File type 4 adds no extension, and repeat 21 has no name, so its number is shown. The drop
  // fraction 3/4 is set in each case but appears for repeat 2 alone. Memory is rounded up: 9 x 9
  // pixels of 1 bit still give 1 KB.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fileName);
    CTiledImage layer;
    layer.AllocateTiles(c.width, c.height, c.bits, 4, 0, 0);
    layer.m_pszTitle = "big";
    layer.m_nFileType = c.fileType;
    layer.m_nRepeatType = c.repeat;
    layer.m_nDropNum = 3;
    layer.m_nDropDen = 4;
    layer.m_nMaskRuns[1] = c.masks;
    const IMAGEINFOLINES lines = ImageInfoLines(&layer);
    EXPECT_EQ(lines.strFileName, c.fileName);
    EXPECT_EQ(lines.strBitCount, c.bitCount);
    EXPECT_EQ(lines.strMemory, c.memory);
    EXPECT_EQ(lines.strRepeat, c.repeatMode);
    EXPECT_EQ(lines.strMasking, c.masking);
    EXPECT_EQ(lines.strSeparation, "Not Separated.");
  }
  // A null layer is allowed and leaves these texts empty.
  const IMAGEINFOLINES none = ImageInfoLines(nullptr);
  EXPECT_TRUE(none.strFileName.empty() && none.strSize.empty() && none.strMemory.empty());
}

} // namespace
