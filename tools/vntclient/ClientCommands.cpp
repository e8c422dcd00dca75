// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntclient/ClientCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "tools/vntclient/LocalFileReplacement.h"
#include "wire/WorkstationWords.h"

namespace vnt::client {

namespace {

using namespace std::chrono_literals;

// Carries out one command against the server and turns its outcome into an exit code. Except for
// Version, the command functions start with Login, then send their requests in a fixed order on
// that one connection and compare each reply they depend on with the codes they accept. Other
// replies are thrown as a Refusal, which unwinds the command and is printed by RunClientCommand at
// the end of the file. Lock and Watch keep running until the shared stop flag is set, and look at
// it at the interval below.
constexpr auto kStopCheck = 50ms;

// Ends a command with its exit code and one line for the user.
struct Refusal {
    ExitCode code;
    std::string message;
};

// Refusal is not derived from std::exception, so only the handler in RunClientCommand that names
// it catches it. Being noreturn lets functions with a result, such as Login and Download, end a
// case here without a return.
[[noreturn]] void Refuse(ExitCode code, std::string message) {
    throw Refusal{code, std::move(message)};
}

[[noreturn]] void Unexpected(const ProtocolReply& reply) {
    Refuse(ExitCode::Protocol,
           "unexpected reply from the server: " + std::to_string(reply.code) + " " + reply.Text());
}

// Shared by the download and each step of an upload, for replies the caller does not accept; kOk
// passed here would end as an unexpected reply. Only the FileStat step of Put supplies a holder's
// name, so elsewhere a busy file is said to be edited by "another client".
[[noreturn]] void RefuseFileReply(const ProtocolReply& reply, const std::string& holder = "") {
    switch (reply.code) {
        case tcp::kFileBusy:
            Refuse(ExitCode::FileBusy, "the phrase file is being edited by " +
                                           (holder.empty() ? "another client" : holder));
        case tcp::kFileReadOnly:
            Refuse(ExitCode::ReadOnly, "the phrase file is read-only on the server");
        case tcp::kNoWrite:
            Refuse(ExitCode::NoWriteAccess, "this client has no write access to the phrase file");
        case tcp::kNotRegistered:
            Refuse(ExitCode::NotRegistered,
                   "the server does not count this connection as registered");
        default:
            Unexpected(reply);
    }
}

[[noreturn]] void RefusePassword(const ClientSettings& settings) {
    Refuse(ExitCode::WrongPassword,
           settings.password.empty()
               ? "the server needs a password (--password-file or $VANTOR_PASSWORD)"
               : "the server refused the password");
}

// Returns a client that has passed both steps, authentication and then registration; any other
// outcome throws, and the unique_ptr frees the client on the way.
std::unique_ptr<WorkstationClient> Login(const ClientSettings& settings) {
    auto client =
        std::make_unique<WorkstationClient>(settings.host, settings.port, settings.timeout);
    // The password is supplied through a callback, so the user is asked only if Authenticate calls
    // it. A password in the settings comes before asking, and with neither the empty string is
    // handed over.
    const ProtocolReply auth = client->Authenticate([&settings] {
        const bool ask = settings.password.empty() && settings.askPassword;
        return ask ? settings.askPassword() : settings.password;
    });
    if (auth.code == tcp::kFailed) RefusePassword(settings);
    // Both kNoPass and kOk let the login go on to registration.
    if (auth.code != tcp::kNoPass && auth.code != tcp::kOk) Unexpected(auth);
    const ProtocolReply registered = client->Register(settings.identity);
    switch (registered.code) {
        case tcp::kRegistered:
            return client;
        case tcp::kIncompatible:
            Refuse(ExitCode::Incompatible,
                   "the server refuses client version " + settings.identity.version);
        case tcp::kBlocked:
            Refuse(ExitCode::Blocked, "this client is blocked on the server");
        case tcp::kAlreadyConnected:
            Refuse(ExitCode::AlreadyConnected, "a client with the same ID is already connected");
        // Registration can also answer kFailed, which is reported as a password problem just as
        // after Authenticate.
        case tcp::kFailed:
            RefusePassword(settings);
        default:
            Unexpected(registered);
    }
}

// Waits up to `duration`; false when asked to stop meanwhile.
bool WaitUnlessStopped(std::chrono::milliseconds duration, const std::atomic<bool>& stop) {
    // The steady clock keeps the wait right when the system time is changed. Sleeping in 50 ms
    // slices lets a stop request be noticed soon even in a wait of hours.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kStopCheck);
    // Reads the flag once more, so a stop that arrives during the last slice still counts.
    return !stop;
}

// GETFILE into the local file; true when the file was replaced, false when unchanged.
bool Download(WorkstationClient& client, const std::string& file, bool reload, int64_t& bytes) {
    // Pieces are written to the replacement as they arrive, but Commit is called only after the
    // final reply is kOk. An unchanged file, a refusal or a lost connection leaves without Commit.
    LocalFileReplacement copy(file);
    std::string location;
    bytes = 0;
    const ProtocolReply reply = client.GetFile(
        reload,
        [&](std::string_view piece) {
            copy.Write(piece);
            bytes += static_cast<int64_t>(piece.size());
        },
        &location);
    switch (reply.code) {
        case tcp::kOk:
            copy.Commit();
            return true;
        case tcp::kUnchanged:
            return false;
        case tcp::kFileLocationFollows:
            Refuse(ExitCode::NotTransferred,
                   "the server does not transfer the phrase file; it is shared at " + location);
        case tcp::kModeOnly:
            Refuse(ExitCode::NotTransferred, "the server does not transfer the phrase file");
        default:
            RefuseFileReply(reply);
    }
}

// All three answers are fetched and checked before anything is printed, so an unexpected one never
// leaves half a status on the output. A busy or read-only file is a normal result here, not a
// refusal as in Put.
void Status(const ClientSettings& settings, std::ostream& out) {
    auto client = Login(settings);
    std::string holder;
    const ProtocolReply stat = client->FileStat(&holder);
    const ProtocolReply write = client->Connection().Command(tcp::kCanWriteWord);
    const ProtocolReply config = client->Connection().Command(tcp::kCanConfigWord);
    if (stat.code != tcp::kFileFree && stat.code != tcp::kFileReadOnly &&
        stat.code != tcp::kFileBusy) {
        Unexpected(stat);
    }
    if (write.code != tcp::kCanWrite && write.code != tcp::kNoWrite) Unexpected(write);
    if (config.code != tcp::kCanConfig && config.code != tcp::kNoConfig) Unexpected(config);
    out << "server: " << settings.host << ":" << settings.port << "\n"
        << "file: "
        << (stat.code == tcp::kFileFree       ? "free"
            : stat.code == tcp::kFileReadOnly ? "read-only"
                                              : "being edited by " + holder)
        << "\n"
        << "write access: " << (write.code == tcp::kCanWrite ? "yes" : "no") << "\n"
        << "config access: " << (config.code == tcp::kCanConfig ? "yes" : "no") << "\n";
}

// An unchanged file is a success too: both branches end with exit code Ok, and only the printed
// line tells them apart.
void Get(const ClientCommandLine& line, const ClientSettings& settings, std::ostream& out) {
    auto client = Login(settings);
    int64_t bytes = 0;
    if (Download(*client, line.file, line.reload, bytes)) {
        out << line.file << ": " << bytes << " bytes downloaded\n";
    } else {
        out << line.file << ": unchanged, not downloaded\n";
    }
}

// The local file to upload, open for reading.
class UploadSource {
  public:
    explicit UploadSource(const std::string& file) : file_(file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // When open fails, fstat is not called, so errno is still the one open set.
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) Fail(errno);
        // The length is held as a signed 32-bit number: 2147483647 bytes still pass, one more is
        // refused. Checking before the cast keeps the length from being cut.
        if (info.st_size > std::numeric_limits<int32_t>::max()) {
            Refuse(ExitCode::LocalFile, "cannot send " + file + ": 2 GB or larger");
        }
        length_ = static_cast<int32_t>(info.st_size);
    }
    ~UploadSource() {
        if (fd_ >= 0) ::close(fd_);
    }
    int32_t Length() const { return length_; }
    // Fills the buffer; a file that shrank meanwhile ends the upload unfinished.
    size_t Read(char* buffer, size_t size) {
        // Never reads past the length taken at opening, so a file that grows meanwhile is sent
        // only up to that length. With a length of 1000, 900 sent and a 4096-byte buffer, 100
        // bytes are wanted. sent_ grows by at most the wanted amount, so the subtraction cannot
        // wrap below zero.
        const size_t wanted = std::min(size, static_cast<size_t>(length_) - sent_);
        if (wanted == 0) return 0;
        ssize_t got;
        // A signal can interrupt the read before any data arrives; that is not an error, and the
        // read is repeated.
        do {
            got = ::read(fd_, buffer, wanted);
        } while (got < 0 && errno == EINTR);
        if (got < 0) Fail(errno);
        if (got == 0) Refuse(ExitCode::LocalFile, file_ + " became shorter while it was sent");
        sent_ += static_cast<size_t>(got);
        return static_cast<size_t>(got);
    }

