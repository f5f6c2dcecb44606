// Cut endpoint reconciliation: every cut computed its own copy of where its
// ends lie on its two faces. Before a face is arranged, all copies meeting
// at one junction on one face must be one point, and one native occurrence
// and parameter where any of them lies on a native edge; otherwise the
// arrangement would see several nodes where the model has one.

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* junctionIdentityCode = "union_junction_identity";
constexpr const char* uvIdentityCode = "union_junction_uv_identity";

struct EndSide {
    Endpoint* endpoint = nullptr;
    unsigned side = 0;
};

using EndGroups = std::map<std::pair<std::size_t, std::size_t>, std::vector<EndSide>>;

// |du| + |dv|, each difference pushed one unit outward before its magnitude
// is taken and the sum rounded up: an upper bound of the true distance.
double reconciliationDistance(const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b) {
    auto widened = [](double d) { return std::fabs(d >= 0.0 ? nextAbove(d) : nextBelow(d)); };
    return nextAbove(widened(a.u - b.u) + widened(a.v - b.v));
}

bool agreeWithin(const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b, double budget) {
    return budget >= reconciliationDistance(a, b);
}

// A native copy of one end, keyed by the native vertex it sits on (interior
// false) or the occurrence's edge it lies inside (interior true).
using CopyKey = std::pair<bool, std::uint64_t>;
struct CanonicalCopy {
    geometry::ParameterPoint2 point{0.0, 0.0};
    std::uint64_t occurrence = 0;
    double parameter = 0.0;
};

}  // namespace

