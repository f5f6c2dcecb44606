#include "topology/copy/native_body_copy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "geometry/kernel/work_budget.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/native_body_substitution.h"
#include "topology/copy/native_seam_rejoin.h"

namespace morvi::topology {

namespace {

using geometry::WorkBudget;

[[noreturn]] void stopCopy(geometry::WorkStop stop) {
    if (stop == geometry::WorkStop::cancelled)
        throw NativeBodyCopyError("union_cancelled", "Native body copy cancelled");
    throw NativeBodyCopyError("union_budget", "Native body copy budget exceeded");
}

// Cancellation is polled before every charge; the count never passes the
// budget.
constexpr geometry::WorkBudgetRules copyBudgetRules{.countRefused = false, .onStop = stopCopy};

template <class Record>
const Record& resolved(const Record* record) {
    if (record == nullptr) throw std::invalid_argument("Native body reference does not resolve");
    return *record;
}

void requireRigidPlacement(const geometry::Transform3& placement) {
    const double a[3] = {placement.at(0, 0), placement.at(1, 0), placement.at(2, 0)};
    const double b[3] = {placement.at(0, 1), placement.at(1, 1), placement.at(2, 1)};
    const double c[3] = {placement.at(0, 2), placement.at(1, 2), placement.at(2, 2)};
    auto dot3 = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const bool unitAxes = std::abs(std::sqrt(dot3(a, a)) - 1.0) <= 1e-10 &&
                          std::abs(std::sqrt(dot3(b, b)) - 1.0) <= 1e-10 &&
                          std::abs(std::sqrt(dot3(c, c)) - 1.0) <= 1e-10;
    const bool orthogonal = std::abs(dot3(a, b)) + std::abs(dot3(a, c)) + std::abs(dot3(b, c)) <= 1e-10;
    if (!unitAxes || !orthogonal || !(placement.determinant() > 0.0))
        throw std::invalid_argument("Native body copy requires a proper rigid placement");
}

void chargeCurveSize(WorkBudget& budget, const geometry::AnalyticCurve& curve) {
    auto chargeSpline = [&budget](const geometry::BSplineCurve& spline) {
        budget.charge(spline.controlPoints().size());
        budget.charge(spline.knotValues().size());
    };
    const auto& value = curve.value();
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value)) {
        chargeSpline(*spline);
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value)) {
        chargeSpline(rational->base());
    } else if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value)) {
        if (const auto* basis = std::get_if<geometry::BSplineCurve>(&trimmed->basis())) chargeSpline(*basis);
    }
}

void chargeSurfaceSize(WorkBudget& budget, const geometry::AnalyticSurface& surface) {
    const geometry::ControlNet* net = nullptr;
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) net = &spline->controlNet();
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        net = &rational->controlNet();
    if (net == nullptr) return;
    for (const auto& row : *net) budget.charge(row.size());
}

// One copy in progress: the source, the sets collected from it and the maps
// from source to new identities.
class BodyCopier {
public:
    BodyCopier(BrepBuilder& builder, const SolidUnionOperand& operand, bool flip, const MirrorPlacement& mirror,
               WorkBudget& budget, const std::set<FaceId>* faceFilter, const NativeBodySubstitution* substitution)
        : builder_(builder),
          operand_(operand),
          flip_(flip),
          mirror_(mirror),
          budget_(budget),
          faceFilter_(faceFilter),
          substitution_(substitution),
          reverseLoops_(flip != mirror.mirrored) {}

    NativeBodyCopy run();

private:
    const Brep& source() const { return *operand_.brep; }
    void collect(const Body& body);
    void createGeometry();
    void createVertices();
    void createEdges();
    void createSubstitutionEdges();
    void createPCurves();
    void createEdgeUses();
    void createLoops();
    void createFaceBounds();
    void recordVertexAndEdgeProvenance();
    void createFaces();
    void createShells(const Body& body);

    [[nodiscard]] EdgeId collectedEdge(const EdgeId& edge) const;
    [[nodiscard]] bool edgeReversedByReplacement(const EdgeId& edge) const;
    [[nodiscard]] VertexId endpoint(const EdgeId& edge, bool atEnd) const;
    [[nodiscard]] VertexId mergedVertex(VertexId vertex) const;
    [[nodiscard]] std::optional<geometry::Point3> substitutedPosition(const VertexId& vertex) const;
    [[nodiscard]] VertexId useStart(const EdgeUse& use) const;
    [[nodiscard]] VertexId useEnd(const EdgeUse& use) const;
    [[nodiscard]] std::vector<EdgeUseId> bridgedUseList(const Loop& loop);

