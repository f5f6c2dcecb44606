#include "topology/seams/seam_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/primitives/vector3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

// The k-th use of an edge within one loop takes the k-th p-curve of the edge
// on the face's surface.
class PCurveChooser {
public:
    PCurveChooser(const PCurveIndex& index, const SurfaceId& surface) : index_(index), surface_(surface) {}

    const PCurve* next(const EdgeId& edge) {
        const std::size_t k = used_[edge]++;
        auto found = index_.find({edge, surface_});
        if (found == index_.end() || k >= found->second.size()) return nullptr;
        return found->second[k];
    }

private:
    const PCurveIndex& index_;
    SurfaceId surface_;
    std::map<EdgeId, std::size_t> used_;
};

bool nearlyZero(double d) { return std::abs((d + 1.0) - 1.0) <= 1e-6; }

bool parallelSameSense(const geometry::Direction3& a, const geometry::Direction3& b) {
    if (!(geometry::dot(a, b) > 0.0)) return false;
    return geometry::cross(a, b).length() <= 1e-12;
}

template <class Kind>
RotationalSurfaceKey keyOf(const Kind& s, geometry::SurfaceKind kind, double firstSize, double secondSize,
                           const geometry::ParametricCurve* profile) {
    const geometry::AxisPlacement3& p = s.placement();
    return RotationalSurfaceKey{kind,
                                p.origin(),
                                p.axis(),
                                p.xDirection(),
                                firstSize,
                                secondSize,
                                profile,
                                {s.domain().u.lower, s.domain().u.upper},
                                {s.domain().v.lower, s.domain().v.upper}};
}

double endU(const geometry::ParametricCurve& curve, bool forward) {
    const geometry::ParameterDomain d = curve.domain();
    return curve.evaluate(forward ? d.upper : d.lower).point.u;
}

double startU(const geometry::ParametricCurve& curve, bool forward) {
    const geometry::ParameterDomain d = curve.domain();
    return curve.evaluate(forward ? d.lower : d.upper).point.u;
}

}  // namespace

SurfacePeriods surfacePeriods(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> SurfacePeriods {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return {};
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface> ||
                                 std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                const geometry::BSplineSurface* spline = nullptr;
                if constexpr (std::is_same_v<Kind, geometry::BSplineSurface>)
                    spline = &s;
                else
                    spline = &s.base();
                const geometry::SurfaceParameterDomain& d = spline->domain();
                return {d.u.upper - d.u.lower, spline->closedU(), d.v.upper - d.v.lower, spline->closedV()};
            } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                return {twoPi, true, twoPi, true};
            } else {
                return {twoPi, true, 0.0, false};
            }
        },
        surface.value());
}

PCurveIndex indexPCurves(const Brep& brep) {
    PCurveIndex index;
    for (const PCurve& pcurve : brep.storage.pCurves) index[{pcurve.edge, pcurve.surface}].push_back(&pcurve);
    for (auto& [key, list] : index) {
        std::stable_sort(list.begin(), list.end(),
                         [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
    }
    return index;
}

bool pcurvesOnePeriodApart(const geometry::ParametricCurve& first, const geometry::ParametricCurve& second,
                           const SurfacePeriods& periods) {
    const geometry::ParameterDomain a = first.domain();
    const geometry::ParameterDomain b = second.domain();
    const double t = std::midpoint(a.lower, a.upper);
    const double tSecond = std::clamp(t, b.lower, b.upper);
    const geometry::ParameterPoint2 pa = first.evaluate(t).point;
    const geometry::ParameterPoint2 pb = second.evaluate(tSecond).point;
    const double du = std::abs(pb.u - pa.u);
    const double dv = std::abs(pb.v - pa.v);
    if (periods.uPeriodic) {
        const double p = periods.uPeriod;
        if (std::abs(du - p) <= std::max(p, 1.0) * 1e-6 && nearlyZero(dv)) return true;
    }
    if (periods.vPeriodic) {
        const double p = periods.vPeriod;
        if (std::abs(dv - p) <= std::max(p, 1.0) * 1e-6 && nearlyZero(du)) return true;
    }
    return false;
}

std::optional<RotationalSurfaceKey> rotationalSurfaceKey(const geometry::AnalyticSurface& surface) {
    using geometry::SurfaceKind;
    return std::visit(
        [](const auto& s) -> std::optional<RotationalSurfaceKey> {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                return keyOf(s, SurfaceKind::cylindrical, s.radius(), 0.0, nullptr);
            } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                return keyOf(s, SurfaceKind::conical, s.referenceRadius(), s.semiAngle(), nullptr);
            } else if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) {
                return keyOf(s, SurfaceKind::spherical, s.radius(), 0.0, nullptr);
            } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                return keyOf(s, SurfaceKind::toroidal, s.majorRadius(), s.minorRadius(), nullptr);
            } else if constexpr (std::is_same_v<Kind, geometry::RevolutionSurface>) {
                return keyOf(s, SurfaceKind::revolution, 0.0, 0.0, &s.profile());
            } else {
                return std::nullopt;
            }
        },
        surface.value());
}

