#include "tools/vntadmin/ClientTable.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace vnt {
namespace {

constexpr size_t kColumns = 9;
using Row = std::array<std::string, kColumns>;

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

Row RowOf(const ClientRecord& client) {
    return {client.ID,
            client.IP,
            YesNo(client.CanWrite),
            YesNo(client.CanConfig),
            client.Version,
            YesNo(client.Connected),
            YesNo(client.Blocked),
            client.TimeSaved,
            client.MoneySaved};
}

}  // namespace

std::string FormatClientTable(const std::vector<ClientRecord>& clients) {
    if (clients.empty()) return "No clients.\n";
    std::vector<Row> rows = {{"ID", "IP", "WRITE", "CONFIG", "VERSION", "CONNECTED", "BLOCKED",
                              "TIME SAVED", "MONEY SAVED"}};
    for (const ClientRecord& client : clients) rows.push_back(RowOf(client));
    std::array<size_t, kColumns> widths{};
    for (const Row& row : rows)
        for (size_t column = 0; column < kColumns; ++column)
            widths[column] = std::max(widths[column], row[column].size());
    std::ostringstream out;
    for (const Row& row : rows) {
        std::string line;
        for (size_t column = 0; column < kColumns; ++column) {
            line += row[column];
            if (column + 1 < kColumns)
                line += std::string(widths[column] - row[column].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
    return out.str();
}

}  // namespace vnt
