// The program as main starts it, walked command by command: every command of
// the menu bars (Tools > Other Commands among them), the tool bars and the
// tool palette, with nothing open, on a 1-, an 8- and a 24-bit design (each
// with and without a selection, the 8-bit one also with two layers), on a
// print job and on a print template. Every command is enabled in at least
// one of these states unless it is listed below as disabled on purpose;
// every command run where it is enabled either acts or opens a dialog, and
// Cancel (a modal dialog, a file dialog) or closing its window and ending
// the tool (a tool's window) leaves the designs and the job as they were,
// byte for byte. A menu item whose text ends in "..." opens a dialog.
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "shell/ToolPalette.h"
#include "tests/app/PrintPathFixture.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Commands no state enables, and why.
const std::map<UINT, const char*> kDisabledOnPurpose = {
  {57667, "Help Topics: no help file beside the program"},
  {32923, "the pen bar's place on the main tool bar, not a button"},
  {20146, "the zoom box's place on the print-job bar, not a button"},
  {32930, "the palette bar's place, which the palette panel covers"},
  {20056, "Delete Tile: works on a part of a tiled image, which only Tile makes"},
  {20061, "Rotate Part: works on a part of a tiled image, which only Tile makes"},
};

// Commands that are enabled but not run by the walk, and why.
const std::map<UINT, const char*> kNotRun = {
  {57665, "Exit ends the program"},
  {32956, "Calculator starts another program"},
  {32933, "Acquire asks the machine's scanners"},
  {32934, "Select Source asks the machine's scanners"},
  {20044, "Clear print jobs deletes the machine's queued print jobs"},
};

// Menu items whose text ends in "..." that open no dialog, and why.
const std::map<UINT, const char*> kDotsWithoutDialog = {
  {20051, "New Job opens the new job at once; its text keeps the menus' dots"},
};

struct STATE
{
  const char* name;
  int bits;        // 0: no design
  bool selection;  // the whole layer selected, and copied to the clipboard
  int layers;      // of the design
  int job;         // 1: a print job with one image, 2: a new print template
  bool undone = false;  // a step drawn on the design and undone, so Redo has work
};

const STATE kStates[] = {
  {"nothing open", 0, false, 0, 0},      {"1-bit", 1, false, 1, 0},
  {"1-bit, selection", 1, true, 1, 0},   {"8-bit", 8, false, 1, 0},
  {"8-bit, selection", 8, true, 1, 0},   {"8-bit, two layers", 8, false, 2, 0},
  {"24-bit", 24, false, 1, 0},           {"24-bit, selection", 24, true, 1, 0},
  {"print job", 0, false, 0, 1},         {"print template", 0, false, 0, 2},
  {"8-bit, a step undone", 8, false, 1, 0, true},
};

void Collect(const std::vector<MenuItemResource>& items, std::set<UINT>& ids, std::map<UINT, bool>& dots)
{
  for (const MenuItemResource& item : items)
    if (item.kind == MenuItemResource::Popup)
      Collect(item.items, ids, dots);
    else if (item.kind == MenuItemResource::Item && item.nID != 0)
    {
      ids.insert(item.nID);
      std::string label, key;
      SplitMenuText(item.text[0], &label, &key);
      if (label.size() > 3 && label.compare(label.size() - 3, 3, "...") == 0)
        dots[item.nID] = true;
    }
}

