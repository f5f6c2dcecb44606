#include "topology/brep/brep_builder.h"

#include <atomic>
#include <limits>
#include <stdexcept>
#include <utility>

#include "topology/brep/brep_entities.h"
#include "topology/brep/spline_sizes.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

std::atomic<BrepSeamNormaliser> seamNormaliser{nullptr};

}  // namespace

void installBrepSeamNormaliser(BrepSeamNormaliser normaliser) noexcept { seamNormaliser.store(normaliser); }

BrepLimits standardBrepLimits() noexcept {
    return BrepLimits{1'000'000, 1'000'000, 1'000'000, 2'000'000,  4'000'000, 4'000'000, 1'000'000, 1'000'000,
                      1'000'000, 100'000,   100'000,   16'000'000, 4'000'000, 8'000'000, 4'000'000};
}

BrepLimits wholeBodyBrepLimits() noexcept {
    return BrepLimits{1'000'000, 1'000'000, 1'000'000, 2'000'000,  4'000'000, 4'000'000, 1'000'000, 1'000'000,
                      1'000'000, 100'000,   100'000,   16'000'000, 8'000'000, 4'000'000, 4'000'000};
}

BrepBuilder::BrepBuilder(std::uint64_t idNamespace, BrepValidationPolicy policy, const BrepLimits& limits)
    : idNamespace_(idNamespace), policy_(std::move(policy)), limits_(limits) {
    if (idNamespace == 0) throw std::invalid_argument("B-rep ID namespace must be non-zero");
}

namespace {

// The namespace every record of an edit source shares, and its largest value.
struct EditIdentity {
    std::uint64_t idNamespace = 0;
    std::uint64_t largestValue = 0;

    template <class Id>
    void visit(const Id& id) {
        if (idNamespace == 0 && id.namespaceWord() != 0) idNamespace = id.namespaceWord();
        if (idNamespace != 0 && id.namespaceWord() != idNamespace)
            throw std::invalid_argument("A B-rep edit requires one persistent ID namespace");
        if (id.value() > largestValue) largestValue = id.value();
    }
};

template <class Table>
void visitTable(EditIdentity& identity, const Table& table) {
    for (const auto& record : table) {
        if constexpr (requires { record.id(); }) {
            identity.visit(record.id());
        } else {
            identity.visit(record.id);
        }
    }
}

}  // namespace

BrepBuilder BrepBuilder::editBrep(const Brep& source, BrepValidationPolicy policy, const BrepLimits& limits) {
    const BrepStorage& s = source.storage;
    EditIdentity identity;
    visitTable(identity, s.curves);
    visitTable(identity, s.surfaces);
    visitTable(identity, s.vertices);
    visitTable(identity, s.edges);
    visitTable(identity, s.edgeUses);
    visitTable(identity, s.pCurves);
    visitTable(identity, s.loops);
    visitTable(identity, s.faceBounds);
    visitTable(identity, s.faces);
    visitTable(identity, s.shells);
    visitTable(identity, s.bodies);
    if (identity.idNamespace == 0) throw std::invalid_argument("Cannot edit an empty B-rep");
    if (identity.largestValue == std::numeric_limits<std::uint64_t>::max())
        throw std::overflow_error("B-rep ID sequence exhausted");

    BrepBuilder builder(identity.idNamespace, std::move(policy), limits);
    builder.brep_ = source;
    builder.brep_.markUnindexed();
    builder.nextValue_ = identity.largestValue + 1;
    // What the copied entities already hold is charged without a check: a
    // source over a limit is refused by the count in `build`.
    builder.referencesUsed_ = referenceCount(s);
    SplineSizes total;
    for (const auto& curve : s.curves) total += splineSizes(curve);
    for (const auto& surface : s.surfaces) total += splineSizes(surface);
    for (const auto& pCurve : s.pCurves) total += splineSizes(pCurve.curve);
    builder.controlPointsUsed_ = total.controlPoints;
    builder.knotsUsed_ = total.knots;
    builder.weightsUsed_ = total.weights;
    return builder;
}

