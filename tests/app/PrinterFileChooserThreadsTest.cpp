// The printers' file dialog is asked for from whichever thread opens the
// printer; it always runs on the user-interface thread, which goes on
// handling events meanwhile, and the asking thread gets its answer.
#include "tests/app/PrintPathFixture.h"

#include <QApplication>

#include <atomic>
#include <thread>

namespace {

class PrinterFileChooserThreadsTest : public PrintPathFixture
{
};

TEST_F(PrinterFileChooserThreadsTest, DialogAskedFromAPrintThreadRunsOnTheUserInterfaceThread)
{
  StartProgramAsMainDoes();
  m_strSaveAnswer = m_strOut + "/from-thread.prn";
  const PRINTERFILEDIALOG dialog{"", "prn", "Printer.prn", "Prn Files (*.prn)|*.prn||"};
  std::string path;
  // Asks from a thread of its own while this thread handles events.
  auto askFromAnotherThread = [&] {
    std::atomic<bool> done{false};
    bool chosen = false;
    std::thread printThread([&] {
      chosen = ChoosePrinterFile(dialog, path);
      done = true;
    });
    while (!done)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    printThread.join();
    return chosen;
  };
  EXPECT_TRUE(askFromAnotherThread());
  EXPECT_EQ(path, m_strSaveAnswer);
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(m_requests[0].strFileName, "Printer.prn");
  EXPECT_EQ(m_dialogOnUserInterfaceThread, std::vector<bool>{true});

  // Cancel answers false, on either thread.
  m_strSaveAnswer.clear();
  EXPECT_FALSE(askFromAnotherThread());
  EXPECT_FALSE(ChoosePrinterFile(dialog, path));
  EXPECT_EQ(m_dialogOnUserInterfaceThread, (std::vector<bool>{true, true, true}));
}

} // namespace
