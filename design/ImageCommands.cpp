/*
 * Runs the layer commands on a design document. A command first asks ActiveLayerOf for the active
 * layer, usually of one fixed bit depth, and changes nothing when none fits. It then either alters
 * that layer in place or builds a new image in a unique_ptr, which is released to the document
 * only when finished, so an exception on the way frees the image and leaves the layer list alone.
 * Observers, palette panel and view are told last, once the document holds the result.
 */
#include "design/ImageCommands.h"

#include "fileio/TrueColorToIndexed.h"
#include "imaging/AppState.h"
#include "imaging/ImageRotate.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/SelectionMask.h"
#include "imaging/TiledImage.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"

#include <memory>

namespace {

// A layer colour near white (or none, 0xFFFFFFFF) means nothing on a grey
// layer: it becomes black.
void ClearWhiteLayerColor(CTiledImage* image)
{
  if (static_cast<DWORD>(image->m_crColor) >= 0xFEFEFE)
    image->m_crColor = 0;
}

// Adds layer as the active one and makes it all the first view shows.
void AddAsOnlyVisibleLayer(COstrelDoc* doc, std::unique_ptr<CTiledImage> layer)
{
  CTiledImage* added = layer.release();
  doc->AddLayer(added, TRUE);
  if (COstrelView* view = doc->GetFirstDesignView())
  {
    // Read after AddLayer, because the added layer has only then become the active one. assign
    // drops the previous list, so this one index is all that remains in it.
    view->m_visibleLayers.assign(1, doc->GetActiveLayerIndex());
    view->Invalidate(TRUE);
  }
}

// bits 0 accepts any depth; otherwise the depth must match exactly, so asking for 8 while a 24-bit
// layer is active gives null. A null document gives null too, which spares the callers a test of
// their own.
CTiledImage* ActiveLayerOf(COstrelDoc* doc, int bits)
{
  CTiledImage* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer && (bits == 0 || layer->m_nBits == bits) ? layer : nullptr;
}

} // namespace

COstrelDoc* GetActiveDesign()
{
  return g_paintContext.GetDocument(nullptr);
}

CTiledImage* GetActiveDesignLayer()
{
  return g_paintContext.GetActiveImage(nullptr);
}

