/*
 * These tests drive the undo history of a layout through the layout's own commands. A command
 * brackets its change with a record before and a record after; OnUndo and OnRedo then move the
 * step between the done side, counted by m_nCount, and the undone side, counted by m_nRedo. Most
 * checks compare the whole job text, so any field that is saved and not restored shows up. Others
 * look at record pointers, identities and the selection, which the text alone would not prove. The
 * last test runs a long random sequence of commands back and forth.
 */
#include "jobs/JobTiling.h"
#include "tests/jobs/JobCommandSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

namespace {

class JobUndoHistoryTest : public JobCommandTest
{
protected:
  CJobUndoHistory& Undo() { return m_layout->m_undo; }
};

TEST_F(JobUndoHistoryTest, TheOldestStepGoesWhenTheRingIsFull)
{
  CPlacedImage* p = Add(10, 10);
  Select(p);
  // One move more than the ring can hold, each to its own x from 1.1 upwards, so the position
  // tells which steps are left.
  for (int i = 1; i <= JOB_UNDO_STEPS + 1; ++i)
    m_layout->SetSelImagePosition(1 + 0.1 * i, 0);
  EXPECT_EQ(Undo().m_nCount, JOB_UNDO_STEPS);
  int undone = 0;
  while (Undo().CanUndo())
  {
    m_layout->OnUndo();
    ++undone;
  }
  EXPECT_EQ(undone, JOB_UNDO_STEPS);
  // Back to the layout after the first move, which is no longer undoable.
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dX, 1.1);
  // Every step that was undone waits on the redo side. The oldest of them is the second move, so
  // one redo leads to 1.2.
  EXPECT_EQ(Undo().m_nRedo, JOB_UNDO_STEPS);
  m_layout->OnRedo();
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dX, 1.2);
}

TEST_F(JobUndoHistoryTest, ANewStepDiscardsTheRedoSide)
{
  Select(Add(10, 10));
  m_layout->SetSelImagePosition(20, 5);
  m_layout->OnUndo();
  ASSERT_TRUE(Undo().CanRedo());
  // The move acts on the selected image, so the record is selected again after the undo.
  Select(m_layout->m_pImages);
  m_layout->SetSelImagePosition(30, 5);
  EXPECT_FALSE(Undo().CanRedo());
  m_layout->OnRedo(); // nothing to redo: nothing happens
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dX, 30);
  // The move to 20 was discarded with the redo side, so this undo goes straight from 30 to the
  // starting 1.
  m_layout->OnUndo();
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dX, 1);
  EXPECT_FALSE(Undo().CanUndo());
  m_layout->OnUndo(); // none left: nothing happens
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dX, 1);
}

// Each repetition has its own bracket, yet the three together are undone and redone as one step.
TEST_F(JobUndoHistoryTest, DuplicatingThreeTimesIsOneStep)
{
  CPlacedImage* p = Add(10, 10);
  Select(p);
  const std::string before = Text();
  m_layout->OnDuplicate(3, FALSE);
  EXPECT_EQ(Count(), 4);
  EXPECT_EQ(Undo().m_nCount, 1);
  EXPECT_EQ(m_layout->m_pSelImage, m_layout->m_pImages);
  m_layout->OnUndo();
  EXPECT_EQ(Count(), 1);
  // The undo restores the selection too, and to the same record object, not to an equal copy.
  EXPECT_EQ(m_layout->m_pSelImage, p);
  EXPECT_EQ(Text(), before);
  m_layout->OnRedo();
  EXPECT_EQ(Count(), 4);
}

// A count of zero must not leave an empty step, which would make one undo appear to do nothing.
TEST_F(JobUndoHistoryTest, NoCopiesMakeNoStep)
{
  Select(Add(10, 10));
  m_layout->OnDuplicate(0, FALSE);
  EXPECT_EQ(Undo().m_nCount, 0);
  EXPECT_EQ(Count(), 1);
}

