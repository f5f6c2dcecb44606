#include "topology/seams/seam_placement.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_analysis.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;
using std::numbers::pi;

using geometry::ParameterDomain;
using geometry::ParametricCurve;

[[noreturn]] void throwLostEdge() { throw std::runtime_error("A reseated face lost an edge"); }

double normalisedAngle(double x) {
    double r = std::fmod(x, twoPi);
    if (r < 0.0) r += twoPi;
    return r;
}

bool sameAngle(double a, double b) { return std::abs(std::remainder(a - b, twoPi)) <= 1e-9; }

// Closed angle intervals within [0, 2 pi], each widened by 1e-6 and wrapped.
class BlockedAngles {
public:
    void block(double a, double b) {
        const double lo = a - 1e-6;
        const double hi = b + 1e-6;
        if (lo < 0.0) intervals_.emplace_back(lo + twoPi, twoPi);
        if (hi > twoPi) intervals_.emplace_back(0.0, hi - twoPi);
        intervals_.emplace_back(std::max(0.0, lo), std::min(hi, twoPi));
    }
    [[nodiscard]] bool free(double x) const {
        const double n = normalisedAngle(x);
        return std::none_of(intervals_.begin(), intervals_.end(),
                            [n](const auto& interval) { return interval.first <= n && n <= interval.second; });
    }
    // The middle of the widest free gap measured upward from 0; empty when
    // no gap reaches 1e-5.
    [[nodiscard]] std::optional<double> widestGapMiddle() const {
        std::vector<std::pair<double, double>> sorted = intervals_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        double covered = 0.0;
        double widest = 0.0;
        double middle = 0.0;
        for (const auto& [a, b] : sorted) {
            if (a - covered > widest) {
                widest = a - covered;
                middle = covered + (a - covered) / 2;
            }
            covered = std::max(covered, b);
        }
        if (twoPi - covered > widest) {
            widest = twoPi - covered;
            middle = covered + (twoPi - covered) / 2;
        }
        if (widest <= 9.999999999999999e-6) return std::nullopt;
        return middle;
    }

private:
    std::vector<std::pair<double, double>> intervals_;
};

geometry::AnalyticCurve* findCurveIn(std::vector<geometry::AnalyticCurve>& table, const CurveId& id) {
    auto found =
        std::find_if(table.begin(), table.end(), [&](const geometry::AnalyticCurve& c) { return c.id() == id; });
    return found == table.end() ? nullptr : &*found;
}

std::optional<geometry::AnalyticCurve> curvePiece(const geometry::AnalyticCurve& curve, const CurveId& id,
                                                  const ParameterDomain& range) {
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&curve.value()))
        return geometry::AnalyticCurve(geometry::StraightLineCurve(id, line->origin(), line->direction(), range));
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value()))
        return geometry::AnalyticCurve(geometry::CircularCurve(id, circle->placement(), circle->radius(), range));
    return std::nullopt;
}

bool travelsForward(const SeamCycleRecord& record, const Edge& edge) { return record.orientation == edge.sameSense; }

ParameterDomain uSweep(const ParametricCurve& curve) { return geometry::parameterBounds(curve, curve.domain()).u; }

class SeamPlacer {
public:
    SeamPlacer(const Brep& brep, const Face& face, const std::set<EdgeId>& seamEdges,
               const std::set<VertexId>& protectedVertices, const BrepValidationPolicy& policy)
        : brep_(brep),
          face_(face),
          seamEdges_(seamEdges),
          protected_(protectedVertices),
          policy_(policy),
          counters_(brep, seamPlacementExhaustedMessage) {}

