// SPDX-License-Identifier: GPL-3.0-or-later
// What the administrator reads when the way over SSH ends before the server answers: the kind
// of the failure chooses a text of the language module, in English and in German, with the
// host, the login and the command that mends it.
#include <QtTest>

#include "manager/core/ConnectFailureMessage.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"

using namespace vnt;
using namespace vnt::manager;

// Feeds the exit code and error output of an ended SSH bridge through ClassifyBridgeEnd and
// DescribeConnectFailure, then formats the chosen text and looks for the parts the administrator
// needs. The language module is loaded once in initTestCase and shared by the rows, with Shown
// switching its current language. Declaring std::optional<int> as a metatype lets an exit code
// that may be absent stand in a table column.
Q_DECLARE_METATYPE(std::optional<int>)

class SshAdviceTextTest : public QObject {
    Q_OBJECT

    QStringList errors;
    // The callback writes into errors, which is declared first so that it is constructed before
    // the module and destroyed after it.
    LanguageModule module{[this](const QString& message) { errors << message; }};

    // The text shown for a bridge that ended so, in the language at index language.
    QString Shown(const ConnectFailureMessage& message, int language) {
        // The chosen language stays set in the shared module after the call, so callers name the
        // language each time instead of relying on the last one.
        module.SetCurrentLanguage(language);
        return FormatText(module.TranslateStr(message.text), message.arguments);
    }

  private slots:
    // Qt Test calls this slot once before the others and runs none of them if it fails.
    void initTestCase() {
        module.SetSource(VANTOR_LANGUAGE_MODULE);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // The loop further down passes 0 for the English parts and 1 for the German ones, so this
        // order of languages is a precondition of the table.
        QCOMPARE(module.IndexOfLangID(9), 0);
        QCOMPARE(module.IndexOfLangID(7), 1);
    }

