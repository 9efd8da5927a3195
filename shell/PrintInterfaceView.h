#pragma once
// CPrintInterfaceView: the print-job view; the layout and its commands come
// with the print-job workspace. The layout itself (records, placement,
// import, job files) is the view's CJobLayout, which runs without a window.
#include "jobs/JobLayout.h"
#include "shell/OstrelView.h"

class CPrintInterfaceView : public COstrelView
{
public:
  // Reads the zoom combo's text as a percentage and applies it.
  void ApplyZoomComboText();

  CJobLayout m_layout;
  // The layout's template mode and print-marks default under the names the
  // application's job commands use.
  BOOL& m_bTemplate = m_layout.m_bTemplate;
  BOOL& m_bPrintMarks = m_layout.m_bPrintMarksDefault;
};
