// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vntload {

enum class WorkloadKind { Register, Idle, Poll, Download, Line, Http, Upload };

// Everything one run of the load generator is told on its command line. Parse() checks ranges
// so that every run is bounded in time and in the number of connections.
struct LoadOptions {
    WorkloadKind workload = WorkloadKind::Line;
    std::string host = "127.0.0.1";
    int port = 0;
    int connections = 1;
    int threads = 1;
    double durationSeconds = 10;
    double warmupSeconds = 1;
    double setupTimeoutSeconds = 60;
    double holdSeconds = 2;
    double settleSeconds = 1;
    // Written once the connections are set up and settled, or for a workload that loops once
    // the measured window opens.
    std::string readyFile;
    std::uint64_t requests = 0;  // 0: bounded by the duration only
    int ramp = 256;              // connections being set up at once
    double intervalMs = 0;       // pause between one connection's requests; 0: back to back
    std::string line = "PING";
    std::string expect;          // reply prefix the line workload checks; empty: any reply
    bool greeting = false;       // line workload: read the server's greeting first
    bool registerFirst = false;  // line workload: register before sending lines
    std::string path = "/";
    std::string idPrefix;
    std::string clientVersion = "8.1.0";
    std::optional<int> serverPid;
    std::vector<int> cpuPids;  // processes whose CPU time the measured window is charged
    std::uint64_t uploadBytes = 10 * 1024 * 1024;  // upload workload: payload of each save
    double uploadEveryMs = 0;  // poll workload: one more client saves this often; 0: none
    int sources = 0;           // loopback source addresses to spread over; 0: as many as needed
    bool selfEcho = false;
    int echoThreads = 1;
    std::string label;
    bool table = true;

    static LoadOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
    // The run of the client that saves beside a poll run: one connection of the upload
    // workload, paced by uploadEveryMs, with names of its own.
    LoadOptions UploadSide() const;
};

const char* WorkloadName(WorkloadKind kind);

}  // namespace vntload
