// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/ClientTable.h"

#include "tools/vntadmin/TextTable.h"

namespace vnt {
namespace {

// Turns client records into the text table: FormatClientTable puts a heading row first, RowOf
// makes one row per record, and FormatTextTable does the layout. The two YesNo forms word the
// flags, the optional one passing a known value on to the plain one.
const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// Empty when the server did not tell (a blocked ID, an older server).
std::string YesNo(const std::optional<bool>& value) {
    return value ? YesNo(*value) : "";
}

// Only its position ties a cell to its heading, so the order here must match the heading row in
// FormatClientTable.
TextRow RowOf(const ClientRecord& client) {
    return {client.ID,
            client.IP,
            YesNo(client.CanWrite),
            YesNo(client.CanConfig),
            client.Version,
            YesNo(client.Connected),
            YesNo(client.Blocked),
            YesNo(client.HasLatestFile),
            client.TimeSaved,
            client.MoneySaved};
}

}  // namespace

std::string FormatClientTable(const std::vector<ClientRecord>& clients) {
    if (clients.empty()) return "No clients.\n";
    std::vector<TextRow> rows = {{"ID", "IP", "WRITE", "CONFIG", "VERSION", "CONNECTED", "BLOCKED",
                                  "LATEST FILE", "TIME SAVED", "MONEY SAVED"}};
    for (const ClientRecord& client : clients) rows.push_back(RowOf(client));
    return FormatTextTable(rows);
}

}  // namespace vnt
