// COstrelDoc: saving layers and the design, and the question before a
// changed design closes.
//
// Every writer of the image files writes a temporary beside its target and
// renames it into place (a .zuf saved in place switches its header last), so
// a failed save leaves the file that was there: nothing here deletes a file
// after a failure.
#include "design/OstrelDoc.h"

#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "workbench/DesignFileDialog.h"

#include <memory>
#include <optional>

namespace {

constexpr int IDS_SAVE_LAYER_AS = 86;
constexpr int IDS_ASK_SAVE_NAMED = 87;
constexpr int IDS_ASK_SAVE = 88;

CImageFile* BoundFile(CTiledImage* layer)
{
  return dynamic_cast<CImageFile*>(layer->m_pImageFile.get());
}

// Tiles of the layer are read from its open .zuf.
bool IsBoundAndOpen(CTiledImage* layer)
{
  CImageFile* file = BoundFile(layer);
  return file && file->IsOpen();
}

bool IsOwnFormat(int fileType)
{
  return fileType == 1 || fileType == 2 || fileType == 3 || fileType == 5;
}

// Binds the layer to a new, unopened file object for a .zuf save that
// creates the file; undone when that save fails.
class CNewBinding
{
public:
  explicit CNewBinding(CTiledImage* layer) : m_pLayer(layer)
  {
    if (!BoundFile(layer))
    {
      m_old = std::move(layer->m_pImageFile);
      layer->m_pImageFile = std::make_unique<CImageFile>();
      m_bMade = true;
    }
  }
  void Undo()
  {
    if (m_bMade)
      m_pLayer->m_pImageFile = std::move(m_old);
  }
  CImageFile* File() const { return BoundFile(m_pLayer); }

private:
  CTiledImage* m_pLayer;
  std::unique_ptr<CTiledFileBinding> m_old;
  bool m_bMade = false;
};

} // namespace

int COstrelDoc::SaveAll()
{
  if (m_nLayerCount == 0)
    return IDYES;
  int result = IDYES;
  const std::vector<CTiledImage*> layers = m_aLayers;
  for (CTiledImage* layer : layers)
  {
    int r = SaveLayer(layer);
    if (r == IDNO)
      result = IDNO;
    else if (r == IDCANCEL && result == IDYES)
      result = IDCANCEL;
  }
  // The group names each layer's file: it is rewritten only when every
  // layer is in its file, never to point at a save that was cancelled or
  // failed.
  if (result == IDYES && NeedsGroupFile() && m_bLayersChanged && WriteGroupFile() == IDYES)
    m_bLayersChanged = FALSE;
  return result;
}

void COstrelDoc::OnFileSaveAs()
{
  bool allSaved = true;
  const std::vector<CTiledImage*> layers = m_aLayers;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (SaveLayerAs(layers[i], i == 0 ? layers[i]->m_pszDir : std::string()) != IDYES)
      allSaved = false;
  if (allSaved && NeedsGroupFile() && SaveGroupAs() == IDYES)
    m_bLayersChanged = FALSE;
}

int COstrelDoc::SaveLayer(CTiledImage* layer)
{
  if (!layer->m_pszDir.empty() && !layer->m_pszTitle.empty() && layer->m_nFileType == 5)
    return SaveLayerInPlace(layer);
  return SaveLayerAs(layer, layer->m_pszDir);
}

int COstrelDoc::SaveLayerInPlace(CTiledImage* layer)
{
  if (!layer->m_bModified)
    return IDYES;
  // A layer of a type saved only under another name becomes a .zuf.
  const int type = IsOwnFormat(layer->m_nFileType) ? layer->m_nFileType : 5;
  const int oldType = layer->m_nFileType;
  layer->m_nFileType = type;
  const std::string path = GetLayerFilePath(layer);
  layer->m_nFileType = oldType;
  CWaitCursor wait;
  std::optional<CNewBinding> binding;
  if (type == 5 && !IsBoundAndOpen(layer))
    binding.emplace(layer);
  const bool ok = RunCommand([&] {
    if (type != 5)
    {
      CImageFile file;
      file.Save(path.c_str(), layer, 0);
    }
    else if (!binding)
      BoundFile(layer)->SaveZuf(path.c_str(), layer, 0);
    else
      binding->File()->SaveZuf(path.c_str(), layer, 1);
  });
  if (!ok)
  {
    if (binding)
      binding->Undo();
    return IDNO;
  }
  layer->m_nFileType = type;
  layer->m_bModified = FALSE;
  RecordLayerFile(layer, path);
  NotifyDesignObservers([&](CDesignObserver* o) { o->OnLayerSaved(this, layer); });
  return IDYES;
}

