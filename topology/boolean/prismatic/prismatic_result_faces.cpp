#include "topology/boolean/prismatic/prismatic_result_faces.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/two_pi.h"
#include "topology/boolean/polyhedral/result_assembly.h"
#include "topology/boolean/prismatic/boundary_selection.h"
#include "topology/boolean/prismatic/classification_rays.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_intersections.h"
#include "topology/boolean/prismatic/section_spline.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::prismatic {

namespace {

using geometry::geometryRevisionAtLeast;

// The fractions along a hole's arcs tried when its middle does not decide
// which outer loop holds it.
constexpr double holeProbeFractions[] = {0.37, 0.71, 0.23, 0.59};

double loopArea(const std::vector<Arc>& loop) {
    double sum = 0.0;
    for (const Arc& arc : loop) sum += arcAreaTerm(arc);
    return sum;
}

std::vector<Arc> reversedLoop(const std::vector<Arc>& loop) {
    std::vector<Arc> reversed;
    reversed.reserve(loop.size());
    for (std::size_t k = loop.size(); k-- > 0;) reversed.push_back(loop[k].reversed());
    return reversed;
}

// The points just left and right of an arc's middle, 8 tolerances out.
std::pair<SectionPoint, SectionPoint> capProbes(const Arc& arc, double tolerance) {
    const SectionPoint t = arc.tangentAt(0.5);
    const SectionPoint m = arc.pointAt(0.5);
    const SectionPoint q = SectionPoint{-t.y, t.x} * (8.0 * tolerance / length(t));
    return {m + q, m - q};
}

// The angle of p about the centre, moved by whole turns next to `near`.
double angleNear(SectionPoint p, SectionPoint centre, double near) {
    const double angle = std::atan2(p.y - centre.y, p.x - centre.x);
    return angle + geometry::twoPi * std::round((near - angle) / geometry::twoPi);
}

}  // namespace

BrepLimits prismaticResultLimits() noexcept { return wholeBodyBrepLimits(); }

PrismaticResultFaces::PrismaticResultFaces(Engine& engine, BrepBuilder& builder,
                                           const std::vector<PrismaticBody>& bodies,
                                           std::span<const SolidUnionOperand> operands)
    : engine_(engine),
      builder_(builder),
      bodies_(bodies),
      operands_(operands),
      vertices_(engine, builder, geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes)),
      edges_(engine, builder, vertices_, geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes)) {}

PrismaticResultFaces::~PrismaticResultFaces() = default;

void PrismaticResultFaces::addSideFaces(const std::vector<Arc>& fragments, RegionClassifier& classifier, double lower,
                                        double upper) {
    for (const Arc& arc : regionBoundary(engine_, fragments, classifier, 0.5 * (lower + upper)))
        addSideFace(arc, lower, upper);
}

