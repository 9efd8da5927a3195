#pragma once
// CGaussianBlurDlg (dialog 339 "Gaussian blur"): the radius slider (1..100,
// at 1 whenever the dialog opens), Preview (on), and a hidden edit with its
// "pixels" label that nothing reads. A left-button release anywhere in the
// dialog repaints the view, so the preview follows the slider once it is
// let go; OK blurs the layer and ends the tool, Cancel ends it.
#include "adjust/GaussianBlurTool.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

class CGaussianBlurDlg : public QDialog, public CToolPage
{
public:
  static constexpr UINT IDD = 339;
  explicit CGaussianBlurDlg(CGaussianBlurTool& tool);

  void OnOK();
  void reject() override;

  QSlider* m_pSlider = nullptr;    // 1138
  QCheckBox* m_pPreview = nullptr; // 1124
  QLineEdit* m_pPixels = nullptr;  // 1102, hidden
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CGaussianBlurTool& m_tool;
};
