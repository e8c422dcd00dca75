// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's own texts of the workstation TCP protocol: what it sends besides the words it
// shares with the clients (wire/WorkstationWords.h), and the log texts the command server
// writes. Log texts that end in "(" are followed by the peer's IP address and ")".
#include <string_view>

#include "wire/WorkstationWords.h"

namespace vnt::tcp {

// Oldest client version that is refused (VersionToInt with groups of three digits).
constexpr int kNewestIncompatibleVersion = 8000118;

// Texts on the wire.
constexpr std::string_view kUnknownCommandText = "Unknown Command";
constexpr std::string_view kHelpFollowsText = "Help follows";
constexpr std::string_view kHelpDescription = "Displays commands that the servers supports.";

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

}  // namespace vnt::tcp
