// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LoadOptions.h"

#include <unistd.h>

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>

namespace vntload {
namespace {

// Turns command-line arguments into a LoadOptions. Parse looks each name up among the flags, then
// among the options with a value, and the entry found writes straight into the result. Check then
// tests the finished set, and after it the id prefix and the label are filled in if still empty.
// Bad input is reported by throwing std::invalid_argument. UploadSide derives from a parsed set
// the options for a separate upload client.
constexpr double kLongestRunSeconds = 3600;
constexpr int kMostConnections = 100000;
constexpr std::uint64_t kLargestUpload = 1ull << 30;
constexpr int kMostSources = 250;  // 127.0.0.2 to 127.0.0.251

// Used in both directions: --workload finds a kind by its name, and WorkloadName finds the name of
// a kind. A new kind needs an entry here to be selectable and to have a name in labels.
const std::map<std::string, WorkloadKind>& Workloads() {
    static const std::map<std::string, WorkloadKind> names = {
        {"register", WorkloadKind::Register}, {"idle", WorkloadKind::Idle},
        {"poll", WorkloadKind::Poll},         {"download", WorkloadKind::Download},
        {"line", WorkloadKind::Line},         {"http", WorkloadKind::Http},
        {"upload", WorkloadKind::Upload}};
    return names;
}

// Converts the whole text; both bounds are themselves accepted. Number follows from the type of
// the bounds: 1 and 64 make it int, 0.0 and a double make it double, so "2.5" is taken for
// --interval but refused for --threads.
template <typename Number>
Number ParseNumber(const std::string& option, const std::string& text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code covers empty text, a leading blank or plus sign and values too large for
    // Number; the end test catches leftovers, as in "10s".
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(option + ": '" + text + "' is not a number in range");
    }
    return value;
}

using Setter = std::function<void(LoadOptions&, const std::string&)>;

// Options that take a value, each with how to store it.
const std::map<std::string, Setter>& ValueOptions() {
    // A repeated option overwrites the earlier value, except --cpu-pid, which collects. The name
    // is repeated inside the setters because ParseNumber puts it into its error message.
    static const std::map<std::string, Setter> setters = {
        {"--workload",
         [](LoadOptions& o, const std::string& v) {
             const auto found = Workloads().find(v);
             if (found == Workloads().end()) throw std::invalid_argument("unknown workload " + v);
             o.workload = found->second;
         }},
        {"--host", [](LoadOptions& o, const std::string& v) { o.host = v; }},
        {"--port",
         [](LoadOptions& o, const std::string& v) { o.port = ParseNumber("--port", v, 1, 65535); }},
        {"--connections",
         [](LoadOptions& o, const std::string& v) {
             o.connections = ParseNumber("--connections", v, 1, kMostConnections);
         }},
        {"--threads", [](LoadOptions& o,
                         const std::string& v) { o.threads = ParseNumber("--threads", v, 1, 64); }},
        {"--duration",
         [](LoadOptions& o, const std::string& v) {
             // Zero is refused here, unlike for warm-up, settle and hold, because a measured
             // window needs some length.
             o.durationSeconds = ParseNumber("--duration", v, 0.01, kLongestRunSeconds);
         }},
        {"--warmup",
         [](LoadOptions& o, const std::string& v) {
             o.warmupSeconds = ParseNumber("--warmup", v, 0.0, kLongestRunSeconds);
         }},
        {"--setup-timeout",
         [](LoadOptions& o, const std::string& v) {
             o.setupTimeoutSeconds = ParseNumber("--setup-timeout", v, 0.1, kLongestRunSeconds);
         }},
        {"--hold",
         [](LoadOptions& o, const std::string& v) {
             o.holdSeconds = ParseNumber("--hold", v, 0.0, kLongestRunSeconds);
         }},
        {"--settle",
         [](LoadOptions& o, const std::string& v) {
             o.settleSeconds = ParseNumber("--settle", v, 0.0, kLongestRunSeconds);
         }},
        {"--ready-file", [](LoadOptions& o, const std::string& v) { o.readyFile = v; }},
        {"--requests",
         [](LoadOptions& o, const std::string& v) {
             // The type is spelled out because 1 and INT64_MAX have different types, from which
             // Number could not be deduced.
             o.requests = ParseNumber<std::uint64_t>("--requests", v, 1, INT64_MAX);
         }},
        {"--ramp",
         [](LoadOptions& o, const std::string& v) {
             // Not compared with --connections: a ramp above the number of connections is
             // accepted.
             o.ramp = ParseNumber("--ramp", v, 1, kMostConnections);
         }},
        {"--interval",
         [](LoadOptions& o, const std::string& v) {
             // The constant is in seconds and the option in milliseconds, so the limit is 3600000.
             o.intervalMs = ParseNumber("--interval", v, 0.0, kLongestRunSeconds * 1000);
         }},
        {"--line", [](LoadOptions& o, const std::string& v) { o.line = v; }},
        {"--expect", [](LoadOptions& o, const std::string& v) { o.expect = v; }},
        {"--path", [](LoadOptions& o, const std::string& v) { o.path = v; }},
        {"--id-prefix", [](LoadOptions& o, const std::string& v) { o.idPrefix = v; }},
        {"--client-version", [](LoadOptions& o, const std::string& v) { o.clientVersion = v; }},
        {"--server-pid",
         [](LoadOptions& o, const std::string& v) {
             o.serverPid = ParseNumber("--server-pid", v, 1, 1 << 30);
         }},
        {"--cpu-pid",
         [](LoadOptions& o, const std::string& v) {
             // Appends, so giving the same process twice stores it twice.
             o.cpuPids.push_back(ParseNumber("--cpu-pid", v, 1, 1 << 30));
         }},
        {"--upload-size",
         [](LoadOptions& o, const std::string& v) {
             o.uploadBytes = ParseNumber<std::uint64_t>("--upload-size", v, 0, kLargestUpload);
         }},
        {"--upload-every",
         [](LoadOptions& o, const std::string& v) {
             // Starts at 1 ms because 0 stands for no upload client; Check treats only values
             // above 0 as a request for one.
             o.uploadEveryMs = ParseNumber("--upload-every", v, 1.0, kLongestRunSeconds * 1000);
         }},
        {"--sources",
         [](LoadOptions& o, const std::string& v) {
             o.sources = ParseNumber("--sources", v, 1, kMostSources);
         }},
        {"--echo-threads",
         [](LoadOptions& o, const std::string& v) {
             o.echoThreads = ParseNumber("--echo-threads", v, 1, 64);
         }},
        {"--label", [](LoadOptions& o, const std::string& v) { o.label = v; }},
    };
    return setters;
}

const std::map<std::string, std::function<void(LoadOptions&)>>& FlagOptions() {
    // --register turns the greeting on as well, so that the greeting line is read before
    // registration begins.
    static const std::map<std::string, std::function<void(LoadOptions&)>> flags = {
        {"--greeting", [](LoadOptions& o) { o.greeting = true; }},
        {"--register", [](LoadOptions& o) { o.registerFirst = o.greeting = true; }},
        {"--self-echo", [](LoadOptions& o) { o.selfEcho = true; }},
        {"--no-table", [](LoadOptions& o) { o.table = false; }},
    };
    return flags;
}

// True when the text cannot serve as one request line. LineWorkload appends the CR LF itself, so a
// line break inside the text would send more than one line per step, and replies would no longer
// match requests.
bool NeedsLine(const std::string& text) {
    return text.empty() || text.find_first_of("\r\n") != std::string::npos;
}

// Runs after all arguments are read, since options may come in any order: --self-echo may stand
// before or after --workload. The first rule broken is the one reported.
void Check(const LoadOptions& options, bool workloadGiven) {
    if (!workloadGiven) throw std::invalid_argument("--workload is required");
    if (options.selfEcho && options.workload != WorkloadKind::Line) {
        throw std::invalid_argument("--self-echo goes with the line workload only");
    }
    // Port 0 means that none was given, as --port accepts 1 and up. With --self-echo none is
    // needed, because the echo server listens on a port the kernel picks.
    if (!options.selfEcho && options.port == 0) throw std::invalid_argument("--port is required");
    if (options.uploadEveryMs > 0 && options.workload != WorkloadKind::Poll) {
        throw std::invalid_argument("--upload-every goes with the poll workload only");
    }
    if (options.workload == WorkloadKind::Line && NeedsLine(options.line)) {
        throw std::invalid_argument("--line must be one non-empty line");
    }
    // Applies to every workload, not only http. HttpClient puts the path unescaped between "GET "
    // and " HTTP/1.1", where a blank or line break would end it early.
    if (options.path.empty() || options.path.front() != '/' ||
        options.path.find_first_of(" \r\n") != std::string::npos) {
        throw std::invalid_argument("--path must start with / and hold no blanks");
    }
}

}  // namespace

