// SPDX-License-Identifier: GPL-3.0-or-later
// A socket another local user put where an admin tool looks for the server's gets nothing from
// vntadmin or the pipe bridge: not the new password, not a frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adminsocket/FdIo.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"
#include "tools/vntadmin/JsonText.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRefused = 5;  // the exit code of a refusal, also of a socket not trusted
// The other local user (no account needed), and a user whose default socket the planter got
// to first; taken from the process id, so that runs side by side do not meet in /tmp.
const uid_t kPlanter = 50000 + static_cast<uid_t>(::getpid() % 5000) * 2;
const uid_t kVictim = kPlanter + 1;

// What the other user set up: the socket's folder (made unless it exists) given to
// `folderOwner`, and a listener at the socket that runs as `listener`. It greets whoever
// connects as the real server does and counts every byte it receives.
class PlantedServer {
  public:
    PlantedServer(const fs::path& socket, uid_t folderOwner, uid_t listener) {
        int report[2], stop[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(report[0]);
            ::close(stop[1]);
            ::_exit(Serve(socket, folderOwner, listener, report[1], stop[0]));
        }
        ::close(report[1]);
        ::close(stop[0]);
        report_.Reset(report[0]);
        stop_.Reset(stop[1]);
        char ready = 0;
        if (::read(report_.Get(), &ready, 1) != 1) throw std::runtime_error("no planted server");
    }
    ~PlantedServer() {
        if (child_ > 0) BytesReceived();
    }

    // Ends the planted server, once the client has ended, and tells what it received.
    long BytesReceived() {
        stop_.Reset();
        long total = -1;
        if (::read(report_.Get(), &total, sizeof total) != sizeof total) total = -1;
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        return total;
    }

  private:
    static int Serve(const fs::path& socket, uid_t folderOwner, uid_t listener, int report,
                     int stop) {
        const fs::path folder = socket.parent_path();
        ::mkdir(folder.c_str(), 0755);
        if (::chown(folder.c_str(), folderOwner, folderOwner) != 0) return 1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        UniqueFd server(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0));
        if (::bind(server.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socket.c_str(), 0666) != 0)
            return 2;
        // Who listens is who the connecting side sees.
        if (::setgid(listener) != 0 || ::setuid(listener) != 0) return 3;
        if (::listen(server.Get(), 8) != 0 || ::write(report, "r", 1) != 1) return 4;
        long total = 0;
        UniqueFd client;
        for (bool stopping = false; !stopping;) {
            pollfd waiting[] = {
                {stop, POLLIN, 0}, {server.Get(), POLLIN, 0}, {client.Get(), POLLIN, 0}};
            ::poll(waiting, client.Valid() ? 3 : 2, 10000);
            stopping = waiting[0].revents != 0;
            if (!client.Valid()) {
                client.Reset(::accept4(server.Get(), nullptr, nullptr, SOCK_NONBLOCK));
                if (client.Valid()) ::send(client.Get(), "VNTPIPE 1 OK", 12, MSG_NOSIGNAL);
            }
            while (client.Valid()) {
                char buffer[4096];
                const ssize_t got = ::recv(client.Get(), buffer, sizeof buffer, 0);
                if (got > 0) {
                    total += got;
                    continue;
                }
                if (got == 0 || errno != EAGAIN) client.Reset();  // the client has gone
                break;
            }
        }
        return ::write(report, &total, sizeof total) == sizeof total ? 0 : 5;
    }

    pid_t child_ = -1;
    UniqueFd report_, stop_;
};

std::vector<std::string> AsVictim(std::vector<std::string> command) {
    command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(kVictim),
                                     "--regid=" + std::to_string(kVictim), "--clear-groups", "env",
                                     "-u", "XDG_RUNTIME_DIR", "-u", "VANTOR_PIPE"});
    return command;
}

class PlantedSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other local users";
        if (::getpwuid(kPlanter) || ::getpwuid(kVictim))
            GTEST_SKIP() << "the user ids " << kPlanter << " and " << kVictim << " are taken";
        std::filesystem::permissions(temp.Path(), fs::perms(0755));
    }

    // The new password through vntadmin, or a frame through the bridge.
    static ProgramResult Send(const std::string& tool, const std::vector<std::string>& pipe,
                              bool asVictim) {
        std::vector<std::string> command =
            tool == "vntadmin"
                ? std::vector<std::string>{VNTADMIN_PATH}
                : std::vector<std::string>{ServerProcess::Binary().string(), "pipe-bridge"};
        command.insert(command.end(), pipe.begin(), pipe.end());
        if (tool == "vntadmin") command.insert(command.end(), {"set", "pass"});
        const std::string input =
            tool == "vntadmin" ? "new-secret\n" : std::string("\"x\"\n\0\0", 6);
        return RunProgram(asVictim ? AsVictim(command) : command, {}, input);
    }

    // vntadmin's error document for the socket, as a page reads it.
    static JsonValue ErrorOf(const fs::path& socket) {
        const ProgramResult result =
            RunProgram({VNTADMIN_PATH, "--json", "--pipe", socket.string(), "status"});
        EXPECT_EQ(result.exitCode, kRefused) << result.out;
        try {
            const JsonValue document = ParseJson(result.out);
            if (const JsonValue* error = document.Find("error")) return *error;
        } catch (const JsonError&) {
        }
        ADD_FAILURE() << "no error document: " << result.out;
        return {};
    }

    TempFolder temp;
};

