// COstrelDoc: the design's data, new designs, the layer operations, the
// selection and the repeat-mode command.
#include "design/OstrelDoc.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "platform/gui/ErrorBoxes.h"
#include "design/MaskBoundary.h"
#include "design/OstrelView.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace {

std::vector<CDesignObserver*>& Observers()
{
  static std::vector<CDesignObserver*> observers;
  return observers;
}

void Notify(const std::function<void(CDesignObserver*)>& tell)
{
  NotifyDesignObservers(tell);
}

RepeatModeDialog& RepeatDialog()
{
  static RepeatModeDialog dialog;
  return dialog;
}

COstrelView* ActiveDesignView()
{
  CProgramState* app = ProgramState();
  return app ? dynamic_cast<COstrelView*>(app->m_pActiveView) : nullptr;
}

// The painting primitives ask for the selection of the active view's design.
class CDesignSelectionSource : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override
  {
    COstrelView* view = ActiveDesignView();
    COstrelDoc* doc = view ? view->GetDocument() : nullptr;
    return doc ? doc->GetSelectionState() : nullptr;
  }
};

CDesignSelectionSource g_designSelection;

// Red, green, blue of palette entries 0 to 122 of a new 8-bit design.
constexpr BYTE kDesignPalette[123][3] = {
  {255, 0, 0},     {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},     {255, 0, 255},
  {255, 255, 255}, {234, 234, 234}, {223, 223, 223}, {212, 212, 212}, {201, 201, 201}, {191, 191, 191},
  {179, 179, 179}, {168, 168, 168}, {156, 156, 156}, {145, 145, 145}, {206, 0, 54},    {255, 239, 0},
  {0, 152, 82},    {0, 174, 227},   {42, 19, 109},   {206, 0, 121},   {133, 133, 133}, {120, 120, 120},
  {108, 108, 108}, {96, 96, 96},    {82, 82, 82},    {68, 68, 68},    {54, 54, 54},    {39, 39, 39},
  {22, 22, 22},    {0, 0, 0},       {243, 169, 136}, {248, 190, 145}, {253, 211, 154}, {255, 243, 172},
  {217, 229, 171}, {191, 218, 170}, {165, 208, 169}, {163, 211, 208}, {158, 213, 243}, {159, 180, 217},
  {159, 162, 202}, {158, 144, 188}, {179, 151, 191}, {200, 158, 193}, {240, 171, 196}, {242, 171, 168},
  {230, 121, 88},  {240, 159, 97},  {248, 191, 106}, {255, 239, 121}, {195, 218, 125}, {156, 202, 126},
  {109, 186, 127}, {106, 189, 187}, {95, 193, 236},  {108, 149, 200}, {111, 124, 179}, {112, 96, 157},
  {146, 103, 160}, {177, 110, 162}, {229, 122, 166}, {230, 122, 131}, {206, 0, 54},    {226, 115, 0},
  {239, 167, 0},   {255, 239, 0},   {162, 202, 0},   {96, 179, 38},   {0, 152, 82},    {0, 159, 162},
  {0, 174, 227},   {0, 118, 178},   {0, 79, 149},    {42, 19, 109},   {102, 0, 112},   {141, 0, 115},
  {206, 0, 121},   {206, 0, 95},    {145, 0, 38},    {160, 81, 3},    {169, 119, 0},   {183, 171, 0},
  {114, 142, 0},   {67, 126, 28},   {0, 107, 58},    {0, 112, 115},   {0, 122, 160},   {0, 83, 125},
  {0, 56, 105},    {30, 10, 77},    {72, 0, 79},     {100, 0, 81},    {146, 0, 85},    {146, 0, 67},
  {110, 0, 29},    {121, 62, 3},    {128, 90, 0},    {139, 130, 0},   {86, 108, 0},    {51, 96, 21},
  {0, 81, 44},     {0, 85, 88},     {0, 93, 121},    {0, 63, 96},     {0, 43, 80},     {22, 10, 58},
  {55, 0, 59},     {76, 0, 62},     {111, 0, 65},    {111, 0, 50},    {210, 192, 169}, {171, 152, 132},
  {133, 116, 101}, {99, 83, 75},    {67, 57, 54},    {208, 173, 127}, {179, 143, 97},  {153, 117, 71},
  {128, 93, 47},   {105, 71, 22},   {255, 255, 255},
};