  private:
    [[noreturn]] void Fail(int error) {
        Refuse(ExitCode::LocalFile, "cannot read " + file_ + ": " + std::strerror(error));
    }
    std::string file_;
    int fd_ = -1;
    int32_t length_ = 0;
    size_t sent_ = 0;
};

// Opens the local file before logging in, so an unreadable or too large one is refused without
// contacting the server. The order then matters: ask the state, take the lock, send, release. A
// refusal after the lock is taken sends no EndFileMod and relies on the lock ending with the
// connection.
void Put(const ClientCommandLine& line, const ClientSettings& settings, std::ostream& out) {
    UploadSource source(line.file);
    auto client = Login(settings);
    std::string holder;
    const ProtocolReply stat = client->FileStat(&holder);
    // Asked first because this reply can name who is editing. It reserves nothing: another client
    // may take the file before TryFileMod, so that reply is checked as well.
    if (stat.code != tcp::kFileFree) RefuseFileReply(stat, holder);
    const ProtocolReply lock = client->TryFileMod();
    if (lock.code != tcp::kOk) RefuseFileReply(lock);
    const ProtocolReply update = client->UpdateFile(
        source.Length(),
        [&source](char* buffer, size_t size) { return source.Read(buffer, size); });
    if (update.code != tcp::kOk) RefuseFileReply(update);
    bool failed = false;
    const ProtocolReply end = client->EndFileMod(&failed);
    // Tested before the reply code, so that a failed store gets its own exit code instead of being
    // reported as an unexpected reply.
    if (failed) Refuse(ExitCode::UploadFailed, "the server could not store the upload");
    if (end.code != tcp::kOk) Unexpected(end);
    out << line.file << ": " << source.Length() << " bytes uploaded\n";
}

// FileStat serves only as a sign of life between waits, and its answer is not used. If stop is
// already set, the loop body never runs and the lock is given back right after it was taken.
void Lock(const ClientSettings& settings, std::ostream& out, const std::atomic<bool>& stop) {
    auto client = Login(settings);
    const ProtocolReply lock = client->TryFileMod();
    if (lock.code != tcp::kOk) RefuseFileReply(lock);
    // Flushed at once, because the program now stays silent for a long time and a script reading
    // its output may be waiting for this line.
    out << "edit lock taken; held until this program is stopped" << std::endl;
    while (WaitUnlessStopped(settings.keepAlive, stop)) client->FileStat();
    client->EndFileMod();
    out << "edit lock released\n";
}

// Success rests on kOk alone, with no check whether a lock was held, hence the wording in
// brackets.
void Unlock(const ClientSettings& settings, std::ostream& out) {
    auto client = Login(settings);
    const ProtocolReply end = client->EndFileMod();
    if (end.code != tcp::kOk) Unexpected(end);
    out << "edit lock released (if this client held it)\n";
}

// Connects without Login, so it neither authenticates nor registers. For this request kFailed
// means the server is still starting, while in Login the same code means a password problem.
void Version(const ClientSettings& settings, std::ostream& out) {
    WorkstationClient client(settings.host, settings.port, settings.timeout);
    ProtocolReply reply;
    const std::string version = client.Version(&reply);
    if (reply.code == tcp::kFailed)
        Refuse(ExitCode::NotStarted, "the server has not finished starting");
    if (reply.code != tcp::kOk) Unexpected(reply);
    out << version << "\n";
}

// The first download comes before any wait, even when stop is already set. Each wait begins after
// the download has ended, so the period is the interval plus the transfer time. A refusal is not
// retried but ends the watch with its exit code.
void Watch(const ClientCommandLine& line, const ClientSettings& settings, std::ostream& out,
           const std::atomic<bool>& stop) {
    auto client = Login(settings);
    do {
        int64_t bytes = 0;
        if (Download(*client, line.file, false, bytes)) {
            out << line.file << ": " << bytes << " bytes downloaded" << std::endl;
        }
    } while (WaitUnlessStopped(std::chrono::seconds(line.intervalSeconds), stop));
}

}  // namespace

