// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/JsonLine.h"
#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/RunResult.h"

namespace vntload {

// A histogram's p50, p99, p99.9 and maximum in microseconds, as every report gives them.
JsonLine Percentiles(const LatencyHistogram& latency);

// Turns a run's figures into the machine-readable line and the table for people. Pure: no I/O.
class Report {
  public:
    Report(const LoadOptions& options, const RunResult& result, std::string target);

    std::string JsonText() const;
    std::string Table() const;

    double RequestsPerSecond() const;
    double BytesPerSecond() const;
    double SetupsPerSecond() const;
    std::uint64_t Unfinished() const;

  private:
    const LoadOptions& options_;
    const RunResult& result_;
    std::string target_;
};

}  // namespace vntload
