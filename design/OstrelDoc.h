#pragma once
// COstrelDoc: the document of the design workspace. It owns the layers of a
// design (each a CTiledImage), knows which one is active and holds the
// current selection (rectangle, 8-bit mask, traced outline), which it serves
// to the painting primitives. It makes new designs, opens files (a print job
// goes to the print-job workspace, a .group file becomes its layers, any other
// image one layer; OstrelDocOpen.cpp), reads and writes layer group files
// (OstrelDocGroup.cpp) and saves layers (OstrelDocSave.cpp).
//
// Save results are message-box answers: IDYES saved (or nothing to do), IDNO
// failed, IDCANCEL the user cancelled a dialog.
#include "imaging/AppState.h"
#include "platform/gui/Document.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CTiledImage;
class COstrelDoc;
class COstrelView;

// Who hears about changes of design documents: the palette panel, the Layers
// panel and the Navigator each take what concerns them. The current tool is
// told directly (CPaintTool::OnLayerAdded, OnActiveLayerChanged) before them.
class CDesignObserver
{
public:
  virtual ~CDesignObserver() = default;
  // Layers or palette changed: the palette panel redraws.
  virtual void OnLayersOrPaletteChanged(COstrelDoc*) {}
  // Layers were added, replaced or renamed: the Layers panel rebuilds its list.
  virtual void OnLayerListChanged(COstrelDoc*) {}
  // A layer was saved: its row in the Layers panel redraws.
  virtual void OnLayerSaved(COstrelDoc*, CTiledImage*) {}
  // The Navigator shows this layer whole.
  virtual void OnFitToImage(COstrelDoc*, CTiledImage*) {}
  virtual void OnLayerAdded(COstrelDoc*, CTiledImage*, int) {}
  virtual void OnActiveLayerChanged(COstrelDoc*, CTiledImage*) {}
  // The document is being destroyed; its layers still exist.
  virtual void OnDocumentClosing(COstrelDoc*) {}
};
void AddDesignObserver(CDesignObserver* observer);
void RemoveDesignObserver(CDesignObserver* observer);
void NotifyDesignObservers(const std::function<void(CDesignObserver*)>& tell);

// What the Set Repeat Mode dialog shows and returns.
struct REPEATMODECHOICE
{
  int nResolution = 300;
  int nRepeatType = 1;
  int nDropNum = 1;
  int nDropDen = 1;
  BOOL bAllLayers = FALSE;
};
// Runs the dialog; IDOK with the choice, or IDCANCEL. Installed by the
// dialog's own code (and by tests); without one the command does nothing.
using RepeatModeDialog = std::function<int(REPEATMODECHOICE&)>;
RepeatModeDialog SetRepeatModeDialog(RepeatModeDialog dialog);

// Extension of a layer's file by file type: 1 ".pcx", 2 ".tif", 3 ".bmp",
// any other ".zuf".
const char* LayerFileExtension(int fileType);
// File type of a chosen name by its extension, ignoring case: ".zuf" 5,
// ".pcx" 1, ".bmp" 3, ".tif" 2, anything else 0.
int FileTypeOfName(const std::string& path);
// Folder with trailing separator, name without extension, extension with dot.
struct SPLITPATH
{
  std::string strDir;
  std::string strName;
  std::string strExt;
};
SPLITPATH SplitPath(const std::string& path);
// ASCII comparison ignoring case.
bool EqualsNoCase(const std::string& a, const char* b);

class COstrelDoc : public CDocument
{
public:
  COstrelDoc();
  ~COstrelDoc() override;

  // A new design: the application's new-image source when it has one (the
  // document then owns it and the application no longer does), otherwise a
  // blank image of the new-image parameters with the default palettes.
  BOOL OnNewDocument() override;
  // A print job (.pjf) opens in the print-job workspace and this document is
  // dropped; a .group file gives its layers; any other file one layer.
  BOOL OnOpenDocument(const char* path) override;
  // Asks before a changed design closes; Yes saves everything.
  BOOL SaveModified() override;

