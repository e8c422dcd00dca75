// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged client lists in the manager's core: the server's notice sets the state, the
// acknowledgement asks first, and a refusal is reported with the server's reason.
#include <QtTest>

#include "manager/core/ListDamage.h"
#include "manager/core/ReplyProcessor.h"
#include "manager/core/TextIds.h"
#include "tests/manager/core/FakePrompts.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::FakePrompts;

// Follows damaged client lists through the manager's core. Server messages go through a
// ReplyProcessor, which changes the shared ManagerState or shows a box through FakePrompts.
// ConfirmAcknowledgeDamage reads that state, asks the user and returns the command to send, if
// there is one.
class ListDamageTest : public QObject {
    Q_OBJECT

    ManagerState state;
    FakePrompts prompts;

    // The messages as one received chunk, handled at once by a processor of the state.
    void Process(const std::vector<std::string>& messages) {
        // The processor needs a client list, but no test here looks at it, so a new one for each
        // call is enough.
        ClientListModel clients;
        ReplyProcessor replies(state, clients, prompts);
        replies.ProcReply(messages);
        replies.HandlePending();
    }

  private slots:
    // Runs before each test, so damaged lists and recorded boxes do not carry over.
    void init() {
        state = ManagerState();
        prompts = FakePrompts();
    }

    void theNoticeSetsAndClearsTheDamagedLists() {
        Process({"getdamagedlists:clients.txt,block.txt"});
        QCOMPARE(state.damagedLists, (QStringList{"clients.txt", "block.txt"}));
        // Each notice replaces the whole list, so one without names clears it.
        Process({"getdamagedlists:"});
        QVERIFY(state.damagedLists.isEmpty());
    }

    void theAcknowledgementAsksFirstAndOnlyWhileListsAreDamaged() {
        QCOMPARE(ConfirmAcknowledgeDamage(state, prompts), std::nullopt);
        QVERIFY(prompts.asked.isEmpty());
        state.damagedLists = {"clients.txt", "block.txt"};
        prompts.answer = false;
        QCOMPARE(ConfirmAcknowledgeDamage(state, prompts), std::nullopt);
        prompts.answer = true;
        QCOMPARE(ConfirmAcknowledgeDamage(state, prompts),
                 std::optional<QString>("ackdamagedlists"));
        // Two questions for three calls: the first call, with no damaged lists, returned without
        // asking.
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked[1].text, TextId::AcknowledgeDamageQuestion);
        // The names reach the question as one argument, joined with a comma and a space.
        QCOMPARE(prompts.asked[1].arguments, QStringList{"clients.txt, block.txt"});
    }

    void aRefusedAcknowledgementIsReportedWithTheReason() {
        // Both "OK" and "none" pass without a box.
        Process({"ackdamagedlists:OK", "ackdamagedlists:none"});
        QVERIFY(prompts.shown.isEmpty());
        Process({"ackdamagedlists:failed;Permission denied"});
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].text, TextId::DamageNotAcknowledged);
        // Only the part behind the semicolon is shown as the reason.
        QCOMPARE(prompts.shown[0].arguments, QStringList{"Permission denied"});
    }
};

QTEST_GUILESS_MAIN(ListDamageTest)
#include "ListDamageTest.moc"
