#include "topology/boolean/finishing/spline_band_face_consolidation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

const ConsolidationTexts splineBandTexts{
    "",
    "Spline band consolidation found an invalid ID",
    "Spline band consolidation requires one result ID namespace",
    "Spline band consolidation exhausted result IDs",
    "",
    "Spline band consolidation exceeded its work budget",
    "",
    true,
};

constexpr const char* splineBandMissingEdgeText = "Spline band boundary references a missing edge";

struct SplineBandCandidate {
    SplineBand band;
    const geometry::AnalyticSurface* surface = nullptr;
};

struct SplineBandGroup {
    std::vector<FaceId> faces;
    std::vector<std::size_t> members;
    std::vector<FaceEdgeIncidence> boundary;
};

const geometry::BSplineSurface* bandSplinePartOf(const geometry::AnalyticSurface& surface) {
    if (const auto* plain = std::get_if<geometry::BSplineSurface>(&surface.value())) return plain;
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        return &rational->base();
    return nullptr;
}

class SplineBandConsolidation {
public:
    SplineBandConsolidation(const Brep& brep, const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                            const std::function<bool()>& cancel)
        : brep_(brep), policy_(policy), budget_(cancel, limits) {}

    void run(SolidUnionResult& result) {
        std::vector<SplineBandGroup> groups = findGroups();
        if (groups.empty()) return;
        ResultIdSequence ids = scanResultIds(brep_, splineBandTexts);
        BrepStorage storage = brep_.storage;
        std::map<SurfaceId, SurfaceId> surfaceMap;
        std::map<FaceId, FaceId> faceMap;
        std::vector<ConsolidatedFace> merges;
        for (const SplineBandGroup& group : groups) {
            const SplineBand& first = candidates_[group.members.front()].band;
            const SplineBand& last = candidates_[group.members.back()].band;
            const SurfaceId surfaceId = ids.next<geometry::SurfaceIdTag>();
            storage.surfaces.push_back(mergedSurface(surfaceId, candidates_[group.members.front()], last));
            Loop loop;
            for (const FaceEdgeIncidence& use : group.boundary) {
                const EdgeUseId useId = ids.next<geometry::EdgeUseIdTag>();
                storage.edgeUses.push_back({useId, use.edge, use.forward, std::nullopt});
                loop.edgeUses.push_back(useId);
            }
            loop.id = ids.next<geometry::LoopIdTag>();
            storage.loops.push_back(loop);
            const FaceBoundId boundId = ids.next<geometry::FaceBoundIdTag>();
            storage.faceBounds.push_back({boundId, loop.id, FaceBoundRole::outer, true, std::nullopt});
            const FaceId faceId = ids.next<geometry::FaceIdTag>();
            storage.faces.push_back({faceId, surfaceId, {boundId}, first.faceSameSense, std::nullopt});
            merges.push_back({faceId, group.faces});
            for (std::size_t member : group.members) {
                faceMap[candidates_[member].band.face] = faceId;
                surfaceMap[candidates_[member].band.surface] = surfaceId;
            }
        }
        for (PCurve& record : storage.pCurves) {
            auto found = surfaceMap.find(record.surface);
            if (found != surfaceMap.end()) record.surface = found->second;
        }
        std::erase_if(storage.faces, [&](const Face& face) { return faceMap.count(face.id) != 0; });
        rewriteShellFaces(storage, merges);
        planar_contact_detail::pruneUnreferencedEntities(storage);
        std::shared_ptr<const Brep> merged = makeBrep(std::move(storage));
        if (!validateBrep(*merged, policy_).valid) return;
        SolidUnionResult copy = result;
        installFaceMerges(copy, std::move(merged), merges, true);
        result = std::move(copy);
    }

private:
    std::vector<SplineBandGroup> findGroups() {
        std::map<SurfaceId, std::size_t> uses;
        for (const Face& face : brep_.storage.faces) ++uses[face.surface];
        std::vector<SplineBandGroup> groups;
        for (const Shell& shell : brep_.storage.shells) {
            budget_.charge(1);
            std::vector<std::size_t> local;
            for (const FaceId& faceId : shell.faces) {
                const Face* face = brep_.findFace(faceId);
                if (face == nullptr || uses[face->surface] > 1) continue;
                const geometry::AnalyticSurface* surface = brep_.findSurface(face->surface);
                const geometry::BSplineSurface* spline = surface != nullptr ? bandSplinePartOf(*surface) : nullptr;
                if (spline == nullptr) continue;
                std::optional<SplineBand> band = makeSplineBand(*face, *spline);
                if (!band) continue;
                if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface->value()))
                    band->weights = &rational->weights();
                local.push_back(candidates_.size());
                candidates_.push_back({std::move(*band), surface});
            }
            if (local.size() < 2) continue;
            std::vector<std::size_t> parent(local.size());
            for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
            std::vector<FaceId> faces;
            for (std::size_t index : local) faces.push_back(candidates_[index].band.face);
            for (const auto& [edge, list] : edgeFaceIndices(brep_, faces)) {
                budget_.charge(list.size());
                if (list.size() != 2 || list[0] == list[1]) continue;
                if (!bandsContinue(candidates_[local[list[0]]].band, candidates_[local[list[1]]].band,
                                   policy_.tolerance.linear))
                    continue;
                const std::size_t rootB = findSetRootHalving(parent, list[1]);
                parent[rootB] = findSetRootHalving(parent, list[0]);
            }
            std::map<std::size_t, std::vector<std::size_t>> byRoot;
            for (std::size_t i = 0; i < local.size(); ++i) byRoot[findSetRootHalving(parent, i)].push_back(local[i]);
            for (auto& [root, members] : byRoot) {
                if (members.size() < 2) continue;
                std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
                    return candidates_[a].band.vStart < candidates_[b].band.vStart;
                });
                bool ordered = true;
                for (std::size_t i = 1; i < members.size() && ordered; ++i) {
                    const SplineBand& p = candidates_[members[i - 1]].band;
                    const SplineBand& n = candidates_[members[i]].band;
                    ordered = bandsContinue(p, n, policy_.tolerance.linear) && p.vEnd <= n.vStart + 1e-9;
                }
                if (!ordered) continue;
                std::vector<FaceId> groupFaces;
                for (std::size_t m : members) groupFaces.push_back(candidates_[m].band.face);
                std::optional<std::vector<FaceEdgeIncidence>> boundary = mergedBandBoundary(brep_, groupFaces, budget_);
                if (!boundary) continue;
                groups.push_back({std::move(groupFaces), std::move(members), std::move(*boundary)});
            }
        }
        return groups;
    }

    static geometry::AnalyticSurface mergedSurface(const SurfaceId& id, const SplineBandCandidate& firstCandidate,
                                                   const SplineBand& last) {
        const SplineBand& first = firstCandidate.band;
        geometry::ControlNet net;
        for (std::size_t i = 0; i < first.rulings.size(); ++i) {
            const BandRuling& top = last.rulings[i];
            net.push_back({first.rulings[i].origin, top.origin + top.direction * (last.vEnd - last.vStart)});
        }
        const std::vector<double> knotsV{first.vStart, last.vEnd};
        const std::vector<std::uint32_t> multiplicitiesV{2, 2};
        if (first.weights == nullptr) {
            return geometry::BSplineSurface(id, first.degreeU, 1, std::move(net), *first.knotValuesU,
                                            *first.multiplicitiesU, knotsV, multiplicitiesV, first.closedU, false,
                                            first.periodicU, false);
        }
        std::vector<std::vector<double>> weights;
        for (const std::vector<double>& row : *first.weights) weights.push_back({row.front(), row.front()});
        return geometry::RationalBSplineSurface(id, first.degreeU, 1, std::move(net), *first.knotValuesU,
                                                *first.multiplicitiesU, knotsV, multiplicitiesV, std::move(weights),
                                                first.closedU, false, first.periodicU, false);
    }

    const Brep& brep_;
    const BrepValidationPolicy& policy_;
    ConsolidationBudget budget_;
    std::vector<SplineBandCandidate> candidates_;
};

