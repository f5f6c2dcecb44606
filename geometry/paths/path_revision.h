#pragma once

#include <cstdint>

#include "geometry/kernel/kernel_context.h"

namespace morvi::geometry {

// The thread's geometry revision, 0 when none is in force.
inline std::uint32_t pathGeometryRevision() {
  const topology::KernelContext& context = topology::kernelContext();
  return context.revisionActive ? context.revision : 0;
}

}  // namespace morvi::geometry
