// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the phrase file tests send and check: random file contents, a download's result and the
// backups an upload left.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/workstation/WorkstationClient.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {

inline std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// GETFILE RELOAD or plain: the reply code, and the content for 200.
inline std::pair<int, std::string> GetFile(client::WorkstationClient& workstation,
                                           bool reload = false) {
    std::string content;
    const auto reply =
        workstation.GetFile(reload, [&content](std::string_view piece) { content.append(piece); });
    return {reply.code, content};
}

// Takes the lock, uploads and releases it; false when the server reported 256.
inline bool Upload(client::WorkstationClient& workstation, const std::string& content) {
    EXPECT_EQ(workstation.TryFileMod().code, 200);
    EXPECT_EQ(workstation.Connection().Command("UPDATEFILE").code, 200);
    workstation.Connection().WritePayload(content);
    bool failed = false;
    EXPECT_EQ(workstation.EndFileMod(&failed).code, 200);
    return !failed;
}

// The content of every backup in the backup folder (a name ending in ".vtp.bak"; the folder
// also holds the index of who saved them).
inline std::vector<std::string> BackupContents(const std::filesystem::path& backupFolder) {
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(backupFolder)) {
        if (entry.path().filename().string().ends_with(".vtp.bak"))
            contents.push_back(ReadFile(entry.path()));
    }
    return contents;
}

}  // namespace vnt::test
