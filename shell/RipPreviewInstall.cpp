/*
 * Connects the screening code to the RIP preview by registering plain functions with it, so that
 * the preview reaches them through pointers. It does no screening itself.
 */
#include "shell/RipPreviewInstall.h"

#include "halftone/Screening.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "shell/MainFrameMenus.h"
#include "design/ViewCompose.h"

namespace {

void ShowScreeningMessage(const char* text)
{
  SystemMessageBox(text, LoadString(AFX_IDS_APP_TITLE), MB_OK);
}

} // namespace

void InstallRipPreviewScreening()
{
  // All three members are filled before the struct is handed over, as the preview's make, prepare
  // and release calls belong together.
  RIPPREVIEWSCREENING screening;
  screening.pfnCreate = CreateRipPreviewScreening;
  screening.pfnPrepareMatrix = PrepareRipPreviewMatrix;
  screening.pfnReleaseMatrix = ReleaseRipPreviewMatrix;
  SetRipPreviewScreening(screening);
  SetRipPreviewScreener(ScreenRipPreviewRows);
  SetScreeningReleaser(DestroyScreening);
  CScreening::SetMessageHandler(ShowScreeningMessage);
  CScreening::SetFailureHandler(ShowFailure);
}