bool withinDistance(const Point3& a, const Point3& b, double tolerance) { return (a - b).length() <= tolerance; }

}  // namespace

std::optional<SplineBand> makeSplineBand(const Face& face, const geometry::BSplineSurface& surface) {
    if (surface.degreeV() != 1 || surface.knotValuesV().size() != 2 ||
        surface.multiplicitiesV() != std::vector<std::uint32_t>{2, 2} || surface.closedV() || surface.periodicV())
        return std::nullopt;
    SplineBand band;
    band.face = face.id;
    band.surface = face.surface;
    band.faceSameSense = face.sameSense;
    band.degreeU = surface.degreeU();
    band.knotValuesU = &surface.knotValuesU();
    band.multiplicitiesU = &surface.multiplicitiesU();
    band.closedU = surface.closedU();
    band.periodicU = surface.periodicU();
    band.vStart = surface.knotValuesV().front();
    band.vEnd = surface.knotValuesV().back();
    if (!(band.vStart < band.vEnd)) return std::nullopt;
    const double span = band.vEnd - band.vStart;
    if (!std::isfinite(span) || span == 0.0) throw std::invalid_argument("Vector divisor must be finite and non-zero");
    for (const std::vector<Point3>& row : surface.controlNet()) {
        if (row.size() != 2) return std::nullopt;
        band.rulings.push_back({row[0], (row[1] - row[0]) / span});
    }
    return band;
}

