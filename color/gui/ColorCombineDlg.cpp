#include "color/gui/ColorCombineDlg.h"

#include "shell/ModalDialog.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const DIALOGTEXT kTitle = {"Color Combine", "颜色组合", "顏色組合"};
const char* const kInkNames[COMBINE_CHANNELS] = {"C", "M", "Y", "K", "B"};

} // namespace

CColorCombineDlg::CColorCombineDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pRows = new QListWidget(this);
  m_pRows->setMinimumWidth(320);
  auto* inks = new QGridLayout;
  for (int c = 0; c < COMBINE_CHANNELS; ++c)
  {
    m_pInk[c] = new QDoubleSpinBox(this);
    m_pInk[c]->setRange(0, 100);
    m_pInk[c]->setDecimals(2);
    inks->addWidget(new QLabel(QString::fromLatin1(kInkNames[c]), this), c, 0);
    inks->addWidget(m_pInk[c], c, 1);
    connect(m_pInk[c], &QDoubleSpinBox::editingFinished, this, [this] { StoreCombination(m_nCurrentRow); });
  }
  m_pCmyk = new QRadioButton(QStringLiteral("CMYK"), this);
  m_pCmykb = new QRadioButton(QStringLiteral("CMYKB"), this);
  m_pCmyk->setChecked(true);
  auto planes = [this] {
    m_nPlanes = m_pCmykb->isChecked() ? 1 : 0;
    m_pInk[4]->setEnabled(m_nPlanes == 1);
  };
  connect(m_pCmyk, &QRadioButton::toggled, this, planes);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  auto* side = new QVBoxLayout;
  side->addWidget(m_pCmyk);
  side->addWidget(m_pCmykb);
  side->addLayout(inks);
  side->addStretch();
  side->addWidget(ok);
  side->addWidget(cancel);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_pRows);
  layout->addLayout(side);
  connect(m_pRows, &QListWidget::currentRowChanged, this, [this](int row) { OnSelectRow(row); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CColorCombineDlg::OnInitDialog(const std::vector<CColorEntry>& list, const RGBQUAD* palette, int paletteSize,
                                    const std::string& imageName)
{
  m_list = list;
  m_pCmykb->setChecked(m_nPlanes == 1);
  m_pInk[4]->setEnabled(m_nPlanes == 1);
  QSignalBlocker block(m_pRows);
  m_pRows->clear();
  m_rowColors.clear();
  if (!m_list.empty() && !m_list.front().m_pszName.empty())
  {
    for (const CColorEntry& e : m_list)
    {
      m_pRows->addItem(QString::fromStdString(e.m_pszName) + QLatin1Char('\''));
      m_rowColors.push_back(RGB(0, 0, 0));
    }
  }
  else
  {
    const int rows = palette ? PaletteRowCount(palette, paletteSize) : 0;
    for (int i = 0; i < rows; ++i)
    {
      const RGBQUAD& c = palette[i];
      char text[64];
      std::snprintf(text, sizeof text, "~%d.%d.%d'", c.rgbRed, c.rgbGreen, c.rgbBlue);
      m_pRows->addItem(QString::fromStdString(imageName + text));
      m_rowColors.push_back(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    if (list.empty())
      m_list.assign(static_cast<size_t>(rows), CColorEntry{});
    for (size_t i = 0; i < m_list.size(); ++i)
      m_list[i].m_nIndex = static_cast<BYTE>(i);
  }
  m_nCurrentRow = 0;
  m_pRows->setCurrentRow(m_pRows->count() > 0 ? 0 : -1);
  ShowEntry(0);
}

void CColorCombineDlg::ShowEntry(int row)
{
  if (row < 0 || row >= static_cast<int>(m_list.size()))
    return;
  for (int c = 0; c < COMBINE_CHANNELS; ++c)
    m_pInk[c]->setValue(CombinationPercent(m_list[static_cast<size_t>(row)].m_aValues[static_cast<size_t>(c)]));
}

void CColorCombineDlg::StoreCombination(int row)
{
  const int inks = m_nPlanes == 1 ? 5 : 4;
  for (int c = 0; c < inks; ++c)
  {
    const double shown = RoundToTenth(m_pInk[c]->value());
    m_pInk[c]->setValue(shown);
    if (row >= 0 && row < static_cast<int>(m_list.size()))
      m_list[static_cast<size_t>(row)].m_aValues[static_cast<size_t>(c)] = CombinationByte(shown);
  }
}

void CColorCombineDlg::OnSelectRow(int row)
{
  StoreCombination(m_nCurrentRow);
  m_nCurrentRow = row;
  ShowEntry(row);
}

void CColorCombineDlg::accept()
{
  StoreCombination(m_nCurrentRow);
  QDialog::accept();
}

void CColorCombineDlg::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
  {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}
