#pragma once
// CPrintInterfaceView: the print-job view; the layout and its commands come
// with the print-job workspace.
#include "shell/OstrelView.h"

class CPrintInterfaceView : public COstrelView
{
public:
  // Reads the zoom combo's text as a percentage and applies it.
  void ApplyZoomComboText();

  BOOL m_bTemplate = FALSE;
  BOOL m_bPrintMarks = TRUE;
};
