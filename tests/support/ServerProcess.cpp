// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

// Prepares folders, ports, a config file and a notify socket, then launches the server as a child
// process and watches it through its log, its notify messages and its exit status. The constructor
// does this in a fixed order: the config and the bound notify socket must exist before the start,
// since the server may use both at once. Waiting is by polling against a steady-clock deadline.
// Once a wait has reaped the process, exited_ and exitStatus_ hold the outcome, and later calls
// rely on them instead of the process ID.
extern char** environ;

namespace vnt::test {
namespace {

// The lowest port the kernel hands out to connections that bind none: test servers take ports
// below it, so that no client socket of a parallel test can take a server's port between the
// choice and the server's bind.
int FirstEphemeralPort() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int first = 0;
    // Only the first of the file's two numbers is read; 32768, the usual Linux default, stands in
    // when the file can't be read.
    return range >> first ? first : 32768;
}

// Tries the port on all IPv4 addresses at once, so a socket holding it on just one of them makes
// the bind fail. TCP and UDP ports are separate, hence the type.
bool CanBind(int type, int port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

int FreePort(int type) {
    constexpr int kLowest = 10000;
    const int end = FirstEphemeralPort();
    // The range must hold more than 1000 ports: an ephemeral start of 11000 throws, 11001 is
    // accepted.
    if (end <= kLowest + 1000) throw std::runtime_error("no port range below the ephemeral one");
    // Mixing in the process ID helps test processes running side by side draw different ports. The
    // generator is static, so a second call continues the sequence instead of starting a new one.
    static std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> port(kLowest, end - 1);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int candidate = port(pick);
        if (CanBind(type, candidate)) return candidate;
    }
    throw std::runtime_error("no free port");
}

// "<device>:<inode>" of the file, created empty if need be.
std::string FileIdentity(const std::string& path) {
    // There is no O_TRUNC here, so a file that already exists keeps its content and its inode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat info {};
    const bool known = fd >= 0 && fstat(fd, &info) == 0;
    if (fd >= 0) close(fd);
    if (!known) throw std::runtime_error("cannot create " + path);
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

int FreeTcpPort() {
    return FreePort(SOCK_STREAM);
}
int FreeUdpPort() {
    return FreePort(SOCK_DGRAM);
}

std::filesystem::path ServerProcess::Binary() {
    return VNTSERVER_PATH;
}

// The paths are derived from temp_, which the class declares ahead of them and which is therefore
// constructed first; that order must stay.
ServerProcess::ServerProcess(ServerOptions options)
    : dataDir_(options.dataDir.empty() ? temp_.Path() / "data" : options.dataDir),
      documentsDir_(options.documentsDir.empty() ? temp_.Path() / "documents"
                                                 : options.documentsDir),
      pipePath_(temp_.Path() / "pipe/VantorPipe"),
      notifyPath_(temp_.Path() / "notify.sock") {
    std::filesystem::create_directories(dataDir_);
    std::filesystem::create_directories(documentsDir_);
    tcpPort_ = FreeTcpPort();
    udpPort_ = FreeUdpPort();
    if (options.writeConfig) WriteConfig(options);

    notifyFd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most size - 1 bytes are copied, so the path always ends in a
    // null byte.
    std::strncpy(address.sun_path, notifyPath_.c_str(), sizeof(address.sun_path) - 1);
    if (bind(notifyFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind the notify socket");
    }
    // The socket is bound by now, so a READY=1 sent before the wait below begins is queued in it
    // and not lost.
    Start(options);
    if (options.waitUntilReady && !WaitForNotify("READY=1")) {
        throw std::runtime_error("vntserver did not become ready; stderr:\n" + Stderr());
    }
}

// SIGTERM comes first, with WaitExit's default of 15 seconds to end in, then SIGKILL and a
// blocking wait. The process is thus reaped before temp_, destroyed after this body, removes the
// folder it ran in.
ServerProcess::~ServerProcess() {
    if (pid_ > 0 && !exited_) {
        Stop();
        if (!exited_) {
            Signal(SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (notifyFd_ >= 0) close(notifyFd_);
}

void ServerProcess::WriteConfig(const ServerOptions& options) const {
    std::string text = options.rawConfig;
    if (text.empty()) {
        // The map gathers values of one section under a single heading even when the options list
        // them apart. Sections come out sorted by name, values within one in their given order.
        std::map<std::string, std::vector<ConfigValue>> sections;
        bool hasPort = false, hasUdp = false;
        for (const auto& value : options.config) {
            sections[value.section].push_back(value);
            hasPort |= value.section == "Network" && value.key == "Port";
            hasUdp |= value.section == "Network" && value.key == "UDPPort";
        }
        // Each port is filled in on its own: options that give only Network/Port still get a
        // UDPPort line with udpPort_. A port given in the options isn't copied back into tcpPort_
        // or udpPort_.
        if (!hasPort) sections["Network"].push_back({"Network", "Port", std::to_string(tcpPort_)});
        if (!hasUdp)
            sections["Network"].push_back({"Network", "UDPPort", std::to_string(udpPort_)});
        for (const auto& [name, values] : sections) {
            text += "[" + name + "]\r\n";
            for (const auto& value : values) text += value.key + "=" + value.value + "\r\n";
        }
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Start runs.
    std::ofstream(dataDir_ / "config.ini", std::ios::binary) << text;
}

void ServerProcess::Start(const ServerOptions& options) {
    // The wrapper's words come first, so argv[0] is the wrapper when there is one and the server
    // binary otherwise.
    std::vector<std::string> arguments = options.wrapper;
    for (std::string argument :
         {Binary().string(), std::string("--data-dir"), dataDir_.string(),
          std::string("--documents-dir"), documentsDir_.string(), std::string("--pipe"),
          pipePath_.string(), std::string("--no-firewall")})
        arguments.push_back(std::move(argument));
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    if (geteuid() == 0) {
        arguments.insert(arguments.end(), {"--user", options.user.empty() ? "root" : options.user});
        // This has to follow WriteConfig and the bind of the notify socket, as it hands over files
        // that exist at this moment.
        if (!options.user.empty()) GiveFoldersTo(options.user);
    }
    wrapped_ = !options.wrapper.empty();
    std::vector<char*> argv;
    // argv points into the strings of arguments, which must not be changed or destroyed until the
    // spawn has returned.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string errorFile = (temp_.Path() / "stderr.txt").string();
    std::vector<std::string> environment;
    for (char** it = environ; *it; ++it) {
        // The lengths 14 and 15 include the '='. Values inherited from the test's own surroundings
        // are dropped, so the server reports to this object's socket and sees a JOURNAL_STREAM
        // only when the options ask for one.
        if (std::strncmp(*it, "NOTIFY_SOCKET=", 14) != 0 &&
            std::strncmp(*it, "JOURNAL_STREAM=", 15) != 0) {
            environment.emplace_back(*it);
        }
    }
    environment.push_back("NOTIFY_SOCKET=" + notifyPath_.string());
    // FileIdentity creates the file now. The spawn opens it again with O_TRUNC, which empties it
    // but keeps the inode, so the pair still matches the server's standard error.
    if (options.stderrAsJournal) environment.push_back("JOURNAL_STREAM=" + FileIdentity(errorFile));
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (wrapped_) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child the leader of a new group whose ID equals its process ID; Signal
        // depends on that when it negates pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    int result = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) throw std::runtime_error("cannot start " + arguments.front());
}

void ServerProcess::GiveFoldersTo(const std::string& user) const {
    const passwd* account = getpwnam(user.c_str());
    if (!account) throw std::runtime_error("no user " + user);
    // mkdtemp creates the folder with mode 0700, which would keep another user from reaching
    // anything inside it.
    std::filesystem::permissions(temp_.Path(), std::filesystem::perms(0755));
    const auto own = [account](const std::filesystem::path& path) {
        // lchown changes a symbolic link itself and not the file it points to.
        if (::lchown(path.c_str(), account->pw_uid, account->pw_gid) != 0)
            throw std::runtime_error("cannot give " + path.string() + " to its user");
    };
    own(notifyPath_);  // sending to it takes the right to write
    for (const auto& folder : {dataDir_, documentsDir_}) {
        own(folder);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            own(entry.path());
    }
}

std::string ServerProcess::ReadLog() const {
    return ReadFile(dataDir_ / "log.txt");
}
std::string ServerProcess::ReadConfig() const {
    return ReadFile(dataDir_ / "config.ini");
}
std::string ServerProcess::Stderr() const {
    return ReadFile(temp_.Path() / "stderr.txt");
}

// The log is read at least once, even with a zero time-out, and from its start each time, so text
// logged before the call counts too.
bool ServerProcess::WaitForLog(std::string_view text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (ReadLog().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Messages pile up in notified_, so a state that arrived during an earlier wait is found at once
// without reading the socket.
bool ServerProcess::WaitForNotify(std::string_view state, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (notified_.find(state) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{notifyFd_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[512];
        ssize_t got = recv(notifyFd_, buffer, sizeof buffer, 0);
        // The line break keeps the end of one datagram and the start of the next from forming a
        // false match.
        if (got > 0) notified_.append(buffer, got).push_back('\n');
    }
    return true;
}

void ServerProcess::Signal(int signal) const {
    // A negative ID addresses the whole process group, so the signal reaches the server as well as
    // its wrapper.
    kill(wrapped_ ? -pid_ : pid_, signal);
}

int ServerProcess::WaitExit(std::chrono::milliseconds timeout) {
    // A process can be reaped only once; later calls must answer from the stored status.
    if (exited_) return exitStatus_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // A server ended by SIGKILL, 9, yields 137, which keeps it apart from the -1 of a
            // time-out.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

int ServerProcess::Stop() {
    // After the reaping, the system may give the process ID to another process, so no signal is
    // sent then.
    if (!exited_) Signal(SIGTERM);
    return WaitExit();
}

}  // namespace vnt::test
