// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin's command for damaged client lists: the administrator's acknowledgement, after which
// new clients get the default rights again.
#include "tools/vntadmin/AdminCommandParts.h"
#include "tools/vntadmin/AdminCommands.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

// Asks the server which client lists are damaged, then sends the acknowledgement and turns its
// reply into a message and an exit code. The names are fetched first because the success message
// needs them, and each reply is picked out by its keyword and a colon.
std::string ReplyPrefix(std::string_view keyword) {
    return std::string(keyword) + ":";
}

// "clients.txt,block.txt" as "clients.txt, block.txt".
std::string ListedFiles(std::string names) {
    // The search goes on two places further, past the comma and the space just put in: "a,b,c"
    // becomes "a, b,c", then "a, b, c".
    for (size_t comma = names.find(admin::kDamagedListSeparator); comma != std::string::npos;
         comma = names.find(admin::kDamagedListSeparator, comma + 2))
        names.insert(comma + 1, " ");
    return names;
}

}  // namespace

int AdminCommands::AcknowledgeDamage(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "acknowledge-damage");
    // No answer to this question is not a failure; the message then says "the client lists"
    // instead of names.
    const std::optional<std::string> damaged = LastReply(
        session_.Exchange({std::string(admin::kDamagedLists)}), ReplyPrefix(admin::kDamagedLists));
    const std::optional<std::string> reply =
        LastReply(session_.Exchange({std::string(admin::kAcknowledgeDamage)}),
                  ReplyPrefix(admin::kAcknowledgeDamage));
    if (!reply) return Failed("the server did not answer the acknowledgement");
    // Nothing to acknowledge counts as success, so repeating the command does no harm to a script.
    if (*reply == admin::kNothingDamaged) {
        out_ << "no damaged client list to acknowledge\n";
        return 0;
    }
    if (reply->starts_with(admin::kAcknowledgeFailed))
        return Failed("the damage is still in force: " +
                      reply->substr(admin::kAcknowledgeFailed.size()));
    if (*reply != admin::kAcknowledged) return Failed("unexpected reply " + *reply);
    out_ << "damage of " << ListedFiles(damaged.value_or("the client lists"))
         << " acknowledged: new clients get the default rights again\n";
    return 0;
}

}  // namespace vnt
