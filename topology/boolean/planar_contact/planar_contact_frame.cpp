#include "topology/boolean/planar_contact/planar_contact_frame.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/native_body_copy.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::planar_contact_detail {

namespace {

[[noreturn]] void stopContactRun(geometry::WorkStop why) {
    if (why == geometry::WorkStop::exhausted) throw Failure("union_budget", "Planar contact work budget exceeded");
    throw Failure("union_cancelled", "Planar contact cancelled");
}

// The limit is tested first and a refused charge is not counted; the cancel
// callback is asked after every charge, also of zero units.
constexpr geometry::WorkBudgetRules contactRunRules{geometry::WorkBudgetRules::CancelCheck::afterLimit, false, false,
                                                    &stopContactRun};

// 2^-45: the relative resolution at which two planes of one model coincide.
constexpr double coplanarResolution = 2.842170943040401e-14;

template <class Record>
const Record& resolvedRecord(const Record* record) {
    if (record == nullptr) throw Failure("union_contact_unresolved", "Contact boundary record is missing");
    return *record;
}

template <class Id>
bool keptIn(const std::set<Id>& kept, const Id& id) {
    return kept.count(id) != 0;
}

template <class Record, class Id>
void keepOnlyIds(std::vector<Record>& table, const std::set<Id>& kept) {
    std::erase_if(table, [&](const Record& record) { return !keptIn(kept, record.id); });
}

}  // namespace

Bounds::Bounds(const SolidUnionLimits& runLimits, std::function<bool()> cancel)
    : limits(runLimits),
      work(runLimits.maxWork, std::move(cancel), contactRunRules),
      reason("No coplanar opposed face pair") {}

Bounds::~Bounds() {
    if (SharedBooleanBudget* shared = kernelContext().sharedBudget; shared != nullptr && work.used() != 0)
        (void)shared->charge(work.used());
}

void chargeWork(Bounds& bounds, std::uint64_t units) { (void)bounds.work.charge(units); }

std::function<bool()> bodyCopyCallback(Bounds& bounds) {
    return [&bounds] {
        chargeWork(bounds, 1);
        return false;
    };
}

BrepLimits planarContactBrepLimits() noexcept { return wholeBodyBrepLimits(); }

Placement placeSortedOperands(Bounds& bounds, std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                              const BrepValidationPolicy& policy, const char* faceBudgetMessage) {
    std::vector<SolidUnionOperand> sorted(operands.begin(), operands.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity < b.identity; });
    const auto same = [](const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity == b.identity; };
    if (std::adjacent_find(sorted.begin(), sorted.end(), same) != sorted.end())
        return {std::nullopt, PlacementRefusal::repeatedIdentity};

    BrepBuilder builder(idNamespace, policy, planarContactBrepLimits());
    PlacedOperands placed;
    for (const SolidUnionOperand& operand : sorted) {
        const Body* body = operand.brep != nullptr ? operand.brep->findBody(operand.body) : nullptr;
        if (body == nullptr || body->shells.size() != 1) return {std::nullopt, PlacementRefusal::notSingleShell};
        if (operand.brep->storage.faces.size() > bounds.limits.maxFaces)
            throw Failure("union_budget", faceBudgetMessage);
        const NativeBodyCopy copy = appendNativeBody(builder, operand, false, bounds.limits.maxWork - bounds.workUsed(),
                                                     bodyCopyCallback(bounds));
        chargeWork(bounds, copy.workUnits);
        builder.addBody(copy.shells, true);
        for (const NativeFaceCopy& face : copy.faces)
            placed.faceSources.push_back({face.face, face.operand, face.source});
    }
    BrepBuildResult built = builder.build();
    if (built.brep == nullptr) return {std::nullopt, PlacementRefusal::buildFailed};

    double scale = 1.0;
    for (const Vertex& vertex : built.brep->storage.vertices)
        scale = std::max(scale, geometry::checkedValue(geometry::toVector(vertex.position).length()));
    bounds.coplanarTolerance = scale * coplanarResolution;
    bounds.contactTolerance = std::max(policy.tolerance.linear, 8.0 * bounds.coplanarTolerance);
    placed.brep = std::move(built.brep);
    placed.operands = std::move(sorted);
    return {std::move(placed), PlacementRefusal::none};
}