    std::optional<SeamPlacement> run(bool validate) {
        const geometry::AnalyticSurface* surface = brep_.findSurface(face_.surface);
        if (surface == nullptr) return std::nullopt;
        if (surface->kind() != geometry::SurfaceKind::cylindrical && surface->kind() != geometry::SurfaceKind::conical)
            return std::nullopt;
        const std::optional<RotationalSurfaceKey> key = rotationalSurfaceKey(*surface);
        if (!key || std::abs(key->uDomain.first) > 1e-9 || std::abs(key->uDomain.second - twoPi) > 1e-9)
            return std::nullopt;

        const PCurveIndex index = indexPCurves(brep_);
        std::optional<FaceBandCycles> band = faceBandCycles(brep_, face_, seamEdges_, index);
        if (!band) return std::nullopt;
        cycles_ = std::move(band->cycles);
        a_ = band->firstWrap;
        b_ = band->secondWrap;

        const std::optional<double> angle = seamAngle();
        if (!angle) return std::nullopt;
        x_ = *angle;
        if (seamEdges_.size() == 1 && (x_ <= 1e-9 || twoPi - x_ <= 1e-9)) return std::nullopt;

        work_ = brep_.storage;
        n_ = face_.id.namespaceWord();
        if (!meetSeam(a_) || !meetSeam(b_)) return std::nullopt;
        if (!rotateToSeam(a_) || !rotateToSeam(b_)) return std::nullopt;

        const SurfaceId newSurface = counters_.next<geometry::SurfaceIdTag>(n_);
        work_.surfaces.push_back(rotatedSurfaceCopy(*surface, x_, key->vDomain, newSurface));
        reexpressCycles();
        if (!addSeamEdge()) return std::nullopt;
        buildBounds(newSurface);

        pruneUnreachableEntities(work_);
        SeamPlacement placement{makeBrep(std::move(work_)), std::move(replacements_), std::move(band->seamVertices)};
        if (validate && !validateBrep(*placement.brep, policy_).valid) return std::nullopt;
        return placement;
    }

private:
    const Edge& inputEdge(const EdgeId& id) const {
        const Edge* edge = brep_.findEdge(id);
        if (edge == nullptr) throwLostEdge();
        return *edge;
    }

    Edge& workingEdge(const EdgeId& id) {
        Edge* edge = findIn(work_.edges, id);
        if (edge == nullptr) throwLostEdge();
        return *edge;
    }

    double recordStartU(const SeamCycleRecord& record, const Edge& edge) const {
        return orientedPCurveEnds(record.curve, travelsForward(record, edge))[0];
    }

    std::optional<double> seamAngle() const {
        BlockedAngles blocked;
        for (std::size_t c = 0; c < cycles_.size(); ++c) {
            if (c == a_ || c == b_) continue;
            for (const SeamCycleRecord& record : cycles_[c]) {
                const ParameterDomain sweep = uSweep(record.curve);
                const double start = normalisedAngle(sweep.lower);
                blocked.block(start, start + (sweep.upper - sweep.lower));
            }
        }
        for (const auto& cycle : cycles_) {
            for (const SeamCycleRecord& record : cycle) {
                const Edge& edge = inputEdge(record.edge);
                const std::array<double, 4> ends = orientedPCurveEnds(record.curve, travelsForward(record, edge));
                const VertexId first = record.orientation ? edge.start : edge.end;
                const VertexId last = record.orientation ? edge.end : edge.start;
                if (protected_.count(first) != 0) blocked.block(normalisedAngle(ends[0]), normalisedAngle(ends[0]));
                if (protected_.count(last) != 0) blocked.block(normalisedAngle(ends[2]), normalisedAngle(ends[2]));
            }
        }
        auto startAngles = [&](std::size_t c) {
            std::vector<double> angles;
            for (const SeamCycleRecord& record : cycles_[c])
                angles.push_back(normalisedAngle(recordStartU(record, inputEdge(record.edge))));
            return angles;
        };
        const std::vector<double> ta = startAngles(a_);
        const std::vector<double> tb = startAngles(b_);

        std::optional<double> shared;
        for (double a : ta) {
            if (!blocked.free(a)) continue;
            if (std::none_of(tb.begin(), tb.end(), [a](double b) { return sameAngle(a, b); })) continue;
            if (!shared || a < *shared) shared = a;
        }
        if (shared) return shared;
        std::optional<double> smallest;
        for (const std::vector<double>* list : {&ta, &tb}) {
            for (double a : *list)
                if (blocked.free(a) && (!smallest || a < *smallest)) smallest = a;
        }
        if (smallest) return smallest;
        return blocked.widestGapMiddle();
    }

