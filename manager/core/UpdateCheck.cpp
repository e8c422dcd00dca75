// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UpdateCheck.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

#include "manager/core/TextIds.h"

namespace {

// Runs one update check as a chain of event-loop callbacks: Start settles the options, Fetch sends
// a request, AttemptEnded judges the reply and UseAnswer turns the document into signals. A proxy
// attempt that fails, comes back empty or grows too large is followed by one direct attempt; when
// that brings nothing either, the check ends. throughProxy_, tooLarge_ and reply_ describe the
// current attempt, so Fetch sets them anew each time.
constexpr int LastLevel = 4;

}  // namespace

UpdateCheck::UpdateCheck(UpdateCheckOptions options, TextLookup text, UpdatePrompt& prompt,
                         QObject* parent)
    : QObject(parent), options_(std::move(options)), text_(std::move(text)), prompt_(prompt) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &UpdateCheck::Abort);
}

void UpdateCheck::Start() {
    // A check the user asked for looks at every level, whatever the schedule says.
    if (!options_.silent) options_.highestLevel = LastLevel;
    // Keeps the level a valid index into the five LevelVersions entries: 7 becomes 4, -1 becomes
    // 0.
    options_.highestLevel = std::clamp(options_.highestLevel, 0, LastLevel);
    ApplyProxyMode(options_.proxy, options_.systemProxy);
    Fetch(!options_.proxy.server.isEmpty());
}

// The upper bound keeps the quint16 cast in Fetch from wrapping, where 65537 would turn into port
// 1.
bool UpdateCheck::ProxyUsable() const {
    return options_.proxy.port > 0 && options_.proxy.port <= 0xFFFF;
}

void UpdateCheck::Fetch(bool throughProxy) {
    throughProxy_ = throughProxy;
    tooLarge_ = false;
    if (throughProxy && !ProxyUsable()) {
        Fetch(false);  // a proxy without a port cannot answer: straight to the direct attempt
        return;
    }
    QNetworkRequest request(options_.request);
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (throughProxy) {
        const ProxySettings& settings = options_.proxy;
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, settings.server,
                              static_cast<quint16>(settings.port));
        if (!settings.user.isEmpty() && !settings.password.isEmpty()) {
            proxy.setUser(settings.user);
            proxy.setPassword(settings.password);
            // Basic authentication from the first request on, not only after a challenge. Only
            // a plain request goes to the proxy as it is; inside a tunnel it would reach the
            // web server, where the proxy's password has no business.
            if (options_.request.scheme() == "http") {
                const QByteArray credentials = (settings.user + ':' + settings.password).toUtf8();
                request.setRawHeader("Proxy-Authorization", "Basic " + credentials.toBase64());
            }
        }
    }
    network_.setProxy(proxy);
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count is tested too; a
        // declared length over the limit stops the transfer early.
        if (received > options_.maxAnswerBytes || total > options_.maxAnswerBytes) {
            tooLarge_ = true;
            Abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::AttemptEnded);
    // Each attempt gets the full time: with the default 30000 ms, a silent proxy and then a silent
    // server take about 60 seconds.
    deadline_.start(options_.timeoutMs);
}

// Aborting makes the reply emit finished, so a timeout or an oversized answer reaches AttemptEnded
// by the same path as a network error.
void UpdateCheck::Abort() {
    if (reply_) reply_->abort();
}

void UpdateCheck::AttemptEnded() {
    deadline_.stop();
    // Fetch below may replace reply_, hence the local pointer. The reply is deleted later because
    // this slot runs inside its own signal.
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    const bool failed = reply->error() != QNetworkReply::NoError || tooLarge_;
    const QByteArray body = failed ? QByteArray() : reply->readAll();
    if (body.isEmpty() || body.size() > options_.maxAnswerBytes) {
        if (throughProxy_)
            Fetch(false);
        else
            Finish(false, 0);
        return;
    }
    UseAnswer(body);
}

void UpdateCheck::UseAnswer(const QByteArray& document) {
    const std::optional<UpdateAnswer> answer = ReadUpdateAnswer(document);
    // A document that arrived but cannot be parsed ends the check, even after a proxy attempt; the
    // direct attempt is only for answers that did not arrive.
    if (!answer) {
        Finish(false, 0);
        return;
    }
    // Counts as answered, but emits no nothingNew, even for a check the user asked for.
    if (answer->info == 1 || answer->info == 2) {
        Finish(true, answer->interval);
        return;
    }
    const OfferedVersions offers = ChooseOffers(*answer, options_.highestLevel, options_.installed);
    const bool anyOffer =
        std::any_of(offers.begin(), offers.end(), [](int32_t v) { return v != 0; });
    if (anyOffer) {
        if (prompt_.AskYesNo(text_(TextId::QuestionCaption), OfferQuestion(offers, text_))) {
            emit downloadPageWanted();
        }
    } else if (!options_.silent) {
        emit nothingNew();
    }
    Finish(true, answer->interval);
}

void UpdateCheck::Finish(bool answered, int interval) {
    if (finished_) return;
    finished_ = true;
    emit finished(answered, interval);
}
