// kestora-sim as a program: frames through its pseudo-terminal or TCP port,
// console commands on its standard input, the journal file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "process.h"
#include "shop_folder.h"
#include "wire.h"

namespace kestora::test {
namespace {

using sim::Bytes;

// Reads up to n bytes, waiting at most ms for them.
Bytes readSome(int fd, std::size_t n, int ms) {
    // Bytes collect across several reads, since a frame can arrive in pieces; the loop ends once n
    // bytes are in, the deadline has passed, or the other end hangs up or fails.
    Bytes got;
    // One deadline for the whole read, so each wait below gets only the time that is left, not ms
    // afresh.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the remaining time is
        // measured again and the loop ends when it reaches zero.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::uint8_t buf[256];
        // Never more than still missing, so bytes of a following frame stay unread for the next
        // call.
        const auto r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        // Zero or an error here means the peer hung up or the port failed; what arrived so far is
        // returned.
        if (r <= 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

// The device writes where it listens as its first line, so the test learns the path or address
// from it.
std::string firstLine(Process& p) {
    EXPECT_TRUE(p.waitFor("\n")) << p.output;
    return p.output.substr(0, p.output.find('\n'));
}

// Each test gets a fresh temporary folder for the journal and memory files; TearDown removes it.
struct SimProcessTest : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/kestora-sim-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SimProcessTest, AnswersOnItsPseudoTerminalAndTakesCommands) {
    const auto journal = dir / "journal.txt";
    // Model 1 on a pseudo-terminal with module number 123456, which the frames below address as
    // the bytes 0x12 0x34 0x56.
    Process p({KESTORA_SIM_BIN, "--model", "1", "--pty", "--ibfm", "123456", "--journal", journal.string()});
    const std::string slave = firstLine(p);
    // rfind at position 0 checks for a prefix: the slave side must be a /dev/pts/ path.
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
    // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Raw mode stops the line discipline from changing or holding back bytes, which would corrupt
    // binary frames.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);

    // Code 0x29 with no data, sequence 7; the answer echoes sequence 7 with code 0x1F and the two
    // data bytes 00 00, 14 bytes in all.
    const Bytes drawer = sim::longFrame(1, 0x11, {0x12, 0x34, 0x56}, 7, 0x29, {});
    ASSERT_EQ(::write(fd, drawer.data(), drawer.size()), static_cast<ssize_t>(drawer.size()));
    EXPECT_EQ(readSome(fd, 14, 2000), sim::longFrame(1, 0x11, {0x12, 0x34, 0x56}, 7, 0x1F, {0x00, 0x00}));

    // Told to stay silent, it lets one frame go unanswered.
    p.write("silent 1\n");
    // Waiting for "ok" makes sure the silent mode is in force before the next frame is written.
    ASSERT_TRUE(p.waitFor("ok\n")) << p.output;
    ASSERT_EQ(::write(fd, drawer.data(), drawer.size()), static_cast<ssize_t>(drawer.size()));
    // Nothing comes back within 300 ms: the frame written after "silent 1" goes unanswered.
    EXPECT_TRUE(readSome(fd, 14, 300).empty());
    p.write("dance\n");
    // An unknown console command gets an error line naming it.
    EXPECT_TRUE(p.waitFor("error: unknown command 'dance'")) << p.output;
    ::close(fd);
    // SIGTERM ends the device with exit status 0.
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);

    // Two drawer frames were written, yet the journal holds a single "drawer 0" line, so the
    // unanswered frame left no entry.
    std::stringstream text;
    text << std::ifstream(journal).rdbuf();
    EXPECT_EQ(text.str(), "drawer 0\n");
}

// Two separate runs of model 4 share one memory file; the second run can only see the first run's
// data through that file.
TEST_F(SimProcessTest, PrinterOverTcpKeepsItsMemoryBetweenRuns) {
    const auto memory = dir / "memory.txt";
    // One run: start the device, connect to the port it reports, send one frame, read up to
    // answerLength bytes within 2 s, then stop the device with SIGTERM and expect status 0.
    const auto run = [&](const Bytes& frame, std::size_t answerLength) {
        Process p({KESTORA_SIM_BIN, "--model", "4", "--tcp", "127.0.0.1:0", "--memory", memory.string()});
        const std::string where = firstLine(p);
        // The first line ends in ":PORT"; port 0 was asked for, so the real port is known only
        // from this line.
        const int port = std::stoi(where.substr(where.rfind(':') + 1));
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::write(s, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        const Bytes answer = readSome(s, answerLength, 2000);
        ::close(s);
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
        return answer;
    };
    // A 48-byte record: byte 0 is 42, bytes 2 to 8 are 0xFF, bytes 9 and 10 are "SO" and byte 42
    // is 0x32.
    Bytes write(48, 0);
    write[0] = 42;
    for (int i = 2; i < 9; ++i) write[static_cast<std::size_t>(i)] = 0xFF;
    write[9] = 'S', write[10] = 'O';
    write[42] = 0x32;  // 0.50
    // Model 4 frame with address 0 0 0, sequence 3, code 0x13 carrying the record; its answer is
    // 28 bytes.
    const Bytes stored = run(sim::longFrame(4, 0x01, {0, 0, 0}, 3, 0x13, write), 28);
    ASSERT_EQ(stored.size(), 28u);
    EXPECT_EQ(stored[9], 0xFF);
    // The six-byte request in a fresh process returns 53 bytes in which 42, 'S' and 0x32 from the
    // first run reappear.
    const Bytes record = run(Bytes{0x5F, 0x82, 0x02, 0x01, 0x00, 0x0D}, 53);
    ASSERT_EQ(record.size(), 53u);
    EXPECT_EQ(record[3], 42);
    EXPECT_EQ(record[5], 'S');
    EXPECT_EQ(record[39], 0x32);
}

// Model 2 asked to listen on TCP is refused at start with exit status 2, the status the refused
// start options below also give.
TEST_F(SimProcessTest, CashRegistersAreNotServedOverTcp) {
    Process p({KESTORA_SIM_BIN, "--model", "2", "--tcp", "127.0.0.1:0"});
    EXPECT_EQ(p.wait(), 2);
}


// The device's end of the cable and of the network: the pseudo-terminal
// behind a stable link that comes and goes, the connection dropped and
// connections refused for a while.

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Opens a device path the way the bridge does: raw, no controlling terminal.
int openDevice(const fs::path& path) {
    // O_CLOEXEC keeps the descriptor out of processes started later by the test.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fd;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Connects to 127.0.0.1:port; the socket, or -1 with errno.
int connectTo(int port) {
    // connect reports failure through errno, which the callers print or compare with ECONNREFUSED.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    // close can overwrite errno, so the connect error is saved and put back for the caller.
    const int e = errno;
    ::close(s);
    errno = e;
    return -1;
}

// Tries to connect until it succeeds, for at most ms; the socket or -1.
int connectWithin(int port, int ms) {
    int s = -1;
    // Each attempt's result is stored in s, so after the wait s holds the last attempt's socket or
    // -1.
    waitUntil([&] { return (s = connectTo(port)) >= 0; }, ms);
    return s;
}

int portOf(const std::string& where) { return std::stoi(where.substr(where.rfind(':') + 1)); }

// symlink_status does not follow the link, so a link whose pseudo-terminal is gone still counts;
// the error_code form gives false rather than throwing when nothing is there.
bool linkExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// A console line carried out: its answer is "ok", found among the log lines
// written meanwhile.
void tell(Process& p, const std::string& line) {
    // Only lines written after the command are examined, starting at the output's length before
    // the write.
    std::size_t at = p.output.size();
    p.write(line + "\n");
    for (;;) {
        // An ASSERT here returns from tell only; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(p.waitFor("\n", 5000, at)) << line << "\n" << p.output;
        const std::size_t end = p.output.find('\n', at);
        const std::string got = p.output.substr(at, end - at);
        at = end + 1;
        if (got == "ok") return;
        // Log lines other than "ok" are skipped until the answer; a line starting "error: " fails
        // the test.
        ASSERT_NE(got.rfind("error: ", 0), 0u) << line << ": " << got;
    }
}

// Model 1 frames to module 123456 and its answer to a receipt line.
Bytes model1(std::uint8_t seq, std::uint8_t code, const Bytes& data) {
    // Module 123456 as three bytes, matching the --ibfm 123456 that startDevice passes.
    return sim::longFrame(1, 0x11, {0x12, 0x34, 0x56}, seq, code, data);
}
// The 14-byte answer to an accepted frame: code 0x1F with data 00 00, echoing the sequence number.
Bytes accepted(std::uint8_t seq) { return model1(seq, 0x1F, {0x00, 0x00}); }
Bytes drawerFrame(std::uint8_t seq) { return model1(seq, 0x29, {}); }

// True only when the whole frame goes out in one write.
bool send(int fd, const Bytes& frame) {
    return ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

struct SimLinkTest : ::testing::Test {
    // shopFolder provides the folders and article table; the link path lies inside that folder, so
    // removing the folder removes anything left there.
    SimLinkTest() : dir(shopFolder()), link(dir / "ttyKestora") {}
    ~SimLinkTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, link;
};

TEST_F(SimLinkTest, UnpluggedTheBridgeIsHungUpAndTheOpenReceiptWaitsForTheCableBack) {
    // With --link, the device's first line is the link path rather than the pseudo-terminal
    // itself.
    auto device = startDevice(dir, 1, {{5, "HLEB", 4500, 2, "8600000000011"}}, false, {"--link", link.string()});
    ASSERT_EQ(devicePlace(*device), link.string());
    ASSERT_TRUE(linkExists(link));
    EXPECT_EQ(fs::read_symlink(link).string().rfind("/dev/pts/", 0), 0u) << fs::read_symlink(link);

    // Signed on and one bread sold through the link.
    int fd = openDevice(link);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_TRUE(send(fd, model1(1, 0x01, {0x01, 0, 0, 0, 0})));
    EXPECT_EQ(readSome(fd, 14, 5000), accepted(1));
    // Thirteen data bytes: byte 7 is the article number 5 and bytes 9 to 12 the quantity 1000 in
    // little-endian order, read as 1.000.
    Bytes sale(13, 0);
    sale[7] = 5;                   // article 5
    sim::putLe32(sale, 9, 1000);   // 1.000
    ASSERT_TRUE(send(fd, model1(2, 0x0B, sale)));
    EXPECT_EQ(readSome(fd, 14, 5000), accepted(2));

    // The cable pulled: the path is gone and the bridge's open port hung up.
    tell(*device, "unplug");
    EXPECT_FALSE(linkExists(link));
    pollfd p{fd, POLLIN, 0};
    // poll must report within 5 s; POLLHUP is what an open port sees when the device side goes
    // away.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & POLLHUP) << p.revents;
    std::uint8_t byte = 0;
    const ssize_t r = ::read(fd, &byte, 1);
    // Reading a hung-up pseudo-terminal gives end of file or EIO, and writing fails with EIO.
    EXPECT_TRUE(r == 0 || (r < 0 && errno == EIO)) << r << " " << std::strerror(errno);
    EXPECT_EQ(::write(fd, &byte, 1), -1);
    EXPECT_EQ(errno, EIO);
    ::close(fd);
    // The device's log line confirms the unplug.
    EXPECT_TRUE(device->waitFor("   unplugged\n")) << device->output;

    // Plugged back in: the same path, a fresh pseudo-terminal, and the receipt
    // is still open, so paying closes it with the bread on it.
    tell(*device, "replug");
    ASSERT_TRUE(linkExists(link));
    fd = openDevice(link);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Code 0x15 with seven zero bytes is sent on the new port; the receipt opened before the
    // unplug is still the device's open receipt.
    ASSERT_TRUE(send(fd, model1(3, 0x15, Bytes(7, 0))));
    // Two frames arrive, 32 bytes: the 14-byte acceptance, then an 18-byte frame.
    const Bytes answers = readSome(fd, 32, 5000);
    ASSERT_EQ(answers.size(), 32u) << sim::hex(answers);
    EXPECT_EQ(Bytes(answers.begin(), answers.begin() + 14), accepted(3));
    // Byte 7 of a frame holds its code, so index 14 + 7 is the code of the second frame.
    EXPECT_EQ(answers[14 + 7], 0x1C) << sim::hex(answers);  // the end of the receipt
    ::close(fd);
    EXPECT_TRUE(device->waitFor("   plugged in at /dev/pts/")) << device->output;

    device->signal(SIGTERM);
    EXPECT_EQ(device->wait(), 0);
    // Stopping the device takes the link away, as unplugging does.
    EXPECT_FALSE(linkExists(link)) << "the link is removed at exit";
    const std::string journal = slurp(dir / "journal.txt");
    EXPECT_NE(journal.find("receipt "), std::string::npos) << journal;
    // Quantity 1.000 at the price 4500 given in the article spec, shown as 45.00.
    EXPECT_NE(journal.find("SALE 5 \"HLEB\" 1.000 x 45.00"), std::string::npos) << journal;
}

// The ways the device comes back on its path, each answering through it.
struct Replug {
    const char* how;
    std::vector<std::string> options;  // at start
    std::vector<std::string> lines;    // then at the console
    // Options given to the device at start, before any console lines.
    int absentMs;                      // the link is surely absent this long after start (0: not checked)
};

TEST_F(SimLinkTest, ComesBackOnTheSamePath) {
    // In each case the device ends up on its link and answers a drawer frame through it.
    const Replug cases[] = {
        {"unplug, replug", {}, {"unplug", "replug"}, 0},
        {"unplug for a while", {}, {"unplug 300"}, 0},
        {"switched on later", {"--unplug", "1500"}, {}, 1500},
    };
    for (const Replug& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> options{"--link", link.string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const auto started = Clock::now();
        auto device = startDevice(dir, 1, {}, false, options);
        ASSERT_EQ(devicePlace(*device), link.string());
        const bool there = linkExists(link);
        // The absence is checked only while still inside absentMs of the start, since a slow start
        // could already be past the moment the link appears.
        if (c.absentMs > 0 && Clock::now() - started < std::chrono::milliseconds(c.absentMs)) {
            EXPECT_FALSE(there);
        }
        for (const std::string& line : c.lines) tell(*device, line);

        // Up to 10 s for the link, which covers the 300 ms and 1500 ms unplugs.
        ASSERT_TRUE(waitUntil([&] { return linkExists(link); }, 10000)) << device->output;
        const int fd = openDevice(link);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_TRUE(send(fd, drawerFrame(7)));
        EXPECT_EQ(readSome(fd, 14, 5000), accepted(7));
        ::close(fd);
        EXPECT_TRUE(device->waitFor("   plugged in at /dev/pts/")) << device->output;
        // Exactly one "unplugged" line in each case, including the device that starts unplugged.
        EXPECT_EQ(occurrences(device->output, "   unplugged\n"), 1) << device->output;
        device->signal(SIGTERM);
        EXPECT_EQ(device->wait(), 0);
        // Each case ends with the link removed, so the next case starts with no link on the path.
        EXPECT_FALSE(linkExists(link));
    }
}

// Model 4 on TCP: the same listening port is used in both rounds, so after a drop the device
// accepts a new connection.
TEST_F(SimLinkTest, DroppedConnectionIsSeenAsThePeerClosing) {
    auto device = startDevice(dir, 4, {}, true);
    const int port = portOf(devicePlace(*device));
    const Bytes status{0x5F, 0x82, 0x02, 0x01, 0x00, 0x0D};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int s = connectTo(port);
        ASSERT_GE(s, 0) << std::strerror(errno);
        ASSERT_TRUE(send(s, status));
        // The six-byte request gets its 53-byte answer before the drop.
        EXPECT_EQ(readSome(s, 53, 5000).size(), 53u);
        tell(*device, "drop");
        pollfd p{s, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        std::uint8_t byte = 0;
        // A read returning 0 is end of file, an orderly close from the device's side.
        EXPECT_EQ(::read(s, &byte, 1), 0) << "end of file";
        ::close(s);
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            // The device's output is read in while waiting, so the count sees lines written after
            // the last read.
            device->drain();
            return occurrences(device->output, "   connection dropped\n") == 2;
        },
        5000))
        << device->output;
}

// Connections refused for a second, asked at the console or at start; then
// the same port takes them again.
struct Refusal {
    const char* how;
    std::vector<std::string> options;
    std::vector<std::string> lines;
};

TEST_F(SimLinkTest, RefusesConnectionsForAWhileThenListensOnTheSamePort) {
    // The refusal is asked for either at the console after a connection is made, or at start with
    // --refuse-connect.
    const Refusal cases[] = {
        {"at the console", {}, {"refuse-connect 1"}},
        {"switched on later", {"--refuse-connect", "1"}, {}},
    };
    const Bytes status{0x5F, 0x82, 0x02, 0x01, 0x00, 0x0D};
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.how);
        // With the start option the refusal begins at start; in the console case this is reset
        // when the command is sent.
        auto asked = Clock::now();
        auto device = startDevice(dir, 4, {}, true, c.options);
        const int port = portOf(devicePlace(*device));
        // Stays -1 in the start-option case, where no console lines are given.
        int before = -1;  // a connection made before the refusal
        for (const std::string& line : c.lines) {
            before = connectTo(port);
            ASSERT_GE(before, 0) << std::strerror(errno);
            ASSERT_TRUE(send(before, status));
            ASSERT_EQ(readSome(before, 53, 5000).size(), 53u);
            asked = Clock::now();
            tell(*device, line);
        }
        // Refused for the second after it was asked (checked when the test
        // got there in time).
        const int early = connectTo(port);
        // errno is saved at once, before the clock call and the checks below.
        const int why = errno;
        // Refusal is only expected while less than a second has passed since it was asked; a
        // slower run may already be past it.
        if (Clock::now() - asked < std::chrono::seconds(1)) {
            EXPECT_EQ(early, -1);
            EXPECT_EQ(why, ECONNREFUSED) << std::strerror(why);
        }
        if (early >= 0) ::close(early);
        // The connection made before the refusal still gets its 53-byte answer.
        if (before >= 0) {
            // The connection in place is not touched by refusing new ones.
            ASSERT_TRUE(send(before, status));
            EXPECT_EQ(readSome(before, 53, 5000).size(), 53u);
            ::close(before);
        }

        // Retried for up to 10 s until the refusal has ended.
        const int s = connectWithin(port, 10000);
        ASSERT_GE(s, 0) << std::strerror(errno) << device->output;
        ASSERT_TRUE(send(s, status));
        EXPECT_EQ(readSome(s, 53, 5000).size(), 53u);
        ::close(s);
        EXPECT_TRUE(device->waitFor("   refusing connections for 1 s\n")) << device->output;
        // The device listens again on the same port number it first reported.
        EXPECT_TRUE(device->waitFor("   listening again on 127.0.0.1:" + std::to_string(port) + "\n")) << device->output;
        device->signal(SIGTERM);
        EXPECT_EQ(device->wait(), 0);
    }
}

// Link lines that do not fit the link, and start options that do not fit
// together.
TEST_F(SimLinkTest, LinkLinesFitTheirLink) {
    // Each case gives a console line, whether the device runs on TCP, and the exact error
    // expected.
    struct Wrong {
        bool tcp;
        const char* line;
        const char* answer;
    };
    const Wrong lines[] = {
        {false, "drop", "error: drop: the device is on a pseudo-terminal"},
        {false, "refuse-connect 1", "error: refuse-connect: the device is on a pseudo-terminal"},
        {false, "replug", "error: replug: already plugged in"},
        {false, "unplug soon", "error: unplug takes nothing or MS"},
        {true, "unplug", "error: unplug: the device is on TCP"},
        {true, "drop", "error: drop: no bridge connected"},
        {true, "refuse-connect", "error: refuse-connect needs SECONDS"},
    };
    for (const Wrong& w : lines) {
        SCOPED_TRACE(w.line);
        // Model 4, which listens on TCP when asked, so both kinds of link can be tried.
        auto device = startDevice(dir, 4, {}, w.tcp);
        // Only output after the command is searched, so the start line cannot match.
        const std::size_t from = device->output.size();
        device->write(std::string(w.line) + "\n");
        EXPECT_TRUE(device->waitFor(w.answer, 5000, from)) << device->output;
    }
    // A regular file sits where a link might be created.
    std::ofstream(dir / "plain") << "not a link";
    // Each option set must end the program at start with status 2: a link over an existing file, a
    // link on TCP, --unplug without a link on a pseudo-terminal, --unplug on TCP, and --drop on a
    // pseudo-terminal.
    const std::vector<std::vector<std::string>> refusedAtStart = {
        {"--model", "1", "--pty", "--link", (dir / "plain").string()},
        {"--model", "4", "--tcp", "127.0.0.1:0", "--link", (dir / "x").string()},
        {"--model", "1", "--pty", "--unplug", "300"},
        {"--model", "4", "--tcp", "127.0.0.1:0", "--unplug", "300"},
        {"--model", "1", "--pty", "--link", (dir / "x").string(), "--drop"},
    };
    for (auto args : refusedAtStart) {
        args.insert(args.begin(), KESTORA_SIM_BIN);
        Process p(args);
        EXPECT_EQ(p.wait(), 2) << args.back();
    }
    // The refused starts created no link at the path they named.
    EXPECT_FALSE(linkExists(dir / "x"));
    EXPECT_EQ(slurp(dir / "plain"), "not a link") << "a file in the way is left alone";
}

TEST_F(SimLinkTest, HelpListsTheCableAndTheNetwork) {
    auto device = startDevice(dir, 1, {}, false);
    // Output before "help" is left out of the search.
    const std::size_t from = device->output.size();
    device->write("help\n");
    ASSERT_TRUE(device->waitFor("ok\n", 5000, from)) << device->output;
    // Each command with its argument form as the help text shows it.
    for (const char* command : {"silent K", "unplug [MS]", "replug", "drop", "refuse-connect SECONDS"})
        EXPECT_NE(device->output.find(command, from), std::string::npos) << command;
}

}  // namespace
}  // namespace kestora::test
