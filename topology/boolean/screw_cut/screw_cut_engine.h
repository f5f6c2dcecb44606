#pragma once

// The state of one screw-cut attempt: a helical thread cut into, or joined
// onto, one whole cylinder face of a body, laid out from the two operands
// without any surface intersection. The analysis (screw_cut_analysis.cpp)
// fills the axis frame and the helix; the construction plan
// (construction_plan.cpp, swept_face_parts.cpp) lists every new vertex, edge
// and face; the run-out at reached ends (thread_run_out.cpp with its
// end-level, chamfer and meeting-curve helpers) cuts the plan back; the
// assembly (threaded_body_assembly.cpp) builds and validates the B-rep.
//
// Notation shared by every step, in the engine's axis frame (origin O, unit
// axis a, x, y = a x x): the axial position of P is a . (P - O), its radial
// offset (P - O) minus its axial part, its radius the offset's length, its
// angle atan2(offset . y, offset . x), and its helix angle the angle times
// `hand` reduced into [0, 2 pi). tol is the policy's linear tolerance.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/circular_curve.h"
#include "geometry/kernel/coded_failure.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/conical_surface.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_builder.h"

namespace morvi::geometry {
class BSplineSurface;
}  // namespace morvi::geometry

namespace morvi::topology::screw_cut_detail {

// The engine does not take the candidate cylinder: the attempt is abandoned
// and the entry tries the next candidate face. `what()` is the reason.
class Refused : public geometry::CodedFailure {
public:
    explicit Refused(const std::string& reason);
    Refused(const Refused&) = default;
    Refused& operator=(const Refused&) = default;
    ~Refused() override;
};

// The Boolean's cancel callback answered true: the entry gives up at once.
class Cancelled : public geometry::CodedFailure {
public:
    Cancelled();
    Cancelled(const Cancelled&) = default;
    Cancelled& operator=(const Cancelled&) = default;
    ~Cancelled() override;
};

[[noreturn]] void refuse(const std::string& reason);

// Angles: into (-pi, pi] and into [0, 2 pi).
[[nodiscard]] double normalizedAngle(double angle) noexcept;
[[nodiscard]] double reducedAngle(double angle) noexcept;
// Linear interpolation with the exact end values at t = 0 and t = 1.
[[nodiscard]] double lerp(double a, double b, double t) noexcept;

// The piece of a B-spline curve between two parameters, with clamped ends.
struct BSplinePiece {
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};
[[nodiscard]] BSplinePiece bsplineSubCurve(std::uint32_t degree, const std::vector<geometry::Point3>& controlPoints,
                                           const std::vector<double>& knotValues,
                                           const std::vector<std::uint32_t>& multiplicities, double from, double to);

using Sources = std::vector<EntitySource>;

// An oriented use of a plan edge in a plan face's loop. `key` is, for a
// straight segment along the cylinder, the unwrapped helix angle at which
// it lies (0, pi, 2 pi or the thread's end angle).
struct EdgeRef {
    int edge = -1;
    bool forward = true;
    double key = 0.0;
};

struct PlanVertex {
    geometry::Point3 point{0, 0, 0};
    Sources sources;
    // Stands for an operand vertex carried over unchanged.
    bool inherits = false;
    VertexId built;
};

enum PlanEdgeKind : int { straightEdge = 0, sweptLineEdge = 1, arcEdge = 2, meetingEdge = 3 };
enum PlanFaceKind : unsigned { sweptPart = 0, formEnd = 1, cylinderBand = 2, chamferPart = 3 };

struct PlanEdge {
    int kind = straightEdge;
    int startVertex = -1;
    int endVertex = -1;
    Sources sources;
    bool inherits = false;
    // Straight: built as a degree-1 spline over [0, 1] instead of a line.
    bool unitSegment = false;
    // Swept-face line: the swept face (index), its fixed u and v range.
    int sweptFace = -1;
    double u = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
    // Arc: the end (-1 for a far circle), circle, parameter range, level.
    int endIndex = -1;
    std::optional<geometry::CircularCurve> circle;
    double parameterStart = 0.0;
    double parameterEnd = 0.0;
    double level = 0.0;
    // Set at a run-out: 1 against the face past the end, 0 on the chamfer.
    int endSurface = -1;
    // Meeting curve: cubic pieces in space and on the swept face, over u.
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> breakpoints;
    std::vector<geometry::ParameterPoint2> parameterPoints;
    bool dropped = false;
    EdgeId built;
};

struct PlanFace {
    unsigned kind = sweptPart;
    // Chamfer part: the end and the reference helix angle of its cone.
    int index = -1;
    double referenceAngle = 0.0;
    int sweptFace = -1;
    FaceId cap;
    double uLow = 0.0;
    double uHigh = 0.0;
    std::vector<EdgeRef> loop;
    bool resultSense = true;
    bool reversed = false;
    bool dropped = false;
    // Never trimmed at a run-out.
    bool keptWhole = false;
    // The end at which a join's dropped part was planned, or -1.
    int endIndex = -1;
};

struct EndArc {
    int edge = -1;
    int startVertex = -1;
    int endVertex = -1;
    double parameterStart = 0.0;
    double parameterEnd = 0.0;
    double helixLow = 0.0;
    double helixHigh = 0.0;
};

using KeptEdge = std::pair<int, bool>;

struct EndCircle {
    EdgeId edge;
    std::optional<geometry::CircularCurve> circle;
    VertexId vertex;
    double axialPosition = 0.0;
    double level = 0.0;
    bool reached = false;
    FaceId facePast;
    int sense = 1;
    int firstVertex = -1;
    std::vector<double> neededAngles;
    std::vector<EndArc> arcs;
    std::vector<KeptEdge> keptArcs;
    // Chamfer (a plain cone between the circle and a far circle).
    double chamferDepth = 0.0;
    double chamferLength = 0.0;
    FaceId chamferFace;
    std::optional<geometry::ConicalSurface> chamferCone;
    EdgeId farEdge;
    std::optional<geometry::CircularCurve> farCircle;
    VertexId farVertex;
    int farSense = 1;
    std::array<double, 2> splitAngles{0.0, 0.0};
    std::vector<KeptEdge> keptFarArcs;
};

// A non-planar face of the tool: a straight segment (u) carried along the
// helix (v).
struct SweptFace {
    const Face* face = nullptr;
    const geometry::BSplineSurface* surface = nullptr;
    double uMin = 0.0;
    double uMax = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
    double keptLow = 0.0;
    double keptHigh = 0.0;
    bool hasKept = false;
    bool lowOnCylinder = false;
    bool highOnCylinder = false;
    double droppedLow = 0.0;
    double droppedHigh = 0.0;
    bool hasDropped = false;
    int startSection = -1;
    int endSection = -1;
    bool onReferenceFlank = false;
    double startAngle = 0.0;
    // Whether it crosses the cylinder, and the crossing u.
    bool crossing = false;
    double crossingU = 0.0;
};

// A point mapped to the cylinder's parameters with its derivative.
struct CylinderParameter {
    double u = 0.0;
    double v = 0.0;
    double du = 0.0;
    double dv = 0.0;
    double rawAngle = 0.0;
};

class Engine {
public:
    Engine(SolidBooleanOperation operation, const SolidUnionOperand& cylinderOperand,
           const SolidUnionOperand& toolOperand, std::uint64_t resultNamespace, const BrepValidationPolicy& policy,
           std::function<bool()> cancel);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // Frame functions.
    [[nodiscard]] geometry::Vector3 radialOffset(const geometry::Point3& p) const;
    [[nodiscard]] double axialPosition(const geometry::Point3& p) const;
    [[nodiscard]] double radiusOf(const geometry::Point3& p) const;
    [[nodiscard]] double angleOf(const geometry::Point3& p) const;
    [[nodiscard]] double helixAngleOf(const geometry::Point3& p) const;
    [[nodiscard]] std::size_t sectionIndexAt(double angle) const;
    // Throws Cancelled when the Boolean's cancel callback answers true.
    void pollCancel();

