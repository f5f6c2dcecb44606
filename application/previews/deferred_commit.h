#pragma once

// Moves the rebuild of the later features that a commit needs off the
// user-interface thread: the commit state of the open transaction is
// evaluated on a detached copy in the background and handed to the live
// document, whose commit is then synchronous and cheap.

#include <memory>
#include <string>

namespace morvi::document {
class Document;
}

namespace morvi::application {

class FeaturePreviewScheduler;

class DeferredCommit {
public:
    struct Collected {
        bool adopted = false;   // meaningful only when `finished`
        bool finished = false;  // a rebuild ended and this call collected it
    };

    DeferredCommit();
    // Destroying the scheduler cancels a rebuild still queued or running.
    ~DeferredCommit();
    DeferredCommit(const DeferredCommit&) = delete;
    DeferredCommit& operator=(const DeferredCommit&) = delete;

    // True when a rebuild was started.
    bool start(document::Document& live);
    Collected collect(document::Document& live);

    [[nodiscard]] bool running() const { return running_; }
    // Why the last finished rebuild was not adopted; empty otherwise.
    [[nodiscard]] const std::string& message() const { return message_; }

private:
    std::shared_ptr<FeaturePreviewScheduler> scheduler_;
    bool running_ = false;
    std::string message_;
};

}  // namespace morvi::application
