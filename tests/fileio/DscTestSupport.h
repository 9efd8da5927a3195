#pragma once
// What the PostScript tests share: a folder of the test's own for expanded
// copies of compressed documents, and the scanner's and the import's
// messages collected instead of shown.
#include "fileio/DscScanner.h"
#include "tests/fileio/ImportTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

class DscTest : public ImageFileTest
{
protected:
  void SetUp() override
  {
    ImageFileTest::SetUp();
    std::filesystem::create_directories(File("tmp"));
    SetDscTemporaryFolder(File("tmp"));
    DscUserInterface ui;
    ui.message = [this](const std::string& m) { m_messages.push_back(m); };
    SetDscUserInterface(ui);
  }
  void TearDown() override
  {
    SetDscUserInterface({});
    SetDscTemporaryFolder({});
    ImageFileTest::TearDown();
  }

  std::vector<std::string> m_messages;
};
