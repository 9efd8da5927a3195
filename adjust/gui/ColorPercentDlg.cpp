/*
 * Counts how often each palette index occurs in a layer and lists the shares as text.
 * CountPaletteIndices tallies the pixels, ColorPercentLines turns the tallies into sorted lines,
 * and the dialog displays them. The constructor only builds the controls, so OnInitDialog has to
 * fill the list before the modal loop starts.
 */
#include "adjust/gui/ColorPercentDlg.h"

#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace
{

const DIALOGTEXT kTitle = {"Color Percentage", "颜色百分比", "顏色百分比"};
constexpr int IDS_COLOR_PERCENT = 3; // "Color %3d  :  %7.2lf"

// The loaded format must take an int and then a double, in that order, to match the arguments.
std::string Line(int index, double percent)
{
  const std::string format = LoadString(IDS_COLOR_PERCENT);
  char buf[256];
  CLocaleSnprintf(buf, sizeof buf, format.c_str(), index, percent);
  return buf;
}

} // namespace

// Reads one byte per pixel, so the layer must be 8-bit; ColorPercentLines checks that before
// calling.
std::vector<std::int64_t> CountPaletteIndices(CTiledImage* layer)
{
  std::vector<std::int64_t> count(256, 0);
  const int w = layer->m_nWidth;
  auto row = std::make_unique<BYTE[]>(static_cast<std::size_t>(w) + 16);
  // Four tables side by side, so that runs of one index do not wait on the
  // same counter.
  std::vector<std::array<std::int64_t, 256>> part(4, std::array<std::int64_t, 256>{});
  for (int y = 0; y < layer->m_nHeight; ++y)
  {
    layer->GetRow(0, y, w, row.get(), 0xFFFFFFFF);
    const BYTE* p = row.get();
    int x = 0;
    // Pixels left over after the groups of four go to table 0: at width 10, pixels 8 and 9.
    for (; x + 4 <= w; x += 4)
    {
      ++part[0][p[x]];
      ++part[1][p[x + 1]];
      ++part[2][p[x + 2]];
      ++part[3][p[x + 3]];
    }
    for (; x < w; ++x)
      ++part[0][p[x]];
  }
  for (int i = 0; i < 256; ++i)
    count[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
  return count;
}

std::vector<std::string> ColorPercentLines(CTiledImage* layer)
{
  std::vector<std::string> lines;
  if (!layer || layer->m_nBits != 8 || (layer->m_nSepType != 1 && layer->m_nSepType != 2))
    return lines;
  const std::vector<std::int64_t> count = CountPaletteIndices(layer);
  // The cast comes before the product, so a large layer cannot overflow int.
  const double total = static_cast<double>(layer->m_nWidth) * layer->m_nHeight;
  if (layer->m_nSepType == 1)
  {
    // Of 1,000,000 pixels, 100 give 0.01 and are listed; 40 give 0.004, which would print as 0.00,
    // and are dropped.
    for (int i = 0; i < 256; ++i)
      if (const double p = count[i] / total * 100; p > 0.005)
        lines.push_back(Line(i, p));
  }
  else
  {
    // Index 255 is left out of the ink but stays in the total: 250 ink pixels of 1000 give 25.
    std::int64_t ink = 0;
    for (int i = 0; i < 255; ++i)
      ink += count[i];
    lines.push_back(Line(-1, ink / total * 100));
  }
  // The index is padded to three places, and a space sorts before a digit, so text order is also
  // numeric order.
  std::sort(lines.begin(), lines.end());
  return lines;
}

CColorPercentDlg::CColorPercentDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pList = new QListWidget(this);
  m_pList->setObjectName(QString::number(IDC_LIST));
  m_pList->setSelectionMode(QAbstractItemView::NoSelection);
  m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pList->setMinimumSize(230, 200);
  // The padded columns line up only in a fixed-width font.
  QFont mono = m_pList->font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily("Liberation Mono");
  m_pList->setFont(mono);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pList);
  top->addLayout(buttons);
}

void CColorPercentDlg::OnInitDialog(CTiledImage* layer)
{
  m_pList->clear();
  std::vector<std::string> lines;
  if (!RunCommand([&] { lines = ColorPercentLines(layer); }))
    return;
  for (const std::string& line : lines)
    m_pList->addItem(QString::fromStdString(line));
}

// A null layer still opens the dialog, with an empty list.
void RunColorPercentCommand(CTiledImage* layer, QWidget* parent)
{
  CColorPercentDlg dlg(parent);
  dlg.OnInitDialog(layer);
  RunModalDialog(&dlg);
}
