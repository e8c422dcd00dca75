// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/HostIntegration.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Contacts with the host that the server can do without: each gives up quietly when the
// environment variable, socket or program it needs is absent. Firewall commands run on detached
// threads, so a slow tool does not hold up the caller. The two systemd checks rely on variables
// that systemd sets for the service.
extern char** environ;

namespace vnt {
namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    // For "/a:/b" the folders start at 0 and 3; the last end is the string's length, 5, so start
    // becomes 6 and the loop stops.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void StartDetached(std::vector<std::string> command) {
    // The thread owns the strings that argv points into, so they outlive the caller's frame. It
    // stays until the child exits, as an unreaped child would remain a zombie.
    std::thread([command = std::move(command)] {
        std::vector<char*> argv;
        for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
            waitpid(child, nullptr, 0);  // reap it; the result is not examined
        }
    }).detach();
}

}  // namespace

void NotifySystemd(std::string_view state) {
    const char* socketPath = std::getenv("NOTIFY_SOCKET");
    if (!socketPath || !*socketPath) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = std::strlen(socketPath);
    // A path that fills sun_path is refused too, which leaves room for the terminating zero that
    // the cleared structure supplies.
    if (length >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, socketPath, length);
    if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // abstract namespace
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
    close(fd);
}

void AdmitThroughFirewall(int tcpPort, int udpPort) {
    const std::string tcp = std::to_string(tcpPort), udp = std::to_string(udpPort);
    // firewall-cmd is preferred and takes both ports in one run; ufw needs two, which run at the
    // same time in no fixed order.
    if (OnPath("firewall-cmd")) {
        StartDetached({"firewall-cmd", "--add-port=" + tcp + "/tcp", "--add-port=" + udp + "/udp"});
    } else if (OnPath("ufw")) {
        StartDetached({"ufw", "allow", tcp + "/tcp"});
        StartDetached({"ufw", "allow", udp + "/udp"});
    }
}

// systemd names the journal's stream "<device>:<inode>"; a child that inherited the variable
// but writes its standard error elsewhere must not take that for the journal.
bool StderrIsJournalStream() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0, inode = 0;
    char end = 0;
    // The trailing %c catches leftovers: "8:1234" converts two fields and passes, "8:1234x"
    // converts three and is refused.
    if (!stream || std::sscanf(stream, "%llu:%llu%c", &device, &inode, &end) != 2) return false;
    struct stat info {};
    return fstat(STDERR_FILENO, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

}  // namespace vnt