void Engine::reconcileCutEndpoints() {
    // Lone ends: a cut end that no other end meets on a face, close to a
    // native vertex of it, is that vertex.
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformLoneEndVertices)) {
        EndGroups untagged;
        for (NativeCut& cut : cuts)
            for (Endpoint* endpoint : {&cut.startEndpoint, &cut.endEndpoint})
                for (unsigned side = 0; side < 2; ++side)
                    if (!endpoint->trimOccurrence[side])
                        untagged[{side == 0 ? cut.faceA : cut.faceB, findJunction(endpoint->junction)}].push_back(
                            {endpoint, side});
        for (const auto& [key, members] : untagged) {
            if (members.size() != 1) continue;
            Endpoint& end = *members.front().endpoint;
            const unsigned side = members.front().side;
            const FaceData& face = faces[key.first];
            const geometry::Point3 at = junctions[findJunction(end.junction)].position;
            for (const NativeTrimOccurrenceSource& occurrence : face.trims.sources) {
                if (!occurrence.edge.isValid() || occurrence.vertex.has_value()) continue;
                const geometry::NativeTrimOccurrence& coedge = trimOccurrence(face, occurrence.index);
                const Edge& edge = edgeRecord(occurrence.edge);
                const geometry::ParameterDomain domain = edgeCurve(edge).domain();
                auto near = [&](const VertexId& vertex) {
                    const Vertex* record = brep->findVertex(vertex);
                    if (record == nullptr) throw std::out_of_range("Missing native vertex");
                    return (record->position - at).length() <= tolerance * 0.25;
                };
                std::optional<std::pair<VertexId, double>> corner;
                if (near(vertexAtCurveStart(edge))) {
                    corner = {vertexAtCurveStart(edge), domain.lower};
                } else if (near(vertexAtCurveEnd(edge))) {
                    corner = {vertexAtCurveEnd(edge), domain.upper};
                }
                if (!corner) continue;
                const double c = corner->second;
                if (!(coedge.lower <= c && c <= coedge.upper)) continue;
                try {
                    end.junction = mergeJunctions(vertexJunction(corner->first), end.junction);
                } catch (const Failure&) {
                    continue;
                }
                end.trimOccurrence[side] = occurrence.index;
                end.trimParameter[side] = c;
                end.uv[side] = coedge.curve.evaluate(c).point;
                break;
            }
        }
    }

    EndGroups groups;
    for (NativeCut& cut : cuts) {
        for (Endpoint* endpoint : {&cut.startEndpoint, &cut.endEndpoint}) {
            endpoint->junction = findJunction(endpoint->junction);
            groups[{cut.faceA, endpoint->junction}].push_back({endpoint, 0});
            groups[{cut.faceB, endpoint->junction}].push_back({endpoint, 1});
        }
    }

    // A collapsed cut's two copies may lie a period apart on a closed face;
    // both are one point, so the group accepts that distance.
    std::map<std::pair<std::size_t, std::size_t>, double> slack;
    for (const NativeCut& cut : cuts) {
        if (!cut.collapsed) continue;
        for (unsigned side = 0; side < 2; ++side) {
            const geometry::ParameterPoint2& a = cut.startEndpoint.uv[side];
            const geometry::ParameterPoint2& b = cut.endEndpoint.uv[side];
            slack[{side == 0 ? cut.faceA : cut.faceB, cut.startEndpoint.junction}] +=
                std::fabs(a.u - b.u) + std::fabs(a.v - b.v);
        }
    }

    for (const auto& [key, members] : groups) {
        throwIfStopped();
        const FaceData& face = faces[key.first];
        auto found = slack.find(key);
        const double budget = 4.0 * face.parameterTolerance + (found != slack.end() ? found->second : 0.0);

        // The native point of a tagged member and the key it is known by.
        auto nativeCopy = [&](const EndSide& member) {
            const std::uint64_t occurrenceKey = *member.endpoint->trimOccurrence[member.side];
            const geometry::NativeTrimOccurrence& coedge = trimOccurrence(face, occurrenceKey);
            const NativeTrimOccurrenceSource& occurrence = nativeEdgeOccurrence(face, occurrenceKey);
            const std::optional<double>& parameter = member.endpoint->trimParameter[member.side];
            if (!parameter) throw Failure(junctionIdentityCode, "Canonical cut endpoint lost its native parameter");
            const double t = *parameter;
            // At an end of its coedge the copy is the native vertex there, met
            // by the coedges on either side of the corner.
            CopyKey copyKey{true, occurrenceKey};
            if (t == coedge.lower || t == coedge.upper) {
                const bool startVertex = (t == coedge.lower) == coedge.sameSense;
                copyKey = {false, startVertex ? occurrence.startJunction : occurrence.endJunction};
            } else if (!(coedge.lower <= t && t <= coedge.upper)) {
                throw Failure(junctionIdentityCode, "Canonical cut parameter lies outside its occurrence");
            }
            return std::pair{copyKey, CanonicalCopy{coedge.curve.evaluate(t).point, occurrenceKey, t}};
        };

        std::map<CopyKey, CanonicalCopy> copies;
        // The copy key of every tagged member, for the choice below.
        std::vector<std::optional<CopyKey>> memberKeys(members.size());
        for (std::size_t m = 0; m < members.size(); ++m) {
            throwIfStopped();
            const EndSide& member = members[m];
            if (!member.endpoint->trimOccurrence[member.side]) continue;
            const auto [copyKey, copy] = nativeCopy(member);
            memberKeys[m] = copyKey;
            if (!agreeWithin(copy.point, member.endpoint->uv[member.side], budget))
                throw Failure("union_junction_uv_precision",
                              "Resolved native and fitted cut endpoints exceed their UV reconciliation budget");
            auto [stored, inserted] = copies.emplace(copyKey, copy);
            if (inserted) continue;
            if (!agreeWithin(copy.point, stored->second.point, budget))
                throw Failure(uvIdentityCode, "One native corner has incompatible UV endpoint copies");
            if (std::pair{copy.occurrence, copy.parameter} <
                std::pair{stored->second.occurrence, stored->second.parameter})
                stored->second = copy;
        }

        if (copies.empty()) {
            const geometry::ParameterPoint2 reference = members.front().endpoint->uv[members.front().side];
            for (const EndSide& member : members) {
                throwIfStopped();
                if (!agreeWithin(member.endpoint->uv[member.side], reference, budget))
                    throw Failure(uvIdentityCode, "A proved physical cut node has unresolved distinct UV copies");
                member.endpoint->uv[member.side] = reference;
            }
            continue;
        }

        for (std::size_t m = 0; m < members.size(); ++m) {
            throwIfStopped();
            const EndSide& member = members[m];
            Endpoint& end = *member.endpoint;
            const CanonicalCopy* chosen = nullptr;
            if (memberKeys[m]) {
                chosen = &copies.at(*memberKeys[m]);
            } else {
                for (const auto& [copyKey, copy] : copies) {
                    if (!agreeWithin(copy.point, end.uv[member.side], budget)) continue;
                    if (chosen != nullptr)
                        throw Failure(uvIdentityCode,
                                      "An untagged cut endpoint matches multiple native seam occurrences");
                    chosen = &copy;
                }
            }
            if (chosen == nullptr || !agreeWithin(chosen->point, end.uv[member.side], budget))
                throw Failure(uvIdentityCode, "A cut endpoint has no compatible resolved native occurrence");
            end.uv[member.side] = chosen->point;
            end.trimOccurrence[member.side] = chosen->occurrence;
            end.trimParameter[member.side] = chosen->parameter;
        }
    }
}

}  // namespace morvi::topology::freeform_detail
