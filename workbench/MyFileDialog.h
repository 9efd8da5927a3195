#pragma once
// The open and save dialog of every image-related command: the toolkit's own
// file dialog with a pane below its controls that shows a preview of the
// named file (at most 100 x 100 pixels in a 120 x 120 grey box) and the
// image's size and depth, and that keeps the file name's extension in step
// with the chosen file type. A click on the preview puts its name in the
// name box; a double click accepts it.
//
// The rules (extension, fitting, box placement) and the preview reader are
// plain functions, usable without a screen.
#include "platform/core/Types.h"

#include <QFileDialog>
#include <QImage>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;

// OPENFILENAME flags the dialog understands.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// "%d X %d %2d bit": width, height and bit depth under the preview.
constexpr int IDS_PREVIEW_SIZE = 60;

// Description and patterns ("*.pcx" or "*.zuf;*.pcx"), in the order shown.
using FILEDIALOGFILTERS = std::vector<std::pair<std::string, std::string>>;

// The names of the file types in the string tables.
enum FILTERNAMEID : int
{
  IDS_FILTER_TIF = 62150, // "TIFF Files (*.tif)"
  IDS_FILTER_PCX = 62151,
  IDS_FILTER_JPG = 62152,
  IDS_FILTER_ZUS = 62153,
  IDS_FILTER_BMP = 62154,
  IDS_FILTER_ALL_TYPES = 62155, // "All Type"
  IDS_FILTER_ZUF = 62156,
  IDS_FILTER_PS = 62157,
  IDS_FILTER_EPS = 62158,
  IDS_FILTER_EPI = 62159,
  IDS_FILTER_PRN = 62160,
  IDS_FILTER_GROUP = 62161,
  IDS_FILTER_C08 = 62162,
};
// Filters whose names are string-table texts, in the program's language.
FILEDIALOGFILTERS NamedFilters(std::initializer_list<std::pair<FILTERNAMEID, const char*>> filters);

constexpr int PREVIEW_BOX_SIDE = 120;
constexpr int PREVIEW_PICTURE_SIDE = 100;
constexpr COLORREF PREVIEW_BOX_COLOR = RGB(188, 188, 188);

// The extension filter `index` (1-based; 0 counts as 1) stands for: its
// pattern without the leading "*." when it holds one pattern ("*.tif" gives
// "tif"); empty for a pattern list, a pattern of another shape or an index
// past the end.
std::string FilterDefaultExtension(const FILEDIALOGFILTERS& filters, int index);

// name with the part after its last '.' replaced by extension, or with
// "." + extension appended when it has no '.'. Either being empty leaves the
// name as it is.
std::string AdjustExtension(const std::string& name, const std::string& extension);

// The picture size of an image of width x height in the 100 x 100 square,
// proportions kept: the longer side becomes 100 (height 100 for a square).
// A side the division would make 0 is kept at 1 pixel.
SIZE FitPreviewSize(int width, int height);

// The grey box beside the size text whose top is textTop: x 30 to 150, top
// 13 pixels above the text, 120 high.
RECT PreviewBoxForText(int textTop);

// Top-left corner of a picture of w x h centred in the box.
POINT CenterInBox(const RECT& box, int w, int h);

// What the pane shows of one file.
struct FILEPREVIEW
{
  BOOL bValid = FALSE; // the header was read; the size text is shown
  int nWidth = 0;      // from the header
  int nHeight = 0;
  int nBits = 0;       // from the header, or the loaded image's when it had none
  // The picture: a stored thumbnail, or the loaded image rendered into its
  // fitted size. Rows padded to 4 bytes as the header says (a thumbnail is
  // top-down, a rendered image bottom-up); empty when there is none.
  struct
  {
    BITMAPINFOHEADER bmiHeader{};
    RGBQUAD bmiColors[256]{};
  } bmi;
  std::vector<BYTE> bits;

  bool HasPicture() const { return !bits.empty(); }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&bmi); }
  int PictureWidth() const { return bmi.bmiHeader.biWidth; }
  int PictureHeight() const { return bmi.bmiHeader.biHeight < 0 ? -bmi.bmiHeader.biHeight : bmi.bmiHeader.biHeight; }
};

// Reads the preview of the file at path: the header through the image-file
// readers, then the stored thumbnail or, without one, a reduced load of the
// image. Never throws: an unreadable, damaged or unsupported file gives a
// preview that is not valid and has no picture.
FILEPREVIEW ReadFilePreview(const std::string& path);

// The picture of a preview as the pane draws it; a null image without one.
QImage PreviewPicture(const FILEPREVIEW& preview);

// The size text of a valid preview ("640 X 480 24 bit"); empty otherwise.
std::string PreviewSizeText(const FILEPREVIEW& preview);

class CMyFileDialog : public QFileDialog
{
public:
  // bOpenFileDialog: an open dialog, else a save dialog. lpszDefExt and
  // lpszFileName may be null. dwFlags: OFN_ flags above.
  CMyFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                FILEDIALOGFILTERS filters, QWidget* parent);
  ~CMyFileDialog() override;

  // Takes the default extension from the filter index, then runs the
  // dialog: IDOK or IDCANCEL. m_nFilterIndex is the filter in use at the end.
  int DoModal();
  // Selects the filter m_nFilterIndex names (clamped to the list) and takes
  // its default extension; DoModal starts with it.
  void ApplyFilterIndex();
  // The extension of the selected filter becomes the dialog's default one.
  void UpdateDefaultExtension();
  // The first chosen path ("" before the dialog was accepted).
  std::string GetPathName() const;

  // 1-based index of the filter in use (0 counts as 1), as the caller set it
  // before DoModal and as the user left it after.
  int m_nFilterIndex = 1;

  // What the dialog reported: the selection (a path or a bare name) and the
  // type list. Connected to the dialog's own signals; tests call them too.
  void OnFileNameChange(const QString& path);
  void OnTypeChange(int index);

  const std::string& GetCurrentName() const { return m_strCurrentName; }
  const std::string& GetDefaultExtension() const { return m_strDefExt; }
  const RECT& GetPreviewRect() const { return m_rcPreview; }
  QWidget* GetPreviewPane() const { return m_pPane; }
  QLabel* GetSizeText() const { return m_pSizeText; }
  // The dialog's file-name box.
  QLineEdit* GetFileNameEdit() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void AdjustCurrentName(bool writeBack);
  void SetFileNameText(const std::string& name);
  std::string CurrentPath() const;
  const FILEPREVIEW& Preview();
  void DropPreview();
  bool InPreviewBox(const QPoint& p) const;

  void OnPaint();
  bool OnLButtonUp(const QPoint& p);
  bool OnLButtonDblClk(const QPoint& p);
  void OnSize();

  FILEDIALOGFILTERS m_filters;
  QStringList m_qtFilters;
  std::string m_strDefExt;
  std::string m_strCurrentName;
  // The preview of the current name, read on the first paint that needs it.
  std::unique_ptr<FILEPREVIEW> m_pPreview;
  RECT m_rcPreview{30, 215, 150, 335};
  QWidget* m_pPane = nullptr;
  QLabel* m_pSizeText = nullptr;
  bool m_bSettingName = false;
};
