#pragma once

#include <memory>

#include "LoadOptions.h"
#include "Workload.h"

namespace vntload {

// The workload the options name.
std::unique_ptr<Workload> MakeWorkload(const LoadOptions& options);

}  // namespace vntload
