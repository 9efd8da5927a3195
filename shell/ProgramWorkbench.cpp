#include "shell/ProgramWorkbench.h"

#include "imaging/TiledImage.h"
#include "platform/gui/WinApp.h"
#include "shell/ImageCommands.h"
#include "shell/OstrelApp.h"
#include "workbench/Workbench.h"

namespace {

class CProgramWorkbench final : public CWorkbench
{
public:
  QWidget* MainWindow() override { return AfxGetMainWnd(); }
  CTiledImage* ActiveLayer() override { return GetActiveDesignLayer(); }
  void RepaintActiveView() override { ::RepaintActiveView(); }
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) override
  {
    COstrelApp* app = App();
    if (!app)
      return FALSE;
    delete app->m_pNewImageSource;
    app->m_pNewImageSource = image.release();
    return app->NewImageDocument() != nullptr ? TRUE : FALSE;
  }
};

} // namespace

CWorkbench& ProgramWorkbench()
{
  static CProgramWorkbench workbench;
  return workbench;
}