bool bandsContinue(const SplineBand& a, const SplineBand& b, double tolerance) {
    if (a.faceSameSense != b.faceSameSense || a.degreeU != b.degreeU || a.closedU != b.closedU ||
        a.periodicU != b.periodicU)
        return false;
    if (a.knotValuesU->size() != b.knotValuesU->size() || *a.multiplicitiesU != *b.multiplicitiesU) return false;
    for (std::size_t i = 0; i < a.knotValuesU->size(); ++i) {
        const double x = (*a.knotValuesU)[i];
        if (std::abs(x - (*b.knotValuesU)[i]) > std::max(std::abs(x), 1.0) * 1e-12) return false;
    }
    if ((a.weights == nullptr) != (b.weights == nullptr) || a.rulings.size() != b.rulings.size()) return false;
    if (a.weights != nullptr) {
        if (a.weights->size() != b.weights->size()) return false;
        for (std::size_t i = 0; i < a.weights->size(); ++i) {
            const std::vector<double>& wa = (*a.weights)[i];
            const std::vector<double>& wb = (*b.weights)[i];
            if (wa.size() != 2 || wb.size() != 2 || wa[0] != wa[1] || std::abs(wa[0] - wb[0]) > 1e-12 ||
                std::abs(wb[0] - wb[1]) > 1e-12)
                return false;
        }
    }
    const double s =
        std::max({1.0, std::abs(a.vStart), std::abs(a.vEnd), std::abs(b.vStart), std::abs(b.vEnd)}) * 1e-12;
    if (std::abs(a.vEnd - b.vStart) > s && std::abs(b.vEnd - a.vStart) > s) return false;
    const double t = tolerance * 0.01;
    for (std::size_t i = 0; i < a.rulings.size(); ++i) {
        const BandRuling& ra = a.rulings[i];
        const BandRuling& rb = b.rulings[i];
        const Point3 aAtStart = ra.origin + ra.direction * (b.vStart - a.vStart);
        const Point3 aAtEnd = ra.origin + ra.direction * (b.vEnd - a.vStart);
        const Point3 bAtEnd = rb.origin + rb.direction * (b.vEnd - b.vStart);
        if (!withinDistance(aAtStart, rb.origin, t) || !withinDistance(aAtEnd, bAtEnd, t)) return false;
    }
    return true;
}

std::optional<std::vector<FaceEdgeIncidence>> mergedBandBoundary(const Brep& brep, const std::vector<FaceId>& faces,
                                                                 ConsolidationBudget& budget) {
    for (const FaceId& faceId : faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) return std::nullopt;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr || bound->role != FaceBoundRole::outer) return std::nullopt;
        }
    }
    std::vector<FaceEdgeIncidence> uses;
    for (const auto& [edge, list] : groupIncidences(brep, faces)) {
        budget.charge(list.size());
        if (list.size() == 1) {
            uses.push_back(list.front());
            continue;
        }
        if (list.size() != 2 || list[0].face == list[1].face) return std::nullopt;
        const auto [s0, e0] = traversalVertices(brep, list[0], splineBandMissingEdgeText);
        const auto [s1, e1] = traversalVertices(brep, list[1], splineBandMissingEdgeText);
        if (!(s0 == e1 && e0 == s1)) return std::nullopt;
    }
    if (uses.empty()) return std::nullopt;
    std::map<VertexId, std::vector<std::size_t>> startingAt;
    for (std::size_t i = 0; i < uses.size(); ++i)
        startingAt[traversalVertices(brep, uses[i], splineBandMissingEdgeText).first].push_back(i);
    std::vector<bool> used(uses.size(), false);
    std::vector<FaceEdgeIncidence> loop;
    const VertexId start = traversalVertices(brep, uses.front(), splineBandMissingEdgeText).first;
    std::size_t current = 0;
    for (;;) {
        used[current] = true;
        loop.push_back(uses[current]);
        const VertexId end = traversalVertices(brep, uses[current], splineBandMissingEdgeText).second;
        if (end == start) break;
        std::vector<std::size_t> next;
        auto found = startingAt.find(end);
        if (found != startingAt.end())
            for (std::size_t index : found->second)
                if (!used[index]) next.push_back(index);
        if (next.size() != 1) return std::nullopt;
        current = next.front();
    }
    if (loop.size() != uses.size()) return std::nullopt;
    return loop;
}

SolidUnionResult consolidateSplineBandFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                            SolidUnionLimits limits, std::function<bool()> cancel) {
    return runConsolidationPass(std::move(result), splineBandTexts, [&](SolidUnionResult& working) {
        const std::shared_ptr<const Brep> input = working.brep;
        SplineBandConsolidation(*input, policy, limits, cancel).run(working);
    });
}

}  // namespace morvi::topology