TEST_F(JobUndoHistoryTest, DeleteUndoRedoGivesBackTheSameRecords)
{
  Add(10, 10, "a.bmp");
  CPlacedImage* b = Add(20, 8, "b.bmp");
  // Colour data that differs from the defaults, so that the text comparison also covers the lists
  // a record owns.
  b->m_nColorMode = 1;
  b->m_pColorList.push_back({"", 3, {1, 2, 3}});
  b->m_pChannels = {3, 0, 1, 2};
  // Identity and display image are copied out beforehand, because after the delete the record must
  // no longer be reached through b.
  const std::uint64_t id = b->m_nId.Get();
  const SharedImage image = b->m_pImage;
  Add(5, 5, "c.bmp");
  const std::string before = Text();
  Select(b);
  m_layout->OnDelete();
  const std::string after = Text();
  ASSERT_EQ(Count(), 2);

  m_layout->OnUndo();
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_pSelImage->m_nId.Get(), id);
  EXPECT_EQ(m_layout->m_pSelImage->m_pImage, image); // the display image comes back, not a reload
  // With the only step undone, index 0 still names it. The reference is kept across the redo to
  // look at the same entry afterwards.
  const CJobUndoEntry& entry = Undo().Entry(0);
  m_layout->OnRedo();
  EXPECT_EQ(Text(), after);
  // The entry is back in its recorded form: before holds the deleted record.
  ASSERT_EQ(entry.m_pBefore.m_aStates.size(), 1u);
  EXPECT_EQ(entry.m_pBefore.m_aStates[0].m_nId, id);
  // A delete leaves no record behind, so its after side is empty. Undo and redo swap contents with
  // the entry, and a swap done wrongly would show here.
  EXPECT_TRUE(entry.m_pAfter.m_aStates.empty());
  m_layout->OnUndo();
  EXPECT_EQ(Text(), before);
}

TEST_F(JobUndoHistoryTest, IdenticalRecordsAreToldApartByIdentity)
{
  CPlacedImage* a = Add(10, 10);
  // The copy equals the original in its values but gets an identity of its own.
  auto* twin = new CPlacedImage(*a); // same geometry, source and page
  m_layout->PushImage(twin);
  // The twin is nearer the head: matching by values alone would take it.
  SelectBlocks({a});
  m_layout->OnGroup();
  ASSERT_EQ(a->m_nGroup, 1);
  m_layout->OnUndo();
  CPlacedImage* head = m_layout->m_pImages;
  // Undo must keep the order of the list as well as the group numbers: the twin is still the head
  // and the original follows it.
  EXPECT_EQ(head, twin);
  EXPECT_EQ(head->m_nGroup, 0);
  EXPECT_EQ(head->m_pNext, a);
  EXPECT_EQ(a->m_nGroup, 0);
  m_layout->OnRedo();
  EXPECT_EQ(twin->m_nGroup, 0);
  EXPECT_EQ(a->m_nGroup, 1);
  EXPECT_EQ(m_layout->m_pSelGroup, a);
}

// The search first looks for the identity and falls back on equal values only if no record has it.
// Both records match by value here, so the first result can come only from the identity.
TEST_F(JobUndoHistoryTest, FindingARecordPrefersTheStatesIdentityAmongEqualOnes)
{
  CPlacedImage* a = Add(10, 10);
  auto* twin = new CPlacedImage(*a);
  m_layout->PushImage(twin);
  CPlacedImageState state;
  state.m_record = *a;
  state.m_nId = a->m_nId.Get();
  EXPECT_EQ(Undo().FindPlacedImage(state), a);
  state.m_nId = 0; // an identity no record has: the first equal one from the head
  EXPECT_EQ(Undo().FindPlacedImage(state), twin);
  // With no matching identity and a page no record is on, both ways of finding a record fail and
  // the result is null.
  state.m_record.m_nPage = 3;
  EXPECT_EQ(Undo().FindPlacedImage(state), nullptr);
  EXPECT_EQ(Undo().FindRemovedTile(state), nullptr);
}

