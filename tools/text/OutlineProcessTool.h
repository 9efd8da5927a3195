#pragma once
// COutlineProcessTool (Outline process, command 20033): the user side of the
// outline engine. It traces the colour regions of the active layer into a
// .VEC file ("Get Image"), traces and refills them in place ("Smooth") and
// paints a vector file back into the layer ("Paste"), on a clicked point, a
// rectangle or free region chosen with the marquee or lasso as sub-tools, or
// the whole layer. Pasting into a "Rectangle Box" shows the editable paste
// frame (OutlinePasteFrame.h) first.
//
// The tool holds what its three dialogs show: the settings of "Outline
// Process" (353), the colour list of "Get Color" (351) and the six corner
// values of "Coordinates" (352). The dialogs come from the GUI half
// ("COutlineProcessDlg" through the page factory) and call the tool's
// methods; without them (engine tests) the tool runs on its members, and
// whether a dialog shows is the tool's state (m_bMainShown,
// m_bGetColorShown) that the dialogs follow.
#include "imaging/PaintTool.h"
#include "tools/text/OutlinePasteFrame.h"
#include "tools/text/OutlinePolylines.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTiledImage;

// Modes of the tool: 4 x function + range while an operation runs.
constexpr int OUTLINE_FUNCTION_SMOOTH = 0;
constexpr int OUTLINE_FUNCTION_GET_IMAGE = 1;
constexpr int OUTLINE_FUNCTION_PASTE = 2;
constexpr int OUTLINE_RANGE_POINT = 0;
constexpr int OUTLINE_RANGE_RECTANGLE = 1;
constexpr int OUTLINE_RANGE_FREE = 2;
constexpr int OUTLINE_RANGE_WHOLE = 3;
constexpr int OUTLINE_MODE_PICK_COLOR = 12;
constexpr int OUTLINE_MODE_IDLE = 100;

// Messages.
constexpr int IDS_OUTLINE_FILE_NOT_FOUND = 202; // "File not found."
constexpr const char* OUTLINE_UNDO_FILE_TEXT = "Can't open undo file!";
constexpr const char* OUTLINE_NO_IMAGE_TEXT = "pImage is NULL!";

// The cursors of the tool (cursor resources of the program).
constexpr int OUTLINE_CURSOR_POINT = 134;
constexpr int OUTLINE_CURSOR_PICK = 135;
constexpr int OUTLINE_CURSOR_BOX = 205;
constexpr int OUTLINE_CURSOR_HANDLE = 206;
constexpr int OUTLINE_CURSOR_MOVE = 218;
constexpr int OUTLINE_CURSOR_TURN = 222;

// The fixed parameters of Get Image over a rectangle, a free region or the
// whole layer, in the engine's order: difference, omissible circle, special
// circle, special step, direction angle, direction difference.
constexpr double OUTLINE_FIXED_DIFFERENCE = 0.4;
constexpr int OUTLINE_FIXED_OMISSIBLE = 3;
constexpr int OUTLINE_FIXED_SPECIAL_CIRCLE = 100;
constexpr int OUTLINE_FIXED_SPECIAL_STEP = 1;
constexpr int OUTLINE_FIXED_ANGLE = 45;
constexpr double OUTLINE_FIXED_DIRECTION_DIFFERENCE = 1.5;

// What dialog 353 "Outline Process" holds.
struct OUTLINEPROCESSDATA
{
  BOOL m_bScale = TRUE;          // 1125 "Scale"
  BOOL m_bDisplayOutline = TRUE; // 1145 "Display Outline"
  BOOL m_bWithPalette = TRUE;    // 1126 "With Palette"
  double m_dDifference = 1.5;    // 1102
  int m_nSpecialStep = 1;        // 1103
  int m_nDirectionAngle = 45;    // 1104
  int m_nOmissibleCircle = 3;    // 1128
  int m_nSpecialCircle = 100;    // 1129
  double m_dDirectionDifference = 1.5; // 1130
  double m_dScaleFactor = 1.0;   // 1132
  int m_nFunction = OUTLINE_FUNCTION_SMOOTH;
  int m_nRange = OUTLINE_RANGE_POINT;
  int m_nMode = OUTLINE_MODE_IDLE;
  std::string m_strVecName = "BSM.VEC";
  std::string m_strFolder; // ends in "/"

  std::string VectorPath() const { return m_strFolder + m_strVecName; }
  std::string UndoPath() const { return m_strFolder + "~~" + m_strVecName; }
};

// The colour list of dialog 351 "Get Color": a count word (bits 0-6 the
// number of colours, at most 22; bit 7 set when confirmed with Protect) and
// 22 palette indices, with the selection mode and the backup Cancel goes
// back to.
constexpr int OUTLINE_COLOR_ALL = 0;
constexpr int OUTLINE_COLOR_HANDLE = 1;
constexpr int OUTLINE_COLOR_PROTECT = 2;
constexpr int OUTLINE_MAX_COLORS = 22;

