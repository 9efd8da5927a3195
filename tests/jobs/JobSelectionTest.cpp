/*
 * Checks grouping, ungrouping, selecting, copying and deleting of blocks, where a block is a
 * single image or a whole group. A record carries its outermost group number and a stack of the
 * inner groups it belongs to, with 0 for no group. Any member can stand for its group in a
 * selection. Numbers run without gaps up to the layout's last group number, so removing or copying
 * a group renumbers others, in the stacks as well. Undo has to bring back the numbers together
 * with the records.
 */
#include "tests/jobs/JobCommandSupport.h"

#include <array>
#include <set>

namespace {

class JobSelectionTest : public JobCommandTest
{
protected:
  // Group number and stack of every record, list order.
  std::vector<std::vector<int>> Numbers() const
  {
    std::vector<std::vector<int>> all;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    {
      std::vector<int> n{v->m_nGroup};
      n.insert(n.end(), v->m_pGroupStack.begin(), v->m_pGroupStack.end());
      all.push_back(n);
    }
    return all;
  }
  // n records of 10 x 10 cm, the first added first.
  template <std::size_t N>
  std::array<CPlacedImage*, N> Squares()
  {
    std::array<CPlacedImage*, N> list{};
    for (CPlacedImage*& p : list)
      p = Add(10, 10);
    return list;
  }
  void Group(std::vector<CPlacedImage*> blocks)
  {
    SelectBlocks(std::move(blocks));
    m_layout->OnGroup();
  }
};

// The counter goes up although no record carries the new number, and no group ends up selected.
TEST_F(JobSelectionTest, GroupingNothingStillTakesANumber)
{
  Add(10, 10);
  SelectBlocks({});
  m_layout->OnGroup();
  EXPECT_EQ(m_layout->m_nLastGroup, 1);
  EXPECT_EQ(m_layout->m_pSelGroup, nullptr);
  EXPECT_EQ(m_layout->m_pImages->m_nGroup, 0);
}

// Both a and b stand for group 1 in the second call, so the group is named twice. It must be
// pushed on each stack once, giving {1} and not {1, 1}.
TEST_F(JobSelectionTest, AGroupSelectedTwiceIsTakenInOnce)
{
  auto [a, b] = Squares<2>();
  Group({a, b});
  Group({a, b});
  EXPECT_EQ(a->m_nGroup, 2);
  EXPECT_EQ(a->m_pGroupStack, std::vector<int>{1});
  EXPECT_EQ(b->m_pGroupStack, std::vector<int>{1});
}

TEST_F(JobSelectionTest, UngroupGivesBackTheGroupsAndImageItWasMadeOf)
{
  auto [a, b, c, d, e] = Squares<5>();
  Group({a, b}); // 1
  Group({c, d}); // 2
  const auto inner = Numbers();
  // Naming a and c is enough to bring in b and d, because each stands for its whole group.
  Group({a, c, e}); // 3 over both groups and the single image
  EXPECT_EQ(m_layout->m_nLastGroup, 3);
  for (CPlacedImage* v : {a, b, c, d, e})
    EXPECT_EQ(v->m_nGroup, 3);
  EXPECT_EQ(a->m_pGroupStack, std::vector<int>{1});
  EXPECT_EQ(d->m_pGroupStack, std::vector<int>{2});
  EXPECT_TRUE(e->m_pGroupStack.empty());

  // e has an empty stack, yet selecting it reaches the whole of group 3; ungrouping returns e to 0
  // and the others to the number on their stacks.
  Select(e);
  m_layout->OnUngroup();
  EXPECT_EQ(Numbers(), inner);
  EXPECT_EQ(m_layout->m_nLastGroup, 2);
  // One block per former block: the two groups and the image.
  std::set<int> blocks;
  for (const CPlacedImage* v : m_layout->m_aSelBlocks)
    blocks.insert(v->m_nGroup);
  EXPECT_EQ(m_layout->m_aSelBlocks.size(), 3u);
  EXPECT_EQ(blocks, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(m_layout->m_pSelGroup, nullptr);
}

// Removing group 1 lowers every higher number by one: group 4 becomes 3, 5 becomes 4, and the
// stacked 2 and 3 become 1 and 2. A stack left as it was would send b back to the wrong number at
// the next ungroup.
TEST_F(JobSelectionTest, UngroupCloseTheGapInNumbersAndStacks)
{
  auto [a, b, c, d] = Squares<4>();
  Group({a}); // 1
  Group({b}); // 2
  Group({c}); // 3
  Group({b, c}); // 4: stacks 2 and 3
  Group({d});    // 5
  Select(a);
  m_layout->OnUngroup();
  EXPECT_EQ(m_layout->m_nLastGroup, 4);
  EXPECT_EQ(a->m_nGroup, 0);
  EXPECT_EQ(b->m_nGroup, 3);
  EXPECT_EQ(b->m_pGroupStack, std::vector<int>{1});
  EXPECT_EQ(c->m_pGroupStack, std::vector<int>{2});
  EXPECT_EQ(d->m_nGroup, 4);
  m_layout->OnUndo();
  EXPECT_EQ(a->m_nGroup, 1);
  EXPECT_EQ(b->m_pGroupStack, std::vector<int>{2});
  EXPECT_EQ(m_layout->m_nLastGroup, 5);
  EXPECT_EQ(m_layout->m_pSelGroup, a);
}

// New records go to the head of the list, so it runs mark, d, c, b, a. The ungrouped d comes
// first, then group 2, then group 1 through b, which stands before a.
TEST_F(JobSelectionTest, SelectAllListsImagesThenEachGroupOnceAndNoMarks)
{
  auto [a, b, c, d] = Squares<4>();
  CPlacedImage* mark = Add(5, 1);
  mark->m_bIsTextMark = TRUE;
  Group({a, b}); // 1
  Group({c});    // 2
  Select(d);
  m_layout->OnSelectAll();
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);
  ASSERT_EQ(m_layout->m_aSelBlocks.size(), 3u);
  EXPECT_EQ(m_layout->m_aSelBlocks[0], d);
  EXPECT_EQ(m_layout->m_aSelBlocks[1]->m_nGroup, 2);
  EXPECT_EQ(m_layout->m_aSelBlocks[2], b); // the first of group 1 from the head
}

// The group has two levels, so the copy needs two more numbers and the last one rises from 2 to 4.
// The sources move up by two and the copies take over the old numbers.
TEST_F(JobSelectionTest, CopyingAGroupGivesDistinctNumbersAtEveryLevel)
{
  auto [a, b, c] = Squares<3>();
  Group({a, b}); // 1
  Group({a, c}); // 2 over 1
  Select(c);
  m_layout->OnCopySelected();
  EXPECT_EQ(Count(), 6);
  EXPECT_EQ(m_layout->m_nLastGroup, 4);
  // Sources: outer 4, inner 3; copies keep 2 over 1.
  EXPECT_EQ(a->m_nGroup, 4);
  EXPECT_EQ(a->m_pGroupStack, std::vector<int>{3});
  EXPECT_EQ(c->m_nGroup, 4);
  EXPECT_TRUE(c->m_pGroupStack.empty());
  CPlacedImage* copy = m_layout->m_pSelGroup;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_nGroup, 2);
  JOBBOUNDS copied, source;
  m_layout->GetBlockBounds(copy, &copied, TRUE);
  m_layout->GetBlockBounds(a, &source, TRUE);
  // One side lying clear is enough for the boxes to be apart, and touching edges are allowed.
  const bool apart = copied.left >= source.right || copied.right <= source.left || copied.top >= source.bottom ||
                     copied.bottom <= source.top;
  EXPECT_TRUE(apart) << "the copy stands at a free place";
  m_layout->OnUndo();
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(a->m_nGroup, 2);
  EXPECT_EQ(m_layout->m_nLastGroup, 2);
}

