// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stored form of the known clients: the rights and names of every registry entry, so they
// survive a restart. A text file: the header line "VantorKnownClients 1", then one line per
// client with five tab-separated fields (CanWrite "1"/"0", CanConfig "1"/"0", computer name,
// workgroup, user name). Backslash, tab, CR and LF inside a name are written as "\\", "\t",
// "\r" and "\n". Every line ends with LF.
#include <string>
#include <string_view>
#include <vector>

#include "server/registry/ParsedLines.h"

namespace vnt {

struct KnownClient {
    bool canWrite = false;
    bool canConfig = false;
    std::string compName;
    std::string workGroup;
    std::string userName;

    bool operator==(const KnownClient&) const = default;
};

std::string FormatKnownClients(const std::vector<KnownClient>& clients);
// Every well-formed client line. A damaged line (another header, a wrong number of fields, a
// flag other than "0" or "1", an unknown escape, a name that is not UTF-8, a last line without
// its LF) is reported and left out; empty lines and a CR before the LF are not damage.
ParsedLines<KnownClient> ParseKnownClients(std::string_view bytes);

}  // namespace vnt
