// The text box: its points, the hit test and cursors, the drags, the turns,
// the reset and the keys.
#include "tools/text/TextBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The box holds its turn in radians, so degrees are multiplied by this on the way in and divided
// by it when a result is checked. With y growing downwards a positive turn looks clockwise: at 30
// degrees point 1 goes from (140, 200) down to (134.64, 220).
constexpr double kDeg = M_PI / 180.0;

// Points and pixels are derived from m_box, so they must be updated after the fields are set, or
// tests would read stale ones. The null argument means there is no shape handle to place along
// with them.
CTextBox Box(double cx, double cy, double a, double w, double h)
{
  CTextBox b;
  b.m_box.C = {cx, cy};
  b.m_box.A = a;
  b.m_box.W = w;
  b.m_box.H = h;
  b.UpdateBoxPoints(nullptr);
  return b;
}

// The box's points as client points, 1:1.
void Client(const CTextBox& b, POINT (&c)[TEXT_BOX_POINTS])
{
  for (int i = 0; i < TEXT_BOX_POINTS; ++i)
    c[i] = b.m_aPixels[i];
}

} // namespace

// Point 0 is the centre, 1 to 8 run round the edge with the odd ones at edge middles and the even
// ones at corners, and 9 is the rotation handle, a whole W from the centre along u. At 30 degrees
// point 2 is C + 40u + 20n = (100 + 34.64 - 10, 200 + 20 + 17.32) = (124.64, 237.32).
TEST(TextBoxTest, PointsFollowCentreTurnAndSize)
{
  struct Case
  {
    double a;
    DPOINT p[TEXT_BOX_POINTS];
  };
  // C (100, 200), W 80, H 40; at 30 degrees u = (0.866, 0.5), n = (-0.5, 0.866).
  const Case cases[] = {
      {0.0,
       {{100, 200}, {140, 200}, {140, 220}, {100, 220}, {60, 220}, {60, 200}, {60, 180}, {100, 180}, {140, 180},
        {180, 200}}},
      {30.0 * kDeg,
       {{100, 200},
        {134.64101615, 220},
        {124.64101615, 237.32050808},
        {90, 217.32050808},
        {55.35898385, 197.32050808},
        {65.35898385, 180},
        {75.35898385, 162.67949192},
        {110, 182.67949192},
        {144.64101615, 202.67949192},
        {169.28203230, 240}}},
  };
  for (const Case& c : cases)
  {
    const CTextBox b = Box(100, 200, c.a, 80, 40);
    for (int i = 0; i < TEXT_BOX_POINTS; ++i)
    {
      SCOPED_TRACE(testing::Message() << "A=" << c.a / kDeg << " point " << i);
      EXPECT_NEAR(b.m_aPoints[i].x, c.p[i].x, 1e-7);
      EXPECT_NEAR(b.m_aPoints[i].y, c.p[i].y, 1e-7);
      // Pixels round to the nearest integer, with halves going up. The floor keeps that true below
      // zero as well, where a bare cast would cut towards zero.
      EXPECT_EQ(b.m_aPixels[i].x, int(std::floor(c.p[i].x + 0.5)));
      EXPECT_EQ(b.m_aPixels[i].y, int(std::floor(c.p[i].y + 0.5)));
    }
  }
}

TEST(TextBoxTest, PointsPlaceTheShapeHandle)
{
  CTextShape shape;
  shape.ChangeShape(3);
  CTextBox b;
  b.m_box = {{100, 200}, 0.0, 80, 40};
  b.UpdateBoxPoints(&shape);
  CTextShape expected = shape;
  // The copy already carries the handle placed by UpdateBoxPoints. Overwriting it makes
  // SetShapeHandle supply the expected position, so the comparison cannot pass on the copied
  // value.
  expected.m_ptHandle = {-1, -1};
  expected.SetShapeHandle(b.m_box);
  EXPECT_EQ(shape.m_ptHandle.x, expected.m_ptHandle.x);
  EXPECT_EQ(shape.m_ptHandle.y, expected.m_ptHandle.y);
}

