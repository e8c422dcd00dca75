// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the administrator is told when connecting to a server failed: a numbered text of the
// language module with its arguments where this manager knows what went wrong (nobody there,
// another manager connected, this user outside the admin group, an admin socket that may be
// another user's, no answer, why the way over SSH ended), else the description the connection
// gave (a system error).
#include <QString>
#include <QStringList>
#include <optional>

#include "adminsocket/AdminError.h"
#include "client/admin/BridgeFailure.h"
#include "manager/core/LocalAccount.h"

namespace vnt::manager {

struct ConnectFailureMessage {
    int heading = 0;  // a short text for the wizard's heading
    int text = 0;     // 0: show description as it is
    QStringList arguments;
    QString description;
};

// local: the location was this computer, whose admin socket account names; bridge: why the
// way over SSH ended, when it ended before the server answered.
ConnectFailureMessage DescribeConnectFailure(AdminFailure failure, const QString& description,
                                             bool local, const LocalAccount& account,
                                             const std::optional<BridgeFailure>& bridge = {});

}  // namespace vnt::manager
