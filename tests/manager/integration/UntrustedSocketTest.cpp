// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's connection to a local admin socket it cannot trust fails with a message that
// names the socket, before anything reaches whoever listens there, and the administrator is
// told so in the manager's words.
#include <sys/socket.h>
#include <sys/un.h>

#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "adminsocket/FdIo.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/LocalSocketTransport.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/support/TempFolder.h"

using namespace vnt;
using namespace vnt::manager;

namespace {

// A socket that listens in a folder every user may write to.
struct OpenFolderSocket {
    OpenFolderSocket() {
        std::filesystem::create_directories(path.parent_path());
        // Sets the mode outright after the folder is made, because the umask would have taken
        // write permission from others at creation.
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms(0777));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and one byte is held back, so the path always ends in a
        // zero. A path longer than the field would be cut short.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound =
            ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener.Get(), 4) == 0;
    }
    // The listener does not block, so accept() returns -1 at once when no connection is queued. A
    // client that had connected would still be in the queue, even if it had left again.
    bool NobodyConnected() const { return ::accept(listener.Get(), nullptr, nullptr) == -1; }

    // The order of the members matters: path is built from temp, and the listener is closed before
    // the folder is removed.
    vnt::test::TempFolder temp;
    std::filesystem::path path = temp / "open" / "VantorPipe";
    UniqueFd listener{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0)};
    bool bound = false;
};

}  // namespace

class UntrustedSocketTest : public QObject {
    Q_OBJECT
  private slots:
    void aSocketInAFolderEveryUserMayWriteToIsRefused() {
        OpenFolderSocket socket;
        QVERIFY(socket.bound);
        LocalSocketTransport transport(socket.path);
        QSignalSpy failed(&transport, &AdminTransport::Failed);
        transport.Open();
        // The signal carries the kind of failure first and the message second; both are checked
        // below.
        QVERIFY(failed.wait(3000));
        QCOMPARE(failed.first().at(0).value<AdminFailure>(), AdminFailure::NotTrusted);
        const QString message = failed.first().at(1).toString();
        QVERIFY2(
            message.startsWith("refusing the admin socket " + QString::fromStdString(socket.path)),
            qPrintable(message));
        QVERIFY2(message.contains("every user may write to its folder"), qPrintable(message));
        // Checked after the failure, so it shows that the refusal came from looking at the folder
        // and not from talking to the listener.
        QVERIFY(socket.NobodyConnected());
    }

    // Not the admin group's text: joining a group does not help against a planted socket. The
    // manager says so once, naming the socket, and does not try again.
    void theAdministratorIsToldTheSocketIsNotTrusted() {
        OpenFolderSocket socket;
        QVERIFY(socket.bound);
        vnt::manager::test::FakePrompts prompts;
        // The connection and the session both get the path of the planted socket: the first to
        // open ".", the second through SetLocalSocket() before ConnectPipe().
        AdminConnection connection(AdminConnection::DefaultTransports(socket.path));
        ManagerSession session(connection, prompts, "8.1.0");
        session.SetLocalSocket(socket.path);
        session.ConnectPipe(".", /*silent=*/false);
        // Waits while events are processed, because the prompt appears only after the connection
        // attempt has failed.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.shown.size(), 1, 5000);
        const vnt::manager::test::FakePrompts::Shown told = prompts.shown[0];
        QCOMPARE(told.text, TextId::SocketNotTrusted);
        QCOMPARE(session.LastConnectFailureMessage().heading, TextId::NotTrustedHeading);
        QVERIFY(!connection.IsReconnecting());
        QVERIFY(socket.NobodyConnected());

        QStringList errors;
        LanguageModule module([&errors](const QString& error) { errors << error; });
        module.SetSource(VANTOR_LANGUAGE_MODULE);
        // Loading problems arrive through the callback. They are checked before any text is looked
        // up, so a broken language module shows its own error and not a puzzling mismatch further
        // down.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // Pairs a language id with phrases its heading and its text must contain, here 9 with the
        // English and 7 with the German ones.
        const std::pair<int, QStringList> languages[] = {
            {9, {"Admin socket not trusted", "may belong to another user"}},
            {7, {"Socket nicht vertrauenswürdig", "einem anderen Benutzer"}},
        };
        for (const auto& [language, parts] : languages) {
            module.SetCurrentLanguage(module.IndexOfLangID(language));
            // The text is translated first and filled in afterwards, because the placeholders
            // stand in the translated sentence.
            const QString shown = module.TranslateStr(session.LastConnectFailureMessage().heading) +
                                  '\n' + FormatText(module.TranslateStr(told.text), told.arguments);
            // The reason in parentheses is expected in the same English words in both languages:
            // the socket's path, a colon and what is wrong with its folder.
            for (const QString& part :
                 parts + QStringList{"\n(refusing the admin socket " +
                                         QString::fromStdString(socket.path.string()) + ": ",
                                     "every user may write to its folder"})
                QVERIFY2(shown.contains(part), qPrintable(part + " not in: " + shown));
            // "usermod" would mean that the advice for the admin group was shown, and "%s" that a
            // placeholder was left without its argument.
            QVERIFY2(!shown.contains("usermod") && !shown.contains("%s"), qPrintable(shown));
        }
    }
};

QTEST_GUILESS_MAIN(UntrustedSocketTest)
#include "UntrustedSocketTest.moc"