bool sameProfileCurve(const geometry::ParametricCurve& first, const geometry::ParametricCurve& second) {
    const geometry::ParameterDomain p = first.domain();
    const geometry::ParameterDomain q = second.domain();
    if (!(p.lower == q.lower && p.upper == q.upper)) return false;
    for (int i = 0; i <= 8; ++i) {
        const double t = std::lerp(p.lower, p.upper, i * 0.125);
        const geometry::ParameterPoint2 a = first.evaluate(t).point;
        const geometry::ParameterPoint2 b = second.evaluate(t).point;
        if (std::abs(a.u - b.u) > std::max(std::abs(a.u), 1.0) * 1e-12) return false;
        if (std::abs(a.v - b.v) > std::max(std::abs(a.v), 1.0) * 1e-12) return false;
    }
    return true;
}

bool sameRotationalSurface(const RotationalSurfaceKey& a, const RotationalSurfaceKey& b) {
    if (a.kind != b.kind) return false;
    if (std::abs(a.firstSize - b.firstSize) > std::max(std::abs(a.firstSize), 1.0) * 1e-10) return false;
    if (std::abs(a.secondSize - b.secondSize) > std::max(std::abs(a.secondSize), 1.0) * 1e-10) return false;
    if ((a.profile == nullptr) != (b.profile == nullptr)) return false;
    if (a.profile != nullptr && !sameProfileCurve(*a.profile, *b.profile)) return false;
    const geometry::Vector3 fromZero = geometry::toVector(a.origin);
    const double reach = std::max({1.0, std::abs(a.firstSize), fromZero.length()});
    if ((a.origin - b.origin).length() > reach * 1e-10) return false;
    if (!parallelSameSense(a.axis, b.axis)) return false;
    return parallelSameSense(a.xDirection, b.xDirection);
}

