#pragma once
// The hand-over channel between a starting instance and the one that already
// runs: a Unix-domain stream socket in the kernel object folder. A client
// sends one record (a 64-bit tag and up to kMaxInstanceRecordBytes of payload)
// and waits for a one-byte answer, accepted or refused. Both ends check that
// the peer runs as the same user.
//
// Frame from client to server, little-endian:
//   magic "MVIR" (4 bytes), tag (8 bytes), payload length (4 bytes), payload.
// Answer from server to client: one byte, 1 accepted, 0 refused.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morvi::platform {

inline constexpr std::size_t kMaxInstanceRecordBytes = 65536;

struct InstanceRecord {
    std::uint64_t tag = 0;
    std::vector<std::uint8_t> payload;
};

// Decides about one record; true accepts it. Runs on whichever thread services
// the server (its own thread after start(), the caller's in pollOnce()). A
// handler on the server's thread may hand the record to another thread and
// wait for its answer, but never to the thread that will call stop(): stop()
// waits for the handler to return. The sender gives up after its own time-out.
using InstanceRecordHandler = std::function<bool(const InstanceRecord&)>;

// The socket file of the channel called `name` inside `folder`.
std::filesystem::path instanceChannelSocketPath(const std::filesystem::path& folder, std::string_view name);

class InstanceChannelServer {
public:
    // Listens on the channel `name` in the kernel object folder. A stale socket
    // left by a crashed instance is replaced; a socket that still has a live
    // listener gives address_in_use. Returns null and sets `error` on failure.
    static std::unique_ptr<InstanceChannelServer> listen(std::string_view name, std::error_code& error);
    static std::unique_ptr<InstanceChannelServer> listenIn(const std::filesystem::path& folder, std::string_view name,
                                                           std::error_code& error);
    // Stops the service thread, closes the socket and removes its file.
    ~InstanceChannelServer();
    InstanceChannelServer(const InstanceChannelServer&) = delete;
    InstanceChannelServer& operator=(const InstanceChannelServer&) = delete;

    const std::filesystem::path& socketPath() const { return socketPath_; }
    // The listening descriptor, readable when a client waits; for a message loop
    // that polls it and then calls pollOnce().
    int pollFd() const { return listenFd_; }

    // Serves at most one waiting client without waiting for a new one: reads its
    // frame (giving it at most `frameTimeout` to send the rest), calls the
    // handler for a well-formed record from a peer of this user and answers.
    // True when a record reached the handler.
    bool pollOnce(const InstanceRecordHandler& handler,
                  std::chrono::milliseconds frameTimeout = std::chrono::milliseconds(2000));

    // Serves clients on a background thread until stop() or destruction.
    void start(InstanceRecordHandler handler);
    void stop();

private:
    InstanceChannelServer();
    void serveLoop();

    std::filesystem::path socketPath_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    // Identity of the socket file this server bound, so that it removes only
    // its own file.
    std::uint64_t socketDevice_ = 0;
    std::uint64_t socketInode_ = 0;
    InstanceRecordHandler handler_;
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

enum class InstanceSendStatus {
    accepted,   // the server answered 1
    refused,    // the server answered 0, or closed without an answer
    noServer,   // nobody listens on the channel
    timedOut,   // no answer within the time-out
    wrongPeer,  // the listener runs as another user
    tooLarge,   // the payload exceeds kMaxInstanceRecordBytes
    failed,     // any other error
};

// Sends one record on the channel `name` and waits for the answer; the whole
// exchange, connecting included, ends within `timeout`.
InstanceSendStatus sendInstanceRecord(std::string_view name, const InstanceRecord& record,
                                      std::chrono::milliseconds timeout);
InstanceSendStatus sendInstanceRecordIn(const std::filesystem::path& folder, std::string_view name,
                                        const InstanceRecord& record, std::chrono::milliseconds timeout);

}  // namespace morvi::platform
