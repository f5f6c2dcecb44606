#include "topology/seams/seam_removal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

struct GroupOccurrence {
    TrimOccurrence occurrence;
    std::size_t next = 0;
    std::size_t previous = 0;
    bool removed = false;
    bool visited = false;
    std::optional<geometry::ParametricCurve> translated;
};

// Merges one group into the working tables; false when the group cannot be
// merged (the whole removal then fails).
class GroupMerger {
public:
    GroupMerger(const Brep& brep, const PCurveIndex& index, SeamIdentityCounters& counters, BrepStorage& work,
                std::set<VertexId>& joinVertices)
        : brep_(brep), index_(index), counters_(counters), work_(work), joinVertices_(joinVertices) {}

    std::optional<FaceId> merge(const SeamRemovalGroup& group) {
        if (group.faces.empty()) return std::nullopt;
        const Face* first = brep_.findFace(group.faces.front());
        const geometry::AnalyticSurface* firstSurface = first != nullptr ? brep_.findSurface(first->surface) : nullptr;
        if (firstSurface == nullptr) return std::nullopt;
        n_ = first->id.namespaceWord();
        sense_ = first->sameSense;
        if (!collect(group)) return std::nullopt;
        const std::optional<double> alpha = gapMiddle();
        if (!alpha) return std::nullopt;

        const SurfaceId surface = counters_.next<geometry::SurfaceIdTag>(n_);
        work_.surfaces.push_back(rotatedSurfaceCopy(*firstSurface, *alpha, vRange_, surface));
        link();
        if (!takeOutSeams(group.seamEdges)) return std::nullopt;
        translate(*alpha);
        std::vector<std::vector<std::size_t>> loops;
        std::vector<std::uint32_t> roles;
        if (!formLoops(loops, roles)) return std::nullopt;
        return addRecords(surface, loops, roles);
    }

private:
    bool collect(const SeamRemovalGroup& group) {
        std::size_t loopNumber = 0;
        for (const FaceId& faceId : group.faces) {
            const Face* face = brep_.findFace(faceId);
            if (face == nullptr) return false;
            const geometry::AnalyticSurface* surface = brep_.findSurface(face->surface);
            if (surface == nullptr || face->sameSense != sense_) return false;
            const std::optional<RotationalSurfaceKey> key = rotationalSurfaceKey(*surface);
            if (!key || std::abs(key->uDomain.first) > 1e-9 || std::abs(key->uDomain.second - twoPi) > 1e-9)
                return false;
            std::pair<double, double> uRange{1e300, -1e300};
            for (const std::vector<TrimOccurrence>& bound : faceTrimOccurrences(brep_, *face, index_)) {
                for (TrimOccurrence occurrence : bound) {
                    if (occurrence.pcurve == nullptr) return false;
                    occurrence.loop = loopNumber;
                    const geometry::ParameterDomain sweep =
                        geometry::parameterBounds(occurrence.pcurve->curve, occurrence.pcurve->curve.domain()).u;
                    uRange.first = std::min(uRange.first, sweep.lower);
                    uRange.second = std::max(uRange.second, sweep.upper);
                    all_.push_back(GroupOccurrence{occurrence, 0, 0, false, false, std::nullopt});
                }
                ++loopNumber;
            }
            uRanges_.emplace(faceId, uRange);
            vRange_.first = std::min(vRange_.first, key->vDomain.first);
            vRange_.second = std::max(vRange_.second, key->vDomain.second);
        }
        return true;
    }

