#pragma once
// The stored form of the known clients: the rights and names of every registry entry, so they
// survive a restart. A text file: the header line "VantorKnownClients 1", then one line per
// client with five tab-separated fields (CanWrite "1"/"0", CanConfig "1"/"0", computer name,
// workgroup, user name). Backslash, tab, CR and LF inside a name are written as "\\", "\t",
// "\r" and "\n". Every line ends with LF.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Nothing when the bytes are not a complete, well-formed store.
std::optional<std::vector<KnownClient>> ParseKnownClients(std::string_view bytes);

}  // namespace vnt
