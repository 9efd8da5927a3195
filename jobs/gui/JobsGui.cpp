#include "jobs/gui/JobsGui.h"

#include "jobs/gui/AlignIntervalDlg.h"
#include "jobs/gui/ImageMetricDlg.h"
#include "jobs/gui/PaperSettingsDlg.h"

void RegisterJobsGui()
{
  RegisterImageMetricCommand();
  RegisterPageSetupCommand();
  InstallJobLayoutDialogs();
}
