// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether GETFILE answers a client with the phrase file: when it changed since the client's
// last download and the client is not the one who uploaded it last, unless the
// "update on start only" rule holds the change back from a client that has no write access
// and downloaded before; and always when the client asks with RELOAD.
#include <chrono>
#include <string>

namespace vnt {

struct DownloadQuestion {
    std::chrono::system_clock::time_point lastDownload;  // epoch: never
    std::chrono::system_clock::time_point lastFileUpdate;
    std::string lastEditor;
    std::string clientID;
    bool updateFileOnStartOnly = false;
    bool canWrite = false;
    bool reload = false;
};

bool ShouldSendPhraseFile(const DownloadQuestion& question);

}  // namespace vnt
