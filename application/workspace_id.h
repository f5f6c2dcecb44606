#pragma once

#include "geometry/ids/stable_id.h"

namespace morvi::application {

// Workspaces are an application concept, so their identity tag lives here
// rather than beside the kernel's tags.
struct WorkspaceIdTag {};
using WorkspaceId = geometry::StableId<WorkspaceIdTag>;

}  // namespace morvi::application