    void eachKindHasItsTextInBothLanguages_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<QString>("errorOutput");
        QTest::addColumn<int>("text");
        QTest::addColumn<QStringList>("english");  // parts of the English text
        QTest::addColumn<QStringList>("german");   // parts of the German text
        // This row and the next share exit code 255 and the same last line, so only the lines
        // before it tell an unknown key from a changed one. The last line is also expected in
        // parentheses, without its line break.
        QTest::newRow("unknown host key")
            << "anna@srv1" << std::optional<int>(255)
            << "No ED25519 host key is known for srv1 and you have requested strict checking.\r\n"
               "Host key verification failed.\r\n"
            << TextId::SshHostKeyUnknown
            << QStringList{"host key of srv1 is not trusted", "\nssh anna@srv1\n",
                           "(Host key verification failed.)"}
            << QStringList{"Hostschlüssel von srv1 ist noch nicht", "\nssh anna@srv1\n",
                           "(Host key verification failed.)"};
        // The key is removed by host alone, the login by full destination: anna@srv1 gives
        // "ssh-keygen -R srv1" but "ssh anna@srv1".
        QTest::newRow("changed host key")
            << "anna@srv1" << std::optional<int>(255)
            << "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n"
               "Host key verification failed.\r\n"
            << TextId::SshHostKeyChanged
            << QStringList{"has changed", "\nssh-keygen -R srv1\n", "\nssh anna@srv1\n"}
            << QStringList{"hat sich geändert", "\nssh-keygen -R srv1\n", "\nssh anna@srv1\n"};
        // ssh reports its own failures with 255, so the refusal has to be recognised from the
        // error output.
        QTest::newRow("login refused")
            << "anna@srv1" << std::optional<int>(255)
            << "anna@srv1: Permission denied (publickey).\r\n"
            << TextId::SshLoginRefused
            << QStringList{"srv1 refused the SSH login", "\nssh-copy-id anna@srv1\n"}
            << QStringList{"srv1 hat die SSH-Anmeldung abgelehnt", "\nssh-copy-id anna@srv1\n"};
        // 127 is the shell's code for a command it cannot find. The destination has no login part
        // here, so the whole of it is the host.
        QTest::newRow("vntserver missing")
            << "srv1" << std::optional<int>(127) << "bash: vntserver: command not found\n"
            << TextId::SshProgramMissing
            << QStringList{"not installed on srv1", "Install vntserver on srv1."}
            << QStringList{"auf srv1 nicht installiert", "Installieren Sie vntserver auf srv1."};
        // The name in the usermod command is the part of the destination before the @, not the
        // local user "ben".
        QTest::newRow("login user outside the admin group")
            << "anna@srv1" << std::optional<int>(5)
            << "vntserver pipe-bridge: the server closed the connection without a handshake\n"
            << TextId::SshNotInAdminGroup
            << QStringList{"The user anna may not administer", "on srv1",
                           "\nusermod -aG vantor anna\n"}
            << QStringList{"Der Benutzer anna darf", "auf srv1", "\nusermod -aG vantor anna\n"};
        // Without a login in the destination the name falls back to "ben", the local user handed
        // to DescribeConnectFailure below.
        QTest::newRow("no login user named: ssh's default, this user")
            << "srv1" << std::optional<int>(5)
            << "vntserver pipe-bridge: the server closed the connection without a handshake\n"
            << TextId::SshNotInAdminGroup << QStringList{"\nusermod -aG vantor ben\n"}
            << QStringList{"\nusermod -aG vantor ben\n"};
        QTest::newRow("unreachable")
            << "srv1" << std::optional<int>(255)
            << "ssh: connect to host srv1 port 22: Connection refused\r\n"
            << TextId::SshUnreachable << QStringList{"Cannot reach srv1 over SSH"}
            << QStringList{"srv1 ist über SSH nicht erreichbar"};
        // An empty optional stands for a process without an exit code. With no error output
        // either, the general text about the early end is left.
        QTest::newRow("ended by a signal")
            << "srv1" << std::optional<int>() << "" << TextId::SshEndedBeforeAnswer
            << QStringList{"on srv1 ended before the server answered."}
            << QStringList{"auf srv1 endete, bevor der Server geantwortet hat."};
    }
    void eachKindHasItsTextInBothLanguages() {
        QFETCH(QString, destination);
        QFETCH(std::optional<int>, exitCode);
        QFETCH(QString, errorOutput);
        const BridgeFailure bridge =
            ClassifyBridgeEnd(destination.toStdString(), exitCode, errorOutput.toStdString());
        // "ben" and "vantor" are the local user and the admin group; both turn up in the expected
        // "usermod -aG vantor ben".
        const ConnectFailureMessage message =
            DescribeConnectFailure(bridge.failure, QString::fromStdString(bridge.message),
                                   /*local=*/false, {"ben", "vantor"}, bridge);
        QTEST(message.text, "text");
        // The bridge's own message is kept as the description, whichever advice text was chosen.
        QCOMPARE(message.description, QString::fromStdString(bridge.message));
        QFETCH(QStringList, english);
        QFETCH(QStringList, german);
        for (const auto& [language, parts] : {std::pair{0, english}, std::pair{1, german}}) {
            const QString shown = Shown(message, language);
            // A leftover %s would mean that the text has more placeholders than the message has
            // arguments, in one language perhaps but not in the other.
            QVERIFY2(!shown.contains("%s"), qPrintable(shown));
            for (const QString& part : parts)
                QVERIFY2(shown.contains(part), qPrintable(part + " not in: " + shown));
        }
    }

    // A server that is not running or is busy there is told as on this computer.
    void noServerAndBusyKeepTheirOwnTexts_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorOutput");
        QTest::addColumn<int>("text");
        // The bridge's exit codes 3 and 4 lead to the general texts, although the destination
        // names a remote host and local is false.
        QTest::newRow("no server") << 3 << "vntserver pipe-bridge: no server listens\n"
                                   << TextId::NoServerFound;
        QTest::newRow("busy") << 4 << "vntserver pipe-bridge: another manager is connected\n"
                              << TextId::ManagerBusy;
    }
    void noServerAndBusyKeepTheirOwnTexts() {
        QFETCH(int, exitCode);
        QFETCH(QString, errorOutput);
        const BridgeFailure bridge =
            ClassifyBridgeEnd("anna@srv1", exitCode, errorOutput.toStdString());
        // The description passed in is empty, so the choice of the text has to come from the
        // failure and the bridge alone.
        QTEST(DescribeConnectFailure(bridge.failure, {}, false, {"ben", "vantor"}, bridge).text,
              "text");
    }
};

QTEST_GUILESS_MAIN(SshAdviceTextTest)
#include "SshAdviceTextTest.moc"
