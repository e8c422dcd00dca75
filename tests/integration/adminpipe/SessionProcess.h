// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `vntadmin session` as a test talks to it: started with pipes on its standard input and
// output, fed request lines, read line by line as JSON, each read bounded by a time-out.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tools/vntadmin/JsonValue.h"

namespace vnt::test {

class SessionProcess {
  public:
    explicit SessionProcess(const std::vector<std::string>& command);
    ~SessionProcess();
    SessionProcess(const SessionProcess&) = delete;
    SessionProcess& operator=(const SessionProcess&) = delete;

    void Send(const std::string& line);
    // Ends the input.
    void CloseInput();
    // The next line parsed; null when none came in time or the output ended.
    JsonValue Next(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The first line after the last one this found that `wanted` accepts, among those seen
    // already (an answer may have been read after the events it caused) and those to come;
    // null when none did in time.
    JsonValue NextWhere(const std::function<bool(const JsonValue&)>& wanted,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The answer to the request `id`, which may come after the events it caused (those stay
    // for NextWhere).
    JsonValue AnswerOf(int64_t id, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every line seen so far, in order.
    const std::vector<JsonValue>& Seen() const { return seen_; }
    // The exit status once the program ended; -1 when it did not in time.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    // Reads lines until one that `wanted` accepts; null when none did in time.
    JsonValue ReadUntil(const std::function<bool(const JsonValue&)>& wanted,
                        std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string buffer_;
    std::vector<JsonValue> seen_;
    size_t found_ = 0;  // NextWhere looks from here
    int status_ = -1;
};

// The next event of `kind`, skipping the others.
inline std::function<bool(const JsonValue&)> EventOf(const std::string& kind) {
    return [kind](const JsonValue& line) {
        const JsonValue* event = line.Find("event");
        return event && event->IsString() && event->AsString() == kind;
    };
}

// The answer to the request `id`.
inline std::function<bool(const JsonValue&)> AnswerTo(int64_t id) {
    return [id](const JsonValue& line) {
        const JsonValue* answer = line.Find("id");
        return answer && answer->IsInteger() && answer->AsInteger() == id;
    };
}

}  // namespace vnt::test
