#pragma once
// The hue-band dialog (268) and its tool (command 32968): hue ranges placed
// on a painted hue-saturation field, a hue histogram of the active layer,
// a live preview on the design view and the run into layers or PCX files
// (separation/HueBandSeparate.h). Modeless; OK runs and ends the tool,
// Cancel only ends it.
#include "imaging/PaintTool.h"
#include "separation/HueBandSeparate.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class CSpectrumArea;
class CHueHistogramArea;

class CSpectrumSeparateDlg : public QDialog
{
public:
  explicit CSpectrumSeparateDlg(QWidget* parent);
  ~CSpectrumSeparateDlg() override;

  // Message 1126: a colour whose second parameter is not 1 adds a range.
  void OnPickedColor(COLORREF colour, int which);
  void AddRange(COLORREF colour);
  void DeleteRange(int index);
  // Total typed: the ranges spread over the circle.
  void OnTotal(int total);
  void OnHistogram();
  void OnReset();
  void OnBrowse();
  // OK: the run, then the tool ends; FALSE when the dialog stays open.
  BOOL OnOK();
  void OnCancel();
  // The preview of the tool's RenderPreview.
  void RenderPreview(CTiledImage* image, BITMAPINFO* info, BYTE* bits);

  // Mouse over the hue-band area, in its own coordinates.
  void AreaPress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers keys);
  void AreaMove(QPoint p);
  void AreaRelease();
  QWidget* SpectrumWidget() const;

  CSpectrumRanges m_list;
  int m_aHueHistogram[360] = {};
  BOOL m_bHistogramValid = FALSE;
  BOOL m_bPreview = FALSE;
  BOOL m_bSaveToFile = FALSE;
  std::string m_strDestDir;
  int m_nHover = -1;
  int m_nHoverMode = 0;
  int m_nDragging = -1;

  CSpectrumArea* m_pSpectrum = nullptr;
  CHueHistogramArea* m_pHistogram = nullptr;
  QSpinBox* m_pRed = nullptr;
  QSpinBox* m_pGreen = nullptr;
  QSpinBox* m_pBlue = nullptr;
  QSpinBox* m_pHue = nullptr;
  QSpinBox* m_pLight = nullptr;
  QSpinBox* m_pSat = nullptr;
  QSpinBox* m_pNo = nullptr;
  QSpinBox* m_pTotal = nullptr;
  QCheckBox* m_pPreviewBox = nullptr;
  QCheckBox* m_pSaveBox = nullptr;
  QLineEdit* m_pDest = nullptr;
  QPushButton* m_pBrowse = nullptr;

protected:
  void reject() override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  // The edits show range i (the values written here do not react).
  void ShowRange(int i);
  void OnColourEdited();
  void OnHslEdited();
  void OnNoEdited();
  void RepaintView();
  BOOL m_bFilling = FALSE;
};

class CSpectrumSeparateTool : public CPaintTool
{
public:
  CSpectrumSeparateTool();
  ~CSpectrumSeparateTool() override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnNotify(int code, int a, int b) override;
  CSpectrumSeparateDlg* Dialog() const { return m_pDialog.get(); }

private:
  std::unique_ptr<CSpectrumSeparateDlg> m_pDialog;
};

// The tool of command 32968.
void RegisterSpectrumSeparateTool();
