// SPDX-License-Identifier: GPL-3.0-or-later
// One manager per user: a second start reaches the first and asks it to raise its window; a
// socket left by a crashed instance is taken over.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "manager/gui/SingleInstance.h"

using vnt::manager::SingleInstance;

namespace {

// Leaves a socket file behind the way a crashed process does: bound, never listening, closed.
void LeaveStaleSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void aSecondStartRaisesTheFirst() {
        QTemporaryDir folder;
        const QString name = folder.filePath("instance");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.Claim());

        SingleInstance second(name);
        QVERIFY(!second.Claim());
        QVERIFY(raised.wait(2000));
        QCOMPARE(raised.count(), 1);

        SingleInstance third(name);
        QVERIFY(!third.Claim());
        QTRY_COMPARE(raised.count(), 2);
    }

    void aCrashedInstancesSocketIsTakenOver() {
        QTemporaryDir folder;
        const QString name = folder.filePath("instance");
        LeaveStaleSocket(name);
        QVERIFY(QFile::exists(name));

        SingleInstance successor(name);
        QVERIFY(successor.Claim());
        SingleInstance later(name);
        QVERIFY(!later.Claim());  // the successor now answers
    }

    void theDefaultNameIsTheUsers() {
        QVERIFY(SingleInstance::DefaultName().endsWith("vntmanager-" + QString::number(getuid())));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
