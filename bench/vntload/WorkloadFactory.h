// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// The workload the options name.
std::unique_ptr<Workload> MakeWorkload(const LoadOptions& options);

}  // namespace vntload