int COstrelDoc::SaveLayerAs(CTiledImage* layer, const std::string& initialDir)
{
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strTitle = LoadString(IDS_SAVE_LAYER_AS);
  request.aFilters = NamedFilters({
    {IDS_FILTER_ZUF, "*.zuf"},
    {IDS_FILTER_PCX, "*.pcx"},
    {IDS_FILTER_BMP, "*.bmp"},
    {IDS_FILTER_TIF, "*.tif"},
    {IDS_FILTER_C08, "*.C08"},
    {IDS_FILTER_ALL_TYPES, "*.zuf;*.pcx;*.bmp;*.tif;*.C08"},
  });
  request.nFilterIndex = static_cast<int>(GetProfileInt("MyFileDialog", "SaveLayerAs", 1));
  request.strInitialDir = initialDir;
  if (!layer->m_pszTitle.empty())
    request.strFileName = layer->m_pszTitle + ".zuf";
  const std::string path = RunFileDialog(request, nullptr);
  if (path.empty())
    return IDCANCEL;
  WriteProfileInt("MyFileDialog", "SaveLayerAs", request.nFilterIndex);
  // Paths are compared as they are spelled: on this system names that differ
  // in case are different files.
  const std::string current = IsOwnFormat(layer->m_nFileType)
                                ? GetLayerFilePath(layer)
                                : layer->m_pszDir + layer->m_pszTitle + LayerFileExtension(layer->m_nFileType);
  if (!layer->m_pszTitle.empty() && path == current)
    return SaveLayerInPlace(layer);
  return SaveLayerToFile(layer, path);
}

int COstrelDoc::SaveLayerToFile(CTiledImage* layer, const std::string& path)
{
  const int type = FileTypeOfName(path);
  const bool bound = IsBoundAndOpen(layer);
  const BOOL wasModified = layer->m_bModified;
  CWaitCursor wait;
  std::optional<CNewBinding> binding;
  if (type == 5 && !bound)
    binding.emplace(layer);
  const bool ok = RunCommand([&] {
    if (type == 5 && bound)
    {
      CImageFile copy;
      copy.SaveZuf(path.c_str(), layer, 2);
    }
    else if (binding)
      binding->File()->SaveZuf(path.c_str(), layer, 1);
    else
    {
      CImageFile file;
      file.Save(path.c_str(), layer, 0);
    }
  });
  if (!ok)
  {
    if (binding)
      binding->Undo();
    layer->m_bModified = TRUE;
    return IDNO;
  }
  if (bound)
  {
    // The layer stays bound to its own .zuf and named after it. A copy in
    // another file does not hold the changes for that .zuf: they stay marked,
    // or closing would lose them without a question.
    layer->m_bModified = wasModified;
    return IDYES;
  }
  const SPLITPATH split = SplitPath(path);
  layer->m_nFileType = type;
  layer->m_pszDir = split.strDir;
  layer->m_pszTitle = split.strName;
  m_bLayersChanged = TRUE;
  layer->m_bModified = FALSE;
  RecordLayerFile(layer, path);
  // A design of one image is that image's file: its window takes the new
  // name, and opening the new file again finds this design.
  if (!NeedsGroupFile() && !m_aLayers.empty() && m_aLayers[0] == layer)
  {
    m_pszDir = layer->m_pszDir;
    m_pszTitle = layer->m_pszTitle;
    SetPathName(path, TRUE);
  }
  NotifyDesignObservers([&](CDesignObserver* o) { o->OnLayerSaved(this, layer); });
  return IDYES;
}

BOOL COstrelDoc::SaveModified()
{
  bool anyModified = false;
  for (CTiledImage* layer : m_aLayers)
    anyModified = anyModified || layer->m_bModified;
  if (!m_bLayersChanged)
  {
    if (!anyModified)
      return TRUE;
  }
  else if (m_nLayerCount == 1 && !m_bGroup && !m_aLayers[0]->m_bModified)
    return TRUE;

  std::string question;
  if (m_pszTitle.empty())
    question = LoadString(IDS_ASK_SAVE);
  else
  {
    question = LoadString(IDS_ASK_SAVE_NAMED);
    if (std::size_t at = question.find("%s"); at != std::string::npos)
      question.replace(at, 2, m_pszTitle);
  }
  switch (AfxMessageBox(question, MB_YESNOCANCEL))
  {
  case IDCANCEL: return FALSE;
  case IDNO: return TRUE;
  default: break;
  }
  int result = SaveAll();
  if (result == IDCANCEL || result == IDNO)
    return FALSE;
  // The layers are saved but the group that ties them together is not:
  // closing now would lose it.
  if (NeedsGroupFile() && m_bLayersChanged)
    return FALSE;
  return TRUE;
}