bool BrepBuilder::reserveReferences(std::uint64_t n) {
    const std::uint64_t room = limits_.maxReferences - std::min(limits_.maxReferences, referencesUsed_);
    if (room < n) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-rep reference limit exceeded");
        return false;
    }
    referencesUsed_ += n;
    return true;
}

void BrepBuilder::reportIssue(BrepDiagnosticCode code, std::string message) {
    diagnostics_.push_back(BrepDiagnostic{1, static_cast<std::uint16_t>(code), {}, {}, std::move(message)});
}

bool BrepBuilder::splineSizesFit(std::uint64_t controlPoints, std::uint64_t knots,
                                 std::uint64_t weights) const noexcept {
    return controlPoints <= limits_.maxControlPoints - std::min(limits_.maxControlPoints, controlPointsUsed_) &&
           knots <= limits_.maxKnots - std::min(limits_.maxKnots, knotsUsed_) &&
           weights <= limits_.maxWeights - std::min(limits_.maxWeights, weightsUsed_);
}

void BrepBuilder::chargeSplineSizes(std::uint64_t controlPoints, std::uint64_t knots, std::uint64_t weights) noexcept {
    controlPointsUsed_ += controlPoints;
    knotsUsed_ += knots;
    weightsUsed_ += weights;
}

namespace {

// A topology add: the count limit first (a refusal is recorded, so that the
// candidate can never be published with the entity silently missing), then
// the references; only then is an identity taken.
template <class Table>
bool countFits(BrepBuilder& builder, const Table& table, std::uint64_t limit, const char* refusal) {
    if (table.size() < limit) return true;
    builder.reportIssue(BrepDiagnosticCode::limitExceeded, refusal);
    return false;
}

}  // namespace

VertexId BrepBuilder::addVertex(const geometry::Point3& position, std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.vertices, limits_.maxVertices, "B-rep vertex limit exceeded")) return {};
    const auto id = takeIdentity<VertexId>();
    brep_.storage.vertices.push_back(Vertex{id, position, stepInstance});
    return id;
}

EdgeId BrepBuilder::addEdge(CurveId curve, VertexId start, VertexId end, std::optional<StepInstanceId> stepInstance) {
    return addEdgeWithSense(curve, start, end, true, stepInstance);
}

EdgeId BrepBuilder::addEdgeWithSense(CurveId curve, VertexId start, VertexId end, bool sameSense,
                                     std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.edges, limits_.maxEdges, "B-rep edge limit exceeded")) return {};
    if (!reserveReferences(3)) return {};
    const auto id = takeIdentity<EdgeId>();
    brep_.storage.edges.push_back(Edge{id, curve, start, end, sameSense, stepInstance});
    return id;
}

EdgeUseId BrepBuilder::addEdgeUse(EdgeId edge, bool orientation, std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.edgeUses, limits_.maxEdgeUses, "B-rep edge use limit exceeded")) return {};
    if (!reserveReferences(1)) return {};
    const auto id = takeIdentity<EdgeUseId>();
    brep_.storage.edgeUses.push_back(EdgeUse{id, edge, orientation, stepInstance});
    return id;
}

PCurveId BrepBuilder::addPCurve(EdgeId edge, SurfaceId surface, geometry::ParametricCurve curve,
                                std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.pCurves, limits_.maxPCurves, "B-rep p-curve limit exceeded")) return {};
    const SplineSizes sizes = splineSizes(curve);
    if (!splineSizesFit(sizes.controlPoints, sizes.knots, sizes.weights)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "P-curve resource limit exceeded");
        return {};
    }
    if (!reserveReferences(2)) return {};
    const auto id = takeIdentity<PCurveId>();
    std::uint64_t occurrence = 0;
    for (const PCurve& existing : brep_.storage.pCurves) {
        if (existing.edge == edge && existing.surface == surface) ++occurrence;
    }
    brep_.storage.pCurves.push_back(PCurve{id, edge, surface, occurrence, std::move(curve), stepInstance});
    chargeSplineSizes(sizes.controlPoints, sizes.knots, sizes.weights);
    return id;
}

