// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts the bytes a connection receives into command lines: a line ends with LF, one CR before
// the LF is dropped, and the line is decoded as US-ASCII. A line longer than kMaxLineLength
// characters is refused (the connection then ends). Bytes after the last line taken stay
// buffered, so a payload that follows a command can be taken from here. No I/O; one connection
// owns one reader.
#include <string>
#include <string_view>

namespace vnt {

class LineReader {
  public:
    static constexpr size_t kMaxLineLength = 16384;
    enum class Status { Line, NeedMore, TooLong };

    void Append(std::string_view bytes);
    // Takes the next whole line into `line` (Status::Line); NeedMore when no line is complete
    // yet; TooLong when the pending line cannot stay within the limit.
    Status Next(std::string& line);

    // Received bytes not yet taken as lines.
    std::string_view Buffered() const { return std::string_view(buffer_).substr(start_); }
    void Consume(size_t count);

  private:
    void Compact();

    std::string buffer_;
    size_t start_ = 0;
};

}  // namespace vnt
