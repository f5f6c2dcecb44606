#pragma once

// The freeform Boolean engine's state. One engine object serves one
// evaluation: it is constructed, prepared once (`prepare`), taken through its
// contact stages and later phases in a fixed order, and destroyed. Each phase
// is a member function reading what the earlier ones left in the members
// below; the later phases extend this class with their own members.
//
// Threads: preparation and the contact stages run on the thread that built
// the engine and change members without locks. The later phases read the
// engine from parallel items; only the stop-check state is ever written from
// several threads, and only the constructing thread asks the caller's cancel
// callback.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/trims/trim_context.h"
#include "topology/arrangement/face_arrangement_records.h"
#include "topology/boolean/freeform/boundary_endpoint_records.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/native_body_copy.h"
#include "topology/trims/native_face_trims.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class PlanarSurface;
struct NativeTrimCrossing;
struct NativeTrimOccurrence;
struct PairedIntersectionCurve;
struct SurfaceIntersectionChart;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct BooleanFaceSelection;
struct EvaluationProgress;
struct NativeBooleanFaceRegion;
struct SharedBooleanBudget;
struct SolidClassificationLimits;
struct SurfaceOperationResult;
enum class SheetKeep : std::uint32_t;
}  // namespace morvi::topology

namespace morvi::topology::freeform_detail {

struct NativeCut;
struct PairIntersection;

// One face of the merged body, in merge order; a face index anywhere in the
// engine indexes `Engine::faces`. Moved, never shared.
struct FaceData {
    FaceId face;
    IdentityWords operand;
    // The face's identity in its operand's own body.
    FaceId sourceFace;
    SurfaceId surface;
    // The face runs with its surface.
    bool sameSense = true;
    // The surface normal points out of the material: the face's sense agrees
    // with its shell's orientation.
    bool outwardNormal = true;
    // Resolved and ready; its `sources` are the face's native edge occurrences.
    NativeFaceTrims trims;
    // The parameter rectangle the engine intersects and trims the face in.
    geometry::SurfaceParameterDomain window;
    // The linear tolerance as a distance in (u, v) over `window`.
    double parameterTolerance = 0.0;
    // Cut fragments of the face; empty after preparation.
    std::vector<NativeFaceArrangementFragment> fragments;
};

// A straight curve as origin + direction (scale t + offset); `linear` false
// when the curve has no such form.
struct LinearCurveForm {
    bool linear = false;
    geometry::Point3 origin{0, 0, 0};
    geometry::Vector3 direction{1, 0, 0};
    double scale = 1.0;
    double offset = 0.0;
};

class Engine {
public:
    // A node shared by every edge that passes through one meeting point; the
    // parent links form a union-find forest without path compression.
    struct Junction {
        std::size_t parent = 0;
        geometry::Point3 position;
        // Zero when the junction was made at a curve point.
        VertexId vertex;
        bool anchored = true;
    };

    // A junction placed on an edge at a parameter of the edge's curve.
    struct EdgeEvent {
        double parameter = 0.0;
        std::size_t junction = 0;
    };

    // Edge B's stretch [bLower, bUpper] runs along edge A's [aLower, aUpper]:
    // an A parameter t maps to bLower + scale (t - aLower), or to
    // bUpper - scale (t - aLower) when `reversed`. The margins are the
    // parameter tolerances used on each edge.
    struct SharedEdgeLink {
        EdgeId edgeA;
        EdgeId edgeB;
        double aLower = 0.0;
        double aUpper = 0.0;
        double bLower = 0.0;
        double bUpper = 0.0;
        bool reversed = false;
        double aMargin = 0.0;
        double scale = 1.0;
        double bMargin = 0.0;
    };

    // ---- Contact records.

    // Two coplanar planar faces of different operands that overlap.
    struct PlanarContact {
        // The lower and the higher face index.
        std::size_t faceA = 0;
        std::size_t faceB = 0;
        // The two planes are not exactly one plane.
        bool offset = false;
        // The outward normals point the same way.
        bool sameOrientation = true;
        // Edges of either face lying on an edge of the other: never cut into
        // the partner face.
        std::set<EdgeId> sharedEdges;
    };

