// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/CommandTable.h"

#include <array>

#include "common/AsciiText.h"
#include "server/protocol/ProtocolText.h"

namespace vnt {

namespace {

// Turns a received line into a parsed command by trying this table from top to bottom.
// MatchCommand takes the first entry that fits, keeps the rest of the line as unparsed text, and
// passes that text through SplitParameters only when the entry asks for it. The table is constant
// and lives as long as the program, so a parsed command can point into it without owning anything.
constexpr std::array<CommandSpec, 14> kCommands = {{
    {CommandId::FileStat, tcp::kFileStatWord, tcp::kFileFree, false},
    {CommandId::GetFile, tcp::kGetFileWord, tcp::kOk, true},
    {CommandId::TryFileMod, tcp::kTryFileModWord, tcp::kOk, false},
    {CommandId::EndFileMod, tcp::kEndFileModWord, tcp::kOk, false},
    {CommandId::UpdateFile, tcp::kUpdateFileWord, tcp::kOk, false},
    {CommandId::PassMode, tcp::kPassModeWord, tcp::kNoPass, false},
    {CommandId::Pass, tcp::kPassWord, tcp::kOk, true},
    {CommandId::GetDoStats, tcp::kGetDoStatsWord, tcp::kOk, false},
    {CommandId::CanWrite, tcp::kCanWriteWord, tcp::kCanWrite, false},
    {CommandId::CanConfig, tcp::kCanConfigWord, tcp::kCanConfig, false},
    {CommandId::Register, tcp::kRegisterWord, tcp::kRegistered, true},
    {CommandId::Version, tcp::kVersionWord, tcp::kOk, true},
    {CommandId::Stats, tcp::kStatsWord, tcp::kOk, true},
    {CommandId::Help, tcp::kHelpWord, tcp::kHelpFollows, false},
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
        // The word must end at a space or at the end of the line. Otherwise the search goes on, so
        // a word that is only the start of a longer one does not capture it.
        if (line.size() > length && line[length] != ' ') continue;
        ParsedCommand command;
        command.spec = &spec;
        // Skips exactly one space; any further spaces stay at the front of the unparsed text.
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
        // Two spaces in a row give end == start and add nothing: "a  b" yields "a" at 0 and "b" at
        // 3, then start becomes 5, past the size of 4, and the loop ends.
        if (end > start) params.emplace_back(unparsed.substr(start, end - start));
        start = end + 1;
    }
    return params;
}

}  // namespace vnt
