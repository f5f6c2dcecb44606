#include "app/instance_hand_over.h"

#include "platform/instance_channel.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window_messages.h"
#include "runtime/command_line/model_hand_over.h"

namespace morvi::application {
namespace {

using namespace win32;

bool deliverRecord(HWND window, const platform::InstanceRecord& record) {
    if (record.tag == kModelHandOverTag) {
        COPYDATASTRUCT copyData;
        copyData.dwData = static_cast<ULONG_PTR>(record.tag);
        copyData.cbData = static_cast<DWORD>(record.payload.size());
        copyData.lpData = const_cast<std::uint8_t*>(record.payload.data());
        DWORD_PTR answer = 0;
        const LRESULT sent =
            SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData), SMTO_ABORTIFHUNG,
                                static_cast<UINT>(kHandOverTimeout.count()), &answer);
        return sent != 0 && answer == 1;
    }
    if (record.tag == kActivateInstanceTag && record.payload.empty()) {
        if (!PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0)) return false;
        SetForegroundWindow(window);
        return true;
    }
    return false;
}

}  // namespace

MainWindowChannel::MainWindowChannel(std::unique_ptr<platform::InstanceChannelServer> server)
    : server_(std::move(server)) {}

MainWindowChannel::~MainWindowChannel() = default;

std::unique_ptr<MainWindowChannel> MainWindowChannel::open(HWND mainWindow, std::string_view channelName) {
    std::error_code error;
    auto server = platform::InstanceChannelServer::listen(channelName, error);
    if (!server) return nullptr;
    // Records arrive on the server's thread; the window is reached only through
    // cross-thread sends and posts, which its own thread serves while it pumps.
    server->start([mainWindow](const platform::InstanceRecord& record) { return deliverRecord(mainWindow, record); });
    return std::unique_ptr<MainWindowChannel>(new MainWindowChannel(std::move(server)));
}

HandOverOutcome handOverToRunningInstance(std::string_view channelName,
                                          const std::optional<std::filesystem::path>& modelPath) {
    HandOverOutcome outcome;
    if (modelPath) {
        // A path that cannot travel in a record is refused like one the window
        // refuses.
        if (auto payload = encodeHandOverPayload(*modelPath)) {
            const auto status =
                platform::sendInstanceRecord(channelName, {kModelHandOverTag, std::move(*payload)}, kHandOverTimeout);
            if (status == platform::InstanceSendStatus::noServer) return outcome;
            outcome.windowFound = true;
            outcome.modelAccepted = status == platform::InstanceSendStatus::accepted;
        }
    }
    const auto status = platform::sendInstanceRecord(channelName, {kActivateInstanceTag, {}}, kHandOverTimeout);
    if (status != platform::InstanceSendStatus::noServer) outcome.windowFound = true;
    return outcome;
}

}  // namespace morvi::application
