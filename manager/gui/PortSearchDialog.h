// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialog shown while the free-port search tries one port after another: it shows
// the port being tried and offers Cancel (also Esc), which the search's owner follows. It
// keeps its English texts. Main thread only.
#include <QDialog>

class QLabel;

namespace vnt::manager {

class PortSearchDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PortSearchDialog(QWidget* parent = nullptr);

    void ShowPort(int port);

  private:
    QLabel* port_ = nullptr;
};

}  // namespace vnt::manager
