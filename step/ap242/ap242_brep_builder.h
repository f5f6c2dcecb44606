#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_diagnostic.h"
#include "step/ap242/ap242_import_result.h"
#include "step/ap242/ap242_instance_id_hash.h"
#include "step/ap242/ap242_semantic_model.h"
#include "topology/brep/brep_builder.h"

namespace morvi::step {
struct Part21Graph;
struct Part21Instance;
struct Part21EntityRecord;
}  // namespace morvi::step

namespace morvi::geometry {
class ParametricCurve;
}

namespace morvi::application {

// The checked parameters of one B-spline curve of the file: control points
// in millimetres and placed, knots as written.
struct Ap242BSplineCurveData {
    std::uint32_t degree = 1;
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
    std::vector<double> weights;  // empty for a non-rational curve
    bool closed = false;
};

// What the loops of one face leave for the face reader.
struct Ap242FaceScratch {
    bool collectLoopPolylines = false;
    std::vector<std::vector<geometry::Point3>> loopPolylines;
    std::array<double, 3> circleLoopAxis{};
    bool hasCircleLoopAxis = false;
    std::vector<geometry::Point3> boundarySamples;
    bool sawSplineEdge = false;
    struct EdgeUse {
        geometry::Point3 midpoint;
        geometry::Point3 domainStart;
        std::uint32_t count = 0;
    };
    std::map<topology::EdgeId, EdgeUse> edgeUseCounts;
};

// How a p-curve's coordinates on one kernel surface turn from the file's
// units into the kernel's: u and v are multiplied by these (lengths by the
// length factor, angles by the angle factor, spline parameters by 1; a
// cone's v also divided by the cosine of its semi-angle, since the kernel
// measures it along the slant line); a surface of revolution then exchanges
// them (`pcurveOnSurface`).
struct Ap242PCurveScale {
    double u = 1.0;
    double v = 1.0;
};

// What a solid-model item holds, as the driver folds it over the items.
struct Ap242SolidModelFacts {
    bool hasVoids = false;
    bool isSurfaceModel = false;
    bool advanced = false;
};

// The shortest counter-clockwise interval holding every angle (radians in
// [0, 2pi)); a full turn from the one angle left after near-duplicates are
// dropped; none for no angles.
[[nodiscard]] std::optional<geometry::ParameterDomain> coveringAngularDomain(std::vector<double> angles);

// The working context of one AP242 B-rep construction. Its constructor
// indexes every point (millimetres, placed), direction (rotated) and axis
// placement of the file once; the readers take geometry only from these
// indexes, so every value passes the unit conversion and the placement
// exactly once. Readers report by appending a diagnostic and returning none.
class Ap242BrepBuilder {
public:
    // Throws std::runtime_error "AP242 topology construction was cancelled"
    // when the predicate asks to stop during the sweeps, and the geometry
    // errors of a non-finite point or a degenerate direction or placement.
    Ap242BrepBuilder(const step::Part21Graph& graph, Ap242SemanticModel semantic, std::uint64_t idNamespace,
                     const topology::BrepValidationPolicy& policy, const topology::BrepLimits& limits,
                     std::function<bool()> cancel);

    void addDiagnostic(Ap242DiagnosticCode code, std::string message, const step::Part21Instance* instance);
    // Ends the import: one more diagnostic, then every one collected so far.
    Ap242ImportResult fail(Ap242DiagnosticCode code, std::string message, const step::Part21Instance* instance);
    Ap242ImportResult takeFailure();

    // The instances of the record's last aggregate parameter; none when it
    // has no aggregate or an element is no resolvable reference.
    [[nodiscard]] std::optional<std::vector<const step::Part21Instance*>> referenceList(
        const step::Part21EntityRecord& record) const;
    [[nodiscard]] const step::Part21Instance* lastReference(const step::Part21EntityRecord& record) const;
    [[nodiscard]] std::optional<geometry::Point3> findVertexPoint(const topology::VertexId& vertex) const;

    // Curves of edges: circles and ellipses bounded by the edge's ends,
    // trimmed lines and conics, B-spline curves.
    std::optional<topology::CurveId> readConicOrTrimmedCurve(const step::Part21Instance& curve,
                                                             const geometry::Point3& start, const geometry::Point3& end,
                                                             bool sameSense);
    std::optional<Ap242BSplineCurveData> readBSplineCurveData(const step::Part21Instance& curve);
    std::optional<topology::CurveId> readBSplineCurve(const step::Part21Instance& curve);

    // Surfaces of faces.
    std::optional<topology::SurfaceId> readBSplineSurface(const step::Part21Instance& surface);
    std::optional<topology::SurfaceId> readRevolutionSurface(const step::Part21Instance& surface);