void PrismaticResultFaces::addSideFace(const Arc& arc, double zl, double zu) {
    engine_.tick();
    const std::uint64_t face = faces_.size();
    const double zm = 0.5 * (zl + zu);
    const geometry::Point3 a0 = engine_.lift(arc.start, zl);
    const geometry::Point3 a1 = engine_.lift(arc.end, zl);
    const geometry::Point3 b0 = engine_.lift(arc.start, zu);
    const geometry::Point3 b1 = engine_.lift(arc.end, zu);
    const Arc back = arc.reversed();
    const EdgeUseId bottom = edges_.edgeUse(a0, a1, engine_.lift(arc.pointAt(0.5), zl), &arc, zl, face);
    const std::uint64_t bottomEdge = edges_.lastEdge();
    const EdgeUseId up = edges_.edgeUse(a1, b1, engine_.lift(arc.end, zm), nullptr, 0.0, face);
    const std::uint64_t endEdge = edges_.lastEdge();
    const EdgeUseId top = edges_.edgeUse(b1, b0, engine_.lift(back.pointAt(0.5), zu), &back, zu, face);
    const std::uint64_t topEdge = edges_.lastEdge();
    const EdgeUseId down = edges_.edgeUse(b0, a0, engine_.lift(arc.start, zm), nullptr, 0.0, face);
    const std::uint64_t startEdge = edges_.lastEdge();

    SurfaceId surface;
    bool sense = true;
    switch (arc.kind()) {
        case ArcKind::spline: {
            const SectionSpline piece =
                arc.spline->segment(std::min(arc.splineStart, arc.splineEnd), std::max(arc.splineStart, arc.splineEnd));
            std::vector<std::vector<geometry::Point3>> net;
            std::vector<std::vector<double>> weights;
            for (std::size_t i = 0; i < piece.controlPoints().size(); ++i) {
                const SectionPoint& c = piece.controlPoints()[i];
                net.push_back({engine_.lift(c, zl), engine_.lift(c, zu)});
                if (piece.rational()) weights.push_back({piece.weights()[i], piece.weights()[i]});
            }
            KnotMultiplicities knots = knotMultiplicities(piece.knots());
            surface =
                piece.rational()
                    ? builder_.addRationalBSplineSurface(piece.degree(), 1, std::move(net), std::move(knots.values),
                                                         std::move(knots.multiplicities), {zl, zu}, {2, 2},
                                                         std::move(weights), false, false, false, false)
                    : builder_.addBSplineSurface(piece.degree(), 1, std::move(net), std::move(knots.values),
                                                 std::move(knots.multiplicities), {zl, zu}, {2, 2}, false, false, false,
                                                 false);
            sense = arc.splineEnd > arc.splineStart;
            if (geometryRevisionAtLeast(geometry::kRevisionPrismaticSplineSidePCurves)) {
                const double lo = piece.domainStart();
                const double hi = piece.domainEnd();
                const geometry::ParameterLine low(geometry::ParameterPoint2(0.0, zl), {1.0, 0.0}, {lo, hi});
                const geometry::ParameterLine high(geometry::ParameterPoint2(0.0, zu), {1.0, 0.0}, {lo, hi});
                builder_.addPCurve(edges_.edges()[bottomEdge].id, surface, low);
                builder_.addPCurve(edges_.edges()[topEdge].id, surface, high);
                SideEdgeCurves vertical(engine_, builder_, vertices_, edges_, surface, zl, zu);
                vertical.add(endEdge, sense ? hi : lo);
                vertical.add(startEdge, sense ? lo : hi);
            }
            break;
        }
        case ArcKind::circle: {
            const double endAngle = arc.startAngle + arc.sweep;
            double low = std::min(arc.startAngle, endAngle);
            double high = std::max(arc.startAngle, endAngle);
            if (geometryRevisionAtLeast(geometry::kRevisionPrismaticExactSectionEnds)) {
                // A welded vertical edge may sit a little off the arc's own end.
                for (const auto& [edge, near] : {std::pair{endEdge, endAngle}, std::pair{startEdge, arc.startAngle}}) {
                    const double angle =
                        angleNear(engine_.sectionPoint(edges_.edges()[edge].midpoint), arc.centre, near);
                    low = std::min(low, angle);
                    high = std::max(high, angle);
                }
            }
            const geometry::AxisPlacement3 placement(engine_.lift(arc.centre, 0.0), engine_.axis, engine_.xDirection);
            surface = builder_.addCylinder(placement, arc.radius, {{low, high}, {zl, zu}});
            sense = arc.sweep > 0.0;
            break;
        }
        case ArcKind::line: {
            const geometry::Vector3 d = a1 - a0;
            surface = builder_.addPlane(a0, geometry::Direction3(geometry::cross(d, engine_.axis.vector())),
                                        geometry::Direction3(d));
            break;
        }
    }
    const LoopId loop = builder_.addLoop({bottom, up, top, down});
    const FaceId id = builder_.addFace(surface, {builder_.addFaceBound(loop, FaceBoundRole::outer, true)}, sense);
    faces_.push_back({id, 0.0, a0, {}, 0.0});
    provenance_.push_back({id, operands_[arc.operand].identity, arc.sideFace});
}

void PrismaticResultFaces::addCapFaces(const std::vector<Arc>& fragments, RegionClassifier& classifier, double depth,
                                       double below, double above) {
    addCapSide(fragments, classifier, depth, below, above, 1);
    addCapSide(fragments, classifier, depth, below, above, -1);
}