    std::optional<double> gapMiddle() const {
        std::vector<std::pair<double, double>> ranges;
        for (const auto& [face, range] : uRanges_) ranges.push_back(range);
        if (ranges.size() < 2) return std::nullopt;
        std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        double z = ranges.front().second;
        double best = 0.0;
        double alpha = 0.0;
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            const auto [a, b] = ranges[i];
            if (a - z > best) {
                best = a - z;
                alpha = z + (a - z) * 0.5;
            }
            z = std::max(z, b);
        }
        if (best <= 1e-6) return std::nullopt;
        return alpha;
    }

    void link() {
        std::map<std::size_t, std::vector<std::size_t>> byLoop;
        for (std::size_t i = 0; i < all_.size(); ++i) byLoop[all_[i].occurrence.loop].push_back(i);
        for (const auto& [loop, members] : byLoop) {
            const std::size_t n = members.size();
            for (std::size_t k = 0; k < n; ++k) {
                all_[members[k]].next = members[(k + 1) % n];
                all_[members[k]].previous = members[(k + n - 1) % n];
            }
        }
    }

    void connect(std::size_t a, std::size_t b) {
        all_[a].next = b;
        all_[b].previous = a;
    }

    bool takeOutSeams(const std::set<EdgeId>& seamEdges) {
        std::map<EdgeId, std::vector<std::size_t>> byEdge;
        for (std::size_t i = 0; i < all_.size(); ++i) byEdge[all_[i].occurrence.edge].push_back(i);
        for (const auto& [edgeId, uses] : byEdge) {
            if (seamEdges.count(edgeId) == 0) {
                if (uses.size() != 1) return false;
                continue;
            }
            if (uses.size() != 2) return false;
            const std::size_t i = uses[0];
            const std::size_t j = uses[1];
            if (all_[i].occurrence.face == all_[j].occurrence.face) return false;
            if (all_[i].occurrence.sense == all_[j].occurrence.sense) return false;
            const Edge* edge = brep_.findEdge(edgeId);
            joinVertices_.insert(edge->start);
            joinVertices_.insert(edge->end);
            all_[i].removed = all_[j].removed = true;
            const std::size_t pi = all_[i].previous, ni = all_[i].next, pj = all_[j].previous, nj = all_[j].next;
            const bool adjacentAfter = j == ni;
            const bool adjacentBefore = i == nj;
            if (!adjacentAfter && !adjacentBefore) {
                connect(pi, nj);
                connect(pj, ni);
            } else if (adjacentAfter && !adjacentBefore) {
                connect(pi, nj);
            } else if (adjacentBefore && !adjacentAfter) {
                connect(pj, ni);
            }
        }
        return true;
    }

    void translate(double alpha) {
        for (GroupOccurrence& item : all_) {
            if (item.removed) continue;
            const double lower = uRanges_.at(item.occurrence.face).first;
            const double d = alpha <= lower ? -alpha : twoPi - alpha;
            item.translated = translatedPCurve(item.occurrence.pcurve->curve, d);
        }
    }

    bool formLoops(std::vector<std::vector<std::size_t>>& loops, std::vector<std::uint32_t>& roles) {
        for (std::size_t start = 0; start < all_.size(); ++start) {
            if (all_[start].removed || all_[start].visited) continue;
            std::vector<std::size_t> loop;
            std::vector<geometry::ParameterPoint2> polygon;
            for (std::size_t k = start; !all_[k].visited; k = all_[k].next) {
                GroupOccurrence& item = all_[k];
                if (item.removed) return false;
                item.visited = true;
                loop.push_back(k);
                if (orientedEdgeVertices(brep_, item.occurrence).second !=
                    orientedEdgeVertices(brep_, all_[item.next].occurrence).first)
                    return false;
                const Edge* edge = brep_.findEdge(item.occurrence.edge);
                const geometry::ParameterDomain d = item.translated->domain();
                const bool forward = item.occurrence.sense == edge->sameSense;
                const double s = forward ? d.lower : d.upper;
                const double e = forward ? d.upper : d.lower;
                for (int step = 0; step < 8; ++step)
                    polygon.push_back(item.translated->evaluate(std::lerp(s, e, step * 0.125)).point);
            }
            double area = 0.0;
            for (std::size_t p = 0; p < polygon.size(); ++p) {
                const geometry::ParameterPoint2& a = polygon[p];
                const geometry::ParameterPoint2& b = polygon[(p + 1) % polygon.size()];
                area += a.u * b.v - b.u * a.v;
            }
            if (std::abs(area) <= 1e-12) return false;
            roles.push_back(area * (sense_ ? 1.0 : -1.0) > 0.0 ? 0u : 1u);
            loops.push_back(std::move(loop));
        }
        if (std::count(roles.begin(), roles.end(), 0u) != 1) return false;
        const std::size_t outer = static_cast<std::size_t>(std::find(roles.begin(), roles.end(), 0u) - roles.begin());
        std::rotate(loops.begin(), loops.begin() + static_cast<std::ptrdiff_t>(outer),
                    loops.begin() + static_cast<std::ptrdiff_t>(outer) + 1);
        std::rotate(roles.begin(), roles.begin() + static_cast<std::ptrdiff_t>(outer),
                    roles.begin() + static_cast<std::ptrdiff_t>(outer) + 1);
        return true;
    }

    FaceId addRecords(const SurfaceId& surface, const std::vector<std::vector<std::size_t>>& loops,
                      const std::vector<std::uint32_t>& roles) {
        std::vector<FaceBoundId> bounds;
        for (std::size_t l = 0; l < loops.size(); ++l) {
            std::vector<EdgeUseId> uses;
            for (std::size_t k : loops[l]) {
                const TrimOccurrence& occurrence = all_[k].occurrence;
                const EdgeUseId use = counters_.next<geometry::EdgeUseIdTag>(n_);
                work_.edgeUses.push_back(EdgeUse{use, occurrence.edge, occurrence.sense, std::nullopt});
                const PCurveId pcurve = counters_.next<geometry::PCurveIdTag>(n_);
                work_.pCurves.push_back(PCurve{pcurve, occurrence.edge, surface, 0, *all_[k].translated, std::nullopt});
                uses.push_back(use);
            }
            const LoopId loop = counters_.next<geometry::LoopIdTag>(n_);
            work_.loops.push_back(Loop{loop, std::move(uses), std::nullopt});
            const FaceBoundId bound = counters_.next<geometry::FaceBoundIdTag>(n_);
            work_.faceBounds.push_back(
                FaceBound{bound, loop, static_cast<FaceBoundRole>(roles[l]), true, std::nullopt});
            bounds.push_back(bound);
        }
        const FaceId face = counters_.next<geometry::FaceIdTag>(n_);
        work_.faces.push_back(Face{face, surface, std::move(bounds), sense_, std::nullopt});
        return face;
    }

    const Brep& brep_;
    const PCurveIndex& index_;
    SeamIdentityCounters& counters_;
    BrepStorage& work_;
    std::set<VertexId>& joinVertices_;
    std::uint64_t n_ = 0;
    bool sense_ = true;
    std::vector<GroupOccurrence> all_;
    std::map<FaceId, std::pair<double, double>> uRanges_;
    std::pair<double, double> vRange_{1e300, -1e300};
};

}  // namespace