    // Two coplanar planar faces whose boundaries lie outside each other.
    struct SeparatedPlanarPair {
        std::size_t faceA = 0;
        std::size_t faceB = 0;
        bool offset = false;
    };

    // Two cylindrical faces of different operands on one cylinder. A point
    // (u, v) of face A is (uScale u + uOffset + 2 pi k, vScale v + vOffset)
    // of face B.
    struct RoundContact {
        std::size_t faceA = 0;
        std::size_t faceB = 0;
        double uScale = 1.0;
        double uOffset = 0.0;
        double vScale = 1.0;
        double vOffset = 0.0;
    };

    // A trim occurrence whose p-curve is an iso-parameter line: its varying
    // coordinate is origin + rate t at p-curve parameter t.
    struct IsoTrim {
        EdgeId edge;
        // The line runs along u (v constant).
        bool alongU = true;
        double level = 0.0;
        double origin = 0.0;
        double rate = 0.0;
        geometry::ParameterDomain range;
    };

    // The iso-line trims of a face and the keys of all its other trims, both
    // in loop order.
    struct IsoTrimSet {
        std::vector<IsoTrim> lines;
        std::vector<std::uint64_t> others;
    };

    // Two faces of different operands on one non-rational B-spline surface.
    // The flags say that a face lies within the other (A within B, B within A).
    struct SplineContact {
        std::size_t faceA = 0;
        std::size_t faceB = 0;
        bool keepA = false;
        bool keepB = false;
    };

    // The signed distances of a face's points from a plane: bounded by
    // [low, high] (status 0), not bounded (1), or an empty trim box (2).
    struct PlaneSideRange {
        std::uint32_t status = 1;
        double low = 0.0;
        double high = 0.0;
    };

    // One piece of a split native edge: its range on the edge's curve, the
    // result edge it becomes, its end junctions, and whether it reuses a
    // linked edge's piece.
    struct EdgePiece {
        double lower = 0.0;
        double upper = 0.0;
        EdgeId edge;
        std::size_t startJunction = 0;
        std::size_t endJunction = 0;
        bool shared = false;
    };

    // Copies the inputs and starts every container empty; the tolerance is
    // the policy's linear tolerance. A zero namespace throws
    // std::invalid_argument "ID namespace must be non-zero".
    Engine(SolidBooleanOperation operation, BrepValidationPolicy policy, SolidUnionLimits limits,
           std::function<bool()> cancel, std::uint64_t idNamespace);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Preparation.

    // Checks the operands, merges them into one conditioned body and builds
    // one FaceData per face. Throws Failure; the exceptions of the geometry
    // value types and of the body copy pass through.
    void prepare(std::span<const SolidUnionOperand> operands);

    // ---- Stop checks.

    // Charges one work unit and answers whether the evaluation must stop. An
    // installed item record takes the charge instead of the engine. Never
    // throws (the cancel callback aside).
    bool stopRequested();
    // stopRequested(), throwing the budget or cancel Failure on a stop.
    void throwIfStopped();
    // The cancel callback the engine hands to every kernel service it calls:
    // each unit of work they report is a stop check of this engine.
    [[nodiscard]] std::function<bool()> stopCallback();
    // After a kernel service that ran on this engine's stop callback and
    // remaining work gave up: throws the budget or cancel Failure when a stop
    // check has said stop or the service spent all the work left, so that
    // its own stop code never hides which of the two it was.
    void throwIfServiceStopped();
    // After a kernel service gave up on a work cap that was all the work
    // left: the budget is spent, on the installed item record or the engine.
    [[noreturn]] void throwWorkSpent();
    // Moves the engine's progress record, when it has one, to `stage` with
    // `total` items and none done.
    void enterProgressStage(std::uint8_t stage, std::size_t total) noexcept;
    // The work left to the installed item record, or to the engine.
    [[nodiscard]] std::uint64_t remainingWork() const noexcept;

