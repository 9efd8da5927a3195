#pragma once
// CDC: GDI-style drawing on a QImage (Format_RGB32), with the raster
// operations rubber-band feedback needs. Drawing again with R2_XORPEN or
// R2_NOT restores what was there, exactly as on a screen device context.
//
// Coordinates are logical: device = logical + viewport origin. Thin lines
// (width 0 or 1) are drawn pixel by pixel with the usual rules: the last point
// of a line is not drawn, styled pens keep their pattern across the segments of
// one polyline. Rectangle and Ellipse take the bounding box with exclusive
// right and bottom edges; the pen draws the outline inside it, the brush fills
// the interior. Wide pens, polygons and ellipses are rasterised without
// antialiasing into a coverage mask that the raster operation then applies.
//
// DIBs: 1-, 4-, 8-, 24- and 32-bit device-independent bitmaps, rows padded to 4
// bytes, bottom-up when biHeight > 0 (source coordinates then count from the
// lower-left corner) and top-down when biHeight < 0. The colour table follows
// the header (biSize bytes from its start); 1- to 8-bit images use
// biClrUsed entries, or 2^bits when it is 0.
#include "platform/core/Types.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;
constexpr int BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Binary raster operations (pen P with destination D).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations (brush pattern P, source S, destination D).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes, DIB colour use, stretch modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

class CPen
{
public:
  CPen() = default;
  CPen(int nStyle, int nWidth, COLORREF crColor) { CreatePen(nStyle, nWidth, crColor); }
  BOOL CreatePen(int nStyle, int nWidth, COLORREF crColor);
  void DeleteObject() { *this = CPen(); }

  int m_nStyle = PS_SOLID;
  int m_nWidth = 1;
  COLORREF m_crColor = 0;
};

class CBrush
{
public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  CBrush(int nHatch, COLORREF crColor) { CreateHatchBrush(nHatch, crColor); }
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nHatch, COLORREF crColor);
  void DeleteObject() { *this = CBrush(); }

  int m_nStyle = BS_SOLID;
  int m_nHatch = 0;
  COLORREF m_crColor = 0xFFFFFF;
};

class CFont
{
public:
  // Height in pixels (negative: character height, as the system's fonts
  // take it), weight 400 normal / 700 bold.
  BOOL CreateFont(int nHeight, int nWeight, BOOL bItalic, const char* face);
  BOOL CreatePointFont(int nPointSize10, const char* face);
  void DeleteObject() { m_font = QFont(); }

  QFont m_font;
};

// A bitmap a memory device context draws into.
class CBitmap
{
public:
  BOOL CreateBitmap(int width, int height);
  BOOL CreateCompatibleBitmap(class CDC* pDC, int width, int height) { return CreateBitmap(width, height); }
  void DeleteObject() { m_image = QImage(); }
  SIZE GetSize() const { return {m_image.width(), m_image.height()}; }

  QImage m_image;
};

class CDC
{
public:
  // A memory device context with a 1 x 1 bitmap until one is selected.
  CDC();
  // Draws into image, which must outlive the device context.
  explicit CDC(QImage* image);
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  BOOL CreateCompatibleDC(CDC*) { return TRUE; }
  void Attach(QImage* image);
  QImage* GetImage() { return m_pImage; }

  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  CFont* SelectObject(CFont* pFont);
  CBitmap* SelectObject(CBitmap* pBitmap);
  // Selects a stock pen or brush; returns the previous object of that kind
  // as an opaque pointer for SelectObject.
  void* SelectStockObject(int nIndex);
  void RestoreObject(void* previous);
  CPen* GetCurrentPen() { return m_pPen; }
  CBrush* GetCurrentBrush() { return m_pBrush; }

  int SetROP2(int nDrawMode);
  int GetROP2() const { return m_nRop2; }
  COLORREF SetTextColor(COLORREF cr);
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const { return m_crBk; }
  int SetBkMode(int nMode);
  int SetStretchBltMode(int nMode);

