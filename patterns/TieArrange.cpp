// The tie arrangement's settings, method list and Arrange sequence. The map
// itself is made in TieMap.cpp.
#include "patterns/TieArrange.h"

#include "imaging/PaintContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"

#include <cmath>

namespace {

// Keeps the tie dialog's state and drives one map run. LoadSettings and SaveSettings carry the
// members to and from the profile, while AddMethod, RemoveSelected and Reset edit the method list
// around one selection index. Arrange stores that state, checks it, then hands over to
// PrepareArrangement, which must load the images and sizes before either map writer runs.
// ReleaseImages brackets the run, so no image data outlives it.
const char* const kSection = "Tie";

} // namespace

std::string TieWithExtension(const std::string& path, const char* ext)
{
  if (path.empty())
    return path;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot counts only after the last separator: "out.v2/map" has its dot at 3 and slash at 6, so
  // ".tif" is appended, while "a/b.pcx" becomes "a/b.tif".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + ext;
}

CTieArrangeDlg::CTieArrangeDlg() = default;

CTieArrangeDlg::~CTieArrangeDlg()
{
  ReleaseImages();
}

void CTieArrangeDlg::LoadSettings()
{
  m_strPictureFile = GetProfileString(kSection, "PictureFile", "");
  m_strDestFile = GetProfileString(kSection, "DestFile", "");
  m_strPatternFile = GetProfileString(kSection, "PatternFile", "");
  m_strMethodFile = GetProfileString(kSection, "methodFile", "");
  m_strHints = GetProfileString(kSection, "Hints", "");
  m_bCoverage = GetProfileInt(kSection, "Coverage", 0) != 0;
  m_bCross = GetProfileInt(kSection, "Cross", 0) != 0;
  m_bCrossInner = GetProfileInt(kSection, "CrossInner", 0) != 0;
  m_bSmooth = GetProfileInt(kSection, "Smooth", 0) != 0;
  m_bRepeat = GetProfileInt(kSection, "Repeat", 1) != 0;
  m_bTradeMark = GetProfileInt(kSection, "TradeMark", 0) != 0;
  SetSolidColorText(GetProfileString(kSection, "SolidColor", ""));
  // Must follow the reads above, since it opens the file named by m_strMethodFile.
  ReadMethodFile();
}

void CTieArrangeDlg::SaveSettings() const
{
  WriteProfileString(kSection, "PictureFile", m_strPictureFile.c_str());
  WriteProfileString(kSection, "DestFile", m_strDestFile.c_str());
  WriteProfileString(kSection, "PatternFile", m_strPatternFile.c_str());
  WriteProfileString(kSection, "methodFile", m_strMethodFile.c_str());
  WriteProfileString(kSection, "Hints", m_strHints.c_str());
  WriteProfileInt(kSection, "Coverage", m_bCoverage ? 1 : 0);
  WriteProfileInt(kSection, "Cross", m_bCross ? 1 : 0);
  WriteProfileInt(kSection, "CrossInner", m_bCrossInner ? 1 : 0);
  WriteProfileInt(kSection, "Smooth", m_bSmooth ? 1 : 0);
  WriteProfileInt(kSection, "Repeat", m_bRepeat ? 1 : 0);
  WriteProfileInt(kSection, "TradeMark", m_bTradeMark ? 1 : 0);
  WriteProfileString(kSection, "SolidColor", m_strSolidColor.c_str());
}

void CTieArrangeDlg::LoadMarkImages()
{
  CPaintContext& pc = g_paintContext;
  if (!pc.m_pLogoBits)
    pc.LoadLogoImage(kTieLogoName);
  if (!pc.m_pCrossBits)
    LoadMonoImage(kTieCrossName, pc.m_pCrossBits, &pc.m_nCrossWidth, &pc.m_nCrossHeight);
}