// The pointer refers to a key of the static map, so it stays valid after the call and the caller
// must not free it. A kind without an entry gives "?".
const char* WorkloadName(WorkloadKind kind) {
    for (const auto& [name, value] : Workloads()) {
        if (value == kind) return name.c_str();
    }
    return "?";
}

// Reads from left to right and throws at the first argument it cannot use. The list must not
// include the program name, which would be refused as an unknown option.
LoadOptions LoadOptions::Parse(const std::vector<std::string>& arguments) {
    LoadOptions options;
    bool workloadGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (const auto flag = FlagOptions().find(name); flag != FlagOptions().end()) {
            flag->second(options);
            continue;
        }
        const auto setter = ValueOptions().find(name);
        if (setter == ValueOptions().end()) throw std::invalid_argument("unknown option " + name);
        // Must come before arguments[++i], which would otherwise read past the end.
        if (i + 1 == arguments.size()) throw std::invalid_argument(name + " needs a value");
        // Takes the next argument as the value whatever it looks like: "--line --greeting" stores
        // the text "--greeting" and sets no flag.
        setter->second(options, arguments[++i]);
        // The workload field holds some kind whether or not one was chosen, so the choice is
        // remembered separately for Check.
        workloadGiven |= name == "--workload";
    }
    Check(options, workloadGiven);
    // The process id keeps apart the client names of generators running side by side: poll in
    // process 4242 gives "poll4242". An explicitly empty --id-prefix is treated as not given.
    if (options.idPrefix.empty()) {
        options.idPrefix = std::string(WorkloadName(options.workload)) + std::to_string(getpid());
    }
    if (options.label.empty()) options.label = WorkloadName(options.workload);
    return options;
}

