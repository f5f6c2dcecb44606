#include "platform/user_key_store.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/errno_error.h"
#include "platform/folders.h"
#include "platform/kernel_object_folder.h"
#include "platform/unique_fd.h"

namespace morvi::platform {
namespace {

constexpr std::string_view kHeader = "# MorviCAD user keys";
constexpr const char* kFileName = "user-environment";
// A key store is a handful of short lines; anything this large is not one.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::uint64_t kLockTimeoutMs = 10000;

// One line of the file: an entry, or a line kept as it is (the header, a
// comment, or a line this version cannot read).
struct Line {
    bool isEntry = false;
    std::string name;
    SecretValue value;
    std::string raw;
};

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            default:
                return false;
        }
    }
    return true;
}

Line parseLine(std::string_view text) {
    Line line;
    line.raw = std::string(text);
    if (text.empty() || text.front() == '#') return line;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    std::string name;
    std::string value;
    if (!unescape(text.substr(0, equals), name) || !isValidEnvironmentName(name)) return line;
    if (!unescape(text.substr(equals + 1), value) || value.find('\0') != std::string::npos) {
        ::explicit_bzero(value.data(), value.size());
        return line;
    }
    line.isEntry = true;
    line.name = std::move(name);
    line.value = SecretValue(std::move(value));
    ::explicit_bzero(line.raw.data(), line.raw.capacity());
    line.raw.clear();
    return line;
}

std::vector<Line> parseFile(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto length = end == std::string_view::npos ? text.size() : end;
        lines.push_back(parseLine(text.substr(0, length)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string serialize(const std::vector<Line>& lines) {
    std::string text(kHeader);
    text.push_back('\n');
    for (const auto& line : lines) {
        if (!line.isEntry) {
            if (line.raw == kHeader) continue;
            text += line.raw;
        } else {
            text += escape(line.name);
            text.push_back('=');
            text += escape(line.value.reveal());
        }
        text.push_back('\n');
    }
    return text;
}

// The file's text, or empty when it does not exist.
std::error_code readFileText(const std::filesystem::path& file, SecretValue& out) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return errno == ENOENT ? std::error_code{} : errnoError();
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return errnoError();
    if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > kMaxFileBytes) {
        return std::make_error_code(std::errc::file_too_large);
    }
    std::string text;
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const auto error = errnoError();
            ::explicit_bzero(text.data(), text.size());
            return error;
        }
        if (got == 0) break;  // shrank meanwhile
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    out = SecretValue(std::move(text));
    return {};
}

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Serialises read-modify-write cycles of all processes on one store file.
class StoreFileLock {
public:
    explicit StoreFileLock(const std::filesystem::path& file) {
        auto lockPath = file;
        lockPath += ".lock";
        fd_.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_) {
            error_ = errnoError();
            return;
        }
        const auto deadline = tickCount64() + kLockTimeoutMs;
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = errnoError();
                return;
            }
            if (tickCount64() >= deadline) {
                error_ = std::make_error_code(std::errc::timed_out);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::error_code error() const { return error_; }

private:
    UniqueFd fd_;  // closing it releases the lock
    std::error_code error_;
};

std::error_code ensureStoreFolder(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return error;
    error = ensurePrivateFolder(folder);
    if (error != std::errc::permission_denied) return error;
    // A folder of this user that a loose umask left group- or world-writable is
    // tightened rather than refused; a folder of another user stays refused.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return error;
    if (::chmod(folder.c_str(), 0700) != 0) return errnoError();
    return ensurePrivateFolder(folder);
}

}  // namespace

UserKeyStore::UserKeyStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path UserKeyStore::defaultFile() {
    const auto folder = configFolder();
    if (folder.empty()) return {};
    return folder / kFileName;
}

std::vector<std::pair<std::string, SecretValue>> UserKeyStore::readAll(std::error_code& error) const {
    std::vector<std::pair<std::string, SecretValue>> entries;
    SecretValue text;
    {
        std::lock_guard lock(storeMutex());
        error = readFileText(file_, text);
    }
    if (error) return entries;
    for (auto& line : parseFile(text.reveal())) {
        if (line.isEntry) entries.emplace_back(std::move(line.name), std::move(line.value));
    }
    return entries;
}

std::optional<SecretValue> UserKeyStore::read(std::string_view name, std::error_code& error) const {
    std::optional<SecretValue> found;
    if (!isValidEnvironmentName(name)) {
        error.clear();
        return found;
    }
    // A name written twice by hand: the later line wins, as in a shell script.
    for (auto& [entryName, value] : readAll(error)) {
        if (entryName == name) found = std::move(value);
    }
    return found;
}

std::error_code UserKeyStore::write(std::string_view name, std::string_view value) { return update(name, &value); }

std::error_code UserKeyStore::remove(std::string_view name) { return update(name, nullptr); }

std::error_code UserKeyStore::update(std::string_view name, const std::string_view* value) {
    if (!isValidEnvironmentName(name) || (value != nullptr && value->find('\0') != std::string_view::npos)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (file_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    std::lock_guard lock(storeMutex());
    if (value == nullptr) {
        struct stat status {};
        if (::lstat(file_.c_str(), &status) != 0 && errno == ENOENT) return {};
    } else if (auto error = ensureStoreFolder(file_)) {
        return error;
    }
    StoreFileLock fileLock(file_);
    if (fileLock.error()) return fileLock.error();

    SecretValue text;
    if (auto error = readFileText(file_, text)) return error;
    auto lines = parseFile(text.reveal());
    const auto before = lines.size();
    std::erase_if(lines, [&](const Line& line) { return line.isEntry && line.name == name; });
    if (value == nullptr && lines.size() == before) return {};
    if (value != nullptr) {
        Line entry;
        entry.isEntry = true;
        entry.name = std::string(name);
        entry.value = SecretValue(std::string(*value));
        lines.push_back(std::move(entry));
    }
    const SecretValue newText(serialize(lines));
    return writeFileAtomically(file_, newText.reveal(), {.mode = 0600, .replaceExisting = true});
}

std::error_code applyUserKeysToEnvironment(const UserKeyStore& store) {
    // A temporary that a killed writer left holds a full copy of the keys,
    // possibly ones the user has removed since; they go at start.
    if (!store.file().empty()) removeStaleTemporaries(store.file());
    std::error_code error;
    for (const auto& [name, value] : store.readAll(error)) {
        setEnvironmentValueIfAbsent(name, value.reveal());
    }
    return error;
}

}  // namespace morvi::platform
