/*
 * Registers the library's commands and layout dialogs, and gives those dialogs the current length
 * unit, or 2 when there is no program state.
 */
#include "jobs/gui/JobsGui.h"

#include "jobs/PositionBarRules.h"
#include "jobs/gui/AlignIntervalDlg.h"
#include "jobs/gui/ImageMetricDlg.h"
#include "jobs/gui/PaperSettingsDlg.h"
#include "platform/core/StringTable.h"
#include "workbench/ProgramState.h"

void RegisterJobsGui()
{
  RegisterImageMetricCommand();
  RegisterPageSetupCommand();
  InstallJobLayoutDialogs();
}

QString LayoutUnitText(int nUnits)
{
  return QString::fromStdString(LoadString(JobUnitNameId(nUnits)));
}

int LayoutUnits()
{
  const CProgramState* app = ProgramState();
  return app ? app->m_nUnits : 2;
}
