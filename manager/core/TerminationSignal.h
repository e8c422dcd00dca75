// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns SIGTERM (and SIGHUP, which ends a terminal's session) into a Qt signal on the event loop:
// the handler only writes one byte into a socket pair, whose other end a socket notifier reads.
// So the window can save its settings and end as if it had been closed. One instance per
// process, made on the main thread after the application object.
#include <QObject>

class QSocketNotifier;

namespace vnt::manager {

class TerminationSignal : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

  signals:
    void received();

  private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vnt::manager
