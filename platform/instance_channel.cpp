#include "platform/instance_channel.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/errno_error.h"
#include "platform/kernel_object_folder.h"
#include "platform/unique_fd.h"

namespace morvi::platform {
namespace {

constexpr std::uint8_t kMagic[4] = {'M', 'V', 'I', 'R'};
constexpr std::size_t kHeaderBytes = 16;  // magic, tag, length
constexpr int kListenBacklog = 16;
constexpr std::uint8_t kAccepted = 1;
constexpr std::uint8_t kRefused = 0;

std::uint64_t deadlineAfter(std::chrono::milliseconds timeout) {
    return tickCount64() + static_cast<std::uint64_t>(timeout.count() < 0 ? 0 : timeout.count());
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitReady(int fd, short events, std::uint64_t deadline) {
    for (;;) {
        const auto now = tickCount64();
        if (now >= deadline) return false;
        pollfd entry{fd, events, 0};
        const auto left = deadline - now;
        const int ready = ::poll(&entry, 1, static_cast<int>(left > 60000 ? 60000 : left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

enum class IoResult { done, closed, timedOut, failed };

IoResult readExact(int fd, std::uint8_t* out, std::size_t size, std::uint64_t deadline) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::recv(fd, out + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) return IoResult::closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno == ECONNRESET ? IoResult::closed : IoResult::failed;
        }
        if (!waitReady(fd, POLLIN, deadline)) return IoResult::timedOut;
    }
    return IoResult::done;
}

IoResult writeExact(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t deadline) {
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL: a peer that went away must not kill this process with SIGPIPE.
        const ssize_t put = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (put >= 0) {
            sent += static_cast<std::size_t>(put);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EPIPE || errno == ECONNRESET) return IoResult::closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::failed;
        if (!waitReady(fd, POLLOUT, deadline)) return IoResult::timedOut;
    }
    return IoResult::done;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return size == sizeof credentials && credentials.uid == ::geteuid();
}

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const auto& text = path.native();
    address = {};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void putLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLittleEndian(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

// True when something accepts connections on the socket file.
bool hasLiveListener(const sockaddr_un& address) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe) return false;
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // EAGAIN: a listener whose backlog is full is still alive.
    return errno == EAGAIN;
}

bool serveConnection(int fd, const InstanceRecordHandler& handler, std::chrono::milliseconds frameTimeout) {
    if (!peerIsThisUser(fd)) return false;
    const auto deadline = deadlineAfter(frameTimeout);
    std::uint8_t header[kHeaderBytes];
    if (readExact(fd, header, sizeof header, deadline) != IoResult::done) return false;
    const auto answer = [&](std::uint8_t value) { writeExact(fd, &value, 1, deadline); };
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    InstanceRecord record;
    record.tag = getLittleEndian(header + 4, 8);
    const auto length = getLittleEndian(header + 12, 4);
    if (length > kMaxInstanceRecordBytes) {
        answer(kRefused);
        return false;
    }
    record.payload.resize(static_cast<std::size_t>(length));
    if (readExact(fd, record.payload.data(), record.payload.size(), deadline) != IoResult::done) {
        return false;
    }
    bool accepted = false;
    try {
        accepted = handler && handler(record);
    } catch (...) {
        // A failing receiver refuses the record; it must not end the server.
        accepted = false;
    }
    // The answer may take as long as the handler did; the client has its own
    // time-out, so give the write a short fresh one.
    const std::uint8_t value = accepted ? kAccepted : kRefused;
    writeExact(fd, &value, 1, deadlineAfter(frameTimeout));
    return true;
}

}  // namespace

struct InstanceChannelServer::Worker {
    std::thread thread;
};

InstanceChannelServer::InstanceChannelServer() = default;

std::filesystem::path instanceChannelSocketPath(const std::filesystem::path& folder, std::string_view name) {
    const auto fileName = kernelObjectFileName(name, "channel-", ".sock");
    if (fileName.empty()) return {};
    return folder / fileName;
}

std::unique_ptr<InstanceChannelServer> InstanceChannelServer::listen(std::string_view name, std::error_code& error) {
    const auto folder = kernelObjectFolder(error);
    if (error) return nullptr;
    return listenIn(folder, name, error);
}

std::unique_ptr<InstanceChannelServer> InstanceChannelServer::listenIn(const std::filesystem::path& folder,
                                                                       std::string_view name, std::error_code& error) {
    error.clear();
    const auto path = instanceChannelSocketPath(folder, name);
    sockaddr_un address{};
    if (path.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    if (!socketAddress(path, address)) {
        error = std::make_error_code(std::errc::filename_too_long);
        return nullptr;
    }
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        error = errnoError();
        return nullptr;
    }
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(listener.get(), raw, sizeof address) != 0) {
        if (errno != EADDRINUSE) {
            error = errnoError();
            return nullptr;
        }
        struct stat status {};
        if (hasLiveListener(address) || ::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
            error = std::make_error_code(std::errc::address_in_use);
            return nullptr;
        }
        // Left behind by an instance that ended without cleaning up.
        ::unlink(path.c_str());
        if (::bind(listener.get(), raw, sizeof address) != 0) {
            error = errnoError();
            return nullptr;
        }
    }
    if (::listen(listener.get(), kListenBacklog) != 0) {
        error = errnoError();
        ::unlink(path.c_str());
        return nullptr;
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        error = errnoError();
        ::unlink(path.c_str());
        return nullptr;
    }
    std::unique_ptr<InstanceChannelServer> server(new InstanceChannelServer);
    struct stat bound {};
    if (::lstat(path.c_str(), &bound) == 0) {
        server->socketDevice_ = bound.st_dev;
        server->socketInode_ = bound.st_ino;
    }
    server->socketPath_ = path;
    server->listenFd_ = listener.release();
    server->wakeFd_ = wake.release();
    return server;
}