    // ---- Shared measures.

    // The distance from a point to the edge's curve (97 samples, then a
    // ternary search around the best one).
    [[nodiscard]] double edgeDistance(const Edge& edge, const geometry::Point3& point) const;
    // The distinct edges of a face's native edge occurrences, in occurrence
    // order, without zero identities and pole connectors.
    [[nodiscard]] std::vector<EdgeId> faceEdges(std::size_t face) const;
    // Whether the face came from the operand that came first in the input.
    [[nodiscard]] bool firstOperandFace(std::size_t face) const;
    // Whether face a's edges come first in the records of a contact with
    // face b: a belongs to the first operand, or, between two later
    // operands, to the earlier one in `operands`. With two operands this is
    // firstOperandFace(a) for every pair of different operands.
    [[nodiscard]] bool leadsContactPair(std::size_t a, std::size_t b) const;

    // ---- Junctions and edge events.

    [[nodiscard]] std::size_t findJunction(std::size_t junction) const;
    std::size_t newJunction(const geometry::Point3& position, bool anchored, VertexId vertex);
    std::size_t vertexJunction(VertexId vertex);
    // Unites two junctions' roots within half the tolerance; a vertex root
    // survives a curve-point root.
    std::size_t joinJunctions(std::size_t a, std::size_t b);
    // The union of the cut network: unites two roots no more than a quarter
    // of the tolerance apart and returns the survivor, a vertex root before
    // an anchored one before any other. Throws Failure
    // "union_junction_error" farther apart and "union_junction_identity"
    // for two roots of different vertices.
    std::size_t mergeJunctions(std::size_t a, std::size_t b);
    // Makes two vertices one junction; the first vertex's root survives.
    std::size_t joinVertices(VertexId a, VertexId b);
    [[nodiscard]] std::optional<std::size_t> eventJunction(EdgeId edge, double t, double tolerance) const;
    void addEdgeEvent(EdgeId edge, double t, std::size_t junction, double tolerance);
    void addEdgeContact(EdgeId a, double ta, double toleranceA, EdgeId b, double tb, double toleranceB);
    // Records every end vertex of one edge that lies on the other, and
    // returns the pairs (parameter on e, parameter on f).
    std::vector<std::pair<double, double>> vertexTouches(EdgeId e, EdgeId f, bool eFirst);
    struct EdgeParameter {
        double parameter = 0.0;
        double tolerance = 0.0;
    };
    [[nodiscard]] std::optional<EdgeParameter> edgeParameterAt(EdgeId edge, const geometry::Point3& point) const;
    [[nodiscard]] double edgeParameterTolerance(const Edge& edge) const;
    [[nodiscard]] double edgeParameterTolerance(EdgeId edge) const;
    // The vertex at the curve's start or end (the edge's sense decides which
    // of its vertices that is).
    [[nodiscard]] VertexId vertexAtCurveStart(const Edge& edge) const;
    [[nodiscard]] VertexId vertexAtCurveEnd(const Edge& edge) const;

    // ---- Shared edge links and edge contacts.

    // Whether two edges lie on one curve over a stretch; records the links.
    bool coincidentEdges(EdgeId first, EdgeId second);
    // Records the stretches where edge `first`, mapped by t2 = x t1 + c +
    // k period, overlaps `second`; joins or places junctions at their ends.
    bool addSharedEdgeLink(EdgeId first, EdgeId second, double x, double c, double period, double firstTolerance,
                           double secondTolerance);
    // Copies the events inside every link onto the linked edge.
    void mirrorSharedEdgeEvents();
    // The edge-contact stage: links and touches of edges of the first
    // operand with edges of the others.
    void prepareEdgeContacts();
    void straightEdgeTouch(EdgeId a, EdgeId b);
    // For each edge of face a that meets face b, its parts free of vertex
    // touches and links.
    std::map<EdgeId, std::vector<std::pair<double, double>>> freeEdgeIntervals(std::size_t a, std::size_t b);
    // Two planar faces overlap beside a link between their edges.
    bool sharedEdgeLinkOverlap(std::size_t a, std::size_t b);

