// SPDX-License-Identifier: GPL-3.0-or-later
// vntload: load generator for the Vantor benchmarks. See LoadOptions::Usage().
#include <iostream>
#include <memory>
#include <stdexcept>

#include "bench/vntload/EchoServer.h"
#include "bench/vntload/FileLimit.h"
#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/LoadRunner.h"
#include "bench/vntload/LoopbackEndpoint.h"
#include "bench/vntload/Report.h"
#include "bench/vntload/StopSignal.h"
#include "bench/vntload/WorkloadFactory.h"

namespace {

// Descriptors beyond the connections: standard streams, io_context internals, the echo server.
constexpr long kSpareDescriptors = 64;

}  // namespace

// Settles everything that can fail on bad input or limits before any load starts, and exits with 2
// for those; after a run the code tells only whether a connection was established.
int main(int argc, char** argv) {
    using namespace vntload;
    LoadOptions options;
    asio::ip::tcp::endpoint target;
    try {
        options = LoadOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.selfEcho) target = LoopbackEndpoint(options.host, options.port);
    } catch (const std::invalid_argument& error) {
        std::cerr << "vntload: " << error.what() << "\n" << LoadOptions::Usage();
        return 2;
    }
    // In self-echo mode both ends of a connection live in this process, so each costs two
    // descriptors: 1000 connections need 2064, against 1064 with an outside server.
    const long descriptorsNeeded =
        options.connections * (options.selfEcho ? 2L : 1L) + kSpareDescriptors;
    if (const long limit = RaiseOpenFileLimit(); limit < descriptorsNeeded) {
        std::cerr << "vntload: open-file limit " << limit << " is below the " << descriptorsNeeded
                  << " descriptors this run needs\n";
        return 2;
    }
    std::unique_ptr<EchoServer> echo;
    if (options.selfEcho) {
        echo = std::make_unique<EchoServer>(options.echoThreads);
        // The echo server supplies the target here, as the parsing step above left it unset; echo
        // is declared outside this block so that the server outlives the run.
        target = echo->Endpoint();
    }
    const auto workload = MakeWorkload(options);
    StopSignal::Install();
    const RunResult result = LoadRunner(options, *workload, target).Run();
    const std::string targetText =
        options.selfEcho ? "self-echo" : options.host + ":" + std::to_string(options.port);
    const Report report(options, result, targetText);
    std::cout << report.JsonText() << std::endl;
    // The table goes to standard error, which leaves standard output with the JSON alone.
    if (options.table) std::cerr << report.Table();
    // One established connection is enough for success, even if others failed.
    return result.totals.established > 0 ? 0 : 1;
}