TEST_F(JobUndoHistoryTest, UndoOfADeletedTileSetGivesEveryMemberOneHead)
{
  CPlacedImage* wide = Add(300, 20);
  m_layout->FitToPrintableWidth(wide);
  ASSERT_GE(Count(), 2);
  const int members = Count();
  // A tile other than the head of the list goes to the removed tiles, so the set is spread over
  // both lists before it is deleted.
  Select(m_layout->m_pImages->m_pNext);
  m_layout->OnDeleteTile(); // one tile to the removed tiles
  ASSERT_EQ(Removed(), 1);
  const std::string before = Text();
  Select(m_layout->m_pImages);
  // Deleting one tile takes the whole set, including the member already among the removed tiles.
  m_layout->OnDelete();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Removed(), 0);
  m_layout->OnUndo();
  EXPECT_EQ(Text(), before);
  ASSERT_EQ(Count(), members - 1);
  // Tiles belong together by sharing one head pointer. After the undo every member, in both lists,
  // must point to the same record, or the set would fall apart for the next command.
  const CPlacedImage* head = m_layout->m_pImages->m_pTileHead;
  ASSERT_NE(head, nullptr);
  for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    EXPECT_EQ(v->m_pTileHead, head);
  EXPECT_EQ(m_layout->m_pRemovedTiles->m_pTileHead, head);
}

TEST_F(JobUndoHistoryTest, CodesAboveTheTableTakeAStepThatChangesNothing)
{
  CPlacedImage* p = Add(10, 10);
  // The bracket is called by hand with a code for which the history records no state. The step
  // still counts and still moves to the redo side, but the change to x made inside it stays.
  Undo().RecordBefore(40);
  p->m_dX = 50;
  Undo().RecordAfter();
  EXPECT_EQ(Undo().m_nCount, 1);
  m_layout->OnUndo();
  EXPECT_DOUBLE_EQ(p->m_dX, 50);
  EXPECT_EQ(Undo().m_nRedo, 1);
}

TEST_F(JobUndoHistoryTest, AnImportIsAStepOfTheLayoutsOwnHistory)
{
  const std::string path = WriteImage("import.bmp", 40, 30, 24);
  m_layout->AddImageFile(path, TRUE);
  ASSERT_EQ(Count(), 1);
  const std::string after = Text();
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_ADD_FILE}); // the window still sees the bracket
  m_layout->OnUndo();
  EXPECT_EQ(Count(), 0);
  m_layout->OnRedo();
  EXPECT_EQ(Text(), after);
}

TEST_F(JobUndoHistoryTest, ClearForgetsEveryStep)
{
  // Two moves and one undo put a step on each side, so Clear is tested on the done and the undone
  // steps at once.
  Select(Add(10, 10));
  m_layout->SetSelImagePosition(20, 0);
  m_layout->SetSelImagePosition(30, 0);
  m_layout->OnUndo();
  Undo().Clear();
  EXPECT_FALSE(Undo().CanUndo());
  EXPECT_FALSE(Undo().CanRedo());
  EXPECT_EQ(Undo().m_nCount + Undo().m_nRedo + Undo().m_nFloor, 0);
}

TEST_F(JobUndoHistoryTest, TheWindowSeesEveryBracket)
{
  Select(Add(10, 10));
  m_layout->OnMirror();
  m_layout->OnDuplicate(2, FALSE);
  EXPECT_EQ(m_host.m_aUndoCodes, (std::vector<int>{JOB_UNDO_MIRROR, JOB_UNDO_DUPLICATE}));
  // The mirror closes one bracket and the duplicate two, while the opening codes list the
  // duplicate just once.
  EXPECT_EQ(m_host.m_nUndoAfter, 3); // one per repetition
}

