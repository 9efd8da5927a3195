#pragma once
// CPlacedImage: one image placed in a print job, one tile of it, or one mark
// image (colour bar, head or foot text) attached to an image. Records are
// linked into the layout's singly linked lists through m_pNext; the list that
// holds a record owns it (FreePlacedImageList).
//
// The file name, the open source file and the display images are shared by
// every record made from one file (tiles, copies, new placements). They are
// reference-counted handles: a name, stream or image is released exactly once,
// when the last record that holds it goes, whatever order records are freed
// in. Sharing is by identity: two records are "of one file" when they hold the
// same name handle.
//
// Lengths are centimetres unless a name says otherwise; source pixels are
// pixels of the image file, view values pixels of the job canvas.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using SharedName = std::shared_ptr<std::string>;
using SharedFile = std::shared_ptr<std::FILE>;
using SharedImage = std::shared_ptr<CTiledImage>;

// Opens path for reading ("rb"), null when it does not open.
SharedFile OpenSharedFile(const std::string& path);

constexpr int JOB_MAX_CHANNELS = 20;

// One colour replacement entry (colour mode 1) or one combined file (mode 2).
struct CColorEntry
{
  std::string m_pszName; // mode 2: path of the combined file; mode 1: empty
  BYTE m_nIndex = 0;     // palette index or colour number the entry stands for
  std::array<BYTE, JOB_MAX_CHANNELS> m_aValues = {}; // in the order of m_pChannels

  bool operator==(const CColorEntry&) const = default;
};

// The identity of a record for the job's undo history: unique among the
// records alive at one time, never reused for a new record. A copy of a record
// is a new record and gets a new identity; assigning values to a record keeps
// its own, so commands that copy settings into a record do not change which
// record it is.
class CRecordId
{
public:
  CRecordId() : m_nId(Next()) {}
  CRecordId(const CRecordId&) : m_nId(Next()) {}
  CRecordId& operator=(const CRecordId&) { return *this; }
  // Moving a record (a vector of states growing) keeps it the same record.
  CRecordId(CRecordId&& other) noexcept : m_nId(other.m_nId) {}
  CRecordId& operator=(CRecordId&&) noexcept { return *this; }

  std::uint64_t Get() const { return m_nId; }
  // Gives a rebuilt record the identity of the record it stands for again.
  void Set(std::uint64_t id) { m_nId = id; }

private:
  static std::uint64_t Next();
  std::uint64_t m_nId;
};

