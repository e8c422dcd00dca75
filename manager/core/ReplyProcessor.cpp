// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ReplyProcessor.h"

#include <QElapsedTimer>
#include <QTimer>

#include "client/admin/ClientRecord.h"
#include "client/admin/ReplyDispatcher.h"
#include "common/VersionNumber.h"
#include "manager/core/ListDamage.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt::manager {
namespace {

// Turns the server's decoded messages into changes of the manager's state and client list, and
// into signals and prompts. ProcReply recognises and queues them, Schedule posts a turn of the
// event loop, and RunScheduled takes them in order through Handle while a client list batch is
// open. Handlers therefore flush the list before they show a prompt. Settings the server reports
// go into both the edited and the old copy. HandlePending empties the same queue without waiting
// for the loop.
constexpr int kErrorCaption = 601;
constexpr int kInfoCaption = 617;
constexpr int kFolderNotFoundText = 615;
constexpr int kNotCompatibleText = 635;
constexpr int kIncompatibleClientText = 646;
constexpr int kTooOldServerText = 658;
constexpr int kConfigNotSavedText = 660;
// Asks for the list of the phrase file's backups.
const QString kBackupsQuery = QString::fromLatin1(admin::kGetBackups);
// Servers up to this version (VersionToInt with groups of three digits) are too old.
constexpr int32_t kNewestIncompatibleServer = 8000014;

// The fallback replaces only text that ParseDecimal rejects. A number out of range passes through,
// so callers that need a range check it themselves, as the file mode and password mode do.
int NumberOr(const QString& text, int fallback) {
    return ParseDecimal(text.toStdString()).value_or(fallback);
}

// Each number but 0 counts as true: "2" gives true, "0" false, and text that is no number gives
// the fallback.
bool FlagOr(const QString& text, bool fallback) {
    std::optional<int32_t> value = ParseDecimal(text.toStdString());
    return value ? *value != 0 : fallback;
}

// Drops characters with codes 0 to 32 at both ends.
QString Trimmed(QString text) {
    // last is one past the kept text: " a b " gives first 1 and last 4, so three characters stay.
    // Blank text ends with both equal and becomes empty.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return text.mid(first, last - first);
}

}  // namespace

ReplyProcessor::ReplyProcessor(ManagerState& state, ClientListModel& clients, UserPrompts& prompts,
                               QObject* parent)
    : QObject(parent), state_(state), clients_(clients), prompts_(prompts) {}

void ReplyProcessor::ProcReply(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        // Emitted before the keyword is looked up, so messages with unknown keywords show up here
        // too.
        emit DebugLine(QString::fromStdString(message));
        ServerReply reply = SplitReply(message);
        if (std::optional<ReplyCode> code = FindReplyCode(reply.keyword))
            pending_.push_back({*code, Trimmed(QString::fromUtf8(reply.payload))});
    }
    if (!pending_.empty()) Schedule();
}

void ReplyProcessor::Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // A zero timer fires only once control is back in the event loop, so no handler runs inside
    // ProcReply. With this object as context, the call lapses if the processor is destroyed first.
    QTimer::singleShot(0, this, &ReplyProcessor::RunScheduled);
}

void ReplyProcessor::RunScheduled() {
    // Cleared before the loop, or the Schedule call below and messages queued by now would post no
    // further turn.
    scheduled_ = false;
    QElapsedTimer elapsed;
    elapsed.start();
    bool update = false;
    clients_.BeginBatch();
    while (!pending_.empty()) {
        // Taken out of the queue before it is handled, so next stays valid if a handler's signal
        // leads to DropPending or ProcReply.
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        update |= Handle(next.code, next.payload);
        // Checked after each message, so a turn handles at least one. With a budget of 20 ms and
        // three messages of 15 ms each, the second ends at 30 ms and the third waits for the next
        // turn.
        if (!pending_.empty() && std::chrono::milliseconds(elapsed.elapsed()) >= budget_) {
            Schedule();  // the rest in the next turn, after the loop's other work
            break;
        }
    }
    // The batch ends before the signal, so listeners find it closed. A burst spread over several
    // turns signals once per turn that asked for an update.
    clients_.EndBatch();
    if (update) emit RepliesHandled();
}

void ReplyProcessor::HandlePending() {
    // With the largest budget the time check does not stop the loop, so the queue is emptied in
    // one call. A timer posted earlier still fires; if it finds nothing queued, it emits nothing.
    const auto budget = std::exchange(budget_, std::chrono::milliseconds::max());
    RunScheduled();
    budget_ = budget;
}

void ReplyProcessor::SetDoStats(bool flag) {
    // The qualified name picks the free function, which this member would otherwise hide. When it
    // returns no command, neither signal is emitted.
    std::optional<QString> command = vnt::manager::SetDoStats(state_, flag);
    if (!command) return;
    emit DoStatsChanged(flag);
    emit CommandReady(*command);
}

