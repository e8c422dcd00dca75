// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small modal dialog behind a server search: it runs a ServerSearch from the moment it is
// shown and tells which computer ("name:address") is being tried. It closes with Accepted when
// a server was found (FoundServer: "." or the computer), with Rejected when the administrator
// cancels (Cancel, Esc, closing it) or the window got connected meanwhile, and with kAbort when
// nothing was found. The search belongs to the dialog and is cancelled before the dialog closes,
// so it never reports into a closed dialog. Main thread only.
#include <QDialog>
#include <functional>

#include "manager/core/AdminConnection.h"

class QLabel;

namespace vnt::manager {

class ServerSearch;

class SearchDialog : public QDialog {
    Q_OBJECT
  public:
    // The result when the search ended without a server.
    static constexpr int kAbort = 3;

    explicit SearchDialog(AdminConnection::TransportFactory transports, QWidget* parent = nullptr);
    ~SearchDialog() override;

    // Makes the search end with Cancel when it answers true while a computer is tried.
    void SetConnectedTest(std::function<bool()> connected) { connected_ = std::move(connected); }
    ServerSearch& Search() { return *search_; }
    QString FoundServer() const { return foundServer_; }

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowProbing(const QString& name, const QString& address);
    void Found(const QString& server);

    ServerSearch* search_ = nullptr;
    QLabel* computer_ = nullptr;
    std::function<bool()> connected_;
    QString foundServer_;
};

}  // namespace vnt::manager