void SetDesignPalette(CTiledImage* image)
{
  RGBQUAD* pal = image->m_pPalette;
  if (image->m_nBits == 1)
  {
    pal[0] = {255, 255, 255, 0};
    pal[1] = {0, 0, 0, 0};
  }
  else if (image->m_nBits == 8)
  {
    for (int i = 0; i < 123; ++i)
      pal[i] = {kDesignPalette[i][2], kDesignPalette[i][1], kDesignPalette[i][0], 0};
    // Entries 123 to 127 keep the grey the creation gave them.
    for (int i = 128; i < 256; ++i)
    {
      BYTE v = static_cast<BYTE>(2 * (i - 128));
      pal[i] = {v, v, v, 0};
    }
    pal[255] = {255, 255, 255, 0};
    image->m_crColor = 0xFFFFFFFE;
    image->m_nSepType = 2;
    image->m_nSepColors = 1;
    image->m_aSepRange[0] = {0, 255};
  }
}

// The repeat types that turn the unit by 90 degrees, and so need a square layer.
bool NeedsSquareLayer(int repeatType)
{
  return repeatType >= 4 && repeatType <= 20 && repeatType % 2 == 0;
}

} // namespace

void AddDesignObserver(CDesignObserver* observer)
{
  if (observer && std::find(Observers().begin(), Observers().end(), observer) == Observers().end())
    Observers().push_back(observer);
}

void RemoveDesignObserver(CDesignObserver* observer)
{
  auto& v = Observers();
  v.erase(std::remove(v.begin(), v.end(), observer), v.end());
}

void NotifyDesignObservers(const std::function<void(CDesignObserver*)>& tell)
{
  // A copy: an observer may remove itself while it is told.
  std::vector<CDesignObserver*> observers = Observers();
  for (CDesignObserver* o : observers)
    tell(o);
}

RepeatModeDialog SetRepeatModeDialog(RepeatModeDialog dialog)
{
  RepeatModeDialog old = std::move(RepeatDialog());
  RepeatDialog() = std::move(dialog);
  return old;
}

const char* LayerFileExtension(int fileType)
{
  switch (fileType)
  {
  case 1: return ".pcx";
  case 2: return ".tif";
  case 3: return ".bmp";
  default: return ".zuf";
  }
}

