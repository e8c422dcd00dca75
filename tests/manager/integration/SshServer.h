// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real OpenSSH server of the test's own on a free loopback port: a throw-away host key, a
// throw-away user key in its own authorized_keys, its own configuration and pid file, all in a
// temporary folder. The machine's sshd and /etc/ssh are never touched. Logins get the PATH and
// the admin socket path ($VANTOR_PIPE) the test gives. The client side is an ssh configuration
// file of its own, handed to the programs through $VANTOR_SSH_OPTIONS ("-F FILE").
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vnt::manager::test {

class SshServer {
  public:
    // Why this machine cannot run the server (not root, no sshd); empty when it can.
    static QString MissingForIt();

    // loginPath: PATH of the logins; pipe: their $VANTOR_PIPE.
    SshServer(const QString& loginPath, const QString& pipe);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Starts sshd and waits until it listens; false (with sshd's words in Log) when it does not.
    bool Start();
    int Port() const { return port_; }
    QString Log() const { return log_; }

    enum class HostKey { Known, Unknown, Changed };
    // Writes the client's configuration and returns the $VANTOR_SSH_OPTIONS that use it.
    QString ClientOptions(HostKey hostKey = HostKey::Known, bool acceptedKey = true) const;
    // Takes the user key out of authorized_keys: from now on every login is refused.
    void RefuseLogins() const;

  private:
    QString File(const QString& name) const { return folder_.filePath(name); }
    void WriteServerConfig(const QString& loginPath, const QString& pipe) const;

    QTemporaryDir folder_;
    QProcess sshd_;
    QString log_;
    int port_ = 0;
};

// A throw-away local user (and group) for logins that are not root; removed at the end.
class ThrowAwayUser {
  public:
    // memberOf: a group to create and put the user in; empty: none.
    ThrowAwayUser(const QString& name, const QString& memberOf);
    ~ThrowAwayUser();
    ThrowAwayUser(const ThrowAwayUser&) = delete;
    ThrowAwayUser& operator=(const ThrowAwayUser&) = delete;
    bool Created() const { return created_; }

  private:
    QString name_, group_;
    bool created_ = false;
};

}  // namespace vnt::manager::test
