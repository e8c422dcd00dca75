// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/WaitDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/core/TextIds.h"
#include "manager/gui/NamedControl.h"

namespace vnt::manager {

// Shows a frameless, application-modal notice with a single Cancel button. The owner opens and
// closes it with SetShown; the button and Esc both end in reject, which is the only path that
// emits cancelled, so hiding it through SetShown(false) announces nothing.
WaitDialog::WaitDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("WaitDlg"));
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    setPalette(silver);
    auto* label = Named(new QLabel(tr("Trying to connect to the Server, please wait..."), this),
                        "WaitLbl", Tag::WaitLabel);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    auto* cancel = Named(new QPushButton(tr("&Cancel"), this), "WaitCancelBtn", Tag::CancelButton);
    cancel->setPalette(QPalette());
    connect(cancel, &QPushButton::clicked, this, &WaitDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(391);
}

void WaitDialog::SetShown(bool shown) {
    // Repeating the current state changes nothing, so a visible dialog is not moved back to the
    // centre.
    if (shown == isVisible()) return;
    if (!shown) {
        hide();
        return;
    }
    // The centring below uses rect(), so the size must be settled first. With the owner's centre
    // at (500, 400) and a dialog of 391 by 90, the corner goes to (305, 356).
    adjustSize();
    if (const QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    show();
    raise();
}

// Replaces QDialog::reject without calling it, so rejected() and finished() are not emitted. The
// dialog is hidden before the signal, so a slot already finds it closed.
void WaitDialog::reject() {
    hide();
    emit cancelled();
}

}  // namespace vnt::manager