// Starts from a full copy, so that host, port, client version, durations and upload size match the
// main run, and then changes what must differ. Meant for uploadEveryMs above 0: it becomes the
// interval, where 0 would mean saving back to back.
LoadOptions LoadOptions::UploadSide() const {
    LoadOptions side = *this;
    side.workload = WorkloadKind::Upload;
    side.connections = 1;
    side.threads = 1;
    side.intervalMs = uploadEveryMs;
    // Cleared so that the derived options do not ask for an upload client of their own.
    side.uploadEveryMs = 0;
    // The limit from --requests belongs to the pollers and is not carried over.
    side.requests = 0;
    // Parse leaves no empty prefix, so the names stay distinct: "poll4242" for the pollers,
    // "poll4242-upload" here.
    side.idPrefix = idPrefix + "-upload";
    side.label = label + "-upload";
    // Process readings stay with the main run, so the same memory and CPU time are not reported
    // twice.
    side.serverPid.reset();
    side.cpuPids.clear();
    // 0 is a value --sources itself refuses; it drops the main run's spread, which a single
    // connection does not need.
    side.sources = 0;
    return side;
}

// The defaults in parentheses are typed by hand, so a default changed in LoadOptions must be
// changed here too. The same goes for options added to or removed from the two tables.
std::string LoadOptions::Usage() {
    return R"(usage: vntload --workload register|idle|poll|download|line|http|upload --port P [options]
Opens N connections to a server on the loopback and drives one workload; prints one JSON line
on standard output and a table on standard error.
  --host ADDR            loopback address of the server (127.0.0.1)
  --port P               server port
  --connections N        connections (1)
  --threads T            generator threads (1)
  --duration S           measured seconds (10); every run also ends at its deadline
  --warmup S             seconds of load before measuring (1)
  --requests R           stop after R measured requests
  --interval MS          pause between one connection's requests (0: back to back)
  --ramp K               connections being set up at once (256)
  --setup-timeout S      longest time to set all connections up (60)
  --line TEXT            line workload: request line sent (PING); CR LF is added
  --expect PREFIX        line workload: reply must start with PREFIX
  --greeting             line workload: read the greeting line after connecting
  --register             line workload: register (PASSMODE, REGISTER) before the loop
  --path /P              http workload: path to GET (/)
  --id-prefix TEXT       prefix of the client names sent with REGISTER
  --client-version V     version sent with REGISTER (8.1.0)
  --server-pid PID       read the server's resident memory before and after
  --cpu-pid PID          charge the CPU time (user + system) this process spends in the
                         measured window to the server; repeat for a server of several processes
  --upload-size BYTES    upload workload: payload of each save (10485760); a save is
                         TRYFILEMOD, UPDATEFILE with the payload, ENDFILEMOD
  --upload-every MS      poll workload: one more registered client saves the phrase file this
                         often while the pollers run; its save times are reported apart
  --sources K            spread the connections over source addresses 127.0.0.2 to 127.0.0.K+1
                         (default: 127.0.0.1 alone unless the connections outnumber its
                         ephemeral ports, then as many addresses as needed)
  --settle S             register and idle workloads: seconds between the last set-up and
                         reading the server's memory (1)
  --ready-file PATH      file written once that reading is taken (register and idle
                         workloads), or once the measured window opens (the others)
  --hold S               register and idle workloads: seconds to keep the clients connected
                         after it (2); SIGINT or SIGTERM ends the hold (and any run) early,
                         still reporting
  --self-echo            line workload against an echo server run inside vntload
  --echo-threads T       threads of that echo server (1)
  --label TEXT           name of the run in the report
  --no-table             print the JSON line only
)";
}

}  // namespace vntload
