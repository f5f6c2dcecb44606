#include "topology/validation/validation_support.h"

#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

std::uint64_t validationKeyHash(const std::vector<std::uint64_t>& key) noexcept {
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (const std::uint64_t word : key) {
        h ^= word;
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

std::size_t ValidationKeyHash::operator()(const std::vector<std::uint64_t>& key) const noexcept {
    return static_cast<std::size_t>(validationKeyHash(key));
}

DiagnosticTable* diagnosticTable(BrepValidationCacheState* cache, int slot) {
    if (cache == nullptr) return nullptr;
    return &cache->table<DiagnosticTable>(static_cast<BrepValidationCacheSlot>(slot));
}

AnswerTable* answerTable(BrepValidationCacheState* cache) {
    if (cache == nullptr) return nullptr;
    return &cache->table<AnswerTable>(BrepValidationCacheSlot::containmentAnswers);
}

SampleTable* sampleTable(BrepValidationCacheState* cache, int slot) {
    if (cache == nullptr) return nullptr;
    return &cache->table<SampleTable>(static_cast<BrepValidationCacheSlot>(slot));
}

void replayOrRunFaceCheck(DiagnosticTable* table, std::vector<std::uint64_t> key, BrepValidationReport& report,
                          const std::function<void()>& check) {
    if (table == nullptr) {
        check();
        return;
    }
    if (const auto found = table->find(key); found != table->end()) {
        report.diagnostics.insert(report.diagnostics.end(), found->second.begin(), found->second.end());
        return;
    }
    const std::size_t before = report.diagnostics.size();
    check();
    std::vector<BrepDiagnostic> found(report.diagnostics.begin() + static_cast<std::ptrdiff_t>(before),
                                      report.diagnostics.end());
    table->emplace(std::move(key), std::move(found));
}

PCurveGroups groupPCurvesByEdgeAndSurface(const Brep& brep) {
    PCurveGroups groups;
    for (const PCurve& pcurve : brep.storage.pCurves)
        groups[{identityWords(pcurve.edge), identityWords(pcurve.surface)}].push_back(&pcurve);
    for (auto& [key, list] : groups)
        std::stable_sort(list.begin(), list.end(),
                         [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
    return groups;
}

const std::vector<const PCurve*>* pCurveGroup(const PCurveGroups& groups, const EdgeId& edge,
                                              const SurfaceId& surface) {
    const auto found = groups.find({identityWords(edge), identityWords(surface)});
    return found == groups.end() ? nullptr : &found->second;
}

namespace {

template <class Tag>
void appendIdentity(std::vector<std::uint64_t>& key, const geometry::StableId<Tag>& id) {
    key.push_back(id.namespaceWord());
    key.push_back(id.value());
}

void appendEdgeUseKey(const Brep& brep, const Face& face, const PCurveGroups& groups, const EdgeUseId& useId,
                      std::vector<std::uint64_t>& key) {
    key.push_back(separatorKeyWord);
    appendIdentity(key, useId);
    const EdgeUse* use = brep.findEdgeUse(useId);
    if (use == nullptr) {
        key.push_back(missingKeyWord);
        return;
    }
    key.push_back(use->orientation ? 1 : 0);
    appendIdentity(key, use->edge);
    const Edge* edge = brep.findEdge(use->edge);
    if (edge == nullptr) {
        key.push_back(missingKeyWord);
        return;
    }
    appendIdentity(key, edge->curve);
    key.push_back(edge->sameSense ? 1 : 0);
    appendIdentity(key, edge->start);
    appendIdentity(key, edge->end);
    if (const auto* group = pCurveGroup(groups, edge->id, face.surface)) {
        for (const PCurve* pcurve : *group) {
            appendIdentity(key, pcurve->id);
            key.push_back(pcurve->occurrence);
        }
    }
}

}  // namespace

std::vector<std::uint64_t> faceContentKey(const Brep& brep, const Face& face, const PCurveGroups& groups) {
    std::vector<std::uint64_t> key;
    appendIdentity(key, face.id);
    appendIdentity(key, face.surface);
    key.push_back(face.sameSense ? 1 : 0);
    for (const FaceBoundId& boundId : face.bounds) {
        key.push_back(separatorKeyWord);
        appendIdentity(key, boundId);
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) {
            key.push_back(missingKeyWord);
            continue;
        }
        // Sign-extended so that a stored role keeps its 32-bit meaning.
        key.push_back(static_cast<std::uint64_t>(
            static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bound->role)))));
        key.push_back(bound->orientation ? 1 : 0);
        appendIdentity(key, bound->loop);
        const Loop* loop = brep.findLoop(bound->loop);
        if (loop == nullptr) {
            key.push_back(missingKeyWord);
            continue;
        }
        key.push_back(loop->edgeUses.size());
        for (const EdgeUseId& useId : loop->edgeUses) appendEdgeUseKey(brep, face, groups, useId, key);
    }
    return key;
}

