#pragma once
// The words of the workstation TCP protocol in one place: reply codes, command words and the
// log texts the command server writes. Log texts that end in "(" are followed by the peer's IP
// address and ")".
#include <string_view>

namespace vnt::tcp {

// Reply codes.
constexpr int kHelpFollows = 100;
constexpr int kOk = 200;
constexpr int kGreeting = 204;
constexpr int kFileFree = 210;
constexpr int kFileReadOnly = 212;
constexpr int kFileBusy = 214;
constexpr int kCanWrite = 220;
constexpr int kNoWrite = 221;
constexpr int kCanConfig = 230;
constexpr int kNoConfig = 231;
constexpr int kRegistered = 232;
constexpr int kUnchanged = 234;      // also GETDOSTATS: statistics not wanted
constexpr int kNotRegistered = 235;  // also UPDATEFILE: not holding the edit lock
constexpr int kIncompatible = 236;
constexpr int kPassTyped = 240;
constexpr int kPassSupplied = 241;
constexpr int kNoPass = 242;
constexpr int kAlreadyConnected = 243;
constexpr int kBlocked = 255;
constexpr int kUploadFailed = 256;
constexpr int kFileLocationFollows = 260;
constexpr int kModeOnly = 261;
constexpr int kUnknownCommand = 400;
constexpr int kFailed = 500;

// Oldest client version that is refused (VersionToInt with groups of three digits).
constexpr int kNewestIncompatibleVersion = 8000118;

// Texts on the wire.
constexpr std::string_view kUnknownCommandText = "Unknown Command";
constexpr std::string_view kHelpFollowsText = "Help follows";
constexpr std::string_view kHelpDescription = "Displays commands that the servers supports.";
constexpr std::string_view kReloadParameter = "RELOAD";

// Failures that end a connection.
constexpr std::string_view kMaxLineLengthExceeded = "Max line length exceeded.";
constexpr std::string_view kConnectionClosedGracefully = "Connection Closed Gracefully.";
constexpr std::string_view kDisconnected = "Disconnected.";
// A payload that stalls would hold the edit lock for ever.
constexpr std::string_view kUploadStalled = "Upload stalled.";

// Log texts.
constexpr std::string_view kLogConnect = "TCP CONNECT (";
constexpr std::string_view kLogDisconnect = "TCP DISCONNECT (";
constexpr std::string_view kLogServerMessage = "TCP Server Message: ";
constexpr std::string_view kLogListenError = "TCP Server Listen Error: ";
constexpr std::string_view kLogBeforeCommandError = "Error processing BeforeCommandHandler: ";
constexpr std::string_view kLogDisconnectError = "Error processing Disconnect: ";
constexpr std::string_view kLogCommandError = "Error processing command ";  // + word + ": "
constexpr std::string_view kLogPassMode = "TCP IN -> PASSMODE (";
constexpr std::string_view kLogPass = "TCP IN -> PASS (";
constexpr std::string_view kLogWrongPassword = "Wrong password (";
constexpr std::string_view kLogNotStarted = "Server is not properly started yet (";
constexpr std::string_view kLogRegister = "TCP IN -> REGISTER (";
constexpr std::string_view kLogNotEnoughParameters = "Not enough parmeters to register (";
constexpr std::string_view kLogIncompatible = "Client is not compatible with server (";
constexpr std::string_view kLogClientPrefix = "Client (";
constexpr std::string_view kLogAlreadyConnected =
    ") failed to register -> another user with the same name and workgroup is already "
    "connected";
constexpr std::string_view kLogIsBlocked = ") is blocked";
constexpr std::string_view kLogRequestingFile = "Client is requesting the phrase file: ";
constexpr std::string_view kLogLastUpdate = "The last phrase file update was: ";
constexpr std::string_view kLogNever = "NEVER";
constexpr std::string_view kLogLastEditor = "The last phrase file editor was: \"";
constexpr std::string_view kLogSendingFile = "TCP OUT -> sending file (";
constexpr std::string_view kLogFileSent = "TCP OUT -> file sent (";
constexpr std::string_view kLogSendError = "Error sending file: ";
constexpr std::string_view kLogTryFileMod = "TCP IN -> TRYFILEMOD (";
constexpr std::string_view kLogFileBusy = "TCP OUT -> FILEBUSY (";
constexpr std::string_view kLogFileReadOnly = "TCP OUT -> FILEREADONLY (";
constexpr std::string_view kLogLockGranted = "TCP OUT -> OK (";
constexpr std::string_view kLogNoWrite = "TCP OUT -> NOWRITE (";
constexpr std::string_view kLogUpdateFile = "TCP IN -> UPDATEFILE (";
constexpr std::string_view kLogGettingFile = "Getting file...";
constexpr std::string_view kLogFileReceived = "File received. Saving...";
constexpr std::string_view kLogReceiveError = "Error recieving file: ";
// Why a whole upload was not stored (after kLogReceiveError).
constexpr std::string_view kEditLockLost = "The edit lock was released before the file arrived.";
constexpr std::string_view kBackupFailed = "The current phrase file could not be backed up.";
constexpr std::string_view kLogTimeout = "Timeout waiting for ";
constexpr std::string_view kLogTimeoutDisconnecting = " -> Disconnecting";
constexpr std::string_view kLogTimeoutError = "(Timeout disconnect) Error disconnecting client: ";
// Written at most once a minute, each followed by the number of times since the last line.
constexpr std::string_view kLogOutOfDescriptors =
    "TCP Server Listen Error: Too many open files, new connection closed";
constexpr std::string_view kLogCrowdedAddress =
    "TCP Server Message: too many unregistered connections from one address, new connection "
    "closed";
constexpr std::string_view kLogRegistryFull =
    "The list of known clients is full, registration of a new client refused";
// One line per address, followed by its address, ")" and the number of refusals.
constexpr std::string_view kLogPasswordLockout =
    "Too many wrong passwords, PASS refused without a check (";
constexpr std::string_view kLogUnusualName =
    "Registration refused: a computer, workgroup or user name that is too long or holds a "
    "control character, \";\" or \"\\\"";

// Messages for the manager.
constexpr std::string_view kNotifyClientGone = "cldel:";
constexpr std::string_view kNotifyIncompatible = "ncclient:";
constexpr std::string_view kNotifyStats = "stats:";

}  // namespace vnt::tcp
