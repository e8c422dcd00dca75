// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of the admin channel that the server and its managers share. A message is a
// keyword, or a keyword ending in ":" followed by its argument; a reply or notice from the
// server is a keyword, or a keyword, ":" and its value. A getter's reply repeats the getter's
// keyword. The words are arrays of char so that they join strings as literals do. Frames and the
// handshake are in common/PipeFrame.h and adminsocket/PipeHandshake.h.
#include <string>
#include <string_view>

namespace vnt::admin {

// The servers' lifecycle and what the service reports about itself.
inline constexpr char kStart[] = "start";  // also the notice: the servers run
inline constexpr char kStop[] = "stop";    // also the notice: the servers stopped
inline constexpr char kRestart[] = "restart";
inline constexpr char kClientCount[] = "clcount";
inline constexpr char kClientList[] = "cllist";
inline constexpr char kGetLog[] = "getlog";
// "getlogsince:" N: the log lines after the first N of the server's run, as "addlog:" lines,
// then the reply with how many lines the run has written, the N of the next ask. Lines that
// have dropped off the log are missing; an N the run has not reached gets every line.
inline constexpr char kGetLogSince[] = "getlogsince:";
inline constexpr char kGetRunning[] = "getrunning";
inline constexpr char kGetTcpOk[] = "gettcpok";
inline constexpr char kGetVersion[] = "getver";
inline constexpr char kGetCompatible[] = "getcompatible:";
inline constexpr char kGetAddresses[] = "getip";
inline constexpr char kGetLogPath[] = "getlogpath";
inline constexpr char kGetConfigPath[] = "getconfigpath";
inline constexpr char kReloadSettings[] = "reloadsettings";

// The phrase file.
inline constexpr char kGetFile[] = "getfile";
inline constexpr char kSetFile[] = "setfile:";
inline constexpr char kGetFileMode[] = "getfilemode";
inline constexpr char kSetFileMode[] = "setfilemode:";
inline constexpr char kGetFileStatus[] = "getfilestats";
inline constexpr char kGetFileUpdate[] = "getfileupdate";
inline constexpr char kSetFileUpdate[] = "setfileupdate:";
inline constexpr char kGetDoBackup[] = "getdobackup";
inline constexpr char kSetDoBackup[] = "setdobackup:";
inline constexpr char kGetBackupCount[] = "getbackupcount";
inline constexpr char kSetBackupCount[] = "setbackupcount:";

// Network and password.
inline constexpr char kGetPort[] = "getport";
inline constexpr char kSetPort[] = "setport:";
inline constexpr char kGetUdpPort[] = "getudpport";
inline constexpr char kSetUdpPort[] = "setudpport:";
inline constexpr char kGetPassword[] = "getpass";
inline constexpr char kSetPassword[] = "setpass:";
inline constexpr char kGetPassMode[] = "getpassmode";
inline constexpr char kSetPassMode[] = "setpassmode:";

// Clients and access.
inline constexpr char kGrantWrite[] = "setwrite:";
inline constexpr char kRevokeWrite[] = "removewrite:";
inline constexpr char kGrantConfig[] = "setconfig:";
inline constexpr char kRevokeConfig[] = "removeconfig:";
inline constexpr char kGetDefaultWrite[] = "getdefwrite";
inline constexpr char kSetDefaultWrite[] = "setdefwrite:";
inline constexpr char kGetDefaultConfig[] = "getdefconfig";
inline constexpr char kSetDefaultConfig[] = "setdefconfig:";
inline constexpr char kGetSameUsers[] = "getsameusers";
inline constexpr char kSetSameUsers[] = "sameusers:";
inline constexpr char kRemoveClient[] = "delid:";
inline constexpr char kBlock[] = "block:";  // ID [";" flag]; flag 0 unblocks

// Log and statistics.
inline constexpr char kGetLogSize[] = "getlogsize";
inline constexpr char kSetLogSize[] = "setlogsize:";
inline constexpr char kGetDoLog[] = "getdolog";
inline constexpr char kSetDoLog[] = "setdolog:";
inline constexpr char kGetDoStats[] = "getdostats";
inline constexpr char kSetDoStats[] = "setdostats:";

// Recovering the phrase file.
inline constexpr char kGetBackups[] = "getbackups";
inline constexpr char kRestoreBackup[] = "restorebackup:";
inline constexpr char kReleaseLock[] = "releaselock";
inline constexpr char kReleaseLockOf[] = "releaselock:";
inline constexpr char kGetEditSince[] = "geteditsince";

// Replies and notices that answer no getter of their own.
inline constexpr char kClientRecord[] = "cladd";
inline constexpr char kClientGone[] = "cldel";
inline constexpr char kClientFile[] = "clfile";
inline constexpr char kIncompatibleClient[] = "ncclient";
inline constexpr char kClientStats[] = "stats";
inline constexpr char kLogLine[] = "addlog";
inline constexpr char kConfigError[] = "configerr";
inline constexpr char kBackupRecord[] = "backup";
inline constexpr char kBackupsEnd[] = "backupsend";
inline constexpr char kBackupAuthor[] = "backupby";  // follows each "backup:" record
inline constexpr char kCompatible[] = "compatible";
inline constexpr char kNotCompatible[] = "notcompatible";

// Values of replies: "setfile:", "restorebackup:" and "releaselock:".
inline constexpr char kDone[] = "OK";
inline constexpr char kNoFile[] = "nofile";
inline constexpr char kUnknownBackup[] = "unknown";
inline constexpr char kLockedBy[] = "locked";  // ";" and the holder follow
inline constexpr char kReadOnly[] = "readonly";
inline constexpr char kNotShared[] = "notshared";
inline constexpr char kChangedMeanwhile[] = "changed";
inline constexpr char kFailedBecause[] = "failed";  // ";" and the reason follow
inline constexpr char kHeldByOther[] = "other";     // ";" and the holder follow
inline constexpr char kLockFree[] = "free";

// The keyword without the ":" that marks a message with an argument: the keyword of its reply.
constexpr std::string_view BareKeyword(std::string_view keyword) {
    return keyword.ends_with(':') ? keyword.substr(0, keyword.size() - 1) : keyword;
}

// keyword (with or without its ":") + ":" + value: a reply or notice with a value.
inline std::string Reply(std::string_view keyword, std::string_view value) {
    std::string reply(BareKeyword(keyword));
    reply += ':';
    reply += value;
    return reply;
}

}  // namespace vnt::admin
