#pragma once
// CPrintInterfaceView: the print-job view; the layout and its commands come
// with the print-job workspace. The layout itself (records, placement,
// import, job files) is the view's CJobLayout, which runs without a window.
// Every rule that decides a change lives in jobs/ (PrintInterfaceRules.h and
// its neighbours) and is tested there; the view keeps the state, draws the
// model and turns input into calls.
//
// The class is spread over files by concern:
//   PrintInterfaceView.cpp          state, mappings, scrolling, zoom and display
//   PrintInterfaceViewDraw.cpp      drawing
//   PrintInterfaceViewInput.cpp     mouse, keys, menus, hover and auto-scroll
//   PrintInterfaceViewServices.cpp  print hand-over, activation, status, command states
#include "jobs/JobLayout.h"
#include "shell/OstrelView.h"

class CPrintInterfaceView : public COstrelView
{
public:
  // ---- State, mappings, scrolling, zoom and display -------------------------
  // Reads the zoom combo's text as a percentage and applies it.
  void ApplyZoomComboText();

  // ---- Drawing ----------------------------------------------------------------

  // ---- Mouse, keys, menus, hover and auto-scroll --------------------------------

  // ---- Print hand-over, activation, status and command states --------------------

  CJobLayout m_layout;
  // The layout's template mode and print-marks default under the names the
  // application's job commands use.
  BOOL& m_bTemplate = m_layout.m_bTemplate;
  BOOL& m_bPrintMarks = m_layout.m_bPrintMarksDefault;
};