class COutlineColorList
{
public:
  int Count() const { return m_anList[0] & 0x7F; }
  // The dialog is shown: mode and list (low bytes) go to the backup.
  void Backup();
  // The dialog paints: bit 7 of the count word is cleared first.
  void ClearProtectBit() { m_anList[0] &= ~0x80; }
  // 1 appended, 0 already listed (by its low byte), -1 the list is full.
  int Add(int index);
  // Every entry equal to the index's low byte goes.
  void Remove(int index);
  // The entry at position i of the strip; FALSE past the count.
  BOOL RemoveAt(int i);
  // OK with the radio's mode: an empty list means All; bit 7 for Protect.
  void Confirm(int mode);
  // Cancel: mode and list from the backup.
  void Restore();
  // The summary beside "Colors:": the count and the mode's text, or the
  // text for every colour.
  std::string Summary(const std::string& all, const std::string& handle, const std::string& protect) const;
  // The words the engine reads: with All every colour (a count word of 0),
  // whatever the list still holds for a later Handle or Protect.
  void EngineWords(int* words) const;

  BYTE m_abBackup[OUTLINE_MAX_COLORS + 1] = {};
  int m_nSavedMode = OUTLINE_COLOR_ALL;
  int m_nMode = OUTLINE_COLOR_ALL;
  int m_anList[OUTLINE_MAX_COLORS + 1] = {};
};

class COutlineProcessTool : public CPaintTool
{
public:
  COutlineProcessTool();
  ~COutlineProcessTool() override;

  void OnActiveLayerChanged(CTiledImage* image) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
  // key: the key that ended the marquee or lasso (0 for none).
  void OnSubToolDone(int key) override;

  // --- Dialog 353's events (its controls already read into m_data).
  // Go: the mode from function and range; the operation starts.
  void Go();
  // "Paste" clicked: Point and Free Region become Rectangle Box.
  void OnPasteClicked();
  // The colour summary clicked: dialog 353 hides, Get Color shows, mode 12.
  void OnColorsClicked();
  // Close: the selection flag back, and the tool ends (command 745).
  void Close();
  // --- Dialog 351's events.
  void OnGetColorOK(int mode);
  void OnGetColorCancel();
  // A click in the strip at entry i.
  void OnStripClicked(int i);

  // Shows or hides dialog 353; showing it repaints the active view.
  void ShowMain(BOOL show);
  // Shows dialog 353 after the summary changed.
  void RefreshSummary();

  OUTLINEPROCESSDATA m_data;
  COutlineColorList m_colors;
  BOOL m_bSavedRegion = FALSE; // m_bRegionValid when the tool started
  CTiledImage* m_pImage = nullptr;
  RECT m_rcRect = {-1, -1, 0, 0};
  COutlinePasteFrame m_frame;
  // Left, Top, Right, Bottom, Right_u, Up_r of the Coordinates dialog.
  int m_anCoords[6] = {196, 156, 316, 156, 316, 156};
  BOOL m_bMainShown = FALSE;
  BOOL m_bGetColorShown = FALSE;
  BOOL m_bLeftCtrl = FALSE; // the left Control key is down

  // --- The GUI's side. Each may be empty.
  // The dialogs follow m_bMainShown, m_bGetColorShown and the data.
  std::function<void()> m_onChanged;
  // Runs "Coordinates" in its three-point form on the six values; TRUE on
  // OK (the values changed). Without it the dialog counts as cancelled.
  std::function<BOOL(int* coords)> m_runCoordinates;
  // A box with the program's own text; the texts are kept in m_shownTexts.
  std::function<void(const std::string&)> m_showText;
  std::vector<std::string> m_shownTexts;
  std::unique_ptr<CToolPage> m_pDialog;

  // The words the engine reads as its colour list.
  int m_anEngineColors[OUTLINE_MAX_COLORS + 1] = {};

  void ShowText(const std::string& text);
  // Draws (or, drawn again, erases) the frame with its outline preview.
  void DrawFrame();

private:
  void RunGo(int mode);
  void BindEngine();
  void Changed();
  void Paste(FILE* undo);
  void TakePalette(FILE* vec);
  // Smooth with the dialog's values; Get Image with the fixed set.
  int SmoothRect(int left, int top, int right, int bottom, FILE* undo);
  void TraceFixed(int left, int top, int right, int bottom);
  // Runs an engine call that changes the layer: the layer is marked
  // modified when it succeeds, and keeps its flag when it fails.
  int Done(const std::function<int()>& call);
  BOOL m_bPreviewShown = FALSE; // the outlines are on screen (XOR)
  // The outlines last drawn, held (up to 4M points) to erase them.
  COutlinePolylines m_previewLines{std::size_t(1) << 22};
  BOOL HasSelection() const;
  FILE* OpenUndoFile();
  POINT ToImage(int x, int y) const;
  POINT ToClient(POINT image) const;
  void PushSubTool(int mode);
};

// Registers the tool for command 20033.
void RegisterOutlineProcessTool();
