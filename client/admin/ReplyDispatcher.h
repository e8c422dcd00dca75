// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dispatch of the server's messages by keyword, as a manager does it: a message splits at its
// first ":" into keyword and payload (no ":": the whole message is the keyword, the payload
// empty); the keyword is looked up ignoring case; unknown keywords are ignored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

struct ServerReply {
    std::string_view keyword;
    std::string_view payload;
};

ServerReply SplitReply(std::string_view message);

class ReplyDispatcher {
  public:
    using Handler = std::function<void(std::string_view payload)>;

    // A later registration of the same keyword replaces the earlier one.
    void On(std::string keyword, Handler handler);
    // False when no handler knows the message's keyword.
    bool Dispatch(std::string_view message) const;

  private:
    struct Entry {
        std::string keyword;
        Handler handler;
    };
    std::vector<Entry> entries_;
};

}  // namespace vnt