bool CTieArrangeDlg::HasLogo()
{
  // The sizes are tested as well as the pointer because LayoutMarks copies the bitmap by them.
  return g_paintContext.m_pLogoBits && g_paintContext.m_nLogoWidth > 0 && g_paintContext.m_nLogoHeight > 0;
}

bool CTieArrangeDlg::HasCross()
{
  return g_paintContext.m_pCrossBits && g_paintContext.m_nCrossWidth > 0 && g_paintContext.m_nCrossHeight > 0;
}

void CTieArrangeDlg::ApplyMarkAvailability()
{
  if (!HasLogo())
    m_bTradeMark = FALSE;
  if (!HasCross())
    m_bCross = m_bCrossInner = FALSE;
}

TIECONTROLSTATES CTieArrangeDlg::GetControlStates() const
{
  TIECONTROLSTATES s;
  const bool room = !m_list.IsFull();
  const bool empty = m_list.GetCount() == 0;
  s.bMethodEdits = room;
  s.bAdd = room && !m_list.Contains(m_method.nColorNo);
  s.bRemove = m_nSelected >= 0 && m_nSelected < m_list.GetCount();
  s.bReset = s.bSave = !empty;
  // Loading is offered only into an empty list, the reverse of Reset and Save.
  s.bLoad = empty;
  s.bTradeMark = HasLogo();
  s.bCross = HasCross();
  return s;
}

int CTieArrangeDlg::AddMethod()
{
  const int at = m_list.Insert(m_method);
  // A refused insert leaves the selection and the edited method as they were.
  if (at < 0)
    return -1;
  m_nSelected = at;
  // Only the colour number moves on, so the angle and points carry over to the next method: after
  // adding colour 5 the editor holds 6.
  m_method.nColorNo = m_list[at].nColorNo + 1;
  return at;
}

void CTieArrangeDlg::RemoveSelected()
{
  if (m_nSelected < 0 || m_nSelected >= m_list.GetCount())
    return;
  m_method = m_list.RemoveAt(m_nSelected);
  // Removing index 2 of three methods selects 1; removing the sole method gives -1, the
  // no-selection value.
  if (m_nSelected >= m_list.GetCount())
    m_nSelected = m_list.GetCount() - 1;
}

void CTieArrangeDlg::Reset()
{
  m_list.Clear();
  m_nSelected = -1;
}

void CTieArrangeDlg::SetSolidColorText(const std::string& text)
{
  m_solid = ParseSolidColors(text);
  m_strSolidColor = FormatSolidColors(m_solid);
}

void CTieArrangeDlg::Arrange()
{
  // Saved ahead of the checks, so the entries are kept even when one of them throws.
  SaveSettings();
  if (!m_strMethodFile.empty())
    WriteMethodFile();
  ReleaseImages();
  if (m_strPictureFile.empty())
    throw IDS_TIE_NO_SOURCE;
  if (m_strDestFile.empty())
    throw IDS_TIE_NO_DEST;
  if (m_strPatternFile.empty())
    throw CMessageException(kTieNoPattern);
  if (m_list.GetCount() == 0)
    throw CMessageException(kTieNoMethod);
  if (m_bSmooth)
  {
    for (const TieLayoutMethod& m : m_list.Methods())
    {
      // The angle is truncated as in SmoothSteps: 45.9 counts as 45 and passes, 50 leaves 5 and is
      // refused. Unchecked, 50 would fall to the default there and be mapped as 45.
      if (static_cast<long long>(std::trunc(m.dAngle)) % 45 != 0)
        throw CMessageException(kTieNot45);
    }
  }
  try
  {
    PrepareArrangement();
    if (m_bSmooth)
      WriteSmoothMapFile();
    else
      WriteMapFile();
  }
  catch (...)
  {
    // The map writer drops its temporary file on Close, so whatever stood
    // under the destination's name before stays.
    ReleaseImages();
    // Rethrows the same object, so the caller still sees an int id or a message exception.
    throw;
  }
  ReleaseImages();
}