    bool cycleMeetsSeam(std::size_t c) {
        return std::any_of(cycles_[c].begin(), cycles_[c].end(), [&](const SeamCycleRecord& record) {
            return sameAngle(recordStartU(record, workingEdge(record.edge)), x_);
        });
    }

    bool meetSeam(std::size_t c) {
        if (cycleMeetsSeam(c)) return true;
        std::vector<SeamCycleRecord>& cycle = cycles_[c];
        for (std::size_t r = 0; r < cycle.size(); ++r) {
            const ParameterDomain sweep = uSweep(cycle[r].curve);
            for (double shifted : {x_, x_ + twoPi, x_ - twoPi}) {
                if (sweep.lower + 1e-9 < shifted && shifted < sweep.upper - 1e-9) return splitRecord(cycle, r, shifted);
            }
        }
        return false;
    }

    // Splits the record's edge where its p-curve reaches u = `angle`, in
    // every loop that uses it, and the record itself.
    bool splitRecord(std::vector<SeamCycleRecord>& cycle, std::size_t r, double angle) {
        const SeamCycleRecord record = cycle[r];
        const auto* line = std::get_if<geometry::ParameterLine>(&record.curve.value());
        if (line == nullptr || std::abs(line->direction().u) <= 1e-12) return false;
        const double t = (angle - line->origin().u) / line->direction().u;

        const Edge old = workingEdge(record.edge);
        const geometry::AnalyticCurve* curve = findCurveIn(work_.curves, old.curve);
        if (curve == nullptr) return false;
        const ParameterDomain domain = curve->domain();
        if (!(domain.lower + 1e-12 < t && t < domain.upper - 1e-12)) return false;
        const ParameterDomain firstRange{domain.lower, t};
        const ParameterDomain secondRange{t, domain.upper};

        const VertexId vertex = counters_.next<geometry::VertexIdTag>(n_);
        const geometry::Point3 position = curve->pointAt(t);
        const CurveId firstId = counters_.next<geometry::CurveIdTag>(n_);
        std::optional<geometry::AnalyticCurve> firstPiece = curvePiece(*curve, firstId, firstRange);
        if (!firstPiece) return false;
        const CurveId secondId = counters_.next<geometry::CurveIdTag>(n_);
        std::optional<geometry::AnalyticCurve> secondPiece = curvePiece(*curve, secondId, secondRange);
        work_.vertices.push_back(Vertex{vertex, position, std::nullopt});
        work_.curves.push_back(std::move(*firstPiece));
        work_.curves.push_back(std::move(*secondPiece));

        const EdgeId s = counters_.next<geometry::EdgeIdTag>(n_);
        const EdgeId y = counters_.next<geometry::EdgeIdTag>(n_);
        const bool same = old.sameSense;
        if (same) {
            work_.edges.push_back(Edge{s, firstId, old.start, vertex, true, std::nullopt});
            work_.edges.push_back(Edge{y, secondId, vertex, old.end, true, std::nullopt});
        } else {
            work_.edges.push_back(Edge{y, secondId, old.start, vertex, false, std::nullopt});
            work_.edges.push_back(Edge{s, firstId, vertex, old.end, false, std::nullopt});
        }
        const EdgeId startSide = same ? s : y;
        const EdgeId endSide = same ? y : s;

        std::vector<PCurve> pieces;
        for (const PCurve& pcurve : work_.pCurves) {
            if (pcurve.edge != old.id) continue;
            std::optional<ParametricCurve> first = pcurvePiece(pcurve.curve, firstRange);
            std::optional<ParametricCurve> second = pcurvePiece(pcurve.curve, secondRange);
            if (!first || !second) return false;
            const PCurveId firstPCurve = counters_.next<geometry::PCurveIdTag>(n_);
            const PCurveId secondPCurve = counters_.next<geometry::PCurveIdTag>(n_);
            pieces.push_back(
                PCurve{firstPCurve, s, pcurve.surface, pcurve.occurrence, std::move(*first), std::nullopt});
            pieces.push_back(
                PCurve{secondPCurve, y, pcurve.surface, pcurve.occurrence, std::move(*second), std::nullopt});
        }
        std::erase_if(work_.pCurves, [&](const PCurve& pcurve) { return pcurve.edge == old.id; });
        for (PCurve& piece : pieces) work_.pCurves.push_back(std::move(piece));

        std::set<EdgeUseId> oldUses;
        for (Loop& loop : work_.loops) {
            std::vector<EdgeUseId> uses;
            for (const EdgeUseId& useId : loop.edgeUses) {
                const EdgeUse* use = findIn(work_.edgeUses, useId);
                if (use == nullptr || use->edge != old.id) {
                    uses.push_back(useId);
                    continue;
                }
                const bool orientation = use->orientation;
                oldUses.insert(useId);
                const EdgeId firstEdge = orientation ? startSide : endSide;
                const EdgeId secondEdge = orientation ? endSide : startSide;
                const EdgeUseId firstUse = counters_.next<geometry::EdgeUseIdTag>(n_);
                const EdgeUseId secondUse = counters_.next<geometry::EdgeUseIdTag>(n_);
                work_.edgeUses.push_back(EdgeUse{firstUse, firstEdge, orientation, std::nullopt});
                work_.edgeUses.push_back(EdgeUse{secondUse, secondEdge, orientation, std::nullopt});
                uses.push_back(firstUse);
                uses.push_back(secondUse);
            }
            loop.edgeUses = std::move(uses);
        }
        std::erase_if(work_.edgeUses, [&](const EdgeUse& use) { return oldUses.count(use.id) != 0; });
        std::erase_if(work_.edges, [&](const Edge& edge) { return edge.id == old.id; });

        std::optional<ParametricCurve> ownFirst = pcurvePiece(record.curve, firstRange);
        std::optional<ParametricCurve> ownSecond = pcurvePiece(record.curve, secondRange);
        if (!ownFirst || !ownSecond) return false;
        SeamCycleRecord startRecord{startSide, record.orientation, same ? *ownFirst : *ownSecond};
        SeamCycleRecord endRecord{endSide, record.orientation, same ? *ownSecond : *ownFirst};
        cycle.erase(cycle.begin() + static_cast<std::ptrdiff_t>(r));
        if (record.orientation) {
            cycle.insert(cycle.begin() + static_cast<std::ptrdiff_t>(r), {startRecord, endRecord});
        } else {
            cycle.insert(cycle.begin() + static_cast<std::ptrdiff_t>(r), {endRecord, startRecord});
        }

        const TopologySourceRef source{IdentityWords::of(old.id), topologyEdgeKind};
        replacements_.push_back({IdentityWords::of(s), topologyEdgeKind, {source}});
        replacements_.push_back({IdentityWords::of(y), topologyEdgeKind, {source}});
        replacements_.push_back({IdentityWords::of(vertex), topologyVertexKind, {source}});
        return true;
    }