    BrepBuilder& builder_;
    const SolidUnionOperand& operand_;
    bool flip_;
    const MirrorPlacement& mirror_;
    WorkBudget& budget_;
    const std::set<FaceId>* faceFilter_;
    const NativeBodySubstitution* substitution_;
    bool reverseLoops_;

    std::set<FaceId> faces_;
    std::set<SurfaceId> surfaces_;
    std::set<FaceBoundId> bounds_;
    std::set<LoopId> loops_;
    std::set<EdgeUseId> edgeUses_;
    std::set<EdgeId> edges_;
    std::set<CurveId> curves_;
    std::set<VertexId> vertices_;

    std::map<CurveId, CurveId> newCurves_;
    std::map<SurfaceId, SurfaceId> newSurfaces_;
    std::set<SurfaceId> reversedSurfaces_;
    std::map<SurfaceId, double> angleSums_;
    std::map<VertexId, VertexId> newVertices_;
    std::map<VertexId, geometry::Point3> positions_;
    std::map<EdgeId, EdgeId> newEdges_;
    std::vector<EdgeId> bridgingEdges_;
    std::vector<EdgeId> seamEdges_;
    std::map<EdgeUseId, EdgeUseId> newEdgeUses_;
    std::map<LoopId, LoopId> newLoops_;
    std::map<LoopId, std::vector<LoopId>> extraLoops_;
    std::map<FaceBoundId, FaceBoundId> newBounds_;
    NativeBodyCopy result_;
};

EdgeId BodyCopier::collectedEdge(const EdgeId& edge) const {
    if (substitution_ == nullptr) return edge;
    const auto replaced = substitution_->replacedEdges.find(edge);
    return replaced == substitution_->replacedEdges.end() ? edge : replaced->second.edge;
}

bool BodyCopier::edgeReversedByReplacement(const EdgeId& edge) const {
    if (substitution_ == nullptr) return false;
    const auto replaced = substitution_->replacedEdges.find(edge);
    return replaced != substitution_->replacedEdges.end() && replaced->second.reversed;
}

// A cycle in the merge map would send the walk round for ever; it is refused
// once the walk has taken more steps than the map has entries.
VertexId BodyCopier::mergedVertex(VertexId vertex) const {
    const auto& merged = substitution_->mergedVertices;
    std::size_t steps = 0;
    for (auto next = merged.find(vertex); next != merged.end(); next = merged.find(vertex)) {
        if (++steps > merged.size()) throw std::invalid_argument("Merged vertices of a substitution form a cycle");
        vertex = next->second;
    }
    return vertex;
}

VertexId BodyCopier::endpoint(const EdgeId& edgeId, bool atEnd) const {
    const Edge& edge = resolved(source().findEdge(edgeId));
    VertexId vertex = atEnd ? edge.end : edge.start;
    if (substitution_ == nullptr) return vertex;
    vertex = mergedVertex(vertex);
    for (const NativeVertexSplit& split : substitution_->vertexSplits) {
        if (split.from == vertex && split.movedEdges.contains(edgeId)) vertex = split.to;
    }
    return vertex;
}

VertexId BodyCopier::useStart(const EdgeUse& use) const {
    const bool forward = use.orientation != edgeReversedByReplacement(use.edge);
    return endpoint(collectedEdge(use.edge), !forward);
}

VertexId BodyCopier::useEnd(const EdgeUse& use) const {
    const bool forward = use.orientation != edgeReversedByReplacement(use.edge);
    return endpoint(collectedEdge(use.edge), forward);
}

