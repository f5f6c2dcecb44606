#include "display/tessellation/tessellation_guards.h"

#include <algorithm>
#include <stdexcept>

#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::display {

void throwIfCancelled(const CancelCallback& cancel) {
    if (cancel && cancel()) throw std::runtime_error("Display tessellation was cancelled");
}

void requireCapacity(std::uint64_t count, std::uint64_t added, std::uint64_t limit, const char* message) {
    if (limit < count || limit - count < added) throw std::length_error(message);
}

void appendMeshVertex(DisplayMesh& mesh, const geometry::Point3& position, const geometry::Vector3& normal) {
    if (!mesh.boundsMin) {
        mesh.boundsMin = position;
        mesh.boundsMax = position;
    } else {
        const geometry::Point3& low = *mesh.boundsMin;
        const geometry::Point3& high = *mesh.boundsMax;
        mesh.boundsMin = geometry::Point3(std::min(low.x(), position.x()), std::min(low.y(), position.y()),
                                          std::min(low.z(), position.z()));
        mesh.boundsMax = geometry::Point3(std::max(high.x(), position.x()), std::max(high.y(), position.y()),
                                          std::max(high.z(), position.z()));
    }
    mesh.vertices.push_back({position, normal});
}

}  // namespace morvi::display
