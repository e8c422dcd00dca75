// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/AdminConnector.h"

#include "adminsocket/PipePath.h"
#include "adminsocket/SocketChannel.h"
#include "client/admin/ProcessChannel.h"

namespace vnt {

std::unique_ptr<AdminChannel> OpenAdminChannel(const AdminOptions& options) {
    // A host takes precedence, though ParseAdminOptions already refuses it together with a pipe.
    // Without either, the null pointer leaves the choice of path to ManagerPipePath.
    if (options.host)
        return std::make_unique<ProcessChannel>(SshBridgeCommand(*options.host), *options.host);
    return std::make_unique<SocketChannel>(
        ManagerPipePath(options.pipe ? options.pipe->c_str() : nullptr));
}

}  // namespace vnt
