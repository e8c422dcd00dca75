// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/JsonSession.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "adminsocket/AdminError.h"
#include "client/admin/AdminSession.h"
#include "client/admin/ServerState.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/JsonText.h"
#include "tools/vntadmin/RequestLines.h"
#include "tools/vntadmin/SessionModel.h"
#include "tools/vntadmin/SessionRequests.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

// Runs one admin connection as a stream of JSON lines in a single-threaded loop. Each turn reads
// input, answers the finished request lines, refreshes the state when a request came or the poll
// is due, and then gives the session time for the server's messages. SessionModel and
// SessionRequests share one write function, so events and answers go out as whole lines in the
// order they arise. The snapshot is written before the first request is read.
constexpr size_t kMaxRequestBytes = 65536;
// How long one turn waits for input, then for the server: the delay of an answer at most.
constexpr std::chrono::milliseconds kTurn{20};

struct InputChunk {
    std::string bytes;
    bool ended = false;
};

// What the input holds within the wait.
InputChunk ReadInput(int fd, std::chrono::milliseconds wait) {
    pollfd ready{fd, POLLIN, 0};
    // A timeout and an interrupted wait both give an empty chunk that is not the end, so the loop
    // goes on to its next turn.
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return {};
    std::string bytes(65536, '\0');
    const ssize_t length = ::read(fd, bytes.data(), bytes.size());
    // An interrupted read or one without data is tried again next turn; other errors end the input
    // as an end of file does.
    if (length < 0) return {"", errno != EINTR && errno != EAGAIN};
    bytes.resize(static_cast<size_t>(length));
    // Once poll has reported the descriptor ready, a length of 0 means the end of the input.
    return {bytes, length == 0};
}

// The queries that tell the whole state: the manager's, the backups and the log's new lines.
std::vector<std::string> StateQueries(const std::string& ownVersion, std::string logQuery) {
    std::vector<std::string> queries = StatusQueries(ownVersion);
    queries.insert(queries.end(), {admin::kGetBackups, std::move(logQuery)});
    return queries;
}

}  // namespace

std::chrono::milliseconds ParseSessionArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::chrono::seconds(1);
    const std::optional<int32_t> poll = arguments.size() == 2 && arguments[0] == "--poll"
                                            ? ParseDecimal(arguments[1])
                                            : std::nullopt;
    // Wrong words, a wrong count and an unreadable number all leave poll empty, so one test covers
    // them. 10 is the smallest interval taken.
    if (!poll || *poll < 10)
        throw AdminError(AdminFailure::Usage, "usage: vntadmin session [--poll MILLISECONDS]");
    return std::chrono::milliseconds(*poll);
}

int RunJsonSession(AdminClient& client, const SessionOptions& options, std::ostream& out) {
    // Flushed line by line, since a program at the other end of a pipe would otherwise wait for a
    // full buffer.
    const auto write = [&out](const JsonValue& line) {
        out << WriteJson(line) << '\n' << std::flush;
    };
    AdminSession session(client, options.timeout);
    SessionModel model(write);
    // Set before the first exchange, so the model is already listening when the first messages
    // come.
    session.SetObserver(
        [&model](const std::vector<std::string>& messages) { model.Take(messages); });
    std::ostringstream unused;  // the commands' text; their documents go to the requests
    AdminCommands commands(session, unused, unused, options.ownVersion);
    const auto refresh = [&] {
        model.ClientList(
            CollectClients(session.Exchange(StateQueries(options.ownVersion, model.LogQuery()))));
    };
    const auto snapshot = [&] {
        // Must come before refresh, which takes its log query from the model.
        model.WantWholeLog();
        refresh();
        model.WriteSnapshot();
    };
    SessionRequests requests(session, commands, write, snapshot);
    RequestLines lines(kMaxRequestBytes);
    try {
        snapshot();
        auto nextPoll = std::chrono::steady_clock::now() + options.poll;
        // Also ends when the output stream has failed, as nobody could read further answers.
        for (bool ended = false; !ended && out;) {
            InputChunk input = ReadInput(options.input, kTurn);
            std::vector<RequestLine> got = lines.Feed(input.bytes);
            if (input.ended) {
                // A last request without a line end is still answered before the loop stops.
                for (RequestLine& last : lines.Finish()) got.push_back(std::move(last));
                ended = true;
            }
            for (const RequestLine& line : got) {
                // A request that is too long gets an error answer and the session goes on; blank
                // lines get no answer.
                if (line.tooLong)
                    write(BadRequest(nullptr, "a request is longer than " +
                                                  std::to_string(kMaxRequestBytes) + " bytes"));
                else if (line.text.find_first_not_of(" \t") != std::string::npos)
                    write(requests.Answer(line.text));
            }
            // A refresh right after requests shows their effects without waiting for the poll. The
            // next poll is counted from the end of the exchange, so a slow server does not make
            // polls pile up.
            if (!got.empty() || std::chrono::steady_clock::now() >= nextPoll) {
                refresh();
                nextPoll = std::chrono::steady_clock::now() + options.poll;
            }
            if (!ended) session.Wait(kTurn);
        }
        return 0;
    } catch (const AdminError& error) {
        // An AdminError from the first snapshot or a later turn that gets this far is told as an
        // event before its exit code is returned.
        write(
            {{"event", "connection_lost"}, {"error", ErrorObject(error.Failure(), error.what())}});
        return ExitCodeOf(error.Failure());
    }
}

}  // namespace vnt