// A lock or watch ended by stop returns normally and so gives Ok. Exceptions other than the three
// kinds caught below pass through to the caller.
ExitCode RunClientCommand(const ClientCommandLine& line, const ClientSettings& settings,
                          std::ostream& out, std::ostream& err, const std::atomic<bool>& stop) {
    try {
        switch (line.command) {
            case ClientCommand::Status:
                Status(settings, out);
                break;
            case ClientCommand::Get:
                Get(line, settings, out);
                break;
            case ClientCommand::Put:
                Put(line, settings, out);
                break;
            case ClientCommand::Lock:
                Lock(settings, out, stop);
                break;
            case ClientCommand::Unlock:
                Unlock(settings, out);
                break;
            case ClientCommand::Version:
                Version(settings, out);
                break;
            case ClientCommand::Watch:
                Watch(line, settings, out, stop);
                break;
            case ClientCommand::None:
                // The parser refuses a missing command unless help or --version was given, so this
                // case prints nothing of its own.
                return ExitCode::Usage;
        }
        return ExitCode::Ok;
    } catch (const Refusal& refusal) {
        err << "vntclient: " << refusal.message << "\n";
        return refusal.code;
    } catch (const ClientError& failure) {
        err << "vntclient: " << failure.what() << "\n";
        // Every kind of ClientError other than Protocol counts as an unreachable server.
        return failure.GetKind() == ClientError::Kind::Protocol ? ExitCode::Protocol
                                                                : ExitCode::Unreachable;
    } catch (const std::system_error& failure) {
        err << "vntclient: cannot write " << failure.what() << "\n";
        return ExitCode::LocalFile;
    }
}

}  // namespace vnt::client
