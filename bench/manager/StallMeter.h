// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures how long the event loop goes without serving a timer: a 1 ms precise timer notes the
// time between its ticks; the longest gap is the longest stall the user would have felt.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vnt::bench {

class StallMeter : public QObject {
  public:
    StallMeter();
    void Start();
    void Stop() { timer_.stop(); }
    double LongestStallMs() const { return longest_ / 1e6; }

  private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace vnt::bench