void RepaintActiveView()
{
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

// --- Selection ------------------------------------------------------------------------

void SelectWholeLayer(COstrelDoc* doc)
{
  CTiledImage* layer = ActiveLayerOf(doc, 0);
  if (!layer)
    return;
  // The mask has the layer's full size and is set at 0, 0, so mask and layer coordinates coincide.
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(layer->m_nWidth, layer->m_nHeight, 8, 0);
  doc->SetSelectionMask(mask.release(), 0, 0);
  AppState().m_bRegionValid = TRUE;
}

BOOL CanInvertSelection(COstrelDoc* doc)
{
  CTiledImage* layer = ActiveLayerOf(doc, 0);
  return layer && doc->m_pSelectionMask && !(layer->m_bRepeat && layer->m_nRepeatType > 0);
}

void InvertSelection(COstrelDoc* doc)
{
  if (!CanInvertSelection(doc))
    return;
  // Not null here: CanInvertSelection has already required an active layer and a mask.
  CTiledImage* layer = doc->GetActiveLayer();
  std::unique_ptr<CTiledImage> inverse =
    InvertSelectionMask(doc->m_pSelectionMask, doc->m_rcSelection, layer->m_nWidth, layer->m_nHeight);
  // Starts as the whole layer and is narrowed by the crop; its corner then places the smaller
  // mask. With the left 50 columns of a 100 x 80 layer selected, the inverse ends up at 50, 0.
  RECT rect = {0, 0, layer->m_nWidth, layer->m_nHeight};
  CropMaskToSelection(inverse.get(), &rect);
  doc->SetSelectionMask(inverse.release(), rect.left, rect.top);
}

void ClearSelection(COstrelDoc* doc)
{
  if (doc && doc->m_pSelectionMask)
    doc->SetSelectionMask(nullptr, 0, 0);
}

// --- Conversions ---------------------------------------------------------------------------

void RefreshAfterConversion(COstrelDoc* doc)
{
  // Only the observers need a document; the palette panel and the view are refreshed without one
  // as well.
  if (doc)
    NotifyDesignObservers([doc](CDesignObserver* o) { o->OnLayersOrPaletteChanged(doc); });
  PaintHost().InvalidatePalettePanel(FALSE);
  RepaintActiveView();
}

void AddIndexedLayer(COstrelDoc* doc, CTrueColorToIndexed& converter)
{
  CTiledImage* source = ActiveLayerOf(doc, 24);
  if (!source)
    return;
  auto target = std::make_unique<CTiledImage>();
  target->Create(source->m_nWidth, source->m_nHeight, 8, 0xFF);
  // The settings are copied before the conversion, so they cannot overwrite anything Convert sets
  // on the target.
  CPaintContext::CopyImageSettings(target.get(), source);
  converter.Convert(source, target.get());
  target->m_bModified = TRUE;
  AddAsOnlyVisibleLayer(doc, std::move(target));
}

void AddTrueColorLayer(COstrelDoc* doc)
{
  std::unique_ptr<CTiledImage> copy = ExpandIndexedTo24Bit(ActiveLayerOf(doc, 8));
  if (copy)
    AddAsOnlyVisibleLayer(doc, std::move(copy));
}

void ConvertLayerToGray(COstrelDoc* doc)
{
  CTiledImage* layer = ActiveLayerOf(doc, 8);
  if (!layer)
    return;
  g_paintContext.ConvertIndexedToGray(layer);
  // Follows the conversion, when the layer is grey and a near-white layer colour has lost its
  // meaning.
  ClearWhiteLayerColor(layer);
  layer->m_bModified = TRUE;
  RefreshAfterConversion(doc);
}

void AddGrayLayer(COstrelDoc* doc)
{
  std::unique_ptr<CTiledImage> grey = g_paintContext.ConvertRgbToGray(ActiveLayerOf(doc, 24));
  if (!grey)
    return;
  ClearWhiteLayerColor(grey.get());
  // The plain pointer is kept because the document takes the image over, while
  // SelectSingleLayerImage still needs it to find the new layer.
  CTiledImage* added = grey.release();
  doc->AddLayer(added, TRUE);
  g_paintContext.SelectSingleLayerImage(added);
  RefreshAfterConversion(doc);
}

BOOL AddEightBitLayer(COstrelDoc* doc)
{
  std::unique_ptr<CTiledImage> copy = g_paintContext.ConvertBitmapTo8Bit(ActiveLayerOf(doc, 1));
  if (!copy)
    return FALSE;
  doc->AddLayer(copy.release(), TRUE);
  RefreshAfterConversion(doc);
  return TRUE;
}

void ReverseLayer(COstrelDoc* doc)
{
  CTiledImage* layer = ActiveLayerOf(doc, 0);
  if (!layer)
    return;
  g_paintContext.InvertImage(layer);
  layer->m_bModified = TRUE;
  RefreshAfterConversion(doc);
}

int SortLayerPalette(COstrelDoc* doc)
{
  CTiledImage* layer = ActiveLayerOf(doc, 8);
  if (!layer)
    return -1;
  const int result = layer->SortPaletteByUsage(1, 254);
  // Covers all 256 entries, including 0 and 255, which lie outside the range given to the sort.
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i].rgbReserved = 0;
  layer->m_bModified = TRUE;
  RepaintActiveView();
  g_paintContext.RedrawPaletteBar();
  return result;
}

// --- Whole-image turns -----------------------------------------------------------------------

BOOL TurnActiveLayer(COstrelDoc* doc, UINT nID)
{
  CTiledImage* layer = ActiveLayerOf(doc, 0);
  if (!layer)
    return FALSE;
  std::unique_ptr<CTiledImage> turned;
  switch (nID)
  {
  case 20039: turned = RotateImage180(layer); break;
  case 20037: turned = RotateImage90(layer, TRUE); break;
  case 20038: turned = RotateImage90(layer, FALSE); break;
  // This turn adds a layer instead of replacing one, so it returns from inside the switch and
  // never reaches ReplaceActiveLayer below.
  case 20014:
    turned = RotateImage45Smooth(layer);
    if (!turned)
      return FALSE;
    {
      CTiledImage* added = turned.release();
      doc->AddLayer(added, TRUE);
      g_paintContext.SelectSingleLayerImage(added);
    }
    return TRUE;
  default: return FALSE;
  }
  if (!turned)
    return FALSE;
  doc->ReplaceActiveLayer(turned.release());
  // The sides may have swapped: every view takes the new scroll ranges.
  doc->UpdateAllViews(nullptr);
  return TRUE;
}