std::pair<VertexId, VertexId> orientedEdgeVertices(const Brep& brep, const TrimOccurrence& occurrence) {
    const Edge* edge = brep.findEdge(occurrence.edge);
    if (edge == nullptr) throw std::runtime_error("A loop has a missing edge use");
    if (occurrence.sense) return {edge->start, edge->end};
    return {edge->end, edge->start};
}

std::optional<SeamRemoval> removeSplitSeams(const Brep& brep, const std::vector<SeamRemovalGroup>& groups,
                                            const BrepValidationPolicy& policy) {
    const PCurveIndex index = indexPCurves(brep);
    SeamIdentityCounters counters(brep, seamRemovalExhaustedMessage);
    BrepStorage work = brep.storage;
    std::map<FaceId, FaceId> mapped;
    SeamRemoval removal;

    for (const SeamRemovalGroup& group : groups) {
        GroupMerger merger(brep, index, counters, work, removal.joinVertices);
        const std::optional<FaceId> merged = merger.merge(group);
        if (!merged) return std::nullopt;
        removal.merges.push_back({*merged, group.faces});
        for (const FaceId& face : group.faces) mapped[face] = *merged;
    }

    for (Shell& shell : work.shells) {
        std::vector<FaceId> faces;
        for (const FaceId& face : shell.faces) {
            auto found = mapped.find(face);
            const FaceId id = found == mapped.end() ? face : found->second;
            if (std::find(faces.begin(), faces.end(), id) == faces.end()) faces.push_back(id);
        }
        shell.faces = std::move(faces);
    }
    pruneUnreachableEntities(work);
    removal.brep = makeBrep(std::move(work));
    if (!validateBrep(*removal.brep, policy).valid) return std::nullopt;
    return removal;
}

}  // namespace morvi::topology
