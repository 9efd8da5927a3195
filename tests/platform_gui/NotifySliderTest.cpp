// The notifying slider: a release on it reaches the parent exactly once, at
// (0, 0) with nothing held, while the slider still ends its drag; without a
// parent nothing is sent.
#include "platform/gui/NotifySlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

struct RELEASE
{
  QPoint at;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  bool sliderDown; // the slider still held its thumb when the parent heard it
};

class CParent : public QWidget
{
public:
  CNotifySliderCtrl* m_pSlider = nullptr;
  std::vector<RELEASE> m_releases;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    m_releases.push_back({event->position().toPoint(), event->buttons(), event->modifiers(),
                          m_pSlider && m_pSlider->isSliderDown()});
  }
};

// Counts the releases every widget but one gets.
class CReleaseCounter : public QObject
{
public:
  explicit CReleaseCounter(QObject* except) : m_pExcept(except) { qApp->installEventFilter(this); }
  ~CReleaseCounter() override { qApp->removeEventFilter(this); }
  int m_nCount = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::MouseButtonRelease && watched != m_pExcept && watched->isWidgetType())
      ++m_nCount;
    return false;
  }

private:
  QObject* m_pExcept;
};

// Returns the value the thumb had when it was let go.
int Drag(CNotifySliderCtrl& slider, int toValue)
{
  const QPoint thumb(slider.width() * (slider.value() - slider.minimum()) / (slider.maximum() - slider.minimum()),
                     slider.height() / 2);
  const QPoint to(slider.width() * (toValue - slider.minimum()) / (slider.maximum() - slider.minimum()),
                  slider.height() / 2);
  QTest::mousePress(&slider, Qt::LeftButton, Qt::ShiftModifier, thumb);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), slider.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::ShiftModifier);
  QApplication::sendEvent(&slider, &move);
  const int held = slider.value();
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::ShiftModifier, to);
  return held;
}

} // namespace

TEST(NotifySliderTest, ReleaseReachesTheParentOnceWithZerosAndTheDragEnds)
{
  CParent parent;
  parent.resize(300, 80);
  auto* slider = new CNotifySliderCtrl(&parent);
  parent.m_pSlider = slider;
  slider->setGeometry(20, 30, 220, 24);
  slider->setRange(0, 200);
  slider->setValue(100);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  std::vector<bool> released;
  QObject::connect(slider, &QSlider::sliderReleased, [&] { released.push_back(slider->isSliderDown()); });

  const int held = Drag(*slider, 150);
  ASSERT_EQ(parent.m_releases.size(), 1u);
  EXPECT_EQ(parent.m_releases[0].at, QPoint(0, 0));
  EXPECT_EQ(parent.m_releases[0].buttons, Qt::NoButton);
  EXPECT_EQ(parent.m_releases[0].modifiers, Qt::NoModifier);
  // The parent hears it first; then the slider lets go where it was released.
  EXPECT_TRUE(parent.m_releases[0].sliderDown);
  EXPECT_EQ(released, std::vector<bool>{false});
  EXPECT_FALSE(slider->isSliderDown());
  EXPECT_GT(held, 120);
  EXPECT_EQ(slider->value(), held);
}

TEST(NotifySliderTest, WithoutAParentNothingIsSent)
{
  CNotifySliderCtrl slider;
  slider.resize(220, 24);
  slider.setRange(0, 200);
  slider.setValue(100);
  slider.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
  CReleaseCounter others(&slider);
  const int held = Drag(slider, 40);
  EXPECT_EQ(others.m_nCount, 0);
  EXPECT_FALSE(slider.isSliderDown());
  EXPECT_LT(held, 70);
  EXPECT_EQ(slider.value(), held);
}