  // Appends a layer the document then owns; a layer without folder or title
  // is named after the design ("<design>L<n>").
  void AddLayer(CTiledImage* layer, BOOL bMakeActive);
  // Deletes the active layer and puts layer, newly named, in its slot.
  void ReplaceActiveLayer(CTiledImage* layer);
  // Returns the previous active index; an index outside the layers changes
  // nothing.
  int SetActiveLayer(int index, BOOL bNotify);
  int GetActiveLayerIndex() const { return m_nActiveLayer; }
  // The active layer's image, or nullptr.
  CTiledImage* GetActiveLayer() const;
  // Installs a selection mask the document then owns, its top left corner at
  // (x, y) of the active layer, and traces its outline; a mask that selects
  // nothing leaves no selection.
  void SetSelectionMask(CTiledImage* mask, int x, int y);
  // The selection as the painting primitives read it.
  const SELECTIONSTATE* GetSelectionState();
  // Set repeat mode (command 32952).
  void OnSetRepeatMode();

  // Loads one image file as a new layer; its index, or -1 (reported).
  int LoadLayer(const char* path);
  // File > Save: every layer, then the group file.
  int SaveAll();
  void OnFileSave() { SaveAll(); }
  // File > Save As: every layer through its dialog, then the group.
  void OnFileSaveAs();
  // In place when the layer is a .zuf of its own, else through Save Layer As.
  int SaveLayer(CTiledImage* layer);
  int SaveLayerInPlace(CTiledImage* layer);
  int SaveLayerAs(CTiledImage* layer, const std::string& initialDir);
  int SaveLayerToFile(CTiledImage* layer, const std::string& path);
  // The group file "<folder><name>.group"; asks for a name when the design
  // has none.
  int WriteGroupFile();
  int SaveGroupAs();
  // TRUE when saving writes a group file: several layers, or opened from one.
  BOOL NeedsGroupFile() const { return m_nLayerCount > 1 || m_bGroup; }

  // The file a layer was loaded from or last saved to. Code that loads a
  // layer itself (Load Layer of the Layers panel) records it here, so that
  // the group file names the real file, whatever its type.
  void RecordLayerFile(CTiledImage* layer, const std::string& path);
  // That file; without a record, the layer's folder, title and the extension
  // of its file type. Empty when the layer has no folder or no title.
  std::string GetLayerFilePath(CTiledImage* layer);

  // Frees a layer already taken out of m_aLayers, forgetting its file and
  // its undo records.
  void DeleteLayer(CTiledImage* layer);

  // The view whose visible-layer list the document keeps: its first one.
  COstrelView* GetFirstDesignView() const;

  std::vector<POINT> m_aOutline; // boundary of the selection mask, image coordinates
  int m_nOutlinePoints = 0;
  RECT m_rcSelection = {0, 0, 0, 0};
  CTiledImage* m_pSelectionMask = nullptr; // owned; 0 selected, 255 not
  int m_nActiveLayer = -1;
  std::vector<CTiledImage*> m_aLayers; // owned
  int m_nLayerCount = 0;
  int m_nTempLayerSeq = 0; // last number used for generated layer names
  std::string m_pszDir;    // folder of the design's file, with separator; empty for a new design
  std::string m_pszTitle;  // design name without extension
  BOOL m_bGroup = FALSE;   // opened from a layer group file
  int m_nLayerMode = 0;    // 0 Mixture, 1 Overlay, 2 Transparent
  BOOL m_bLayersChanged = FALSE; // what the group file records changed since it was written

private:
  struct LAYERFILE
  {
    std::string strDir, strTitle;
    int nFileType = 0;
    std::string strPath;
  };
  // Names a layer "<design>L<n>", probing the design's folder for a free n.
  void NameNewLayer(CTiledImage* layer);
  BOOL ReadGroupFile(const std::string& path, int* pWanted);
  void ForgetLayerFile(const CTiledImage* layer) { m_layerFiles.erase(layer); }

  std::map<const CTiledImage*, LAYERFILE> m_layerFiles;
  SELECTIONSTATE m_selectionState;
};
