#pragma once

#include <asio.hpp>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/RunControl.h"
#include "bench/vntload/RunResult.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Runs one load from start to end on the calling thread's behalf: starts the workers, waits for
// the connections to be set up (at most the set-up time-out), opens the measured window (warm-up,
// then the duration or the request budget), stops the workers and merges their figures. Every
// wait is bounded, so Run() returns by itself even when the server stops answering.
class LoadRunner {
  public:
    LoadRunner(const LoadOptions& options, const Workload& workload,
               asio::ip::tcp::endpoint target);

    RunResult Run();

  private:
    RunControl control_;
};

}  // namespace vntload
