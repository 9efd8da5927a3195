/*
 * Shows three ready-made texts about one placed image in a modal dialog. RunBlockInfoCommand takes
 * the view's selected image, has the texts formatted in the current unit and hands them to the
 * dialog, which keeps no link to the image. The path alone is reworked, so that it can wrap.
 */
#include "jobs/gui/BlockInfoDlgs.h"

#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramState.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Image Block Information", "图像块信息", "影像區塊資訊"};
const DIALOGTEXT kPosition = {"Position:", "位置:", "位置:"};
const DIALOGTEXT kSize = {"Size:", "尺寸:", "尺寸:"};

QLabel* Static(QWidget* parent, int id, const std::string& text)
{
  auto* label = new QLabel(QString::fromStdString(text), parent);
  SetDlgItemID(label, id);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A path has no spaces to wrap at, so a long one would widen the dialog past
// the screen: a zero-width space after each separator, and inside a long run
// without one, lets it wrap there.
QString WrappablePath(const QString& path)
{
  // The count includes the character just added and restarts after each break. A run of 40 letters
  // therefore gets breaks after letters 16 and 32, and a separator at letter 10 would start the
  // count afresh.
  constexpr int kLongestRun = 16;
  QString out;
  int run = 0;
  for (QChar c : path)
  {
    out += c;
    ++run;
    if (c == QLatin1Char('/') || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
        run == kLongestRun)
    {
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

} // namespace

CBlockInfoDlg::CBlockInfoDlg(const JOBBLOCKINFO& info, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  m_pFile = Static(box, IDC_FILE, info.strInfo);
  // From here on the label's text is for display: it holds the added break characters and no
  // longer equals the path.
  m_pFile->setText(WrappablePath(m_pFile->text()));
  m_pFile->setWordWrap(true);
  m_pFile->setMinimumWidth(260);
  grid->addWidget(m_pFile, 0, 0, 1, 2);
  grid->addWidget(new QLabel(DialogText(kPosition), box), 1, 0);
  m_pPosition = Static(box, IDC_POSITION, info.strPosition);
  grid->addWidget(m_pPosition, 1, 1);
  grid->addWidget(new QLabel(DialogText(kSize), box), 2, 0);
  m_pSize = Static(box, IDC_SIZE, info.strSize);
  grid->addWidget(m_pSize, 2, 1);
  grid->setColumnStretch(1, 1);

  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void RunBlockInfoCommand(CPrintInterfaceView* view)
{
  const CPlacedImage* p = view->m_layout.m_pSelImage;
  const CProgramState* app = ProgramState();
  // The image and the program state are both needed, the latter for the unit.
  if (!p || !app)
    return;
  CBlockInfoDlg dialog(JobBlockInfo(*p, app->m_nUnits), view);
  RunModalDialog(&dialog);
}
