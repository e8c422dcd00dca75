// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/LineReader.h"

#include <algorithm>

#include "server/protocol/UsAscii.h"

namespace vnt {

void LineReader::Append(std::string_view bytes) {
    Compact();
    buffer_.append(bytes);
}

LineReader::Status LineReader::Next(std::string& line) {
    const size_t end = buffer_.find('\n', start_);
    if (end == std::string::npos) {
        const std::string_view pending = Buffered();
        // The pending bytes may still end in the CR of a CR LF.
        const size_t allowed = kMaxLineLength + (pending.ends_with('\r') ? 1 : 0);
        if (pending.size() > allowed) return Status::TooLong;
        Compact();
        return Status::NeedMore;
    }
    std::string_view raw = std::string_view(buffer_).substr(start_, end - start_);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    if (raw.size() > kMaxLineLength) return Status::TooLong;
    line = DecodeUsAscii(raw);
    start_ = end + 1;
    return Status::Line;
}

void LineReader::Consume(size_t count) {
    start_ += std::min(count, buffer_.size() - start_);
    Compact();
}

void LineReader::Compact() {
    if (start_ == 0) return;
    buffer_.erase(0, start_);
    start_ = 0;
    // A connection waiting for its next line keeps no buffer.
    if (buffer_.empty()) std::string().swap(buffer_);
}

}  // namespace vnt
