// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QtTest>

#include "common/VersionNumber.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/core/UpdateCheck.h"
#include "manager/core/UpdateSchedule.h"
#include "tests/manager/core/LoopbackHttp.h"

namespace {

// Covers an update check from finding the proxy and reading the answer document to choosing
// offers, asking the question and deciding when an automatic check is due. Parsing and ranking are
// fed from tables; the network cases run a real UpdateCheck through CheckRun against loopback
// servers, with FakePrompt answering in place of a dialog. Options supplies an installed version
// of 8.0.20 for each program, which decides what counts as newer in those cases. Expected versions
// are written as text and turned into numbers by VersionToInt, so they compare directly with the
// results.
int32_t V(const char* text) {
    return vnt::VersionToInt(3, text);
}

// Texts as the language module gives them, recognisable in the question.
QString Text(int number) {
    // Numbers other than these five give an empty string, so a question built from a different
    // text fails the comparison.
    switch (number) {
        case TextId::OfferWorkstation:
            return "client %s";
        case TextId::OfferServer:
            return "server %s";
        case TextId::OfferManager:
            return "manager %s";
        case TextId::UpdateOffer:
            return "New: %s?";
        case TextId::QuestionCaption:
            return "Question";
        default:
            return {};
    }
}

// Answers at once with the preset value and records caption and text as one string, such as
// "Question: New: server 8.0.25?". One comparison of the list thus checks both the wording and how
// often the user was asked.
struct FakePrompt : UpdatePrompt {
    bool answer = true;
    QStringList questions;
    bool AskYesNo(const QString& caption, const QString& text) override {
        questions << caption + ": " + text;
        return answer;
    }
};

QByteArray Answer(const QByteArray& inner) {
    return "<?xml version=\"1.0\"?><update>" + inner + "</update>";
}

// Inside <versions> the element name decides the level: <newversion> is level 0, <majorupdate>
// level 1 and <minorupdate> level 2.
QByteArray ServerVersions(const QByteArray& levels) {
    return "<server><versions>" + levels + "</versions></server>";
}

// Server 8.0.25 at level 1 and 8.0.22 at level 2; nothing else.
const QByteArray ServerOffer =
    Answer("<interval>9</interval>" +
           ServerVersions("<majorupdate>8.0.25</majorupdate><minorupdate>8.0.22</minorupdate>"));

// A check of the loopback server with the installed versions 8.0.20 everywhere.
UpdateCheckOptions Options(const QUrl& url) {
    UpdateCheckOptions options;
    options.request = url;
    options.silent = true;
    // Level 2 admits both versions of ServerOffer, so the question has to name the higher one,
    // 8.0.25.
    options.highestLevel = 2;
    options.installed = {V("8.0.20"), V("8.0.20"), V("8.0.20")};
    // Loopback requests go straight to the web server unless a test sets a proxy itself.
    options.proxy.mode = static_cast<int>(ProxyMode::None);
    // Shorter than the 10000 ms that CheckRun waits, so an attempt without an answer times out
    // before the test gives up on it.
    options.timeoutMs = 5000;
    return options;
}

// Runs one check to its end.
struct CheckRun {
    // The order of the members matters: the check reports to the prompt and the spies connect to
    // the check, so each must be constructed after what it uses and destroyed before it.
    FakePrompt prompt;
    UpdateCheck check;
    QSignalSpy finished{&check, &UpdateCheck::finished};
    QSignalSpy nothingNew{&check, &UpdateCheck::nothingNew};
    QSignalSpy download{&check, &UpdateCheck::downloadPageWanted};

