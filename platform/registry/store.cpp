#include "platform/registry/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/kernel/file_replace.h"
#include "platform/kernel/file_trust.h"

namespace registry {
namespace {

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const Stamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

Stamp StampOf(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// The file's stamp now; an empty one when it is missing.
Stamp StampOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : Stamp{};
}

// What this process last read or wrote; used again while the file's stamp is unchanged.
// File times are coarser than the time between two writes, and a replaced file's inode number
// can come back, so a stamp taken while its time was recent proves nothing: such a cache is
// `racy` and the file is read again (the way version-control tools treat recent index entries).
struct Cache {
    std::mutex lock;
    std::string path;
    Stamp stamp;
    bool valid = false;
    bool racy = true;
    Tree tree;
};

bool IsRecent(const timespec& modified) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - modified.tv_sec < 2;
}

Cache& TheCache() {
    static Cache* cache = new Cache;  // never destroyed: other threads may still use it at exit
    return *cache;
}

std::string Errno(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeFolders(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string NotUsed(const std::string& path, const std::string& why) {
    return "the registry " + path + " is not used: " + why;
}

// Whoever can write the registry's folder or one above it can replace the file, and with it the
// modules that class creation loads: such a folder is not used. "" when the folder is sound.
std::string WhyFolderUnusable(const std::string& path) {
    const std::string folder = FolderOf(path);
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) return Errno("cannot examine the folder of", path);
    const std::string why = kernel::WhyUntrustedPath(resolved);
    return why.empty() ? why : NotUsed(path, why);
}

// How long a writer waits for another one before it gives up.
constexpr long kLockWaitMs = 5000;

long MillisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// The advisory lock lives on a companion file: the registry file itself is replaced by rename,
// so a lock on it would not exclude a writer that opened the new one. A process that keeps the
// lock without writing (hung, or stopped in a debugger) makes writers fail with a message after
// kLockWaitMs rather than wait without a word; while other writers get their turns and change
// the file, a writer in the queue waits on.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        if (!MakeFolders(path)) {
            LastProblem() = Errno("cannot create the folder of", path);
            return;
        }
        if (std::string why = WhyFolderUnusable(path); !why.empty()) {
            LastProblem() = std::move(why);
            return;
        }
        const std::string lockPath = path + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            LastProblem() = Errno("cannot open", lockPath);
            return;
        }
        struct stat st {};
        std::string why = ::fstat(fd_, &st) != 0 ? Errno("cannot examine", lockPath) : kernel::WhyUntrusted(lockPath, st);
        if (!why.empty()) why = NotUsed(path, why);
        if (why.empty()) why = Acquire(path, lockPath);
        if (!why.empty()) {
            LastProblem() = std::move(why);
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    // Polls, with growing pauses, as flock has no time-out of its own; "" once the lock is held.
    std::string Acquire(const std::string& path, const std::string& lockPath) {
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        Stamp seen = StampOf(path);
        long pauseUs = 100;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return Errno("cannot lock", lockPath);
            if (MillisecondsSince(start) >= kLockWaitMs) {
                if (StampOf(path) == seen)
                    return "the registry is locked by another process that has written nothing for " +
                           std::to_string(kLockWaitMs / 1000) + " seconds (lock file " + lockPath +
                           "); nothing was written";
                seen = StampOf(path);
                ::clock_gettime(CLOCK_MONOTONIC, &start);
            }
            ::usleep(static_cast<useconds_t>(pauseUs));
            pauseUs = pauseUs < 20000 ? pauseUs * 2 : pauseUs;
        }
        return {};
    }

    int fd_ = -1;
};

