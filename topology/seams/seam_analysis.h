#pragma once

// Periodicity of faces and the seams that close them: which edges are seams,
// which vertices exist only because of seams, which edges cut one rotational
// surface into two faces, and the shared tools that read and re-form such
// faces.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/surface_kind.h"
#include "topology/brep/brep_storage.h"

namespace morvi::geometry {
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

class Brep;

struct SurfacePeriods {
    double uPeriod = 0.0;
    bool uPeriodic = false;
    double vPeriod = 0.0;
    bool vPeriodic = false;
};

// The p-curves of a B-rep by (edge, surface), each list by ascending
// occurrence. Points into the B-rep it was made from.
using PCurveIndex = std::map<std::pair<EdgeId, SurfaceId>, std::vector<const PCurve*>>;

struct SeamAnalysis {
    std::set<EdgeId> seamEdges;
    std::set<VertexId> seamVertices;
    std::set<EdgeId> splitSeamEdges;
};

struct RotationalSurfaceKey {
    geometry::SurfaceKind kind = geometry::SurfaceKind::planar;
    geometry::Point3 origin{0.0, 0.0, 0.0};
    geometry::Direction3 axis{0.0, 0.0, 1.0};
    geometry::Direction3 xDirection{1.0, 0.0, 0.0};
    double firstSize = 0.0;
    double secondSize = 0.0;
    const geometry::ParametricCurve* profile = nullptr;  // inside the surface
    std::pair<double, double> uDomain;
    std::pair<double, double> vDomain;
};

struct TrimOccurrence {
    FaceId face;
    EdgeId edge;
    bool sense = true;
    std::uint32_t role = 0;
    const PCurve* pcurve = nullptr;
    std::size_t loop = 0;
};

struct SeamCycleRecord {
    EdgeId edge;
    bool orientation = true;
    geometry::ParametricCurve curve;
};

struct FaceBandCycles {
    std::vector<std::vector<SeamCycleRecord>> cycles;
    std::vector<double> uTravel;
    std::size_t firstWrap = 0;
    std::size_t secondWrap = 0;
    std::set<VertexId> seamVertices;
};

[[nodiscard]] SeamAnalysis analyseFacePeriodicity(const Brep& brep);
[[nodiscard]] SurfacePeriods surfacePeriods(const geometry::AnalyticSurface& surface);
[[nodiscard]] PCurveIndex indexPCurves(const Brep& brep);
[[nodiscard]] bool pcurvesOnePeriodApart(const geometry::ParametricCurve& first,
                                         const geometry::ParametricCurve& second, const SurfacePeriods& periods);
[[nodiscard]] std::optional<RotationalSurfaceKey> rotationalSurfaceKey(const geometry::AnalyticSurface& surface);
// Throws std::invalid_argument "Geometry coordinates must be finite".
[[nodiscard]] bool sameRotationalSurface(const RotationalSurfaceKey& first, const RotationalSurfaceKey& second);
[[nodiscard]] bool sameProfileCurve(const geometry::ParametricCurve& first, const geometry::ParametricCurve& second);
// One inner vector per face bound, each in the direction its bound runs.
// Throws std::runtime_error "A face bound has no loop" and "A loop has a
// missing edge use".
[[nodiscard]] std::vector<std::vector<TrimOccurrence>> faceTrimOccurrences(const Brep& brep, const Face& face,
                                                                           const PCurveIndex& index);
// Empty when the face is not a band once `seamEdges` are taken out.
[[nodiscard]] std::optional<FaceBandCycles> faceBandCycles(const Brep& brep, const Face& face,
                                                           const std::set<EdgeId>& seamEdges, const PCurveIndex& index);
// The surface turned about its axis so that its parameter origin lies at
// `angle`, under `id`, with angular domain [0, 2 pi] and `vDomain`.
[[nodiscard]] geometry::AnalyticSurface rotatedSurfaceCopy(const geometry::AnalyticSurface& surface, double angle,
                                                           std::pair<double, double> vDomain, SurfaceId id);

}  // namespace morvi::topology