TEST(TextBoxTest, HitSquareRunsFromMinusSixToPlusSixExclusive)
{
  // Handle 1 at (140, 200); the mouse is placed relative to it.
  const CTextBox b = Box(100, 200, 0.0, 80, 40);
  POINT c[TEXT_BOX_POINTS];
  Client(b, c);
  struct Case
  {
    int dx, dy; // handle minus mouse
    int hit;
  };
  const Case cases[] = {
      {-6, 0, 1}, {5, 0, 1}, {0, -6, 1}, {0, 5, 1}, {-6, -6, 1}, {5, 5, 1},
      {6, 0, TEXT_HIT_INSIDE}, // the mouse left of the handle, in the box
      {0, 6, TEXT_HIT_NONE},   // on the box's end edge, which the fill leaves out
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
    // Subtracting the offset turns -6 into mouse x 146 and 5 into 135, so the square of handle 1
    // covers 135 to 146 in both tests' pixels along x.
    const POINT m = {140 - k.dx, 200 - k.dy};
    const TEXTHIT h = TextHitTest(c, nullptr, m);
    EXPECT_EQ(h.hit, k.hit);
  }
  // Right of handle 1 by 7: outside the box, and not yet the rotation handle.
  const TEXTHIT out = TextHitTest(c, nullptr, {147, 200});
  EXPECT_EQ(out.hit, TEXT_HIT_NONE);
  EXPECT_EQ(out.cursor, IDC_TEXT_OUTSIDE);
}

// Handles overlap the interior, so the order of the tests decides the hit. The point (100, 195)
// appears with and without a shape handle: with it the shape is hit, without it the inside, which
// shows that the shape is tried before the interior.
TEST(TextBoxTest, HitOrderHandlesRotationInsideShape)
{
  const CTextBox b = Box(100, 200, 0.0, 80, 40);
  POINT c[TEXT_BOX_POINTS];
  Client(b, c);
  const POINT shape = {100, 195}; // inside the box
  struct Case
  {
    POINT m;
    const POINT* shape;
    int hit, cursor;
  };
  const Case cases[] = {
      {{180, 200}, nullptr, TEXT_HIT_ROTATE, IDC_TEXT_ROTATE},
      {{100, 205}, nullptr, TEXT_HIT_INSIDE, IDC_TEXT_MOVE},
      {{100, 195}, &shape, TEXT_HIT_SHAPE, IDC_TEXT_SHAPE},
      {{100, 195}, nullptr, TEXT_HIT_INSIDE, IDC_TEXT_MOVE},
      {{100, 181}, &shape, 7, IDC_TEXT_SIZENS}, // handle 7 wins over the shape handle's square
      {{30, 200}, nullptr, TEXT_HIT_NONE, IDC_TEXT_OUTSIDE},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(testing::Message() << k.m.x << "," << k.m.y);
    POINT sh = {100, 187};
    const POINT* sp = k.shape ? (k.m.y == 181 ? &sh : k.shape) : nullptr;
    const TEXTHIT h = TextHitTest(c, sp, k.m);
    EXPECT_EQ(h.hit, k.hit);
    EXPECT_EQ(h.cursor, k.cursor);
  }
}

