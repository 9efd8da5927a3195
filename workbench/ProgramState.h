#pragma once
// The program-wide state the windows share: the engine's part (CAppState)
// and what the design views, the print-job views, the separation pages and
// the panels read and write between them (the view toggles, the grid, the
// internal clipboard, the display header, the active views, the parameters
// of a new design). The shell's application object derives from it; windows
// reach it through ProgramState() and never see the application object.
// Used by the user-interface thread only.
#include "color/InkDefineTable.h"
#include "imaging/AppState.h"
#include "platform/core/Types.h"

#include <QPoint>

class CPenColorSheet;
class COstrelDoc;
class CTiledImage;
class CView;
class QWidget;

// Hair cross state shared by the application's event filter and the design
// view.
extern BOOL g_bHairCrossShown;
extern QPoint g_ptLastMouse;
extern QWidget* g_hwndLastMouse;

struct GRIDSETTINGS
{
  int nColor = 0;
  int nLineStyle = 0;
  double dDistance = 1.0;
  int nUnit = 0;
  int nSmall = 1;
};

class CProgramState : public CAppState
{
public:
  CInkDefineTable m_inkTable;
  BOOL m_bShowGrid = FALSE;
  GRIDSETTINGS m_grid;
  BOOL m_bHairCross = FALSE;
  BOOL m_bShowRuler = FALSE;
  DWORD m_nClipStamp = 0;
  CTiledImage* m_pClipImage = nullptr;
  CTiledImage* m_pClipMask = nullptr;
  int m_nPlexoTiff = 0;
  // Header used to blit display rows, filled by the main frame.
  struct DisplayHeader
  {
    BITMAPINFOHEADER bmiHeader{};
    RGBQUAD bmiColors[256]{};
  } m_bmiDisplay;
  BITMAPINFO* m_pbmiDisplay = nullptr;
  BITMAPINFOHEADER* m_pbmihDisplay = nullptr;
  RGBQUAD* m_pDisplayColors = nullptr;
  CView* m_pActiveView = nullptr;
  CView* m_pColorSelectView = nullptr;
  QWidget* m_pActiveSeparationPage = nullptr;
  QWidget* m_pPaletteDlg = nullptr;               // the palette panel in the palette bar
  CPenColorSheet* m_pPenColorSheet = nullptr; // the tool property sheet (set by the sheet)
  COLORREF m_aRubberColors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  int m_nRubberLine = 2;
  int m_nAltFlag = 0;
  int m_nNewWidth = 1000;
  int m_nNewHeight = 1000;
  WORD m_nNewBits = 8;
  int m_nNewResolution = 300;
  COstrelDoc* m_pNewDocument = nullptr;
  CTiledImage* m_pNewImageSource = nullptr;
  BOOL m_bZoomTextEdited = FALSE;
  BOOL m_bPreviewImport = FALSE;
  BOOL m_bShowCheckBar = TRUE;
  BOOL m_bJobOpenPending = FALSE;
  BOOL m_bRestoreNavigator = FALSE;
  BOOL m_bRestoreLayers = FALSE;
  BOOL m_bRestorePaletteBar = FALSE;
  BOOL m_bRestoreToolBar = FALSE;
  BOOL m_bRestorePositionBar = FALSE;
  BOOL m_bRestoreViewBar = FALSE;
  BOOL m_bSuppressActivation = FALSE;
};

// The running program's state: null before the application object is made
// and once its own destructor has run (as App() in the shell), so that the
// documents and views the framework closes after that leave it alone.
CProgramState* ProgramState();