InstanceChannelServer::~InstanceChannelServer() {
    stop();
    struct stat status {};
    if (::lstat(socketPath_.c_str(), &status) == 0 && status.st_dev == socketDevice_ && status.st_ino == socketInode_) {
        ::unlink(socketPath_.c_str());
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool InstanceChannelServer::pollOnce(const InstanceRecordHandler& handler, std::chrono::milliseconds frameTimeout) {
    for (;;) {
        UniqueFd client(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (client) return serveConnection(client.get(), handler, frameTimeout);
        // A client that gave up before being accepted is not worth reporting.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return false;
    }
}

void InstanceChannelServer::start(InstanceRecordHandler handler) {
    if (worker_) return;
    handler_ = std::move(handler);
    worker_ = std::make_unique<Worker>();
    worker_->thread = std::thread([this] { serveLoop(); });
}

void InstanceChannelServer::stop() {
    if (!worker_) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    if (worker_->thread.joinable()) worker_->thread.join();
    worker_.reset();
    std::uint64_t drained = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &drained, sizeof drained);
}

void InstanceChannelServer::serveLoop() {
    for (;;) {
        pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[1].revents != 0) return;
        if (entries[0].revents & POLLIN) pollOnce(handler_);
    }
}

InstanceSendStatus sendInstanceRecord(std::string_view name, const InstanceRecord& record,
                                      std::chrono::milliseconds timeout) {
    std::error_code error;
    const auto folder = kernelObjectFolder(error);
    if (error) return InstanceSendStatus::failed;
    return sendInstanceRecordIn(folder, name, record, timeout);
}

InstanceSendStatus sendInstanceRecordIn(const std::filesystem::path& folder, std::string_view name,
                                        const InstanceRecord& record, std::chrono::milliseconds timeout) {
    if (record.payload.size() > kMaxInstanceRecordBytes) return InstanceSendStatus::tooLarge;
    sockaddr_un address{};
    if (!socketAddress(instanceChannelSocketPath(folder, name), address)) {
        return InstanceSendStatus::failed;
    }
    const auto deadline = deadlineAfter(timeout);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return InstanceSendStatus::failed;
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (errno == EINTR) continue;
        if (errno == ENOENT || errno == ECONNREFUSED) return InstanceSendStatus::noServer;
        if (errno != EAGAIN) return InstanceSendStatus::failed;
        // The listener's backlog is full: try again until the time-out.
        if (tickCount64() >= deadline) return InstanceSendStatus::timedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!peerIsThisUser(fd.get())) return InstanceSendStatus::wrongPeer;

    std::vector<std::uint8_t> frame(kHeaderBytes + record.payload.size());
    std::memcpy(frame.data(), kMagic, sizeof kMagic);
    putLittleEndian(frame.data() + 4, record.tag, 8);
    putLittleEndian(frame.data() + 12, record.payload.size(), 4);
    if (!record.payload.empty()) {
        std::memcpy(frame.data() + kHeaderBytes, record.payload.data(), record.payload.size());
    }
    switch (writeExact(fd.get(), frame.data(), frame.size(), deadline)) {
        case IoResult::done:
            break;
        case IoResult::closed:
            return InstanceSendStatus::refused;
        case IoResult::timedOut:
            return InstanceSendStatus::timedOut;
        case IoResult::failed:
            return InstanceSendStatus::failed;
    }
    std::uint8_t answer = kRefused;
    switch (readExact(fd.get(), &answer, 1, deadline)) {
        case IoResult::done:
            return answer == kAccepted ? InstanceSendStatus::accepted : InstanceSendStatus::refused;
        case IoResult::closed:
            return InstanceSendStatus::refused;
        case IoResult::timedOut:
            return InstanceSendStatus::timedOut;
        case IoResult::failed:
            return InstanceSendStatus::failed;
    }
    return InstanceSendStatus::failed;
}

}  // namespace morvi::platform