// Selecting a alone removes a, b, c and d, as group 3 holds groups 1 and 2. With those three
// numbers gone, the group of keep drops from 4 to 1 and becomes the selection.
TEST_F(JobSelectionTest, DeletingAGroupOfGroupsDeletesEveryLevel)
{
  auto [a, b, c, d, keep] = Squares<5>();
  Group({a, b});
  Group({c, d});
  Group({a, c});
  Group({keep});
  SelectBlocks({a});
  m_layout->OnBlockDelete();
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(m_layout->m_pImages, keep);
  EXPECT_EQ(keep->m_nGroup, 1); // the numbers below it were closed
  EXPECT_EQ(m_layout->m_nLastGroup, 1);
  EXPECT_EQ(m_layout->m_pSelGroup, keep);
  m_layout->OnUndo();
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(m_layout->m_nLastGroup, 4);
}

// The selection holds an image and a group of two, so three records are added to three. The copied
// blocks follow the order of the selection, image first. As with a single group, the copy keeps
// number 1 and the source moves to 2.
TEST_F(JobSelectionTest, BlockCopyCopiesImagesAndGroupsAndSelectsTheCopies)
{
  auto [a, b] = Squares<2>();
  CPlacedImage* single = Add(12, 8);
  Group({a, b});
  SelectBlocks({single, a});
  m_layout->OnBlockCopy();
  EXPECT_EQ(Count(), 6);
  ASSERT_EQ(m_layout->m_aSelBlocks.size(), 2u);
  CPlacedImage* imageCopy = m_layout->m_aSelBlocks[0];
  CPlacedImage* groupCopy = m_layout->m_aSelBlocks[1];
  EXPECT_NE(imageCopy, single);
  EXPECT_EQ(imageCopy->m_nGroup, 0);
  EXPECT_DOUBLE_EQ(imageCopy->m_dWidth, 12);
  EXPECT_EQ(groupCopy->m_nGroup, 1);
  EXPECT_EQ(a->m_nGroup, 2);
  // One step is for the grouping and one for the block copy, however many blocks it covers.
  EXPECT_EQ(m_layout->m_undo.m_nCount, 2);
}

} // namespace