bool hasRepeatedOperandIdentity(std::span<const SolidUnionOperand> operands) {
    for (std::size_t i = 0; i < operands.size(); ++i)
        for (std::size_t j = i + 1; j < operands.size(); ++j)
            if (operands[i].identity == operands[j].identity) return true;
    return false;
}

std::optional<PlacedOperands> placeOperands(Bounds& bounds, std::span<const SolidUnionOperand> operands,
                                            std::uint64_t idNamespace, BrepValidationPolicy policy,
                                            SolidUnionLimits limits) {
    if (operands.size() < 2 || operands.size() > limits.maxOperands) return std::nullopt;
    return placeSortedOperands(bounds, operands, idNamespace, policy, "Contact face budget exceeded").placed;
}

void invertShellFaces(BrepStorage& storage, const Shell& shell) {
    for (const FaceId& faceId : shell.faces) {
        Face& face = storageFaceOf(storage, faceId);
        face.sameSense = !face.sameSense;
        for (const FaceBoundId& boundId : face.bounds) {
            FaceBound& bound = storageFaceBoundOf(storage, boundId);
            bound.orientation = !bound.orientation;
        }
    }
}

void pruneUnreferencedEntities(BrepStorage& storage) {
    std::set<SurfaceId> surfaces;
    std::set<FaceBoundId> bounds;
    for (const Face& face : storage.faces) {
        surfaces.insert(face.surface);
        bounds.insert(face.bounds.begin(), face.bounds.end());
    }
    keepOnlyIds(storage.faceBounds, bounds);
    std::set<LoopId> loops;
    for (const FaceBound& bound : storage.faceBounds) loops.insert(bound.loop);
    keepOnlyIds(storage.loops, loops);
    std::set<EdgeUseId> uses;
    for (const Loop& loop : storage.loops) uses.insert(loop.edgeUses.begin(), loop.edgeUses.end());
    keepOnlyIds(storage.edgeUses, uses);
    std::set<EdgeId> edges;
    for (const EdgeUse& use : storage.edgeUses) edges.insert(use.edge);
    keepOnlyIds(storage.edges, edges);
    std::set<CurveId> curves;
    std::set<VertexId> vertices;
    for (const Edge& edge : storage.edges) {
        curves.insert(edge.curve);
        vertices.insert(edge.start);
        vertices.insert(edge.end);
    }
    keepOnlyIds(storage.vertices, vertices);
    std::erase_if(storage.curves, [&](const geometry::AnalyticCurve& curve) { return !keptIn(curves, curve.id()); });
    std::erase_if(storage.surfaces,
                  [&](const geometry::AnalyticSurface& surface) { return !keptIn(surfaces, surface.id()); });
    std::erase_if(storage.pCurves, [&](const PCurve& pcurve) {
        return !keptIn(edges, pcurve.edge) || !keptIn(surfaces, pcurve.surface);
    });
}

std::shared_ptr<const Brep> closeSingleShellBrep(Bounds& bounds, BrepStorage&& storage, const Brep& placed,
                                                 std::size_t bodyIndex) {
    const Body& body = placed.storage.bodies.at(bodyIndex);
    Shell shell = firstShellOf(placed, bodyIndex);
    shell.faces.clear();
    for (const Face& face : storage.faces) shell.faces.push_back(face.id);
    Body closed = body;
    closed.shells = {shell.id};
    storage.shells.push_back(std::move(shell));
    storage.bodies.push_back(std::move(closed));
    pruneUnreferencedEntities(storage);
    chargeWork(bounds, 1);
    std::shared_ptr<const Brep> brep = makeBrep(std::move(storage));
    chargeWork(bounds, 1);
    return brep;
}

std::shared_ptr<const Brep> assembleSingleShellBrep(Bounds& bounds, BrepStorage&& storage, const Brep& placed,
                                                    std::size_t bodyIndex, const BrepValidationPolicy& policy) {
    std::shared_ptr<const Brep> brep = closeSingleShellBrep(bounds, std::move(storage), placed, bodyIndex);
    if (!validateBrep(*brep, policy).valid) return nullptr;
    return brep;
}

BrepStorage editableTablesOf(const Brep& placed) {
    BrepStorage storage = placed.storage;
    storage.shells.clear();
    storage.bodies.clear();
    return storage;
}

