// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command table of the workstation protocol: the command words in the order they are
// tried, each with its normal reply and whether its parameters are split into a list, and the
// rule that matches a received line against them. No I/O.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

enum class CommandId {
    FileStat,
    GetFile,
    TryFileMod,
    EndFileMod,
    UpdateFile,
    PassMode,
    Pass,
    GetDoStats,
    CanWrite,
    CanConfig,
    Register,
    Version,
    Stats,
    Help,
};

struct CommandSpec {
    CommandId id;
    std::string_view word;
    int normalReply;
    bool splitsParameters;
};

struct ParsedCommand {
    const CommandSpec* spec = nullptr;
    std::string unparsed;             // the text after the command word and its space
    std::vector<std::string> params;  // only for commands that split their parameters
};

// Every entry in matching order; "Help" is the last.
std::span<const CommandSpec> CommandTable();

// The first entry whose word is the whole line, or the line's beginning followed by one space
// (letter case ignored); nothing when no entry matches.
std::optional<ParsedCommand> MatchCommand(std::string_view line);

// The parameter string cut at every space; empty pieces are dropped.
std::vector<std::string> SplitParameters(std::string_view unparsed);

}  // namespace vnt
