#pragma once
// Tests of the view's plain code that hold real images: the tile memory
// starts fresh with a swap file in the test's own folder.
#include "imaging/TileMemory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

class TiledFixture : public ::testing::Test
{
protected:
  void SetUp() override { g_tileMemory.Init(std::int64_t(8) << 30, 25, m_dir.Path()); }
  void TearDown() override { g_tileMemory.Shutdown(); }

  TempDir m_dir;
};
