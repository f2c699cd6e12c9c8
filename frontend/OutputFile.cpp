#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "RunError.h"

namespace riduru {

namespace {

// The file a stopped run removes, for the signal handler: its folder and its
// name there, in fixed storage, changed only while the signals are blocked.
volatile std::sig_atomic_t removableDirectory = -1;
char removableName[NAME_MAX + 1];
volatile std::sig_atomic_t hasRemovable = 0;

// The catchable signals whose default action ends the process. Those of a
// crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) are left
// to their default and to the sanitizers.
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,   SIGALRM, SIGUSR1,
                                SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSTKFLT};

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals) {
        sigaddset(&signals, signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&signals, signal);
    }
    return signals;
}

extern "C" void RemoveAndStop(int signal)
{
    if (hasRemovable != 0) {
        ::unlinkat(removableDirectory, removableName, 0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The stop signals held back while the removable file changes hands.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        const sigset_t stop = StopSignals();
        pthread_sigmask(SIG_BLOCK, &stop, &previous);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous{};
};

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of the open standard stream that path names, or -1.
int StreamNamedBy(const char* path)
{
    const std::string_view name(path);
    int named = -1;
    if (name == "/dev/stdout") {
        named = 1;
    } else if (name == "/dev/stderr") {
        named = 2;
    } else {
        for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
            const std::string_view digits = name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size()) : "";
            if (!digits.empty() && digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
                named = std::stoi(std::string(digits));
            }
        }
    }
    if (named >= 0) {
        const int flags = ::fcntl(named, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
            return named;
        }
    }
    // Any other name of the file that standard output or error is.
    struct stat target{};
    if (::stat(path, &target) != 0) {
        return -1;
    }
    for (const int stream : {1, 2}) {
        struct stat open{};
        if (::fstat(stream, &open) == 0 && SameFile(open, target)) {
            return stream;
        }
    }
    return -1;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Random letters and digits for a temporary name.
std::uint64_t RandomBits()
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
        struct timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
               (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    return bits;
}

}  // namespace