    // ---- Entry and planar contacts.

    // Unions only: planar faces lying flush inside a coplanar face of another
    // operand with the same outward normal are left out of all later work.
    void prepareEntryContacts();
    // Unions of three or more operands: planar faces that meet face to face,
    // edge on edge, are left out.
    void prepareCoincidentPlanarFaces();
    // Coplanar planar faces of different operands that overlap, with the
    // crossings of their boundaries as junctions.
    void preparePlanarContacts();
    // Every loop of planar face a has its first occurrence's midpoint at
    // `location` against planar face b.
    bool containedPlanarContact(std::size_t a, std::size_t b, geometry::TrimLocation location);
    // Some loop of planar face a has that midpoint inside planar face b.
    bool loopInsidePlanarFace(std::size_t a, std::size_t b);
    // The midpoint of some known free interval lies inside the planar face.
    bool knownRangeInside(const std::map<EdgeId, std::vector<std::pair<double, double>>>& known, std::size_t face);
    // Every native edge of face a lies on some edge of face b.
    bool edgesOnPartnerEdges(std::size_t a, std::size_t b);

    // ---- Round contacts.

    // Coincident cylindrical faces of different operands, with the crossings
    // and shared stretches of their trims.
    void prepareRoundContacts();
    // Orders the trims of a round contact that are not iso-lines against the
    // other face's trims; false when that cannot be done.
    bool otherTrimEvents(const RoundContact& contact);
    // A planar face closes off a round contact of the other face with
    // circular edges covering a full turn.
    bool roundContactCoversPair(std::size_t a, std::size_t b);
    // The iso-line trims of a cylindrical face; none when a trim cannot be
    // accepted.
    [[nodiscard]] std::optional<IsoTrimSet> isoTrims(const FaceData& face) const;
    // The same for spline faces: degree-1 two-point splines count as lines
    // and pole connectors are skipped.
    [[nodiscard]] std::optional<IsoTrimSet> splineIsoTrims(const FaceData& face) const;
    // The trim occurrence (or native edge occurrence) with the key; a
    // Failure "union_trim_identity" when the face has none.
    [[nodiscard]] static const geometry::NativeTrimOccurrence& trimOccurrence(const FaceData& face, std::uint64_t key);
    [[nodiscard]] static const NativeTrimOccurrenceSource& nativeEdgeOccurrence(const FaceData& face,
                                                                                std::uint64_t key);

    // ---- Spline contacts.

    // Faces of different operands on one non-rational B-spline surface whose
    // trims overlap.
    void prepareSplineContacts();
    [[nodiscard]] bool sameSplineSurface(std::size_t a, std::size_t b) const;
    // Face a lies within face b.
    bool faceWithin(std::size_t a, std::size_t b);

    // ---- Contact predicates.

    // Whether the piece of the face around the point stays in the result,
    // when a contact decides it.
    std::optional<bool> contactPatchRetained(std::size_t face, const geometry::ParameterPoint2& point);
    // The pair is already accounted for by a planar contact next to it.
    bool redundantContactPair(std::size_t a, std::size_t b);
    // The pair is a separated planar pair, or accounted for by one next to it.
    bool separatedNeighbourPair(std::size_t a, std::size_t b);
    // Edges of one face lie in the plane of the other; records them.
    bool embeddedEdgePair(std::size_t a, std::size_t b);
    // The ranges of `edge` that shared stretches link with edges of `face`,
    // by their low ends.
    [[nodiscard]] std::vector<std::pair<double, double>> stretchRangesOnEdge(std::size_t face, EdgeId edge) const;
    // The intersection curve merely runs along edges the two faces already
    // share through contacts.
    bool onContactStretch(std::size_t a, std::size_t b, const geometry::PairedIntersectionCurve& curve,
                          const std::optional<geometry::ParameterDomain>& range);

