#include "workbench/ProgramRegistries.h"

#include <map>
#include <utility>

namespace {

// Menu-command runners and panel builders by id.
template <class Fn>
std::map<UINT, Fn>& Installed()
{
  static std::map<UINT, Fn> table;
  return table;
}

template <class Fn>
Fn Install(UINT nID, Fn fn)
{
  Fn& slot = Installed<Fn>()[nID];
  Fn old = std::move(slot);
  slot = std::move(fn);
  return old;
}

template <class Fn>
Fn FindInstalled(UINT nID)
{
  auto it = Installed<Fn>().find(nID);
  return it != Installed<Fn>().end() ? it->second : Fn();
}

template <class Fn>
BOOL IsInstalled(UINT nID)
{
  auto it = Installed<Fn>().find(nID);
  return it != Installed<Fn>().end() && it->second ? TRUE : FALSE;
}

StripeSheetRunner& SheetRunner()
{
  static StripeSheetRunner runner;
  return runner;
}

SeparationFrameFactory& SeparationFactory()
{
  static SeparationFrameFactory factory;
  return factory;
}

} // namespace

MenuCommandRunner SetMenuCommandRunner(UINT nID, MenuCommandRunner runner)
{
  return Install(nID, std::move(runner));
}

BOOL HasMenuCommandRunner(UINT nID)
{
  return IsInstalled<MenuCommandRunner>(nID);
}

MenuCommandRunner FindMenuCommandRunner(UINT nID)
{
  return FindInstalled<MenuCommandRunner>(nID);
}

PanelBuilder SetPanelBuilder(UINT nIDTemplate, PanelBuilder builder)
{
  return Install(nIDTemplate, std::move(builder));
}

BOOL HasPanelBuilder(UINT nIDTemplate)
{
  return IsInstalled<PanelBuilder>(nIDTemplate);
}

PanelBuilder FindPanelBuilder(UINT nIDTemplate)
{
  return FindInstalled<PanelBuilder>(nIDTemplate);
}

void SetStripeSheetRunner(StripeSheetRunner runner)
{
  SheetRunner() = std::move(runner);
}

BOOL HasStripeSheetRunner()
{
  return SheetRunner() ? TRUE : FALSE;
}

std::unique_ptr<CToolSheet> RunStripeSheet(int mode, TOOLARGS& args)
{
  return SheetRunner() ? SheetRunner()(mode, args) : nullptr;
}

SeparationFrameFactory SetSeparationFrameFactory(SeparationFrameFactory factory)
{
  return std::exchange(SeparationFactory(), std::move(factory));
}

BOOL HasSeparationFrameFactory()
{
  return SeparationFactory() ? TRUE : FALSE;
}

QWidget* CreateSeparationFrame(QWidget* owner)
{
  return SeparationFactory() ? SeparationFactory()(owner) : nullptr;
}