void BodyCopier::collect(const Body& body) {
    for (const ShellId& shellId : body.shells) {
        budget_.charge(1);
        const Shell& shell = resolved(source().findShell(shellId));
        for (const FaceId& face : shell.faces) {
            budget_.charge(1);
            if (faceFilter_ != nullptr && !faceFilter_->contains(face)) continue;
            if (substitution_ != nullptr && substitution_->omittedFaces.contains(face)) continue;
            faces_.insert(face);
        }
    }
    for (const FaceId& faceId : faces_) {
        budget_.charge(1);
        const Face& face = resolved(source().findFace(faceId));
        surfaces_.insert(face.surface);
        bounds_.insert(face.bounds.begin(), face.bounds.end());
    }
    for (const FaceBoundId& boundId : bounds_) {
        budget_.charge(1);
        loops_.insert(resolved(source().findFaceBound(boundId)).loop);
    }
    for (const LoopId& loopId : loops_) {
        budget_.charge(1);
        for (const EdgeUseId& useId : resolved(source().findLoop(loopId)).edgeUses) {
            if (substitution_ != nullptr &&
                substitution_->omittedEdges.contains(resolved(source().findEdgeUse(useId)).edge))
                continue;
            edgeUses_.insert(useId);
        }
    }
    for (const EdgeUseId& useId : edgeUses_) {
        budget_.charge(1);
        edges_.insert(collectedEdge(resolved(source().findEdgeUse(useId)).edge));
    }
    for (const EdgeId& edgeId : edges_) {
        budget_.charge(1);
        curves_.insert(resolved(source().findEdge(edgeId)).curve);
        vertices_.insert(endpoint(edgeId, false));
        vertices_.insert(endpoint(edgeId, true));
    }
}

void BodyCopier::createGeometry() {
    for (const CurveId& curveId : curves_) {
        budget_.charge(1);
        const geometry::AnalyticCurve& curve = resolved(source().findCurve(curveId));
        chargeCurveSize(budget_, curve);
        if (substitution_ != nullptr) {
            if (const auto maker = substitution_->curves.find(curveId); maker != substitution_->curves.end()) {
                newCurves_.emplace(curveId, maker->second(builder_));
                continue;
            }
        }
        newCurves_.emplace(curveId, mirror_.mirrored ? appendMirroredCurve(builder_, curve, mirror_)
                                                     : appendTransformedCurve(builder_, curve, operand_.placement));
    }
    for (const SurfaceId& surfaceId : surfaces_) {
        budget_.charge(1);
        const geometry::AnalyticSurface& surface = resolved(source().findSurface(surfaceId));
        chargeSurfaceSize(budget_, surface);
        if (mirror_.mirrored) {
            const MirroredSurface mirrored = appendMirroredSurface(builder_, surface, mirror_);
            newSurfaces_.emplace(surfaceId, mirrored.id);
            if (mirrored.reversed) reversedSurfaces_.insert(surfaceId);
            if (mirrored.angleSum) angleSums_.emplace(surfaceId, *mirrored.angleSum);
            continue;
        }
        if (substitution_ != nullptr) {
            if (const auto maker = substitution_->surfaces.find(surfaceId); maker != substitution_->surfaces.end()) {
                newSurfaces_.emplace(surfaceId, maker->second(builder_));
                if (substitution_->reversedSurfaces.contains(surfaceId)) reversedSurfaces_.insert(surfaceId);
                continue;
            }
        }
        newSurfaces_.emplace(surfaceId, appendTransformedSurface(builder_, surface, operand_.placement));
    }
}

std::optional<geometry::Point3> BodyCopier::substitutedPosition(const VertexId& vertex) const {
    if (substitution_ == nullptr) return std::nullopt;
    const auto given = substitution_->vertexPositions.find(vertex);
    if (given == substitution_->vertexPositions.end()) return std::nullopt;
    return given->second;
}

void BodyCopier::createVertices() {
    for (const VertexId& vertexId : vertices_) {
        budget_.charge(1);
        const NativeVertexSplit* split = nullptr;
        if (substitution_ != nullptr) {
            for (const NativeVertexSplit& candidate : substitution_->vertexSplits) {
                if (candidate.to == vertexId) {
                    split = &candidate;
                    break;
                }
            }
        }
        std::optional<geometry::Point3> position;
        std::optional<StepInstanceId> stepInstance;
        if (split != nullptr) {
            position = split->position;
            if (const Vertex* from = source().findVertex(split->from)) stepInstance = from->stepInstance;
        } else {
            const Vertex& vertex = resolved(source().findVertex(vertexId));
            stepInstance = vertex.stepInstance;
            position = substitutedPosition(vertexId);
            if (!position) {
                position = mirror_.mirrored ? mirror_.mapPoint(vertex.position)
                                            : operand_.placement.applyToPoint(vertex.position);
            }
        }
        newVertices_.emplace(vertexId, builder_.addVertex(*position, stepInstance));
        positions_.emplace(vertexId, *position);
    }
}

