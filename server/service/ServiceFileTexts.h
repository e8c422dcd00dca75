// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The systemd unit and the system user of vntserver, as written in packaging/: the build embeds
// those files here, so "vntserver -install" writes what the Debian package installs.
namespace vnt {

// The unit, with @VNTSERVER_PROGRAM@ where the program's path belongs.
extern const char* const kServiceUnitTemplate;
// The systemd-sysusers lines that create the user and group vantor.
extern const char* const kServiceUserDefinition;

}  // namespace vnt
