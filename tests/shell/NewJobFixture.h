#pragma once
// The program started with one new print job: m_doc and m_view are its. A
// test that installs hooks start-up must see installs them in SetUp before
// calling StartWithNewJob, and puts them back after this TearDown.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DocTemplate.h"
#include "tests/shell/ShellFixture.h"

class NewJobFixture : public ShellFixture
{
protected:
  void StartWithNewJob()
  {
    ASSERT_TRUE(Start());
    m_app->OnNewJob();
    m_doc = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().at(0));
    ASSERT_TRUE(m_doc);
    m_view = m_doc->GetJobView();
    ASSERT_TRUE(m_view);
  }
  // An 8-bit image file of w x h pixels at dpi, in the test's folder.
  std::string ImageFile(const std::string& name, int w, int h, int dpi = 254)
  {
    CTiledImage image;
    image.AllocateTiles(w, h, 8, 4, 0, 0);
    image.m_nDpi = dpi;
    const std::string path = m_dir.File(name);
    CImageFile file;
    file.Save(path.c_str(), &image, 0);
    return path;
  }

  void TearDown() override
  {
    // Closing the program asks about a changed job: nothing is left to ask.
    if (m_view)
      m_view->m_layout.m_bModified = FALSE;
    Stop();
    ShellFixture::TearDown();
  }

  CPrintInterfaceDoc* m_doc = nullptr;
  CPrintInterfaceView* m_view = nullptr;
};