    bool rotateToSeam(std::size_t c) {
        std::vector<SeamCycleRecord>& cycle = cycles_[c];
        for (std::size_t r = 0; r < cycle.size(); ++r) {
            if (sameAngle(recordStartU(cycle[r], workingEdge(cycle[r].edge)), x_)) {
                std::rotate(cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(r), cycle.end());
                return true;
            }
        }
        return false;
    }

    void reexpressCycles() {
        for (std::size_t c = 0; c < cycles_.size(); ++c) {
            const bool alone = (c == a_ || c == b_) && cycles_[c].size() == 1;
            for (SeamCycleRecord& record : cycles_[c]) {
                record.curve = translatedPCurve(record.curve, -x_);
                const ParameterDomain d = record.curve.domain();
                double u = 0.0;
                if (alone) {
                    u = std::midpoint(record.curve.evaluate(d.lower).point.u, record.curve.evaluate(d.upper).point.u);
                } else {
                    u = record.curve.evaluate(std::midpoint(d.lower, d.upper)).point.u;
                }
                if (u < 0.0)
                    record.curve = translatedPCurve(record.curve, twoPi);
                else if (u > twoPi)
                    record.curve = translatedPCurve(record.curve, -twoPi);
            }
        }
    }

    VertexId recordStartVertex(const SeamCycleRecord& record) {
        const Edge& edge = workingEdge(record.edge);
        return record.orientation ? edge.start : edge.end;
    }