const FaceBound* outerBoundOf(const Brep& brep, const Face& face) {
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound != nullptr && bound->role == FaceBoundRole::outer) return bound;
    }
    return nullptr;
}

bool sampleEdgeUse(const Brep& brep, const EdgeUseId& useId, bool reverse, SampleTable* edgeSamples,
                   std::size_t samples, std::vector<geometry::Point3>& out) {
    const EdgeUse* use = brep.findEdgeUse(useId);
    if (use == nullptr) return false;
    const Edge* edge = brep.findEdge(use->edge);
    if (edge == nullptr) return false;
    const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
    if (curve == nullptr) return false;
    const bool along = (use->orientation != reverse) == edge->sameSense;

    std::vector<std::uint64_t> key;
    if (edgeSamples != nullptr) {
        key = {edge->curve.namespaceWord(), edge->curve.value(), along ? 1ULL : 0ULL};
        if (const auto found = edgeSamples->find(key); found != edgeSamples->end()) {
            const std::vector<double>& flat = found->second;
            for (std::size_t i = 0; i + 2 < flat.size(); i += 3) out.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
            return true;
        }
    }
    const geometry::ParameterDomain domain = curve->domain();
    const std::size_t count = curve->kind() == geometry::CurveKind::straightLine ? 1 : samples;
    const std::size_t first = out.size();
    for (std::size_t k = 0; k < count; ++k) {
        const double fraction = static_cast<double>(k) / static_cast<double>(count);
        const double t =
            along ? std::lerp(domain.lower, domain.upper, fraction) : std::lerp(domain.upper, domain.lower, fraction);
        out.push_back(curve->evaluate(t).point);
    }
    if (edgeSamples != nullptr) {
        std::vector<double> flat;
        flat.reserve((out.size() - first) * 3);
        for (std::size_t i = first; i < out.size(); ++i) {
            flat.push_back(out[i].x());
            flat.push_back(out[i].y());
            flat.push_back(out[i].z());
        }
        edgeSamples->emplace(std::move(key), std::move(flat));
    }
    return true;
}

std::vector<geometry::Point3> sampleFaceBound(const Brep& brep, const FaceBound& bound, SampleTable* edgeSamples,
                                              std::size_t samples) {
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return {};
    if (samples == 0) samples = 16;
    std::vector<geometry::Point3> points;
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeUseId& use = bound.orientation ? loop->edgeUses[i] : loop->edgeUses[n - 1 - i];
        if (!sampleEdgeUse(brep, use, !bound.orientation, edgeSamples, samples, points)) return {};
    }
    return points;
}

std::vector<geometry::Point3> faceBoundPolygon(const Brep& brep, const FaceBound& bound, std::size_t count) {
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return {};
    const std::size_t n = loop->edgeUses.size();
    if (count == 0) count = n == 1 ? 3 : n == 2 ? 2 : 1;
    const bool forward = bound.orientation;
    std::vector<geometry::Point3> points;
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeUse* use = brep.findEdgeUse(forward ? loop->edgeUses[i] : loop->edgeUses[n - 1 - i]);
        if (use == nullptr) return {};
        const Edge* edge = brep.findEdge(use->edge);
        if (edge == nullptr) return {};
        const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const bool sameDirection = use->orientation == edge->sameSense;
        const bool entersAtLower = forward ? sameDirection : !sameDirection;
        const geometry::ParameterDomain domain = curve->domain();
        const double entry = entersAtLower ? domain.lower : domain.upper;
        const double exit = entersAtLower ? domain.upper : domain.lower;
        const bool entersAtStart = forward ? use->orientation : !use->orientation;
        const Vertex* vertex = brep.findVertex(entersAtStart ? edge->start : edge->end);
        if (vertex == nullptr) return {};
        points.push_back(vertex->position);
        for (std::size_t k = 1; k < count; ++k)
            points.push_back(
                curve->evaluate(std::lerp(entry, exit, static_cast<double>(k) / static_cast<double>(count))).point);
    }
    return points;
}

std::pair<VertexId, VertexId> edgeUseVertexPair(const Brep& brep, const EdgeUse& use, bool invert) {
    const Edge* edge = brep.findEdge(use.edge);
    if (edge == nullptr) return {};
    if (use.orientation != invert) return {edge->start, edge->end};
    return {edge->end, edge->start};
}

}  // namespace morvi::topology
