#pragma once

// Part states of a given number of features (an origin, then sketches of
// four lines, each followed by an Extrude that publishes a box-like body and
// joins the first body), and the services the state difference needs.

#include <cstddef>
#include <memory>

#include "document/state/document_state.h"

namespace morvi::bench {

[[nodiscard]] document::DocumentState makePartState(std::size_t featureCount);

// A part that passes the invariant gate: an origin, then `sketchCount`
// sketches of four joined lines with their relations and a dimension, each
// followed by Extrudes (region Extrudes holding a one-body B-rep) until the
// state has `featureCount` features. The first sketch is marked refreshed,
// as after an edit of it.
[[nodiscard]] document::DocumentState makeCheckedPartState(std::size_t featureCount, std::size_t sketchCount);

// Adds to the installed services the gate's checks of other subsystems,
// answering as a sound state would: every version supported, drawing and
// naming records fine, sketches solved, datum supports at the world frame.
void installBenchGateServices();

// Installs a dependency graph builder that links each feature to its profile
// sketch and the producers of its input bodies, as the refresh services do
// for these kinds, and input and reference services with nothing to report.
void installBenchStateServices();

}  // namespace morvi::bench
