#pragma once
// The colour readout on the status bar while a pick mode runs (or the magic
// wand or the seed fill is the tool): grey behind, the fore and back swatches
// in the fore/back pick, a box in the colour under the pointer with the
// stored palette index in it for 8-bit layers, and the readout text.
#include "platform/core/Types.h"

#include <QWidget>

#include <string>

struct COLORREADOUT
{
  std::string text;
  COLORREF colour = 0;
  int index = -1; // the stored index of an 8-bit layer; -1 none
  bool swatches = false;
  COLORREF fore = 0, back = 0;
};

class CColorReadout : public QWidget
{
public:
  explicit CColorReadout(QWidget* statusBar);
  // Shows the readout over the left end of the status bar; readoutWidth
  // grows to the text's width + 180 when that is larger.
  void Show(const COLORREADOUT& readout, int* readoutWidth);
  const COLORREADOUT& Readout() const { return m_readout; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  COLORREADOUT m_readout;
};

// The readout of a status bar, made there on first use.
CColorReadout* StatusColorReadout(QWidget* statusBar);
