// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TCP ports a test holds so that the real vntserver cannot bind them, and how the server's log
// and configuration show it moved between ports.
#include <QTcpServer>
#include <QtTest>
#include <list>
#include <string>

#include "tests/support/ServerProcess.h"

namespace vnt::manager::test {

// Holds `held` TCP ports in a row on every address, with the port after them free.
struct HeldPorts {
    explicit HeldPorts(int held) {
        while (holders.empty()) {
            const int first = vnt::test::FreeTcpPort();
            for (int port = first; port < first + held; ++port) {
                auto& holder = holders.emplace_back();
                if (!holder.listen(QHostAddress::Any, quint16(port))) holders.clear();
                if (holders.empty()) break;
            }
            QTcpServer probe;
            if (!holders.empty() && !probe.listen(QHostAddress::Any, quint16(first + held)))
                holders.clear();
            if (!holders.empty()) busy = first;
        }
    }
    std::list<QTcpServer> holders;
    int busy = 0;
};

inline vnt::test::ServerOptions OnPort(int port) {
    vnt::test::ServerOptions options;
    options.config = {{"Network", "Port", std::to_string(port)}};
    return options;
}

// The server bound the port, and then gave it up to go back to its busy port.
inline bool WentBackAfterBinding(const vnt::test::ServerProcess& server, int port) {
    return QTest::qWaitFor(
        [&] {
            const std::string log = server.ReadLog();
            const size_t bound = log.find("Port: " + std::to_string(port));
            const size_t back = log.rfind("Unable to start server");
            return bound != std::string::npos && back != std::string::npos && back > bound &&
                   server.ReadConfig().find("\nPort=" + std::to_string(port)) == std::string::npos;
        },
        5000);
}

}  // namespace vnt::manager::test
