// COstrelView: printing a design, the colour card and the test card on a
// desktop printer through Qt's printer and print preview. The layout is
// DesignPrint.cpp and ColorCard.cpp; this file sends it to the printer.
#include "design/OstrelView.h"

#include "adjust/ColorCode.h"
#include "color/TestCard.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/gui/ErrorBoxes.h"
#include "design/ColorCardDialog.h"
#include "design/MyPrintDialog.h"
#include "design/ColorCard.h"
#include "design/OstrelDoc.h"
#include "design/ViewCompose.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// The view's own dialogs: the colour card's for the colour card, the
// design print dialog for everything else.
bool RunViewPrintDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer)
{
  QWidget* parent = QApplication::activeWindow();
  if (settings.m_nPrintMode == PRINT_COLOR_CARD)
    return RunColorCardDialog(settings, active, printer, parent);
  return RunDesignPrintDialog(settings, active, printer, parent);
}

PrintSettingsDialog g_settingsDialog = RunViewPrintDialog;

QFont PrintFont(const char* family, int pixelHeight, bool heavy = false)
{
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(std::max(pixelHeight, 1));
  if (heavy)
    f.setWeight(QFont::Black);
  return f;
}

void DrawFootnote(QPainter& p, const QRect& box, const std::string& text, int height)
{
  if (text.empty() || box.isEmpty())
    return;
  p.fillRect(box, Qt::white);
  p.setFont(PrintFont("Liberation Sans", height));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, QString::fromStdString(text));
}

// Converts rendered rows (bottom-up layout does not apply: one row each) of
// bits per pixel into a line of image.
void RowToImage(const BYTE* row, int width, int bits, QImage* image, int line)
{
  uchar* dst = image->scanLine(line);
  if (bits == 24)
    for (int x = 0; x < width; ++x)
    {
      dst[3 * x] = row[3 * x + 2];
      dst[3 * x + 1] = row[3 * x + 1];
      dst[3 * x + 2] = row[3 * x];
    }
  else
    std::memcpy(dst, row, static_cast<size_t>(bits == 8 ? width : (width + 7) / 8));
}

} // namespace

PrintSettingsDialog SetPrintSettingsDialog(PrintSettingsDialog dialog)
{
  PrintSettingsDialog old = g_settingsDialog;
  g_settingsDialog = dialog ? dialog : RunViewPrintDialog;
  return old;
}

// Cell after cell along the strip's lines: swatch, index range and
// percentage on one line, the colour's components below them.
void DrawColorLabels(QPainter& p, const LABELSTRIP& strip, const std::vector<COLORLABEL>& labels)
{
  const int n = std::min(strip.n, static_cast<int>(labels.size()));
  if (n <= 0)
    return;
  p.setFont(PrintFont("Liberation Sans", ColorLabelCell(strip, 0).fontHeight));
  p.setPen(Qt::black);
  auto rect = [](const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); };
  for (int i = 0; i < n; ++i)
  {
    const COLORLABEL& label = labels[static_cast<size_t>(i)];
    const COLORLABELCELL cell = ColorLabelCell(strip, i);
    const COLORLABELTEXTS texts = ColorLabelTexts(label);
    p.fillRect(rect(cell.swatch), QColor(label.color.rgbRed, label.color.rgbGreen, label.color.rgbBlue));
    p.drawText(rect(cell.index), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(texts.strIndex));
    p.drawText(rect(cell.percent), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(texts.strPercent));
    p.drawText(rect(cell.rgb), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(texts.strRgb));
  }
}

PRINTDEVICE PrintDeviceOf(QPrinter* printer)
{
  return {printer->width(), printer->height(), printer->logicalDpiX(), printer->logicalDpiY()};
}

void COstrelView::PreparePrintSettings(int mode)
{
  PRINTSETTINGS& s = m_printSettings;
  s.m_nPrintMode = mode;
  if (mode == PRINT_TEST_CARD)
    return;
  if (mode == PRINT_COLOR_CARD)
  {
    s.m_nRangeButton = 1056;
    s.m_nFromPage = 1;
    s.m_nToPage = 21;
    s.m_nMaxPage = 21;
    s.m_dLeft = s.m_dRight = s.m_dTop = s.m_dBottom = 0.1;
    s.m_nPageWidth = s.m_nPageHeight = s.m_nPageDpiX = s.m_nPageDpiY = -1;
    s.m_nOutput = 0;
  }
  else
    ResetDesignPrintSettings(s);
  const std::time_t now = std::time(nullptr);
  const char* when = std::ctime(&now);
  COstrelDoc* doc = GetDocument();
  s.m_strFootnote = BuildFootnote(GetProfileString("COMPANY", "NAME", "Orvo"), mode,
                                  doc ? doc->GetTitle() : std::string(), when ? when : "");
  if (mode != PRINT_COLOR_CARD)
    s.m_nColorLabels = InitialColorLabelCount(static_cast<int>(m_visibleLayers.size()), GetActiveLayer());
}