class ProgramWalkTest : public PrintPathFixture
{
protected:
  void SetUp() override
  {
    PrintPathFixture::SetUp();
    m_nAnswer = IDNO;
    m_oldModal = SetModalDialogHook([this](QDialog* dialog) {
      ++m_nDialogs;
      dialog->reject();
      return IDCANCEL;
    });
    // A dialog that runs its own loop outside the program's runner is
    // closed as Esc would close it.
    m_watch.setInterval(50);
    QObject::connect(&m_watch, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget())
      {
        ++m_nDialogs;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
      }
      if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    });
    m_watch.start();
  }
  void TearDown() override
  {
    m_watch.stop();
    if (m_app && Frame())
      Frame()->OnClearTool();
    CloseAll();
    SetModalDialogHook(m_oldModal);
    PrintPathFixture::TearDown();
  }

  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }

  void CloseAll()
  {
    if (!m_app)
      return;
    for (CDocument* doc : m_app->GetDocTemplate(1)->GetDocuments())
      if (auto* job = dynamic_cast<CPrintInterfaceDoc*>(doc); job && job->GetJobView())
        job->GetJobView()->m_layout.m_bModified = FALSE;
    m_app->CloseAllDocuments(TRUE);
    m_view = nullptr;
    m_doc = nullptr;
    QApplication::processEvents();
  }

  void Build(const STATE& s)
  {
    Frame()->OnClearTool();
    CloseAll();
    AppState().m_bRegionValid = FALSE;
    if (s.bits)
    {
      m_app->m_nNewWidth = 40;
      m_app->m_nNewHeight = 30;
      m_app->m_nNewBits = static_cast<WORD>(s.bits);
      m_app->m_pNewImageSource = nullptr;
      COstrelDoc* doc = m_app->NewImageDocument();
      ASSERT_NE(doc, nullptr);
      // A pattern, so that a change anywhere shows.
      CTiledImage* layer = doc->GetActiveLayer();
      std::vector<BYTE> row(static_cast<std::size_t>(40) * layer->GetBytesPerPixel());
      for (int y = 0; y < 30; ++y)
      {
        for (std::size_t i = 0; i < row.size(); ++i)
          row[i] = static_cast<BYTE>(s.bits == 1 ? (i + y) & 1 : i * 7 + y * 3);
        layer->WriteRow(row.data(), y);
      }
      if (s.layers > 1)
      {
        auto second = std::make_unique<CTiledImage>();
        second->Create(40, 30, static_cast<WORD>(s.bits), 0);
        doc->AddLayer(second.release(), FALSE);
      }
      QApplication::processEvents();
      if (s.undone)
      {
        // A closed design takes its steps with it, so only a step of this
        // design's own can give Redo something to do.
        AppState().m_undo.BeginStep(FALSE);
        ASSERT_EQ(AppState().m_undo.SaveRectLTRB(0, 0, 3, 4), 0);
        AppState().m_undo.EndStep();
        const BYTE ink[4] = {9, 9, 9, 9};
        layer->WriteRowSpan(ink, 0, 0, 3);
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_UNDO));
      }
      if (s.selection)
      {
        ASSERT_TRUE(Frame()->SendCommand(32941));
        ASSERT_TRUE(Frame()->SendCommand(57634));
      }
    }
    if (s.job == 1)
    {
      NewJobWithAnImage();
      m_strImage.clear();
    }
    if (s.job == 2)
    {
      ASSERT_TRUE(Frame()->SendCommand(20177));
    }
    QApplication::processEvents();
  }

  // The bytes of every open design (layers, palettes, selection) and job.
  std::string Snapshot() const
  {
    std::string out;
    auto image = [&out](CTiledImage* img) {
      out += std::to_string(img->m_nWidth) + "x" + std::to_string(img->m_nHeight) + "x" +
             std::to_string(img->m_nBits) + ":";
      std::vector<BYTE> row(static_cast<std::size_t>(img->m_nWidth) * img->GetBytesPerPixel());
      for (int y = 0; y < img->m_nHeight; ++y)
      {
        img->ReadRow(row.data(), y);
        out.append(row.begin(), row.end());
      }
      if (img->m_pPalette)
        out.append(reinterpret_cast<const char*>(img->m_pPalette), sizeof(RGBQUAD) * 256);
    };
    for (CDocument* d : m_app->GetDocTemplate(0)->GetDocuments())
      if (auto* doc = dynamic_cast<COstrelDoc*>(d))
      {
        out += "design " + std::to_string(doc->m_nLayerCount) + "/" + std::to_string(doc->m_nActiveLayer);
        for (CTiledImage* layer : doc->m_aLayers)
          image(layer);
        out += doc->m_pSelectionMask ? "selection" : "none";
        if (doc->m_pSelectionMask)
          image(doc->m_pSelectionMask);
      }
    for (CDocument* d : m_app->GetDocTemplate(1)->GetDocuments())
      if (auto* job = dynamic_cast<CPrintInterfaceDoc*>(d); job && job->GetJobView())
        out += "job " + job->GetJobView()->m_layout.FormatJobFile();
    return out;
  }

  static std::set<QWidget*> TopLevels()
  {
    const QWidgetList all = QApplication::topLevelWidgets();
    return std::set<QWidget*>(all.begin(), all.end());
  }

  ModalDialogHook m_oldModal;
  QTimer m_watch;
  int m_nDialogs = 0;
};