    // ---- Face-pair separation predicates.

    [[nodiscard]] PlaneSideRange planeSideRange(const geometry::PlanarSurface& plane, std::size_t face) const;
    bool revolutionBesidePlane(std::size_t planeFace, std::size_t face);
    bool faceBesidePlane(std::size_t planeFace, std::size_t face);
    bool planarSideSeparated(std::size_t a, std::size_t b);
    bool planeSeparatesPair(std::size_t a, std::size_t b);
    bool meetsOutsideOwnTrims(std::size_t a, std::size_t b);

    // ---- Contact fragments.

    void addPlanarContactFragments();
    void addRoundContactFragments();
    void addSplineContactFragments();
    void addEmbeddedEdgeFragments();
    // The piece already lies on the face's own boundary along a stretch.
    [[nodiscard]] bool stretchCovers(std::size_t face, EdgeId edge, const EdgePiece& piece) const;
    // The face-local identity of a fragment end at (u, v) with its junction.
    std::uint64_t fragmentNode(std::size_t face, std::size_t junction, const geometry::ParameterPoint2& point);

    // ---- Face-local identities.

    std::uint64_t junctionIdentity(const FaceData& face, std::size_t junction);
    // `vertexKey` names a vertex where it occurs in the face's trim loops
    // (the key of a trim junction): a vertex met twice, at both ends of a
    // seam, has two keys and two identities.
    std::uint64_t nativeVertexIdentity(const FaceId& face, std::uint64_t vertexKey);
    std::uint64_t occurrenceJunctionIdentity(const FaceData& face, const NativeTrimOccurrenceSource& occurrence,
                                             double parameter, std::size_t junction);

    // ---- Shared helpers of the contact stages.

    // The point classified against the face's trims with the engine's trim
    // limits and stop callback. A stop seen by the classifier is thrown.
    geometry::TrimPointClassification classifyFacePoint(std::size_t face, const geometry::ParameterPoint2& point);
    // The face's surface in `brep`, or null.
    [[nodiscard]] const geometry::AnalyticSurface* faceSurface(std::size_t face) const;
    [[nodiscard]] const geometry::PlanarSurface* facePlane(std::size_t face) const;

    // ---- Face-pair screening.

    // The bounding box of a face from its trim box; none for faces it does
    // not cover (splines, revolutions) or without trims.
    [[nodiscard]] std::optional<geometry::BoundingBox3> faceBox(std::size_t face) const;
    // The two faces' boxes are apart by more than the tolerance, or one box
    // lies inside the other face's cylinder.
    bool separatedFaceBounds(std::size_t a, std::size_t b);
    // One cylinder encloses the other's stretch, or lies inside it.
    bool nestedCylinderPair(std::size_t i, std::size_t j);
    [[nodiscard]] bool cylinderConeApart(std::size_t i, std::size_t j) const;
    [[nodiscard]] bool torusCylinderApart(std::size_t a, std::size_t b) const;
    [[nodiscard]] bool coincidentCylinderPair(std::size_t i, std::size_t j) const;

    // ---- Face pairs.