SeamAnalysis analyseFacePeriodicity(const Brep& brep) {
    const PCurveIndex index = indexPCurves(brep);
    std::map<EdgeId, std::vector<std::pair<FaceId, const PCurve*>>> entries;
    SeamAnalysis analysis;

    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) continue;
        const SurfacePeriods periods = surfacePeriods(*surface);
        const bool periodic = periods.uPeriodic || periods.vPeriodic;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            PCurveChooser chooser(index, face.surface);
            std::map<EdgeId, std::vector<const PCurve*>> perEdge;
            for (const EdgeUseId& useId : loop->edgeUses) {
                const EdgeUse* use = brep.findEdgeUse(useId);
                if (use == nullptr) continue;
                const PCurve* pcurve = chooser.next(use->edge);
                perEdge[use->edge].push_back(pcurve);
                entries[use->edge].emplace_back(face.id, pcurve);
            }
            if (!periodic) continue;
            for (const auto& [edge, uses] : perEdge) {
                if (uses.size() != 2) continue;
                const bool bothMissing = uses[0] == nullptr && uses[1] == nullptr;
                const bool bothPresent = uses[0] != nullptr && uses[1] != nullptr;
                if (bothMissing || (bothPresent && pcurvesOnePeriodApart(uses[0]->curve, uses[1]->curve, periods)))
                    analysis.seamEdges.insert(edge);
            }
        }
    }

    const SurfacePeriods angular{twoPi, true, 0.0, false};
    for (const auto& [edge, list] : entries) {
        if (list.size() != 2 || list[0].first == list[1].first) continue;
        if (list[0].second == nullptr || list[1].second == nullptr) continue;
        std::optional<RotationalSurfaceKey> keys[2];
        for (int i = 0; i < 2; ++i) {
            const Face* face = brep.findFace(list[i].first);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
            if (surface != nullptr) keys[i] = rotationalSurfaceKey(*surface);
        }
        if (!keys[0] || !keys[1] || !sameRotationalSurface(*keys[0], *keys[1])) continue;
        if (pcurvesOnePeriodApart(list[0].second->curve, list[1].second->curve, angular))
            analysis.splitSeamEdges.insert(edge);
    }

    // A seam's vertex is a seam vertex only while nothing but seams and
    // closed edges meet there.
    std::map<VertexId, bool> onlySeams;
    for (const Edge& edge : brep.storage.edges) {
        const bool seam = analysis.seamEdges.count(edge.id) != 0;
        const bool closed = edge.start == edge.end;
        for (const VertexId& vertex : {edge.start, edge.end}) {
            auto [slot, inserted] = onlySeams.try_emplace(vertex, true);
            slot->second = slot->second && (seam || closed);
        }
        if (seam) {
            analysis.seamVertices.insert(edge.start);
            analysis.seamVertices.insert(edge.end);
        }
    }
    std::erase_if(analysis.seamVertices, [&](const VertexId& vertex) { return !onlySeams[vertex]; });
    return analysis;
}

std::vector<std::vector<TrimOccurrence>> faceTrimOccurrences(const Brep& brep, const Face& face,
                                                             const PCurveIndex& index) {
    std::vector<std::vector<TrimOccurrence>> result;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) throw std::runtime_error("A face bound has no loop");
        PCurveChooser chooser(index, face.surface);
        std::vector<TrimOccurrence> occurrences;
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            if (use == nullptr || brep.findEdge(use->edge) == nullptr)
                throw std::runtime_error("A loop has a missing edge use");
            const bool sense = bound->orientation ? use->orientation : !use->orientation;
            occurrences.push_back(TrimOccurrence{face.id, use->edge, sense, static_cast<std::uint32_t>(bound->role),
                                                 chooser.next(use->edge), 0});
        }
        if (!bound->orientation) std::reverse(occurrences.begin(), occurrences.end());
        result.push_back(std::move(occurrences));
    }
    return result;
}