struct CPlacedImage
{
  SharedImage m_pImage;        // display image in orientation m_nImageAngle
  SharedImage m_pRotatedImage; // m_pImage turned to m_nAngle, when they differ
  double m_dResolution = 0;    // dpi of the source
  int m_nSrcLeft = 0, m_nSrcTop = 0, m_nSrcRight = 0, m_nSrcBottom = 0; // inclusive
  double m_dX = 0, m_dY = 0;
  double m_dWidth = 0, m_dHeight = 0;
  int m_nAngle = 0; // 0, 90, 180, 270
  BOOL m_bMirror = FALSE;
  SharedName m_pszFileName;
  int m_nImageLeft = 0, m_nImageTop = 0, m_nImageRight = 0, m_nImageBottom = 0; // inclusive
  double m_dBaseWidth = 0, m_dBaseHeight = 0;
  int m_nViewX = 0, m_nViewY = 0, m_nViewWidth = 0, m_nViewHeight = 0;
  int m_nImageAngle = 0;
  double m_dTileOverlapX = 0, m_dTileOverlapY = 0;
  int m_nImportPixelWidth = 0, m_nImportPixelHeight = 0;
  double m_dImportWidth = 0, m_dImportHeight = 0;
  int m_nPage = -1;
  CPlacedImage* m_pNext = nullptr;
  CPlacedImage* m_pTileHead = nullptr; // first record of the tile set; null when not tiled
  int m_nGroup = 0;
  std::vector<int> m_pGroupStack; // earlier group numbers, most recent first
  BOOL m_bRepeatCopy = FALSE;
  std::vector<CColorEntry> m_pColorList;
  std::array<BYTE, JOB_MAX_CHANNELS + 1> m_pChannels = {}; // [0] count n, [1..n] channel numbers
  int m_nColorMode = 0; // 0 none, 1 colour replacement, 2 colour combine
  std::vector<SharedImage> m_pCombineImages;
  CPlacedImage* m_pColorBarMark = nullptr; // not owned: the mark record is in the image list
  int m_nBarPatchWidth = 0, m_nBarPatchHeight = 0, m_nBarFontSize = 0, m_nBarPatchGap = 0, m_nBarTextGap = 0; // mm
  int m_nBarPosition = 0; // 0 above, 1 below, 2 left, 3 right
  double m_dBarDistance = 0;
  BOOL m_bIsColorBar = FALSE;
  int m_nCropLeft = 0, m_nCropTop = 0, m_nCropRight = 0, m_nCropBottom = 0;
  double m_dCropWidth = 0, m_dCropHeight = 0; // cropped exactly when m_dCropWidth > 0
  double m_dMarginLeft = 0, m_dMarginRight = 0, m_dMarginTop = 0, m_dMarginBottom = 0;
  CPlacedImage* m_pHeadTextMark = nullptr; // not owned
  CPlacedImage* m_pFootTextMark = nullptr; // not owned
  BOOL m_bIsTextMark = FALSE;
  // Which text a mark record shows: 1 the head text, 2 the foot text (0 not
  // known), so a redraw holds it against that text's fields only.
  int m_nTextMarkKind = 0;
  BOOL m_bPrintMarks = FALSE;
  double m_dMarkResX = 0, m_dMarkResY = 0;
  int m_nMarkYear = 0, m_nMarkMonth = 0, m_nMarkDay = 0, m_nMarkHour = 0, m_nMarkMinute = 0;
  SharedFile m_pFile; // the source held open for reading
  CRecordId m_nId;

  // A record read from a job file whose text marks or colour bar were on:
  // the mark code makes the mark records again and clears these. Until then
  // the writer keeps the flags, so a job saved meanwhile loses nothing.
  BOOL m_bTextMarksToMake = FALSE;
  BOOL m_bColorBarToMake = FALSE;

  bool IsMark() const { return m_bIsColorBar || m_bIsTextMark; }
  bool IsCropped() const { return m_dCropWidth > 0; }
  bool HasTextMarks() const { return m_pHeadTextMark || m_pFootTextMark || m_bTextMarksToMake; }
  bool HasColorBar() const { return m_pColorBarMark || m_bColorBarToMake; }
};

// Records of one file: the same name handle.
inline bool IsSameFile(const CPlacedImage* a, const CPlacedImage* b)
{
  return a->m_pszFileName && a->m_pszFileName == b->m_pszFileName;
}

// Whether two records hold the same values: every field but the list link,
// the tile-set link, the mark links and the identity. Shared names, streams
// and images compare by handle.
bool SameRecordValues(const CPlacedImage& a, const CPlacedImage& b);

// Frees every record of the list from head on and empties it. Shared names,
// streams and images are released by their last holder.
void FreePlacedImageList(CPlacedImage*& head);

// Copies every value of source into target except the display images, the
// file name, the stream, the list link and the tile-set link; the target's
// group number becomes 0 and its group stack, text-mark links and colour-bar
// link are cleared. Colour list, channels and combine images are copied
// (the images in them stay shared).
void CopyPlacedImageSettings(const CPlacedImage* source, CPlacedImage* target);

// An 8-bit image's palette entry i becomes the grey (int)(i x 128 / 255 + 127);
// other depths and null are left alone.
void SetLightGrayPalette(CTiledImage* image);

// Number of records in a list.
int CountPlacedImages(const CPlacedImage* head);
