// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/PortSearchDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/gui/NamedControl.h"

namespace vnt::manager {

// Puts a fixed caption and a number side by side above a Cancel button wired to reject(). The
// dialog runs no search itself: the owner calls ShowPort for each port and follows the dialog's
// result.
PortSearchDialog::PortSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SearchPortDlg"));
    setWindowTitle(tr("Please wait..."));
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(Named(new QLabel(tr("Trying to bind on port:"), this), "sStatLbl"));
    port_ = Named(new QLabel(this), "sCompLbl");
    line->addWidget(port_, 1);
    layout->addLayout(line);
    auto* cancel = Named(new QPushButton(tr("&Cancel"), this), "CancelBtn");
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(260);
}

// The label is empty until the first call; each call replaces the number shown before.
void PortSearchDialog::ShowPort(int port) {
    port_->setText(QString::number(port));
}

}  // namespace vnt::manager
