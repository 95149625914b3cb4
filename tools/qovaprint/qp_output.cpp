#include "qp_output.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace qp {

namespace {

constexpr int kNamesTried = 100;
constexpr int kLinksFollowed = 40; // as the kernel follows them
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGPIPE};

std::string randomSuffix(std::mt19937& rng) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; i++)
        s += digits[rng() % (sizeof digits - 1)];
    return s;
}

std::string couldNotWrite(const std::string& what, int why) {
    return what + " could not be written (" + std::strerror(why) + ")";
}

// The temporary file a signal removes: a path kept where the handler can
// read it without allocating.
char gTemporary[PATH_MAX];
volatile sig_atomic_t gArmed = 0;

extern "C" void removeAndRaise(int sig) {
    const int saved = errno;
    if (gArmed) ::unlink(gTemporary);
    // The handler was reset on entry: the signal, blocked until it returns,
    // then ends the process as it would have.
    ::raise(sig);
    errno = saved;
}

// The signals held off while the temporary file is made or given up, so
// that none comes between the file and its being remembered.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals)
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

void remember(const std::string& temp) {
    gArmed = 0;
    if (temp.size() >= sizeof gTemporary) return;
    std::memcpy(gTemporary, temp.c_str(), temp.size() + 1);
    gArmed = 1;
}

void forget(const std::string& temp) {
    if (gArmed && temp == gTemporary) gArmed = 0;
}

// `path` with its links followed, in `target`; `st` its status, or its
// absence in `exists`. False with errno.
bool followLinks(const std::string& path, std::string& target, struct stat& st, bool& exists) {
    target = path;
    for (int i = 0; i < kLinksFollowed; i++) {
        if (::lstat(target.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) return true;
        std::vector<char> link((size_t)st.st_size + 2);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return false;
        if ((size_t)n >= link.size() - 1) { // it grew: read it again
            --i;
            continue;
        }
        const std::string to(link.data(), (size_t)n);
        const size_t slash = target.rfind('/');
        target =
            to.front() == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

int openSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

// All of `n` bytes written, through interruptions and short writes.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data += w;
        n -= (size_t)w;
    }
    return true;
}

// The file type bits of a mode.
mode_t typeOf(mode_t mode) {
    return mode & S_IFMT;
}

} // namespace

void removeTemporaryOnSignals() {
    for (int s : kSignals) {
        struct sigaction old {};
        // A signal the caller ignores stays ignored.
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeAndRaise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

JobOutput::~JobOutput() {
    if (temp_.empty()) return;
    SignalsHeld held;
    ::unlink(temp_.c_str());
    forget(temp_);
}

bool JobOutput::create(const std::string& output, std::string& error) {
    const size_t slash = output.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : output.substr(0, slash);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    output_ = output;
    if (target_.empty()) target_ = output;
    return make(dir, name, error);
}

bool JobOutput::createOutput(const std::string& output, std::string& error) {
    output_ = output;
    struct stat st {};
    bool exists = false;
    if (!followLinks(output, target_, st, exists)) {
        error = couldNotWrite(output, errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = output + " is a directory";
        return false;
    }
    if (!exists && (target_.empty() || target_.back() == '/')) {
        error = output + " could not be written (it names a directory)";
        return false;
    }
    if (exists && S_ISBLK(st.st_mode)) {
        error = output + " is a block device: a job goes to a file, a character device, a FIFO "
                         "or a socket";
        return false;
    }
    if (!exists || S_ISREG(st.st_mode)) {
        const std::string target = target_;
        if (!create(target, error)) return false;
        output_ = output;
        return true;
    }
    kind_ = Kind::kInPlace;
    mode_ = typeOf(st.st_mode);
    return makeInTemporaryDirectory(error);
}

bool JobOutput::createFor(std::ostream& stream, std::string& error) {
    stream_ = &stream;
    kind_ = Kind::kStream;
    output_ = "the standard output";
    return makeInTemporaryDirectory(error);
}

bool JobOutput::makeInTemporaryDirectory(std::string& error) {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    return make(dir, "qova-job", error);
}

bool JobOutput::make(const std::string& dir, const std::string& name, std::string& error) {
    std::mt19937 rng{std::random_device{}()};
    int why = 0;
    for (int i = 0; i < kNamesTried; i++) {
        // A hidden name of our own, made only if nobody has it.
        std::string temp = dir + "/." + name + "." + randomSuffix(rng);
        SignalsHeld held;
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            temp_ = temp;
            remember(temp_);
            return true;
        }
        why = errno;
        if (why != EEXIST) break;
    }
    error = couldNotWrite(kind_ == Kind::kRename ? output_ : dir + "/." + name, why);
    return false;
}

bool JobOutput::keep(std::string& error) {
    switch (kind_) {
    case Kind::kStream: {
        std::ifstream in(temp_, std::ios::binary);
        *stream_ << in.rdbuf();
        stream_->flush();
        if (!in.is_open() || in.bad() || !*stream_) {
            error = output_ + " could not be written";
            return false;
        }
        return true; // the temporary file goes with the object
    }
    case Kind::kInPlace:
        return writeInPlace(error);
    case Kind::kRename:
        break;
    }
    return renameOver(error);
}

bool JobOutput::renameOver(std::string& error) {
    // On the disk before it takes the output's name, so that a crash leaves
    // the old file or the whole job there.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = couldNotWrite(output_, errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = couldNotWrite(output_, errno);
        return false;
    }
    SignalsHeld held;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = couldNotWrite(output_, errno);
        return false;
    }
    forget(temp_);
    temp_.clear();
    return true;
}

bool JobOutput::writeInPlace(std::string& error) {
    const auto fail = [&](int why) {
        error = couldNotWrite(output_, why);
        return false;
    };
    const int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(errno);
    // A FIFO's open waits for its reader.
    const int out = mode_ == S_IFSOCK ? openSocket(target_)
                                      : ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0) {
        const int why = errno;
        ::close(in);
        return fail(why);
    }
    int why = 0;
    struct stat st {};
    if (::fstat(out, &st) != 0)
        why = errno;
    else if (typeOf(st.st_mode) != mode_) {
        // Replaced since it was looked at: nothing is written into a file
        // that did not ask to be written in place.
        error = output_ + " changed while the job printed; nothing was written to it";
        ::close(in);
        ::close(out);
        return false;
    }
    char buffer[1 << 16];
    while (!why) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = errno;
        if (n <= 0) break;
        if (!writeAll(out, buffer, (size_t)n)) why = errno;
    }
    // A device that keeps no data of its own has nothing to flush.
    if (!why && mode_ == S_IFCHR && ::fsync(out) != 0 && errno != EINVAL && errno != EROFS &&
        errno != ENOTSUP)
        why = errno;
    if (::close(out) != 0 && !why && errno != EINTR) why = errno;
    ::close(in);
    return why ? fail(why) : true;
}

} // namespace qp
