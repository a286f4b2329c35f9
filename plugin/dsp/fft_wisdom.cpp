// Where the FFTW wisdom file lives, what its name carries, and reading and writing it with
// POSIX calls relative to the opened directory, so no link or race sends a write elsewhere.
#include "dsp/fft_wisdom.h"

#include <fcntl.h>
#include <fftw3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace audiofft {

namespace {

// Far above what FFTW writes for a few sizes (a few kB); a larger file is not ours.
constexpr off_t kMaxWisdomBytes = 4 << 20;

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The architecture this code was built for: a 32-bit build on a 64-bit kernel must not take
// the 64-bit build's plans.
const char* architecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__riscv)
    return "riscv";
#else
    return "unknown";
#endif
}

// dir opened as a directory of this user and not a symbolic link; -1 otherwise.
int openOwnDirectory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::mutex& fftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string wisdomDirectory(const char* xdgCacheHome, const char* home)
{
    std::string base;
    if (isAbsolute(xdgCacheHome))
        base = xdgCacheHome;
    else if (isAbsolute(home))
        base = std::string(home) + "/.cache";
    else
        return std::string();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/velmor";
}

std::string wisdomDirectoryFromEnvironment()
{
    return wisdomDirectory(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::string wisdomFileName()
{
    // FFTW's version string names its build ("fftw-3.3.10-sse2-avx"); anything that could
    // not be part of a file name is replaced.
    std::string name = fftwf_version;
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    return name + "-float-" + architecture() + ".wisdom";
}

bool readWisdomFile(const std::string& dir, std::string& text)
{
    text.clear();
    if (dir.empty())
        return false;
    const int dirFd = openOwnDirectory(dir);
    if (dirFd < 0)
        return false;
    // Non-blocking, so a FIFO in the file's place cannot hang the host; it is refused below.
    const int fd = openat(dirFd, wisdomFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    close(dirFd);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxWisdomBytes;
    if (ok) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = read(fd, &text[done], text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ok = done == text.size();
    }
    close(fd);
    if (!ok)
        text.clear();
    return ok;
}

bool writeWisdomFile(const std::string& dir, const std::string& text)
{
    if (dir.empty() || text.empty())
        return false;
    // The cache base itself may be missing (a new account's ~/.cache); its parents are not
    // ours to create.
    const size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0)
        mkdir(dir.substr(0, slash).c_str(), 0700);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int dirFd = openOwnDirectory(dir);
    if (dirFd < 0)
        return false;

    static std::atomic<unsigned> serial {0};
    const std::string name = wisdomFileName();
    const std::string temporary =
        name + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(serial.fetch_add(1));
    bool ok = false;
    const int fd = openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // No fsync: a file a crash truncates is refused on reading and only means measuring again.
        ok = writeAll(fd, text);
        ok = close(fd) == 0 && ok;
        ok = ok && renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0;
        if (!ok)
            unlinkat(dirFd, temporary.c_str(), 0);
    }
    close(dirFd);
    return ok;
}

bool importWisdom(const std::string& dir)
{
    std::string text;
    return readWisdomFile(dir, text) && fftwf_import_wisdom_from_string(text.c_str()) != 0;
}

bool exportWisdom(const std::string& dir)
{
    if (dir.empty())
        return false;
    char* exported = fftwf_export_wisdom_to_string();
    if (exported == nullptr)
        return false;
    const std::string text = exported;
    std::free(exported);  // FFTW allocates it with malloc
    return writeWisdomFile(dir, text);
}

}  // namespace audiofft
