#pragma once
// Interrupt, termination and hang-up signals close the main window the way
// its close button does, so that the run ends through its normal steps and
// the log keeps its exit lines. Before the main window exists (during the
// start-up, a hand-over or an import) a signal logs the exit, drains the log
// and then ends the process as it would have without this.

namespace morvi::application {

// Must be called on the main thread before any other thread starts, so that
// every thread inherits the blocked signals and only the watcher takes them.
void closeMainWindowOnTermination();

}  // namespace morvi::application
