#include "imaging/ToolFactory.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "tests/imaging/FakePaintHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ToolFactoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    ResetToolFactories();
  }
  void TearDown() override
  {
    ResetToolFactories();
    g_paintContext.Reset();
    // The fixture's members are destroyed only after TearDown, so the path is cleared while m_dir
    // still exists.
    SetProfilePath("");
  }

  TempDir m_dir;
  CFakeWorkspace m_ws;
};

class CNamedTool : public CPaintTool
{
public:
  explicit CNamedTool(std::string name) : m_strName(std::move(name)) {}
  std::string m_strName;
};

ToolFactory Named(const char* name)
{
  // The lambda keeps only the pointer, so the text must live as long as the row; the string
  // literals passed here do.
  return [name](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<CNamedTool>(name); };
}

// Needs a non-null row registered through Named, since the cast to CNamedTool is unchecked. The
// name is copied out before the tool is destroyed on return.
std::string MadeBy(const TOOLFACTORYROW* row)
{
  TOOLARGS args;
  auto tool = row->factory(args);
  return static_cast<CNamedTool*>(tool.get())->m_strName;
}

// One command may make two classes; without a class the first by name is
// found, and a second registration of a pair replaces the first.
TEST_F(ToolFactoryTest, RowsAreFoundByCommandAndClass)
{
  EXPECT_EQ(FindToolFactory(661), nullptr);
  RegisterToolFactory(661, "CPencilTool", Named("pencil"));
  RegisterToolFactory(661, "CPenBrushTool", Named("brush"));
  RegisterToolFactory(662, "CAirBrushTool", Named("air"));
  RegisterToolFactory(660, "CAirBrushTool", Named("other"));

  ASSERT_NE(FindToolFactory(661, "CPencilTool"), nullptr);
  EXPECT_EQ(MadeBy(FindToolFactory(661, "CPencilTool")), "pencil");
  EXPECT_EQ(MadeBy(FindToolFactory(661, "CPenBrushTool")), "brush");
  // Registered second but found first: after the common "CPen", 'B' sorts before 'c'.
  EXPECT_EQ(FindToolFactory(661)->strClass, "CPenBrushTool");
  // The class exists under 662 and 660, but both parts of the key must match.
  EXPECT_EQ(FindToolFactory(661, "CAirBrushTool"), nullptr);
  EXPECT_EQ(FindToolFactory(662)->nID, 662u);
  EXPECT_EQ(FindToolFactory(663), nullptr);

  RegisterToolFactory(661, "CPencilTool", Named("pencil 2"));
  EXPECT_EQ(MadeBy(FindToolFactory(661, "CPencilTool")), "pencil 2");

  ResetToolFactories();
  EXPECT_EQ(FindToolFactory(661), nullptr);
  EXPECT_EQ(FindToolFactory(662), nullptr);
}

// The stripe tools take the record, the two integers and the sheet, which
// stays with the arguments when the construction fails.
TEST_F(ToolFactoryTest, ArgumentsReachTheToolAndTheSheetOutlivesAFailure)
{
  struct CSheet : CToolSheet
  {
    explicit CSheet(bool* gone) : m_pGone(gone) {}
    ~CSheet() override { *m_pGone = true; }
    bool* m_pGone;
  };
  struct CStripeTool : CPaintTool
  {
    CStripeTool(TOOLARGS& args) : m_param(args.stripe), m_nRes(args.nResolution), m_pSheet(std::move(args.pSheet)) {}
    STRIPEPARAM m_param;
    int m_nRes;
    std::unique_ptr<CToolSheet> m_pSheet;
  };
  bool fail = false;
  // Captured by reference, so setting fail later changes the behaviour of the row already
  // registered.
  RegisterToolFactory(32959, "CStripeBorderTool", [&fail](TOOLARGS& args) -> std::unique_ptr<CPaintTool> {
    // Throws before the constructor can move the sheet out of args.
    if (fail)
      throw CMemoryException();
    return std::make_unique<CStripeTool>(args);
  });

  bool gone = false;
  TOOLARGS args;
  args.stripe.nWidth = 120;
  args.stripe.dObliqueWidth = 7.5;
  args.nResolution = 150;
  args.pSheet = std::make_unique<CSheet>(&gone);
  auto tool = FindToolFactory(32959)->factory(args);
  auto* stripe = static_cast<CStripeTool*>(tool.get());
  EXPECT_EQ(stripe->m_param.nWidth, 120);
  EXPECT_EQ(stripe->m_param.dObliqueWidth, 7.5);
  EXPECT_EQ(stripe->m_nRes, 150);
  EXPECT_EQ(args.pSheet, nullptr);
  tool.reset();
  EXPECT_TRUE(gone); // the tool owned it

  fail = true;
  gone = false;
  {
    // The inner scope ends the life of the arguments, and with them the sheet, between the two
    // checks of gone.
    TOOLARGS failing;
    failing.pSheet = std::make_unique<CSheet>(&gone);
    EXPECT_THROW(FindToolFactory(32959)->factory(failing), CMemoryException);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
}

// MakeToolFactory builds the class itself; the tool records the running
// command like any tool.
TEST_F(ToolFactoryTest, MadeToolsRecordTheRunningCommand)
{
  // The class name is only a key here; the object built is a plain CPaintTool.
  RegisterToolFactory(640, "CEraserTool", MakeToolFactory<CPaintTool>());
  m_ws.m_host.m_nCommand = 640;
  TOOLARGS args;
  auto tool = FindToolFactory(640)->factory(args);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_nCommandID, 640);
}

} // namespace
