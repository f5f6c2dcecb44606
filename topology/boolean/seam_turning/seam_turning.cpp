#include "topology/boolean/seam_turning/seam_turning.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_placement.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/rotation/symmetry_axis_rotation.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/copy/native_body_copy.h"
#include "topology/copy/native_body_substitution.h"
#include "topology/copy/placed_geometry.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;
using geometry::ParametricCurve;
using geometry::Point3;
using geometry::Vector3;

constexpr double seamAxisAgreement = 1e-9;
constexpr std::uint64_t seamTurningCopyBudget = 4'000'000;

struct PCurveReplacement {
    std::uint64_t occurrence = 0;
    ParametricCurve curve;
};

using PCurveKey = std::pair<EdgeId, SurfaceId>;

// Where the seam groups are looked for: who uses each edge, which edges
// each face has, which faces lie on each surface, which edges meet at each
// vertex.
struct SeamWorkingMaps {
    std::map<EdgeId, std::vector<FaceId>> edgeUses;
    std::map<FaceId, std::set<EdgeId>> faceEdges;
    std::map<SurfaceId, std::set<FaceId>> surfaceFaces;
    std::map<VertexId, std::vector<EdgeId>> vertexEdges;
    // Every edge use of each face, bounds and loops in order.
    std::map<FaceId, std::vector<const EdgeUse*>> faceUseLists;
};

template <class Record>
const Record& seamRecord(const Record* record) {
    if (record == nullptr) throw std::invalid_argument("Native body reference does not resolve");
    return *record;
}

SeamWorkingMaps seamWorkingMaps(const Brep& brep, const Body& body) {
    SeamWorkingMaps maps;
    std::set<EdgeId> edges;
    for (const Face* face : bodyFaces(brep, body)) {
        maps.surfaceFaces[face->surface].insert(face->id);
        std::vector<const EdgeUse*>& uses = maps.faceUseLists[face->id];
        uses = faceEdgeUses(brep, *face);
        for (const EdgeUse* use : uses) {
            maps.edgeUses[use->edge].push_back(face->id);
            maps.faceEdges[face->id].insert(use->edge);
            edges.insert(use->edge);
        }
    }
    for (const EdgeId& edgeId : edges) {
        const Edge& edge = seamRecord(brep.findEdge(edgeId));
        maps.vertexEdges[edge.start].push_back(edgeId);
        if (edge.end != edge.start) maps.vertexEdges[edge.end].push_back(edgeId);
    }
    return maps;
}

// The placement origin and axis of a surface turned about an axis.
std::optional<std::pair<Point3, Vector3>> surfaceRevolutionAxis(const geometry::AnalyticSurface& surface) {
    if (!geometry::isAxialSurface(surface)) return std::nullopt;
    const geometry::AxisPlacement3& frame = *geometry::surfacePlacement(surface);
    return std::pair{frame.origin(), frame.axis().vector()};
}

SeamAxisGroup* findSeamAxisGroup(std::vector<SeamAxisGroup>& groups, const Point3& p, const Vector3& e) {
    for (SeamAxisGroup& group : groups) {
        if (group.sharesAxis(p, e)) return &group;
    }
    return nullptr;
}

// (x direction x y direction) . the group's direction for an axial surface;
// 1 for other kinds.
double surfaceAxisSense(const geometry::AnalyticSurface& surface, const Vector3& direction) {
    if (!geometry::isAxialSurface(surface)) return 1.0;
    const geometry::AxisPlacement3& frame = *geometry::surfacePlacement(surface);
    return geometry::dot(geometry::cross(frame.xDirection(), frame.yDirection()), direction);
}

geometry::ParameterDomain surfaceUDomain(const geometry::AnalyticSurface& surface) {
    if (const std::optional<geometry::SurfaceParameterDomain> domain = geometry::surfaceDomainOf(surface))
        return domain->u;
    return {0.0, geometry::twoPi};
}

ParameterVector2 rotateParameterVector(const ParameterVector2& v, double c, double s) {
    return {v.u * c - v.v * s, v.u * s + v.v * c};
}

