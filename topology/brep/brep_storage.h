#pragma once

// The eleven entity tables of a B-rep. The geometry tables hold curves,
// surfaces and p-curves by value, but this header only names those types:
// code that reads geometry includes topology/brep/brep_entities.h (or the
// geometry headers it uses), and the rest stays free of every curve and
// surface kind. The special members are defined out of line for the same
// reason.

#include <cstdint>
#include <vector>

#include "topology/brep/brep_records.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

struct PCurve;

// The tables in kind order; a record's position is its creation order.
struct BrepStorage {
    BrepStorage();
    BrepStorage(const BrepStorage& other);
    BrepStorage(BrepStorage&& other) noexcept;
    BrepStorage& operator=(const BrepStorage& other);
    BrepStorage& operator=(BrepStorage&& other) noexcept;
    ~BrepStorage();

    std::vector<geometry::AnalyticCurve> curves;
    std::vector<geometry::AnalyticSurface> surfaces;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<EdgeUse> edgeUses;
    std::vector<PCurve> pCurves;
    std::vector<Loop> loops;
    std::vector<FaceBound> faceBounds;
    std::vector<Face> faces;
    std::vector<Shell> shells;
    std::vector<Body> bodies;
};

// The identity references of every record, as the builder's reference
// budget counts them.
[[nodiscard]] std::uint64_t referenceCount(const BrepStorage& storage) noexcept;

}  // namespace morvi::topology