    bool addSeamEdge() {
        std::vector<SeamCycleRecord>& a = cycles_[a_];
        std::vector<SeamCycleRecord>& b = cycles_[b_];
        const VertexId pa = recordStartVertex(a.front());
        const VertexId pb = recordStartVertex(b.front());
        const Vertex* va = findIn(work_.vertices, pa);
        const Vertex* vb = findIn(work_.vertices, pb);
        if (va == nullptr || vb == nullptr) return false;
        const geometry::Vector3 chord = vb->position - va->position;
        const double d = chord.length();
        if (d <= policy_.tolerance.linear) return false;
        const std::array<double, 4> aEnd =
            orientedPCurveEnds(a.back().curve, travelsForward(a.back(), workingEdge(a.back().edge)));
        const std::array<double, 4> bStart =
            orientedPCurveEnds(b.front().curve, travelsForward(b.front(), workingEdge(b.front().edge)));
        const double uA = aEnd[2], vA = aEnd[3], uB = bStart[0], vB = bStart[1];
        const double u = uA > pi ? twoPi : 0.0;
        if (std::abs(uB - u) > 1e-6) return false;

        const CurveId curve = counters_.next<geometry::CurveIdTag>(n_);
        work_.curves.push_back(
            geometry::StraightLineCurve(curve, va->position, geometry::Direction3(chord / d), {0.0, d}));
        const EdgeId seam = counters_.next<geometry::EdgeIdTag>(n_);
        work_.edges.push_back(Edge{seam, curve, pa, pb, true, std::nullopt});
        TopologyReplacement replacement{IdentityWords::of(seam), topologyEdgeKind, {}};
        for (const EdgeId& old : seamEdges_) replacement.sources.push_back({IdentityWords::of(old), topologyEdgeKind});
        replacements_.push_back(std::move(replacement));

        const geometry::ParameterVector2 up{0.0, (vB - vA) / d};
        std::vector<SeamCycleRecord> outer = a;
        outer.push_back({seam, true, geometry::ParameterLine(geometry::ParameterPoint2(u, vA), up, {0.0, d})});
        outer.insert(outer.end(), b.begin(), b.end());
        outer.push_back({seam, false, geometry::ParameterLine(geometry::ParameterPoint2(twoPi - u, vA), up, {0.0, d})});
        outer_ = std::move(outer);
        return true;
    }

    FaceBoundId addBound(const std::vector<SeamCycleRecord>& cycle, const SurfaceId& surface, FaceBoundRole role) {
        std::vector<EdgeUseId> uses;
        std::map<EdgeId, std::uint64_t> earlier;
        for (const SeamCycleRecord& record : cycle) {
            const EdgeUseId use = counters_.next<geometry::EdgeUseIdTag>(n_);
            work_.edgeUses.push_back(EdgeUse{use, record.edge, record.orientation, std::nullopt});
            const PCurveId pcurve = counters_.next<geometry::PCurveIdTag>(n_);
            work_.pCurves.push_back(
                PCurve{pcurve, record.edge, surface, earlier[record.edge]++, record.curve, std::nullopt});
            uses.push_back(use);
        }
        const LoopId loop = counters_.next<geometry::LoopIdTag>(n_);
        work_.loops.push_back(Loop{loop, std::move(uses), std::nullopt});
        const FaceBoundId bound = counters_.next<geometry::FaceBoundIdTag>(n_);
        work_.faceBounds.push_back(FaceBound{bound, loop, role, true, std::nullopt});
        return bound;
    }

