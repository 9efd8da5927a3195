#include "color/gui/ColorAdjustCommands.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustImage.h"
#include "color/ColorAdjustLattice.h"
#include "color/TestCard.h"
#include "color/TestCardScan.h"
#include "color/gui/AdjustFileDialogs.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"

#include <cstring>

namespace {

constexpr int IDS_ADJUST_READ_FAILED = 62236; // "Failed to Read Image Adjust Data."

// The active layer when the view shows a document with one, else null.
CTiledImage* CommandLayer(COstrelView* view)
{
  COstrelDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || doc->m_aLayers.empty() || doc->GetActiveLayerIndex() == -1 || view->m_visibleLayers.empty())
    return nullptr;
  return view->GetActiveLayer();
}

} // namespace

void OnGenerateTestCard(COstrelView* view)
{
  CTiledImage* layer = CommandLayer(view);
  if (!layer)
    return;
  RunCommand([&] {
    CWaitCursor wait;
    const TESTCARDRESULT result = GenerateTestCard(layer);
    if (result != TESTCARDRESULT::Drawn)
    {
      AfxMessageBox(TestCardMessage(result), MB_OK);
      return;
    }
    view->Invalidate(TRUE);
  });
}

int WriteColorAdjustFile(COstrelView* view)
{
  std::string file, scanner, printer, comment;
  if (!RunAdjustFileGenerateDlg(view, &file, &scanner, &printer, &comment))
    return -1;
  CTiledImage* layer = CommandLayer(view);
  if (!layer)
    return -1;
  int result = -1;
  RunCommand([&] {
    CWaitCursor wait;
    CARDSCAN scan;
    const CARDSCANRESULT measured = AnalyseTestCardScan(layer, &scan);
    if (measured != CARDSCANRESULT::Measured)
    {
      if (const std::string text = CardScanMessage(measured); !text.empty())
        AfxMessageBox(text, MB_OK);
      return;
    }
    // The marks of the measured windows show at once, not after the long
    // lattice work or the next repaint.
    view->Invalidate(TRUE);
    if (scan.orientationDoubtful)
      AfxMessageBox(LoadString(IDS_CARD_ORIENTATION_DOUBTFUL), MB_OK);
    // The second block serves in turn as the distance array, the smoothing
    // copy and the boundary map.
    CColorAdjustBlocks blocks;
    BYTE* first = blocks.First();
    BYTE* second = blocks.Second();
    {
      CTimedProgressCtrl progress(81, nullptr);
      BuildAdjustLattice(std::span<const MEASUREDCOLOR>(scan.patches.data(), TESTCARD_COLORS), first,
                         reinterpret_cast<float*>(second), &progress);
    }
    MarkMeasuredNodes(first, reinterpret_cast<const float*>(second));
    FillEmptyNodes(first);
    for (int pass = 0; pass < 4; ++pass)
    {
      std::memcpy(second, first, ADJUST_BLOCK_BYTES);
      SmoothLattice(first, second);
    }
    // A scan without a filled grey node gives no boundary map: the file,
    // and any file of that name, is left alone.
    if (!BuildBoundaryMap(first, second))
    {
      AfxMessageBox(LoadString(IDS_NO_GREY_PATCH), MB_OK);
      return;
    }
    WriteColorAdjustFile(file, scanner, printer, comment, blocks);
    result = 0;
  });
  return result;
}

void OnCreateColorAdjustData(COstrelView* view)
{
  if (WriteColorAdjustFile(view) != 0)
    AfxMessageBox(LoadString(IDS_ADJUST_READ_FAILED), MB_OK);
}

int AdjustImageColors(COstrelView* view)
{
  CTiledImage* layer = CommandLayer(view);
  if (!layer)
    return -1;
  const std::string path = RunAdjustFileSelectDlg(view);
  if (path.empty())
  {
    AfxMessageBox(LoadString(IDS_NO_ADJUST_FILE), MB_OK);
    return -1;
  }
  int result = -1;
  RunCommand([&] {
    CWaitCursor wait;
    result = AdjustImageColors(layer, path) == 0 ? 0 : -1;
  });
  view->Invalidate(TRUE);
  return result;
}

void OnAdjustImage(COstrelView* view)
{
  if (AdjustImageColors(view) != 0)
    AfxMessageBox(ADJUST_IMAGE_FAILED, MB_OK);
}
