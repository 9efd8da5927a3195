/*
 * Keeps what subsystems install for the main frame in four function-local statics: two registries
 * keyed by id, and two single slots holding one callable each. Setters move the new entry in, and
 * the rest query or call what is there.
 */
#include "workbench/ProgramRegistries.h"

#include "workbench/IdRegistry.h"

#include <utility>

namespace {

CIdRegistry<MenuCommandRunner>& MenuRunners()
{
  // Built on the first call, so an install made during another file's static initialisation still
  // finds a constructed registry.
  static CIdRegistry<MenuCommandRunner> runners;
  return runners;
}

CIdRegistry<PanelBuilder>& PanelBuilders()
{
  static CIdRegistry<PanelBuilder> builders;
  return builders;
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
  return MenuRunners().Install(nID, std::move(runner));
}

BOOL HasMenuCommandRunner(UINT nID)
{
  return MenuRunners().IsInstalled(nID);
}

MenuCommandRunner FindMenuCommandRunner(UINT nID)
{
  return MenuRunners().Find(nID);
}

PanelBuilder SetPanelBuilder(UINT nIDTemplate, PanelBuilder builder)
{
  return PanelBuilders().Install(nIDTemplate, std::move(builder));
}

BOOL HasPanelBuilder(UINT nIDTemplate)
{
  return PanelBuilders().IsInstalled(nIDTemplate);
}

PanelBuilder FindPanelBuilder(UINT nIDTemplate)
{
  return PanelBuilders().Find(nIDTemplate);
}

void SetStripeSheetRunner(StripeSheetRunner runner)
{
  // The previous runner is dropped, not returned; an empty one leaves the slot empty.
  SheetRunner() = std::move(runner);
}

BOOL HasStripeSheetRunner()
{
  return SheetRunner() ? TRUE : FALSE;
}

std::unique_ptr<CToolSheet> RunStripeSheet(int mode, TOOLARGS& args)
{
  // Calling an empty std::function throws std::bad_function_call, so the slot is tested first and
  // null stands for no runner.
  return SheetRunner() ? SheetRunner()(mode, args) : nullptr;
}

SeparationFrameFactory SetSeparationFrameFactory(SeparationFrameFactory factory)
{
  // The old factory is handed back, so a caller can reinstall it later.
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
