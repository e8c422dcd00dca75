// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One workstation client as the server describes it in a "cladd:" record: ten fields separated
// by ";" plus a final ";" (IP; write; config; ID; reserved; version; time saved; money saved;
// connected; blocked). Parsing is lenient the way a manager reads it: missing fields take their
// defaults, flags that are not numbers read as the default named below.
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

struct ClientRecord {
    std::string IP;
    bool CanWrite = true;
    bool CanConfig = true;
    std::string ID;
    std::string Version;
    std::string TimeSaved = "0";
    std::string MoneySaved = "0";
    bool Connected = false;
    bool Blocked = false;
    // From the "clfile:" notice that follows the record: whether the client holds the current
    // phrase file. Nothing when no notice came (a blocked ID, an older server).
    std::optional<bool> HasLatestFile;
};

// A "clfile:" notice: the client ID and whether it holds the current phrase file.
struct FileFreshness {
    std::string ID;
    bool current = false;
};

// payload: the text after "clfile:" (ID ";" 1 or 0; the ID is taken up to the last ";").
std::optional<FileFreshness> ParseFileFreshness(std::string_view payload);

// payload: the text after "cladd:".
ClientRecord ParseClientRecord(std::string_view payload);

}  // namespace vnt
