/*
 * Binds the selection tools to their Qt pages. One call fills the factory table that maps page
 * names to constructors, then installs the callbacks through which tool code adds layers, moves
 * the pointer and starts a paste, so that code can do all this without including the GUI headers.
 */
#include "tools/selection/gui/SelectionToolPages.h"

#include "imaging/ToolFactory.h"
#include "design/DesignClipboard.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "tools/selection/gui/JoinDialogs.h"
#include "tools/selection/gui/MagicWandPage.h"
#include "tools/selection/gui/MergeColorPage.h"
#include "tools/selection/gui/PasteDialogs.h"
#include "tools/selection/gui/WarpDialogs.h"
#include "workbench/Workbench.h"

#include <QCursor>

#include <memory>

void RegisterSelectionToolPages()
{
  RegisterToolPageFactory("CCmdSelectMagicProperty",
                          [](CPaintTool&) -> std::unique_ptr<CToolPage> {
                            return std::make_unique<CCmdSelectMagicProperty>();
                          });
  RegisterToolPageFactory("CCmdSelectMergeColorProperty", [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* merge = dynamic_cast<CSelectMergeColorTool*>(&tool);
    // A tool of another class gets no page, since the page's constructor needs a reference to this
    // exact tool type.
    if (!merge)
      return nullptr;
    return std::make_unique<CCmdSelectMergeColorProperty>(*merge);
  });
  RegisterToolPageFactory("CCmdPasteProperty", MakeToolPageFactory<CCmdPasteProperty, CPasteTool>());
  RegisterToolPageFactory(IMAGEINSERT_DIALOG, MakeToolPageFactory<CImageInsertDlg, CImageInsertTool>());
  RegisterToolPageFactory(FETCHREPEAT_DIALOG, MakeToolPageFactory<CFetchRepeatDlg, CFetchRepeatTool>());
  RegisterWarpDialogs();
  // Image insert and fetch repeat add their results to the view's document.
  SetSelectionLayerSink([](COstrelView* view, std::unique_ptr<CTiledImage> image) {
    // Ownership is given up only once a document is there to take the image; otherwise the
    // unique_ptr frees it when the callback returns.
    if (view && view->GetDocument())
      view->GetDocument()->AddLayer(image.release(), TRUE);
  });
  SetPointerMover([](POINT screen) { QCursor::setPos(screen.x, screen.y); });
  RegisterJoinDialogs();
  // Edit > Paste: the tool property window shows the paste page.
  SetPasteToolFactory([](COstrelView*, CTiledImage* image, CTiledImage* mask, POINT client, POINT layer) {
    Workbench().ShowToolPropertyWindow(TRUE);
    StartPasteTool(image, mask, client, layer);
  });
}
