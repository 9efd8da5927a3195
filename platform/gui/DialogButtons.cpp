/*
 * Builds the OK and Cancel pair in two shapes whose clicks end in the dialog's accept and reject,
 * and cuts the connections from a dialog's descendants to it, these included, for teardown.
 */
#include "platform/gui/DialogButtons.h"

#include "platform/core/Types.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* MakeOkCancelColumn(QDialog* dialog, int okId)
{
  auto* ok = new QPushButton(DialogText(kDialogOk), dialog);
  SetDlgItemID(ok, okId);
  ok->setDefault(true);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), dialog);
  SetDlgItemID(cancel, IDCANCEL);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The layout has no parent yet, so the caller must add it to one of the dialog's layouts.
  auto* column = new QVBoxLayout;
  column->addWidget(ok);
  column->addWidget(cancel);
  column->addStretch(1);
  return column;
}

QDialogButtonBox* MakeOkCancelRow(QDialog* dialog)
{
  auto* buttons = new QDialogButtonBox(dialog);
  // These ids are object names, not the property SetDlgItemID sets, so GetDlgItem does not find
  // the buttons by them.
  buttons->addButton(DialogText(kDialogOk), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
  buttons->addButton(DialogText(kDialogCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

void DisconnectControls(QDialog* dialog)
{
  // The search takes in nested descendants. Only connections with the dialog as receiver go; those
  // between controls stay.
  for (QObject* control : dialog->findChildren<QObject*>())
    QObject::disconnect(control, nullptr, dialog, nullptr);
}
