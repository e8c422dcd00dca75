// SPDX-License-Identifier: GPL-3.0-or-later
// Who saved each version of the phrase file, against the real vntserver: two workstations save
// in turn, an administrator restores, and the backups name their authors, also after a restart.
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "tests/integration/adminpipe/AdminJsonFixture.h"

namespace vnt::test {
namespace {

// "kind who" for each backup, newest first; "unknown" when the server names nobody.
std::vector<std::string> Authors(const std::filesystem::path& pipe) {
    const JsonResult result = AdminJson(pipe, {"backups"});
    std::vector<std::string> authors;
    const JsonValue backups = At(result.document, {"backups"});
    if (!backups.IsArray()) return {"unreadable: " + result.out};
    for (const JsonValue& backup : backups.AsArray()) {
        const JsonValue by = At(backup, {"saved_by"});
        if (by.IsNull()) {
            authors.push_back("unknown");
            continue;
        }
        const bool client = At(by, {"kind"}) == JsonValue("client");
        authors.push_back(client ? "client " + At(by, {"client"}).AsString() + " " +
                                       At(by, {"ip"}).AsString()
                                 : "admin " + At(by, {"user"}).AsString());
        EXPECT_TRUE(At(backup, {"saved_at"}).IsString());
    }
    return authors;
}

std::string ThisUser() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "uid " + std::to_string(::geteuid());
}

TEST(BackupAuthorsTest, BackupsNameWhoSavedThemAndKeepItAcrossARestart) {
    std::filesystem::path data, documents;
    TempFolder keep;
    {
        ServerOptions options;
        options.dataDir = keep.Path() / "data";
        options.documentsDir = keep.Path() / "documents";
        ServerProcess server(options);
        std::filesystem::create_directories(server.DefaultPhraseFile().parent_path());
        std::ofstream(server.DefaultPhraseFile()) << "v1";
        auto anna = Workstation(server, "anna");
        auto bert = Workstation(server, "bert");
        Upload(*anna, "v2 by anna");
        Upload(*bert, "v3 by bert");
        // The backups hold v1 (unknown) and v2 (anna); restoring v2 backs up v3 (bert).
        const JsonValue backups =
            At(AdminJson(server.PipePath(), {"backups"}).document, {"backups"});
        ASSERT_TRUE(backups.IsArray());
        ASSERT_EQ(backups.AsArray().size(), 2u);
        const std::string annas = At(backups.AsArray()[0], {"name"}).AsString();
        anna.reset();
        bert.reset();
        ASSERT_EQ(AdminJson(server.PipePath(), {"restore", annas, "--yes"}).exitCode, 0);
        // An upload after the restore backs up the restored version, saved by the administrator.
        auto carl = Workstation(server, "carl");
        Upload(*carl, "v4 by carl");
        const std::vector<std::string> expected = {"admin " + ThisUser(),
                                                   "client WG\\PC1\\bert 127.0.0.1",
                                                   "client WG\\PC1\\anna 127.0.0.1", "unknown"};
        EXPECT_EQ(Authors(server.PipePath()), expected);
        ProgramResult text =
            RunProgram({VNTADMIN_PATH, "--pipe", server.PipePath().string(), "backups"});
        EXPECT_NE(text.out.find("SAVED BY"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("WG\\PC1\\bert (127.0.0.1)"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find(ThisUser() + " (restore)"), std::string::npos) << text.out;
        data = server.DataDir();
        documents = server.DocumentsDir();
        server.Stop();
    }
    ServerOptions again;
    again.dataDir = data;
    again.documentsDir = documents;
    ServerProcess restarted(again);
    EXPECT_EQ(Authors(restarted.PipePath()),
              (std::vector<std::string>{"admin " + ThisUser(), "client WG\\PC1\\bert 127.0.0.1",
                                        "client WG\\PC1\\anna 127.0.0.1", "unknown"}));
}

}  // namespace
}  // namespace vnt::test
