#include "server/protocol/CommandTable.h"

#include <array>

#include "common/AsciiText.h"
#include "server/protocol/ProtocolText.h"

namespace vnt {

namespace {

constexpr std::array<CommandSpec, 14> kCommands = {{
    {CommandId::FileStat, "FILESTAT", tcp::kFileFree, false},
    {CommandId::GetFile, "GETFILE", tcp::kOk, true},
    {CommandId::TryFileMod, "TRYFILEMOD", tcp::kOk, false},
    {CommandId::EndFileMod, "ENDFILEMOD", tcp::kOk, false},
    {CommandId::UpdateFile, "UPDATEFILE", tcp::kOk, false},
    {CommandId::PassMode, "PASSMODE", tcp::kNoPass, false},
    {CommandId::Pass, "PASS", tcp::kOk, true},
    {CommandId::GetDoStats, "GETDOSTATS", tcp::kOk, false},
    {CommandId::CanWrite, "CANWRITE", tcp::kCanWrite, false},
    {CommandId::CanConfig, "CANCONFIG", tcp::kCanConfig, false},
    {CommandId::Register, "REGISTER", tcp::kRegistered, true},
    {CommandId::Version, "VERSION", tcp::kOk, true},
    {CommandId::Stats, "STATS", tcp::kOk, true},
    {CommandId::Help, "Help", tcp::kHelpFollows, false},
}};

}  // namespace

std::span<const CommandSpec> CommandTable() {
    return kCommands;
}

std::optional<ParsedCommand> MatchCommand(std::string_view line) {
    for (const CommandSpec& spec : kCommands) {
        const size_t length = spec.word.size();
        if (line.size() < length || !EqualsIgnoreAsciiCase(line.substr(0, length), spec.word)) {
            continue;
        }
        if (line.size() > length && line[length] != ' ') continue;
        ParsedCommand command;
        command.spec = &spec;
        if (line.size() > length) command.unparsed = std::string(line.substr(length + 1));
        if (spec.splitsParameters) command.params = SplitParameters(command.unparsed);
        return command;
    }
    return std::nullopt;
}

std::vector<std::string> SplitParameters(std::string_view unparsed) {
    std::vector<std::string> params;
    size_t start = 0;
    while (start <= unparsed.size()) {
        size_t end = unparsed.find(' ', start);
        if (end == std::string_view::npos) end = unparsed.size();
        if (end > start) params.emplace_back(unparsed.substr(start, end - start));
        start = end + 1;
    }
    return params;
}

}  // namespace vnt