  POINT SetViewportOrg(int x, int y);
  POINT GetViewportOrg() const { return m_ptOrg; }
  // Drawing is limited to this rectangle (logical coordinates) and the image.
  void IntersectClipRect(int l, int t, int r, int b);
  void SelectClipRect(const RECT* pRect); // nullptr: no clip but the image
  // The drawable rectangle in logical coordinates (the clip within the
  // image): 1 when it is empty, else 2.
  int GetClipBox(RECT* rc) const;

  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  POINT GetCurrentPosition() const { return m_ptCur; }
  BOOL Polyline(const POINT* pts, int count);
  // nCount polylines, counts[i] points each, one after another in pts; each
  // drawn as Polyline draws it.
  BOOL PolyPolyline(const POINT* pts, const DWORD* counts, int nCount);
  BOOL Polygon(const POINT* pts, int count);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Ellipse(int l, int t, int r, int b);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF cr);
  void FillRect(const RECT* rc, CBrush* pBrush);
  void FrameRect(const RECT* rc, CBrush* pBrush);
  void InvertRect(const RECT* rc);
  COLORREF SetPixel(int x, int y, COLORREF cr);
  COLORREF GetPixel(int x, int y) const;

  BOOL BitBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, DWORD rop);
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
  BOOL StretchBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
  // Returns the number of scan lines copied, 0 for a header it cannot draw.
  int StretchDIBits(int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                    const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
  // bits holds cLines scan lines starting at DIB scan line uStartScan
  // (counted from the bottom of a bottom-up DIB).
  int SetDIBitsToDevice(int xDst, int yDst, DWORD w, DWORD h, int xSrc, int ySrc, UINT uStartScan,
                        UINT cLines, const void* bits, const BITMAPINFO* bmi, UINT usage);

  BOOL TextOut(int x, int y, const std::string& text);
  int DrawText(const std::string& text, RECT* rc, UINT format);
  SIZE GetTextExtent(const std::string& text) const;
  int GetTextHeight() const;

  // The device rectangle changed since the last call (views repaint it).
  QRect TakeDirtyRect();

  static QRgb ToRgb(COLORREF cr) { return 0xFF000000u | (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr); }
  static COLORREF ToColorRef(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }
  // The result of binary raster operation rop for pen p on destination d.
  static DWORD Rop2(int rop, DWORD p, DWORD d);
  // The result of ternary raster operation rop (bits 16-23 of the code).
  static DWORD Rop3(DWORD rop, DWORD p, DWORD s, DWORD d);

private:
  QRect ClipDevice() const; // device clip rectangle within the image
  void Plot(int dx, int dy, COLORREF cr, int rop); // device coordinates
  void PlotSpan(int dy, int dx0, int dx1, COLORREF cr, int rop); // [dx0, dx1)
  void ThinLine(int x0, int y0, int x1, int y1); // logical, last point excluded
  void FillMask(const QImage& mask, QPoint origin, COLORREF cr, int rop, const CBrush* pattern);
  void FillPath(const class QPainterPath& path, const CBrush* brush);
  void StrokePath(const class QPainterPath& path);
  bool PenVisible() const { return m_pPen && m_pPen->m_nStyle != PS_NULL && m_nRop2 != R2_NOP; }
  bool BrushVisible() const { return m_pBrush && m_pBrush->m_nStyle != BS_NULL && m_nRop2 != R2_NOP; }
  bool PatternBit(const CBrush* brush, int dx, int dy) const;
  void Dirty(const QRect& r);

  QImage* m_pImage = nullptr;
  QImage m_defaultImage;
  CBitmap* m_pBitmap = nullptr;
  CPen* m_pPen;
  CBrush* m_pBrush;
  CFont* m_pFont = nullptr;
  int m_nRop2 = R2_COPYPEN;
  COLORREF m_crText = 0;
  COLORREF m_crBk = 0xFFFFFF;
  int m_nBkMode = OPAQUE;
  int m_nStretchMode = BLACKONWHITE;
  POINT m_ptOrg = {0, 0};
  POINT m_ptCur = {0, 0};
  bool m_bClip = false;
  QRect m_rcClip; // device coordinates
  int m_nStylePos = 0; // position in a styled pen's pattern
  QRect m_rcDirty;
};
