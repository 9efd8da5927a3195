#pragma once
// A started program with a new print job at 100 % whose images are imported
// from small files, and the modal dialogs of the view answered by the test:
// Answer<CDlg>(fill) hands the next modal dialog, which must be a CDlg, to
// fill, whose result (IDOK, IDCANCEL) ends it.
#include "jobs/JobLayout.h"
#include "platform/gui/ModalDialog.h"
#include "tests/shell/PrintViewFixture.h"

#include <QDialog>

#include <functional>
#include <string>

class PlacementDlgsTest : public PrintViewFixture
{
protected:
  void SetUp() override
  {
    PrintViewFixture::SetUp();
    if (HasFatalFailure())
      return;
    m_app->m_pActiveView = m_view;
  }

  CJobLayout& Layout() { return m_view->m_layout; }

  // An image of widthCm x heightCm (8-bit, 50 px per cm) at a free place,
  // selected.
  CPlacedImage* Import(const std::string& name, int widthCm, int heightCm)
  {
    const std::string path = ImageFile(name, widthCm * 50, heightCm * 50, 127);
    Layout().AddImageFile(path, TRUE);
    Layout().m_pSelGroup = nullptr;
    Layout().m_pSelImage = Layout().m_pImages;
    return Layout().m_pSelImage;
  }

  template <class D>
  void Answer(std::function<int(D*)> fill)
  {
    m_nDialogs = 0;
    SetModalDialogHook([this, fill](QDialog* dialog) {
      ++m_nDialogs;
      auto* d = dynamic_cast<D*>(dialog);
      EXPECT_TRUE(d) << "an unexpected dialog";
      const int result = d ? fill(d) : IDCANCEL;
      if (result == IDOK)
        dialog->accept();
      if (dialog->result() != QDialog::Accepted)
        dialog->reject();
      return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
  }

  int Steps() const { return m_view->m_layout.m_undo.m_nCount; }

  int m_nDialogs = 0;
};