void OutputFile::InstallSignalHandlers()
{
    struct sigaction action{};
    action.sa_handler = RemoveAndStop;
    action.sa_mask = StopSignals();
    const auto install = [&action](int signal) {
        struct sigaction current{};
        // A signal the caller ignores (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    };
    for (const int signal : kStopSignals) {
        install(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        install(signal);
    }
    // Beyond the file-size limit a write fails with EFBIG, like any other.
    ::signal(SIGXFSZ, SIG_IGN);
}

OutputFile::OutputFile(const char* fileName) : fileName(fileName)
{
    if (fileName == nullptr) {
        fd = 1;
        return;
    }
    if (const int stream = StreamNamedBy(fileName); stream >= 0) {
        fd = stream;
        return;
    }
    struct stat existing{};
    const bool exists = ::lstat(fileName, &existing) == 0;
    if (!exists && errno != ENOENT) {
        Failed("open", errno);
    }
    const std::string_view name(fileName);
    const std::size_t slash = name.rfind('/');
    finalName = std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
    // A link, a device, a pipe, a folder, or a name that ends in one: the
    // kernel opens it as > would, and says why it cannot.
    if ((exists && !S_ISREG(existing.st_mode)) || finalName.empty() || finalName == "." || finalName == "..") {
        OpenInPlace(O_CREAT);
        return;
    }
    const std::string folder = slash == std::string_view::npos ? std::string(".") : std::string(name.substr(0, slash + 1));
    directory = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        Failed(exists ? "open" : "create", errno);
    }
    if (exists) {
        // The kernel's own check, as > meets it; nothing is truncated yet.
        const int checked = ::openat(directory, finalName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (checked < 0) {
            Failed("write", errno);
        }
        struct stat info{};
        // Renaming a file replaces its inode: only where that keeps what the
        // user sees of it, the user's own file with no other name.
        const bool replaceable = ::fstat(checked, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                                 info.st_uid == ::geteuid();
        if (replaceable && MakeTemporary(info.st_mode & 07777, &info)) {
            ::close(checked);
            return;
        }
        fd = checked;
        ownsFd = true;
        truncatePending = true;
        return;
    }
    long nameMax = ::fpathconf(directory, _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = NAME_MAX;
    }
    if (finalName.size() > static_cast<std::size_t>(nameMax)) {
        Failed("create", ENAMETOOLONG);
    }
    if (MakeTemporary(NewFileMode(), nullptr)) {
        return;
    }
    // Only the temporary file cannot be made: the new file is written in
    // place, and removed again if the run does not finish.
    const SignalsBlocked blocked;
    fd = ::openat(directory, finalName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        Failed("create", errno);
    }
    ownsFd = true;
    removable = finalName;
    std::memcpy(removableName, removable.c_str(), removable.size() + 1);
    removableDirectory = directory;
    hasRemovable = 1;
}

OutputFile::~OutputFile()
{
    if (ownsFd && fd >= 0) {
        ::close(fd);
    }
    Forget(true);
    if (directory >= 0) {
        ::close(directory);
    }
}

void OutputFile::OpenInPlace(int flags)
{
    fd = ::open(fileName, O_WRONLY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        Failed("open", errno);
    }
    ownsFd = true;
    truncatePending = true;
}

// A new file beside the target, with the target's mode, and its group when
// it replaces an existing file. False when it cannot be made so.
bool OutputFile::MakeTemporary(mode_t mode, const struct stat* existing)
{
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const SignalsBlocked blocked;
    int made = -1;
    std::string name;
    for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
        std::uint64_t bits = RandomBits();
        name = ".riduru-";
        for (int i = 0; i < 6; ++i, bits /= sizeof kLetters - 1) {
            name += kLetters[bits % (sizeof kLetters - 1)];
        }
        made = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (made < 0) {
        return false;
    }
    std::memcpy(removableName, name.c_str(), name.size() + 1);
    removableDirectory = directory;
    hasRemovable = 1;
    removable = name;
    struct stat info{};
    const bool kept = ::fstat(made, &info) == 0 &&
                      (existing == nullptr || info.st_gid == existing->st_gid || ::fchown(made, -1, existing->st_gid) == 0) &&
                      ::fchmod(made, mode) == 0;
    if (!kept) {
        ::close(made);
        Forget(true);
        return false;
    }
    fd = made;
    ownsFd = true;
    renames = true;
    return true;
}

// The removable file is no longer this run's to remove; removed first when
// remove is true.
void OutputFile::Forget(bool remove)
{
    if (removable.empty()) {
        return;
    }
    const SignalsBlocked blocked;
    if (remove) {
        ::unlinkat(directory, removable.c_str(), 0);
    }
    hasRemovable = 0;
    removable.clear();
    renames = false;
}

std::string OutputFile::Name() const
{
    return fileName == nullptr ? std::string("standard output") : "output file " + Quoted(fileName);
}

void OutputFile::Failed(const char* what, int error) const
{
    if (fileName == nullptr) {
        throw RunError(std::string("cannot ") + what + " to standard output" +
                       (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    throw RunError(std::string("cannot ") + what + " " + Name() +
                   (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
}

// A file written in place is emptied when the listing starts, not before:
// a run that fails earlier leaves it as it was.
void OutputFile::TruncateOnce()
{
    if (!truncatePending) {
        return;
    }
    truncatePending = false;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        Failed("write", errno);
    }
}

void OutputFile::Write(std::string_view bytes)
{
    TruncateOnce();
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            Failed("write", written < 0 ? errno : 0);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::Commit()
{
    if (!ownsFd) {
        return;
    }
    TruncateOnce();
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        Failed("write", errno);
    }
    if (renames) {
        const SignalsBlocked blocked;
        if (::renameat(directory, removable.c_str(), directory, finalName.c_str()) != 0) {
            Failed("replace", errno);
        }
    }
    Forget(false);
}

}  // namespace riduru
