#pragma once
// Page 3 of the check wizard: dialog 263 "Check Design" over the engine's
// grid (patterns/CheckGrid.h): the painting ranges and mouse buttons as
// texts, New Layer, Apply, Load, Save, Previous and Exit. Its tool hands
// every left and right press in the view to OnPaintClick.
//
// Esc during Apply or during a click's whole rendering puts the image back
// as it was, and a stopped click leaves the grid as it was too; neither
// records an undo step. A check file that fails to load changes nothing.
#include "patterns/CheckGrid.h"
#include "patterns/gui/CheckWizard.h"

class QLabel;

constexpr UINT IDD_CHECK_PAINT = 263;
constexpr UINT IDC_CHECK_LEFT_TEXT = 1456;
constexpr UINT IDC_CHECK_RIGHT_TEXT = 1460;
constexpr UINT IDC_CHECK_NEW_LAYER = 1372;
constexpr UINT IDC_CHECK_APPLY = 1215;
constexpr UINT IDC_CHECK_LOAD = 1212;
constexpr UINT IDC_CHECK_SAVE = 1213;
constexpr UINT IDC_CHECK_EXIT = 2;

class CCheckPaintTool;

class CCheckPaintDlg : public CCheckPage
{
public:
  // table: the colour page's crossing table (it starts the grid), or null.
  CCheckPaintDlg(CCheckPaintTool* tool, const StripeDesignRecord& record, std::vector<StripeItem> rows,
                 std::vector<StripeItem> columns, const std::vector<CrossingColor>* table, double offset,
                 double obliqueWidth1, double obliqueWidth2, QWidget* parent);

  // A left or right press in the view, with the mouse flags.
  void OnPaintClick(UINT flags, bool left, POINT client);
  // The cell and band under a client point of the active view; false when
  // the point is not on the target image (nothing happens then).
  bool HitTest(POINT client, CHECKHIT* hit);
  void OnApply();
  void OnNewLayer();
  void OnLoad();
  void OnSave();
  void OnPrevious();
  void OnExit();
  void OnClosePage() override { OnExit(); }

  CCheckGrid m_grid;
  CTiledImage* m_pTarget = nullptr; // the image last rendered into; not owned
  CCheckPaintTool* m_pTool;
  QLabel* m_pLeftText = nullptr;
  QLabel* m_pRightText = nullptr;

private:
  void Build();
  void SetButtonTexts();
  // The active view and image for Apply and New Layer, or a message.
  CTiledImage* CheckedActiveImage();
};

class CCheckPaintTool : public CCheckPageTool
{
public:
  CCheckPaintTool(const StripeDesignRecord& record, std::vector<StripeItem> rows, std::vector<StripeItem> columns,
                  const std::vector<CrossingColor>* table, double offset, double obliqueWidth1, double obliqueWidth2);
  CCheckPaintDlg* Dialog() const { return static_cast<CCheckPaintDlg*>(Page()); }

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
};
