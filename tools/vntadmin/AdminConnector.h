// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens the admin channel vntadmin's options name: the local socket (--pipe, $VANTOR_PIPE or
// the default path), or the pipe bridge on another computer over SSH (--host).
#include <memory>

#include "adminsocket/AdminChannel.h"
#include "tools/vntadmin/AdminOptions.h"

namespace vnt {

std::unique_ptr<AdminChannel> OpenAdminChannel(const AdminOptions& options);

}  // namespace vnt
