// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/BackupRotation.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>
#include <tuple>

namespace vnt {
namespace {

// Uses the overload that reports an error instead of throwing, so a file deleted during a listing
// merely drops out of it.
std::optional<std::chrono::system_clock::time_point> LastWriteTime(
    const std::filesystem::directory_entry& entry) {
    std::error_code error;
    auto time = entry.last_write_time(error);
    if (error) return std::nullopt;
    // The file clock may count from another epoch than the system clock, so its times must be
    // converted before they are compared with `now`.
    return std::chrono::file_clock::to_sys(time);
}

std::optional<BackupInfo> BackupInfoOf(const std::filesystem::directory_entry& entry) {
    // A symbolic link could lead anywhere, so only the entry itself counts.
    std::error_code error;
    // symlink_status looks at the link itself; status would report the type of its target and let
    // a link to a regular file through.
    if (!std::filesystem::is_regular_file(entry.symlink_status(error)) || error)
        return std::nullopt;
    const std::uintmax_t size = entry.file_size(error);
    if (error) return std::nullopt;
    const auto time = LastWriteTime(entry);
    if (!time) return std::nullopt;
    return BackupInfo{entry.path().filename().string(), size, *time};
}

// Comparing the names as well gives a fixed order for equal times: "a_2.vtp.bak" comes before
// "a_1.vtp.bak".
bool NewerFirst(const BackupInfo& a, const BackupInfo& b) {
    return std::tie(a.lastWrite, a.name) > std::tie(b.lastWrite, b.name);
}

// Days since 1970-01-01 of the local calendar date.
int64_t LocalDay(std::chrono::system_clock::time_point when) {
    // The local date decides, not the elapsed hours: 23:30 and 00:30 local time are one hour apart
    // but fall on different days.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
    const std::chrono::year_month_day date{std::chrono::year(local.tm_year + 1900),
                                           std::chrono::month(local.tm_mon + 1),
                                           std::chrono::day(local.tm_mday)};
    // Counting calendar dates keeps neighbouring days exactly 1 apart, even when a clock change
    // makes a day 23 or 25 hours long.
    return std::chrono::sys_days(date).time_since_epoch().count();
}

// The backups of the list that the rule keeps, by index.
std::set<size_t> KeptBackups(const std::vector<ScannedBackup>& backups, const RotationRule& rule,
                             std::chrono::system_clock::time_point now) {
    // Indexes are sorted instead of the backups, because the result has to name positions in the
    // caller's list.
    std::vector<size_t> newestFirst(backups.size());
    for (size_t i = 0; i < newestFirst.size(); ++i) newestFirst[i] = i;
    // Of equal times the first listed counts as the older one, as the scan chooses the oldest.
    std::sort(newestFirst.begin(), newestFirst.end(), [&backups](size_t a, size_t b) {
        return std::tie(backups[a].lastWrite, a) > std::tie(backups[b].lastWrite, b);
    });
    std::set<size_t> kept;
    std::set<int64_t> daysSeen;
    const int64_t today = LocalDay(now);
    for (size_t rank = 0; rank < newestFirst.size(); ++rank) {
        const size_t index = newestFirst[rank];
        // The count can be -1 here when NextExpiredBackup has taken off the spared backup. Without
        // the clamp the cast would turn it into a huge number and keep every backup.
        if (rank < static_cast<size_t>(std::max(rule.maxCount, 0))) kept.insert(index);
        const int64_t day = LocalDay(backups[index].lastWrite);
        // Going from newest to oldest, the first backup met of a day is that day's newest. With
        // maxCount 1, keepDays 2, today 100 and backups of days 100, 100, 99 and 98, the first is
        // kept by both rules, the second by neither, the third for its day (1 < 2), and the fourth
        // goes (2 is not below 2).
        if (today - day < rule.keepDays && daysSeen.insert(day).second) kept.insert(index);
    }
    return kept;
}

}  // namespace

bool MatchesBackupPattern(std::string_view name) {
    static constexpr std::string_view kSuffix = ".vtp.bak";
    // Without this check a shorter name would make the iterator below point before its start.
    if (name.size() < kSuffix.size()) return false;
    // Only the name's characters are lowered, since the suffix is lower case already. The cast is
    // needed because tolower is undefined for negative char values.
    return std::equal(kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
                      [](char a, char b) { return a == std::tolower((unsigned char)b); });
}

BackupScan ScanBackups(const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now) {
    BackupScan scan;
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        return scan;
    }
    // Starting at `now` with a strict comparison keeps out entries dated `now` or later and leaves
    // the first listed of equal times in place.
    auto earliest = now;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!MatchesBackupPattern(entry.path().filename().string())) continue;
        auto time = LastWriteTime(entry);
        // An entry whose time cannot be read is left out of the count too, so `count` equals the
        // size of `backups`.
        if (!time) continue;
        ++scan.count;
        scan.backups.push_back({entry.path(), *time});
        if (*time < earliest) {
            earliest = *time;
            scan.oldest = entry.path();
        }
    }
    return scan;
}

