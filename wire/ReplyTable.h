// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages a manager acts on, each with its code: the server's replies and unsolicited
// notices, found by keyword ignoring case (the text before the first ":"). The codes are the
// numbers the manager's handlers are known by; unknown keywords have none and are ignored.
#include <optional>
#include <string_view>

namespace vnt {

enum class ReplyCode {
    FileStats = 1,
    ClCount = 2,
    ClAdd = 3,
    ClDel = 4,
    File = 5,
    SetFile = 6,
    Port = 7,
    LogSize = 9,
    DoBackup = 10,
    DefWrite = 11,
    DefConfig = 12,
    Start = 16,
    Stop = 17,
    FileUpdate = 18,
    DoLog = 19,
    Version = 23,
    TcpOk = 24,
    Compatible = 25,
    NotCompatible = 26,
    BackupCount = 27,
    NcClient = 28,
    Stats = 29,
    Pass = 30,
    PassMode = 31,
    UdpPort = 32,
    DoStats = 34,
    LogPath = 37,
    Ip = 39,
    AddLog = 40,
    FileMode = 41,
    ConfigPath = 42,
    ConfigErr = 43,
    // The phrase file's history, its restore, the release of the edit lock and whether each
    // client holds the current file.
    Backup = 44,
    BackupsEnd = 45,
    ClFile = 46,
    RestoreBackup = 47,
    ReleaseLock = 48,
    // Damaged client lists and their acknowledgement.
    DamagedLists = 49,
    AcknowledgeDamage = 50,
    // Who saved a listed backup's version (follows its "backup:").
    BackupBy = 51,
};

std::optional<ReplyCode> FindReplyCode(std::string_view keyword);
std::string_view ReplyKeyword(ReplyCode code);

}  // namespace vnt