void BodyCopier::createEdges() {
    for (const EdgeId& edgeId : edges_) {
        budget_.charge(1);
        const Edge& edge = resolved(source().findEdge(edgeId));
        newEdges_.emplace(edgeId, builder_.addEdgeWithSense(
                                      newCurves_.at(edge.curve), newVertices_.at(endpoint(edgeId, false)),
                                      newVertices_.at(endpoint(edgeId, true)), edge.sameSense, edge.stepInstance));
    }
}

void BodyCopier::createSubstitutionEdges() {
    if (substitution_ == nullptr) return;
    auto straightEdge = [this](const VertexId& from, const geometry::Point3& target, const VertexId& to) {
        const geometry::Point3& origin = positions_.at(from);
        const geometry::Vector3 span = target - origin;
        const double distance = span.length();
        const CurveId line = builder_.addLine(origin, geometry::Direction3(span), {0.0, distance});
        return builder_.addEdgeWithSense(line, newVertices_.at(from), newVertices_.at(to), true, std::nullopt);
    };
    for (const NativeVertexSplit& split : substitution_->vertexSplits) {
        budget_.charge(1);
        bridgingEdges_.push_back(straightEdge(split.from, split.position, split.to));
    }
    for (const NativeSeamRejoin& rejoin : substitution_->seamRejoins) {
        budget_.charge(1);
        seamEdges_.push_back(straightEdge(rejoin.start, positions_.at(rejoin.end), rejoin.end));
    }
}

void BodyCopier::createPCurves() {
    std::vector<const PCurve*> kept;
    for (const PCurve& pCurve : source().storage.pCurves) {
        budget_.charge(1);
        if (!newEdges_.contains(pCurve.edge) || !newSurfaces_.contains(pCurve.surface)) continue;
        if (substitution_ != nullptr) {
            if (substitution_->dropPCurvesOn.contains(pCurve.surface)) continue;
            if (substitution_->curves.contains(resolved(source().findEdge(pCurve.edge)).curve)) continue;
        }
        kept.push_back(&pCurve);
    }
    // A copy that reverses its loops meets the uses of a seam edge in the
    // other order, so the occurrences are renumbered the other way round:
    // each use keeps the p-curve it had.
    const bool descending = reverseLoops_;
    std::sort(kept.begin(), kept.end(), [descending](const PCurve* a, const PCurve* b) {
        if (a->edge != b->edge) return a->edge < b->edge;
        if (a->surface != b->surface) return a->surface < b->surface;
        return descending ? a->occurrence > b->occurrence : a->occurrence < b->occurrence;
    });
    for (const PCurve* pCurve : kept) {
        budget_.charge(1);
        const auto angleSum = angleSums_.find(pCurve->surface);
        geometry::ParametricCurve curve =
            angleSum != angleSums_.end() ? pCurve->curve.mirroredU(angleSum->second) : pCurve->curve;
        builder_.addPCurve(newEdges_.at(pCurve->edge), newSurfaces_.at(pCurve->surface), std::move(curve),
                           pCurve->stepInstance);
    }
    if (substitution_ == nullptr) return;
    for (const auto& [key, pCurves] : substitution_->addedPCurves) {
        const auto edge = newEdges_.find(key.first);
        const auto surface = newSurfaces_.find(key.second);
        if (edge == newEdges_.end() || surface == newSurfaces_.end()) continue;
        for (const geometry::ParametricCurve& curve : pCurves) builder_.addPCurve(edge->second, surface->second, curve);
    }
    for (std::size_t r = 0; r < substitution_->seamRejoins.size(); ++r) {
        const NativeSeamRejoin& rejoin = substitution_->seamRejoins[r];
        for (const geometry::ParametricCurve& curve : rejoin.pcurves)
            builder_.addPCurve(seamEdges_[r], newSurfaces_.at(rejoin.surface), curve);
    }
}

void BodyCopier::createEdgeUses() {
    for (const EdgeUseId& useId : edgeUses_) {
        budget_.charge(1);
        const EdgeUse& use = resolved(source().findEdgeUse(useId));
        const bool orientation = (use.orientation != reverseLoops_) != edgeReversedByReplacement(use.edge);
        newEdgeUses_.emplace(useId,
                             builder_.addEdgeUse(newEdges_.at(collectedEdge(use.edge)), orientation, use.stepInstance));
    }
}

