#pragma once
// The "Raster" film generator without its window: an 8-bit design screened
// through the film screen (CScreening) at the screen's output resolution.
// A colour-set design is screened with its chosen colours at the Blackness
// percentage and every other colour white; any other 8-bit design by the
// grey level of each palette index. Repeat, masking, resize, marks and
// delivery follow the "Trans" generator, whose state it extends; smoothing,
// zoom and coverage do not exist here.
#include "halftone/FilmTrans.h"
#include "halftone/Screening.h"

class CRasterDlg : public CTransDlg
{
public:
  CRasterDlg() = default;

  // The active layer when it is 8-bit, with any palette.
  void SetDocumentSource(CTiledImage* image) { m_pDocSource = image && image->m_nBits == 8 ? image : nullptr; }

  // Any 8-bit PCX file (140 for anything else).
  bool TakesAnyEightBit() const override { return true; }

  // Section "Trans" as "Trans" keeps it, with "SourceFile", "Blackness" and
  // "OpenSourceFileType" in section "Screen" and "Repeat Ok" as
  // "ScreenWhole" (written on every run, cleared when the dialog opens).
  void LoadSettings() override;
  void SaveSettings() const override;

  // The checks of "Trans", with the colour check only for colour-set images,
  // and "Repeat With Mask" only for 8-bit half-drop or brick sources of
  // drop ratio 1/1.
  bool Validate(const std::function<bool()>& askOverwrite) override;

  // The screen's level table for an image (0 = full ink, 255 = none) and the
  // two spare indices; for a colour-set image the film list's indices take
  // round(255 - 2.55 x blackness) and every other index 255.
  static void BuildLevelTable(const CTiledImage* image, const std::vector<BYTE>& filmList, int blackness,
                              BYTE table[256], int* blackSpare, int* whiteSpare);
  // The measured correction (15 points, input and output percent) applied
  // to a level table; a table that is not monotone from 0 to 100 is ignored.
  static void ApplyScreenCorrection(BYTE table[256], const SCREENCORRECTPOINT* points, int count);

  // The counterpart of Transform: the working colour image, the level table
  // with the correction, the film colour and the screen's film mapping.
  int Prepare();
  void NextImageRow(BYTE* row) override;
  int PrepareFilm() override { return Prepare(); }
  double FilmPerSourcePixel() const override;

  int m_nBlackness = 50;
  BOOL m_bRepeatOk = FALSE;
  CScreening* m_pScreen = nullptr; // the film screen, not owned

  // The geometry at the screen's output resolution (the dialog's sizes).
  void ComputeRasterSize();

private:
  bool IsColorSet() const;
  void ProduceByteRow(BYTE* row);
  BYTE PixelAt(int x, int y);

  CTiledImage* m_pColor = nullptr; // the working colour image
  std::vector<BYTE> m_Bytes;
  std::vector<BYTE> m_UnitRow;
  int m_nByteRow = 0;
  bool m_bNeedSource = true;
};
