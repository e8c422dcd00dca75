// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/DownloadRule.h"

namespace vnt {

// Both times are compared strictly, so a file updated exactly at the last download is not sent;
// reload skips every other test.
bool ShouldSendPhraseFile(const DownloadQuestion& q) {
    if (q.reload) return true;
    const bool neverDownloaded = q.lastDownload == std::chrono::system_clock::time_point{};
    return q.lastDownload < q.lastFileUpdate && q.lastEditor != q.clientID &&
           (!q.updateFileOnStartOnly || neverDownloaded || q.canWrite);
}

}  // namespace vnt
