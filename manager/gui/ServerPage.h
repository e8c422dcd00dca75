// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Server page: where the server is and the connection to it, the server's TCP and UDP
// ports and client password (edited here, sent by the window's Update), and the proxy of the
// update check. Edits go into the session's state and are announced by edited(); the window
// then recomputes its controls and calls the setters below. Main thread only.
#include <QWidget>
#include <functional>

#include "manager/core/ManagerState.h"
#include "manager/core/ProxySettings.h"
#include "manager/core/StatusLine.h"

class LanguageModule;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vnt::manager {

class ManagerSession;
class ProxyGroup;
class StdSpinEdit;
class UserPrompts;

class ServerPage : public QWidget {
    Q_OBJECT
  public:
    ServerPage(ManagerSession& session, UserPrompts& prompts, const LanguageModule& language,
               ProxySettings& proxy, QWidget* parent = nullptr);

    QString ServerLocationText() const;
    // Fills the location field (from the settings or a search); announces no edit.
    void SetServerLocationText(const QString& location);
    void ShowConnection(const StatusLine& connection, const StatusLine& tcp);
    // The network group with the port fields and the password button works only while
    // connected.
    void SetConnected(bool connected);
    void SetConnectEnabled(bool on);
    void SetAutoSearchEnabled(bool on);
    void SetPasswordButtonText(const QString& text);
    // The port fields from the state's edited settings; announces no edit.
    void ShowEditedSettings();
    // The proxy fields from the proxy settings (after loading them).
    void ShowProxy();
    // Translates the password dialog before it is shown; without one it shows its own texts.
    void SetDialogTranslator(std::function<void(QWidget&)> translate);

  signals:
    void edited();
    void autoSearchRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QGroupBox* MakeServerGroup();
    QGroupBox* MakeNetworkGroup();
    // A port field that writes its value into the edited setting.
    StdSpinEdit* MakePortEdit(const char* name, int EditedSettings::*port);
    void Connect();
    void LeaveLocation();
    void WarnAboutLowPort();
    void ChangePassword();

    ManagerSession& session_;
    UserPrompts& prompts_;
    std::function<void(QWidget&)> translate_;
    QLineEdit* location_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* autoSearch_ = nullptr;
    QLabel* connectionStatus_ = nullptr;
    QGroupBox* network_ = nullptr;
    StdSpinEdit* tcpPort_ = nullptr;
    StdSpinEdit* udpPort_ = nullptr;
    QPushButton* password_ = nullptr;
    QLabel* tcpStatus_ = nullptr;
    ProxyGroup* proxy_ = nullptr;
};

}  // namespace vnt::manager
