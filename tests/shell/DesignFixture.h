#pragma once
// What the design document tests share: the running application (a main
// frame, templates, message boxes answered by the fixture), file dialogs
// answered from a queue, small layer images with a known pattern, image
// files written through the image-file object, reading pixels back, and an
// Esc at a chosen progress step.
#include "fileio/ImageFile.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/DocTemplate.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/EscAtStep.h"
#include "workbench/DesignFileDialog.h"

#include <QAction>
#include <QApplication>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Application state with nothing of its own, for pages that only need one.
class CTestAppState : public CAppState
{
};

class DesignFixture : public ShellFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    m_strFiles = m_dir.Path() + "/files/";
    std::filesystem::create_directories(m_strFiles);
    m_oldDialogHook = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      m_dialogs.push_back(request);
      if (m_answers.empty())
        return std::string();
      std::string answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    });
  }

  void TearDown() override
  {
    if (m_app)
      m_app->CloseAllDocuments(TRUE);
    SetFileDialogHook(m_oldDialogHook);
    ShellFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return m_strFiles + name; }

  // An image whose pixel (x, y) holds (x + 3y + seed) in every byte.
  static std::unique_ptr<CTiledImage> Pattern(int width, int height, int bits, int seed)
  {
    auto img = std::make_unique<CTiledImage>();
    img->Create(width, height, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
    const int bpp = bits == 24 ? 3 : 1;
    std::vector<BYTE> row(static_cast<std::size_t>(width) * bpp);
    for (int y = 0; y < height; ++y)
    {
      for (int x = 0; x < width; ++x)
        for (int b = 0; b < bpp; ++b)
          row[static_cast<std::size_t>(x * bpp + b)] =
            static_cast<BYTE>(bits == 1 ? (x + y + seed) & 1 : x + 3 * y + seed + b);
      img->WriteRow(row.data(), y);
    }
    img->m_bModified = FALSE;
    return img;
  }

  // Writes an image file of the format of path's extension.
  static void WriteImage(const std::string& path, CTiledImage* img)
  {
    CImageFile file;
    if (CImageFile::GetFileType(path.c_str()) == IMAGEFILE_ZUF)
      file.SaveZuf(path.c_str(), img, 2);
    else
      file.Save(path.c_str(), img, 0);
  }

  std::string WritePattern(const std::string& name, int bits, int seed, int width = 40, int height = 30)
  {
    auto img = Pattern(width, height, bits, seed);
    WriteImage(Path(name), img.get());
    return Path(name);
  }

  static std::vector<BYTE> Pixels(CTiledImage* img)
  {
    std::vector<BYTE> out(static_cast<std::size_t>(img->m_nWidth) * img->GetBytesPerPixel() * img->m_nHeight);
    for (int y = 0; y < img->m_nHeight; ++y)
      img->ReadRow(out.data() + static_cast<std::size_t>(y) * img->m_nWidth * img->GetBytesPerPixel(), y);
    return out;
  }

  static std::vector<BYTE> PixelsOfFile(const std::string& path)
  {
    CTiledImage img;
    img.LoadFile(path.c_str());
    return Pixels(&img);
  }

  static std::string ReadText(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void WriteText(const std::string& path, const std::string& text)
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  static bool Exists(const std::string& path)
  {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }

  static bool IsBound(CTiledImage* layer)
  {
    auto* file = dynamic_cast<CImageFile*>(layer->m_pImageFile.get());
    return file && file->IsOpen();
  }

  static std::vector<int> Visible(COstrelDoc* doc)
  {
    auto* view = doc->GetFirstDesignView();
    if (!view)
      return {};
    std::vector<int> v(view->m_visibleLayers.begin(), view->m_visibleLayers.end());
    std::sort(v.begin(), v.end());
    return v;
  }

  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }

  // Runs a menu command as a click on its item does.
  void Menu(UINT id)
  {
    QAction* action = Frame()->FindMenuAction(id);
    ASSERT_NE(action, nullptr) << id;
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
  }

  // A new design of the given depth.
  COstrelDoc* NewDesign(int bits, int width = 40, int height = 30)
  {
    m_app->m_nNewWidth = width;
    m_app->m_nNewHeight = height;
    m_app->m_nNewBits = static_cast<WORD>(bits);
    m_app->m_pNewImageSource = nullptr;
    return m_app->NewImageDocument();
  }

  std::vector<CDocument*> Designs() const { return m_app->GetDocTemplate(0)->GetDocuments(); }

  COstrelDoc* Open(const std::string& path)
  {
    return dynamic_cast<COstrelDoc*>(m_app->OpenDocumentFile(path.c_str()));
  }

  // Opens a design in a main frame of the given size, shown, so that the
  // view has its client size; its first view, or null.
  COstrelView* OpenShown(const std::string& path, int width, int height)
  {
    COstrelDoc* doc = Open(path);
    if (!doc)
      return nullptr;
    Frame()->resize(width, height);
    Frame()->show();
    QApplication::processEvents();
    return doc->GetFirstDesignView();
  }

  std::string m_strFiles;
  std::deque<std::string> m_answers; // paths the file dialogs choose; "" cancels
  std::vector<DESIGNFILEDIALOG> m_dialogs;
  FileDialogHook m_oldDialogHook;
};
