// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/SearchDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/core/ServerSearch.h"
#include "manager/core/TextIds.h"
#include "manager/gui/NamedControl.h"

namespace vnt::manager {

// Turns the signals of a ServerSearch into one dialog result. Showing the dialog starts the
// search, Probing updates the label, and Found or NothingFound closes the dialog. Every way of
// closing passes through done(), because accept() and reject() call it too.
SearchDialog::SearchDialog(AdminConnection::TransportFactory transports, QWidget* parent)
    : QDialog(parent), search_(new ServerSearch(std::move(transports), this)) {
    setObjectName(QStringLiteral("SearchDlg"));
    setProperty("tag", Tag::SearchDialog);
    setWindowTitle(tr("Please wait..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(Named(new QLabel(tr("Searching for the Server on:"), this), "sStatLbl",
                          Tag::SearchingCaption));
    computer_ = Named(new QLabel(this), "sCompLbl");
    line->addWidget(computer_, 1);
    layout->addLayout(line);
    auto* cancel =
        Named(new QPushButton(tr("&Cancel"), this), "CancelBtn", Tag::SearchCancelButton);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search_, &ServerSearch::Probing, this, &SearchDialog::ShowProbing);
    connect(search_, &ServerSearch::Found, this, &SearchDialog::Found);
    connect(search_, &ServerSearch::NothingFound, this, [this] { done(kAbort); });
    setMinimumWidth(320);
}

// The search is a child object, deleted only by the base class destructor; cancelling here stops
// it while the dialog's own members still exist.
SearchDialog::~SearchDialog() {
    search_->Cancel();
}

void SearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Cleared before the start, so a second run that finds nothing does not leave the earlier
    // answer in FoundServer.
    foundServer_.clear();
    search_->Start();
}

void SearchDialog::done(int result) {
    // Ends the search first: nothing of it reaches the dialog once it is closed.
    search_->Cancel();
    QDialog::done(result);
}

void SearchDialog::ShowProbing(const QString& name, const QString& address) {
    computer_->setText(name + ':' + address);
    // The test is asked once for each computer tried, and an unset test counts as not connected.
    // reject() cancels the search from within its own signal.
    if (connected_ && connected_()) reject();
}

void SearchDialog::Found(const QString& server) {
    foundServer_ = server;
    accept();
}

}  // namespace vnt::manager
