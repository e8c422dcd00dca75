// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's connection to a local admin socket it cannot trust fails with a message that
// names the socket, before anything reaches whoever listens there.
#include <sys/socket.h>
#include <sys/un.h>

#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "adminsocket/FdIo.h"
#include "manager/core/LocalSocketTransport.h"
#include "tests/support/TempFolder.h"

using namespace vnt;
using namespace vnt::manager;

class UntrustedSocketTest : public QObject {
    Q_OBJECT
  private slots:
    void aSocketInAFolderEveryUserMayWriteToIsRefused() {
        test::TempFolder temp;
        const auto folder = temp / "open";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0777));
        const auto path = folder / "VantorPipe";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0));
        QCOMPARE(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener.Get(), 4), 0);

        LocalSocketTransport transport(path);
        QSignalSpy failed(&transport, &AdminTransport::Failed);
        transport.Open();
        QVERIFY(failed.wait(3000));
        QCOMPARE(failed.first().at(0).value<AdminFailure>(), AdminFailure::NotAllowed);
        const QString message = failed.first().at(1).toString();
        QVERIFY2(message.startsWith("refusing the admin socket " + QString::fromStdString(path)),
                 qPrintable(message));
        QVERIFY2(message.contains("every user may write to its folder"), qPrintable(message));
        QCOMPARE(::accept(listener.Get(), nullptr, nullptr), -1);  // nobody connected
    }
};

QTEST_GUILESS_MAIN(UntrustedSocketTest)
#include "UntrustedSocketTest.moc"
