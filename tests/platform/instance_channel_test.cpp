#include "platform/instance_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/unique_fd.h"
#include "tests/platform/platform_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempDir;

constexpr const char* kChannel = "MorviCAD.SingleInstance";
constexpr std::uint64_t kModelPathTag = 0x4D564F50;

const char* statusName(InstanceSendStatus status) {
    switch (status) {
        case InstanceSendStatus::accepted:
            return "accepted";
        case InstanceSendStatus::refused:
            return "refused";
        case InstanceSendStatus::noServer:
            return "noServer";
        case InstanceSendStatus::timedOut:
            return "timedOut";
        case InstanceSendStatus::wrongPeer:
            return "wrongPeer";
        case InstanceSendStatus::tooLarge:
            return "tooLarge";
        case InstanceSendStatus::failed:
            return "failed";
    }
    return "?";
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Sends args[2] (payload text) with tag args[3] on channel args[1] in folder
// args[0], waiting at most args[4] ms, and reports the status.
MORVI_TEST_CHILD(sendInstanceRecord) {
    InstanceRecord record;
    record.payload = bytesOf(args.at(2));
    record.tag = std::stoull(args.at(3));
    const auto status =
        sendInstanceRecordIn(args.at(0), args.at(1), record, std::chrono::milliseconds(std::stoi(args.at(4))));
    test::childSay(statusName(status));
    return 0;
}

// Drops to another user, listens and serves until args[2] exists.
MORVI_TEST_CHILD(serveAsUser) {
    const auto uid = static_cast<uid_t>(std::stoul(args.at(3)));
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 2;
    std::error_code error;
    auto server = InstanceChannelServer::listenIn(args.at(0), args.at(1), error);
    if (!server) return 3;
    ::chmod(server->socketPath().c_str(), 0777);
    std::atomic<bool> called{false};
    server->start([&](const InstanceRecord&) { return called = true; });
    test::childSay("listening");
    test::waitForFile(args.at(2));
    return called ? 4 : 0;
}

// Collects what a server's handler saw.
struct Received {
    std::mutex mutex;
    std::vector<InstanceRecord> records;
    bool answer = true;

    InstanceRecordHandler handler() {
        return [this](const InstanceRecord& record) {
            std::lock_guard lock(mutex);
            records.push_back(record);
            return answer;
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return records.size();
    }
};

std::unique_ptr<InstanceChannelServer> listenOrFail(const std::filesystem::path& folder,
                                                    std::string_view name = kChannel) {
    std::error_code error;
    auto server = InstanceChannelServer::listenIn(folder, name, error);
    EXPECT_TRUE(server) << error.message();
    return server;
}

UniqueFd connectRaw(const std::filesystem::path& socketPath) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fd.reset();
    }
    return fd;
}

std::vector<std::uint8_t> frame(std::uint64_t tag, std::uint32_t declaredLength, std::string_view payload) {
    std::vector<std::uint8_t> bytes{'M', 'V', 'I', 'R'};
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(declaredLength >> (8 * i)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Reads the server's answer: the byte, or -1 when it closed without one.
int readAnswer(int fd) {
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::uint8_t answer = 0;
    return ::recv(fd, &answer, 1, 0) == 1 ? answer : -1;
}

// Drops to another user (args[2] = uid) and sends a well-formed frame on a
// raw connection to the socket args[0]; reports the answer byte or "closed".
MORVI_TEST_CHILD(sendRawFrameAsUser) {
    const auto uid = static_cast<uid_t>(std::stoul(args.at(2)));
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 2;
    auto fd = connectRaw(args.at(0));
    if (!fd) return 3;
    const auto bytes = frame(1, static_cast<std::uint32_t>(args.at(1).size()), args.at(1));
    // The server may drop the connection before the frame is even sent.
    const bool sent = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    const int answer = sent ? readAnswer(fd.get()) : -1;
    test::childSay(answer < 0 ? "closed" : "answer " + std::to_string(answer));
    return 0;
}

TEST(InstanceChannelTest, RecordFromAnotherProcessReachesTheServerAndItsAnswerComesBack) {
    TempDir folder;
    Received received;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    server->start(received.handler());

    const struct {
        bool answer;
        const char* expected;
    } cases[] = {{true, "accepted"}, {false, "refused"}};
    for (const auto& c : cases) {
        {
            std::lock_guard lock(received.mutex);
            received.answer = c.answer;
        }
        auto child = ChildProcess::start("sendInstanceRecord", {folder.path().string(), kChannel, "/home/u/part.mrv",
                                                                std::to_string(kModelPathTag), "5000"});
        EXPECT_EQ(child.readLine(), c.expected);
        EXPECT_EQ(child.wait(), 0);
    }
    server->stop();
    ASSERT_EQ(received.records.size(), 2u);
    for (const auto& record : received.records) {
        EXPECT_EQ(record.tag, kModelPathTag);
        EXPECT_EQ(record.payload, bytesOf("/home/u/part.mrv"));
    }
}

TEST(InstanceChannelTest, SenderTimesOutWhenTheServerNeverAnswers) {
    TempDir folder;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    // Listening but never serviced: the connection waits in the backlog.
    auto child = ChildProcess::start("sendInstanceRecord", {folder.path().string(), kChannel, "x", "1", "200"});
    EXPECT_EQ(child.readLine(), "timedOut");

    // A handler that takes longer than the sender waits also ends in a time-out.
    std::atomic<bool> letGo{false};
    server->start([&](const InstanceRecord&) {
        while (!letGo) std::this_thread::sleep_for(1ms);
        return true;
    });
    InstanceRecord record{7, bytesOf("slow")};
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, record, 150ms), InstanceSendStatus::timedOut);
    letGo = true;
    server->stop();
}