void PrismaticResultFaces::addCapSide(const std::vector<Arc>& fragments, RegionClassifier& classifier, double depth,
                                      double below, double above, int side) {
    const std::vector<std::vector<Arc>> loops =
        chainLoops(engine_, capBoundary(engine_, fragments, classifier, below, above, side));
    std::vector<double> areas;
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        areas.push_back(loopArea(loops[k]));
        if (areas.back() > 0.0) groups[k] = {k};
    }
    auto containing = [&](SectionPoint p) {
        std::vector<std::size_t> outers;
        for (const auto& [outer, members] : groups) {
            if (insideLoop(engine_, p, loops[outer])) outers.push_back(outer);
        }
        return outers;
    };
    for (std::size_t k = 0; k < loops.size(); ++k) {
        if (areas[k] > 0.0) continue;
        std::vector<std::size_t> candidates = containing(loops[k].front().pointAt(0.5));
        for (std::size_t a = 0; candidates.empty() && a < loops[k].size(); ++a) {
            for (const double fraction : holeProbeFractions) {
                candidates = containing(loops[k][a].pointAt(fraction));
                if (!candidates.empty()) break;
            }
        }
        if (candidates.empty()) throw Error("union_ambiguous", "Cap hole has ambiguous containment");
        std::size_t innermost = candidates.front();
        for (const std::size_t outer : candidates) {
            if (areas[outer] < areas[innermost]) innermost = outer;
        }
        groups[innermost].push_back(k);
    }
    for (const auto& [outer, members] : groups) addCapFace(loops, members, areas, depth, side);
}

void PrismaticResultFaces::addCapFace(const std::vector<std::vector<Arc>>& loops, const std::vector<std::size_t>& group,
                                      const std::vector<double>& areas, double depth, int side) {
    const std::uint64_t face = faces_.size();
    double netArea = 0.0;
    std::vector<FaceBoundId> bounds;
    std::vector<Arc> capArcs;
    std::optional<geometry::Point3> probe;
    for (const std::size_t k : group) {
        netArea += areas[k];
        capArcs.insert(capArcs.end(), loops[k].begin(), loops[k].end());
        const std::vector<Arc> oriented = side < 0 ? reversedLoop(loops[k]) : loops[k];
        std::vector<EdgeUseId> uses;
        for (const Arc& r : oriented) {
            uses.push_back(edges_.edgeUse(engine_.lift(r.start, depth), engine_.lift(r.end, depth),
                                          engine_.lift(r.pointAt(0.5), depth), &r, depth, face));
        }
        if (!probe) probe = engine_.lift(oriented.front().start, depth);
        const FaceBoundRole role = k == group.front() ? FaceBoundRole::outer : FaceBoundRole::inner;
        bounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(uses)), role, true));
    }
    const geometry::Direction3 normal(engine_.axis.vector() * static_cast<double>(side));
    const SurfaceId plane = builder_.addPlane(engine_.lift({0.0, 0.0}, depth), normal, engine_.xDirection);
    const FaceId id = builder_.addFace(plane, std::move(bounds), true);

    bool sourced = false;
    for (std::size_t t = 0; t < bodies_.size(); ++t) {
        for (const PrismaticCap& cap : bodies_[t].caps) {
            if (!(std::fabs(cap.depth - depth) < engine_.tolerance) || !capSource(capArcs, cap.arcs)) continue;
            provenance_.push_back({id, operands_[t].identity, cap.face});
            sourced = true;
        }
    }
    if (!sourced) throw Error("union_correspondence", "Horizontal result has no native cap source");
    faces_.push_back({id, depth * netArea * side, *probe, std::move(capArcs), depth});
}

// An operand cap is a source of a result cap when a probe beside one of the
// result cap's arcs lies inside both: a cap that only borders the result
// cap, with the probe on the far side of their shared edge, is none.
bool PrismaticResultFaces::capSource(const std::vector<Arc>& resultArcs, const std::vector<Arc>& operandArcs) {
    for (const Arc& r : resultArcs) {
        const auto [inner, outer] = capProbes(r, engine_.tolerance);
        for (const SectionPoint probe : {inner, outer}) {
            if (insideLoop(engine_, probe, operandArcs) && insideLoop(engine_, probe, resultArcs)) return true;
        }
    }
    return false;
}