BOOL COstrelView::CanPrint() const
{
  COstrelDoc* doc = GetDocument();
  return doc && doc->m_nLayerCount > 0 && doc->GetActiveLayer() && !m_visibleLayers.empty();
}

void COstrelView::StartPrint(int mode, bool preview)
{
  PreparePrintSettings(mode);
  if (mode != PRINT_TEST_CARD && !CanPrint())
    return;
  QPrinter printer(QPrinter::HighResolution);
  if (mode == PRINT_TEST_CARD)
  {
    // The test card has no settings: the printer's own dialog chooses.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
      PrintPages(&printer);
    return;
  }
  // The view's dialog is the print dialog: it chooses the printer too.
  if (!g_settingsDialog(m_printSettings, GetActiveLayer(), &printer))
    return;
  if (mode == PRINT_COLOR_CARD && m_printSettings.m_nOutput == CARDOUT_IMAGE)
  {
    // The page goes into the active layer instead of a printer.
    RunCommand([this] { DrawColorCardIntoLayer(GetActiveLayer(), m_printSettings); });
    Invalidate(TRUE);
    return;
  }
  const bool unnamedPdf =
    !preview && printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
  if (m_printSettings.m_nOutput == CARDOUT_FILE || unnamedPdf)
  {
    // Printing to a file (or to the PDF writer that stands in for a missing
    // printer): the pages become a PDF file of the user's naming.
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
      return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
  }
  if (preview)
  {
    QPrintPreviewDialog dialog(&printer, this);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* p) { PrintPages(p); });
    dialog.exec();
    return;
  }
  PrintPages(&printer);
}

void COstrelView::OnFilePrint()
{
  StartPrint(PRINT_DESIGN, false);
}

void COstrelView::OnFilePrintPreview()
{
  StartPrint(PRINT_PREVIEW, true);
}

// The colour card always opens in the preview.
void COstrelView::OnColorCard()
{
  StartPrint(PRINT_COLOR_CARD, true);
}

void COstrelView::OnPrintTestCard()
{
  StartPrint(PRINT_TEST_CARD, false);
}

BOOL COstrelView::PrintPages(QPrinter* printer)
{
  const PRINTSETTINGS& s = m_printSettings;
  const PRINTDEVICE dev = PrintDeviceOf(printer);
  if (dev.X <= 0 || dev.Y <= 0 || dev.dpx <= 0 || dev.dpy <= 0)
    return FALSE;
  if (s.m_nPrintMode != PRINT_TEST_CARD && !CanPrint())
    return FALSE;
  int first = 1, last = 1, maxPage = 1;
  if (s.m_nPrintMode != PRINT_TEST_CARD)
  {
    // The dialog chose the range on its page; a preview may have changed
    // the paper since, so a design's pages are counted on this one.
    maxPage = s.m_nPrintMode == PRINT_COLOR_CARD
                ? std::max(s.m_nMaxPage, 1)
                : std::max(DesignPageCount(dev, s, GetActiveLayer(), std::max(s.m_nColorLabels, 0)), 1);
    last = maxPage;
    if (s.m_nRangeButton == IDC_RANGE_PAGES)
    {
      first = std::clamp(s.m_nFromPage, 1, maxPage);
      last = std::clamp(s.m_nToPage, first, maxPage);
    }
  }
  QPainter painter;
  if (!painter.begin(printer))
    return FALSE;
  const std::string printerName = printer->printerName().toStdString();
  for (int page = first; page <= last; ++page)
  {
    if (page > first)
      printer->newPage();
    // A page that fails shows its box and stays empty; later pages still
    // print.
    RunCommand([&] {
      if (s.m_nPrintMode == PRINT_TEST_CARD)
        PrintTestCardPage(painter, dev);
      else if (s.m_nPrintMode == PRINT_COLOR_CARD)
        PrintColorCardPage(painter, dev, page, printerName);
      else
        PrintDesignPage(painter, dev, page, maxPage, printerName);
    });
  }
  painter.end();
  return TRUE;
}