// The loop's copied uses with a bridging use inserted wherever consecutive
// uses meet at the two vertices of a split.
std::vector<EdgeUseId> BodyCopier::bridgedUseList(const Loop& loop) {
    std::vector<const EdgeUse*> copied;
    for (const EdgeUseId& useId : loop.edgeUses) {
        if (newEdgeUses_.contains(useId)) copied.push_back(&resolved(source().findEdgeUse(useId)));
    }
    std::vector<EdgeUseId> list;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        list.push_back(newEdgeUses_.at(copied[i]->id));
        if (substitution_ == nullptr || substitution_->vertexSplits.empty()) continue;
        const VertexId a = useEnd(*copied[i]);
        const VertexId b = useStart(*copied[(i + 1) % copied.size()]);
        const auto& splits = substitution_->vertexSplits;
        for (std::size_t s = 0; s < splits.size(); ++s) {
            if (splits[s].from == a && splits[s].to == b) {
                list.push_back(builder_.addEdgeUse(bridgingEdges_[s], true, std::nullopt));
            } else if (splits[s].to == a && splits[s].from == b) {
                list.push_back(builder_.addEdgeUse(bridgingEdges_[s], false, std::nullopt));
            }
        }
    }
    return list;
}

void BodyCopier::createLoops() {
    for (const LoopId& loopId : loops_) {
        budget_.charge(1);
        const Loop& loop = resolved(source().findLoop(loopId));
        std::optional<RejoinedLoop> rejoined;
        if (substitution_ != nullptr && !substitution_->seamRejoins.empty()) {
            rejoined = rejoinSeamOfLoop(source(), loop, substitution_->seamRejoins, newEdgeUses_,
                                        [this](std::size_t rejoinIndex, bool forward) {
                                            return builder_.addEdgeUse(seamEdges_[rejoinIndex],
                                                                       forward != reverseLoops_, std::nullopt);
                                        });
        }
        std::vector<EdgeUseId> list = rejoined ? std::move(rejoined->mainList) : bridgedUseList(loop);
        if (reverseLoops_) std::reverse(list.begin(), list.end());
        newLoops_.emplace(loopId, builder_.addLoop(std::move(list), loop.stepInstance));
        if (!rejoined) continue;
        std::vector<LoopId>& extras = extraLoops_[loopId];
        for (std::vector<EdgeUseId>& extra : rejoined->extraLoops) {
            if (reverseLoops_) std::reverse(extra.begin(), extra.end());
            extras.push_back(builder_.addLoop(std::move(extra), std::nullopt));
        }
    }
}

void BodyCopier::createFaceBounds() {
    for (const FaceBoundId& boundId : bounds_) {
        budget_.charge(1);
        const FaceBound& bound = resolved(source().findFaceBound(boundId));
        newBounds_.emplace(boundId, builder_.addFaceBound(newLoops_.at(bound.loop), bound.role, bound.orientation,
                                                          bound.stepInstance));
    }
}

void BodyCopier::recordVertexAndEdgeProvenance() {
    for (const VertexId& vertex : vertices_) {
        result_.entities.push_back({IdentityWords::of(newVertices_.at(vertex)),
                                    OperandEntityKind::vertex,
                                    {{operand_.identity, IdentityWords::of(vertex), OperandEntityKind::vertex}},
                                    true});
    }
    for (const EdgeId& edge : edges_) {
        result_.entities.push_back({IdentityWords::of(newEdges_.at(edge)),
                                    OperandEntityKind::edge,
                                    {{operand_.identity, IdentityWords::of(edge), OperandEntityKind::edge}},
                                    true});
    }
    if (substitution_ == nullptr) return;
    for (std::size_t r = 0; r < substitution_->seamRejoins.size(); ++r) {
        NativeEntityCopy entry{IdentityWords::of(seamEdges_[r]), OperandEntityKind::edge, {}, false};
        for (const EdgeId& piece : substitution_->seamRejoins[r].pieces)
            entry.sources.push_back({operand_.identity, IdentityWords::of(piece), OperandEntityKind::edge});
        result_.entities.push_back(std::move(entry));
    }
}

