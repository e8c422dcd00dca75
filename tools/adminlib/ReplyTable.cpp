/*
 * Maps the keywords of server messages to reply codes and back through one constant table.
 * FindReplyCode and ReplyKeyword both scan it from the front, so a new reply takes one row and
 * works in both directions.
 */
#include "tools/adminlib/ReplyTable.h"

#include <array>
#include <utility>

#include "adminsocket/ClientListDamageWords.h"
#include "common/AsciiText.h"

namespace vnt {
namespace {

// The size must match the rows: too small does not compile, and too large adds pairs with an empty
// word that an empty keyword could match. Words and codes should stay unique, as the first match
// wins.
constexpr std::array<std::pair<std::string_view, ReplyCode>, 40> kReplies{{
    {"getfilestats", ReplyCode::FileStats},
    {"clcount", ReplyCode::ClCount},
    {"cladd", ReplyCode::ClAdd},
    {"cldel", ReplyCode::ClDel},
    {"getfile", ReplyCode::File},
    {"setfile", ReplyCode::SetFile},
    {"getport", ReplyCode::Port},
    {"getlogsize", ReplyCode::LogSize},
    {"getdobackup", ReplyCode::DoBackup},
    {"getdefwrite", ReplyCode::DefWrite},
    {"getdefconfig", ReplyCode::DefConfig},
    {"start", ReplyCode::Start},
    {"stop", ReplyCode::Stop},
    {"getfileupdate", ReplyCode::FileUpdate},
    {"getdolog", ReplyCode::DoLog},
    {"getver", ReplyCode::Version},
    {"gettcpok", ReplyCode::TcpOk},
    {"compatible", ReplyCode::Compatible},
    {"notcompatible", ReplyCode::NotCompatible},
    {"getbackupcount", ReplyCode::BackupCount},
    {"ncclient", ReplyCode::NcClient},
    {"stats", ReplyCode::Stats},
    {"getpass", ReplyCode::Pass},
    {"getpassmode", ReplyCode::PassMode},
    {"getudpport", ReplyCode::UdpPort},
    {"getdostats", ReplyCode::DoStats},
    {"getlogpath", ReplyCode::LogPath},
    {"getip", ReplyCode::Ip},
    {"addlog", ReplyCode::AddLog},
    {"getfilemode", ReplyCode::FileMode},
    {"getconfigpath", ReplyCode::ConfigPath},
    {"configerr", ReplyCode::ConfigErr},
    {"backup", ReplyCode::Backup},
    {"backupsend", ReplyCode::BackupsEnd},
    {"clfile", ReplyCode::ClFile},
    {"restorebackup", ReplyCode::RestoreBackup},
    {"releaselock", ReplyCode::ReleaseLock},
    {admin::kDamagedLists, ReplyCode::DamagedLists},
    {admin::kAcknowledgeDamage, ReplyCode::AcknowledgeDamage},
    {"backupby", ReplyCode::BackupBy},
}};

}  // namespace

std::optional<ReplyCode> FindReplyCode(std::string_view keyword) {
    // The whole word is compared, since "backup", "backupsend" and "backupby" begin alike. The
    // keyword has to come without its payload.
    for (const auto& [word, code] : kReplies)
        if (EqualsIgnoreAsciiCase(word, keyword)) return code;
    return std::nullopt;
}

std::string_view ReplyKeyword(ReplyCode code) {
    for (const auto& [word, known] : kReplies)
        if (known == code) return word;
    // An empty view marks a code with no row; otherwise the view refers to text that lives as long
    // as the program.
    return {};
}

}  // namespace vnt
