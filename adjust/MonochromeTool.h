#pragma once
// CMonochromeTool (32938): collects the colours of the monochrome layer as
// they are picked as the foreground colour, shows them on the page
// "CCmdMonoChromeProperty" (249, "Monochrome") and makes the layer on Space
// or the page's OK (Monochrome.h). The tool stays current for the next run.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <vector>

class CMonochromeTool : public CPaintTool
{
public:
  // Greys the pen bar's width and opacity; the page comes while the active
  // layer is 8-bit.
  CMonochromeTool();
  ~CMonochromeTool() override;

  // Code 1 (a foreground pick): the palette index joins the list.
  void OnNotify(int code, int a, int b) override;
  // Space with at least one colour: Generate.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // Appends index when it is not listed; FALSE when it was, or when the list
  // already holds as many colours as a layer has colour sets (with a beep).
  BOOL AddColor(int index);
  // Removes list position pos (later ones move up); FALSE for none there.
  BOOL RemoveColor(int pos);
  // Makes the layer from the active layer, adds it as the only layer shown
  // and empties the list. Failures are shown; the list then stays.
  void Generate();

  std::vector<int> m_aColors; // palette indices in the order chosen
  // The page repaints its strip, count and OK.
  std::function<void()> m_onChanged;
  // The page: a modeless window over the main window.
  std::unique_ptr<CToolPage> m_pPageDlg;

private:
  void Changed();
};
