// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One manager per user: the first start listens on a local socket named for the user; a later
// start finds it, asks it to raise its window and ends, touching no settings. A socket left
// behind by an instance that crashed answers nobody; it is removed and taken over. The socket
// lies in the user's runtime folder (private to the user) when there is one. Main thread only.
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vnt::manager {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // name: the socket's name or full path; DefaultName() for the program.
    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

    // "vntmanager-" + the user's id, in the user's runtime folder when there is one.
    static QString DefaultName();

    // True when this process is now the one instance. False when another one runs: it has been
    // asked to raise its window.
    bool Claim();

  signals:
    // A later start asked this instance to show its window.
    void raiseRequested();

  private:
    bool AskRunningInstance();
    void ReadRequest();

    QString name_;
    QLocalServer server_;
};

}  // namespace vnt::manager
