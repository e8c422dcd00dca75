// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of the workstation TCP protocol that the server and its clients share: the reply
// codes and the command words.
#include <string_view>

namespace vnt::tcp {

// Reply codes.
inline constexpr int kHelpFollows = 100;
inline constexpr int kOk = 200;
inline constexpr int kGreeting = 204;
inline constexpr int kFileFree = 210;
inline constexpr int kFileReadOnly = 212;
inline constexpr int kFileBusy = 214;
inline constexpr int kCanWrite = 220;
inline constexpr int kNoWrite = 221;
inline constexpr int kCanConfig = 230;
inline constexpr int kNoConfig = 231;
inline constexpr int kRegistered = 232;
inline constexpr int kUnchanged = 234;      // also GETDOSTATS: statistics not wanted
inline constexpr int kNotRegistered = 235;  // also UPDATEFILE: not holding the edit lock
inline constexpr int kIncompatible = 236;
inline constexpr int kPassTyped = 240;
inline constexpr int kPassSupplied = 241;
inline constexpr int kNoPass = 242;
inline constexpr int kAlreadyConnected = 243;
inline constexpr int kBlocked = 255;
inline constexpr int kUploadFailed = 256;
inline constexpr int kFileLocationFollows = 260;
inline constexpr int kModeOnly = 261;
inline constexpr int kUnknownCommand = 400;
inline constexpr int kFailed = 500;

// Command words.
inline constexpr std::string_view kFileStatWord = "FILESTAT";
inline constexpr std::string_view kGetFileWord = "GETFILE";
inline constexpr std::string_view kTryFileModWord = "TRYFILEMOD";
inline constexpr std::string_view kEndFileModWord = "ENDFILEMOD";
inline constexpr std::string_view kUpdateFileWord = "UPDATEFILE";
inline constexpr std::string_view kPassModeWord = "PASSMODE";
inline constexpr std::string_view kPassWord = "PASS";
inline constexpr std::string_view kGetDoStatsWord = "GETDOSTATS";
inline constexpr std::string_view kCanWriteWord = "CANWRITE";
inline constexpr std::string_view kCanConfigWord = "CANCONFIG";
inline constexpr std::string_view kRegisterWord = "REGISTER";
inline constexpr std::string_view kVersionWord = "VERSION";
inline constexpr std::string_view kStatsWord = "STATS";
inline constexpr std::string_view kHelpWord = "Help";
// GETFILE's parameter that asks for the file even when the client has it.
inline constexpr std::string_view kReloadParameter = "RELOAD";

}  // namespace vnt::tcp
