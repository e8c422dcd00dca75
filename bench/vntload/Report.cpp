// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/Report.h"

#include <cstdio>

#include "bench/vntload/JsonLine.h"

namespace vntload {
namespace {

// The floating-point divisor keeps the fraction: 1500 ns become 1.5 us.
double Micro(std::uint64_t nanoseconds) {
    return nanoseconds / 1000.0;
}

// An absent value is written as null and not left out, so a reader of the JSON finds the key in
// every line.
template <typename Number>
void AddOptional(JsonLine& line, const char* key, const std::optional<Number>& value) {
    if (value)
        line.Add(key, *value);
    else
        line.AddNull(key);
}

// The saves beside a poll run: how many, how long they took, how many failed.
JsonLine Uploads(const WorkerStats& uploads) {
    // The failures are one sum here: refused, failed in set-up and failed while saving.
    JsonLine line;
    line.Add("count", uploads.requests)
        .Add("bytes", uploads.bytes)
        .Add("failed", uploads.refused + uploads.failedSetup + uploads.failedLoop)
        .Add("latency_us", Percentiles(uploads.latency))
        .Add("first_error", uploads.firstError);
    return line;
}

// Text beyond 255 characters is cut, not overrun. The values go straight to a C variadic call, so
// each must match its format exactly, and a std::string has to be passed as c_str().
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The count is cast because std::uint64_t is not unsigned long long on every platform, and %llu
// requires that type.
std::string PercentileRow(const char* name, const LatencyHistogram& latency) {
    return Format(
        "  %-12s p50 %.1f us   p99 %.1f us   p99.9 %.1f us   max %.1f us  (%llu samples)\n", name,
        Micro(latency.Percentile(50)), Micro(latency.Percentile(99)),
        Micro(latency.Percentile(99.9)), Micro(latency.Max()),
        static_cast<unsigned long long>(latency.Count()));
}

}  // namespace

// Used for the set-up, request and save latencies alike, so all three have the same keys and are
// in microseconds.
JsonLine Percentiles(const LatencyHistogram& latency) {
    JsonLine line;
    line.Add("p50", Micro(latency.Percentile(50)))
        .Add("p99", Micro(latency.Percentile(99)))
        .Add("p999", Micro(latency.Percentile(99.9)))
        .Add("max", Micro(latency.Max()));
    return line;
}

Report::Report(const LoadOptions& options, const RunResult& result, std::string target)
    : options_(options), result_(result), target_(std::move(target)) {}

// The measured time is set only when a measured request completed, so the test avoids a division
// by zero in runs without requests. 5000 requests in 2.5 s give 2000 per second.
double Report::RequestsPerSecond() const {
    return result_.measuredSeconds > 0 ? result_.totals.requests / result_.measuredSeconds : 0;
}

double Report::BytesPerSecond() const {
    return result_.measuredSeconds > 0 ? result_.totals.bytes / result_.measuredSeconds : 0;
}

// Only established connections count, but the time is that of the whole set-up phase: 90 successes
// out of 100 attempts in 3 s give 30 per second.
double Report::SetupsPerSecond() const {
    return result_.setupSeconds > 0 ? result_.totals.established / result_.setupSeconds : 0;
}

// Connections whose set-up had neither succeeded nor failed when the run stopped, including those
// not yet begun. With 100 connections, 90 established, 4 refused and 1 failed, 5 remain. The
// comparison comes first because the unsigned subtraction would wrap below zero.
std::uint64_t Report::Unfinished() const {
    const WorkerStats& t = result_.totals;
    const std::uint64_t ended = t.established + t.refused + t.failedSetup;
    return ended < static_cast<std::uint64_t>(result_.connections) ? result_.connections - ended
                                                                   : 0;
}

// Builds one JSON object from the merged figures. Unlike the optional readings, the uploads key is
// present only when a saving client ran.
std::string Report::JsonText() const {
    const WorkerStats& t = result_.totals;
    JsonLine line;
    line.Add("label", options_.label)
        .Add("workload", WorkloadName(options_.workload))
        .Add("target", target_)
        .Add("connections", result_.connections)
        .Add("threads", options_.threads)
        .Add("interval_ms", options_.intervalMs)
        .Add("established", t.established)
        .Add("refused", t.refused)
        .Add("failed_setup", t.failedSetup)
        .Add("unfinished", Unfinished())
        .Add("failed_requests", t.failedLoop)
        .Add("setup_seconds", result_.setupSeconds)
        .Add("setups_per_s", SetupsPerSecond())
        .Add("setup_latency_us", Percentiles(t.setupLatency))
        .Add("requests", t.requests)
        .Add("seconds", result_.measuredSeconds)
        .Add("requests_per_s", RequestsPerSecond())
        .Add("bytes", t.bytes)
        .Add("bytes_per_s", BytesPerSecond())
        .Add("latency_us", Percentiles(t.latency));
    AddOptional(line, "rss_before_kb", result_.rssBeforeKb);
    AddOptional(line, "rss_after_kb", result_.rssAfterKb);
    // Growth needs both readings; from 5000 to 5600 KiB it is 600, and it is negative if the
    // server's memory shrank.
    if (result_.rssBeforeKb && result_.rssAfterKb) {
        line.Add("rss_growth_kb", *result_.rssAfterKb - *result_.rssBeforeKb);
    } else {
        line.AddNull("rss_growth_kb");
    }
    AddOptional(line, "server_cpu_s", result_.serverCpuSeconds);
    if (result_.uploads) line.Add("uploads", Uploads(*result_.uploads));
    line.Add("first_error", t.firstError);
    return line.Text();
}

std::string Report::Table() const {
    const WorkerStats& t = result_.totals;
    std::string table = Format("vntload %s: %s against %s, %d connections, %d threads\n",
                               options_.label.c_str(), WorkloadName(options_.workload),
                               target_.c_str(), result_.connections, options_.threads);
    // The failed figure leaves out refused connections, which have their own column.
    table += Format(
        "  %-12s %llu established, %llu refused, %llu failed, %llu unfinished in %.2f s (%.0f/s)\n",
        "connections", static_cast<unsigned long long>(t.established),
        static_cast<unsigned long long>(t.refused), static_cast<unsigned long long>(t.failedSetup),
        static_cast<unsigned long long>(Unfinished()), result_.setupSeconds, SetupsPerSecond());
    table += PercentileRow("set-up", t.setupLatency);
    // Workloads that only hold connections have no request rows. Failed connections alone are
    // enough to show them, so a run in which no request succeeded still reports its failures.
    if (t.requests > 0 || t.failedLoop > 0) {
        table += Format("  %-12s %llu in %.2f s = %.0f/s, %llu connections failed\n", "requests",
                        static_cast<unsigned long long>(t.requests), result_.measuredSeconds,
                        RequestsPerSecond(), static_cast<unsigned long long>(t.failedLoop));
        table += Format("  %-12s %.1f MiB/s\n", "payload", BytesPerSecond() / (1024.0 * 1024.0));
        table += PercentileRow("latency", t.latency);
    }
    if (result_.rssBeforeKb || result_.rssAfterKb) {
        // A reading that could not be taken is printed as -1; the row is left out only when both
        // are missing.
        table += Format("  %-12s before %ld KiB, after %ld KiB\n", "server RSS",
                        result_.rssBeforeKb.value_or(-1), result_.rssAfterKb.value_or(-1));
    }
    if (result_.serverCpuSeconds) {
        table += Format("  %-12s %.3f s in the measured window\n", "server CPU",
                        *result_.serverCpuSeconds);
    }
    if (result_.uploads) {
        // The row covers completed saves only, so the error text below it is what reveals saves
        // that failed.
        table += PercentileRow("saves", result_.uploads->latency);
        if (!result_.uploads->firstError.empty())
            table += "  first save error: " + result_.uploads->firstError + "\n";
    }
    // Appended directly and not through Format(), whose fixed buffer could cut a long message
    // short.
    if (!t.firstError.empty()) table += "  first error: " + t.firstError + "\n";
    return table;
}

}  // namespace vntload
