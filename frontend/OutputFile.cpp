#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "RunError.h"

namespace riduru {

namespace {

// The temporary file of the run, for the signal handler: a fixed buffer,
// written only while the signals are blocked.
char temporaryPath[PATH_MAX];
volatile std::sig_atomic_t hasTemporary = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryAndStop(int signal)
{
    if (hasTemporary != 0) {
        ::unlink(temporaryPath);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The stop signals held back while the temporary file's name changes hands.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int signal : kStopSignals) {
            sigaddset(&stop, signal);
        }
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

}  // namespace

void OutputFile::InstallSignalHandlers()
{
    for (const int signal : kStopSignals) {
        struct sigaction current{};
        // A signal the caller ignores (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            struct sigaction action{};
            action.sa_handler = RemoveTemporaryAndStop;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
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
    if (exists && !S_ISREG(existing.st_mode)) {
        fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            Failed("open", errno);
        }
        ownsFd = true;
        return;
    }
    finalMode = exists ? existing.st_mode & 07777 : NewFileMode();
    const std::string_view name(fileName);
    const std::size_t slash = name.rfind('/');
    temporary = slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
    temporary += ".riduru-XXXXXX";
    if (temporary.size() >= sizeof temporaryPath) {
        Failed("create", ENAMETOOLONG);
    }
    const SignalsBlocked blocked;
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        temporary.clear();
        Failed("create", error);
    }
    ownsFd = true;
    std::memcpy(temporaryPath, temporary.c_str(), temporary.size() + 1);
    hasTemporary = 1;
    // Writable by its owner whatever the umask; the final mode comes at the end.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
}

OutputFile::~OutputFile()
{
    if (ownsFd && fd >= 0) {
        ::close(fd);
    }
    if (!temporary.empty()) {
        const SignalsBlocked blocked;
        ::unlink(temporary.c_str());
        hasTemporary = 0;
    }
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

void OutputFile::Write(std::string_view bytes)
{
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
    if (!temporary.empty() && ::fchmod(fd, finalMode) != 0) {
        Failed("write", errno);
    }
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        Failed("write", errno);
    }
    if (!temporary.empty()) {
        const SignalsBlocked blocked;
        if (std::rename(temporary.c_str(), fileName) != 0) {
            Failed("replace", errno);
        }
        temporary.clear();
        hasTemporary = 0;
    }
}

}  // namespace riduru
