#pragma once
// The program as a new user gets it: a program folder holding what the build
// puts beside the program (printer list, model files, driver library, ink
// table, profiles, default settings), a settings file without any printer
// set-up, and the program started the way main starts it. File dialogs are
// answered by the test (the import's image, the printers' output files);
// message boxes are recorded.
#include "app/PrintInstall.h"
#include "app/ProgramStart.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Frame.h"
#include "rip/PortPrinter.h"
#include "rip/PrintJob.h"
#include "rip/PrinterRegistry.h"
#include "tests/shell/NewJobFixture.h"
#include "workbench/DesignFileDialog.h"

#include <QCoreApplication>
#include <QThread>

#include <filesystem>
#include <string>
#include <vector>

class PrintPathFixture : public NewJobFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    CopyProgramFolder();
    m_strOut = m_dir.File("out");
    std::filesystem::create_directory(m_strOut);
    m_oldDialogHook = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      m_requests.push_back(request);
      m_dialogOnUserInterfaceThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
      if (request.bOpen)
        return m_strImage;
      return m_strSaveAnswer;
    });
  }
  void TearDown() override
  {
    NewJobFixture::TearDown();
    SetFileDialogHook(m_oldDialogHook);
    SetPrinterFileChooser(nullptr);
    CPrintInterfaceView::SetPrintJobRunner(nullptr);
    SetPrintJobDialog(nullptr);
    SetPrintJobMessageBox(nullptr);
    SetPrinterFolder("");
  }

  // Everything the build put beside the program, except the program itself,
  // the build system's own files and settings files a run of it left.
  void CopyProgramFolder()
  {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(ORVO_PROGRAM).parent_path();
    for (const fs::directory_entry& entry : fs::directory_iterator(built))
    {
      const std::string name = entry.path().filename().string();
      if (name == fs::path(ORVO_PROGRAM).filename().string() || name == "CMakeFiles" ||
          entry.path().extension() == ".cmake" ||
          (entry.path().extension() == ".ini" && name != DEFAULT_SETTINGS_FILE))
        continue;
      fs::copy(entry.path(), m_strAppDir + "/" + name,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }

  // Starts the program as main does.
  void StartProgramAsMainDoes()
  {
    InstallProgramServices();
    m_app = std::make_unique<COstrelApp>(Options());
    InstallPrintEngine();
    ASSERT_TRUE(StartProgram(*m_app));
  }

  // File > New Job, then Import of a mid-grey image (2 x 1 cm at 254 dpi),
  // which every process ink prints.
  void NewJobWithAnImage()
  {
    ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20051));
    const auto& jobs = m_app->GetDocTemplate(1)->GetDocuments();
    ASSERT_EQ(jobs.size(), 1u);
    m_doc = dynamic_cast<CPrintInterfaceDoc*>(jobs.at(0));
    ASSERT_TRUE(m_doc);
    m_view = m_doc->GetJobView();
    ASSERT_TRUE(m_view);
    CTiledImage image;
    image.Create(200, 100, 24, 0x808080);
    image.m_nDpi = 254;
    m_strImage = m_dir.File("swatch.tif");
    CImageFile().Save(m_strImage.c_str(), &image, 0);
    ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20054));
    ASSERT_TRUE(m_view->m_layout.m_pImages);
    m_requests.clear();
    m_dialogOnUserInterfaceThread.clear();
  }

  // File > Print.
  void Print() { ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20047)); }

  std::string m_strOut;          // where the test's answers put printed files
  std::string m_strImage;        // the import's answer
  std::string m_strSaveAnswer;   // the printers' file dialog's answer ("" cancels)
  std::vector<DESIGNFILEDIALOG> m_requests;
  std::vector<bool> m_dialogOnUserInterfaceThread;
  FileDialogHook m_oldDialogHook;
};
