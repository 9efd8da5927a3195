// CPrintInterfaceView: the commands whose dialogs place the selection (Tile,
// Position, Scale, Duplicate) and the Image Block Information.
#include "jobs/gui/PrintInterfaceView.h"

#include "jobs/gui/BlockInfoDlgs.h"
#include "jobs/gui/PlacementDlgs.h"
#include "jobs/gui/TileDlg.h"
#include "jobs/gui/TilePreviewWnd.h"

#include <QObject>

namespace {

constexpr UINT ID_TILE = 20048;
constexpr UINT ID_POSITION = 20050;
constexpr UINT ID_SCALE = 20052;
constexpr UINT ID_DUPLICATE = 20053;
constexpr UINT ID_BLOCK_INFO = 20065;

// Destroys the Tile window and its preview with the view (they are windows
// of their own, not children of the view, so that disabling the main window
// leaves them working), the main window enabled again if Tile was up.
class CTileWindows : public QObject
{
public:
  CTileWindows(QObject* view, CTileDlg* dialog, CTilePreviewDlg* preview)
      : QObject(view), m_pDialog(dialog), m_pPreview(preview)
  {
  }
  ~CTileWindows() override
  {
    delete m_pDialog;
    delete m_pPreview;
  }

private:
  CTileDlg* m_pDialog;
  CTilePreviewDlg* m_pPreview;
};

} // namespace

bool CPrintInterfaceView::RegisterPlacementCommands()
{
  OnCommand(ID_TILE, [this] { OnTile(); });
  OnCommand(ID_POSITION, [this] { OnPosition(); });
  OnCommand(ID_SCALE, [this] { OnScale(); });
  OnCommand(ID_DUPLICATE, [this] { OnDuplicate(); });
  OnCommand(ID_BLOCK_INFO, [this] { OnBlockInfo(); });
  OnUpdateCommandUI(ID_BLOCK_INFO, [this](CCmdUI* ui) { ui->Enable(m_layout.m_pSelImage != nullptr); });
  return true;
}

void CPrintInterfaceView::OnTile()
{
  if (!m_layout.m_pSelImage)
    return;
  if (!m_pTileDlg)
  {
    m_pTilePreview = new CTilePreviewDlg;
    m_pTileDlg = new CTileDlg(this, m_pTilePreview);
    new CTileWindows(this, m_pTileDlg, m_pTilePreview);
  }
  m_pTileDlg->Open();
}

void CPrintInterfaceView::OnPosition()
{
  RunPositionCommand(this);
}

void CPrintInterfaceView::OnScale()
{
  RunScaleCommand(this);
}

void CPrintInterfaceView::OnDuplicate()
{
  RunDuplicateCommand(this);
}

void CPrintInterfaceView::OnBlockInfo()
{
  RunBlockInfoCommand(this);
}
