#include "topology/brep/brep_storage.h"

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_pcurve.h"

namespace morvi::topology {

BrepStorage::BrepStorage() = default;
BrepStorage::BrepStorage(const BrepStorage& other) = default;
BrepStorage::BrepStorage(BrepStorage&& other) noexcept = default;
BrepStorage& BrepStorage::operator=(const BrepStorage& other) = default;
BrepStorage& BrepStorage::operator=(BrepStorage&& other) noexcept = default;
BrepStorage::~BrepStorage() = default;

std::uint64_t referenceCount(const Edge&) noexcept { return 3; }
std::uint64_t referenceCount(const EdgeUse&) noexcept { return 1; }
std::uint64_t referenceCount(const PCurve&) noexcept { return 2; }
std::uint64_t referenceCount(const Loop& loop) noexcept { return loop.edgeUses.size(); }
std::uint64_t referenceCount(const FaceBound&) noexcept { return 1; }
std::uint64_t referenceCount(const Face& face) noexcept { return face.bounds.size() + 1; }
std::uint64_t referenceCount(const Shell& shell) noexcept { return shell.faces.size(); }
std::uint64_t referenceCount(const Body& body) noexcept { return body.shells.size(); }

std::uint64_t referenceCount(const BrepStorage& storage) noexcept {
    std::uint64_t total = 0;
    auto addAll = [&total](const auto& table) {
        for (const auto& record : table) total += referenceCount(record);
    };
    addAll(storage.edges);
    addAll(storage.edgeUses);
    addAll(storage.pCurves);
    addAll(storage.loops);
    addAll(storage.faceBounds);
    addAll(storage.faces);
    addAll(storage.shells);
    addAll(storage.bodies);
    return total;
}

}  // namespace morvi::topology