    // Receives every computed pair in candidate order, on the calling thread:
    // the shared-cut step.
    using PairSink = std::function<void(PairIntersection&)>;
    // Forms the candidate pairs of faces of different operands, computes
    // them in parallel and merges them in candidate order: work and
    // identities are charged to the engine, a failed pair is tolerated,
    // recomputed (two planes) or reported, and every other pair goes to
    // `sharedCuts`. Whatever fails is thrown as the pair's failure report.
    // The outcome does not depend on the number of threads.
    void run(const PairSink& sharedCuts);
    // Whether faces i < j of different operands must be intersected: no
    // contact accounts for them and no screen proves them apart. Starts
    // with a throwing stop check.
    bool pairCandidate(std::size_t i, std::size_t j);
    // A contact record covers the pair in either order.
    bool contactCoversPair(std::size_t a, std::size_t b);
    // The pair over the faces' own windows, retried once over other domains
    // when that fails and a retry applies.
    PairIntersection computePair(std::size_t faceA, std::size_t faceB);
    // The pair's certified paths, trim events and material intervals over
    // the given domains.
    PairIntersection computePairOver(std::size_t faceA, std::size_t faceB,
                                     const geometry::SurfaceParameterDomain& domainA,
                                     const geometry::SurfaceParameterDomain& domainB);
    // For a plane and a torus meeting on a circle that lies on the torus
    // face's boundary and nowhere inside the planar face: domains that keep
    // the pair off that circle, the first for faceA.
    std::optional<std::pair<geometry::SurfaceParameterDomain, geometry::SurfaceParameterDomain>> edgeCircleDomains(
        std::size_t faceA, std::size_t faceB);
    // A curve identity: the installed item record's provisional one, or the
    // engine's own.
    CurveId issueCurveIdentity();

    // ---- Shared cuts.

    // Turns the pair's intervals inside both faces into cuts with shared
    // end junctions: a cut along a native edge is split at the other face's
    // vertices on it, a cut shorter than a quarter of the tolerance
    // collapses onto one junction. Throws Failure.
    void addSharedCuts(const PairIntersection& pair);

    // ---- Boundary endpoints.

    // Ties the end at `t` of a curve of the pair `pairFaces`, lying on a trim
    // of faces[side], to the native edge behind that trim: the certified
    // crossing of the edge curve with the opposing surface near the end, its
    // junction (a vertex's, a contact's, an earlier event's on the same edge,
    // or a new one) and the end's parameter point on both faces. Records the
    // event so that later ends on the edge are matched to it.
    Endpoint boundaryEndpoint(const std::array<std::size_t, 2>& pairFaces, unsigned side,
                              const geometry::NativeTrimCrossing& crossing, double t,
                              const geometry::PairedIntersectionCurve& curve,
                              const geometry::SurfaceIntersectionChart& chart);

    // ---- Region selection.

    // Which regions the operation keeps, and which turned over: the region
    // selection service run on every region in parallel, or once over all
    // of them when any item fails or the items' work does not fit the
    // budget. Returns the service's answer, a failed one included.
    BooleanFaceSelection selectRegionsConcurrently(std::span<const NativeBooleanFaceRegion> regions,
                                                   const SolidClassificationLimits& limits);

    // ---- Noding of multiple-operand cuts.

    // With three or more operands: certifies every point where a face of a
    // third operand meets a cut, makes it one junction and splits every cut
    // through it there. Replaces `cuts` only when it succeeds. Throws Failure.
    void nodeMultipleOperandCuts();
    // The face-local identity of one side (0: the cut's face A, 1: face B)
    // of a cut end: its junction's, or the native edge occurrence's point
    // when the end lies on one.
    std::uint64_t cutEndpointIdentity(const FaceData& face, const Endpoint& endpoint, unsigned side);

    // ---- Arrangement preparation, in the order `arrange` runs it.

    // Makes every copy of one cut end on one face agree: one (u, v), and one
    // native occurrence and parameter where any copy has one.
    void reconcileCutEndpoints();
    // Splits every native edge at its events into result edges with p-curves
    // and fragments on every face that uses it; an edge linked along another
    // edge's curve reuses that edge's pieces.
    void splitNativeEdges();
    void splitNativeEdge(const Edge& edge);
    // The p-curve, in edge A's parameter, of a piece of linked edge B on a
    // face: the coedge p-curve `pcurve` run at h + s t over `range`.
    geometry::ParametricCurve sharedEdgePCurve(const SharedEdgeLink& link, const geometry::AnalyticCurve& curve,
                                               const FaceData& face, const geometry::ParametricCurve* pcurve, double s,
                                               double h, geometry::ParameterDomain range);
    // The result vertex of a junction's root, made on first use.
    VertexId junctionVertex(std::size_t junction);