TEST_F(ProgramWalkTest, EveryCommandIsEnabledSomewhereAndItsDialogCancelsCleanly)
{
  StartProgramAsMainDoes();
  // The commands a user reaches: the menu bars (Tools > Other Commands
  // among them), the tool bars and the palette's groups.
  std::set<UINT> ids;
  std::map<UINT, bool> dots;
  for (UINT menu : {128u, 129u, 406u})
  {
    const MenuResource* bar = FindMenuResource(menu);
    ASSERT_NE(bar, nullptr) << menu;
    Collect(bar->items, ids, dots);
  }
  // (Bars 130 and 229 are the palette's pictures; its buttons are the
  // groups below.)
  for (UINT toolbar : {128u, 228u, 408u})
  {
    const ToolBarResource* bar = FindToolBarResource(toolbar);
    ASSERT_NE(bar, nullptr) << toolbar;
    for (UINT id : bar->buttons)
      if (id != 0)
        ids.insert(id);
  }
  for (const TOOLGROUP& group : DefaultToolGroups())
    for (int m = 0; m < group.nMemberCount; ++m)
      ids.insert(group.aMembers[m].nID);

  std::set<UINT> enabledSomewhere, openedADialog;
  const bool trace = std::getenv("ORVO_WALK_TRACE") != nullptr;
  for (const STATE& state : kStates)
  {
    SCOPED_TRACE(state.name);
    Build(state);
    if (HasFatalFailure())
      return;
    std::vector<UINT> enabled;
    for (UINT id : ids)
    {
      CCmdUI ui;
      ui.m_nID = id;
      ui.DoUpdate(Frame(), TRUE);
      if (ui.m_bEnabled)
        enabled.push_back(id);
    }
    enabledSomewhere.insert(enabled.begin(), enabled.end());

    int run = 0;
    bool fresh = true;
    for (UINT id : enabled)
    {
      if (kNotRun.count(id))
        continue;
      if (!fresh)
      {
        Build(state);
        if (HasFatalFailure())
          return;
      }
      // The command may have been disabled by what an earlier one left.
      CCmdUI ui;
      ui.m_nID = id;
      ui.DoUpdate(Frame(), TRUE);
      if (!ui.m_bEnabled)
        continue;
      ++run;
      // ORVO_WALK_TRACE=1 names each command before it runs (for a crash).
      if (trace)
        std::fprintf(stderr, "[walk] %s: %u\n", state.name, id);
      const std::string before = Snapshot();
      const std::set<QWidget*> existing = TopLevels();
      m_nDialogs = 0;
      const std::size_t fileDialogs = m_requests.size();
      Frame()->SendCommand(id);
      QApplication::processEvents();
      // A window the command made (not a panel of the frame it showed): a
      // tool's window, closed as its Cancel does, then the tool ended.
      for (QWidget* w : TopLevels())
        if (!existing.count(w) && qobject_cast<QDialog*>(w) && w->isVisible())
        {
          ++m_nDialogs;
          QPointer<QWidget> window(w);
          static_cast<QDialog*>(w)->reject();
          QApplication::processEvents();
          if (window && window->isVisible())
            window->close();
        }
      if (m_app->m_pMainWnd)
        Frame()->OnClearTool();
      QApplication::processEvents();
      ASSERT_NE(m_app->m_pMainWnd, nullptr) << id << " closed the program";
      const std::string after = Snapshot();
      m_nDialogs += static_cast<int>(m_requests.size() - fileDialogs);
      if (m_nDialogs > 0)
      {
        openedADialog.insert(id);
        EXPECT_EQ(after == before, true) << "command " << id << ": Cancel changed the design or the job";
      }
      fresh = after == before;
    }
    std::printf("[walk] %-18s %3zu of %zu commands enabled, %d run\n", state.name, enabled.size(), ids.size(), run);
  }
  Frame()->OnClearTool();
  CloseAll();

  for (UINT id : ids)
  {
    const auto purpose = kDisabledOnPurpose.find(id);
    if (purpose != kDisabledOnPurpose.end())
    {
      EXPECT_EQ(enabledSomewhere.count(id), 0u) << id << " is listed as disabled (" << purpose->second
                                                 << ") but some state enables it";
    }
    else
    {
      EXPECT_EQ(enabledSomewhere.count(id), 1u) << "command " << id << " is enabled in no state";
    }
  }
  for (const auto& [id, dotted] : dots)
  {
    if (dotted && enabledSomewhere.count(id) && !kNotRun.count(id) && !kDotsWithoutDialog.count(id))
    {
      EXPECT_EQ(openedADialog.count(id), 1u) << "command " << id << " ends in ... but opened no dialog";
    }
  }
}

} // namespace