TEST_F(PlantedSocketTest, APlantedSocketReceivesNothing) {
    const fs::path shared = temp / "shared";  // like /tmp: every user may make folders there
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path rootsFolder = temp / "roots";
    fs::create_directories(rootsFolder);
    struct Case {
        const char* name;
        fs::path socket;
        uid_t folderOwner;
        std::string message;
    };
    const Case cases[] = {
        {"a folder the other user made first", shared / "vantor-4242/VantorPipe", kPlanter,
         "its folder " + (shared / "vantor-4242").string() + " belongs to uid " +
             std::to_string(kPlanter)},
        {"the other user listening in root's folder", rootsFolder / "VantorPipe", 0,
         "the program listening there runs as uid " + std::to_string(kPlanter)},
    };
    for (const Case& c : cases) {
        for (const char* tool : {"vntadmin", "pipe-bridge"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + tool);
            PlantedServer planted(c.socket, c.folderOwner, kPlanter);
            const ProgramResult result = Send(tool, {"--pipe", c.socket.string()}, false);
            EXPECT_EQ(planted.BytesReceived(), 0);
            EXPECT_EQ(result.exitCode, kRefused) << result.err;
            EXPECT_NE(result.err.find("refusing the admin socket " + c.socket.string()),
                      std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            fs::remove(c.socket);
        }
    }
}

TEST_F(PlantedSocketTest, TheJsonErrorSaysTheSocketIsNotTrustedWithoutAGroupHint) {
    const fs::path shared = temp / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path socket = shared / "vantor-4242/VantorPipe";
    PlantedServer planted(socket, kPlanter, kPlanter);
    const JsonValue error = ErrorOf(socket);
    EXPECT_EQ(planted.BytesReceived(), 0);
    EXPECT_EQ(error.Find("reason") ? *error.Find("reason") : JsonValue(), JsonValue("not_trusted"))
        << WriteJson(error);
    EXPECT_EQ(error.Find("code") ? *error.Find("code") : JsonValue(), JsonValue(kRefused));
    EXPECT_EQ(error.Find("hint"), nullptr) << WriteJson(error);  // joining a group does not help
    const JsonValue* message = error.Find("message");
    ASSERT_TRUE(message && message->IsString()) << WriteJson(error);
    EXPECT_NE(message->AsString().find("refusing the admin socket " + socket.string()),
              std::string::npos)
        << message->AsString();
    EXPECT_NE(message->AsString().find("belongs to uid " + std::to_string(kPlanter)),
              std::string::npos)
        << message->AsString();
}

TEST_F(PlantedSocketTest, TheDefaultSocketWithoutARuntimeFolderIsCheckedToo) {
    // Without XDG_RUNTIME_DIR a tool looks in /tmp/vantor-UID, which any user can make first.
    const fs::path socket = "/tmp/vantor-" + std::to_string(kVictim) + "/VantorPipe";
    for (const char* tool : {"vntadmin", "pipe-bridge"}) {
        SCOPED_TRACE(tool);
        fs::remove_all(socket.parent_path());
        {
            PlantedServer planted(socket, kPlanter, kPlanter);
            const ProgramResult result = Send(tool, {}, true);
            EXPECT_EQ(planted.BytesReceived(), 0);
            EXPECT_EQ(result.exitCode, kRefused) << result.err;
            EXPECT_NE(result.err.find("refusing the admin socket " + socket.string()),
                      std::string::npos)
                << result.err;
        }
        fs::remove_all(socket.parent_path());
    }
}

TEST_F(PlantedSocketTest, ASocketOfRootsReceivesTheBridgedFrame) {
    // The same stand-in, trusted: what the refusals above keep from it arrives here.
    const fs::path socket = temp / "roots/VantorPipe";
    PlantedServer planted(socket, 0, 0);
    const ProgramResult result = Send("pipe-bridge", {"--pipe", socket.string()}, false);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("VNTPIPE 1 OK\n", 0), 0u) << result.out;
    EXPECT_EQ(planted.BytesReceived(), 6);
}

}  // namespace
}  // namespace vnt::test