TEST(InstanceChannelTest, SendingWithoutAListenerOrWithTooMuchFails) {
    TempDir folder;
    InstanceRecord record{1, bytesOf("path")};
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, record, 1s), InstanceSendStatus::noServer);

    Received received;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    server->start(received.handler());
    record.payload.assign(kMaxInstanceRecordBytes + 1, 'a');
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, record, 1s), InstanceSendStatus::tooLarge);
    record.payload.assign(kMaxInstanceRecordBytes, 'a');
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, record, 5s), InstanceSendStatus::accepted);
    record.payload.clear();
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, record, 5s), InstanceSendStatus::accepted);
    server->stop();
    ASSERT_EQ(received.records.size(), 2u);
    EXPECT_EQ(received.records[0].payload.size(), kMaxInstanceRecordBytes);
    EXPECT_TRUE(received.records[1].payload.empty());

    // Channel names are escaped like mutex names; an empty one is refused.
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), "", record, 1s), InstanceSendStatus::failed);
}

TEST(InstanceChannelTest, SecondListenerIsRefusedAndStaleSocketReplaced) {
    TempDir folder;
    auto first = listenOrFail(folder.path());
    ASSERT_TRUE(first);
    std::error_code error;
    EXPECT_FALSE(InstanceChannelServer::listenIn(folder.path(), kChannel, error));
    EXPECT_EQ(error, std::errc::address_in_use);
    const auto socketPath = first->socketPath();
    EXPECT_EQ(socketPath.parent_path(), folder.path());
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the server removes its socket";

    {
        // A socket file whose owner died without removing it.
        UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(socketPath));
    Received received;
    auto second = listenOrFail(folder.path());
    ASSERT_TRUE(second);
    second->start(received.handler());
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, {3, bytesOf("again")}, 5s), InstanceSendStatus::accepted);

    // A non-socket in the way is not removed.
    test::writeWholeFile(folder / "channel-blocked.sock", "data");
    EXPECT_FALSE(InstanceChannelServer::listenIn(folder.path(), "blocked", error));
    EXPECT_EQ(error, std::errc::address_in_use);
    EXPECT_EQ(test::readWholeFile(folder / "channel-blocked.sock"), "data");

    // sun_path holds 107 bytes; a longer folder cannot hold a socket.
    EXPECT_FALSE(InstanceChannelServer::listenIn(folder / std::string(120, 'd'), kChannel, error));
    EXPECT_EQ(error, std::errc::filename_too_long);
}

