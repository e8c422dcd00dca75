// SPDX-License-Identifier: GPL-3.0-or-later
// vnt_manager_bench: the manager's core under a large client list, end to end from the admin
// socket to ClientListModel, with the window's per-update work (the statistics totals) done on
// every StateChanged as the window does it.
//   1. a server announces N clients at once ("cllist" answered with N "cladd:" records):
//      the time until the model holds all of them;
//   2. then a stream of "cladd:"/"cldel:"/"stats:" notices at R per second for S seconds:
//      the event loop's longest stall while it is handled.
// Options: --clients N (10000), --rate R (1000), --seconds S (5). Prints the figures and one
// JSON line.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/manager/FakeAdminServer.h"
#include "bench/manager/StallMeter.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/UsageTotals.h"
#include "wire/AdminWords.h"

using namespace vnt;
using namespace vnt::manager;

namespace {

class SilentPrompts final : public UserPrompts {
  public:
    void ShowMessage(int, int, const QStringList&) override {}
    void ShowError(int, const QString&) override {}
    bool AskYesNo(int, int) override { return false; }
    bool AskYesNoLines(int, const QList<int>&) override { return false; }
    void OpenDownloadPage() override {}
};

struct Options {
    int clients = 10000;
    int rate = 1000;
    int seconds = 5;
};

Options ParseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype at = 1; at + 1 < arguments.size(); at += 2) {
        const int value = arguments[at + 1].toInt();
        if (arguments[at] == "--clients") options.clients = value;
        if (arguments[at] == "--rate") options.rate = value;
        if (arguments[at] == "--seconds") options.seconds = value;
    }
    return options;
}

std::string Record(int client, bool connected, int seconds) {
    return vnt::admin::Reply(
        vnt::admin::kClientRecord,
        "10.0." + std::to_string(client / 250) + "." + std::to_string(client % 250) +
            ";1;1;OFFICE\\PC" + std::to_string(client) + "\\user" + std::to_string(client) +
            ";;8.1.0;" + std::to_string(seconds) + ";" + std::to_string(client % 97) + ".50;" +
            (connected ? "1" : "0") + ";0;");
}

std::string Id(int client) {
    return "OFFICE\\PC" + std::to_string(client) + "\\user" + std::to_string(client);
}

// The notices of one step of the stream: a registration, a statistics report, a departure.
std::string Notice(int step, int clients) {
    const int client = (step * 7919) % (clients + clients / 10);  // some are new
    switch (step % 3) {
        case 0:
            return Record(client, true, step);
        case 1:
            return vnt::admin::Reply(
                vnt::admin::kClientStats,
                Id(client) + ";" + std::to_string(step) + ";" + std::to_string(step % 50) + ",25;");
        default:
            return vnt::admin::Reply(vnt::admin::kClientGone, Id(client));
    }
}

// The end of a phase: a reply the manager stores where the benchmark can see it.
std::string Marker(int phase) {
    return vnt::admin::Reply(vnt::admin::kGetLogSize, std::to_string(90000 + phase));
}

void Stream(const bench::FakeAdminServer::Send& send, const Options& options) {
    using Clock = std::chrono::steady_clock;
    const int total = options.rate * options.seconds;
    const auto start = Clock::now();
    for (int step = 0; step < total; ++step) {
        // Paced in slices of 10 ms, as notices come from many workstations at once.
        const auto due = start + std::chrono::microseconds(int64_t(step) * 1000000 / options.rate);
        if (step % std::max(1, options.rate / 100) == 0) std::this_thread::sleep_until(due);
        send(Notice(step, options.clients));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    QTemporaryDir folder;
    const std::filesystem::path socket = (QDir(folder.path()).filePath("VantorPipe")).toStdString();

    bench::FakeAdminServer server(socket);
    server.Serve([&](const bench::FakeAdminServer::Send& send) {
        for (int client = 0; client < options.clients; ++client)
            send(Record(client, client % 3 != 0, client * 60));
        send(Marker(1));
        Stream(send, options);
        send(Marker(2));
    });

    SilentPrompts prompts;
    AdminConnection connection(AdminConnection::DefaultTransports(socket));
    ManagerSession session(connection, prompts, "8.1.0");
    int updates = 0;
    QString totals;
    QObject::connect(&session, &ManagerSession::StateChanged, [&] {
        ++updates;  // the window's UpdateControls: the totals line over every client
        const auto& clients = session.Clients().Clients();
        totals = SumTimeSaved(clients) + " " + SumMoneySaved(clients);
    });

    QElapsedTimer clock;
    qint64 listedAt = -1, streamStart = -1;
    int listUpdates = 0;
    bench::StallMeter listStalls, stalls;
    QObject::connect(&session, &ManagerSession::StateChanged, [&] {
        const int marker = session.State().maxLogSize;
        if (listedAt < 0 && session.Clients().rowCount() >= options.clients) {
            listedAt = clock.elapsed();
            listUpdates = updates;
            listStalls.Stop();
        }
        if (streamStart < 0 && marker == 90001) {
            streamStart = clock.elapsed();
            stalls.Start();
        }
        if (marker == 90002) {
            stalls.Stop();
            app.quit();
        }
    });
    QObject::connect(&connection, &AdminConnection::Connected, [&] {
        clock.start();
        listStalls.Start();
    });
    session.ConnectPipe(".", false);
    app.exec();

    const double streamSeconds = (clock.elapsed() - streamStart) / 1000.0;
    std::printf(
        "clients listed: %d in %lld ms (%d control updates, longest event-loop stall "
        "%.1f ms)\n",
        options.clients, static_cast<long long>(listedAt), listUpdates,
        listStalls.LongestStallMs());
    std::printf(
        "notice stream: %d per second for %.1f s, longest event-loop stall %.1f ms "
        "(%d control updates in all), %d rows\n",
        options.rate, streamSeconds, stalls.LongestStallMs(), updates,
        session.Clients().rowCount());
    std::printf(
        "{\"bench\":\"manager\",\"clients\":%d,\"list_ms\":%lld,"
        "\"list_longest_stall_ms\":%.1f,\"rate\":%d,\"stream_s\":%.1f,"
        "\"longest_stall_ms\":%.1f,\"updates\":%d}\n",
        options.clients, static_cast<long long>(listedAt), listStalls.LongestStallMs(),
        options.rate, streamSeconds, stalls.LongestStallMs(), updates);
    return listedAt >= 0 ? 0 : 1;
}