    // A cut that runs along a piece of a split native edge of its face
    // `side`, with the piece's p-curve in the other face's parameter space:
    // a line, or the circle's image when a closed cut follows a whole
    // native circle in the other face's plane.
    struct EdgeAlongCut {
        unsigned side = 0;
        EdgePiece piece;
        geometry::ParametricCurve line;
    };
    // Every cut becomes a result edge with a fragment on both faces, or,
    // when it runs along a split native edge, a fragment on the other face.
    void addCutFragments();
    std::optional<EdgeAlongCut> cutAlongEdgePiece(const NativeCut& cut);
    // A fragment for every pole occurrence, on an edge the arrangement drops.
    void addPoleFragments();

    // ---- Arrangement and assembly.

    // One region of one split face, written as a new face of the working
    // B-rep.
    struct ArrangedRegion {
        std::size_t face = 0;
        // 1-based, over all regions of all faces in creation order.
        std::uint64_t region = 0;
        SurfaceId surface;
        bool sameSense = true;
        std::vector<FaceArrangementLoop> boundaries;
        FaceId faceId;
        geometry::ParameterPoint2 witness{0.0, 0.0};
    };
    struct Arrangement {
        std::vector<ArrangedRegion> regions;
        std::shared_ptr<const Brep> brep;
        // Regions whose fate a contact already decided (true: kept), by
        // region number.
        std::map<std::uint64_t, bool> contactDecisions;
    };
    // Prepares every face's fragments, arranges the faces in parallel and
    // replays them in face order into new faces. Throws Failure.
    Arrangement arrange();
    // Removes the pole-edge trims of a boundary and makes their two ends one
    // vertex identity.
    void collapsePoleTrims(FaceArrangementLoop& boundary) const;
    // Arranges, selects the regions the operation keeps and builds the
    // validated result with its provenance. Throws Failure.
    SolidUnionResult assemble();

    // ---- Sheet assembly (split and trim by a surface).

    // The sheet form's last step: the target (operand 0) cut by the tool
    // (operand 1) into the sides of the tool; a split closes each side with
    // the tool's pieces inside the target, a trim keeps one side open. Throws
    // Failure.
    SurfaceOperationResult assembleSheet(bool split, SheetKeep keep);

    // ---- State.

    SolidBooleanOperation operation;
    BrepValidationPolicy policy;
    // The five limits; the whole record goes to the kernel services that take
    // it.
    SolidUnionLimits limits;
    // The policy's linear tolerance.
    double tolerance;
    // The fourth limit: trim occurrences of a face, metric patches, cuts.
    std::uint64_t itemLimit;
    // The fifth limit: the engine's work budget.
    std::uint64_t workLimit;
    std::function<bool()> cancel;
    EvaluationProgress* progress;
    // The Boolean's shared budget of all its attempts, when the entry
    // installed one; charged beside the engine's own.
    SharedBooleanBudget* sharedBudget;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> budgetExceeded{false};
    std::atomic<std::uint64_t> workUsed{0};
    geometry::IdentifierGenerator identities;
    bool sheetMode = false;
    bool planarRecompute = false;

    // The prepared merged body, and the body before its conditioning.
    std::shared_ptr<const Brep> brep;
    std::shared_ptr<const Brep> mergedBrep;
    // Rebased onto `brep`: the first input operand first, then ascending
    // identity.
    std::vector<SolidUnionOperand> operands;
    std::vector<FaceData> faces;
    // The result's entity tables; preparation seeds curves, surfaces and
    // vertices.
    BrepStorage storage;
    // The copy record of every face, edge and vertex of `brep`.
    std::map<ResultEntity, NativeEntityCopy> nativeTopologySources;