void PrismaticResultFaces::addShellsAndBodies(SolidBooleanOperation operation) {
    const std::vector<ResultEdge>& edges = edges_.edges();
    if (operation == SolidBooleanOperation::unite && geometryRevisionAtLeast(geometry::kRevisionEdgeOnlyUnionRefused)) {
        const bool allTwoOrFour = std::all_of(
            edges.begin(), edges.end(), [](const ResultEdge& e) { return e.faces.size() == 2 || e.faces.size() == 4; });
        const bool someFour =
            std::any_of(edges.begin(), edges.end(), [](const ResultEdge& e) { return e.faces.size() == 4; });
        if (allTwoOrFour && someFour) {
            throw Error("boolean_disconnected_result",
                        "the parts meet along an edge without joining there and do not make one connected solid");
        }
    }
    std::vector<std::uint64_t> parent(faces_.size());
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = k;
    for (const ResultEdge& edge : edges) {
        if (edge.faces.size() != 2)
            throw Error("union_non_manifold", "Curved union has an open edge or non-manifold contact");
        parent[polyhedral::findSetRoot(parent, edge.faces[0])] = polyhedral::findSetRoot(parent, edge.faces[1]);
    }
    std::map<std::uint64_t, std::vector<std::size_t>> components;
    for (std::size_t k = 0; k < faces_.size(); ++k) components[polyhedral::findSetRoot(parent, k)].push_back(k);

    std::vector<ShellRecord> shells;
    const double tinyVolume = engine_.tolerance * engine_.tolerance * engine_.tolerance;
    for (const auto& [root, members] : components) {
        double volume = 0.0;
        std::vector<FaceId> ids;
        for (const std::size_t k : members) {
            volume += faces_[k].volumeTerm;
            ids.push_back(faces_[k].id);
        }
        if (std::fabs(volume) < tinyVolume) throw Error("union_non_manifold", "Curved shell has zero volume");
        const ShellId id =
            builder_.addShell(std::move(ids), std::nullopt, volume <= 0.0 ? ShellRole::inner : ShellRole::outer, true);
        shells.push_back({id, volume, members});
    }

    std::map<std::size_t, std::vector<std::size_t>> bodies;
    for (std::size_t s = 0; s < shells.size(); ++s) {
        if (shells[s].volume > 0.0) bodies[s] = {s};
    }
    for (std::size_t s = 0; s < shells.size(); ++s) {
        if (!(shells[s].volume < 0.0)) continue;
        double depth = 0.0;
        const SectionPoint probe = voidProbe(shells[s], depth);
        std::vector<std::size_t> holders;
        for (const auto& [outer, members] : bodies) {
            if (containsVoid(shells[outer], probe, depth)) holders.push_back(outer);
        }
        if (holders.size() != 1) throw Error("union_ambiguous", "Curved void shell containment is ambiguous");
        bodies[holders.front()].push_back(s);
    }
    for (const auto& [outer, members] : bodies) {
        std::vector<ShellId> ids;
        for (const std::size_t s : members) ids.push_back(shells[s].id);
        builder_.addBody(std::move(ids), true);
    }
}

SectionPoint PrismaticResultFaces::voidProbe(const ShellRecord& shell, double& depth) {
    const FaceRecord& first = faces_[shell.faces.front()];
    SectionPoint probe = engine_.sectionPoint(first.probe);
    depth = engine_.depth(first.probe);
    if (!geometryRevisionAtLeast(geometry::kRevisionPrismaticCapVoidProbe)) return probe;
    for (const std::size_t k : shell.faces) {
        const FaceRecord& face = faces_[k];
        if (face.capArcs.empty()) continue;
        const auto [inner, outer] = capProbes(face.capArcs.front(), engine_.tolerance);
        for (const SectionPoint candidate : {inner, outer}) {
            if (!insideLoop(engine_, candidate, face.capArcs)) continue;
            probe = candidate;
            depth = face.depth;
        }
    }
    return probe;
}

bool PrismaticResultFaces::containsVoid(const ShellRecord& outer, SectionPoint probe, double depth) {
    bool parity = false;
    for (const std::size_t k : outer.faces) {
        const FaceRecord& face = faces_[k];
        if (face.capArcs.empty() || !(face.depth > depth + engine_.tolerance)) continue;
        for (const Arc& arc : face.capArcs) {
            const double s = arcFraction(arc, probe);
            if (s >= -1e-9 && s <= 1.000000001 &&
                distance(arc.pointAt(std::clamp(s, 0.0, 1.0)), probe) < engine_.tolerance)
                throw Error("union_ambiguous", "Void classification lies on an outer trim");
        }
        if (insideLoop(engine_, probe, face.capArcs)) parity = !parity;
    }
    return parity;
}

}  // namespace morvi::topology::prismatic
