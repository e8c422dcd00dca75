// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/UploadWorkload.h"

#include "bench/vntload/WorkstationClient.h"

namespace vntload {

// Builds the upload payload once, so that each Step spends its time on the exchange and not on
// generating content. SetUp registers the connection first; Step then sends the shared, unchanging
// payload as one save.
UploadWorkload::UploadWorkload(const LoadOptions& options)
    : version_(options.clientVersion),
      prefix_(options.idPrefix),
      payload_(WorkstationClient::PayloadOf(Content(options.uploadBytes))),
      contentBytes_(options.uploadBytes) {}

std::string UploadWorkload::Content(std::uint64_t size) {
    constexpr std::uint64_t kLineLength = 64;
    std::string content(size, '\n');
    // The start value must not be zero, because xorshift would then stay at zero.
    std::uint32_t state = 2463534242u;
    for (std::uint64_t i = 0; i < size; ++i) {
        // Every 64th byte keeps the newline from the fill, giving lines of 63 letters.
        if (i % kLineLength == kLineLength - 1) continue;
        state ^= state << 13;  // xorshift: cheap and never repeats within a file
        state ^= state >> 17;
        state ^= state << 5;
        content[i] = static_cast<char>('a' + state % 26);
    }
    return content;
}

asio::awaitable<void> UploadWorkload::SetUp(BufferedConnection& connection, int index) const {
    co_await WorkstationClient(connection).JoinNumbered(version_, prefix_, index);
}

asio::awaitable<std::uint64_t> UploadWorkload::Step(BufferedConnection& connection,
                                                    std::uint64_t) const {
    co_await WorkstationClient(connection).Upload(payload_);
    // Counts the content alone, without the length prefix that the payload carries.
    co_return contentBytes_;
}

}  // namespace vntload
