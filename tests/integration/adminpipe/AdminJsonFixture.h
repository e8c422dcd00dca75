// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of vntadmin's JSON interface share: a real vntserver, vntadmin run against
// it with --json (its one document parsed), the session started on it, and workstations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/workstation/WorkstationClient.h"
#include "tests/integration/adminpipe/SessionProcess.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"
#include "tools/vntadmin/JsonText.h"

namespace vnt {

// Test failures show JSON values as their text.
inline void PrintTo(const JsonValue& value, std::ostream* out) {
    *out << WriteJson(value);
}

}  // namespace vnt

namespace vnt::test {

struct JsonResult {
    int exitCode = -1;
    JsonValue document;  // {"unreadable": out} when the output is not one JSON line
    std::string out;
};

inline JsonResult AdminJson(const std::filesystem::path& pipe, std::vector<std::string> command) {
    command.insert(command.begin(), {VNTADMIN_PATH, "--json", "--pipe", pipe.string()});
    const ProgramResult result = RunProgram(command);
    JsonResult parsed{result.exitCode, JsonValue{{"unreadable", result.out}}, result.out};
    if (!result.out.empty() && result.out.back() == '\n' &&
        result.out.find('\n') == result.out.size() - 1) {
        try {
            parsed.document = ParseJson(result.out);
        } catch (const JsonError&) {
        }
    }
    return parsed;
}

// The value at a path of keys ("server", "running"); null when a key is missing.
inline JsonValue At(const JsonValue& value, std::initializer_list<const char*> keys) {
    const JsonValue* at = &value;
    for (const char* key : keys) {
        at = at->Find(key);
        if (!at) return {};
    }
    return *at;
}

inline std::unique_ptr<client::WorkstationClient> Workstation(
    const ServerProcess& server, const std::string& user, const std::string& version = "8.1.0") {
    auto workstation = std::make_unique<client::WorkstationClient>("127.0.0.1", server.TcpPort(),
                                                                   std::chrono::seconds(10));
    workstation->Authenticate("");
    workstation->Register({version, "PC1", "WG", user});
    workstation->Version();
    return workstation;
}

// Takes the edit lock, uploads content and releases the lock.
inline void Upload(client::WorkstationClient& workstation, const std::string& content) {
    ASSERT_EQ(workstation.TryFileMod().code, 200);
    ASSERT_EQ(workstation.Connection().Command("UPDATEFILE").code, 200);
    workstation.Connection().WritePayload(content);
    ASSERT_EQ(workstation.EndFileMod().code, 200);
}

inline std::unique_ptr<SessionProcess> StartSession(const std::filesystem::path& pipe,
                                                    const std::string& poll = "100") {
    return std::make_unique<SessionProcess>(std::vector<std::string>{
        VNTADMIN_PATH, "--pipe", pipe.string(), "session", "--poll", poll});
}

}  // namespace vnt::test