    // Admission analysis.
    void analyse(const Face& cylinderFace);

    // Construction plan.
    int addVertex(const geometry::Point3& point, Sources sources, bool inherits);
    int addEdge(PlanEdge edge);
    [[nodiscard]] int findEdge(int a, int b) const;
    int edgeBetween(int a, int b, Sources sources, bool unitSegment);
    [[nodiscard]] EdgeRef orientedEdge(int edge, double key, bool upward) const;
    [[nodiscard]] int refStartVertex(const EdgeRef& ref) const;
    [[nodiscard]] int refEndVertex(const EdgeRef& ref) const;
    [[nodiscard]] const geometry::Point3& vertexPoint(int index) const;
    [[nodiscard]] std::vector<EdgeRef> flankEdgeRefs(bool flankA, std::size_t first, std::size_t last,
                                                     bool reversed) const;
    [[nodiscard]] int endCircleVertexAt(int end, double angle) const;
    [[nodiscard]] std::vector<EdgeRef> endArcsBetween(int end, double from, double to, bool reversed) const;
    void addCylinderFace(std::vector<EdgeRef> loop);
    void buildEndArcs();
    void buildCylinderBands();

    // Swept-face parts, form ends and curves on the cylinder.
    void buildMeetingEdges();
    void buildFormEnds();
    void addSweptFacePart(int sweptFace, double uLow, double uHigh, bool lowOnCylinder, bool highOnCylinder,
                          int endIndex);
    void addFormEndFace(int cap, std::vector<int> edges, int endIndex);
    [[nodiscard]] std::pair<double, double> sweptFaceParameter(const PlanFace& face,
                                                               const geometry::Point3& point) const;
    // The u of the point's projection on the straight segment across the
    // swept face at v, clamped into the face's u range.
    [[nodiscard]] double sweptSegmentProjection(const PlanFace& face, const geometry::Point3& point, double v) const;
    [[nodiscard]] geometry::ParameterBSplineCurve layMeetingCurve(const EdgeId& edge, double startAngle) const;
    [[nodiscard]] CylinderParameter cylinderParameterOf(const geometry::AnalyticCurve& curve, double t,
                                                        double referenceAngle, double referenceU) const;
    [[nodiscard]] geometry::Point3 cylinderPoint(double u, double v) const;

