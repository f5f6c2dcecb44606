#pragma once

// Part states of a given number of features (an origin, then sketches of
// four lines, each followed by an Extrude that publishes a box-like body and
// joins the first body), and the services the state difference needs.

#include <cstddef>
#include <memory>

#include "document/state/document_state.h"

namespace morvi::bench {

[[nodiscard]] document::DocumentState makePartState(std::size_t featureCount);

// Installs a dependency graph builder that links each feature to its profile
// sketch and the producers of its input bodies, as the refresh services do
// for these kinds, and input and reference services with nothing to report.
void installBenchStateServices();

}  // namespace morvi::bench