// The circle is split into eight sectors of 45 degrees centred on the axes and diagonals, so the
// arrow changes at 22.5 degrees. Opposite directions share an arrow. At 337.7 degrees the rounded
// sector number is 8, which has to give the same cursor as sector 0.
TEST(TextBoxTest, SizingCursorFollowsTheHandlesDirectionOnScreen)
{
  struct Case
  {
    int dx, dy, cursor;
  };
  const Case cases[] = {
      {10, 0, IDC_TEXT_SIZEWE},     {10, 10, IDC_TEXT_SIZENWSE},   {0, 10, IDC_TEXT_SIZENS},
      {-10, 10, IDC_TEXT_SIZENESW}, {-10, 0, IDC_TEXT_SIZEWE},     {-10, -10, IDC_TEXT_SIZENWSE},
      {0, -10, IDC_TEXT_SIZENS},    {10, -10, IDC_TEXT_SIZENESW},  {100, 41, IDC_TEXT_SIZEWE}, // 22.3 degrees
      {100, 42, IDC_TEXT_SIZENWSE}, {100, -41, IDC_TEXT_SIZEWE}, // 337.7 degrees: k = 8
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
    EXPECT_EQ(TextSizingCursor({50, 50}, {50 + k.dx, 50 + k.dy}), k.cursor);
  }
  // A box turned by 45 degrees shows its end handle with the diagonal arrow.
  const CTextBox b = Box(100, 100, 45.0 * kDeg, 80, 40);
  POINT c[TEXT_BOX_POINTS];
  Client(b, c);
  EXPECT_EQ(TextHitTest(c, nullptr, c[1]).cursor, IDC_TEXT_SIZENWSE);
}

TEST(TextBoxTest, EdgeDragsKeepTheOppositeEdge)
{
  for (double a : {0.0, 30.0 * kDeg, -120.0 * kDeg})
    for (int hit : {1, 3, 5, 7})
    {
      SCOPED_TRACE(testing::Message() << "A=" << a / kDeg << " handle " << hit);
      CTextBox b = Box(300, 200, a, 80, 40);
      // Opposite handles are four numbers apart on the ring 1 to 8: 1 pairs with 5, and 7 goes
      // back to 3.
      const DPOINT fixed = b.m_aPoints[hit + 4 > 8 ? hit - 4 : hit + 4];
      // The snapshot is taken before the drag, while the box still has its starting centre, size
      // and turn.
      b.TakeSnapshot();
      // The handle pulled 25 pixels outwards along its own direction.
      const DPOINT h = b.m_aPoints[hit];
      const double len = std::hypot(h.x - 300, h.y - 200);
      // Scaling the vector from the centre keeps the pull along the handle's own axis at any turn.
      // For handle 1 unturned, len is 40 and q is (365, 200): W becomes 105 and the centre moves
      // to 312.5, which leaves the opposite edge at 260.
      const DPOINT q = {300 + (h.x - 300) * (len + 25) / len, 200 + (h.y - 200) * (len + 25) / len};
      b.DragHandle(hit, q, 80, 40, FALSE, nullptr);
      const DPOINT kept = b.m_aPoints[hit + 4 > 8 ? hit - 4 : hit + 4];
      EXPECT_NEAR(kept.x, fixed.x, 1e-9);
      EXPECT_NEAR(kept.y, fixed.y, 1e-9);
      EXPECT_NEAR(b.m_aPoints[hit].x, q.x, 1e-9);
      EXPECT_NEAR(b.m_aPoints[hit].y, q.y, 1e-9);
      const bool along = hit == 1 || hit == 5;
      EXPECT_NEAR(b.m_box.W, along ? 105.0 : 80.0, 1e-9);
      EXPECT_NEAR(b.m_box.H, along ? 40.0 : 65.0, 1e-9);
      EXPECT_DOUBLE_EQ(b.m_box.A, a);
    }
}

TEST(TextBoxTest, CornerDragsKeepProportionsAndTheOppositeCorner)
{
  for (double a : {0.0, 30.0 * kDeg})
    for (int hit : {2, 4, 6, 8})
    {
      SCOPED_TRACE(testing::Message() << "A=" << a / kDeg << " corner " << hit);
      CTextBox b = Box(300, 200, a, 80, 40);
      const int opposite = hit == 4 ? 8 : hit == 8 ? 4 : hit == 2 ? 6 : 2;
      const DPOINT fixed = b.m_aPoints[opposite];
      b.TakeSnapshot();
      // The mouse drifts off the diagonal: only its distance counts.
      const DPOINT h = b.m_aPoints[hit];
      const DPOINT q = {h.x + 17, h.y - 3};
      b.DragHandle(hit, q, 80, 40, FALSE, nullptr);
      EXPECT_NEAR(b.m_box.W / b.m_box.H, 2.0, 1e-9);
      const double l = std::hypot(q.x - 300, q.y - 200);
      // The new diagonal is the mouse's distance from the old centre plus the old half diagonal,
      // which reaches back to the fixed corner. For corner 2 unturned, q is (357, 217), so l is
      // 59.48 and the diagonal 59.48 + 44.72 = 104.20, giving about 93.2 by 46.6.
      EXPECT_NEAR(std::hypot(b.m_box.W, b.m_box.H), l + std::hypot(40, 20), 1e-9);
      EXPECT_NEAR(b.m_aPoints[opposite].x, fixed.x, 1e-9);
      EXPECT_NEAR(b.m_aPoints[opposite].y, fixed.y, 1e-9);
    }
}