LoopId BrepBuilder::addLoop(std::vector<EdgeUseId> edgeUses, std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.loops, limits_.maxLoops, "B-rep loop limit exceeded")) return {};
    if (!reserveReferences(edgeUses.size())) return {};
    const auto id = takeIdentity<LoopId>();
    brep_.storage.loops.push_back(Loop{id, std::move(edgeUses), stepInstance});
    return id;
}

FaceBoundId BrepBuilder::addFaceBound(LoopId loop, FaceBoundRole role, bool orientation,
                                      std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.faceBounds, limits_.maxFaceBounds, "B-rep face bound limit exceeded"))
        return {};
    if (!reserveReferences(1)) return {};
    const auto id = takeIdentity<FaceBoundId>();
    brep_.storage.faceBounds.push_back(FaceBound{id, loop, role, orientation, stepInstance});
    return id;
}

FaceId BrepBuilder::addFace(SurfaceId surface, std::vector<FaceBoundId> bounds, bool sameSense,
                            std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.faces, limits_.maxFaces, "B-rep face limit exceeded")) return {};
    if (!reserveReferences(static_cast<std::uint64_t>(bounds.size()) + 1)) return {};
    const auto id = takeIdentity<FaceId>();
    brep_.storage.faces.push_back(Face{id, surface, std::move(bounds), sameSense, stepInstance});
    return id;
}

ShellId BrepBuilder::addShell(std::vector<FaceId> faces, std::optional<StepInstanceId> stepInstance, ShellRole role,
                              bool outward) {
    if (!countFits(*this, brep_.storage.shells, limits_.maxShells, "B-rep shell limit exceeded")) return {};
    if (!reserveReferences(faces.size())) return {};
    const auto id = takeIdentity<ShellId>();
    brep_.storage.shells.push_back(Shell{id, std::move(faces), role, outward, stepInstance});
    return id;
}

BodyId BrepBuilder::addBody(std::vector<ShellId> shells, bool solid, std::optional<StepInstanceId> stepInstance) {
    if (!countFits(*this, brep_.storage.bodies, limits_.maxBodies, "B-rep body limit exceeded")) return {};
    if (!reserveReferences(shells.size())) return {};
    const auto id = takeIdentity<BodyId>();
    brep_.storage.bodies.push_back(Body{id, std::move(shells), solid, stepInstance});
    return id;
}

namespace {

bool candidateExceedsLimits(const BrepStorage& s, const BrepLimits& l) {
    return s.curves.size() > l.maxCurves || s.surfaces.size() > l.maxSurfaces || s.vertices.size() > l.maxVertices ||
           s.edges.size() > l.maxEdges || s.edgeUses.size() > l.maxEdgeUses || s.pCurves.size() > l.maxPCurves ||
           s.loops.size() > l.maxLoops || s.faceBounds.size() > l.maxFaceBounds || s.faces.size() > l.maxFaces ||
           s.shells.size() > l.maxShells || s.bodies.size() > l.maxBodies || referenceCount(s) > l.maxReferences;
}

}  // namespace

BrepBuildResult BrepBuilder::build() {
    if (candidateExceedsLimits(brep_.storage, limits_))
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-rep candidate exceeds its configured limits");
    if (!diagnostics_.empty()) {
        BrepBuildResult refused;
        refused.report.diagnostics = std::move(diagnostics_);
        diagnostics_.clear();
        return refused;
    }

    brep_.rebuildIndexes();
    if (placeSeamsOnBuild) {
        if (const BrepSeamNormaliser normalise = seamNormaliser.load()) {
            if (const auto rewritten = normalise(brep_, policy_)) {
                brep_ = *rewritten;
                brep_.rebuildIndexes();
            }
        }
    }

    BrepBuildResult result;
    result.report = validateBrep(brep_, policy_);
    if (result.report.valid) result.brep = std::make_shared<const Brep>(std::move(brep_));
    return result;
}

}  // namespace morvi::topology