ParameterPoint2 shiftedU(const ParameterPoint2& p, double shift) { return ParameterPoint2(p.u + shift, p.v); }

// Every point (u, v) of the curve moved to (u + shift, v); parameterisation
// and direction kept.
ParametricCurve translatedInU(const ParametricCurve& curve, double shift) {
    return std::visit(
        [shift](const auto& kind) -> ParametricCurve {
            using Kind = std::decay_t<decltype(kind)>;
            auto shifted = [shift](const std::vector<ParameterPoint2>& points) {
                std::vector<ParameterPoint2> out;
                out.reserve(points.size());
                for (const ParameterPoint2& p : points) out.push_back(shiftedU(p, shift));
                return out;
            };
            if constexpr (std::is_same_v<Kind, geometry::ParameterLine>) {
                return geometry::ParameterLine(shiftedU(kind.origin(), shift), kind.direction(), kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::ParameterBSplineCurve>) {
                return geometry::ParameterBSplineCurve(kind.degree(), shifted(kind.controlPoints()), kind.knotValues(),
                                                       kind.multiplicities(), kind.closed(), kind.periodic());
            } else if constexpr (std::is_same_v<Kind, geometry::ParameterRationalBSplineCurve>) {
                const geometry::ParameterBSplineCurve& base = kind.numerator();
                return geometry::ParameterRationalBSplineCurve(base.degree(), shifted(kind.controlPoints()),
                                                               base.knotValues(), base.multiplicities(), kind.weights(),
                                                               base.closed(), base.periodic());
            } else {
                return Kind(shiftedU(kind.centre(), shift), kind.xAxis(), kind.yAxis(), kind.domain());
            }
        },
        curve.value());
}

// A group whose check fails is skipped; nothing of it is kept.
struct SeamGroupRefused {};

class SeamTurning {
public:
    SeamTurning(const SolidUnionOperand& operand, double angle)
        : operand_(operand), brep_(*operand.brep), angle_(angle), revision_(geometry::activeGeometryRevision()) {}

    // The substitution of every group that could be turned; false when none.
    bool analyse(const Body& body) {
        maps_ = seamWorkingMaps(brep_, body);
        for (SeamAxisGroup& group : seamAxisGroups()) {
            try {
                turnGroup(group);
                turnedAny_ = true;
            } catch (const SeamGroupRefused&) {}
        }
        return turnedAny_;
    }

    [[nodiscard]] const NativeBodySubstitution& substitution() const { return substitution_; }

private:
    std::vector<SeamAxisGroup> seamAxisGroups() {
        std::vector<SeamAxisGroup> groups;
        for (const auto& [edgeId, faces] : maps_.edgeUses) {
            if (faces.size() != 2 || faces[0] != faces[1]) continue;
            const Face& face = seamRecord(brep_.findFace(faces[0]));
            const auto axis = surfaceRevolutionAxis(seamRecord(brep_.findSurface(face.surface)));
            if (!axis) continue;
            SeamAxisGroup* group = findSeamAxisGroup(groups, axis->first, axis->second);
            if (group == nullptr) {
                groups.push_back({axis->first, axis->second, {}, {}});
                group = &groups.back();
            }
            group->seamEdges.insert(edgeId);
            group->seamFaces.insert(faces[0]);
        }
        return groups;
    }

    [[nodiscard]] const Edge& edge(const EdgeId& id) const { return seamRecord(brep_.findEdge(id)); }
    [[nodiscard]] const Point3& position(const VertexId& id) const { return seamRecord(brep_.findVertex(id)).position; }
    [[nodiscard]] const geometry::AnalyticSurface& surfaceOfFace(const FaceId& id) const {
        return seamRecord(brep_.findSurface(seamRecord(brep_.findFace(id)).surface));
    }

    // A closed circle about the group's axis.
    [[nodiscard]] bool isAxisCircle(const SeamAxisGroup& group, const EdgeId& id) const {
        const Edge& e = edge(id);
        if (e.start != e.end) return false;
        const auto* circle = std::get_if<geometry::CircularCurve>(&seamRecord(brep_.findCurve(e.curve)).value());
        return circle != nullptr && group.sharesAxis(circle->placement().origin(), circle->placement().axis());
    }

    [[nodiscard]] VertexId upperVertexOf(const SeamAxisGroup& group, const EdgeId& id) const {
        const Edge& e = edge(id);
        return group.heightAlongAxis(position(e.start)) <= group.heightAlongAxis(position(e.end)) ? e.end : e.start;
    }
    [[nodiscard]] VertexId lowerVertexOf(const SeamAxisGroup& group, const EdgeId& id) const {
        const Edge& e = edge(id);
        return upperVertexOf(group, id) == e.end ? e.start : e.end;
    }

    // The (u, v) where the face's use of `edgeId` starts (or ends) at
    // `vertex`: the last matching use decides the occurrence.
    [[nodiscard]] std::optional<ParameterPoint2> seamUseParameterPoint(const EdgeId& edgeId, const VertexId& vertex,
                                                                       bool startingThere, const FaceId& face) const {
        const Edge& e = edge(edgeId);
        std::uint64_t count = 0;
        std::optional<std::uint64_t> occurrence;
        for (const EdgeUse* use : maps_.faceUseLists.at(face)) {
            if (use->edge != edgeId) continue;
            const VertexId first = use->orientation ? e.start : e.end;
            const VertexId last = use->orientation ? e.end : e.start;
            if ((startingThere ? first : last) == vertex) occurrence = count;
            ++count;
        }
        if (!occurrence) return std::nullopt;
        const geometry::ParameterDomain domain = seamRecord(brep_.findCurve(e.curve)).domain();
        const double t = (vertex == e.start) == e.sameSense ? domain.lower : domain.upper;
        const SurfaceId surface = seamRecord(brep_.findFace(face)).surface;
        for (const PCurve& p : brep_.storage.pCurves) {
            if (p.edge == edgeId && p.surface == surface && p.occurrence == *occurrence)
                return p.curve.evaluate(t).point;
        }
        return std::nullopt;
    }

    void turnGroup(const SeamAxisGroup& group) {
        std::set<VertexId> seamVertices;
        for (const EdgeId& id : group.seamEdges) {
            seamVertices.insert(edge(id).start);
            seamVertices.insert(edge(id).end);
        }
        std::set<EdgeId> circles;
        std::set<VertexId> openEnds;
        for (const VertexId& v : seamVertices) {
            std::size_t seamsHere = 0;
            bool foreign = false;
            for (const EdgeId& id : maps_.vertexEdges[v]) {
                if (group.seamEdges.contains(id)) {
                    ++seamsHere;
                } else if (isAxisCircle(group, id)) {
                    circles.insert(id);
                } else {
                    foreign = true;
                }
            }
            if (!foreign) continue;
            if (revision_ >= 18 && seamsHere == 1) {
                openEnds.insert(v);
                continue;
            }
            throw SeamGroupRefused{};
        }

        std::set<EdgeId> extras;
        std::set<SurfaceId> seamSurfaces;
        for (const FaceId& face : group.seamFaces) {
            for (const EdgeId& id : maps_.faceEdges[face]) {
                if (group.seamEdges.contains(id) || circles.contains(id)) continue;
                if (revision_ < 18) throw SeamGroupRefused{};
                extras.insert(id);
            }
            const SurfaceId surface = seamRecord(brep_.findFace(face)).surface;
            seamSurfaces.insert(surface);
            for (const FaceId& sharing : maps_.surfaceFaces[surface]) {
                if (!group.seamFaces.contains(sharing)) throw SeamGroupRefused{};
            }
        }

        std::map<SurfaceId, double> capSigns;
        for (const EdgeId& circle : circles) {
            for (const FaceId& face : maps_.edgeUses[circle]) {
                if (group.seamFaces.contains(face)) continue;
                const geometry::AnalyticSurface& surface = surfaceOfFace(face);
                const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
                if (plane == nullptr ||
                    geometry::cross(group.direction, plane->placement().axis()).length() > seamAxisAgreement)
                    throw SeamGroupRefused{};
                const double sense = geometry::dot(
                    geometry::cross(plane->placement().xDirection(), plane->placement().yDirection()), group.direction);
                capSigns[surface.id()] = sense > 0 ? 1.0 : -1.0;
            }
        }

        const std::map<PCurveKey, std::vector<PCurveReplacement>> replacements =
            pcurveReplacements(group, circles, extras, seamSurfaces, capSigns);
        const geometry::Transform3 turn =
            operand_.placement * rotationAboutAxis(group.origin, group.direction / group.direction.length(), angle_);
        const std::vector<SeamChain> chains = openEnds.empty() ? std::vector<SeamChain>{} : seamChains(group, openEnds);
        applyGroup(group, circles, extras, seamSurfaces, openEnds, chains, replacements, turn);
    }

    std::map<PCurveKey, std::vector<PCurveReplacement>> pcurveReplacements(
        const SeamAxisGroup& group, const std::set<EdgeId>& circles, const std::set<EdgeId>& extras,
        const std::set<SurfaceId>& seamSurfaces, const std::map<SurfaceId, double>& capSigns) const {
        std::map<PCurveKey, std::vector<PCurveReplacement>> out;
        const double widening = geometry::twoPi * 1e-9;
        for (const PCurve& p : brep_.storage.pCurves) {
            const bool onSeamSurface = seamSurfaces.contains(p.surface);
            const bool seamOrCircle = group.seamEdges.contains(p.edge) || circles.contains(p.edge);
            if (extras.contains(p.edge) && onSeamSurface) {
                const geometry::AnalyticSurface& surface = seamRecord(brep_.findSurface(p.surface));
                const double shift = surfaceAxisSense(surface, group.direction) < 0 ? angle_ : -angle_;
                ParametricCurve moved = translatedInU(p.curve, shift);
                const geometry::ParameterDomain own = moved.domain();
                geometry::ParameterDomain swept = geometry::parameterBounds(moved, own).u;
                const geometry::ParameterDomain domain = surfaceUDomain(surface);
                const double lo = domain.lower - widening;
                const double hi = domain.upper + widening;
                if (lo > swept.lower) {
                    moved = translatedInU(moved, geometry::twoPi);
                } else if (swept.upper > hi) {
                    moved = translatedInU(moved, -geometry::twoPi);
                }
                swept = geometry::parameterBounds(moved, own).u;
                if (swept.lower < lo || swept.upper > hi) throw SeamGroupRefused{};
                out[{p.edge, p.surface}].push_back({p.occurrence, std::move(moved)});
            } else if (seamOrCircle && onSeamSurface) {
                out[{p.edge, p.surface}].push_back({p.occurrence, p.curve});
            } else if (seamOrCircle) {
                const auto sign = capSigns.find(p.surface);
                const auto* circle = std::get_if<geometry::ParameterCircle>(&p.curve.value());
                if (sign == capSigns.end() || circle == nullptr) throw SeamGroupRefused{};
                const double a = angle_ * sign->second;
                const double c = std::cos(a);
                const double s = std::sin(a);
                out[{p.edge, p.surface}].push_back(
                    {p.occurrence,
                     geometry::ParameterCircle(circle->centre(), rotateParameterVector(circle->xAxis(), c, s),
                                               rotateParameterVector(circle->yAxis(), c, s), circle->domain())});
            }
        }
        for (auto& [key, list] : out) {
            std::stable_sort(list.begin(), list.end(), [](const PCurveReplacement& x, const PCurveReplacement& y) {
                return x.occurrence < y.occurrence;
            });
        }
        return out;
    }

    // Seams cut by inner boundaries: the pieces of each seam face that
    // reach an open end become one straight edge from the lowest vertex to
    // the highest.
    std::vector<SeamChain> seamChains(const SeamAxisGroup& group, const std::set<VertexId>& openEnds) const {
        std::vector<SeamChain> chains;
        for (const FaceId& face : group.seamFaces) {
            std::vector<EdgeId> chain;
            for (const EdgeId& id : maps_.faceEdges.at(face)) {
                if (group.seamEdges.contains(id)) chain.push_back(id);
            }
            const bool touchesOpenEnd = std::any_of(chain.begin(), chain.end(), [&](const EdgeId& id) {
                return openEnds.contains(edge(id).start) || openEnds.contains(edge(id).end);
            });
            if (!touchesOpenEnd) continue;
            std::stable_sort(chain.begin(), chain.end(), [&](const EdgeId& x, const EdgeId& y) {
                return group.heightAlongAxis(position(lowerVertexOf(group, x))) <
                       group.heightAlongAxis(position(lowerVertexOf(group, y)));
            });
            if (chain.size() < 2) throw SeamGroupRefused{};
            for (std::size_t i = 0; i < chain.size(); ++i) {
                const bool straight = std::holds_alternative<geometry::StraightLineCurve>(
                    seamRecord(brep_.findCurve(edge(chain[i]).curve)).value());
                const bool lowerOpen = openEnds.contains(lowerVertexOf(group, chain[i]));
                const bool upperOpen = openEnds.contains(upperVertexOf(group, chain[i]));
                const bool last = i + 1 == chain.size();
                if (!straight || lowerOpen != (i != 0) || upperOpen != !last) throw SeamGroupRefused{};
            }
            const VertexId low = lowerVertexOf(group, chain.front());
            const VertexId high = upperVertexOf(group, chain.back());
            const auto a = seamUseParameterPoint(chain.front(), low, false, face);
            const auto b = seamUseParameterPoint(chain.back(), high, true, face);
            const auto c = seamUseParameterPoint(chain.front(), low, true, face);
            const auto d = seamUseParameterPoint(chain.back(), high, false, face);
            if (!a || !b || !c || !d) throw SeamGroupRefused{};
            const double length = (position(high) - position(low)).length();
            if (!geometry::isFinite(length) || length == 0.0)
                throw std::invalid_argument("Parameter vector divisor must be finite and non-zero");
            auto line = [length](const ParameterPoint2& from, const ParameterPoint2& to) {
                return geometry::ParameterLine(from, {(to.u - from.u) / length, (to.v - from.v) / length},
                                               {0.0, length});
            };
            // The rejoined loop meets the merged edge's forward use (low to
            // high, the side where a piece starts at `low`) first, so that
            // side's line is occurrence 0.
            chains.push_back(
                {chain, low, high, seamRecord(brep_.findFace(face)).surface, {line(*c, *d), line(*a, *b)}});
        }
        return chains;
    }

    void applyGroup(const SeamAxisGroup& group, const std::set<EdgeId>& circles, const std::set<EdgeId>& extras,
                    const std::set<SurfaceId>& seamSurfaces, const std::set<VertexId>& openEnds,
                    const std::vector<SeamChain>& chains,
                    const std::map<PCurveKey, std::vector<PCurveReplacement>>& replacements,
                    const geometry::Transform3& turn) {
        for (const SeamChain& chain : chains) {
            substitution_.omittedEdges.insert(chain.edges.begin(), chain.edges.end());
            substitution_.seamRejoins.push_back(
                {chain.edges, chain.lowerVertex, chain.upperVertex, chain.surface, chain.pcurves});
        }
        for (const EdgeId& id : group.seamEdges) {
            for (const VertexId& v : {edge(id).start, edge(id).end}) {
                if (!openEnds.contains(v))
                    substitution_.vertexPositions.insert_or_assign(v, turn.applyToPoint(position(v)));
            }
        }
        std::set<EdgeId> moved = group.seamEdges;
        moved.insert(circles.begin(), circles.end());
        for (const EdgeId& id : moved) {
            const geometry::AnalyticCurve& curve = seamRecord(brep_.findCurve(edge(id).curve));
            substitution_.curves[edge(id).curve] = [&curve, turn](BrepBuilder& builder) {
                return appendTransformedCurve(builder, curve, turn);
            };
        }
        for (const SurfaceId& id : seamSurfaces) {
            const geometry::AnalyticSurface& surface = seamRecord(brep_.findSurface(id));
            substitution_.surfaces[id] = [&surface, turn](BrepBuilder& builder) {
                return appendTransformedSurface(builder, surface, turn);
            };
        }
        if (!extras.empty()) substitution_.dropPCurvesOn.insert(seamSurfaces.begin(), seamSurfaces.end());
        for (const auto& [key, list] : replacements) {
            std::vector<ParametricCurve>& added = substitution_.addedPCurves[key];
            for (const PCurveReplacement& r : list) added.push_back(r.curve);
        }
    }

    const SolidUnionOperand& operand_;
    const Brep& brep_;
    double angle_;
    std::uint32_t revision_;
    SeamWorkingMaps maps_;
    NativeBodySubstitution substitution_;
    bool turnedAny_ = false;
};

TurnedSeams turnedSeamsOf(const SolidUnionOperand& operand, std::shared_ptr<const Brep> brep, const BodyId& body,
                          const NativeBodyCopy& copy) {
    TurnedSeams turned{{operand.identity, std::move(brep), body, geometry::Transform3::identity()}, {}, {}, {}, {}};
    for (const NativeFaceCopy& face : copy.faces) turned.faceOrigins.emplace(face.face, face.source);
    for (const NativeEntityCopy& entity : copy.entities) {
        if (entity.kind == OperandEntityKind::edge) {
            const EdgeId id(entity.id.namespaceWord, entity.id.value);
            if (entity.sources.size() == 1) {
                turned.edgeOrigins.emplace(
                    id, EdgeId(entity.sources[0].entity.namespaceWord, entity.sources[0].entity.value));
            } else if (entity.sources.size() > 1) {
                std::vector<EdgeId>& pieces = turned.mergedEdgeOrigins[id];
                for (const OperandEntitySource& source : entity.sources)
                    pieces.emplace_back(source.entity.namespaceWord, source.entity.value);
            }
        } else if (entity.kind == OperandEntityKind::vertex && entity.sources.size() == 1) {
            turned.vertexOrigins.emplace(
                VertexId(entity.id.namespaceWord, entity.id.value),
                VertexId(entity.sources[0].entity.namespaceWord, entity.sources[0].entity.value));
        }
    }
    return turned;
}

}  // namespace

