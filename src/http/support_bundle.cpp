/*
 * Gathers diagnostics into a fresh folder under /tmp and packs them with the external tar program
 * into the requested .tar.gz. Each piece is written through add, which records a summary line only
 * when put succeeded, so a piece that failed to write is left out without a word. The live status
 * is fetched over a raw POSIX socket from the bridge's own HTTP server, using the same options()
 * the server uses. The temporary folder is removed whether tar succeeds or not.
 */
#include "support_bundle.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/uputstvo.h"
#include "base/config.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "http_server.h"
#include "intake/pending_moves.h"

namespace kestora::http {

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a missing or unreadable file gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The configuration as it is, but the token's value.
std::string redacted(const std::string& config) {
    // Works line by line: a line whose trimmed key is HttpToken keeps its key and '=' and loses
    // the value, so "HttpToken = abc" becomes "HttpToken =(redacted)". Every line gets a newline,
    // even a last line that had none.
    std::istringstream in(config);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && trim(line.substr(0, eq)) == "HttpToken") line = line.substr(0, eq + 1) + "(redacted)";
        out += line + "\n";
    }
    return out;
}

// Each entry shows the path relative to the folder, '/' after directories, a marker after symlinks
// (not followed), the size of regular files or '-' for anything else, and the write time in
// seconds from the file clock's epoch (0 when it cannot be read). Folders that deny permission are
// skipped. Any other error ends the walk and is written at the end.
std::string listing(const fs::path& folder) {
    std::ostringstream out;
    out << folder.string() << "\n";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e;
        const auto st = it->symlink_status(e);
        const auto t = fs::last_write_time(it->path(), e);
        const long long secs = e ? 0 : std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
        out << "  " << fs::relative(it->path(), folder, e).string()
            << (fs::is_directory(st) ? "/" : fs::is_symlink(st) ? " -> (link)" : "")
            << "  " << (fs::is_regular_file(st) ? std::to_string(it->file_size(e)) : "-") << "  " << secs << "\n";
    }
    if (ec) out << "  (" << ec.message() << ")\n";
    return out.str();
}

// The running bridge's status, over its HTTP interface on loopback.
std::string liveStatus(const fs::path& workdir) {
    std::string why;
    const auto o = options(workdir, "", why);
    if (!o) return "no HTTP server configured" + (why.empty() ? std::string() : ": " + why) + "\n";
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(o->port));
    ::inet_pton(AF_INET, o->address == "0.0.0.0" ? "127.0.0.1" : o->address.c_str(), &a.sin_addr);
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // Connection: close makes the server end the connection after one answer, and the token
        // goes along when one is configured.
        std::string req = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!o->token.empty()) req += "Authorization: Bearer " + o->token + "\r\n";
        req += "\r\n";
        [[maybe_unused]] const auto sent = ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[8192];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            out.append(buf, static_cast<std::size_t>(n));
            const auto head = out.find("\r\n\r\n");
            const auto cl = out.find("Content-Length: ");
            // Stops once the headers are complete and the bytes after the blank line reach
            // Content-Length. With the blank line ending at offset 100 and a length of 50, it
            // stops once out holds 154 bytes.
            if (head != std::string::npos && cl < head && out.size() >= head + 4 + std::stoul(out.substr(cl + 16))) break;
        }
    }
    ::close(fd);
    // Only the body goes into the bundle; with no header end at all, the text says the bridge did
    // not answer.
    const auto body = out.find("\r\n\r\n");
    return body == std::string::npos ? "the bridge did not answer on " + o->address + ":" + std::to_string(o->port) + "\n"
                                     : out.substr(body + 4) + "\n";
}

// The program's version is the text after the last 'v' in kProductCaption, the same as --version
// prints.
std::string versions() {
    utsname u{};
    ::uname(&u);
    const std::string caption = kProductCaption;
    return "kestora " + caption.substr(caption.rfind('v') + 1) + "\nQt " + qVersion() + "\nSQLite " + sqlite3_libversion() +
           "\n" + u.sysname + " " + u.release + " " + u.machine + "\n";
}

// True only when the file opened and the whole text was written.
bool put(const fs::path& dir, const std::string& name, const std::string& text) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int writeSupportBundle(const fs::path& workdir, const fs::path& bundle) {
    // mkdtemp replaces the XXXXXX in place, so tmpl then names the folder it created.
    char tmpl[] = "/tmp/kestora-bundle-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::cerr << "kestora: the support bundle could not be made: no temporary folder\n";
        return 1;
    }
    const fs::path tmp = tmpl;
    const fs::path dir = tmp / "kestora-support";
    // Everything goes into one subfolder, so the archive unpacks into kestora-support.
    fs::create_directories(dir);
    std::vector<std::string> held;
    const auto add = [&](const std::string& name, const std::string& text, const std::string& what) {
        if (put(dir, name, text)) held.push_back(name + "  " + what);
    };
    const fs::path config = workdir / kConfigFileName;
    // A missing configuration is still recorded, as "(no file)", so the bundle shows that it was
    // absent.
    add(kConfigFileName, fs::exists(config) ? redacted(slurp(config)) : "(no file)\n", "the configuration, the token blanked");
    // Only the log files that exist are added.
    for (const std::string log : {"kestora.log", "kestora.log.1", "kestora.log.2"})
        if (fs::exists(workdir / log)) add(log, slurp(workdir / log), "the traffic log");
    add("status.json", liveStatus(workdir), "the running bridge's status");
    add("versions.txt", versions(), "the program's, the libraries' and the system's versions");
    // Both records are always added, holding "(none)" when the file is absent.
    for (const char* record : {kReceiptRecordFileName, kPendingMovesFileName})
        add(record, fs::exists(workdir / record) ? slurp(workdir / record) : "(none)\n",
            std::string(record) == kReceiptRecordFileName ? "the receipt in flight" : "the moves that wait");
    std::string folders = listing(workdir);
    // The four folders come from the parsed configuration; a parse failure is noted in folders.txt
    // instead of ending the bundle.
    try {
        const ConfigRecord c = ConfigFile(config).load();
        for (const std::string* f : {&c.Bon, &c.Komanda, &c.Greska, &c.Arhiva}) folders += listing(*f);
    } catch (const std::exception& e) {
        folders += std::string("(the configuration could not be read: ") + e.what() + ")\n";
    }
    add("folders.txt", folders, "the working folder and the four folders: names, sizes, times");

    // tar runs in a child process. -C makes the stored paths start at kestora-support, and the
    // bundle path is made absolute, so it does not depend on where tar runs. A tar that cannot be
    // started exits with 127.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("tar", "tar", "-czf", fs::absolute(bundle).c_str(), "-C", tmp.c_str(), "kestora-support", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(tmp, ec);
    // A failed or missing tar ends up here; the temporary folder is already gone.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "kestora: the support bundle " << bundle.string() << " could not be written (tar failed)\n";
        return 1;
    }
    // The summary lists only the pieces that add recorded.
    std::cout << "support bundle " << bundle.string() << " holds:\n";
    for (const std::string& h : held) std::cout << "  " << h << "\n";
    return 0;
}

}  // namespace kestora::http