    void buildBounds(const SurfaceId& surface) {
        std::vector<FaceBoundId> bounds{addBound(outer_, surface, FaceBoundRole::outer)};
        for (std::size_t c = 0; c < cycles_.size(); ++c) {
            if (c == a_ || c == b_) continue;
            bounds.push_back(addBound(cycles_[c], surface, FaceBoundRole::inner));
        }
        Face* face = findIn(work_.faces, face_.id);
        face->surface = surface;
        face->bounds = std::move(bounds);
    }

    const Brep& brep_;
    const Face& face_;
    const std::set<EdgeId>& seamEdges_;
    const std::set<VertexId>& protected_;
    const BrepValidationPolicy& policy_;
    SeamIdentityCounters counters_;
    std::vector<std::vector<SeamCycleRecord>> cycles_;
    std::vector<SeamCycleRecord> outer_;
    std::size_t a_ = 0;
    std::size_t b_ = 0;
    double x_ = 0.0;
    std::uint64_t n_ = 0;
    BrepStorage work_;
    std::vector<TopologyReplacement> replacements_;
};

template <class Record>
void keepOnly(std::vector<Record>& table, const auto& keep) {
    std::erase_if(table, [&](const Record& record) { return !keep(record); });
}

}  // namespace

SeamIdentityCounters::SeamIdentityCounters(const Brep& brep, std::string exhaustedMessage)
    : exhaustedMessage_(std::move(exhaustedMessage)) {
    auto see = [this](const auto& id) {
        std::uint64_t& slot = largest_[id.namespaceWord()];
        slot = std::max(slot, id.value());
    };
    const BrepStorage& s = brep.storage;
    for (const auto& curve : s.curves) see(curve.id());
    for (const auto& surface : s.surfaces) see(surface.id());
    for (const auto& r : s.vertices) see(r.id);
    for (const auto& r : s.edges) see(r.id);
    for (const auto& r : s.edgeUses) see(r.id);
    for (const auto& r : s.pCurves) see(r.id);
    for (const auto& r : s.loops) see(r.id);
    for (const auto& r : s.faceBounds) see(r.id);
    for (const auto& r : s.faces) see(r.id);
    for (const auto& r : s.shells) see(r.id);
    for (const auto& r : s.bodies) see(r.id);
}

std::uint64_t SeamIdentityCounters::largest(std::uint64_t idNamespace) const {
    auto found = largest_.find(idNamespace);
    return found == largest_.end() ? 0 : found->second;
}

std::uint64_t SeamIdentityCounters::nextValue(std::uint64_t idNamespace) {
    std::uint64_t& slot = largest_[idNamespace];
    if (slot == std::numeric_limits<std::uint64_t>::max()) throw std::runtime_error(exhaustedMessage_);
    return ++slot;
}

std::optional<SeamPlacement> placeSeam(const Brep& brep, const Face& face, const std::set<EdgeId>& seamEdges,
                                       const std::set<VertexId>& protectedVertices, const BrepValidationPolicy& policy,
                                       bool validate) {
    SeamPlacer placer(brep, face, seamEdges, protectedVertices, policy);
    return placer.run(validate);
}

std::shared_ptr<const Brep> normaliseSeams(const Brep& brep, const BrepValidationPolicy& policy) {
    std::shared_ptr<const Brep> current;
    const std::set<EdgeId> noSeams;
    const std::set<VertexId> noProtection;
    for (const Face& original : brep.storage.faces) {
        try {
            const Brep& source = current ? *current : brep;
            const Face* face = source.findFace(original.id);
            if (face == nullptr || face->bounds.size() < 2) continue;
            std::optional<SeamPlacement> placement = placeSeam(source, *face, noSeams, noProtection, policy, false);
            if (placement) current = std::move(placement->brep);
        } catch (const std::exception&) {}
    }
    return current;
}