// Without Shift the angle keeps its sign. With Shift a negative direction is first taken into 0 to
// 360 and then rounded to a multiple of 45: -100 becomes 260 and snaps to 270, while -10 becomes
// 350 and snaps to 360, which is not wrapped to 0.
TEST(TextBoxTest, RotationHandleTurnsAndShiftSnapsToEighths)
{
  struct Case
  {
    double deg;  // direction of q from the centre
    BOOL shift;
    double want; // degrees
  };
  const Case cases[] = {
      {30, FALSE, 30}, {-100, FALSE, -100}, {30, TRUE, 45},   {22, TRUE, 0},     {23, TRUE, 45},
      {-100, TRUE, 270}, {-10, TRUE, 360}, {170, TRUE, 180}, {112.4, TRUE, 90}, {112.6, TRUE, 135},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(testing::Message() << k.deg << (k.shift ? " with Shift" : ""));
    CTextBox b = Box(300, 200, 0.0, 80, 40);
    b.TakeSnapshot();
    // The mouse is 100 pixels from the centre although the handle sits at 80, so the unchanged W
    // shows that only the direction counts.
    const DPOINT q = {300 + 100 * std::cos(k.deg * kDeg), 200 + 100 * std::sin(k.deg * kDeg)};
    b.DragHandle(TEXT_HIT_ROTATE, q, 80, 40, k.shift, nullptr);
    EXPECT_NEAR(b.m_box.A / kDeg, k.want, 1e-9);
    if (k.shift)
    {
      // The snapped angle must be an exact multiple of M_PI / 4. A value a hair too small would
      // leave a remainder of nearly M_PI / 4 here, though it would pass the tolerance above.
      EXPECT_DOUBLE_EQ(std::fmod(b.m_box.A, M_PI / 4), 0.0);
    }
    EXPECT_NEAR(b.m_aPoints[0].x, 300, 1e-9); // the centre stays
    EXPECT_NEAR(b.m_box.W, 80, 1e-12);
  }
}

// The step goes strictly forward, so 45 gives 90 and not itself. Results stay above -180 and up to
// 180, which is why 180 is followed by -135.
TEST(TextBoxTest, KeyRStepsToTheNextEighth)
{
  struct Case
  {
    double from, to; // degrees
  };
  const Case cases[] = {{0, 45}, {44, 45}, {45, 90}, {180, -135}, {-135, -90}, {-1, 0}, {135, 180}};
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.from);
    EXPECT_NEAR(TextNextEighth(k.from * kDeg) / kDeg, k.to, 1e-9);
  }
  CTextBox b = Box(300, 200, 0.0, 80, 40);
  for (int i = 0; i < 8; ++i)
    b.TurnNext(nullptr);
  // Eight turns pass through 180 and -135 and come back to exactly 0, so repeated turning gathers
  // no rounding error.
  EXPECT_EQ(b.m_box.A, 0.0);
  EXPECT_NEAR(b.m_aPoints[9].x, 380, 1e-9); // the points follow
}

