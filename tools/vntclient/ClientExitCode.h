// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vntclient's exit codes: one per outcome a script may want to tell apart. Listed in the
// --help text.
namespace vnt::client {

enum class ExitCode : int {
    Ok = 0,
    Usage = 1,             // bad command line
    Unreachable = 2,       // cannot connect, connection lost, no answer in time
    WrongPassword = 3,     // password missing or wrong
    Incompatible = 4,      // client version refused (236)
    Blocked = 5,           // this client's ID is blocked (255)
    AlreadyConnected = 6,  // a client with the same ID is connected (243)
    NotRegistered = 7,     // the server does not know this connection (235)
    FileBusy = 8,          // another client edits the phrase file (214)
    ReadOnly = 9,          // the phrase file is read-only (212)
    NoWriteAccess = 10,    // this client has no write access (221)
    UploadFailed = 11,     // the server could not store the upload (256)
    LocalFile = 12,        // the local file cannot be read or written
    Protocol = 13,         // a reply this program does not expect
    NotTransferred = 14,   // the server shares the file by path (260) or not at all (261)
    NotStarted = 15,       // the service has not finished starting (VERSION refused)
};

}  // namespace vnt::client
