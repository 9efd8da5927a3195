#pragma once
// CImageComputeTool (Image > Compute, 32904): holds what the dialog
// "CImageComputeDlg" (212, "Image Compute") shows and edits: the command, the
// two source layers with their colour lists, the destination and Palette
// Start. Colours are picked as the foreground colour (palette panel or the
// view's colour pick) while a source layer is active. OK runs the command
// (ImageCompute.h) and the dialog stays; Cancel ends the tool. Without a
// dialog factory (engine tests) the tool works the same, driven through its
// members.
//
// The source lists follow the document: they are read from it anew whenever
// the tool is asked, so added layers appear and a deleted layer is never
// used (a source whose layer went falls back to the first or second entry,
// and its colour list is emptied). The first OK after such a fallback only
// refreshes the lists, so nothing is written into a layer the user did not
// see chosen.
#include "adjust/ImageCompute.h"
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTiledImage;

// String ids of the dialog.
constexpr int IDS_COMPUTE_MASK_LABEL = 48;    // "Mask :"
constexpr int IDS_COMPUTE_SOURCE2_LABEL = 49; // "Source 2 :"
constexpr int IDS_COMPUTE_NO_EMPTY_ENTRY = 51; // "No empty palette item."

class CImageComputeTool : public CPaintTool
{
public:
  // With an active layer: the settings from the profile section
  // "ImageCompute", the layer lists, and the dialog.
  CImageComputeTool();
  ~CImageComputeTool() override;

  // Code 1 (a foreground pick): the colour joins the list of each source
  // that is the active layer.
  void OnNotify(int code, int a, int b) override;
  void OnLayerAdded(CTiledImage* image, int index) override;
  void OnActiveLayerChanged(CTiledImage* image) override;

  // --- The dialog's events
  void SetCommand(int command);
  void SetWriteTo(int writeTo);
  // A source selection (list index): its colour list is emptied and the
  // layer becomes the only one shown, and active, so colours can be picked.
  void SetSource1(int index);
  void SetSource2(int index);
  // OK: runs the chosen command. Messages are shown; a new layer joins the
  // document as the only layer shown.
  void Compute();
  // Auto: source 2's palette sorted by use and Palette Start set to its first
  // unused index.
  void Auto();
  // Removes entry code of a strip (i for source 1, 1000 + i for source 2);
  // FALSE when the code names no entry.
  BOOL RemoveColor(int code);
  // Palette Start as typed: FALSE (unchanged) outside 0 .. 255.
  BOOL SetPaletteStart(int value);

  // --- What the dialog shows
  // The document's layers now, in order; the selections follow their layers.
  const std::vector<CTiledImage*>& Layers();
  CTiledImage* Source1() { return LayerAt(m_nSource1); }
  CTiledImage* Source2() { return LayerAt(m_nSource2); }
  BOOL IsPaletteStartEnabled();
  BOOL IsOkEnabled();

  int m_nCommand = COMPUTE_OR;
  int m_nWriteTo = COMPUTE_TO_SOURCE2;
  int m_nSource1 = 0;
  int m_nSource2 = 0;
  std::vector<PICKEDCOLOR> m_aSource1Colors;
  std::vector<PICKEDCOLOR> m_aSource2Colors;
  int m_nPaletteStart = 230;
  // The dialog exists (an active layer was there when the tool started).
  BOOL m_bOpen = FALSE;

  // The dialog repaints its lists, strips and controls.
  std::function<void()> m_onChanged;
  // A message box with the program's own text (MERGE's messages); without
  // one the text is only kept in m_shownTexts.
  std::function<void(const std::string&)> m_showText;
  std::vector<std::string> m_shownTexts;
  std::unique_ptr<CToolPage> m_pDialog;

private:
  CTiledImage* LayerAt(int index);
  void SyncLayers();
  void SetSource(int index, int& sel, CTiledImage*& layer, std::vector<PICKEDCOLOR>& colors, const char* key);
  void ShowText(const std::string& text);
  void Changed();
  std::vector<CTiledImage*> m_apLayers;
  CTiledImage* m_pSource1 = nullptr;
  CTiledImage* m_pSource2 = nullptr;
  // A chosen source's layer was deleted and the fallback not yet shown.
  BOOL m_bSourceGone = FALSE;
};
