#pragma once
// A new print job in the offscreen program for the layout dialogs' tests: the
// view at 800 x 600 and 100 %, images with display pictures of their own, a
// selection, the program's unit, and the job text for undo checks.
#include "platform/gui/CmdTarget.h"
#include "platform/gui/ModalDialog.h"
#include "tests/shell/PrintViewFixture.h"

#include <QDialog>

#include <functional>
#include <memory>

class LayoutDlgFixture : public PrintViewFixture
{
protected:
  void SetUp() override
  {
    PrintViewFixture::SetUp();
    if (HasFatalFailure())
      return;
    m_app->m_nUnits = 2; // cm
  }
  CJobLayout& Layout() const { return m_view->m_layout; }
  std::string Text() const { return Layout().FormatJobFile(); }

  // A width x height cm image at x, y whose display picture is pw x ph
  // pixels of an 8-bit grey ramp across and a dark bar at the left.
  CPlacedImage* At(double x, double y, double width, double height, int pw = 40, int ph = 20)
  {
    auto* p = new CPlacedImage;
    p->m_pszFileName = std::make_shared<std::string>("/pictures/flower.bmp");
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(pw, ph, 8, 4, 0, 0);
    for (int i = 0; i < 256; ++i)
      image->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i / 2), static_cast<BYTE>(i / 3), 0};
    std::vector<BYTE> row(static_cast<std::size_t>(pw));
    for (int r = 0; r < ph; ++r)
    {
      for (int c = 0; c < pw; ++c)
        row[static_cast<std::size_t>(c)] = static_cast<BYTE>(c < pw / 8 ? 0 : (c * 255 / pw + r * 3) & 0xFF);
      image->WriteRow(row.data(), r);
    }
    p->m_pImage = image;
    p->m_dResolution = 254;
    p->m_nImageRight = p->m_nSrcRight = pw - 1;
    p->m_nImageBottom = p->m_nSrcBottom = ph - 1;
    p->m_dX = x;
    p->m_dY = y;
    p->m_dWidth = p->m_dBaseWidth = width;
    p->m_dHeight = p->m_dBaseHeight = height;
    Layout().UpdateViewRect(p);
    Layout().PushImage(p);
    return p;
  }
  void Select(CPlacedImage* p)
  {
    Layout().m_aSelBlocks.clear();
    Layout().m_pSelImage = p && p->m_nGroup <= 0 ? p : nullptr;
    Layout().m_pSelGroup = p && p->m_nGroup > 0 ? p : nullptr;
  }
  // Runs the command with fill seeing the dialog; it ends with accept() or
  // reject(). Returns whether the command ran.
  template <class Dlg>
  bool RunWith(UINT id, std::function<void(Dlg*)> fill)
  {
    int seen = 0;
    const ModalDialogHook old = SetModalDialogHook([&](QDialog* dialog) {
      auto* d = dynamic_cast<Dlg*>(dialog);
      EXPECT_TRUE(d) << id;
      ++seen;
      if (d)
        fill(d);
      return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    const bool ran = SendCommand(m_view, id);
    SetModalDialogHook(old);
    EXPECT_EQ(seen, ran ? 1 : 0) << id;
    return ran && seen == 1;
  }
  bool Enabled(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(m_view, TRUE);
    return ui.m_bEnabled != FALSE;
  }
};
