#pragma once
// A small HTTP/1.1 client for the end-to-end tests (one request a
// connection), and the bridge started with its HTTP server on a free port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace kestora::test {

struct Reply {
    int status = 0;  // 0: no answer
    std::string head, body;
    bool has(const std::string& text) const { return body.find(text) != std::string::npos; }
};

// One request on its own connection (Connection: close), read to the end.
inline Reply http(int port, const std::string& method, const std::string& target, const std::string& body = "",
           const std::vector<std::string>& headers = {}, int ms = 25000) {
    Reply r;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return r;
    }
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& h : headers) out += h + "\r\n";
    out += "\r\n" + body;
    // The server may answer (and close) before it has read a body it refuses.
    for (std::size_t sent = 0; sent < out.size();) {
        const auto n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string in;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[4096];
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto split = in.find("\r\n\r\n");
    if (in.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return r;
    r.status = std::stoi(in.substr(9, 3));
    r.head = in.substr(0, split);
    r.body = in.substr(split + 4);
    return r;
}

// The bridge with its HTTP server on a free port; standard error joins its
// output so that the port can be read from it.
struct Bridge {
    explicit Bridge(const std::filesystem::path& dir)
        : process({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string(), "--http", "127.0.0.1:0"}, true) {
        const std::string said = "kestora: HTTP on http://127.0.0.1:";
        if (!process.waitFor(said, 15000) || !process.waitFor("/\n", 2000, process.output.find(said))) return;
        port = std::stoi(process.output.substr(process.output.find(said) + said.size()));
    }
    Process process;
    int port = 0;
};

}  // namespace kestora::test