SPLITPATH SplitPath(const std::string& path)
{
  SPLITPATH s;
  std::size_t slash = path.find_last_of('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  s.strDir = path.substr(0, nameStart);
  std::string file = path.substr(nameStart);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos)
    s.strName = file;
  else
  {
    s.strName = file.substr(0, dot);
    s.strExt = file.substr(dot);
  }
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
  std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int FileTypeOfName(const std::string& path)
{
  const std::string ext = SplitPath(path).strExt;
  static const struct
  {
    const char* ext;
    int type;
  } types[] = {{".zuf", 5}, {".pcx", 1}, {".bmp", 3}, {".tif", 2}};
  for (const auto& t : types)
    if (EqualsNoCase(ext, t.ext))
      return t.type;
  return 0;
}

// --- Life --------------------------------------------------------------------------

COstrelDoc::COstrelDoc()
{
  m_aOutline.resize(50000);
  m_aLayers.reserve(4);
  // A new document starts without a selection.
  AppState().m_bRegionValid = FALSE;
  if (!AppState().m_pSelectionSource)
    AppState().m_pSelectionSource = &g_designSelection;
  OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
  OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
  OnCommand(32952, [this] { OnSetRepeatMode(); });
}

COstrelDoc::~COstrelDoc()
{
  Notify([this](CDesignObserver* o) { o->OnDocumentClosing(this); });
  // The current tool may hold layers or views of this design: it ends while
  // they are all still there.
  g_paintContext.DeleteCurrentTool();
  for (CTiledImage* layer : m_aLayers)
    DeleteLayer(layer);
  m_aLayers.clear();
  m_nLayerCount = 0;
  m_nActiveLayer = -1;
  delete m_pSelectionMask;
  m_pSelectionMask = nullptr;
  Workbench().RepaintNavigator();
  Workbench().HideToolPropertyWindow();
  Notify([this](CDesignObserver* o) { o->OnLayersOrPaletteChanged(this); });
  if (CProgramState* app = ProgramState(); app && app->m_pNewDocument == this)
    app->m_pNewDocument = nullptr;
}

void COstrelDoc::DeleteLayer(CTiledImage* layer)
{
  g_paintContext.ReleaseLayer(layer);
  ForgetLayerFile(layer);
  // Undo records of the layer must not reach a later layer that happens to
  // get the same address (a turned copy put in its place, for one).
  AppState().m_undo.ForgetImage(layer);
  delete layer;
}

BOOL COstrelDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  CProgramState* app = ProgramState();
  // The source image belongs to this document from here on: the application
  // forgets it, so that no second document can take (and later delete) it.
  std::unique_ptr<CTiledImage> layer(app ? app->m_pNewImageSource : nullptr);
  if (app)
    app->m_pNewImageSource = nullptr;
  try
  {
    if (layer)
      layer->m_bModified = TRUE;
    else
    {
      layer = std::make_unique<CTiledImage>();
      const int bits = app ? app->m_nNewBits : 8;
      // The blank fill of each depth is white under the design palettes
      // (1-bit: index 0, which is white here).
      layer->Create(app ? app->m_nNewWidth : 1000, app ? app->m_nNewHeight : 1000, static_cast<WORD>(bits),
                    bits == 1 ? 0 : 0xFFFFFF);
      layer->m_nDpi = app ? app->m_nNewResolution : 300;
      SetDesignPalette(layer.get());
    }
    layer->m_pszTitle = GetTitle();
    m_pszTitle = GetTitle();
    m_aLayers.push_back(layer.get());
    CTiledImage* added = layer.release();
    m_nLayerCount = static_cast<int>(m_aLayers.size());
    added->FillDibHeader(added->m_pDibHeader);
    SetActiveLayer(0, TRUE);
    if (COstrelView* view = GetFirstDesignView())
      view->m_visibleLayers.push_front(0);
  }
  catch (const CMemoryException& e)
  {
    ShowMemoryError(&e);
    return FALSE;
  }
  catch (const std::bad_alloc&)
  {
    ShowMemoryError(nullptr);
    return FALSE;
  }
  catch (...)
  {
    ShowSystemError();
    return FALSE;
  }
  if (app)
    app->m_pNewDocument = this;
  return TRUE;
}

// --- Layers ------------------------------------------------------------------------

CTiledImage* COstrelDoc::GetActiveLayer() const
{
  return m_nActiveLayer >= 0 && m_nActiveLayer < m_nLayerCount ? m_aLayers[m_nActiveLayer] : nullptr;
}

COstrelView* COstrelDoc::GetFirstDesignView() const
{
  for (CView* v : GetViews())
    if (auto* view = dynamic_cast<COstrelView*>(v))
      return view;
  return nullptr;
}

void COstrelDoc::NameNewLayer(CTiledImage* layer)
{
  if (!m_pszDir.empty())
  {
    layer->m_pszDir = m_pszDir;
    std::error_code ec;
    do
      ++m_nTempLayerSeq;
    while (std::filesystem::exists(m_pszDir + m_pszTitle + "L" + std::to_string(m_nTempLayerSeq) + ".pcx", ec));
  }
  else
    ++m_nTempLayerSeq;
  layer->m_pszTitle = m_pszTitle + "L" + std::to_string(m_nTempLayerSeq);
  ForgetLayerFile(layer);
}

void COstrelDoc::AddLayer(CTiledImage* layer, BOOL bMakeActive)
{
  if (!layer)
    return;
  if (layer->m_pszDir.empty() || layer->m_pszTitle.empty())
    NameNewLayer(layer);
  m_aLayers.push_back(layer);
  m_nLayerCount = static_cast<int>(m_aLayers.size());
  const int index = m_nLayerCount - 1;
  if (bMakeActive)
    SetActiveLayer(index, TRUE);
  layer->m_bModified = TRUE;
  m_bLayersChanged = TRUE;
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnLayerAdded(layer, index);
  Notify([&](CDesignObserver* o) { o->OnLayerAdded(this, layer, index); });
  Notify([this](CDesignObserver* o) { o->OnLayerListChanged(this); });
  if (bMakeActive)
  {
    // The index belongs to this document: it goes into a view of it, the
    // active one when that shows this design.
    COstrelView* view = ActiveDesignView();
    if (!view || view->GetDocument() != this)
      view = GetFirstDesignView();
    if (view)
      view->m_visibleLayers.push_front(index);
  }
}

