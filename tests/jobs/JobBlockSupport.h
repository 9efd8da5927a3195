#pragma once
// What the alignment and margin tests share: plain images put where a case
// needs them, and the check that a command is one undo step.
#include "tests/jobs/JobCommandSupport.h"

#include <utility>

class JobBlockTest : public JobCommandTest
{
protected:
  // A plain image of width x height cm with its top-left at x, y.
  CPlacedImage* At(double x, double y, double width, double height)
  {
    CPlacedImage* p = Add(width, height);
    p->m_dX = x;
    p->m_dY = y;
    m_layout->UpdateViewRect(p);
    return p;
  }

  // Head and foot text marks of p, 8 x 1 cm, standing away on the media.
  std::pair<CPlacedImage*, CPlacedImage*> AddTextMarks(CPlacedImage* p)
  {
    CPlacedImage* head = At(60, 0, 8, 1);
    CPlacedImage* foot = At(80, 0, 8, 1);
    head->m_bIsTextMark = foot->m_bIsTextMark = TRUE;
    p->m_pHeadTextMark = head;
    p->m_pFootTextMark = foot;
    return {head, foot};
  }

  // One undo step that takes the job text back to `before` and, redone, to
  // what the command left.
  void ExpectOneUndoStep(const std::string& before, int stepsBefore = 0)
  {
    const std::string after = Text();
    EXPECT_EQ(m_layout->m_undo.m_nCount, stepsBefore + 1);
    m_layout->OnUndo();
    EXPECT_EQ(Text(), before);
    m_layout->OnRedo();
    EXPECT_EQ(Text(), after);
  }
};