void installSeamNormalisation() noexcept { installBrepSeamNormaliser(&normaliseSeams); }

void pruneUnreachableEntities(BrepStorage& s) {
    std::set<ShellId> shells;
    for (const Body& body : s.bodies) shells.insert(body.shells.begin(), body.shells.end());
    keepOnly(s.shells, [&](const Shell& r) { return shells.count(r.id) != 0; });

    std::set<FaceId> faces;
    for (const Shell& shell : s.shells) faces.insert(shell.faces.begin(), shell.faces.end());
    keepOnly(s.faces, [&](const Face& r) { return faces.count(r.id) != 0; });

    std::set<FaceBoundId> bounds;
    std::set<SurfaceId> surfaces;
    for (const Face& face : s.faces) {
        bounds.insert(face.bounds.begin(), face.bounds.end());
        surfaces.insert(face.surface);
    }
    keepOnly(s.faceBounds, [&](const FaceBound& r) { return bounds.count(r.id) != 0; });

    std::set<LoopId> loops;
    for (const FaceBound& bound : s.faceBounds) loops.insert(bound.loop);
    keepOnly(s.loops, [&](const Loop& r) { return loops.count(r.id) != 0; });
    std::set<EdgeUseId> uses;
    for (const Loop& loop : s.loops) uses.insert(loop.edgeUses.begin(), loop.edgeUses.end());
    keepOnly(s.edgeUses, [&](const EdgeUse& r) { return uses.count(r.id) != 0; });
    std::set<EdgeId> edges;
    for (const EdgeUse& use : s.edgeUses) edges.insert(use.edge);
    keepOnly(s.edges, [&](const Edge& r) { return edges.count(r.id) != 0; });

    std::set<CurveId> curves;
    std::set<VertexId> vertices;
    for (const Edge& edge : s.edges) {
        curves.insert(edge.curve);
        vertices.insert(edge.start);
        vertices.insert(edge.end);
    }
    keepOnly(s.curves, [&](const geometry::AnalyticCurve& r) { return curves.count(r.id()) != 0; });
    keepOnly(s.vertices, [&](const Vertex& r) { return vertices.count(r.id) != 0; });
    keepOnly(s.surfaces, [&](const geometry::AnalyticSurface& r) { return surfaces.count(r.id()) != 0; });
    keepOnly(s.pCurves, [&](const PCurve& r) { return edges.count(r.edge) != 0 && surfaces.count(r.surface) != 0; });
}

std::array<double, 4> orientedPCurveEnds(const geometry::ParametricCurve& curve, bool forward) {
    const ParameterDomain d = curve.domain();
    const geometry::ParameterPoint2 low = curve.evaluate(d.lower).point;
    const geometry::ParameterPoint2 high = curve.evaluate(d.upper).point;
    if (forward) return {low.u, low.v, high.u, high.v};
    return {high.u, high.v, low.u, low.v};
}

geometry::ParametricCurve translatedPCurve(const geometry::ParametricCurve& curve, double d) {
    return curve.mirroredU(0.0).mirroredU(d);
}

std::optional<geometry::ParametricCurve> pcurvePiece(const geometry::ParametricCurve& curve,
                                                     const geometry::ParameterDomain& range) {
    if (const auto* line = std::get_if<geometry::ParameterLine>(&curve.value()))
        return geometry::ParametricCurve(geometry::ParameterLine(line->origin(), line->direction(), range));
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&curve.value()))
        return geometry::ParametricCurve(
            geometry::ParameterCircle(circle->centre(), circle->xAxis(), circle->yAxis(), range));
    return std::nullopt;
}

}  // namespace morvi::topology
