// Where -o sends the job: a file is replaced whole through a temporary file
// beside it, a link is followed to its target, and a FIFO, a socket or a
// device is written in place and stays what it was; a failed write is a
// failed job with the system's words.
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// All that can be read from `fd` until its end; the descriptor is closed.
std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buffer, (size_t)n);
    ::close(fd);
    return bytes;
}

// The job a run says it wrote holds the bytes it counts and parses whole.
void expectWholeJob(const qt::Printed& p, const std::string& bytes) {
    EXPECT_TRUE(has(p.err, " " + std::to_string(bytes.size()) + " bytes)")) << p.err;
    const xld::Dump d = xld::parse(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(d.pages, 2u);
}

class QovaprintOutput : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(q.run({q.letter()}).status, 0); }
    qt::Printed print(const std::string& output) const {
        return q.run({"--root", q.root(), "-o", output, q.letter()}, false);
    }
    std::string file(const std::string& name) const {
        return (fs::path(q.output()).parent_path() / name).string();
    }

    qt::QovaprintRun q;
    qt::OwnTmpdir tmp; // where the job for an output written in place is made
};

TEST_F(QovaprintOutput, AFifoAndASocketAreWrittenInPlace) {
    const std::string fifo = file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The test's reader, and a writer of its own that keeps the reader from
    // an end before the run's writer comes and lets it go after the run.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int holder = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ::fcntl(reader, F_SETFL, 0);
    auto read = std::async(std::launch::async, [&] { return readAll(reader); });
    qt::Printed p = print(fifo);
    ::close(holder);
    const std::string fromFifo = read.get();
    ASSERT_EQ(p.status, 0) << p.err;
    expectWholeJob(p, fromFifo);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A listening socket takes the job as a stream.
    const std::string socketPath = file("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) GTEST_SKIP() << "the folder's path is long";
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto accepted = std::async(std::launch::async, [&] {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return fd < 0 ? std::string() : readAll(fd);
    });
    p = print(socketPath);
    ::shutdown(listener, SHUT_RDWR); // lets accept go when nothing came
    const std::string fromSocket = accepted.get();
    ::close(listener);
    ASSERT_EQ(p.status, 0) << p.err;
    expectWholeJob(p, fromSocket);
    EXPECT_TRUE(fs::is_socket(socketPath));
    for (const auto& e : fs::directory_iterator(tmp.path()))
        ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(QovaprintOutput, ALinkIsFollowedToItsTarget) {
    const std::string target = file("target.prn"), dangling = file("new.prn");
    qt::writeFile(target, {'o', 'l', 'd'});
    fs::create_symlink("target.prn", file("link")); // relative to the link's folder
    fs::create_symlink(dangling, file("dangling"));
    for (const auto& [link, to] :
         {std::pair{file("link"), target}, std::pair{file("dangling"), dangling}}) {
        qt::Printed p = print(link);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        const std::vector<uint8_t> job = qt::readFile(to);
        expectWholeJob(p, std::string(job.begin(), job.end()));
    }
    // A loop of links is refused in words.
    fs::create_symlink(file("loop"), file("loop"));
    qt::Printed p = print(file("loop"));
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(has(p.err, file("loop") + " could not be written (" + std::strerror(ELOOP) + ")"))
        << p.err;
    EXPECT_TRUE(fs::is_symlink(file("loop")));
}

TEST_F(QovaprintOutput, ADeviceNodeStaysADevice) {
    // A node of the null device's numbers, made in the test's folder.
    const std::string node = file("lp0");
    if (::geteuid() != 0 || ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes can be made only by root";
    qt::Printed p = print(node);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "job written to " + node + " (")) << p.err;
    EXPECT_TRUE(fs::is_character_file(node));
}

TEST_F(QovaprintOutput, AFullDeviceFailsTheJobInWords) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    qt::Printed p = print("/dev/full");
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(has(p.err, "qovaprint: /dev/full could not be written (" +
                               std::string(std::strerror(ENOSPC)) + ")\n"))
        << p.err;
    EXPECT_FALSE(has(p.err, "job written")) << p.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    for (const auto& e : fs::directory_iterator(tmp.path()))
        ADD_FAILURE() << "left behind: " << e.path();
}

} // namespace