// Cases that break count as an update of the controls; only HandleStats and HandleConfigErr can
// answer false.
bool ReplyProcessor::Handle(ReplyCode code, const QString& payload) {
    EditedSettings& edited = state_.edited;
    SettingsBackupRec& old = state_.oldSettings;
    switch (code) {
        case ReplyCode::FileStats:
            HandleFileStats(payload);
            break;
        case ReplyCode::ClCount:
            SetClCount(state_, NumberOr(payload, 0));
            break;
        case ReplyCode::ClAdd:
            clients_.AddOrUpdateClient(ParseClientRecord(payload.toStdString()));
            // Counted anew from the list instead of stepped by one, so a repeated add or delete
            // cannot make it drift.
            state_.clCount = clients_.ConnectedCount();
            break;
        case ReplyCode::ClDel:
            clients_.SetClientDisconnected(payload);
            state_.clCount = clients_.ConnectedCount();
            break;
        case ReplyCode::File:
            edited.location = old.phLocation = payload;
            break;
        case ReplyCode::SetFile:
            HandleSetFile(payload);
            break;
        case ReplyCode::Port:
            edited.tcpPort = old.tcpPort = NumberOr(payload, 1026);
            break;
        case ReplyCode::LogSize:
            state_.maxLogSize = NumberOr(payload, 128);
            break;
        // Known keywords that change nothing here, yet still lead to RepliesHandled.
        case ReplyCode::DoBackup:
        case ReplyCode::DoLog:
            break;
        case ReplyCode::DefWrite:
            clients_.SetDefWrite(FlagOr(payload, true));
            break;
        case ReplyCode::DefConfig:
            clients_.SetDefConfig(FlagOr(payload, true));
            break;
        case ReplyCode::Start:
        case ReplyCode::Stop:
            state_.isRunning = code == ReplyCode::Start;
            break;
        case ReplyCode::FileUpdate:
            edited.fileUpdateStart = old.FileUpdateStart = FlagOr(payload, false);
            break;
        case ReplyCode::Version:
            HandleVersion(payload);
            break;
        case ReplyCode::TcpOk:
            state_.tcpOk = FlagOr(payload, true);
            state_.gotTCPMessage = true;
            break;
        case ReplyCode::Compatible:
            state_.isCompatible = true;
            emit DebugLine(QStringLiteral("Versions compatible"));
            break;
        case ReplyCode::NotCompatible:
            HandleIncompatible(kNotCompatibleText);
            break;
        case ReplyCode::BackupCount:
            edited.backupCount = old.BackupCount = NumberOr(payload, 10);
            break;
        case ReplyCode::NcClient:
            HandleNcClient(payload);
            break;
        case ReplyCode::Stats:
            return HandleStats(payload);
        case ReplyCode::Pass:
            state_.curPass = old.Password = payload;
            // No password means mode 0, whatever was reported before. A PassMode reply handled
            // later sets the mode again.
            if (payload.isEmpty()) state_.curPassMode = 0;
            clients_.Flush();
            emit PasswordReported();
            break;
        case ReplyCode::PassMode:
            HandlePassMode(payload);
            break;
        case ReplyCode::UdpPort:
            edited.udpPort = old.udpPort = NumberOr(payload, 1037);
            break;
        case ReplyCode::DoStats:
            // The server's report takes the same path as a switch by the user, so a changed value
            // also emits DoStatsChanged and a command. The old copy then takes the resulting
            // state, not the payload.
            SetDoStats(FlagOr(payload, true));
            old.doStats = state_.doStats;
            break;
        case ReplyCode::LogPath:
            state_.logPath = payload;
            break;
        case ReplyCode::Ip:
            state_.serverIP = payload;
            break;
        case ReplyCode::AddLog:
            emit LogLineAdded(payload);
            break;
        case ReplyCode::FileMode: {
            const int mode = NumberOr(payload, 0);
            // Only 0 to 2 are accepted: "7" becomes 0, the same as unreadable text.
            edited.fileMode = old.phMode = mode >= 0 && mode <= 2 ? mode : 0;
            break;
        }
        case ReplyCode::ConfigPath:
            state_.configPath = payload;
            break;
        case ReplyCode::ConfigErr:
            return HandleConfigErr();
        case ReplyCode::Backup:
            state_.backups.Add(payload.toStdString());
            break;
        case ReplyCode::BackupBy:
            state_.backups.AddAuthor(payload.toStdString());
            break;
        case ReplyCode::BackupsEnd:
            state_.backups.Finish();
            break;
        case ReplyCode::ClFile:
            HandleFileFreshness(payload);
            break;
        case ReplyCode::RestoreBackup:
            HandleRestoreAnswer(payload);
            break;
        case ReplyCode::ReleaseLock:
            HandleReleaseAnswer(payload);
            break;
        case ReplyCode::DamagedLists:
            state_.damagedLists = ParseDamagedLists(payload);
            break;
        case ReplyCode::AcknowledgeDamage:
            // Some answers yield no message, and then nothing is shown.
            if (const std::optional<RecoveryMessage> message = AcknowledgeAnswer(payload))
                Report(*message);
            break;
    }
    return true;
}