namespace {
template <class Record, class Id>
Record& storageRecordOf(std::vector<Record>& table, const Id& id) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const Record& record) { return record.id == id; });
    if (found == table.end()) throw Failure("union_contact_unresolved", "Contact boundary record is missing");
    return *found;
}
}  // namespace

Face& storageFaceOf(BrepStorage& storage, const FaceId& id) { return storageRecordOf(storage.faces, id); }
FaceBound& storageFaceBoundOf(BrepStorage& storage, const FaceBoundId& id) {
    return storageRecordOf(storage.faceBounds, id);
}
Edge& storageEdgeOf(BrepStorage& storage, const EdgeId& id) { return storageRecordOf(storage.edges, id); }

bool contactResultIsFinal(const SolidUnionResult& result) {
    return result.settled() || result.code == "union_budget" || result.code == "union_cancelled";
}

SolidUnionResult guardedRimRun(const char* refusal, const std::function<SolidUnionResult()>& run) {
    try {
        return run();
    } catch (const geometry::CodedFailure& failure) {
        // The planar contact failure and the body copy's both carry a code.
        if (failure.code == "union_budget" || failure.code == "union_cancelled")
            return failedSolidUnion(failure.code, failure.what());
    } catch (const std::exception&) {}
    return failedSolidUnion("union_contact_unresolved", refusal);
}

const geometry::PlanarSurface* planeOf(const Brep& brep, const Face& face) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    return surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
}

geometry::Vector3 outwardNormal(const geometry::PlanarSurface& plane, const Face& face, const Shell& shell) {
    const geometry::Vector3 axis = plane.placement().axis();
    return face.sameSense == shell.outward ? axis : -axis;
}

const Shell& firstShellOf(const Brep& placed, std::size_t index) {
    const Body& body = placed.storage.bodies.at(index);
    if (body.shells.empty()) throw Failure("union_contact_unresolved", "Contact boundary record is missing");
    return resolvedRecord(placed.findShell(body.shells.front()));
}

const Face& faceOf(const Brep& brep, const FaceId& id) { return resolvedRecord(brep.findFace(id)); }
const FaceBound& faceBoundOf(const Brep& brep, const FaceBoundId& id) { return resolvedRecord(brep.findFaceBound(id)); }
const Loop& loopOf(const Brep& brep, const LoopId& id) { return resolvedRecord(brep.findLoop(id)); }
const EdgeUse& edgeUseOf(const Brep& brep, const EdgeUseId& id) { return resolvedRecord(brep.findEdgeUse(id)); }
const Edge& edgeOf(const Brep& brep, const EdgeId& id) { return resolvedRecord(brep.findEdge(id)); }
const geometry::Point3& positionOf(const Brep& brep, const VertexId& id) {
    return resolvedRecord(brep.findVertex(id)).position;
}
const geometry::AnalyticCurve& curveOf(const Brep& brep, const CurveId& id) {
    return resolvedRecord(brep.findCurve(id));
}

const VertexId& useStartVertex(const Edge& edge, const EdgeUse& use) noexcept {
    return use.orientation ? edge.start : edge.end;
}

geometry::Vector3 unitVector(const geometry::Vector3& v) { return geometry::Direction3(v).vector(); }

std::optional<CircleView> circleViewOf(const geometry::AnalyticCurve& curve) {
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value()))
        return CircleView{circle, circle->domain(), true};
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value())) {
        if (const auto* basis = std::get_if<geometry::CircularCurve>(&trimmed->basis()))
            return CircleView{basis, trimmed->trim(), trimmed->sameSense()};
    }
    return std::nullopt;
}

SolidUnionResult readyResult(std::shared_ptr<const Brep> brep, std::vector<ResultFaceSource> sources, const char* code,
                             const char* message) {
    SolidUnionResult result;
    result.brep = std::move(brep);
    result.faceSources = std::move(sources);
    result.code = code;
    result.message = message;
    return result;
}

std::string withDiagnostics(std::string prefix, const BrepValidationReport& report) {
    for (const BrepDiagnostic& diagnostic : report.diagnostics) prefix += "; " + diagnostic.detail;
    return prefix;
}

}  // namespace morvi::topology::planar_contact_detail
