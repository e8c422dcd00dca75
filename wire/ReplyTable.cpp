// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/ReplyTable.h"

#include <array>
#include <utility>

#include "common/AsciiText.h"
#include "wire/AdminWords.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

// Translates keywords to codes and back by scanning one table, in which each word and each code
// stands once, so the two directions agree. Setter words go through BareKeyword because lookups
// use the text before the ":". The array size has to follow the number of rows: too small does not
// compile, and too large leaves a row with an empty word that an empty keyword would match.
constexpr std::array<std::pair<std::string_view, ReplyCode>, 40> kReplies{{
    {admin::kGetFileStatus, ReplyCode::FileStats},
    {admin::kClientCount, ReplyCode::ClCount},
    {admin::kClientRecord, ReplyCode::ClAdd},
    {admin::kClientGone, ReplyCode::ClDel},
    {admin::kGetFile, ReplyCode::File},
    {admin::BareKeyword(admin::kSetFile), ReplyCode::SetFile},
    {admin::kGetPort, ReplyCode::Port},
    {admin::kGetLogSize, ReplyCode::LogSize},
    {admin::kGetDoBackup, ReplyCode::DoBackup},
    {admin::kGetDefaultWrite, ReplyCode::DefWrite},
    {admin::kGetDefaultConfig, ReplyCode::DefConfig},
    {admin::kStart, ReplyCode::Start},
    {admin::kStop, ReplyCode::Stop},
    {admin::kGetFileUpdate, ReplyCode::FileUpdate},
    {admin::kGetDoLog, ReplyCode::DoLog},
    {admin::kGetVersion, ReplyCode::Version},
    {admin::kGetTcpOk, ReplyCode::TcpOk},
    {admin::kCompatible, ReplyCode::Compatible},
    {admin::kNotCompatible, ReplyCode::NotCompatible},
    {admin::kGetBackupCount, ReplyCode::BackupCount},
    {admin::kIncompatibleClient, ReplyCode::NcClient},
    {admin::kClientStats, ReplyCode::Stats},
    {admin::kGetPassword, ReplyCode::Pass},
    {admin::kGetPassMode, ReplyCode::PassMode},
    {admin::kGetUdpPort, ReplyCode::UdpPort},
    {admin::kGetDoStats, ReplyCode::DoStats},
    {admin::kGetLogPath, ReplyCode::LogPath},
    {admin::kGetAddresses, ReplyCode::Ip},
    {admin::kLogLine, ReplyCode::AddLog},
    {admin::kGetFileMode, ReplyCode::FileMode},
    {admin::kGetConfigPath, ReplyCode::ConfigPath},
    {admin::kConfigError, ReplyCode::ConfigErr},
    {admin::kBackupRecord, ReplyCode::Backup},
    {admin::kBackupsEnd, ReplyCode::BackupsEnd},
    {admin::kClientFile, ReplyCode::ClFile},
    {admin::BareKeyword(admin::kRestoreBackup), ReplyCode::RestoreBackup},
    {admin::kReleaseLock, ReplyCode::ReleaseLock},
    {admin::kDamagedLists, ReplyCode::DamagedLists},
    {admin::kAcknowledgeDamage, ReplyCode::AcknowledgeDamage},
    {admin::kBackupAuthor, ReplyCode::BackupBy},
}};

}  // namespace

// Compares whole words, so "getfilestats" is not taken for "getfile" and the order of the rows
// does not matter. "GETPORT" finds ReplyCode::Port, but "getport:" finds nothing, so the caller
// cuts the ":" and the value off first.
std::optional<ReplyCode> FindReplyCode(std::string_view keyword) {
    for (const auto& [word, code] : kReplies)
        if (EqualsIgnoreAsciiCase(word, keyword)) return code;
    return std::nullopt;
}

// The word comes back without a ":", as "setfile" for ReplyCode::SetFile. The view points at
// constant text and stays valid for the whole run; it is empty for a number cast to ReplyCode that
// has no row.
std::string_view ReplyKeyword(ReplyCode code) {
    for (const auto& [word, known] : kReplies)
        if (known == code) return word;
    return {};
}

}  // namespace vnt