std::optional<FaceBandCycles> faceBandCycles(const Brep& brep, const Face& face, const std::set<EdgeId>& seamEdges,
                                             const PCurveIndex& index) {
    std::vector<TrimOccurrence> all;
    std::vector<std::size_t> next;
    std::vector<std::size_t> previous;
    std::size_t loopNumber = 0;
    for (std::vector<TrimOccurrence>& bound : faceTrimOccurrences(brep, face, index)) {
        const std::size_t first = all.size();
        const std::size_t n = bound.size();
        for (std::size_t k = 0; k < n; ++k) {
            bound[k].loop = loopNumber;
            all.push_back(bound[k]);
            next.push_back(first + (k + 1) % n);
            previous.push_back(first + (k + n - 1) % n);
        }
        ++loopNumber;
    }
    if (std::any_of(all.begin(), all.end(), [](const TrimOccurrence& o) { return o.pcurve == nullptr; }))
        return std::nullopt;

    std::map<EdgeId, std::vector<std::size_t>> byEdge;
    for (std::size_t i = 0; i < all.size(); ++i) byEdge[all[i].edge].push_back(i);

    FaceBandCycles result;
    std::vector<bool> removed(all.size(), false);
    auto link = [&](std::size_t a, std::size_t b) {
        next[a] = b;
        previous[b] = a;
    };
    for (const auto& [edgeId, uses] : byEdge) {
        if (seamEdges.count(edgeId) == 0) {
            if (uses.size() != 1) return std::nullopt;
            continue;
        }
        if (uses.size() != 2) return std::nullopt;
        const std::size_t i = uses[0];
        const std::size_t j = uses[1];
        if (all[i].sense == all[j].sense) return std::nullopt;
        const Edge* edge = brep.findEdge(edgeId);
        result.seamVertices.insert(edge->start);
        result.seamVertices.insert(edge->end);
        removed[i] = removed[j] = true;
        const std::size_t pi = previous[i], ni = next[i], pj = previous[j], nj = next[j];
        if (j != ni) {
            if (nj != i) link(pi, nj);
            link(pj, ni);
        } else if (nj != i) {
            link(pi, nj);
        }
    }

    std::vector<bool> visited(all.size(), false);
    for (std::size_t start = 0; start < all.size(); ++start) {
        if (removed[start] || visited[start]) continue;
        std::vector<SeamCycleRecord> cycle;
        double travel = 0.0;
        for (std::size_t k = start; !visited[k]; k = next[k]) {
            if (removed[k]) return std::nullopt;
            visited[k] = true;
            const TrimOccurrence& occurrence = all[k];
            const Edge* edge = brep.findEdge(occurrence.edge);
            const bool forward = occurrence.sense == edge->sameSense;
            const geometry::ParametricCurve& curve = occurrence.pcurve->curve;
            travel += endU(curve, forward) - startU(curve, forward);
            cycle.push_back({occurrence.edge, occurrence.sense, curve});
        }
        result.cycles.push_back(std::move(cycle));
        result.uTravel.push_back(travel);
    }

    std::vector<std::size_t> wraps;
    for (std::size_t c = 0; c < result.uTravel.size(); ++c) {
        const double magnitude = std::abs(result.uTravel[c]);
        if (std::abs(magnitude - twoPi) <= 1e-6)
            wraps.push_back(c);
        else if (magnitude > 1e-6)
            return std::nullopt;
    }
    if (wraps.size() != 2 || result.uTravel[wraps[0]] * result.uTravel[wraps[1]] > 0.0) return std::nullopt;
    result.firstWrap = wraps[0];
    result.secondWrap = wraps[1];
    return result;
}

geometry::AnalyticSurface rotatedSurfaceCopy(const geometry::AnalyticSurface& surface, double angle,
                                             std::pair<double, double> vDomain, SurfaceId id) {
    return std::visit(
        [&](const auto& s) -> geometry::AnalyticSurface {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface> ||
                          std::is_same_v<Kind, geometry::BSplineSurface> ||
                          std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                throw std::runtime_error("Only a surface of revolution is framed again");
            } else {
                const geometry::AxisPlacement3& p = s.placement();
                const geometry::Vector3 turned =
                    std::sin(angle) * p.yDirection().vector() + std::cos(angle) * p.xDirection().vector();
                const geometry::AxisPlacement3 placement(p.origin(), p.axis(), geometry::Direction3(turned));
                const geometry::SurfaceParameterDomain domain{{0.0, twoPi}, {vDomain.first, vDomain.second}};
                if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                    return geometry::CylindricalSurface(id, placement, s.radius(), domain);
                } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                    return geometry::ConicalSurface(id, placement, s.referenceRadius(), s.semiAngle(), domain);
                } else if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) {
                    return geometry::SphericalSurface(id, placement, s.radius(), domain);
                } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                    return geometry::ToroidalSurface(id, placement, s.majorRadius(), s.minorRadius(), domain);
                } else {
                    return geometry::RevolutionSurface(id, placement, s.profile(), domain);
                }
            }
        },
        surface.value());
}

}  // namespace morvi::topology