// Any sequence of commands, undone to the start, gives the first job text byte
// for byte and every text on the way; redone, every text again up to the last.
// Every text on the way is one the job reader takes.
TEST_F(JobUndoHistoryTest, RandomCommandsUndoAndRedoToTheSameJobText)
{
  // The fixed seed makes a failure repeatable. Adding, removing or reordering commands or calls to
  // pick changes everything that follows.
  std::mt19937 rng(20261215);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Gives values from lo up to just below hi, in 10000 steps.
  auto real = [&](double lo, double hi) { return lo + (hi - lo) * (rng() % 10000) / 10000.0; };
  m_layout->SetMarkTexts("Head", "Foot{NL}second line");
  Add(30, 20, "a.bmp");
  Add(50, 10, "b.bmp");
  Add(12, 40, "a.bmp");
  // Wider than the 162 cm that can be printed, so the sequence starts with a tile set as well as
  // single images.
  CPlacedImage* wide = Add(240, 30, "w.bmp");
  m_layout->FitToPrintableWidth(wide);

  // The images in list order without the print marks, which the random commands must not pick as
  // their target. It is built anew at each call because commands add and delete records.
  auto images = [&] {
    std::vector<CPlacedImage*> list;
    for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      if (!v->IsMark())
        list.push_back(v);
    return list;
  };
  // Picks each image with a chance of one half, but at most one member of a group, since a group
  // is one block. It returns false when nothing was picked, and the caller then skips its command.
  auto selectSome = [&] {
    std::vector<CPlacedImage*> list = images();
    if (list.empty())
      return false;
    std::vector<CPlacedImage*> blocks;
    std::map<int, bool> groups;
    for (CPlacedImage* v : list)
      if (pick(2) == 0 && (v->m_nGroup <= 0 || !groups[v->m_nGroup]))
      {
        groups[v->m_nGroup] = true;
        blocks.push_back(v);
      }
    SelectBlocks(blocks);
    return !blocks.empty();
  };
  // Job text by number of done steps. The number identifies a state only as long as the ring drops
  // no old step, so the sequence has to stay within its size.
  std::map<int, std::string> texts;
  // A member of a repeat group selected half the time, a repeat laid first
  // (a step of its own) when there is none: repeat groups are otherwise seldom
  // selected when their commands come up.
  auto selectRepeat = [&] {
    if (pick(2) == 0)
      return;
    // Only copies in a plain group qualify; a record with outer groups on its stack is passed
    // over.
    std::vector<CPlacedImage*> repeats;
    for (CPlacedImage* v : images())
      if (v->m_bRepeatCopy && v->m_nGroup > 0 && v->m_pGroupStack.empty())
        repeats.push_back(v);
    if (repeats.empty())
    {
      CPlacedImage* p = m_layout->m_pSelImage;
      if (!p || !m_layout->OnRepeat(std::min(p->m_dBaseWidth * 2, m_layout->GetPrintableWidth()),
                                    p->m_dBaseHeight * 2, pick(3) / 3.0, pick(2)))
        return;
      // The repeat just laid is a complete step, so its text is kept before the command that
      // follows adds another.
      texts[m_layout->m_undo.m_nCount] = Text();
      Select(p);
      return;
    }
    Select(repeats[static_cast<std::size_t>(pick(static_cast<int>(repeats.size())))]);
  };
  // Most commands act on the selected image or group. Any of them may find nothing to do, and then
  // has to leave both the layout and the step count alone. The index in this list is the kind
  // printed on failure.
  const std::vector<std::function<void()>> commands = {
    [&] { m_layout->SetSelImagePosition(real(-5, 170), real(-5, 150)); },
    [&] { m_layout->SetSelImageSize(real(5, 200), real(5, 60)); },
    [&] { m_layout->OnRotate(90 * (1 + pick(3))); },
    [&] { m_layout->OnRotatePart(); },
    [&] { m_layout->OnMirror(); },
    [&] { m_layout->OnDuplicate(1 + pick(3), pick(2)); },
    [&] { m_layout->OnDelete(); },
    [&] { m_layout->OnDeleteTile(); },
    [&] { m_layout->OnCopySelected(); },
    [&] {
      if (selectSome())
        m_layout->OnGroup();
    },
    [&] {
      if (selectSome())
        m_layout->OnBlockCopy();
    },
    [&] {
      if (selectSome())
        m_layout->OnBlockDelete();
    },
    [&] { m_layout->OnUngroup(); },
    // The layout tools.
    [&] {
      if (!selectSome())
        return;
      switch (pick(4))
      {
      case 0: m_layout->OnAlignLeft(); break;
      case 1: m_layout->OnAlignRight(); break;
      case 2: m_layout->OnAlignTop(); break;
      default: m_layout->OnAlignBottom(); break;
      }
    },
    [&] {
      if (selectSome())
        m_layout->DistributeHorizontally(real(0, 10));
    },
    [&] {
      if (selectSome())
        m_layout->DistributeVertically(real(0, 10));
    },
    [&] {
      // The results of the overlap changes are ignored on purpose: cuts that cannot be applied are
      // refused by TileSelectedImage and make no step.
      CTileCuts cuts = m_layout->SelectedImageCuts();
      cuts.OnOverlapHChange(real(0, 6));
      cuts.OnOverlapVChange(real(0, 3));
      cuts.SetColumn(0, real(5, 160));
      cuts.SetRow(0, real(3, 40));
      m_layout->TileSelectedImage(cuts);
    },
    [&] { m_layout->SetSelImageMargins(real(-1, 3), real(-1, 3), real(-1, 3), real(-1, 3)); },
    // Print marks, colour combine with and without a colour bar.
    [&] { m_layout->OnPrintMarks(); },
    [&] {
      CPlacedImage* p = m_layout->m_pSelImage;
      if (!p)
        return;
      // One to four colours, each with a single random value among its four.
      std::vector<CColorEntry> list(static_cast<std::size_t>(1 + pick(4)));
      for (std::size_t c = 0; c < list.size(); ++c)
      {
        list[c].m_nIndex = static_cast<BYTE>(c);
        list[c].m_aValues[static_cast<std::size_t>(pick(4))] = static_cast<BYTE>(pick(256));
      }
      JOBCOLORSAMPLE sample;
      // The sample is printed in three cases out of four, so colour combine is tried with a bar
      // and without.
      sample.bPrint = pick(4) != 0;
      sample.dWidth = sample.dHeight = real(0.5, 2);
      sample.dFontSize = 0.3;
      sample.dDistance = real(0, 2);
      sample.nPosition = pick(4);
      m_layout->ApplyColorCombine(p, list, sample);
    },
    [&] {
      if (CPlacedImage* p = m_layout->m_pSelImage)
        m_layout->ApplyPrintColorSample(p, JOBCOLORSAMPLE{});
    },
    [&] {
      if (const CPlacedImage* p = m_layout->m_pSelImage)
        m_layout->OnRepeat(std::min(p->m_dBaseWidth * real(0.5, 3), m_layout->GetPrintableWidth()),
                           p->m_dBaseHeight * real(0.5, 3), pick(4) / 4.0, pick(2));
    },
    [&] {
      selectRepeat();
      double width = 0, height = 0;
      // The size is filled in by FindRepeatSource, which runs only if the repeat tile is whole.
      // The new size is half to one and a half times the old, so groups both shrink and grow.
      if (m_layout->IsRepeatTileWhole() && m_layout->FindRepeatSource(&width, &height))
        m_layout->RepeatSelGroup(width * real(0.5, 1.5), height * real(0.5, 1.5), pick(3) / 3.0, pick(2));
    },
    [&] {
      selectRepeat();
      double width = 0, height = 0;
      JOBCROPBOX start;
      if (m_layout->GetCropFrame(&width, &height, &start))
        m_layout->OnCrop({real(0, width / 2), real(0, height / 2), real(0.5, width), real(0.5, height)});
    },
  };

  texts[0] = Text();
  for (int i = 0; i < 300; ++i)
  {
    std::vector<CPlacedImage*> list = images();
    if (list.size() < 3)
    {
      // Add makes no step by itself, so the bracket is written out here. Without it the new image
      // would be missing from the history and every earlier text would fail on the way back.
      m_layout->m_undo.RecordBefore(JOB_UNDO_ADD_FILE);
      Add(real(5, 40), real(5, 40), pick(2) ? "a.bmp" : "c.bmp");
      m_layout->m_undo.RecordAfter();
      texts[m_layout->m_undo.m_nCount] = Text();
    }
    // Read again, since an image may just have been added and the command needs at least one to
    // pick from.
    list = images();
    Select(list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]);
    const int count = m_layout->m_undo.m_nCount;
    const int kind = pick(static_cast<int>(commands.size()));
    commands[static_cast<std::size_t>(kind)]();
    if (m_layout->m_undo.m_nCount == count)
    {
      // An unchanged count means no step was recorded. Any difference in the text would then be a
      // change that undo can never take back.
      ASSERT_EQ(Text(), texts.at(count)) << "a change outside a step at command " << i << " (kind " << kind << ")";
    }
    texts[m_layout->m_undo.m_nCount] = Text();
    // Whatever the commands make, a saved job opens again.
    ASSERT_TRUE(ReaderTakes(texts[m_layout->m_undo.m_nCount])) << "command " << i << " (kind " << kind << ")";
  }
  const int steps = m_layout->m_undo.m_nCount;
  // Guards against a sequence that runs but mostly does nothing, which would pass the comparisons
  // below without testing much.
  ASSERT_GT(steps, 100);
  // Every layout tool took a step somewhere in the sequence.
  for (int code : {JOB_UNDO_ALIGN, JOB_UNDO_TILE, JOB_UNDO_IMAGE_MARGIN, JOB_UNDO_REPEAT, JOB_UNDO_GROUP_REPEAT,
                   JOB_UNDO_CROP, JOB_UNDO_GROUP_CROP, JOB_UNDO_PRINT_MARKS, JOB_UNDO_COLOR_COMBINE,
                   JOB_UNDO_INK_COLOR_BAR})
  {
    EXPECT_NE(std::find(m_host.m_aUndoCodes.begin(), m_host.m_aUndoCodes.end(), code), m_host.m_aUndoCodes.end())
        << "no step of code " << code;
  }
  for (int n = steps; n > 0; --n)
  {
    m_layout->OnUndo();
    // A command that made several steps left a text only after its last.
    if (auto it = texts.find(n - 1); it != texts.end())
    {
      // After step n is undone, n - 1 steps are left, and the text must be the one stored under
      // that number.
      ASSERT_EQ(Text(), it->second) << "after undoing step " << n;
    }
  }
  EXPECT_FALSE(m_layout->CanUndo());
  for (int n = 1; n <= steps; ++n)
  {
    m_layout->OnRedo();
    if (auto it = texts.find(n); it != texts.end())
    {
      // Redoing step n leaves n steps done, so the text is looked up under n itself.
      ASSERT_EQ(Text(), it->second) << "after redoing step " << n;
    }
  }
  // Undone to the start and the history forgotten, no mark or bar file of
  // an undone step remains.
  for (int n = steps; n > 0; --n)
    m_layout->OnUndo();
  // Until this call the redo side still holds every step, so the folder of mark files can be
  // expected empty only after it.
  m_layout->m_undo.Clear();
  EXPECT_EQ(Text(), texts.at(0));
  EXPECT_TRUE(std::filesystem::is_empty(MarkTempFolder()));
}

} // namespace
