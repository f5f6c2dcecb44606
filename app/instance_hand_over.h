#pragma once
// The single-instance hand-over between processes. The running instance
// listens on the instance channel once its main window exists and turns each
// record into what the main window understands: a model path becomes a real
// WM_COPYDATA sent to the window (its 1 or 0 is the answer), an activation
// request restores the window and brings it to the front. A second instance
// uses the sending half.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32_base/types.h"

namespace morvi::platform {
class InstanceChannelServer;
}

namespace morvi::application {

// Record tag of the request to restore and activate the main window.
inline constexpr std::uint64_t kActivateInstanceTag = 0x4D564143;

class MainWindowChannel {
public:
    // Listens for the window; empty when the channel cannot be opened (another
    // instance's live channel, or an unusable kernel object folder).
    static std::unique_ptr<MainWindowChannel> open(win32::HWND mainWindow, std::string_view channelName);
    // Stops listening and waits for a record being delivered.
    ~MainWindowChannel();
    MainWindowChannel(const MainWindowChannel&) = delete;
    MainWindowChannel& operator=(const MainWindowChannel&) = delete;

private:
    explicit MainWindowChannel(std::unique_ptr<platform::InstanceChannelServer> server);
    std::unique_ptr<platform::InstanceChannelServer> server_;
};

struct HandOverOutcome {
    // A running instance's main window answered on the channel.
    bool windowFound = false;
    // The model path was handed over and accepted.
    bool modelAccepted = false;
};

// The second instance's part: hands the model path over (when there is one),
// then asks the running instance to restore and activate its window.
HandOverOutcome handOverToRunningInstance(std::string_view channelName,
                                          const std::optional<std::filesystem::path>& modelPath);

}  // namespace morvi::application
