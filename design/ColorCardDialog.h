#pragma once
// CColorCardDialog: the print dialog of the colour card (template "Color
// Card"): the printer choice, the destination (the printer, a PRN file or
// the current image), the card book (21 or 101 pages), the page range, the
// margins and the footnote, with the printable area of the page. The
// layout check is ColorCard.h's UpdateColorCardLayout; OK writes the
// choice into the view's PRINTSETTINGS, Cancel leaves it as it was.
#include "design/MyPrintDialog.h"
#include "design/ColorCard.h"

class QComboBox;
class QRadioButton;

class CColorCardDialog : public CPrintDialogBase
{
public:
  CColorCardDialog(CTiledImage* image, PRINTSETTINGS* settings, QPrinter* printer, QWidget* parent = nullptr);
  bool UpdateLayout(const PRINTSETTINGS* settings) override;

  COLORCARDDLGDATA m_data;

  QRadioButton* m_pToPrinter = nullptr;
  QRadioButton* m_pToFile = nullptr;
  QRadioButton* m_pToImage = nullptr;
  QComboBox* m_pPages = nullptr;

protected:
  // The page-count list, "All", and "Current Image" only for layers that
  // can take the card.
  void InitControls() override;
  const PRINTDLGPAGE& PageData() const override { return m_data; }
  void StoreSettings() override;
};

// The view's colour card dialog: TRUE when it ended with OK.
bool RunColorCardDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer, QWidget* parent);