bool ReadWhole(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Brings the cache up to date with the file (the caller holds the cache and the file lock).
LONG Refresh(Cache& cache, const std::string& path) {
    if (cache.path != path) {
        cache.path = path;
        cache.valid = false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            LastProblem() = Errno("cannot examine", path);
            return ERROR_REGISTRY_IO_FAILED;
        }
        cache.tree = Tree{};
        cache.stamp = Stamp{};
        cache.valid = true;
        return ERROR_SUCCESS;
    }
    if (cache.valid && !cache.racy && cache.stamp == StampOf(st)) return ERROR_SUCCESS;
    cache.valid = false;
    if (std::string why = WhyFolderUnusable(path); !why.empty()) {
        LastProblem() = std::move(why);
        return ERROR_REGISTRY_IO_FAILED;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LastProblem() = Errno("cannot open", path);
        return ERROR_REGISTRY_IO_FAILED;
    }
    std::string text;
    struct stat opened {};
    const bool read = ReadWhole(fd, text) && ::fstat(fd, &opened) == 0;
    ::close(fd);
    if (!read) {
        LastProblem() = Errno("cannot read", path);
        return ERROR_REGISTRY_IO_FAILED;
    }
    if (std::string why = kernel::WhyUntrusted(path, opened); !why.empty()) {
        LastProblem() = NotUsed(path, why);
        return ERROR_REGISTRY_IO_FAILED;
    }
    Tree tree;
    std::string problem;
    if (!Parse(text, tree, problem)) {
        cache.valid = false;
        LastProblem() = "the registry file " + path + " is damaged (" + problem + "); it is left as it is";
        return ERROR_REGISTRY_CORRUPT;
    }
    cache.tree = std::move(tree);
    cache.stamp = StampOf(opened);
    cache.racy = IsRecent(opened.st_mtim);
    cache.valid = true;
    return ERROR_SUCCESS;
}

// Writes the tree beside the registry file and renames it over it (kernel::ReplaceFileContents:
// a temporary file nobody can have prepared, so no symbolic link is followed), so that a reader
// sees either the old or the new file, never a part of one.
LONG Replace(Cache& cache, const std::string& path, const Tree& tree) {
    std::string problem;
    struct stat st {};
    if (!kernel::ReplaceFileContents(path, Serialize(tree), problem, &st)) {
        LastProblem() = "cannot write the registry: " + problem;
        return ERROR_REGISTRY_IO_FAILED;
    }
    cache.tree = tree;
    cache.stamp = StampOf(st);
    cache.racy = true;  // written just now
    cache.valid = true;
    return ERROR_SUCCESS;
}

}  // namespace

std::string& LastProblem() {
    thread_local std::string problem;
    return problem;
}

std::string FilePath() {
    if (const char* file = std::getenv("ROVOVEZ_REGISTRY_FILE"); file && *file) return file;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/rovovez/registry.txt";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.config/rovovez/registry.txt";
    return {};  // no place of this user's own: a shared one such as /tmp would not be safe
}

namespace {
// The content a transaction of this thread works on, or NULL outside a transaction. While it
// runs, the transaction holds the cache and the file lock, so its own calls take neither.
thread_local Tree* t_transaction = nullptr;

// The registry file, or "" with the reason in LastProblem().
std::string UsableFilePath() {
    std::string path = FilePath();
    if (path.empty())
        LastProblem() =
            "the registry has no place: neither XDG_CONFIG_HOME nor HOME names a full path (a shared folder such "
            "as /tmp is not used instead)";
    return path;
}

}  // namespace

LONG Read(const std::function<LONG(const Tree&)>& reader) {
    if (t_transaction) return reader(*t_transaction);
    // No file lock: writers replace the file by rename, so whatever is opened is a whole file.
    const std::string path = UsableFilePath();
    if (path.empty()) return ERROR_REGISTRY_IO_FAILED;
    Cache& cache = TheCache();
    std::lock_guard guard(cache.lock);
    if (const LONG status = Refresh(cache, path); status != ERROR_SUCCESS) return status;
    LastProblem().clear();
    return reader(cache.tree);
}

LONG Write(const std::function<LONG(Tree&)>& writer) {
    auto step = [&] {
        Tree changed = *t_transaction;  // a refused step leaves the transaction's content alone
        const LONG status = writer(changed);
        if (status == ERROR_SUCCESS) *t_transaction = std::move(changed);
        return status;
    };
    return t_transaction ? step() : Transact(step);
}

LONG Transact(const std::function<LONG()>& steps) {
    if (t_transaction) return steps();  // already inside one: it becomes part of it
    const std::string path = UsableFilePath();
    if (path.empty()) return ERROR_REGISTRY_IO_FAILED;
    Cache& cache = TheCache();
    std::lock_guard guard(cache.lock);
    FileLock fileLock(path);
    if (!fileLock.held()) return ERROR_REGISTRY_IO_FAILED;
    if (const LONG status = Refresh(cache, path); status != ERROR_SUCCESS) return status;
    LastProblem().clear();
    Tree working = cache.tree;
    t_transaction = &working;
    LONG status;
    try {
        status = steps();
    } catch (...) {
        t_transaction = nullptr;
        throw;
    }
    t_transaction = nullptr;
    if (status != ERROR_SUCCESS || working == cache.tree) return status;
    return Replace(cache, path, working);
}

}  // namespace registry
