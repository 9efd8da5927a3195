#pragma once
// The film generators' windows: "Trans" (dialog 251) and "Raster" (dialog
// 259). Each owns its generator (halftone/FilmTrans.h, FilmRaster.h), holds
// only controls, and after every change runs the rules of
// halftone/FilmControls.h and refreshes the controls. The colour strip and
// the expand strip are painted here and change the generator's colour states
// and expand values on clicks.
#include "halftone/FilmRaster.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CFilmDialog;

// Strip 1182 (colour chips) or 1184 (expand values): 20 cells.
class CFilmStrip : public QWidget
{
public:
  CFilmStrip(CFilmDialog* dialog, bool expand);
  QSize sizeHint() const override { return {20 * 22, 24}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  CFilmDialog* m_pDialog;
  bool m_bExpand;
};

class CFilmDialog : public QDialog
{
public:
  enum
  {
    IDC_DEST_BROWSE = 1215,
    IDC_SOURCE_BROWSE = 1214,
    IDC_SOURCE_CHECK = 1216,
    IDC_DEST_CHECK = 1217,
    IDC_SOURCE_PATH = 1218,
    IDC_DEST_PATH = 1219,
    IDC_COLOR_STRIP = 1182,
    IDC_EXPAND_STRIP = 1184,
    IDC_EXPAND_REDUCT = 1175,
    IDC_EXPAND_EDIT = 1183,
    IDC_EXPAND_SPIN = 1208,
    IDC_PIXEL = 1213,
    IDC_CAPTION = 1185,
    IDC_SINGLE = 1168,
    IDC_REPEAT = 1171,
    IDC_REPEAT_MASK = 1173,
    IDC_LR_PICTURE = 1220,
    IDC_LR_WHITE = 1202,
    IDC_LR_BLACK = 1204,
    IDC_TD_PICTURE = 1221,
    IDC_TD_WHITE = 1203,
    IDC_TD_BLACK = 1222,
    IDC_SMOOTH = 1164,
    IDC_TIMES_X = 1186,
    IDC_TIMES_Y = 1187,
    IDC_PICTURE_X = 1191,
    IDC_PICTURE_Y = 1188,
    IDC_FINAL_X = 1189,
    IDC_FINAL_Y = 1190,
    IDC_RESIZE_X = 1176,
    IDC_RESIZE_Y = 1257,
    IDC_EQUAL_RATIO = 1172,
    IDC_ZOOM = 1178,
    IDC_ZOOM_SPIN = 1211,
    IDC_CROSS_NONE = 1193,
    IDC_CROSS_DEFAULT = 1194,
    IDC_CROSS_ROZID = 1195,
    IDC_CROSS_SELF = 1196,
    IDC_CROSS_BIG_SMALL = 1427,
    IDC_TRADE_MARK = 1177,
    IDC_COLOR_LABEL = 1166,
    IDC_COVERAGE = 1381,
    IDC_HINTS = 1199,
    IDC_MORE = 1198,
    IDC_RESET = 1200,
    IDC_TRANS = 1181,
    // Raster.
    IDC_SET_PARAMETER = 1299,
    IDC_BLACKNESS_LABEL = 1300,
    IDC_BLACKNESS = 1301,
    IDC_PERCENT = 1302,
    IDC_SCREEN = 1303,
    IDC_REPEAT_OK = 1438,
  };
  // "Special Mode" and "central cross" change ids between the two dialogs.
  int SpecialId() const { return m_bRaster ? 1401 : 1400; }
  int CentralCrossId() const { return m_bRaster ? 1402 : 1401; }
  int RunId() const { return m_bRaster ? IDC_SCREEN : IDC_TRANS; }

  ~CFilmDialog() override;

  CTransDlg& Model() const { return *m_pModel; }
  // The screened generator; only in the Raster dialog.
  CRasterDlg& Raster() const { return static_cast<CRasterDlg&>(*m_pModel); }
  bool IsRaster() const { return m_bRaster; }
  QWidget* Item(int id) const;

  // Start: reset, settings, the file source, the mark images, geometry and
  // the controls.
  void OnInitDialog();
  // Controls to the generator (TRUE; the first edit out of range boxed and
  // focused, FALSE) or the generator to the controls.
  BOOL UpdateData(BOOL bSaveAndValidate);
  // The rules and the caption applied to the controls, strips repainted.
  void Refresh();

  void OnSourceCheck();
  void OnDestCheck();
  void OnSourceBrowse();
  void OnDestBrowse();
  void OnSourcePathLeft();
  void OnDestPathLeft();
  void OnOperateMode(int mode);
  void OnTimesLeft();
  void OnPictureSizeLeft();
  void OnResize(int which); // 0 X, 1 Y, 2 Equal Ratio
  void OnCrossOrLabel();
  void OnMaskMode();
  void OnCoverage();
  void OnHintsLeft();
  void OnMore();
  void OnReset();
  // "Trans" / "Screen": the run; the dialog closes only when it finished.
  void OnRun();
  void OnSetParameter();

  // What the strips do; the cell under a click is found by the strip (-1
  // on a separator).
  void OnStripDown(bool expand, int cell);
  void OnStripDoubleClick(int cell);

  // Where "Browse..." asks for a file (source: true); tests answer instead
  // of a user. Returns "" for Cancel.
  using FilmPathChooser = std::function<std::string(QWidget* parent, bool source)>;
  static FilmPathChooser SetFilmPathChooser(FilmPathChooser chooser);

protected:
  CFilmDialog(std::unique_ptr<CTransDlg> model, bool raster, QWidget* parent);

private:
  void Build();
  void LoadSource(const std::string& path);
  void MeasureCoverage();
  void Recompute();
  void ShowSizes();
  QLineEdit* Edit(int id) const;
  QAbstractButton* Button(int id) const;
  void TakeChecks();

  std::unique_ptr<CTransDlg> m_pModel;
  bool m_bRaster;
  CFilmStrip* m_pColorStrip = nullptr;
  CFilmStrip* m_pExpandStrip = nullptr;
  QLabel* m_pColorsLabel = nullptr;
  QLabel* m_pCaption = nullptr;
  QWidget* m_pLRGroup = nullptr;
  QWidget* m_pTDGroup = nullptr;
  bool m_bMarksChecked = false;
  struct
  {
    bool bTradeMark = true, bCrossModes = true, bBigSmall = true;
  } m_marks;
};

class CTransDialog : public CFilmDialog
{
public:
  explicit CTransDialog(QWidget* parent = nullptr);
};

class CRasterDialog : public CFilmDialog
{
public:
  explicit CRasterDialog(QWidget* parent = nullptr);
};

// The main frame's "Trans" (32948) and "Raster" (32958): the dialog on the
// active design layer, run modally; the dialog's result.
int RunTransDialog(QWidget* parent, CTiledImage* activeLayer);
int RunRasterDialog(QWidget* parent, CTiledImage* activeLayer);
