#pragma once
// The program-wide state that engine code reads: the part of the application
// object (COstrelApp, in the shell) that the image model, the paint context,
// the path rasterizer and the tools use. The shell's application object
// derives from CAppState and installs itself with SetAppState; engine code and
// tests reach it through AppState(). Members keep the application object's
// names. Used by the user-interface thread only.
#include "platform/core/Types.h"

#include <memory>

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

private:
  std::unique_ptr<BYTE[]> m_screenBuf;
};

// The application's state, or a default one until the application installs
// itself (engine tests use the default).
CAppState& AppState();
void SetAppState(CAppState* state);