TEST(InstanceChannelTest, PollOnceServesOneWaitingClientOnTheCallersThread) {
    TempDir folder;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    Received received;
    const auto handler = received.handler();
    EXPECT_FALSE(server->pollOnce(handler)) << "nothing waits, so nothing blocks";

    std::atomic<InstanceSendStatus> status{InstanceSendStatus::failed};
    std::thread client([&] {
        status = sendInstanceRecordIn(folder.path(), kChannel, {kModelPathTag, bytesOf("p")}, 10s);
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool delivered = false;
    while (!delivered && std::chrono::steady_clock::now() < deadline) {
        delivered = server->pollOnce(handler);
        if (!delivered) std::this_thread::sleep_for(1ms);
    }
    client.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(status.load(), InstanceSendStatus::accepted);
    EXPECT_GE(server->pollFd(), 0);
}

TEST(InstanceChannelTest, HostileFramesAreRefusedAndTheServerGoesOn) {
    TempDir folder;
    Received received;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    server->start(received.handler());

    std::vector<std::uint8_t> wrongMagic = frame(1, 1, "a");
    wrongMagic[0] = 'X';
    auto cutHeader = frame(1, 4, "");
    cutHeader.resize(7);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int answer;  // the byte the server sends, or -1 for a close without answer
    } cases[] = {
        {"length above the limit", frame(1, kMaxInstanceRecordBytes + 1, "abc"), 0},
        {"length of 4 GiB - 1", frame(1, 0xFFFFFFFFu, ""), 0},
        {"wrong magic", wrongMagic, -1},
        {"header cut short", cutHeader, -1},
        {"payload cut short", frame(1, 10, "abc"), -1},
        {"nothing at all", {}, -1},
    };
    for (const auto& c : cases) {
        auto fd = connectRaw(server->socketPath());
        ASSERT_TRUE(fd) << c.what;
        ASSERT_EQ(::send(fd.get(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        ::shutdown(fd.get(), SHUT_WR);  // early close of the sending side
        EXPECT_EQ(readAnswer(fd.get()), c.answer) << c.what;
    }
    EXPECT_EQ(received.count(), 0u);

    // A frame that arrives a few bytes at a time is still one record.
    {
        auto fd = connectRaw(server->socketPath());
        const auto bytes = frame(kModelPathTag, 5, "hello");
        for (std::size_t at = 0; at < bytes.size(); at += 3) {
            const auto size = std::min<std::size_t>(3, bytes.size() - at);
            ASSERT_EQ(::send(fd.get(), bytes.data() + at, size, MSG_NOSIGNAL), static_cast<ssize_t>(size));
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(readAnswer(fd.get()), 1);
    }
    ASSERT_EQ(received.count(), 1u);
    EXPECT_EQ(received.records[0].payload, bytesOf("hello"));
    EXPECT_EQ(received.records[0].tag, kModelPathTag);
    server->stop();
}

TEST(InstanceChannelTest, SilentClientIsDroppedAfterTheFrameTimeOut) {
    TempDir folder;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    auto silent = connectRaw(server->socketPath());
    ASSERT_TRUE(silent);
    Received received;
    EXPECT_FALSE(server->pollOnce(received.handler(), 100ms));
    EXPECT_EQ(readAnswer(silent.get()), -1);

    // A handler that throws refuses the record without ending the server.
    server->start([](const InstanceRecord&) -> bool { throw std::runtime_error("boom"); });
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, {1, bytesOf("x")}, 5s), InstanceSendStatus::refused);
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), kChannel, {1, bytesOf("y")}, 5s), InstanceSendStatus::refused);
}

TEST(InstanceChannelTest, PeersOfAnotherUserAreRefusedOnBothSides) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    constexpr const char* kNobody = "65534";
    TempDir folder;
    ::chmod(folder.path().c_str(), 0777);  // lets the other user reach the socket at all

    Received received;
    auto server = listenOrFail(folder.path());
    ASSERT_TRUE(server);
    ::chmod(server->socketPath().c_str(), 0777);
    server->start(received.handler());
    auto client = ChildProcess::start("sendRawFrameAsUser", {server->socketPath().string(), "intruder", kNobody});
    EXPECT_EQ(client.readLine(), "closed");
    EXPECT_EQ(client.wait(), 0);
    server->stop();
    EXPECT_EQ(received.count(), 0u);

    const auto stop = folder / "stop";
    auto foreignServer =
        ChildProcess::start("serveAsUser", {folder.path().string(), "foreign", stop.string(), kNobody});
    ASSERT_EQ(foreignServer.readLine(), "listening");
    EXPECT_EQ(sendInstanceRecordIn(folder.path(), "foreign", {1, bytesOf("secret")}, 3s),
              InstanceSendStatus::wrongPeer);
    test::writeWholeFile(stop, "");
    EXPECT_EQ(foreignServer.wait(), 0) << "the foreign server must not have seen the record";
}

}  // namespace
}  // namespace morvi::platform
