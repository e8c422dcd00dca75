// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small window that says the manager is connecting ("Trying to connect to the Server,
// please wait..."), over the window that opened it, while an attempt runs. It keeps the other
// windows from being used meanwhile; Cancel (or Esc) announces cancelled() and the owner ends
// the attempt. Main thread only.
#include <QDialog>

namespace vnt::manager {

class WaitDialog : public QDialog {
    Q_OBJECT
  public:
    explicit WaitDialog(QWidget* parent = nullptr);

    // Shows it centred on its parent, or hides it.
    void SetShown(bool shown);

  signals:
    void cancelled();

  protected:
    void reject() override;
};

}  // namespace vnt::manager
