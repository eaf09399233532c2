#include "output/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace tarnwell {
namespace {

[[noreturn]] void Throw(int error) {
    throw std::system_error(error, std::generic_category());
}

[[noreturn]] void Throw(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// The temporary files of outputs not yet committed, kept where a signal handler can read
// them without allocating: a fixed table of paths, each entry published by its flag.
struct UnfinishedOutput {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
UnfinishedOutput unfinished[8];

int RememberUnfinished(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < int(std::size(unfinished)); ++i) {
        if (unfinished[i].used) continue;
        std::memcpy(unfinished[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        unfinished[i].used = 1;
        return i;
    }
    return -1;
}

void ForgetUnfinished(int slot) {
    if (slot >= 0) unfinished[slot].used = 0;
}

extern "C" void RemoveUnfinishedAndExit(int signal) {
    RemoveUnfinishedOutputs();
    ::_exit(128 + signal);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the interrupt signals back while a temporary file is created and named, or the
// finished bytes are put in place, so an interrupt never lands between the two halves.
class InterruptsHeld {
  public:
    InterruptsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kInterrupts) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t previous_;
};

// The folder part of a path, with its final '/', or empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links at the end of `path` to the file they name, as the kernel's
// protected_symlinks would: a link owned by another user, in a sticky folder anyone may
// write to and that the link's owner does not own, is refused. Nothing when a link names
// nothing there is (a dangling link, or a pipe behind /proc/self/fd).
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            if (hops == 0) return path;  // nothing there yet; creating it tells why
            return std::nullopt;
        }
        if (!S_ISLNK(link.st_mode)) return path;
        const std::string folder = FolderOf(path);
        struct stat parent {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &parent) == 0 &&
            (parent.st_mode & S_ISVTX) && (parent.st_mode & S_IWOTH) &&
            link.st_uid != ::geteuid() && link.st_uid != parent.st_uid) {
            Throw(EACCES, "a symbolic link of another user in a shared folder");
        }
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (length < 0) return std::nullopt;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        path = !next.empty() && next.front() == '/' ? next : folder + next;
    }
    Throw(ELOOP);
}

// The descriptor that `path` names when it is one of the forms of the descriptor links.
std::optional<int> DescriptorNamedBy(std::string_view path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.substr(0, prefix.size()) != prefix) continue;
        const std::string number(path.substr(prefix.size()));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 9) {
            return std::nullopt;
        }
        return std::atoi(number.c_str());
    }
    return std::nullopt;
}

// An open descriptor of this process, open for writing, on the same file as `target`: the
// path named it, or the shell opened it (the ">" or ">>" the output already goes to).
std::optional<int> WritableDescriptorOf(const struct stat& target, std::string_view path) {
    const auto writesTo = [&](int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return false;
        if (info.st_dev != target.st_dev || info.st_ino != target.st_ino) return false;
        const int flags = ::fcntl(fd, F_GETFL);
        return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
    };
    if (const std::optional<int> named = DescriptorNamedBy(path); named && writesTo(*named)) {
        return named;
    }
    std::vector<int> open;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd != own) open.push_back(fd);
        }
        ::closedir(folder);
    } else {
        for (int fd = 0; fd < 1024; ++fd) open.push_back(fd);
    }
    std::sort(open.begin(), open.end());
    for (int fd : open) {
        if (writesTo(fd)) return fd;
    }
    return std::nullopt;
}

// Extended attributes or ACLs that a new file would not carry. The security label every
// file gets on some systems is not among them: the new file gets one as well.
bool HasExtendedAttributes(const std::string& path) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return false;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got <= 0) return false;
    for (std::size_t at = 0; at < std::size_t(got);) {
        const std::string_view name(names.data() + at);
        if (!name.empty() && name != "security.selinux") return true;
        at += name.size() + 1;
    }
    return false;
}

}  // namespace

void RemoveUnfinishedOutputs() noexcept {
    for (UnfinishedOutput& output : unfinished) {
        if (output.used) ::unlink(output.path);
    }
}

void RemoveUnfinishedOutputsOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = RemoveUnfinishedAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
    for (int signal : kInterrupts) ::sigaction(signal, &action, nullptr);
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    if (path_.empty()) Throw(ENOENT, "an empty file name");
    const std::optional<std::string> real = FollowLinks(path_);
    struct stat old {};
    if (::stat(path_.c_str(), &old) != 0) {
        const int error = errno;
        if (error != ENOENT) Throw(error);
        if (!real || *real != path_) Throw(ENOENT, "a symbolic link to nothing");
        // A new file: the usual permissions.
        OpenTemporary(FolderOf(path_), NameOf(path_), false);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        return;
    }
    if (const std::optional<int> open = WritableDescriptorOf(old, path_)) {
        fd_ = ::fcntl(*open, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) Throw(errno);
        way_ = Way::Direct;
        return;
    }
    if (!S_ISREG(old.st_mode)) {
        // A device or a pipe cannot be replaced, only written to.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) Throw(errno);
        way_ = Way::Direct;
        return;
    }
    // Replacing goes by the folder's permission, but a file the user may not write keeps
    // its contents: refuse as a plain write would (root may, as its plain write may).
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) Throw(errno);
    if (real) path_ = *real;  // through a link, the file it names is replaced; the link stays
    if (!real || old.st_nlink > 1 || old.st_uid != ::geteuid() || HasExtendedAttributes(path_)) {
        targetFd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (targetFd_ < 0) Throw(errno);
        OpenTemporary(FolderOf(path_), NameOf(path_), true);
        way_ = Way::CopyInto;
        return;
    }
    OpenTemporary(FolderOf(path_), NameOf(path_), false);
    // The old file's permissions and group; a set-user-ID or set-group-ID bit is not
    // passed on to a file of new contents.
    ::fchmod(fd_, old.st_mode & 01777);
    if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not a member of that group: the new file keeps the user's.
    }
}

void ReplacingFile::OpenTemporary(const std::string& folder, const std::string& name,
                                  bool anywhere) {
    InterruptsHeld held;
    std::string pattern = folder + "." + name + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0 && anywhere) {
        // The bytes are copied into the target, so they may wait anywhere: beside a file
        // in a folder the user may not write, in the temporary folder.
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/." + name + ".XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    }
    if (fd_ < 0) Throw(errno);
    temporary_ = pattern;
    slot_ = RememberUnfinished(temporary_);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (targetFd_ >= 0) ::close(targetFd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    ForgetUnfinished(slot_);
}

void ReplacingFile::Commit() {
    if (way_ == Way::Direct) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) Throw(errno);
        committed_ = true;
        return;
    }
    if (::fsync(fd_) != 0 && errno != EINVAL) Throw(errno);
    if (way_ == Way::CopyInto) {
        CopyIntoTarget();
        InterruptsHeld held;
        ::unlink(temporary_.c_str());
        committed_ = true;
        ForgetUnfinished(slot_);
        slot_ = -1;
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Throw(errno);
    InterruptsHeld held;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) Throw(errno);
    committed_ = true;
    ForgetUnfinished(slot_);
    slot_ = -1;
}

void ReplacingFile::CopyIntoTarget() {
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size < 0) Throw(errno);
    // Room for the new contents first: on a full disk the target is not touched at all.
    if (size > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        Throw(errno);
    }
    // Once the target is being overwritten, an interrupt waits until it is whole again.
    InterruptsHeld held;
    std::vector<char> buffer(std::size_t(1) << 20);
    for (off_t done = 0; done < size;) {
        const ssize_t got =
            ::pread(fd_, buffer.data(), std::min<off_t>(size - done, off_t(buffer.size())), done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) Throw(got < 0 ? errno : EIO);
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::pwrite(targetFd_, buffer.data() + put,
                                           static_cast<std::size_t>(got - put), done + put);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) Throw(errno);
            put += wrote;
        }
        done += got;
    }
    if (::ftruncate(targetFd_, size) != 0) Throw(errno);
    if (::fsync(targetFd_) != 0 && errno != EINVAL) Throw(errno);
    const int fd = targetFd_;
    targetFd_ = -1;
    if (::close(fd) != 0) Throw(errno);
}

BufferedOutput& FileTarget::Create() {
    out_.reset();
    file_.reset();
    file_.emplace(path_);
    out_.emplace(file_->fd());
    return *out_;
}

void FileTarget::Close() {
    if (!out_) throw std::system_error(EBADF, std::generic_category());
    out_->Flush();
    file_->Commit();
}

void WriteBlanks(BufferedOutput& out, std::size_t count) {
    static const std::string kBlanks(4096, ' ');
    while (count > 0) {
        const std::size_t n = std::min(count, kBlanks.size());
        out.Write(std::string_view(kBlanks).substr(0, n));
        count -= n;
    }
}

void ThrowIfFailed(BufferedOutput& out) {
    if (out.Failed()) out.Flush();
}

}  // namespace tarnwell
