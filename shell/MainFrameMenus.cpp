// The main frame's menu commands of the File, Edit, Preprocess, Image, View
// and Help menus and of the bar buttons that create no tool: the settings
// dialogs, the selection commands, the depth conversions and whole-image
// turns (their document steps are in ImageCommands.cpp), the bar and panel
// switches, the display settings, the dialogs of other subsystems (seams, see
// MainFrameMenus.h), help and the calculator.
#include "shell/MainFrameMenus.h"

#include "adjust/gui/GridParameterDlg.h"
#include "adjust/gui/ReadoutDialogs.h"
#include "fileio/gui/TrueColorToIndexedDlg.h"
#include "imaging/PaintContext.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/gui/RipFileInfoDlg.h"
#include "rip/gui/RipFilePrintDlg.h"
#include "design/ImageCommands.h"
#include "shell/MainFrame.h"
#include "shell/MemoryCacheSetupDlg.h"
#include "shell/OstrelApp.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "shell/SmallDialogs.h"
#include "design/ViewCompose.h"
#include "tools/selection/SelectSimilar.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <map>

namespace {

constexpr int IDS_CHOOSE_ACTIVE_LAYER = 68; // "Please choose active layer"
constexpr int IDS_NO_CALCULATOR = 62140;

RIPPREVIEWSCREENING g_ripScreening;

DocumentOpener g_openDocument = [](const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))) ? TRUE : FALSE;
};

// The active layer when it has that depth (any depth for 0).
CTiledImage* ActiveLayerOfDepth(int bits)
{
  CTiledImage* layer = GetActiveDesignLayer();
  return layer && (bits == 0 || layer->m_nBits == bits) ? layer : nullptr;
}

void EnableForDepth(CCmdUI* ui, int bits)
{
  ui->Enable(ActiveLayerOfDepth(bits) != nullptr);
}

// A panel shown or hidden by its command: hidden becomes shown without
// taking the focus from the design. A panel whose controls come from a
// builder gets them before it first shows.
void TogglePanel(CModelessPanel& panel)
{
  if (panel.isVisible())
  {
    panel.hide();
    return;
  }
  static const char* const kBuilt = "orvoPanelBuilt";
  // A copy: the builder may install another one while it runs.
  const PanelBuilder build = FindPanelBuilder(panel.GetTemplateID());
  if (build && !panel.property(kBuilt).toBool())
  {
    panel.setProperty(kBuilt, true);
    build(panel);
  }
  panel.ShowWindow(SW_SHOWNOACTIVATE);
}

} // namespace

RIPPREVIEWSCREENING SetRipPreviewScreening(const RIPPREVIEWSCREENING& screening)
{
  RIPPREVIEWSCREENING old = g_ripScreening;
  g_ripScreening = screening;
  return old;
}

BOOL CanToggleRipPreview()
{
  return g_ripScreening.pfnCreate && g_ripScreening.pfnPrepareMatrix && g_ripScreening.pfnReleaseMatrix &&
         GetRipPreviewScreener();
}

void ToggleRipPreview()
{
  if (!CanToggleRipPreview())
    return;
  CPaintContext& pc = g_paintContext;
  pc.m_bRipPreview = !pc.m_bRipPreview;
  if (pc.m_bRipPreview)
  {
    if (!pc.m_pScreening)
      pc.m_pScreening = g_ripScreening.pfnCreate();
    if (pc.m_pScreening && g_ripScreening.pfnPrepareMatrix(pc.m_pScreening))
      pc.m_pPreviewScreening = pc.m_pScreening;
    else
      pc.m_bRipPreview = FALSE; // nothing to screen with: the preview stays off
  }
  else
  {
    if (pc.m_pScreening)
      g_ripScreening.pfnReleaseMatrix(pc.m_pScreening);
    pc.m_pPreviewScreening = nullptr;
  }
  RepaintActiveView();
}

std::string FindHelpFile(const std::string& programFolder)
{
  std::error_code ec;
  for (const char* name : {"help.html", "help.chm"})
  {
    const std::filesystem::path path = std::filesystem::path(programFolder) / name;
    if (std::filesystem::is_regular_file(path, ec))
      return path.string();
  }
  return std::string();
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
  DocumentOpener old = std::move(g_openDocument);
  g_openDocument = std::move(opener);
  return old;
}

const std::vector<std::string> kCalculatorPrograms = {"gnome-calculator", "kcalc",       "galculator",
                                                      "mate-calc",        "qalculate-gtk", "qalculate-qt",
                                                      "xcalc"};

std::string FindCalculator()
{
  for (const std::string& name : kCalculatorPrograms)
  {
    const QString path = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (!path.isEmpty())
      return path.toStdString();
  }
  return std::string();
}

