// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/WorkloadFactory.h"

#include "bench/vntload/DownloadWorkload.h"
#include "bench/vntload/HttpWorkload.h"
#include "bench/vntload/IdleWorkload.h"
#include "bench/vntload/LineWorkload.h"
#include "bench/vntload/PollWorkload.h"
#include "bench/vntload/RegisterWorkload.h"
#include "bench/vntload/UploadWorkload.h"

namespace vntload {

// Maps the workload kind in the options to a new instance that the caller owns. Apart from the
// idle workload, each one takes its settings from the options in its constructor.
std::unique_ptr<Workload> MakeWorkload(const LoadOptions& options) {
    switch (options.workload) {
        case WorkloadKind::Register:
            return std::make_unique<RegisterWorkload>(options);
        case WorkloadKind::Idle:
            return std::make_unique<IdleWorkload>();
        case WorkloadKind::Poll:
            return std::make_unique<PollWorkload>(options);
        case WorkloadKind::Download:
            return std::make_unique<DownloadWorkload>(options);
        case WorkloadKind::Http:
            return std::make_unique<HttpWorkload>(options);
        case WorkloadKind::Upload:
            return std::make_unique<UploadWorkload>(options);
        // Leaves the switch for the final return, which also gives the function a result for a
        // value outside the listed kinds. Without a default label, compilers can warn when a new
        // kind has no case here.
        case WorkloadKind::Line:
            break;
    }
    return std::make_unique<LineWorkload>(options);
}

}  // namespace vntload
