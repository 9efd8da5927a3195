#pragma once
// The program-wide state that engine code reads: the part of the application
// object (COstrelApp, in the shell) that the image model, the paint context,
// the path rasterizer and the tools use. The shell's application object
// derives from CAppState and installs itself with SetAppState; engine code and
// tests reach it through AppState(). Members keep the application object's
// names. Used by the user-interface thread only.
#include "imaging/UndoManager.h"
#include "platform/core/Types.h"

#include <memory>
#include <string>

class CMyPropertyPage;
class CPaintHost;
class CTiledImage;

// The selection of the active view's design document, as the painting
// primitives see it. The design document provides it; tests use a double.
struct SELECTIONSTATE
{
  // Left and top inclusive, right and bottom exclusive, image coordinates.
  RECT m_rcSelection = {0, 0, 0, 0};
  // 8-bit mask covering m_rcSelection: 0 selected, 255 not selected, values
  // between partly selected. Null when the document has no mask.
  CTiledImage* m_pSelectionMask = nullptr;
};

class CSelectionSource
{
public:
  virtual ~CSelectionSource() = default;
  // The selection of the active view's document, or null when no design
  // document is active (the span painters then paint nothing).
  virtual const SELECTIONSTATE* GetActiveSelection() = 0;
};

class CAppState
{
public:
  CAppState() = default;
  virtual ~CAppState();
  CAppState(const CAppState&) = delete;
  CAppState& operator=(const CAppState&) = delete;

  // The screen-sized 24-bit scratch buffer: the views compose the display in
  // it, and the path rasterizer writes its output there when a caller gives
  // no buffer of its own. Its content lasts until the next user.
  void AllocateScreenBuffer(int bytes);
  BYTE* m_pScreenBuf = nullptr;
  int m_nScreenBufSize = 0;

  BOOL m_bRegionValid = FALSE; // a selection region is in force
  COLORREF m_crForeColor = 0;  // foreground (pen) colour
  COLORREF m_crBackColor = 0xFFFFFF;
  int m_nForeIndex = 0; // foreground palette index for indexed images
  int m_nBackIndex = 255;
  int m_nPenWidth = 1;
  int m_nPenOpacity = 100;
  BOOL m_bSquareTip = FALSE;

  // Tablet input: the switch that enables the brushes' pressure check boxes
  // (no tablet reader is built, so it stays 0), and the table that maps a
  // raw tablet pressure 0..255 to the pressure the tools see. Filled at
  // start-up from the stored pressure curve.
  BOOL m_bTablet = FALSE;
  int m_aPressureCurve[256] = {};

  // Folder of the program file, without a trailing separator.
  std::string m_szAppDir;

  // Where the painting primitives find the active document's selection; null
  // means no design document is active. Not owned.
  CSelectionSource* m_pSelectionSource = nullptr;

  // The colour-separation page that receives the seed colour picker's
  // colours while it is active (imaging/ColorPickPage.h), or null. Not owned.
  CMyPropertyPage* m_pColorPickPage = nullptr;

  // Bits 0-3: the length unit (1 mm, 2 cm, 3 inch, else pixels); bits 4-7:
  // the colour readouts of the status bar (RGB, HLS, HSB, CMYK).
  int m_nUnits = 0x10;

  // What the paint context, tools and undo ask of the windows; null until
  // the GUI installs itself (PaintHost() then answers with defaults). Not
  // owned.
  CPaintHost* m_pPaintHost = nullptr;

  // The undo and redo history of every design document.
  CUndoManager m_undo;

private:
  std::unique_ptr<BYTE[]> m_screenBuf;
};

// The application's state, or a default one until the application installs
// itself (engine tests use the default).
CAppState& AppState();
void SetAppState(CAppState* state);
