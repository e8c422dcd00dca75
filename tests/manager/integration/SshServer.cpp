// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/manager/integration/SshServer.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "tests/support/ServerProcess.h"

namespace vnt::manager::test {
namespace {

const QString kSshd = QStringLiteral("/usr/sbin/sshd");
constexpr int kStartTimeout = 10000;

// Runs a program without a shell and waits up to 30 seconds. A program that cannot be started,
// hangs, crashes or exits with another code than 0 gives false.
bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool MakeKey(const QString& path) {
    // The empty passphrase lets ssh use the key without asking. ssh-keygen writes the private key
    // to path and the public one to path.pub, which other methods read.
    return Run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "vantor-test", "-f", path});
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    // Truncating matters because authorized_keys, known_hosts and ssh_config are written again
    // during a test, and no rest of a longer old text may remain.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
    // Logins that are not root read authorized_keys as themselves.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace

QString SshServer::MissingForIt() {
    if (::geteuid() != 0) return "sshd and throw-away users need root; run the tests as root";
    if (!QFileInfo(kSshd).isExecutable())
        return "no " + kSshd + ": install openssh-server (scripts/install-deps.sh)";
    return {};
}

SshServer::SshServer(const QString& loginPath, const QString& pipe)
    : port_(vnt::test::FreeTcpPort()) {
    // Every login, root or not, walks into this folder for its authorized_keys.
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);
    // Two pairs of each kind: the "other" host key plays the changed key in ClientOptions(), and
    // the "other" user key is the one the server does not accept.
    MakeKey(File("host_key"));
    MakeKey(File("other_host_key"));
    MakeKey(File("user_key"));
    MakeKey(File("other_user_key"));
    Write(File("authorized_keys"), ReadAll(File("user_key.pub")));
    WriteServerConfig(loginPath, pipe);
}

SshServer::~SshServer() {
    // A server that was never started, or has already ended, needs no stopping. Otherwise it gets
    // five seconds to end by itself before it is killed, and the last wait collects the process.
    if (sshd_.state() == QProcess::NotRunning) return;
    sshd_.terminate();
    if (!sshd_.waitForFinished(5000)) sshd_.kill();
    sshd_.waitForFinished(5000);
}

void SshServer::WriteServerConfig(const QString& loginPath, const QString& pipe) const {
    // The first arg() fills in the port. The second fills in the rest in a single pass, so a
    // percent sign in a path is not taken for a placeholder. SetEnv splits its values at spaces,
    // so neither the PATH nor the pipe may contain one.
    const QString config =
        QString(
            "ListenAddress 127.0.0.1\n"
            "Port %1\n"
            "HostKey %2\n"
            "AuthorizedKeysFile %3\n"
            "PidFile %4\n"
            "StrictModes no\n"
            "UsePAM no\n"
            "PasswordAuthentication no\n"
            "KbdInteractiveAuthentication no\n"
            "PermitRootLogin prohibit-password\n"
            "SetEnv PATH=%5 VANTOR_PIPE=%6\n")
            .arg(port_)
            .arg(File("host_key"), File("authorized_keys"), File("sshd.pid"), loginPath, pipe);
    Write(File("sshd_config"), config.toUtf8());
}

bool SshServer::Start() {
    // sshd insists on its privilege separation folder; it holds nothing of the machine's sshd.
    QDir().mkpath("/run/sshd");
    sshd_.setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so the QProcess holds the server itself and can stop it. -e
    // sends its log to standard error, which the merged channels bring into log_.
    sshd_.start(kSshd, {"-D", "-e", "-f", File("sshd_config")});
    const bool listening = QTest::qWaitFor(
        [this] {
            // The output may arrive in pieces, so it is collected and the whole text searched each
            // time. Log() holds only what was read here, during the start.
            log_ += QString::fromLocal8Bit(sshd_.readAll());
            return log_.contains("Server listening") || sshd_.state() == QProcess::NotRunning;
        },
        kStartTimeout);
    // The wait also ends when sshd gives up, for example on a bad configuration, so it still has
    // to be running to count as started.
    return listening && sshd_.state() == QProcess::Running;
}

QString SshServer::ClientOptions(HostKey hostKey, bool acceptedKey) const {
    const QString knownHost = hostKey == HostKey::Changed ? "other_host_key.pub" : "host_key.pub";
    const QByteArray known =
        QString("[127.0.0.1]:%1 ").arg(port_).toUtf8() + ReadAll(File(knownHost));
    // Both client files have fixed names, so a later call replaces the choice of an earlier one,
    // even for options already handed out.
    Write(File("known_hosts"), hostKey == HostKey::Unknown ? QByteArray() : known);
    // IdentitiesOnly keeps keys from a running agent out of the login, which could otherwise
    // succeed where a refusal is expected. StrictHostKeyChecking makes ssh fail on an unknown host
    // key instead of asking.
    const QString config =
        QString(
            "Host *\n"
            "  Port %1\n"
            "  IdentityFile %2\n"
            "  IdentitiesOnly yes\n"
            "  UserKnownHostsFile %3\n"
            "  GlobalKnownHostsFile /dev/null\n"
            "  StrictHostKeyChecking yes\n"
            "  ConnectTimeout 10\n")
            .arg(port_)
            .arg(File(acceptedKey ? "user_key" : "other_user_key"), File("known_hosts"));
    Write(File("ssh_config"), config.toUtf8());
    return "-F " + File("ssh_config");
}

void SshServer::RefuseLogins() const {
    // The file is swapped for the other public key, so a client that uses user_key no longer
    // matches.
    Write(File("authorized_keys"), ReadAll(File("other_user_key.pub")));
}

ThrowAwayUser::ThrowAwayUser(const QString& name, const QString& memberOf)
    : name_(name), group_(memberOf) {
    Run("userdel", {name_});  // left over from a run that was killed
    if (!group_.isEmpty()) {
        // The group has to exist before useradd names it with -G. An old one is removed first,
        // after the old user; that these removals fail when there is nothing to remove does not
        // matter.
        Run("groupdel", {group_});
        Run("groupadd", {group_});
    }
    // "*": no password, but not a locked account, which sshd would turn away.
    QStringList arguments{"-M", "-N", "-s", "/bin/sh", "-p", "*"};
    if (!group_.isEmpty()) arguments << "-G" << group_;
    created_ = Run("useradd", arguments << name_);
}

ThrowAwayUser::~ThrowAwayUser() {
    // The user goes first and the group after it, the reverse of how they were made.
    Run("userdel", {name_});
    if (!group_.isEmpty()) Run("groupdel", {group_});
}

}  // namespace vnt::manager::test
