// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ClientListDamage.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/AsciiText.h"
#include "common/AtomicFile.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// The marker names who may see the data folder's other files.
constexpr mode_t kMarkerMode = 0640;

// Reads what MarkerText writes, but also accepts blank lines and a last line without a newline:
// "clients.txt\n\nblock.txt" gives two names.
std::vector<std::string> MarkerLines(const std::string& bytes) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view name =
            TrimControls(std::string_view(bytes).substr(start, end - start));
        if (!name.empty()) names.emplace_back(name);
        // After a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
    }
    return names;
}

std::string MarkerText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
}

}  // namespace

bool ClientListDamage::Load(const fs::path& folder) {
    const fs::path marker = folder / kMarkerName;
    std::error_code error;
    // Only a certain absence means no damage. If the check itself fails, the read below is tried
    // and decides.
    if (!fs::exists(marker, error) && !error) return false;
    std::vector<std::string> names;
    try {
        names = MarkerLines(ReadWholeFile(marker));
    } catch (const std::system_error&) {
        // Unreadable: what it named is unknown, so both lists count as damaged.
    }
    // An empty marker ends up here as well, so a marker that exists never reads as "no damage".
    if (names.empty()) names = {kKnownClientsFile, kBlockListFile};
    std::lock_guard guard(lock_);
    files_ = std::move(names);
    active_ = true;
    return true;
}

// Notes in memory first and then writes the marker. The write works on a copy after the lock is
// released, so Files() does not wait for the disk.
bool ClientListDamage::Note(const fs::path& folder, const std::string& fileName) {
    std::vector<std::string> names;
    {
        std::lock_guard guard(lock_);
        if (std::find(files_.begin(), files_.end(), fileName) != files_.end()) return false;
        files_.push_back(fileName);
        active_ = true;
        names = files_;
    }
    // The marker is replaced whole, so it needs the names noted earlier as well as the new one.
    WriteFileAtomically(folder / kMarkerName, MarkerText(names), FileSync::ToDisk, kMarkerMode);
    return true;
}

std::vector<std::string> ClientListDamage::Acknowledge(const fs::path& folder) {
    std::lock_guard guard(lock_);
    if (!active_) return {};
    std::error_code error;
    // Removing a file that does not exist is no error, so damage held only in memory can be
    // acknowledged too.
    fs::remove(folder / kMarkerName, error);
    if (error) throw std::system_error(error, (folder / kMarkerName).string());
    // Reached only once the marker is gone; otherwise a restart would bring back damage already
    // acknowledged.
    active_ = false;
    // Hands out the names and leaves the list empty, so a later Note of the same file counts as
    // new.
    return std::exchange(files_, {});
}

std::vector<std::string> ClientListDamage::Files() const {
    std::lock_guard guard(lock_);
    return files_;
}

// No names give an empty text, with no separator.
std::string JoinDamagedLists(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        if (!text.empty()) text += admin::kDamagedListSeparator;
        text += file;
    }
    return text;
}

}  // namespace vnt
