// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Information group of the Monitor page: the connection, the server's TCP port, the number
// of connected clients and the phrase file, each a caption and a status in its colour.
#include <QGroupBox>
#include <QLabel>

#include "manager/core/StatusLine.h"

namespace vnt::manager {

class InformationGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit InformationGroup(QWidget* parent = nullptr);

    // The client count, file and TCP statuses mean something only while connected.
    void Show(const StatusLine& connection, const StatusLine& tcp, const StatusLine& clientCount,
              const StatusLine& fileStatus, bool connected);

  private:
    QLabel* AddRow(int captionTag, const char* caption, const char* name);

    QLabel* connection_;
    QLabel* tcp_;
    QLabel* clientCount_;
    QLabel* fileStatus_;
};

}  // namespace vnt::manager
