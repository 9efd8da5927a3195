// The print-job windows against a program of the test's own: the bars a new
// job asks for and the zoom combo the view follows are the installed
// workbench's, not the shell's windows.
#include "jobs/gui/PrintInterfaceDoc.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/TestWorkbench.h"

#include <QComboBox>

namespace {

using JobWorkbenchTest = LayoutDlgFixture;

TEST_F(JobWorkbenchTest, ANewJobAsksForTheJobBars)
{
  CTestWorkbench workbench;
  CPrintInterfaceDoc* doc = NewPrintJobDocument(*m_app, 164);
  ASSERT_TRUE(doc && doc->GetJobView());
  EXPECT_EQ(workbench.m_nJobBarsShown, 1);
  doc->OnCloseDocument();
}

TEST_F(JobWorkbenchTest, TheZoomGoesToTheProgramsComboAndBack)
{
  CTestWorkbench workbench;
  QComboBox combo;
  combo.setEditable(true);
  workbench.m_pZoomCombo = &combo;

  m_view->SetZoom(2);
  EXPECT_EQ(combo.currentText().trimmed(), "200%");

  combo.setEditText("50%");
  m_view->ApplyZoomComboText();
  EXPECT_DOUBLE_EQ(m_view->m_dZoom, -2); // half size
}

} // namespace