    explicit CheckRun(const UpdateCheckOptions& options, bool answer = true)
        : check(options, &Text, prompt) {
        // The answer is set before Start, since the prompt may be asked at any time once the check
        // runs.
        prompt.answer = answer;
    }
    void Run() {
        check.Start();
        // wait() reacts only to signals that arrive while it runs, so the check has to report its
        // end through the event loop and not from within Start.
        QVERIFY(finished.wait(10000));
        // One check reports its end once, also when a failed proxy attempt was followed by a
        // direct one.
        QCOMPARE(finished.count(), 1);
    }
    // Reads the first recorded signal, as Interval does, so Run must have seen the check end
    // before either is called.
    bool Answered() const { return finished.first().at(0).toBool(); }
    int Interval() const { return finished.first().at(1).toInt(); }
};

}  // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

  private slots:
    void systemProxyValuesAreParsed_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        // In a list of scheme=address pairs the http entry counts, wherever it stands; the https
        // entry is passed over.
        QTest::newRow("http part of a list") << "http=host:3128;https=host:3129"
                                             << "host" << 3128;
        QTest::newRow("http part later in the list") << "https=a:1;http=b:2"
                                                     << "b" << 2;
        QTest::newRow("scheme and slash dropped") << "http://proxy.lan:8080/"
                                                  << "proxy.lan" << 8080;
        QTest::newRow("any scheme, several slashes") << "HTTPS://proxy.lan:3128//"
                                                     << "proxy.lan" << 3128;
        // A missing port is allowed and reported as 0, with the host kept.
        QTest::newRow("bare host") << "proxy.lan"
                                   << "proxy.lan" << 0;
        QTest::newRow("http part without port") << "http=proxy.lan;https=x:1"
                                                << "proxy.lan" << 0;
        // A port that is present but unusable drops the host as well, unlike a port that is
        // missing: "proxy.lan:80a" gives an empty server, "proxy.lan" keeps its name.
        QTest::newRow("port not a number") << "proxy.lan:80a"
                                           << "" << 0;
        QTest::newRow("empty port") << "proxy.lan:"
                                    << "" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
    }
    void systemProxyValuesAreParsed() {
        QFETCH(QString, value);
        QFETCH(QString, server);
        QFETCH(int, port);
        const ProxyAddress address = ParseSystemProxy(value);
        QCOMPARE(address.server, server);
        QCOMPARE(address.port, port);
    }

    void systemProxyComesFromTheEnvironment_data() {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("server");
        QTest::newRow("http_proxy first") << "http://a:1"
                                          << "http://b:2"
                                          << "a";
        QTest::newRow("HTTP_PROXY when http_proxy is unset") << ""
                                                             << "http://b:2"
                                                             << "b";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void systemProxyComesFromTheEnvironment() {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, server);
        // Stands in for the process environment, with an empty string for an unset variable. Names
        // other than the two spellings yield nothing, so the result does not depend on the machine
        // running the test.
        const auto environment = [&](const char* name) {
            return QByteArray(name) == "http_proxy"   ? lower
                   : QByteArray(name) == "HTTP_PROXY" ? upper
                                                      : QString();
        };
        QCOMPARE(ReadSystemProxy(environment).server, server);
    }

    void proxyModeDecidesTheProxy_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        // Mode 0 leaves no server but port 80, mode 1 keeps what was typed, and mode 2 takes the
        // system's address and drops the login.
        QTest::newRow("none") << 0 << "" << 80 << "";
        QTest::newRow("manual") << 1 << "typed" << 8080 << "anna";
        QTest::newRow("system") << 2 << "sys" << 3128 << "";
    }
    void proxyModeDecidesTheProxy() {
        QFETCH(int, mode);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, user);
        // Each row starts from the same typed settings, so differences in the result come from the
        // mode alone: mode 2 turns typed:8080 into sys:3128.
        ProxySettings settings{mode, "typed", 8080, "anna", "pw"};
        ApplyProxyMode(settings, ProxyAddress{"sys", 3128});
        QCOMPARE(settings.server, server);
        QCOMPARE(settings.port, port);
        QCOMPARE(settings.user, user);
        // User and password stay or go together, so the typed password must not survive where the
        // user was cleared.
        QCOMPARE(settings.password, user.isEmpty() ? QString() : QString("pw"));
    }

    void answersAreReadWithDefaults_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("info");
        QTest::addColumn<int>("serverLevel1");
        QTest::addColumn<int>("managerLevel0");
        // The spaces around 8.0.25 must be trimmed before the version is read. The <razuzozavager>
        // element fills the row of the manager.
        QTest::newRow("full") << Answer("<interval>14</interval><info>0</info>" +
                                        ServerVersions("<majorupdate> 8.0.25 </majorupdate>") +
                                        "<razuzozavager><versions><newversion>9.0.0</newversion>"
                                        "</versions></razuzozavager>")
                              << true << 14 << 0 << V("8.0.25") << V("9.0.0");
        QTest::newRow("root name not checked")
            << QByteArray("<x><info>2</info></x>") << true << 7 << 2 << 0 << 0;
        // Shows the defaults: an interval of 7, info 0 and version 0, which means that no version
        // was given.
        QTest::newRow("missing elements") << Answer("") << true << 7 << 0 << 0 << 0;
        // Unreadable numbers fall back to the same defaults and do not make the whole answer
        // invalid.
        QTest::newRow("not numbers") << Answer("<interval>soon</interval><info>x</info>" +
                                               ServerVersions("<majorupdate>new</majorupdate>"))
                                     << true << 7 << 0 << 0 << 0;
        // The first value holds against a repeated element and against a second <server> block:
        // 8.0.30 stays, although 8.0.40 and 8.0.50 follow.
        QTest::newRow("first element of a name counts")
            << Answer(ServerVersions(
                          "<majorupdate>8.0.30</majorupdate><majorupdate>8.0.40</majorupdate>") +
                      "<server><versions><majorupdate>8.0.50</majorupdate></versions></server>")
            << true << 7 << 0 << V("8.0.30") << 0;
        QTest::newRow("versions only below their program")
            << Answer("<versions><majorupdate>8.0.30</majorupdate></versions>") << true << 7 << 0
            << 0 << 0;
        // The text is gathered across nested elements, so "8.0" and ".31" join to 8.0.31.
        QTest::newRow("deeper markup inside a version")
            << Answer(ServerVersions("<majorupdate><b>8.0</b>.31</majorupdate>")) << true << 7 << 0
            << V("8.0.31") << 0;
        // The numbers of this row are placeholders, because the test stops comparing once no
        // answer is returned.
        QTest::newRow("malformed")
            << QByteArray("<update><interval>3</update>") << false << 0 << 0 << 0 << 0;
        QTest::newRow("not XML") << QByteArray("Service unavailable") << false << 0 << 0 << 0 << 0;
        // The document is well formed, so it has to be read to its end and give the defaults. A
        // reader that called itself for each of the 200000 levels could run out of stack.
        QTest::newRow("very deep nesting")
            << QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) << true << 7
            << 0 << 0 << 0;
    }
    void answersAreReadWithDefaults() {
        QFETCH(QByteArray, document);
        QFETCH(bool, wellFormed);
        QFETCH(int, interval);
        QFETCH(int, info);
        QFETCH(int, serverLevel1);
        QFETCH(int, managerLevel0);
        const std::optional<UpdateAnswer> answer = ReadUpdateAnswer(document);
        QCOMPARE(answer.has_value(), wellFormed);
        // Absence was already compared with the expected value above, so leaving here is a pass
        // for malformed documents and keeps the empty optional from being read.
        if (!answer) return;
        QCOMPARE(answer->interval, interval);
        QCOMPARE(answer->info, info);
        QCOMPARE(answer->versions[Server][1], serverLevel1);
        QCOMPARE(answer->versions[Manager][0], managerLevel0);
    }

    void offersFollowRankingAndLevel_data() {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("highestLevel");
        QTest::addColumn<int>("installed");
        QTest::addColumn<int>("offered");
        const int none = 0;
        // The highest version wins, not the highest level: 8.0.25 is greater than 8.0.22, though
        // it stands one level lower.
        QTest::newRow("8.0.25 at level 1 beats 8.0.22 at level 2")
            << QList<int>{0, V("8.0.25"), V("8.0.22"), 0, 0} << 2 << V("8.0.20") << V("8.0.25");
        // With the limit at 2 only 8.0.21 and 8.0.23 are weighed beside level 0; the 8.0.30 at
        // level 4 stays out of sight.
        QTest::newRow("rising levels up to the chosen one")
            << QList<int>{0, V("8.0.21"), V("8.0.23"), V("8.0.22"), V("8.0.30")} << 2 << V("8.0.20")
            << V("8.0.23");
        // The 8.0.22 at level 3 must not replace the greater 8.0.23 found before it, while the
        // 8.0.30 at level 4 does.
        QTest::newRow("every level")
            << QList<int>{0, V("8.0.21"), V("8.0.23"), V("8.0.22"), V("8.0.30")} << 4 << V("8.0.20")
            << V("8.0.30");
        QTest::newRow("nothing newer")
            << QList<int>{0, V("8.0.20"), V("8.0.19"), 0, 0} << 4 << V("8.0.20") << none;
        QTest::newRow("new major version")
            << QList<int>{V("9.0.0"), 0, 0, 0, 0} << 2 << V("8.5.3") << V("9.0.0");
        // Level 0 counts only for a higher major number: from 8.5.3 it offers 9.0.0 in the row
        // above, but not 8.9.9, although that is newer.
        QTest::newRow("same major version not offered")
            << QList<int>{V("8.9.9"), 0, 0, 0, 0} << 2 << V("8.5.3") << none;
        // A limit of 0 shuts out the 8.6.0 at level 1 and still lets the new major version
        // through.
        QTest::newRow("level 0 only")
            << QList<int>{V("9.0.0"), V("8.6.0"), 0, 0, 0} << 0 << V("8.5.3") << V("9.0.0");
        // An installed version of 0 is lower than any real one, so even 0.0.5 is offered.
        QTest::newRow("nothing installed")
            << QList<int>{0, V("0.0.5"), 0, 0, 0} << 1 << 0 << V("0.0.5");
    }
    void offersFollowRankingAndLevel() {
        QFETCH(QList<int>, levels);
        QFETCH(int, highestLevel);
        QFETCH(int, installed);
        QFETCH(int, offered);
        UpdateAnswer answer;
        // The position in the list is the level. std::copy does not check the target, so a row
        // must not hold more levels than the array has places.
        std::copy(levels.begin(), levels.end(), answer.versions[Server].begin());
        const OfferedVersions offers = ChooseOffers(answer, highestLevel, {0, installed, 0});
        QCOMPARE(offers[Server], offered);
        // The answer names no workstation version, so the server's offer must not spill over to
        // another program.
        QCOMPARE(offers[Workstation], 0);
    }

    // A 0 marks a program without an offer, which is left out together with its comma. The others
    // keep the order workstation, server, manager.
    void offerQuestionListsEveryProgram() {
        const QString question = OfferQuestion({V("8.0.30"), 0, V("9.0.1")}, &Text);
        QCOMPARE(question, QString("New: client 8.0.30, manager 9.0.1?"));
    }

    void outcomesOfACheck_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<int>("nothingNew");
        QTest::addColumn<int>("download");
        const QStringList offer = {"Question: New: server 8.0.25?"};
        // 8.0.20 equals the installed version, so it is read correctly but is not newer.
        const QByteArray nothing =
            Answer("<interval>14</interval>" + ServerVersions("<majorupdate>8.0.20</majorupdate>"));
        QTest::newRow("offer accepted")
            << ServerOffer << 200 << true << true << true << 9 << offer << 0 << 1;
        QTest::newRow("offer declined")
            << ServerOffer << 200 << true << false << true << 9 << offer << 0 << 0;
        // The notice that nothing is new is meant for a check the user asked for; the silent one
        // in the next row ends without it.
        QTest::newRow("nothing new, asked for")
            << nothing << 200 << false << true << true << 14 << QStringList{} << 1 << 0;
        QTest::newRow("nothing new, automatic")
            << nothing << 200 << true << true << true << 14 << QStringList{} << 0 << 0;
        // 9.0.0 would be an offer over 8.0.20, so the missing question comes from the info value
        // alone. There is no notice either, although the check is not silent.
        QTest::newRow("info 1 asks nothing")
            << Answer("<info>1</info>" + ServerVersions("<majorupdate>9.0.0</majorupdate>")) << 200
            << false << true << true << 7 << QStringList{} << 0 << 0;
        QTest::newRow("info 2 asks nothing")
            << Answer("<info>2</info>" + ServerVersions("<majorupdate>9.0.0</majorupdate>")) << 200
            << false << true << true << 7 << QStringList{} << 0 << 0;
        QTest::newRow("malformed XML") << QByteArray("<update>") << 200 << false << true << false
                                       << 0 << QStringList{} << 0 << 0;
        // The body is the same good offer as in the first row, so the status alone makes the check
        // count as unanswered, with an interval of 0.
        QTest::newRow("error status")
            << ServerOffer << 404 << false << true << false << 0 << QStringList{} << 0 << 0;
        QTest::newRow("empty body")
            << QByteArray() << 200 << false << true << false << 0 << QStringList{} << 0 << 0;
    }
    void outcomesOfACheck() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, silent);
        QFETCH(bool, agree);
        QFETCH(bool, answered);
        QFETCH(int, interval);
        QFETCH(QStringList, questions);
        QFETCH(int, nothingNew);
        QFETCH(int, download);
        // Declared before the CheckRun so that the server is still there until the check has been
        // destroyed.
        LoopbackWebServer web;
        web.body = body;
        web.status = status;
        UpdateCheckOptions options =
            Options(web.Url("update8.php?version=8.0.20&langid=07&priority=2"));
        options.silent = silent;
        CheckRun run(options, agree);
        run.Run();
        QCOMPARE(run.Answered(), answered);
        QCOMPARE(run.Interval(), interval);
        QCOMPARE(run.prompt.questions, questions);
        QCOMPARE(run.nothingNew.count(), nothingNew);
        QCOMPARE(run.download.count(), download);
        // A single request is expected even after an error status: without a proxy there is no
        // second attempt.
        QCOMPARE(web.requests.size(), 1);
        QCOMPARE(web.requests.first().target,
                 QByteArray("/update8.php?version=8.0.20&langid=07&priority=2"));
    }

    void oversizedOrSlowAnswersCountAsNone_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<bool>("silentServer");
        QTest::addColumn<bool>("answered");
        // The limit itself is still allowed: 4096 bytes are read, 4097 are refused.
        QTest::newRow("just within the limit") << 4096 << true << false << true;
        QTest::newRow("too large with length") << 4097 << true << false << false;
        // Without an announced length the size shows only as the data arrives, so the received
        // bytes have to be counted as well.
        QTest::newRow("too large without length") << 4097 << false << false << false;
        QTest::newRow("no answer in time") << 0 << true << true << false;
    }
    void oversizedOrSlowAnswersCountAsNone() {
        QFETCH(int, size);
        QFETCH(bool, sendLength);
        QFETCH(bool, silentServer);
        QFETCH(bool, answered);
        LoopbackWebServer web;
        const QByteArray document = Answer("<interval>3</interval>");
        // Spaces after the root element are allowed in XML, so the padded document stays well
        // formed and its size alone decides. The max keeps the count from going negative in the
        // row with size 0.
        web.body = document + QByteArray(std::max<qsizetype>(0, size - document.size()), ' ');
        web.sendLength = sendLength;
        web.silent = silentServer;
        UpdateCheckOptions options = Options(web.Url("update8.php"));
        options.maxAnswerBytes = 4096;
        // Lets the row with the silent server end quickly; the 5000 ms bound below would be missed
        // if this setting were not applied.
        options.timeoutMs = 300;
        CheckRun run(options);
        QElapsedTimer timer;
        timer.start();
        run.Run();
        QCOMPARE(run.Answered(), answered);
        QVERIFY(timer.elapsed() < 5000);
    }

    void proxyAttemptAndDirectRetry_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("required");
        QTest::addColumn<QString>("proxyKind");  // "running", "closed", "no port"
        QTest::addColumn<int>("proxyRequests");
        QTest::addColumn<int>("directRequests");
        // Basic authentication sends user and password joined by a colon in Base64; the loopback
        // proxy is given this header as the one it requires.
        const QByteArray annaBasic = "Basic " + QByteArray("anna:s3cret").toBase64();
        QTest::newRow("authenticated from the first request")
            << 1 << "anna"
            << "s3cret" << annaBasic << "running" << 1 << 0;
        QTest::newRow("no credentials, none sent") << 1 << ""
                                                   << "" << QByteArray() << "running" << 1 << 0;
        QTest::newRow("user without password sends none")
            << 1 << "anna"
            << "" << QByteArray() << "running" << 1 << 0;
        // The proxy sees the wrong password and refuses, then the check asks the web server
        // directly, which makes one request on each side.
        QTest::newRow("refused authentication falls back")
            << 1 << "anna"
            << "wrong" << annaBasic << "running" << 1 << 1;
        // A connection that cannot be made leaves no request at the proxy, so 0 there and 1 direct
        // are expected.
        QTest::newRow("closed proxy port falls back") << 1 << ""
                                                      << "" << QByteArray() << "closed" << 0 << 1;
        QTest::newRow("proxy without port falls back") << 1 << ""
                                                       << "" << QByteArray() << "no port" << 0 << 1;
        QTest::newRow("system proxy") << 2 << ""
                                      << "" << QByteArray() << "running" << 1 << 0;
        // The proxy is running and the credentials are complete, so the 0 shows that mode 0
        // ignores them.
        QTest::newRow("no proxy goes direct") << 0 << "anna"
                                              << "s3cret" << QByteArray() << "running" << 0 << 1;
    }
    void proxyAttemptAndDirectRetry() {
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, required);
        QFETCH(QString, proxyKind);
        QFETCH(int, proxyRequests);
        QFETCH(int, directRequests);
        LoopbackWebServer web;
        web.body = ServerOffer;
        LoopbackProxy proxy(required);
        const int port = proxyKind == "running"  ? proxy.Port()
                         : proxyKind == "closed" ? ClosedPort()
                                                 : 0;
        UpdateCheckOptions options = Options(web.Url("update8.php?version=&langid=09&priority=1"));
        // The typed and the system proxy get the same address, so the mode alone decides which
        // settings are used.
        options.proxy = ProxySettings{mode, "127.0.0.1", port, user, password};
        options.systemProxy = ProxyAddress{"127.0.0.1", port};
        CheckRun run(options);
        run.Run();
        // Whichever way the request went, the check must end with an answer and the accepted
        // offer; a failing proxy is not reported as a failed check.
        QVERIFY(run.Answered());
        QCOMPARE(run.download.count(), 1);
        // After a refusal Qt may offer the same credentials once more before giving up.
        if (directRequests == 0)
            QCOMPARE(proxy.requests.size(), proxyRequests);
        else
            QVERIFY(proxy.requests.size() >= proxyRequests);
        // Requests passed on by the proxy also reach the web server and carry a Via header there.
        // Those without it came directly.
        const auto direct =
            std::count_if(web.requests.begin(), web.requests.end(),
                          [](const SeenRequest& r) { return !r.headers.contains("via"); });
        QCOMPARE(int(direct), directRequests);
        if (proxyRequests > 0) {
            const SeenRequest& seen = proxy.requests.first();
            // A request to an HTTP proxy names the full URL as its target, while the web server in
            // outcomesOfACheck sees only path and query.
            QCOMPARE(seen.target, web.Url("update8.php?version=&langid=09&priority=1").toEncoded());
            const QByteArray sent = "Basic " + (user + ':' + password).toUtf8().toBase64();
            // The very first request must already carry the credentials, without waiting for the
            // proxy to demand them. If user or password is empty, no header is sent at all.
            QCOMPARE(seen.headers.value("proxy-authorization"),
                     user.isEmpty() || password.isEmpty() ? QByteArray() : sent);
        }
    }

    // Both checks run in the same event loop with different answers, so state shared between them
    // would show as a swapped question or interval.
    void twoChecksAtOnceKeepTheirOwnAnswers() {
        LoopbackWebServer first, second;
        first.body = ServerOffer;
        second.body =
            Answer(ServerVersions("<majorupdate>8.0.40</majorupdate>") + "<interval>21</interval>");
        CheckRun one(Options(first.Url("update8.php")));
        CheckRun two(Options(second.Url("update8.php")));
        one.check.Start();
        two.check.Start();
        QVERIFY(one.finished.wait(10000) || one.finished.count() == 1);
        // Waiting for the first check also drives the second, which may end meanwhile. wait()
        // would then see no new signal, so the count is looked at first.
        QVERIFY(two.finished.count() == 1 || two.finished.wait(10000));
        QCOMPARE(one.prompt.questions, QStringList{"Question: New: server 8.0.25?"});
        QCOMPARE(two.prompt.questions, QStringList{"Question: New: server 8.0.40?"});
        QCOMPARE(one.Interval(), 9);
        QCOMPARE(two.Interval(), 21);
    }

    void automaticCheckIsDueAfterSixDaysPlusTheDraw_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("updateMode");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("updateInc");
        QTest::addColumn<bool>("starts");
        // A check is due once the days since the last one reach 6 plus the draw: with a draw of 2
        // that is 8, so 7 days are too few.
        QTest::newRow("six days, draw 0") << true << 1 << 6 << 0 << true;
        QTest::newRow("five days, draw 0") << true << 1 << 5 << 0 << false;
        QTest::newRow("seven days, draw 2") << true << 2 << 7 << 2 << false;
        QTest::newRow("eight days, draw 2") << true << 2 << 8 << 2 << true;
        // 30 days are long past the due date, so in this row and the next only the missing
        // connection or mode 0 can hold the check back.
        QTest::newRow("not connected") << false << 1 << 30 << 0 << false;
        QTest::newRow("do not check") << true << 0 << 30 << 0 << false;
        QTest::newRow("checked today") << true << 4 << 0 << 0 << false;
    }
    void automaticCheckIsDueAfterSixDaysPlusTheDraw() {
        QFETCH(bool, connected);
        QFETCH(int, updateMode);
        QFETCH(int, daysAgo);
        QFETCH(int, updateInc);
        QFETCH(bool, starts);
        const QDate today(2024, 3, 1);  // across the end of a leap-year February
        // The clock is passed in as a function, which keeps the test independent of the real date.
        // Six days before 1 March 2024 is 24 February, since that month has 29 days.
        UpdateSchedule schedule(today.addDays(-daysAgo), updateInc, [today] { return today; });
        UpdateInputs inputs;
        inputs.updateMode = updateMode;
        const auto check = schedule.AutoUpdateCheck(connected, inputs);
        QCOMPARE(check.has_value(), starts);
        // The date moves only when a check starts; a call that comes too early must not push the
        // next check further away.
        QCOMPARE(schedule.LastUpdate(), starts ? today : today.addDays(-daysAgo));
        if (starts) {
            QVERIFY(check->silent);
            QCOMPARE(check->highestLevel, updateMode);
            // The started check has set the last date to today, so a second call on the same day
            // gives nothing.
            QVERIFY(!schedule.AutoUpdateCheck(connected, inputs).has_value());
        }
    }

    void checkAskedForUsesEveryLevelAndTheChosenPriority_data() {
        QTest::addColumn<int>("updateMode");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("starts");
        // This row and the next differ only in silent: mode 0 stops the automatic check but not
        // one the user asks for.
        QTest::newRow("asked for with do not check") << 0 << false << true;
        QTest::newRow("automatic with do not check") << 0 << true << false;
        QTest::newRow("asked for with beta versions") << 4 << false << true;
    }
    void checkAskedForUsesEveryLevelAndTheChosenPriority() {
        QFETCH(int, updateMode);
        QFETCH(bool, silent);
        QFETCH(bool, starts);
        // The variable replaces the address the request is built from, so it has to be set before
        // StartUpdateCheck is called.
        qputenv("VANTOR_UPDATE_URL", "http://127.0.0.1:9/update8.php");
        const QDate today(2026, 12, 15);
        UpdateSchedule schedule(QDate(2026, 1, 1), 0, [today] { return today; });
        UpdateInputs inputs;
        inputs.updateMode = updateMode;
        inputs.workstationVersion = "8.0.7";
        inputs.serverVersion = "8.1.0";
        inputs.managerVersion = "8.1.2";
        inputs.languageId = "07";
        const auto check = schedule.StartUpdateCheck(silent, inputs);
        // Unset before the comparisons, because a failing QCOMPARE leaves the slot at once and the
        // variable would stay set for later tests.
        qunsetenv("VANTOR_UPDATE_URL");
        // The date is recorded in each row, even where mode 0 yields no check; AutoUpdateCheck
        // leaves it alone in that case.
        QCOMPARE(schedule.LastUpdate(), today);
        QCOMPARE(check.has_value(), starts);
        if (!check) return;
        // The version in the request is the workstation's 8.0.7, not the server's or the
        // manager's, and the priority is the chosen mode unchanged, also when it is 0.
        QCOMPARE(check->request.toString(),
                 QString("http://127.0.0.1:9/update8.php?version=8.0.7&langid=07&priority=%1")
                     .arg(updateMode));
        QCOMPARE(check->installed, (std::array<int32_t, 3>{V("8.0.7"), V("8.1.0"), V("8.1.2")}));
        QCOMPARE(check->silent, silent);
    }

    void lowestClientVersionComparesVersionNumbers_data() {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("lowest");
        // Compared as text, "8.0.10" would come before "8.0.9"; compared as numbers, 9 is lower
        // than 10 and 100.
        QTest::newRow("numbers, not text") << QStringList{"8.0.9", "8.0.10", "8.0.100"} << "8.0.9";
        QTest::newRow("later is lower") << QStringList{"8.1.0", "8.0.21"} << "8.0.21";
        QTest::newRow("no clients") << QStringList{} << "";
        // A client without a version must not pass for the lowest one, so the empty entries are
        // skipped and 8.0.120 remains.
        QTest::newRow("clients without a version left out")
            << QStringList{"", "8.0.120", "", "8.1.0"} << "8.0.120";
        // A text of blanks counts as no version too, and when nothing is left the result is empty,
        // as it is for an empty list.
        QTest::newRow("only clients without a version") << QStringList{"", " "} << "";
    }
    void lowestClientVersionComparesVersionNumbers() {
        QFETCH(QStringList, versions);
        QFETCH(QString, lowest);
        QCOMPARE(LowestVersionText(versions), lowest);
    }
};

// A core application is enough here: the sockets, timers and signal spies need its event loop, but
// no display.
QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