    // End levels and outlines.
    [[nodiscard]] double depthOf(const geometry::Point3& p) const;
    [[nodiscard]] double endLevelAt(int end, double depth) const;
    [[nodiscard]] bool pastChamfer(int end, double depth) const;
    [[nodiscard]] int sideOfEnd(int end, const geometry::Point3& p) const;
    [[nodiscard]] EntitySource endFaceSource(int end, bool pastTheChamfer) const;
    int addEndArc(const geometry::CircularCurve& circle, int sense, const EdgeId& sourceEdge, double a0, double a1,
                  int p, int q, int endIndex, int endSurface);
    [[nodiscard]] std::vector<KeptEdge> chainOutline(const std::vector<int>& edges) const;

    // Chamfers.
    void buildChamferFaces(int end, const std::vector<int>& freeEdges);
    [[nodiscard]] bool insideForm(const geometry::Point3& p) const;
    [[nodiscard]] geometry::Vector3 radialDirection(double helixAngle) const;
    [[nodiscard]] double coneAngleOf(const geometry::ConicalSurface& cone, double referenceAngle,
                                     const geometry::Point3& p) const;
    [[nodiscard]] geometry::ParametricCurve chamferPCurve(const PlanFace& face, int edge) const;
    [[nodiscard]] geometry::ParameterBSplineCurve fitChamferPCurve(const EdgeId& edge,
                                                                   const geometry::ConicalSurface& cone,
                                                                   double referenceAngle) const;
    [[nodiscard]] geometry::Point3 pointOnEdge(const PlanEdge& edge, double s) const;

    // Meeting curves across swept faces at a run-out.
    [[nodiscard]] std::vector<EdgeRef> crossSweptFace(const PlanFace& face, int from, int to, int end);
    int fitSweptMeeting(const PlanFace& face, int end, bool againstFacePast, double ua, double va, int a, double ub,
                        double vb, int b);
    [[nodiscard]] geometry::ParametricCurve sweptPCurve(const PlanFace& face, int edge) const;

    // Run-out.
    void runOut(int end);
    [[nodiscard]] std::vector<EdgeRef> closeAcrossEnd(int face, int from, int to, const EdgeRef& fromRef,
                                                      const EdgeRef& toRef, int end);
    [[nodiscard]] std::vector<EdgeRef> endCircleArcs(int end, double low, int lowVertex, double high, int highVertex);