void COstrelDoc::ReplaceActiveLayer(CTiledImage* layer)
{
  if (!layer)
    return;
  if (!GetActiveLayer())
  {
    AddLayer(layer, TRUE);
    return;
  }
  NameNewLayer(layer);
  DeleteLayer(m_aLayers[m_nActiveLayer]);
  m_aLayers[m_nActiveLayer] = layer;
  Notify([&](CDesignObserver* o) { o->OnFitToImage(this, layer); });
  Notify([this](CDesignObserver* o) { o->OnLayersOrPaletteChanged(this); });
  layer->m_bModified = TRUE;
  m_bLayersChanged = TRUE;
  Notify([this](CDesignObserver* o) { o->OnLayerListChanged(this); });
}

int COstrelDoc::SetActiveLayer(int index, BOOL bNotify)
{
  const int previous = m_nActiveLayer;
  if (index < 0 || index >= m_nLayerCount)
    return previous;
  // A pick belongs to the layer it started on (protected colours are
  // indices of its palette, the highlight blinks one of its entries):
  // another layer made active ends the picks of the design's views.
  if (m_aLayers[index] != GetActiveLayer())
    for (CView* v : GetViews())
      if (auto* view = dynamic_cast<COstrelView*>(v))
        view->EndLayerPicks();
  m_nActiveLayer = index;
  CTiledImage* layer = m_aLayers[index];
  COstrelView* view = ActiveDesignView();
  if (bNotify)
  {
    Notify([this](CDesignObserver* o) { o->OnLayersOrPaletteChanged(this); });
    Notify([&](CDesignObserver* o) { o->OnFitToImage(this, layer); });
    if (view)
      view->Invalidate(TRUE);
    if (CPaintTool* tool = g_paintContext.m_pTool)
      tool->OnActiveLayerChanged(layer);
    Notify([&](CDesignObserver* o) { o->OnActiveLayerChanged(this, layer); });
  }
  // Protected colours are palette indices: only 8-bit layers have them.
  if (layer->m_nBits != 8)
    Workbench().HideProtectColorPanel();
  return previous;
}

// --- Selection -----------------------------------------------------------------------

void COstrelDoc::SetSelectionMask(CTiledImage* mask, int x, int y)
{
  std::vector<POINT> outline;
  int points = 0;
  RECT rect = {0, 0, 0, 0};
  bool traceFailed = false;
  if (mask)
  {
    rect = {x, y, x + mask->m_nWidth, y + mask->m_nHeight};
    try
    {
      if (TraceMaskBoundary(mask, rect.left, rect.top, rect.right, rect.bottom, outline, &points) == -1)
      {
        // Nothing selected: no selection.
        if (mask != m_pSelectionMask)
          delete mask;
        mask = nullptr;
        rect = {0, 0, 0, 0};
        points = 0;
      }
    }
    catch (...)
    {
      const std::exception_ptr failure = std::current_exception();
      bool userBreak = false;
      try
      {
        throw;
      }
      catch (int id)
      {
        userBreak = id == IDS_USER_BREAK;
      }
      catch (...)
      {
      }
      if (userBreak)
      {
        // Esc while the outline was traced: the selection in force stays,
        // outline and all, so that painting is never held to a mask
        // without its marching ants. A mask changed in place cannot go
        // back to what its outline shows: then the selection goes.
        if (mask == m_pSelectionMask)
          SetSelectionMask(nullptr, 0, 0);
        else
          delete mask;
        std::rethrow_exception(failure);
      }
      // Any other failure: its own message, then no selection at all and
      // the outline buffer's message.
      ShowFailure(failure);
      if (mask != m_pSelectionMask)
        delete mask;
      mask = nullptr;
      rect = {0, 0, 0, 0};
      points = 0;
      traceFailed = true;
    }
  }
  if (m_pSelectionMask != mask)
    delete m_pSelectionMask;
  m_pSelectionMask = mask;
  m_rcSelection = rect;
  if (m_aOutline.size() < outline.size())
    m_aOutline.resize(outline.size());
  std::copy(outline.begin(), outline.begin() + points, m_aOutline.begin());
  m_nOutlinePoints = points;
  if (COstrelView* view = ActiveDesignView())
    view->Invalidate(TRUE);
  if (traceFailed)
    ShowErrorMessage(IDS_OUTLINE_BUFFER_FULL);
}