// Names one backup and deletes nothing. The same scan gives the same answer again, so a caller
// that deletes several must drop each deleted one from the scan.
std::optional<std::filesystem::path> NextExpiredBackup(const BackupScan& scan,
                                                       const RotationRule& rule,
                                                       std::chrono::system_clock::time_point now,
                                                       const std::filesystem::path& spared) {
    // The spared backup takes one of the places the count keeps.
    std::vector<ScannedBackup> others;
    RotationRule rest = rule;
    for (const ScannedBackup& backup : scan.backups) {
        // With maxCount 3 and the spared backup in the scan, the count keeps 2 of the others. The
        // paths are compared as written, so `spared` must be spelled as the scan spells it.
        if (!spared.empty() && backup.path == spared)
            --rest.maxCount;
        else
            others.push_back(backup);
    }
    const std::set<size_t> kept = KeptBackups(others, rest, now);
    std::optional<std::filesystem::path> oldest;
    auto earliest = now;
    for (size_t i = 0; i < others.size(); ++i) {
        // The times are compared here again because `others` is in listing order, not sorted.
        if (kept.count(i) || others[i].lastWrite >= earliest) continue;
        earliest = others[i].lastWrite;
        oldest = others[i].path;
    }
    return oldest;
}

// "words.vtp" with the stamp "0301" gives "words_0301.vtp.bak". IsBackupOf takes names apart by
// the same pattern, so the two must change together.
std::optional<std::string> BackupFileName(std::string_view fileName, std::string_view stamp) {
    auto at = fileName.find(".vtp");
    if (at == std::string_view::npos) return std::nullopt;
    std::string name(fileName.substr(0, at));
    name.append("_").append(stamp).append(fileName.substr(at)).append(".bak");
    return name;
}

bool IsBackupOf(std::string_view backupName, std::string_view phraseFileName) {
    const size_t at = phraseFileName.find(".vtp");
    if (at == std::string_view::npos || !MatchesBackupPattern(backupName)) return false;
    const std::string prefix = std::string(phraseFileName.substr(0, at)) + "_";
    const std::string suffix = std::string(phraseFileName.substr(at)) + ".bak";
    if (backupName.size() < prefix.size() + suffix.size()) return false;
    // Both comparisons respect letter case, unlike MatchesBackupPattern. What stands between
    // prefix and suffix is not examined as a stamp.
    if (!backupName.starts_with(prefix) || !backupName.ends_with(suffix)) return false;
    // Without the cast, bytes above 0x7F would be negative where char is signed and would count as
    // control characters, rejecting names with UTF-8 letters.
    return std::none_of(backupName.begin(), backupName.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<BackupInfo> ListBackups(const std::filesystem::path& folder,
                                    std::string_view phraseFileName) {
    std::vector<BackupInfo> backups;
    std::error_code error;
    // A range-based for would throw when advancing fails. Here an error ends the loop, and the
    // backups found until then are still returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!IsBackupOf(it->path().filename().string(), phraseFileName)) continue;
        if (auto backup = BackupInfoOf(*it)) backups.push_back(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), NewerFirst);
    return backups;
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged.
const BackupInfo* FindListedBackup(const std::vector<BackupInfo>& backups, std::string_view name) {
    for (const BackupInfo& backup : backups)
        if (backup.name == name) return &backup;
    return nullptr;
}

}  // namespace vnt
