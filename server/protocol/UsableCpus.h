// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vnt {

// The number of CPUs the calling thread may run on (its affinity mask, which a thread inherits
// from the one that started it): what the process can use at once when it was started under
// taskset or in a cpuset. std::thread::hardware_concurrency() counts every online CPU instead.
// At least 1; the online count when the mask cannot be read.
unsigned UsableCpuCount();

}  // namespace vnt