bool SeamAxisGroup::sharesAxis(const Point3& p, const Vector3& e) const {
    if (geometry::cross(direction, e).length() > seamAxisAgreement) return false;
    const Vector3 offset = p - origin;
    return geometry::cross(direction, offset).length() <= seamAxisAgreement * std::max(offset.length(), 1.0);
}

double SeamAxisGroup::heightAlongAxis(const Point3& p) const { return geometry::dot(p - origin, direction); }

void TurnedSeams::sourceOf(ResultEntity& entity) const {
    std::visit(
        [this](auto& id) {
            using Id = std::decay_t<decltype(id)>;
            auto mapThrough = [&id](const auto& map) {
                if (const auto found = map.find(id); found != map.end()) id = found->second;
            };
            if constexpr (std::is_same_v<Id, FaceId>) {
                mapThrough(faceOrigins);
            } else if constexpr (std::is_same_v<Id, EdgeId>) {
                mapThrough(edgeOrigins);
            } else {
                mapThrough(vertexOrigins);
            }
        },
        entity);
}

std::optional<TurnedSeams> turnSeams(const SolidUnionOperand& operand, double angle, std::uint64_t idNamespace,
                                     BrepValidationPolicy policy) {
    const Body* body = operand.brep != nullptr ? operand.brep->findBody(operand.body) : nullptr;
    if (body == nullptr) return std::nullopt;
    SeamTurning turning(operand, angle);
    if (!turning.analyse(*body)) return std::nullopt;
    try {
        BrepBuilder builder(idNamespace, policy, standardBrepLimits());
        const NativeBodyCopy copy =
            appendSubstitutedNativeBody(builder, operand, turning.substitution(), seamTurningCopyBudget, {});
        const BodyId turnedBody = builder.addBody(copy.shells, body->solid);
        BrepBuildResult built = builder.build();
        if (built.brep == nullptr) return std::nullopt;
        return turnedSeamsOf(operand, std::move(built.brep), turnedBody, copy);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace morvi::topology
