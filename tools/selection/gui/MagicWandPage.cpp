// The magic wand's page.
#include "tools/selection/gui/MagicWandPage.h"

#include "platform/core/Profile.h"
#include "tools/selection/gui/SelectionPageText.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace
{
const PAGETEXT kCaption = {"Magic Wand", "魔棒", "魔棒"};
const PAGETEXT kTolerance = {"Tolerance", "容差", "容差"};

int ReadTol(int defaultValue)
{
  return std::clamp(static_cast<int>(GetProfileInt("MagicWand", "Tol", defaultValue)), 0, 100);
}
} // namespace

CCmdSelectMagicProperty::CCmdSelectMagicProperty()
    : CPropertyPage(IDD, PageText(kCaption).toStdString())
{
  Tol = ReadTol(32);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(PageText(kTolerance), this), 0, 0);
  m_pSpin = new QSpinBox(this);
  m_pSpin->setRange(0, 100);
  m_pSpin->setMinimumWidth(DialogRect(0, 0, 40, 12).width());
  grid->addWidget(m_pSpin, 0, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(1, 1);
  // The page's window exists from here on: the value it shows, 0 before the
  // key was ever written, is the one the wand uses.
  Tol = ReadTol(0);
  m_pSpin->setValue(Tol);
}

CCmdSelectMagicProperty::~CCmdSelectMagicProperty()
{
  WriteProfileInt("MagicWand", "Tol", Tol);
}

int CCmdSelectMagicProperty::ReadTolerance()
{
  m_pSpin->interpretText();
  Tol = std::clamp(m_pSpin->value(), 0, 100);
  return Tol;
}