    std::vector<Junction> junctions;
    std::map<VertexId, std::size_t> vertexJunctions;
    // Every event placed on an edge, searched when a junction is placed.
    std::map<EdgeId, std::vector<EdgeEvent>> edgeContactJunctions;
    // The events at which the later phases split each edge.
    std::map<EdgeId, std::vector<EdgeEvent>> edgeSplitJunctions;
    std::vector<SharedEdgeLink> sharedEdgeLinks;
    // The certified events of every edge from every opposing face, and the
    // certificates per edge and opposing face (by its face identity).
    std::map<EdgeId, std::vector<EdgeEventInterval>> edgeEventIntervals;
    std::map<std::pair<EdgeId, FaceId>, std::vector<EdgeEventCertificate>> edgeEventCertificates;
    // The cut list, in pair, interval and split order; at most `itemLimit`.
    std::vector<NativeCut> cuts;
    // Junctions of the points where paths of one pair meet, by the point
    // quantised to 1e-9.
    std::map<std::array<std::int64_t, 3>, std::size_t> meetingJunctions;
    // The (native edge, other face) stretches already turned into cuts.
    std::set<std::pair<EdgeId, std::size_t>> seenIntervalEdges;

    // Filled by the contact stages. An entry contact leaves one face out of
    // all later contact, pair and arrangement work (dropped) and keeps the
    // face it lies on whole; coincident planar faces are both dropped.
    std::set<std::size_t> entryContactFaces;
    std::set<std::size_t> entryContactDroppedFaces;
    // Face pairs (lower index first) settled by a contact.
    std::set<std::pair<std::size_t, std::size_t>> contactPairs;
    std::vector<PlanarContact> planarContacts;
    std::vector<SeparatedPlanarPair> separatedPlanarPairs;
    std::vector<RoundContact> roundContacts;
    std::vector<SplineContact> splineContacts;
    // For a planar face, the edges of other operands' faces lying in its
    // plane; and those of them whose lift crosses the face's trims.
    std::map<std::size_t, std::set<EdgeId>> embeddedEdges;
    std::set<std::pair<std::size_t, EdgeId>> crossingEmbeddedEdges;

    // The pieces of every split native edge, in order (filled when the
    // arrangement splits the edges, read by the contact fragments).
    std::map<EdgeId, std::vector<EdgePiece>> edgePieces;
    // Per face, the piece edges a contact step has already cut into it.
    std::map<std::size_t, std::set<EdgeId>> contactFragmentDedupe;

    // Face-local identities of junctions (keyed by face, junction root and
    // the occurrence key, none for an interior point) and of native vertices.
    std::map<std::tuple<FaceId, std::size_t, std::optional<std::uint64_t>>, std::uint64_t> junctionIdentities;
    std::map<std::pair<FaceId, std::uint64_t>, std::uint64_t> vertexIdentities;

    // Sources of the edges and vertices the arrangement made or kept, by
    // result entity; `inherited` marks a native edge kept whole.
    std::map<ResultEntity, EntityProvenance> builtTopologySources;
    // The result vertex of every junction root that has one.
    std::map<std::size_t, VertexId> junctionVertices;
    // The edges of pole fragments, dropped again from the arranged boundaries.
    std::set<EdgeId> poleEdges;

private:
    [[nodiscard]] const Edge& edgeRecord(EdgeId edge) const;
    [[nodiscard]] const geometry::AnalyticCurve& edgeCurve(const Edge& edge) const;

    std::thread::id owner_;
};

// The straight form of a line, or of a non-rational B-spline whose control
// points sit at their Greville abscissae along a chord.
[[nodiscard]] LinearCurveForm linearForm(const geometry::AnalyticCurve* curve);

// The angle of the circle point a spline passes at its parameter t is
// A t + B, within `tolerance` over 65 samples.
struct SplineCircleMap {
    double scale = 0.0;
    double offset = 0.0;
    double radius = 0.0;
};
[[nodiscard]] std::optional<SplineCircleMap> splineAlongCircle(const geometry::AnalyticCurve& spline,
                                                               const geometry::AnalyticCurve& circle, double tolerance);

}  // namespace morvi::topology::freeform_detail
