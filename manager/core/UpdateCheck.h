// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One check for program updates: GET the update script (through the proxy when one is set,
// then directly when that brings no answer), read the XML answer, and when newer versions exist
// ask whether to open the download page. Runs on the event loop of the thread that starts it and
// never blocks it. Each check owns its settings, answer and tables, so checks running at once
// share nothing. Emits finished exactly once, after any other signal; the owner may delete it
// then.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <array>

#include "manager/core/ProxySettings.h"
#include "manager/core/UpdateOffer.h"
#include "manager/core/UpdatePrompt.h"

struct UpdateCheckOptions {
    QUrl request;
    bool silent = true;    // an automatic check; one asked for considers every level
    int highestLevel = 1;  // update level 0..4 (the priority of the request)
    std::array<int32_t, ProgramCount> installed{};  // workstation, server, manager
    ProxySettings proxy;                            // made to match its mode when the check starts
    ProxyAddress systemProxy;                       // what mode 2 uses
    int timeoutMs = 30000;                          // per attempt; a slower answer counts as none
    qint64 maxAnswerBytes = 1 << 20;                // a larger answer counts as none
};

class UpdateCheck : public QObject {
    Q_OBJECT

  public:
    UpdateCheck(UpdateCheckOptions options, TextLookup text, UpdatePrompt& prompt,
                QObject* parent = nullptr);

    void Start();

  signals:
    // answered: an answer arrived and was read; interval: its "interval", 0 without an answer.
    void finished(bool answered, int interval);
    // A check asked for by the user found nothing newer.
    void nothingNew();
    // The user agreed to open the download page.
    void downloadPageWanted();

  private:
    void Fetch(bool throughProxy);
    void AttemptEnded();
    void Abort();
    void UseAnswer(const QByteArray& document);
    void Finish(bool answered, int interval);
    bool ProxyUsable() const;

    UpdateCheckOptions options_;
    TextLookup text_;
    UpdatePrompt& prompt_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    bool throughProxy_ = false;
    bool tooLarge_ = false;
    bool finished_ = false;
};