void COstrelView::PrintDesignPage(QPainter& painter, const PRINTDEVICE& dev, int page, int maxPage,
                                  const std::string& printerName)
{
  COstrelDoc* doc = GetDocument();
  CTiledImage* active = GetActiveLayer();
  const PRINTSETTINGS& s = m_printSettings;
  const DESIGNPAGE pg = ComputeDesignPage(dev, s, active, page, std::max(s.m_nColorLabels, 0));
  if (pg.bValid && pg.labels.bShown)
    DrawColorLabels(painter, pg.labels, BuildColorLabels(active));
  if (pg.bValid)
  {
    PRINTROWS rows;
    rows.layers = &doc->m_aLayers;
    rows.visible.assign(m_visibleLayers.begin(), m_visibleLayers.end());
    rows.nActive = doc->GetActiveLayerIndex();
    rows.nLayerMode = doc->m_nLayerMode;
    RGBQUAD colors[256] = {};
    const int bits = PrintRowBits(rows, colors);
    std::vector<BYTE> row(static_cast<size_t>(DibStride(pg.W, bits)));
    const QImage::Format format =
      bits == 24 ? QImage::Format_RGB888 : bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono;
    QList<QRgb> table;
    if (bits != 24)
      for (int i = 0; i < (bits == 8 ? 256 : 2); ++i)
        table.append(qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue));
    // Rows go to the printer in bands, each drawn 1:1.
    constexpr int kBand = 256;
    for (int r0 = 0; r0 < pg.H; r0 += kBand)
    {
      const int n = std::min(kBand, pg.H - r0);
      QImage band(pg.W, n, format);
      if (bits != 24)
        band.setColorTable(table);
      for (int i = 0; i < n; ++i)
      {
        if (!RenderPrintRow(rows, pg, bits, colors, r0 + i, row.data()))
          return; // a layer that cannot render ends the page
        RowToImage(row.data(), pg.W, bits, &band, i);
      }
      painter.drawImage(pg.L, pg.T + r0, band);
    }
  }
  if (pg.F > 0)
    DrawFootnote(painter, QRect(pg.L, dev.Y - pg.F - pg.B, dev.X - pg.R - pg.L, pg.F),
                 ExpandFootnote(s.m_strFootnote, page, maxPage, printerName), pg.F);
}

void COstrelView::PrintTestCardPage(QPainter& painter, const PRINTDEVICE& dev)
{
  // The printed card is the one the scan analysis expects: the layout and
  // patch order of the card drawn into a layer. Each row of patches goes to
  // the printer as one bitmap, white between the patches, drawn unscaled.
  const TESTCARDLAYOUT t = ComputeTestCardLayout(dev.X, dev.Y, dev.dpx, dev.dpy);
  if (!t.Fits())
    return;
  const auto& positions = TestCardPositions();
  // Lossless: a printer that takes images compressed (the PDF writer) must
  // not blur the patch edges or shift their colours.
  painter.save();
  painter.setRenderHint(QPainter::LosslessImageRendering);
  QImage row(TESTCARD_COLUMNS * t.px - t.gx, t.py - t.gy, QImage::Format_RGB888);
  for (int k = 0; k < TESTCARD_ROWS; ++k)
  {
    row.fill(Qt::white);
    for (int col = 0; col < TESTCARD_COLUMNS; ++col)
    {
      const RGBQUAD& q = positions[static_cast<size_t>(k) * TESTCARD_COLUMNS + col];
      for (int y = 0; y < row.height(); ++y)
      {
        uchar* p = row.scanLine(y) + static_cast<size_t>(col) * t.px * 3;
        for (int x = 0; x < t.px - t.gx; ++x, p += 3)
        {
          p[0] = q.rgbRed;
          p[1] = q.rgbGreen;
          p[2] = q.rgbBlue;
        }
      }
    }
    painter.drawImage(QPoint(t.x0, t.PatchTop(k)), row);
  }
  painter.restore();
}

void COstrelView::PrintColorCardPage(QPainter& painter, const PRINTDEVICE& dev, int page,
                                     const std::string& printerName)
{
  const PRINTSETTINGS& s = m_printSettings;
  const COLORCARDCODES codes = ColorCardCodes(page, s.m_nMaxPage);
  const COLORCARDGEOMETRY g = ComputeColorCardGeometry(dev, s, codes.bLastPage);
  BYTE bgr[3] = {255, 255, 255};
  painter.setPen(Qt::black);
  painter.setFont(PrintFont("Liberation Sans", 2 * g.h / 3));
  for (int k = 0; k < codes.nRows; ++k)
    for (int j = 0; j < 9; ++j)
    {
      const std::string& code = codes.rows[static_cast<size_t>(k)][static_cast<size_t>(j)];
      if (code.empty())
        continue;
      ColorCodeToRgb(code.c_str(), bgr);
      const int x = g.Lp + j * g.c, y = g.Tp + g.r * k;
      painter.fillRect(x, y, g.s, g.h, QColor(bgr[2], bgr[1], bgr[0]));
      painter.drawText(QRect(x, y + g.h, g.s, g.r - g.h), Qt::AlignHCenter | Qt::AlignTop,
                       QString::fromStdString(code));
    }
  painter.setFont(PrintFont("Liberation Serif", 3 * g.r / 2, true));
  painter.drawText(QPoint(g.Lp + 2 * g.c, g.Tp + 3 * g.r / 2), QStringLiteral("COLOR"));
  painter.setFont(PrintFont("Liberation Serif", 2 * g.r / 3));
  painter.drawText(QPoint(g.Lp + 5 * g.c, g.Tp + g.r / 3 + 2 * g.r / 3), QString::fromStdString(codes.strTitle));
  if (g.Fh > 0)
    DrawFootnote(painter, QRect(g.Lp, dev.Y - g.Fh - g.B, dev.X - g.R - g.Lp, g.Fh),
                 ExpandFootnote(s.m_strFootnote, page, s.m_nMaxPage, printerName), g.Fh);
}
