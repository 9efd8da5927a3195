#pragma once
// A program folder of the test's own (with the shipped ink table), a runtime
// folder for the instance lock, a configuration folder, message boxes
// recorded instead of shown, and the shell's modal dialogs answered with OK
// on the values they open with (tests that drive a dialog install their own
// hook).
#include "platform/core/Profile.h"
#include "platform/gui/MessageBox.h"
#include "shell/BuildProgram.h"
#include "platform/gui/ModalDialog.h"
#include "shell/OstrelApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/SourceTree.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ShellFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_strSource = SourceRoot();
    m_strAppDir = m_dir.Path() + "/program";
    m_strRuntime = m_dir.Path() + "/runtime";
    std::filesystem::create_directories(m_strAppDir);
    std::filesystem::create_directories(m_strRuntime);
    std::filesystem::copy_file(m_strSource + "/resources/InkDefine.dat", m_strAppDir + "/InkDefine.dat");
    ::setenv("XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str(), 1);
    // The swap file goes to the test's own folder.
    WritePrivateProfileString("SystemSetUp", "TmpDisk", m_dir.Path().c_str(), ProfileFile().c_str());
    m_oldHook = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call);
      return m_nAnswer;
    });
    m_oldModalHook = SetModalDialogHook([](QDialog* dialog) {
      dialog->accept();
      return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
  }

  void TearDown() override
  {
    m_app.reset();
    SetModalDialogHook(m_oldModalHook);
    SetMessageBoxHook(m_oldHook);
    SetProfilePath("");
  }

  std::string ProfileFile() const { return m_strAppDir + "/Orvo.ini"; }

  COstrelApp::Options Options() const
  {
    COstrelApp::Options o;
    o.strAppDir = m_strAppDir;
    o.strInstanceFolder = m_strRuntime;
    o.strInstanceName = "OrvoTest";
    o.bShowWindow = false;
    return o;
  }

  // Starts the application with the program's tools, commands and dialogs;
  // the result of its start-up.
  BOOL Start()
  {
    BuildProgram();
    m_app = std::make_unique<COstrelApp>(Options());
    return m_app->InitInstance();
  }

  // Closes the main frame the way the user does, then ends the application.
  void Stop()
  {
    if (m_app && m_app->m_pMainWnd)
      m_app->m_pMainWnd->OnClose();
    m_app.reset();
  }

  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxCall& c : m_boxes)
      texts.push_back(c.text);
    return texts;
  }

  TempDir m_dir;
  std::string m_strSource, m_strAppDir, m_strRuntime;
  std::unique_ptr<COstrelApp> m_app;
  std::vector<MessageBoxCall> m_boxes;
  int m_nAnswer = IDOK;
  MessageBoxHook m_oldHook;
  ModalDialogHook m_oldModalHook;
};