TEST(TextBoxTest, MoveShiftsPointsAndShapeHandle)
{
  CTextShape shape;
  shape.ChangeShape(4);
  CTextBox b;
  b.m_box = {{300, 200}, 30 * kDeg, 80, 40};
  b.UpdateBoxPoints(&shape);
  // A copy is needed because Move changes the handle in place.
  const POINT before = shape.m_ptHandle;
  const DPOINT p2 = b.m_aPoints[2];
  b.Move({7, -3}, &shape);
  EXPECT_NEAR(b.m_box.C.x, 307, 1e-12);
  EXPECT_NEAR(b.m_box.C.y, 197, 1e-12);
  EXPECT_NEAR(b.m_aPoints[2].x, p2.x + 7, 1e-12);
  // The pixel is the rounded moved point: x is 324.64 + 7 = 331.64, which gives 332.
  EXPECT_EQ(b.m_aPixels[2].x, int(std::floor(p2.x + 7 + 0.5)));
  EXPECT_EQ(shape.m_ptHandle.x, before.x + 7);
  EXPECT_EQ(shape.m_ptHandle.y, before.y - 3);
}

TEST(TextBoxTest, DrawResetsTheBox)
{
  CTextShape shape;
  shape.m_nShape = 8;
  // The box starts with a turn and a size, so the zeros below can only come from Reset.
  CTextBox b = Box(300, 200, 1.0, 80, 40);
  b.Reset({512, 384}, &shape);
  EXPECT_EQ(b.m_box.A, 0.0);
  EXPECT_EQ(b.m_box.W, 0.0);
  EXPECT_EQ(b.m_box.H, 0.0);
  EXPECT_EQ(b.m_box.C.x, 512.0);
  EXPECT_EQ(b.m_box.C.y, 384.0);
  EXPECT_DOUBLE_EQ(shape.m_dP2, 0.5);
}

// Each factor is the box's size over its base size. A base of zero cannot be divided by, so the
// factors then keep their former values. With the base 60 by 20, 90 / 60 and 30 / 20 both give
// 1.5, and the change of hf from 0.5 shows that the second call did write.
TEST(TextBoxTest, FactorsAfterADragKeepAZeroBase)
{
  CTextBox b = Box(300, 200, 0.0, 90, 30);
  double wf = 1.5, hf = 0.5;
  b.ApplyFactors(0.0, 0.0, &wf, &hf);
  EXPECT_EQ(wf, 1.5);
  EXPECT_EQ(hf, 0.5);
  b.ApplyFactors(60.0, 20.0, &wf, &hf);
  EXPECT_DOUBLE_EQ(wf, 1.5);
  EXPECT_DOUBLE_EQ(hf, 1.5);
}

// The field has 32 characters including the terminating zero, so 31 is the longest name that fits.
// A longer one is replaced as a whole, not cut, since a shortened name would name no font or the
// wrong one.
TEST(TextBoxTest, FaceNameTooLongForTheFieldFallsBackToArial)
{
  EXPECT_EQ(TextFitFaceName("Liberation Sans"), "Liberation Sans");
  EXPECT_EQ(TextFitFaceName(std::string(31, 'x')), std::string(31, 'x'));
  EXPECT_EQ(TextFitFaceName(std::string(32, 'x')), "Arial");
}

// Letters act alike in both cases, and keys without an action give Ignore.
TEST(TextBoxTest, KeysMapToActions)
{
  struct Case
  {
    UINT key;
    TEXTKEY action;
  };
  const Case cases[] = {
      {' ', TEXTKEY::Commit}, {'C', TEXTKEY::Respace}, {'c', TEXTKEY::Respace}, {'D', TEXTKEY::Draw},
      {'d', TEXTKEY::Draw},   {'R', TEXTKEY::Turn},    {'r', TEXTKEY::Turn},    {'S', TEXTKEY::Reshape},
      {'s', TEXTKEY::Reshape}, {'T', TEXTKEY::Refont}, {'t', TEXTKEY::Refont},  {'X', TEXTKEY::Ignore},
      {13, TEXTKEY::Ignore},
  };
  for (const Case& k : cases)
    EXPECT_EQ(TextKeyAction(k.key), k.action) << k.key;
}
