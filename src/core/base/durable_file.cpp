/*
 * Carries out the durable writes described in the header. Each function reports a disk step to the
 * optional observer just before doing it, and on failure takes the error code from errno.
 * writeFile goes temporary file, write, fsync, close, rename, then folder sync; move and remove
 * sync folders after their one call. RecordFile keeps one descriptor open between calls and
 * overwrites a fixed block at offset 0.
 */
#include "base/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>


namespace kestora::durable {

namespace fs = std::filesystem;

namespace {

// A function-local static: the single observer exists before any step runs, and observe() replaces
// it.
std::function<void(const std::string&, const fs::path&)>& observer() {
    static std::function<void(const std::string&, const fs::path&)> o;
    return o;
}

void step(const char* what, const fs::path& path) {
    if (observer()) observer()(what, path);
}

std::error_code lastError() { return {errno, std::generic_category()}; }

// A bare "a.dat" has an empty parent; "." lets open and fsync address the current folder.
fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// write may take fewer bytes than asked; the loop goes on from where it stopped, retries on EINTR
// and counts a zero return as failure so it cannot spin.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A fresh name in the folder, created exclusively: a link or a file left
// under it makes the next name be tried.
int createTemporary(const fs::path& folder, fs::path& tmp) {
    // The process id plus a counter keeps names apart between processes and between calls; after
    // 100 names already taken it gives up with EEXIST.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = folder / (".kestora-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void observe(std::function<void(const std::string&, const fs::path&)> o) { observer() = std::move(o); }

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool RecordFile::open(std::error_code& ec) {
    if (fd_ >= 0) return true;
    // O_NONBLOCK keeps the open from waiting on a FIFO under the name; fstat then turns away
    // anything that is not a regular file.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool none = fd_ < 0 && errno == ENOENT;
    if (fd_ >= 0) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return true;
        ::close(fd_);
        fd_ = -1;
    }
    // None yet, or a link or something else planted under the name.
    if (!none && !durable::remove(file_, ec)) return false;
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        ec = lastError();
        return false;
    }
    // A newly created file's entry is forced so that it still exists after a power cut.
    return syncFolder(folderOf(file_));
}

bool RecordFile::write(std::string_view record, std::error_code& ec) {
    if (!open(ec)) return false;
    std::string padded(record);
    // A 40-byte record becomes 512 bytes with 472 spaces, so each write covers the whole previous
    // record; a record longer than kSize goes out at its full length.
    if (padded.size() < kSize) padded.resize(kSize, ' ');
    step("pwrite", file_);
    for (std::size_t done = 0; done < padded.size();) {
        // Writing at offset done resumes a partial write in place; the descriptor's own offset is
        // never moved.
        const ssize_t n = ::pwrite(fd_, padded.data() + done, padded.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ec = lastError();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RecordFile::force(std::error_code& ec) {
    // Nothing opened means nothing written, so there is nothing to force.
    if (fd_ < 0) return true;
    step("fdatasync", file_);
    if (::fdatasync(fd_) == 0) return true;
    ec = lastError();
    return false;
}

std::string fitName(std::string_view name, std::string_view suffix) {
    if (name.size() + suffix.size() <= kNameMax) return std::string(name) + std::string(suffix);
    // Cut by characters: whole UTF-8 sequences only.
    std::size_t keep = kNameMax - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    // name[keep] is the first byte dropped; with kNameMax 255 and suffix ".tmp", keep starts at
    // 251 and steps back over continuation bytes, so a multibyte character is dropped whole rather
    // than split.
    return std::string(name.substr(0, keep)) + std::string(suffix);
}

bool syncFolder(const fs::path& folder) {
    // O_DIRECTORY makes the open fail on anything but a directory; a failure returns false without
    // touching an error code.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    step("fsync-dir", folder);
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const fs::path& file, std::string_view data, std::error_code& ec) {
    const fs::path folder = folderOf(file);
    fs::path tmp;
    const int fd = createTemporary(folder, tmp);
    if (fd < 0) {
        ec = lastError();
        return false;
    }
    step("write", tmp);
    bool ok = writeAll(fd, data);
    if (ok) {
        step("fsync", tmp);
        ok = ::fsync(fd) == 0;
    }
    if (!ok) ec = lastError();
    // close can report a delayed write error; it counts only when nothing failed earlier, so the
    // first error is the one kept.
    if (::close(fd) != 0 && ok) {
        ec = lastError();
        ok = false;
    }
    if (ok) {
        step("rename", file);
        // rename replaces whatever entry stands at file, a link included, in one step; readers see
        // the old content or the new, never part.
        ok = ::rename(tmp.c_str(), file.c_str()) == 0;
        if (!ok) ec = lastError();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Once the rename has taken effect the call reports success whatever the folder sync returns.
    syncFolder(folder);
    ec.clear();
    return true;
}

bool move(const fs::path& source, const fs::path& target, std::error_code& ec) {
    step("rename", target);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        ec = lastError();
        return false;
    }
    // The new entry first, then the old one gone: never in no place.
    const fs::path to = folderOf(target), from = folderOf(source);
    syncFolder(to);
    if (from != to) syncFolder(from);
    ec.clear();
    return true;
}

bool remove(const fs::path& file, std::error_code& ec) {
    step("unlink", file);
    if (::unlink(file.c_str()) != 0) {
        ec = lastError();
        return false;
    }
    syncFolder(folderOf(file));
    ec.clear();
    return true;
}

bool makeFolder(const fs::path& folder, std::error_code& ec) {
    struct stat st {};
    // lstat does not follow links, so a link to a folder is refused as not a directory.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    step("mkdir", folder);
    // EEXIST passes because another process may create the folder between lstat and mkdir; the
    // second lstat confirms it is a real directory.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        ec = lastError();
        return false;
    }
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    syncFolder(folderOf(folder));
    return true;
}

}  // namespace kestora::durable