void CMainFrame::RegisterMenuCommands()
{
  // --- File ---------------------------------------------------------------------------
  OnCommand(20005, [this] { RunCommand([this] { RunMemoryCacheCommand(this); }); });
  // The design document's repeat command asks through the Set Repeat Mode dialog.
  InstallSetRepeatModeDialog();
  OnCommand(20022, [this] {
    if (COstrelApp* app = App())
      RunGridParameterCommand(app->m_grid, this);
  });

  // --- RIP files: printing them again, and their ink statistics ------------------------
  OnCommand(20147, [this] { RunCommand([this] { RunRipFilePrintDlg(this); }); });
  OnCommand(20190, [this] { RunCommand([this] { RunRipFileInfoDlg(this); }); });

  // --- Commands whose dialogs belong to later subsystems -------------------------------
  for (UINT id : kSubsystemDialogCommands)
  {
    OnCommand(id, [this, id] {
      // A copy: the runner may install another one while it runs.
      MenuCommandRunner runner = FindMenuCommandRunner(id);
      if (runner)
        RunCommand([this, &runner] { runner(this); });
    });
    OnUpdateCommandUI(id, [id](CCmdUI* ui) {
      BOOL enable = HasMenuCommandRunner(id);
      // Colour percentage lists the colour sets of a separated 8-bit layer.
      if (id == 32932)
      {
        CTiledImage* layer = ActiveLayerOfDepth(8);
        enable = enable && layer && (layer->m_nSepType == 1 || layer->m_nSepType == 2);
      }
      ui->Enable(enable);
    });
  }

  // --- Help -------------------------------------------------------------------------------
  OnCommand(57664, [this] { RunAboutCommand(this); });
  for (UINT id : {57667u, 57670u, 57669u, 57671u})
  {
    OnCommand(id, [] {
      if (COstrelApp* app = App())
        if (const std::string help = FindHelpFile(app->m_szAppDir); !help.empty() && g_openDocument)
          g_openDocument(help);
    });
    // Without a help file beside the program there is nothing to open.
    OnUpdateCommandUI(id, [](CCmdUI* ui) {
      COstrelApp* app = App();
      ui->Enable(app && !FindHelpFile(app->m_szAppDir).empty());
    });
  }
  OnCommand(32956, [] {
    const std::string calculator = FindCalculator();
    if (calculator.empty() || !QProcess::startDetached(QString::fromStdString(calculator), {}))
      AfxMessageBox(IDS_NO_CALCULATOR, MB_OK | MB_ICONINFORMATION);
  });

  // --- Edit: the selection of the active design ----------------------------------------
  OnCommand(32941, [] {
    COstrelDoc* doc = GetActiveDesign();
    if (!doc || !doc->GetActiveLayer())
      return;
    RunCommand([doc] { SelectWholeLayer(doc); });
    RepaintActiveView();
  });
  OnCommand(32942, [] {
    COstrelDoc* doc = GetActiveDesign();
    RunCommand([doc] { InvertSelection(doc); });
    RepaintActiveView();
  });
  OnUpdateCommandUI(32942, [](CCmdUI* ui) { ui->Enable(CanInvertSelection(GetActiveDesign())); });
  // Select none is the region tools' Cancel selection.
  OnCommand(32970, [] {
    CancelSelection();
  });
  OnUpdateCommandUI(32970, [](CCmdUI* ui) {
    COstrelDoc* doc = GetActiveDesign();
    ui->Enable(doc && doc->m_pSelectionMask);
  });

  // --- Image: depth conversions ---------------------------------------------------------
  // Each ends the current tool first (it may hold the layer) and reports
  // what stops it in one box; an unfinished image is never added.
  auto conversion = [this](UINT id, int bits, auto step) {
    OnCommand(id, [this, step] {
      OnClearTool();
      COstrelDoc* doc = GetActiveDesign();
      if (!doc || !doc->GetActiveLayer())
      {
        AfxMessageBox(IDS_CHOOSE_ACTIVE_LAYER);
        return;
      }
      RunCommand([this, doc, step] { step(doc); });
    });
    OnUpdateCommandUI(id, [bits](CCmdUI* ui) { EnableForDepth(ui, bits); });
  };
  conversion(32901, 24, [this](COstrelDoc* doc) {
    if (doc->GetActiveLayer()->m_nBits != 24)
      return;
    CTrueColorToIndexedDlg dlg(this);
    dlg.OnInitDialog();
    if (RunModalDialog(&dlg) == IDOK)
      AddIndexedLayer(doc, dlg);
  });
  conversion(32902, 8, [](COstrelDoc* doc) { AddTrueColorLayer(doc); });
  conversion(32919, 8, [](COstrelDoc* doc) { ConvertLayerToGray(doc); });
  conversion(32943, 24, [](COstrelDoc* doc) { AddGrayLayer(doc); });
  conversion(32944, 1, [this](COstrelDoc* doc) {
    if (AddEightBitLayer(doc))
      m_dlgLayers.ShowWindow(SW_SHOWNOACTIVATE);
  });
  OnCommand(32921, [] {
    COstrelDoc* doc = GetActiveDesign();
    if (doc && doc->GetActiveLayer())
      RunCommand([doc] { ReverseLayer(doc); });
  });
  OnCommand(32922, [] {
    COstrelDoc* doc = GetActiveDesign();
    if (!ActiveLayerOfDepth(8))
      return;
    const int result = SortLayerPalette(doc);
    AfxMessageBox(std::to_string(result), MB_OK);
  });
  OnUpdateCommandUI(32922, [](CCmdUI* ui) { EnableForDepth(ui, 8); });

  // --- Preprocess: whole-image turns ------------------------------------------------------
  // The turned layer replaces the active one, which a tool may hold: the
  // tool ends first.
  for (UINT id : {20039u, 20037u, 20038u, 20014u})
  {
    OnCommand(id, [this, id] {
      COstrelDoc* doc = GetActiveDesign();
      if (!doc || !doc->GetActiveLayer())
        return;
      OnClearTool();
      RunCommand([doc, id] { TurnActiveLayer(doc, id); });
      RepaintActiveView();
    });
    OnUpdateCommandUI(id, [id](CCmdUI* ui) { EnableForDepth(ui, id == 20014 ? 8 : 0); });
  }

  // --- View: bars and panels ----------------------------------------------------------------
  auto barSwitch = [this](UINT id, CControlBar* bar, bool check) {
    OnCommand(id, [this, bar] { ShowControlBar(bar, bar->GetSafeHwnd()->isHidden(), FALSE); });
    if (check)
      OnUpdateCommandUI(id, [bar](CCmdUI* ui) { ui->SetCheck(bar->GetSafeHwnd()->isHidden() ? 0 : 1); });
  };
  barSwitch(32813, &m_wndMainToolsBar, true);
  barSwitch(32920, &m_wndPaletteBar, false);
  barSwitch(20068, &m_wndPositionBar, true);
  barSwitch(20069, &m_wndViewBar, true);
  // bBuilt: the panel's class fills it; otherwise its switches wait for a
  // builder (SetPanelBuilder). The menu item is checked while its panel shows.
  auto panelSwitch = [this](UINT menuId, UINT buttonId, CModelessPanel* panel, bool bBuilt) {
    auto available = [panel, bBuilt] { return bBuilt || HasPanelBuilder(panel->GetTemplateID()); };
    for (UINT id : {menuId, buttonId})
    {
      if (!id)
        continue;
      OnCommand(id, [panel, available] {
        if (available())
          TogglePanel(*panel);
      });
      OnUpdateCommandUI(id, [panel, available, check = id == menuId && buttonId != 0](CCmdUI* ui) {
        ui->Enable(available());
        if (check)
          ui->SetCheck(panel->isVisible() ? 1 : 0);
      });
    }
  };
  panelSwitch(32771, 32849, &m_dlgLayers, true);
  panelSwitch(32841, 32850, &m_dlgNavigator, true);
  panelSwitch(20126, 0, &m_dlgAlign, false);

  // --- View: display settings ----------------------------------------------------------------
  OnCommand(32851, [] {
    CTiledImage* layer = GetActiveDesignLayer();
    COstrelDoc* doc = GetActiveDesign();
    if (!layer || !doc)
      return;
    layer->m_bRepeat = !layer->m_bRepeat;
    if (auto* view = dynamic_cast<COstrelView*>(App() ? App()->m_pActiveView : nullptr))
    {
      for (int index : view->m_visibleLayers)
        if (index >= 0 && index < doc->m_nLayerCount)
          doc->m_aLayers[index]->m_bRepeat = layer->m_bRepeat;
      view->UpdateScrollSizes();
    }
    RepaintActiveView();
  });
  OnUpdateCommandUI(32851, [](CCmdUI* ui) {
    CTiledImage* layer = GetActiveDesignLayer();
    ui->SetCheck(layer && layer->m_bRepeat ? 1 : 0);
  });
  OnCommand(32838, [this] {
    if (COstrelApp* app = App())
      RunImageMetricCommand(&app->m_nUnits, this);
  });
  OnCommand(32837, [this] {
    if (COstrelApp* app = App())
      RunColorInfoCommand(&app->m_nUnits, this);
  });
  OnCommand(32957, [] { ToggleRipPreview(); });
  OnUpdateCommandUI(32957, [](CCmdUI* ui) {
    ui->Enable(CanToggleRipPreview());
    ui->SetCheck(g_paintContext.m_bRipPreview ? 1 : 0);
  });
}