    // Assembly.
    void buildPlanFaces();
    EdgeId builtEdge(int edge);
    VertexId builtVertex(int vertex);
    FaceId addPlanFace(const SurfaceId& surface, std::vector<std::pair<EdgeId, bool>> uses, bool sense, bool reverse);
    [[nodiscard]] geometry::ParametricCurve cylinderPCurve(int edge, const EdgeRef& ref) const;
    void copyOtherFaces();
    [[nodiscard]] SolidUnionResult finish();
    void recordProvenance(const ResultEntity& entity, Sources sources, bool inherit);
    [[nodiscard]] bool isChamferFace(const FaceId& face) const;

    // The operands and the result builder.
    SolidBooleanOperation operation;
    const SolidUnionOperand* cylinderOperand;
    const SolidUnionOperand* toolOperand;
    BrepValidationPolicy policy;
    BrepBuilder builder;
    double tolerance;
    const Face* cylinderFace = nullptr;

    // The axis frame.
    geometry::Point3 axisOrigin{0, 0, 0};
    geometry::Vector3 axis{0, 0, 1};
    geometry::Vector3 xDirection{1, 0, 0};
    geometry::Vector3 yDirection{0, 1, 0};
    double radius = 0.0;
    // The body's material lies inside the cylinder (a shaft), else outside.
    bool materialInside = true;

    // The helix.
    double pitch = 0.0;
    double helixStart = 0.0;
    double mouthWidth = 0.0;
    double remainderAngle = 0.0;
    int hand = 1;
    EdgeId seamEdge;
    std::vector<EndCircle> ends;
    std::vector<const Face*> caps;
    std::vector<SweptFace> sweptFaces;
    std::vector<int> flankA;
    std::vector<int> flankB;
    std::uint64_t facesPerFlank = 0;
    std::uint64_t wholeTurns = 0;
    std::vector<double> sectionAngles;
    std::vector<std::size_t> turnSections;
    std::vector<std::pair<double, double>> formProfile;

    // The construction plan.
    std::vector<PlanVertex> vertices;
    std::vector<PlanEdge> edges;
    std::vector<PlanFace> faces;
    std::map<std::pair<int, int>, int> vertexPairs;
    std::map<std::size_t, std::vector<int>> sectionEdges;
    std::map<std::size_t, std::vector<int>> runOutSectionEdges;
    std::vector<int> flankAMeetingEdges;
    std::vector<int> flankBMeetingEdges;
    std::vector<int> flankASectionVertices;
    std::vector<int> flankBSectionVertices;
    std::array<int, 2> capMouthEdges{-1, -1};

    // The result collections.
    std::vector<FaceId> resultFaces;
    std::vector<ResultFaceSource> faceOrigins;
    std::vector<EntityProvenance> provenance;
    std::map<VertexId, VertexId> vertexSubstitutions;

private:
    // Analysis stages.
    void readCylinderFace(const Face& face);
    void readToolFaces();
    void splitSweptFaces();
    void deriveHelix();
    void readBodyEnds();
    void checkReach();
    void readChamfer(EndCircle& end, int index, const Shell& shell);
    // Run-out helpers.
    void cutStraightEdge(int end, int edge, std::vector<int>& side, std::vector<std::array<int, 2>>& pieces);
    // The v in [low, high] where S(u, v) reaches the axial position `target`.
    [[nodiscard]] double sweptAxialCrossing(const SweptFace& face, double u, double target, double low,
                                            double high) const;
    // Assembly helpers.
    [[nodiscard]] EntitySource cylinderSource(const ResultEntity& entity) const;
    [[nodiscard]] EntitySource toolSource(const ResultEntity& entity) const;

    std::function<bool()> cancel_;
    // Tool extent and kept extent, from the analysis.
    double toolLow_ = 1e300;
    double toolHigh_ = -1e300;
    double toolInner_ = 1e300;
    double toolOuter_ = 0.0;
    double keptLowest_ = 1e300;
    double keptHighest_ = -1e300;
    std::map<SurfaceId, SurfaceId> copiedSurfaces_;
};

}  // namespace morvi::topology::screw_cut_detail
