// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which client lists (the known clients, the block list) have lost a line that could not be
// read, until an administrator acknowledges it. A lost line may have been a client whose rights
// were withdrawn or who was blocked; while the state lasts, a client that is not in the readable
// part of the lists is given no write and no configuration access.
//
// The next save rewrites the lists from their readable part, so the damage could no longer be
// seen in them: the state is kept in a file of its own in the data folder (one list's file name
// a line) and survives restarts. A marker that exists but cannot be read counts as damage of
// both lists. Active() from any thread; everything else on the main loop. Failures throw
// std::system_error; the state in memory stays as it was found or noted.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vnt {

// The client lists' files in the data folder.
constexpr const char* kKnownClientsFile = "clients.txt";
constexpr const char* kBlockListFile = "block.txt";

class ClientListDamage {
  public:
    static constexpr const char* kMarkerName = "damaged-lists.txt";

    // Reads the marker of `folder`; true when it shows damage.
    bool Load(const std::filesystem::path& folder);
    // Adds a damaged list (its file name) and writes the marker; true when it was not noted yet.
    // The name is noted in memory even when the marker cannot be written (that throws).
    bool Note(const std::filesystem::path& folder, const std::string& fileName);
    // Ends the state and removes the marker; the names that were acknowledged, none when there
    // was no damage. Throws, and keeps the state, when the marker cannot be removed.
    std::vector<std::string> Acknowledge(const std::filesystem::path& folder);

    bool Active() const { return active_; }
    std::vector<std::string> Files() const;

  private:
    mutable std::mutex lock_;
    std::vector<std::string> files_;
    std::atomic<bool> active_{false};
};

// The names joined by "," as the admin channel carries them.
std::string JoinDamagedLists(const std::vector<std::string>& files);

}  // namespace vnt
