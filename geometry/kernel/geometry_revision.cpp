#include "geometry/kernel/geometry_revision.h"

#include "geometry/kernel/kernel_context.h"

namespace morvi::geometry {

std::uint32_t activeGeometryRevision() noexcept {
    const topology::KernelContext& context = topology::kernelContext();
    return context.revisionActive ? context.revision : 0;
}

std::uint32_t storedGeometryRevision() noexcept { return topology::kernelContext().revision; }

}  // namespace morvi::geometry
