#pragma once
// The two-picture join (command 32823, "Join..."): the user picks a master
// picture (the first view clicked) and a slave picture (another view) and
// draws a reference line From -> To in each; Join scales and turns the slave
// so that its line lies on the master's and builds one image from the master's
// right-hand side of its line and the slave's other side, opened as a new
// design document.
//
// CJoinDlg holds the modeless dialog's state and logic (dialog 173): the
// pictures, the lines, the field texts, ratio and angle, and Join. Its
// window is a Qt dialog of the GUI half that shows the fields and passes
// the buttons on through CJoinDlgLink; without one (engine tests) the state
// works alone.
#include "imaging/PaintTool.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CTiledImage;

// Strings of the dialog and the join.
constexpr int IDS_JOIN_CHOOSE_PICTURES = 62; // "Please choose master and slave picture first"
constexpr int IDS_JOIN_CHOOSE_POINTS = 63;   // "Please choose base point for master and slave picture"
constexpr int IDS_JOIN_RATIO = 64;           // "ratio must between 0.5 and 2.0"
constexpr int IDS_JOIN_ANGLE = 65;           // "rotate angle must between -90 degree and 90 degree"
constexpr int IDS_JOIN_FORMAT = 66;          // "master and slave picture has diffirent format"
constexpr int IDS_JOIN_ONE_BIT = 67;         // "1-bit picture can't join"
constexpr int IDS_JOIN_CHOOSE_LAYER = 68;    // "Please choose active layer"
constexpr int IDS_JOIN_MASTER = 69;          // "Master"
constexpr int IDS_JOIN_SLAVE = 70;           // "Slave"

// Control ids of dialog 173.
constexpr int IDC_JOIN_SLAVE_FROM = 1054, IDC_JOIN_SLAVE_TO = 1055, IDC_JOIN_RATIO = 1056, IDC_JOIN_ANGLE = 1057;
constexpr int IDC_JOIN_MASTER_FROM = 1058, IDC_JOIN_MASTER_TO = 1059, IDC_JOIN_MASTER_LABEL = 1060,
              IDC_JOIN_SLAVE_LABEL = 1061, IDC_JOIN_BUTTON = 1064, IDC_JOIN_ANTIALIAS = 1069;

// The design document that opens with a finished join: the application's
// m_pNewImageSource and NewImageDocument. FALSE when no document could be
// opened (the image is then the caller's to delete).
using JoinDocumentOpener = std::function<BOOL(std::unique_ptr<CTiledImage>& image)>;
JoinDocumentOpener SetJoinDocumentOpener(JoinDocumentOpener opener);

// The result of joining master M and slave S (same depth, 8 or 24 bits):
// the slave scaled by 1 / ratio and turned by angle (degrees) about its From
// point fs, placed on the master's From point fm; the master keeps the side
// of its line fm -> tm seen on the right. Esc throws IDS_USER_BREAK.
std::unique_ptr<CTiledImage> RotateJoinImages(CTiledImage* M, CTiledImage* S, POINT fm, POINT tm, POINT fs,
                                              double ratio, float angle, BOOL antiAlias);

// What the dialog's window offers its state.
class CJoinDlgLink
{
public:
  virtual ~CJoinDlgLink() = default;
  // The field texts changed (m_fields).
  virtual void RefreshFields() = 0;
  virtual void ShowDialog(BOOL show) = 0;
  // UpdateData(TRUE) of the check box.
  virtual BOOL ReadAntiAlias() = 0;
};

class CJoinDlg
{
public:
  CJoinDlg();

  void DrawReferenceLine(COstrelView* view, BOOL draw);
  void UpdatePointFields(COstrelView* view);
  BOOL OnViewSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  // The Join button: TRUE when the new document opened (the tool then ends).
  BOOL RotateAndJoin();
  // A picture's view closed, or its layer left its document: the picture is
  // released (fields emptied, label back).
  void ReleaseMaster() { Release(TRUE); }
  void ReleaseSlave() { Release(FALSE); }
  void Release(BOOL master);
  // The chosen layers still belong to their views' documents; a picture
  // whose layer was deleted is released.
  void CheckPictures();

  COstrelView* m_pMasterView = nullptr;
  COstrelView* m_pSlaveView = nullptr;
  CTiledImage* m_pMasterImage = nullptr;
  CTiledImage* m_pSlaveImage = nullptr;
  BOOL m_bMasterDrawn = FALSE, m_bSlaveDrawn = FALSE;
  POINT m_ptMasterFrom = {0, 0}, m_ptMasterTo = {0, 0}, m_ptSlaveFrom = {0, 0}, m_ptSlaveTo = {0, 0};
  POINT m_ptMasterFromClient = {0, 0}, m_ptMasterToClient = {0, 0};
  POINT m_ptSlaveFromClient = {0, 0}, m_ptSlaveToClient = {0, 0};
  int m_nMasterPoints = 0, m_nSlavePoints = 0;
  BOOL m_bAntiAlias = TRUE;
  float m_fAngle = 0;
  double m_dRatio = 0;
  // Texts of the fields and labels by control id.
  std::map<int, std::string> m_fields;
  CJoinDlgLink* m_pLink = nullptr;
  COstrelView* m_pEventView = nullptr; // the view of the cursor query

private:
  void SetField(int id, std::string text);
};

class CJoinTool : public CPaintTool
{
public:
  CJoinTool();
  ~CJoinTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // The dialog's buttons: Join, and Cancel (also Esc), which ends the tool.
  void Join();
  void Cancel();
  CToolPage* GetDialog() const { return m_pDialog.get(); }

  CJoinDlg m_dlg;
  int m_nDragPoint = 0; // 1 master From, 2 master To, 3 slave From, 4 slave To

private:
  std::unique_ptr<CToolPage> m_pDialog;
};

// The dialog's window; the GUI registers a factory under this name.
constexpr const char* JOIN_DIALOG = "CJoinDlg";
