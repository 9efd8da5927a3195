#pragma once
// The ink mixer as the program runs it: the shipped ink table installed for
// MixInkColorsToRgb and the program folder at the shipped resources (the
// default CMYK profile), both put back at the end of the scope.
#include "color/ColorChart.h"
#include "color/InkDefineTable.h"
#include "imaging/AppState.h"
#include "tests/support/SourceTree.h"

#include <string>

class CShippedInkMix
{
public:
  CShippedInkMix() : m_oldDir(AppState().m_szAppDir)
  {
    AppState().m_szAppDir = ShippedResource();
    m_bLoaded = m_inks.Load(ShippedResource("InkDefine.dat"));
    m_pOldTable = SetInkMixTable(&m_inks);
  }
  ~CShippedInkMix()
  {
    SetInkMixTable(m_pOldTable);
    AppState().m_szAppDir = m_oldDir;
  }
  CShippedInkMix(const CShippedInkMix&) = delete;
  CShippedInkMix& operator=(const CShippedInkMix&) = delete;

  bool Loaded() const { return m_bLoaded; }
  const CInkDefineTable& Inks() const { return m_inks; }

private:
  std::string m_oldDir;
  CInkDefineTable m_inks;
  const CInkDefineTable* m_pOldTable = nullptr;
  bool m_bLoaded = false;
};