void BodyCopier::createFaces() {
    for (const FaceId& faceId : faces_) {
        budget_.charge(1);
        const Face& face = resolved(source().findFace(faceId));
        std::vector<FaceBoundId> bounds;
        for (const FaceBoundId& bound : face.bounds) bounds.push_back(newBounds_.at(bound));
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound& bound = resolved(source().findFaceBound(boundId));
            const auto extras = extraLoops_.find(bound.loop);
            if (extras == extraLoops_.end()) continue;
            for (const LoopId& extra : extras->second)
                bounds.push_back(builder_.addFaceBound(extra, FaceBoundRole::inner, bound.orientation, std::nullopt));
        }
        const bool sense = (face.sameSense != flip_) != reversedSurfaces_.contains(face.surface);
        const FaceId created =
            builder_.addFace(newSurfaces_.at(face.surface), std::move(bounds), sense, face.stepInstance);
        result_.faces.push_back({created, operand_.identity, faceId});
        result_.entities.push_back({IdentityWords::of(created),
                                    OperandEntityKind::face,
                                    {{operand_.identity, IdentityWords::of(faceId), OperandEntityKind::face}},
                                    !flip_});
    }
}

void BodyCopier::createShells(const Body& body) {
    std::map<FaceId, FaceId> newFaces;
    for (const NativeFaceCopy& copy : result_.faces) newFaces.emplace(copy.source, copy.face);
    for (const ShellId& shellId : body.shells) {
        budget_.charge(1);
        const Shell& shell = resolved(source().findShell(shellId));
        std::vector<FaceId> faces;
        for (const FaceId& face : shell.faces) {
            if (const auto found = newFaces.find(face); found != newFaces.end()) faces.push_back(found->second);
        }
        if (faces.empty()) continue;
        ShellRole role = shell.role;
        if (flip_) role = role == ShellRole::outer ? ShellRole::inner : ShellRole::outer;
        result_.shells.push_back(builder_.addShell(std::move(faces), shell.stepInstance, role, shell.outward));
    }
}

NativeBodyCopy BodyCopier::run() {
    budget_.charge(1);
    const Body* body = operand_.brep ? operand_.brep->findBody(operand_.body) : nullptr;
    if (body == nullptr) throw std::invalid_argument("Missing native body");
    requireRigidPlacement(operand_.placement);

    collect(*body);
    createGeometry();
    createVertices();
    createEdges();
    createSubstitutionEdges();
    createPCurves();
    createEdgeUses();
    createLoops();
    createFaceBounds();
    recordVertexAndEdgeProvenance();
    createFaces();
    createShells(*body);
    result_.workUnits = budget_.used();
    return std::move(result_);
}

MirrorPlacement unmirrored(const SolidUnionOperand& operand) {
    return MirrorPlacement{geometry::Point3(0.0, 0.0, 0.0), geometry::Direction3(0.0, 0.0, 1.0), operand.placement,
                           false};
}

}  // namespace

NativeBodyCopy copyNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand, bool flip,
                              const MirrorPlacement& mirror, std::size_t budget, std::function<bool()> cancel,
                              const std::set<FaceId>* faceFilter, const NativeBodySubstitution* substitution) {
    WorkBudget copyBudget(budget, std::move(cancel), copyBudgetRules);
    return BodyCopier(builder, operand, flip, mirror, copyBudget, faceFilter, substitution).run();
}

NativeBodyCopy appendNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand, bool flip, std::size_t budget,
                                std::function<bool()> cancel) {
    return copyNativeBody(builder, operand, flip, unmirrored(operand), budget, std::move(cancel), nullptr, nullptr);
}

NativeBodyCopy appendMirroredNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand,
                                        const geometry::Point3& planeOrigin, const geometry::Direction3& planeNormal,
                                        std::size_t budget, std::function<bool()> cancel) {
    const MirrorPlacement mirror{planeOrigin, planeNormal, operand.placement, true};
    return copyNativeBody(builder, operand, false, mirror, budget, std::move(cancel), nullptr, nullptr);
}

NativeBodyCopy appendNativeBodyFaces(BrepBuilder& builder, const SolidUnionOperand& operand,
                                     const std::set<FaceId>& faces, std::size_t budget, std::function<bool()> cancel) {
    return copyNativeBody(builder, operand, false, unmirrored(operand), budget, std::move(cancel), &faces, nullptr);
}

NativeBodyCopy appendSubstitutedNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand,
                                           const NativeBodySubstitution& substitution, std::size_t budget,
                                           std::function<bool()> cancel) {
    return copyNativeBody(builder, operand, false, unmirrored(operand), budget, std::move(cancel), nullptr,
                          &substitution);
}

}  // namespace morvi::topology
