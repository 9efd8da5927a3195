// COstrelDoc: opening a file into a design, and loading one image as a layer.
#include "design/OstrelDoc.h"

#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "design/OstrelView.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <filesystem>
#include <fstream>
#include <memory>

BOOL COstrelDoc::OnOpenDocument(const char* pathArg)
{
  std::string path = pathArg ? pathArg : "";
  // Layers remember their folder: a relative name from the command line
  // must not depend on the working folder at the next save.
  std::error_code ec;
  if (!path.empty())
    if (std::filesystem::path abs = std::filesystem::absolute(path, ec); !ec)
      path = abs.lexically_normal().string();
  const SPLITPATH split = SplitPath(path);
  CProgramState* app = ProgramState();

  // A print job opens in the print-job workspace; this design document and
  // its window are dropped.
  if (EqualsNoCase(split.strExt, ".pjf"))
  {
    if (!std::ifstream(path))
    {
      AfxMessageBox("Open File Fail!", MB_OK);
      if (app)
        Workbench().ForgetRecentFile(path);
      return FALSE;
    }
    if (app)
    {
      Workbench().OpenPrintJob(path);
      // The job view enters the job in the recent lists when it first draws.
      app->m_bJobOpenPending = TRUE;
    }
    return FALSE;
  }

  if (!CDocument::OnNewDocument())
    return FALSE;
  COstrelView* view = GetFirstDesignView();
  CWaitCursor wait;
  bool opened = false;
  bool forget = true; // a failed open takes the path off the recent list
  try
  {
    int wanted = 0;
    bool loaded = false;
    if (EqualsNoCase(split.strExt, ".group"))
      loaded = ReadGroupFile(path, &wanted) != FALSE;
    else if (int index = LoadLayer(path.c_str()); index >= 0)
    {
      loaded = true;
      wanted = index;
      m_pszDir = m_aLayers[index]->m_pszDir;
      m_pszTitle = m_aLayers[index]->m_pszTitle;
      m_bGroup = FALSE;
    }
    if (loaded)
    {
      if (view && view->m_visibleLayers.empty())
        view->m_visibleLayers.push_front(0);
      // A design always opens with an active layer: a group that names a
      // layer it did not load shows its first one.
      if (wanted < 0 || wanted >= m_nLayerCount)
        wanted = 0;
      SetActiveLayer(wanted, TRUE);
      opened = m_nLayerCount > 0;
    }
  }
  catch (const CMemoryException& e)
  {
    ShowMemoryError(&e);
    forget = false;
  }
  catch (const std::bad_alloc&)
  {
    ShowMemoryError(nullptr);
    forget = false;
  }
  catch (const CFileException& e)
  {
    ShowFileError(&e);
  }
  catch (int id)
  {
    ShowErrorMessage(id);
    forget = false;
  }
  catch (...)
  {
    ShowSystemError();
    forget = false;
  }
  if (app)
  {
    if (opened)
      Workbench().RememberRecentFile(path);
    else if (forget)
      Workbench().ForgetRecentFile(path);
  }
  return opened ? TRUE : FALSE;
}

int COstrelDoc::LoadLayer(const char* path)
{
  auto image = std::make_unique<CTiledImage>();
  if (!RunCommand([&] { image->LoadFile(path); }))
    return -1;
  // Filling the tiles marks them written: a layer just read equals its file.
  image->m_bModified = FALSE;
  const SPLITPATH split = SplitPath(path);
  image->m_pszDir = split.strDir;
  image->m_pszTitle = split.strName;
  m_aLayers.push_back(image.get());
  CTiledImage* layer = image.release();
  m_nLayerCount = static_cast<int>(m_aLayers.size());
  const int index = m_nLayerCount - 1;
  RecordLayerFile(layer, path);
  if (m_nLayerCount == 1)
    SetPathName(path, TRUE);
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnLayerAdded(layer, index);
  NotifyDesignObservers([&](CDesignObserver* o) { o->OnLayerAdded(this, layer, index); });
  return index;
}