const SELECTIONSTATE* COstrelDoc::GetSelectionState()
{
  // Tools that lay rows on worker threads ask for the selection from each of
  // them while it stays as it is: only a change is stored, so that those
  // calls only read the record the others are reading.
  SELECTIONSTATE& s = m_selectionState;
  const RECT& r = m_rcSelection;
  if (s.m_rcSelection.left != r.left || s.m_rcSelection.top != r.top || s.m_rcSelection.right != r.right ||
      s.m_rcSelection.bottom != r.bottom)
    s.m_rcSelection = r;
  if (s.m_pSelectionMask != m_pSelectionMask)
    s.m_pSelectionMask = m_pSelectionMask;
  return &s;
}

// --- Set repeat mode ---------------------------------------------------------------

void COstrelDoc::OnSetRepeatMode()
{
  CTiledImage* active = GetActiveLayer();
  if (!active || !RepeatDialog())
    return;
  REPEATMODECHOICE choice;
  choice.nResolution = active->m_nDpi;
  choice.nRepeatType = active->m_nRepeatType;
  choice.nDropNum = active->m_nDropNum;
  choice.nDropDen = active->m_nDropDen;
  if (RepeatDialog()(choice) != IDOK)
    return;
  std::vector<CTiledImage*> targets;
  if (choice.bAllLayers)
    targets = m_aLayers;
  else
    targets.push_back(active);
  for (CTiledImage* layer : targets)
  {
    if (layer->m_nWidth != layer->m_nHeight && NeedsSquareLayer(choice.nRepeatType))
    {
      if (!choice.bAllLayers)
        return;
      continue;
    }
    layer->m_nRepeatType = choice.nRepeatType;
    layer->m_nDpi = choice.nResolution;
    layer->m_bModified = TRUE;
    if (choice.nRepeatType != 0)
    {
      layer->m_nDropNum = choice.nDropNum;
      layer->m_nDropDen = choice.nDropDen;
    }
  }
  SetModifiedFlag(TRUE);
  UpdateAllViews(nullptr, 1);
}

// --- Layer files -----------------------------------------------------------------------

void COstrelDoc::RecordLayerFile(CTiledImage* layer, const std::string& path)
{
  if (!layer)
    return;
  // Entries of layers that are gone must not answer for a new layer that
  // happens to get the same address.
  for (auto it = m_layerFiles.begin(); it != m_layerFiles.end();)
    if (std::find(m_aLayers.begin(), m_aLayers.end(), it->first) == m_aLayers.end() && it->first != layer)
      it = m_layerFiles.erase(it);
    else
      ++it;
  m_layerFiles[layer] = {layer->m_pszDir, layer->m_pszTitle, layer->m_nFileType, path};
}

std::string COstrelDoc::GetLayerFilePath(CTiledImage* layer)
{
  if (!layer || layer->m_pszDir.empty() || layer->m_pszTitle.empty())
    return std::string();
  auto it = m_layerFiles.find(layer);
  if (it != m_layerFiles.end() && it->second.strDir == layer->m_pszDir && it->second.strTitle == layer->m_pszTitle &&
      it->second.nFileType == layer->m_nFileType)
    return it->second.strPath;
  // Types that are saved only under another name still name their own file.
  const char* ext = LayerFileExtension(layer->m_nFileType);
  switch (layer->m_nFileType)
  {
  case 4: ext = ".jpg"; break;
  case 6: ext = ".C08"; break;
  case 11: ext = ".psd"; break;
  default: break;
  }
  return layer->m_pszDir + layer->m_pszTitle + ext;
}