    // Faces, bounds, loops, edges and vertices; each entity built once per
    // STEP instance.
    std::optional<topology::FaceId> readFace(const step::Part21Instance& face, bool advanced);
    // `outerWithoutRecord`: the face names no FACE_OUTER_BOUND and this is
    // its first bound, which then bounds it from outside.
    std::optional<topology::FaceBoundId> readFaceBound(const step::Part21Instance& bound, bool advanced,
                                                       bool outerWithoutRecord = false);
    std::optional<topology::LoopId> readEdgeLoop(const step::Part21Instance& loop);
    std::optional<topology::LoopId> readPolyLoop(const step::Part21Instance& loop);
    std::optional<std::pair<topology::EdgeId, bool>> readPolyEdge(const step::Part21Instance& start,
                                                                  const step::Part21Instance& end);
    std::optional<topology::EdgeId> readEdgeCurve(const step::Part21Instance& edge);
    std::optional<topology::VertexId> readVertex(const step::Part21Instance& vertex);
    topology::VertexId vertexForPoint(std::uint64_t pointId, const geometry::Point3& point);
    void recordEdgeMidpoint(const topology::EdgeId& edge, const topology::CurveId& curve);

    // Queues the edge's p-curves while the items are read; reads them once
    // `deferredPhase` is set. False after a reported or limit failure.
    bool readPCurves(const step::Part21Instance& geometry, const topology::EdgeId& edge);
    // Adds the p-curves read so far, each seam's two in the order its loop
    // uses them (`seamPCurvesToExchange`); the surface curve whose p-curve
    // the builder refused, or null.
    const step::Part21Instance* addPendingPCurves();
    // The (edge, surface) groups of `pendingPCurves` whose two p-curves the
    // file lists in the opposite order to the loop's two uses of the seam.
    [[nodiscard]] std::set<std::pair<topology::EdgeId, topology::SurfaceId>> seamPCurvesToExchange() const;
    // The parameter domain of the curve built for an EDGE_CURVE edge.
    [[nodiscard]] std::optional<geometry::ParameterDomain> builtCurveDomain(const topology::EdgeId& edge) const;
    // The p-curve in the kernel surface's own parameters.
    [[nodiscard]] geometry::ParametricCurve pcurveOnSurface(const topology::SurfaceId& surface,
                                                            const geometry::ParametricCurve& curve) const;

    // The driver's part: items, shells, the deferred p-curves, the build,
    // validation, consolidation and the profile.
    void build(Ap242ImportResult& result);
    std::optional<Ap242ImportResult> readSolidModel(const step::Part21Instance* item, Ap242SolidModelFacts& facts);
    std::optional<topology::ShellId> readShell(const step::Part21Instance& shell, std::uint32_t isVoid,
                                               std::uint32_t orientation, const step::Part21Instance& tag,
                                               bool surfaceModel);

    const step::Part21Graph& graph;
    Ap242SemanticModel semantic;
    topology::BrepBuilder builder;
    topology::BrepValidationPolicy policy;
    std::function<bool()> cancel;
    std::uint64_t instanceCounter = 0;
    geometry::Transform3 placement = geometry::Transform3::identity();
    double lengthFactor = 1.0;  // millimetres per file length unit
    double angleFactor = 1.0;   // radians per file plane-angle unit

    Ap242InstanceMap<geometry::Point3> pointIndex;
    Ap242InstanceMap<geometry::Direction3> directionIndex;
    Ap242InstanceMap<geometry::AxisPlacement3> placementIndex;

    // Filled by the topology readers.
    Ap242InstanceMap<topology::VertexId> vertexCache;
    std::map<topology::VertexId, geometry::Point3> vertexPoints;
    Ap242InstanceMap<const step::Part21Instance*> faceInstances;  // keyed by the face identity's value word
    Ap242FaceScratch faceScratch;
    Ap242InstanceMap<topology::EdgeId> edgeCache;
    Ap242InstanceMap<topology::SurfaceId> surfaceCache;
    std::set<topology::SurfaceId> revolutionSet;  // surfaces whose p-curves swap their coordinates
    std::map<topology::SurfaceId, Ap242PCurveScale> pcurveScales;
    bool deferredPhase = false;
    struct DeferredPCurve {
        const step::Part21Instance* surfaceCurve;
        topology::EdgeId edge;
    };
    std::vector<DeferredPCurve> deferredPCurves;
    // Read p-curves waiting to be added: the kernel gives an edge's k-th
    // p-curve on a surface to the loop's k-th use of that edge, so a seam's
    // two wait until every p-curve around them is known.
    struct PendingPCurve {
        topology::EdgeId edge;
        topology::SurfaceId surface;
        geometry::ParametricCurve curve;
        std::optional<topology::StepInstanceId> tag;
        const step::Part21Instance* surfaceCurve;
    };
    std::vector<PendingPCurve> pendingPCurves;
    struct PolyEdge {
        topology::EdgeId edge;
        std::uint64_t startCorner;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, PolyEdge> polyEdges;
    std::map<topology::EdgeId, geometry::Point3> edgeMidpoints;
    // Where each EDGE_CURVE edge and its curve sit in the builder's tables
    // (keyed by the edge identity's value word), so that loops find them
    // without scanning tables that are not indexed while they grow.
    struct BuiltEdge {
        std::size_t edge;
        std::size_t curve;
    };
    Ap242InstanceMap<BuiltEdge> builtEdges;

    std::vector<Ap242Diagnostic> diagnostics;
    // Whether the item being read is an advanced B-rep (edge loops) or a
    // faceted one (poly loops); its faces are read accordingly.
    bool currentItemAdvanced = true;

private:
    void pollSweepCancellation();
    // Throws "AP242 topology construction was cancelled" when asked to stop.
    void pollConstructionCancellation() const;
    void indexPointsAndDirections();
    void indexPlacements();
};

}  // namespace morvi::application
