// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/PasswordDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/core/TextIds.h"
#include "manager/gui/CaptionForm.h"
#include "manager/gui/NamedControl.h"

namespace vnt::manager {

// Builds three masked fields, a check box and the OK and Cancel buttons, and enables them by the
// password rules. Prepare must run before each showing: it stores the server's password, empties
// the fields and sets the box. From then on each change of a field runs UpdateButtons, which
// weighs the stored password against Entry. The dialog changes no password itself; after OK the
// caller reads Entry.
PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    Named(this, "PasswordDialog", Tag::PasswordDialog);
    setWindowTitle(tr("Set or change password"));

    QFormLayout* form = MakeCaptionForm();
    current_ = AddPasswordRow(*form, "CurPassEdit", "curPasLbl", tr("Current password:"),
                              Tag::CurrentPasswordCaption);
    // AddPasswordRow returns the field alone, so its label is fetched from the form. It is kept
    // because Prepare enables and disables this label together with its field.
    currentLabel_ = qobject_cast<QLabel*>(form->labelForField(current_));
    newPassword_ = AddPasswordRow(*form, "NewPassEdit", "newPasLbl", tr("New password:"),
                                  Tag::NewPasswordCaption);
    confirmation_ = AddPasswordRow(*form, "ConfirmEdit", "ConfLbl", tr("Confirmation:"),
                                   Tag::ConfirmPasswordCaption);

    typedByUser_ = Named(new QCheckBox(tr("Users must enter password manually"), this),
                         "ManualPassCheck", Tag::TypePasswordCheck);

    auto* buttons = Named(new QDialogButtonBox(this), "ButtonBox");
    ok_ =
        Named(buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole), "OKBtn", Tag::OkButton);
    ok_->setDefault(true);
    Named(buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole), "CancelBtn",
          Tag::CancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(typedByUser_);
    layout->addWidget(buttons);
    // Comes last because Prepare touches all the fields, the box and the OK button.
    Prepare(QString(), false);
}

QLineEdit* PasswordDialog::AddPasswordRow(QFormLayout& form, const char* editName,
                                          const char* labelName, const QString& caption, int tag) {
    auto* edit = Named(new QLineEdit(this), editName);
    edit->setEchoMode(QLineEdit::Password);
    // Room for about 24 average characters: at 7 pixels each the field is at least 168 pixels
    // wide.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 24);
    // UpdateButtons uses typedByUser_ and ok_, which are created after the rows, so no text may be
    // set in a field until the constructor has made them.
    connect(edit, &QLineEdit::textChanged, this, &PasswordDialog::UpdateButtons);
    auto* label = Named(new QLabel(caption, this), labelName, tag);
    form.addRow(label, edit);
    return edit;
}

void PasswordDialog::Prepare(const QString& password, bool typedByUser) {
    // Stored before the fields are emptied: clear() on a filled field emits textChanged, and
    // UpdateButtons then already has to compare with the new password.
    password_ = password;
    for (QLineEdit* edit : {current_, newPassword_, confirmation_}) edit->clear();
    typedByUser_->setChecked(typedByUser);
    const bool currentEnabled = CurrentPasswordEnabled(password);
    current_->setEnabled(currentEnabled);
    currentLabel_->setEnabled(currentEnabled);
    UpdateButtons();
}

PasswordEntry PasswordDialog::Entry() const {
    return {current_->text(), newPassword_->text(), confirmation_->text(),
            typedByUser_->isChecked()};
}

// Changes only whether the box can be clicked. Its tick stays, and Entry reports the tick even
// while the box is disabled.
void PasswordDialog::UpdateButtons() {
    const PasswordEntry entry = Entry();
    typedByUser_->setEnabled(TypedByUserEnabled(password_, entry));
    ok_->setEnabled(PasswordOkEnabled(password_, entry));
}

}  // namespace vnt::manager