void ReplyProcessor::HandleFileStats(const QString& payload) {
    // The first character is the read-only flag, the second is skipped, and the rest names the
    // lock's holder. A payload of "0" alone gives a writable file and an empty holder.
    state_.isReadOnly = FlagOr(payload.left(1), false);
    clients_.SetEditingBy(payload.mid(2));
    // The server reports the file status when it is asked at the start, when the edit lock
    // changes hands (an upload ends with the release) and after a restore: each may bring a
    // new backup, so the list is asked for again.
    emit CommandReady(kBackupsQuery);
}

void ReplyProcessor::HandleFileFreshness(const QString& payload) {
    // A payload that does not parse leaves the list as it was.
    if (std::optional<FileFreshness> freshness = ParseFileFreshness(payload.toStdString()))
        clients_.SetFileFreshness(QString::fromStdString(freshness->ID), freshness->current);
}

void ReplyProcessor::HandleRestoreAnswer(const QString& payload) {
    // The time comes from the restore request kept in the backup list, so that request must still
    // be there when the answer is handled.
    Report(RestoreAnswer(payload, QString::fromStdString(state_.backups.RestoreRequest().time)));
    if (RestoreAnswerOutdatesList(payload)) emit CommandReady(kBackupsQuery);
}

void ReplyProcessor::HandleReleaseAnswer(const QString& payload) {
    Report(ReleaseAnswer(payload));
}

void ReplyProcessor::Report(const RecoveryMessage& message) {
    clients_.Flush();
    prompts_.ShowMessage(message.caption, message.text, message.arguments);
}

// Settles the edited location against the last confirmed one: "done" confirms the edit, "no file"
// takes it back before the message is shown. Other answers change neither copy, but the hint
// status is set in each case.
void ReplyProcessor::HandleSetFile(const QString& payload) {
    if (payload.compare(QLatin1String(admin::kDone), Qt::CaseInsensitive) == 0) {
        state_.oldSettings.phLocation = state_.edited.location;
    } else if (payload.compare(QLatin1String(admin::kNoFile), Qt::CaseInsensitive) == 0) {
        state_.edited.location = state_.oldSettings.phLocation;
        clients_.Flush();
        prompts_.ShowMessage(kInfoCaption, kFolderNotFoundText);
    }
    state_.hintStatus = kHintApplied;
}

void ReplyProcessor::HandleVersion(const QString& payload) {
    state_.isStartFinished = true;
    state_.servVer = payload;
    // Version 8.0.14 gives 8000014 and is refused, 8.0.15 gives 8000015 and passes. Passing leaves
    // isCompatible untouched; the Compatible reply sets it.
    if (VersionToInt(3, payload.toStdString()) > kNewestIncompatibleServer) return;
    HandleIncompatible(kTooOldServerText);
}

void ReplyProcessor::HandleIncompatible(int messageText) {
    // The flag is set before the signal, so its listeners already see it, and the disconnect is
    // requested before the question, so it does not wait for the user's answer.
    state_.isCompatible = false;
    emit DisconnectRequested();
    clients_.Flush();
    if (prompts_.AskYesNo(kErrorCaption, messageText)) prompts_.OpenDownloadPage();
}

void ReplyProcessor::HandleNcClient(const QString& address) {
    if (state_.ncList.contains(address)) return;
    // Remembered before the message is shown, so a repeated notice for this address stays silent
    // even while the message is open.
    state_.ncList << address;
    clients_.Flush();
    prompts_.ShowMessage(kInfoCaption, kIncompatibleClientText, {address});
}

bool ReplyProcessor::HandleStats(const QString& payload) {
    // Without a semicolon there are no statistics to store, and no update of the controls is asked
    // for.
    if (!payload.contains(u';')) return false;
    const QStringList fields = payload.split(u';');
    // Missing and empty fields both read as "0": "A;;3" gives "0" and "3", "A;5" gives "5" and
    // "0".
    auto field = [&](qsizetype at) {
        return at < fields.size() && !fields[at].isEmpty() ? fields[at] : QStringLiteral("0");
    };
    clients_.UpdateClientStats(fields[0], field(1), field(2));
    return true;
}

void ReplyProcessor::HandlePassMode(const QString& payload) {
    const int mode = NumberOr(payload, 1);
    // Unreadable or out-of-range modes become 1, not 0, so a bad reply is not taken for the mode
    // that goes with an empty password.
    state_.curPassMode = mode >= 0 && mode <= 2 ? mode : 1;
    state_.oldSettings.askPassowrd = state_.curPassMode;
}

bool ReplyProcessor::HandleConfigErr() {
    // Keeps one message open at a time: a further error handled while it shows is dropped. The
    // flag is cleared afterwards, so a later error is told again.
    if (state_.configMsgOn) return false;
    state_.configMsgOn = true;
    clients_.Flush();
    prompts_.ShowMessage(kErrorCaption, kConfigNotSavedText);
    state_.configMsgOn = false;
    return true;
}

}  // namespace vnt::manager
