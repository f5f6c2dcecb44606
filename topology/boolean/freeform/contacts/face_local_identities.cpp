// Face-local identities: the number a junction or a native vertex has as
// seen from one face, drawn once from the engine's identities and kept, so
// that every fragment end at one point of one face names the same node.

#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology::freeform_detail {

std::uint64_t Engine::junctionIdentity(const FaceData& face, std::size_t junction) {
    const auto key = std::tuple{face.face, findJunction(junction), std::optional<std::uint64_t>()};
    if (auto found = junctionIdentities.find(key); found != junctionIdentities.end()) return found->second;
    const std::uint64_t value = identities.next<geometry::FaceIdTag>().value();
    junctionIdentities.emplace(key, value);
    return value;
}

std::uint64_t Engine::nativeVertexIdentity(const FaceId& face, std::uint64_t vertexKey) {
    const auto key = std::pair{face, vertexKey};
    if (auto found = vertexIdentities.find(key); found != vertexIdentities.end()) return found->second;
    const std::uint64_t value = identities.next<geometry::VertexIdTag>().value();
    vertexIdentities.emplace(key, value);
    return value;
}

std::uint64_t Engine::occurrenceJunctionIdentity(const FaceData& face, const NativeTrimOccurrenceSource& occurrence,
                                                 double parameter, std::size_t junction) {
    const geometry::NativeTrimOccurrence& coedge = trimOccurrence(face, occurrence.index);
    // The traversal runs from the start junction to the end junction;
    // against its curve it starts at the curve's upper end.
    const bool atLower = parameter == coedge.lower;
    const bool atUpper = !atLower && parameter == coedge.upper;
    if (atLower || atUpper) {
        const bool startVertex = atLower == coedge.sameSense;
        return nativeVertexIdentity(face.face, startVertex ? occurrence.startJunction : occurrence.endJunction);
    }
    const auto key = std::tuple{face.face, findJunction(junction), std::optional<std::uint64_t>(occurrence.index)};
    if (auto found = junctionIdentities.find(key); found != junctionIdentities.end()) return found->second;
    const std::uint64_t value = identities.next<geometry::FaceIdTag>().value();
    junctionIdentities.emplace(key, value);
    return value;
}

std::uint64_t Engine::cutEndpointIdentity(const FaceData& face, const Endpoint& endpoint, unsigned side) {
    const std::optional<std::uint64_t>& key = endpoint.trimOccurrence.at(side);
    if (!key) return junctionIdentity(face, endpoint.junction);
    const NativeTrimOccurrenceSource& occurrence = nativeEdgeOccurrence(face, *key);
    // An end on a native edge is named by its place on that edge, so that the
    // cut and the edge's own pieces meet in one node of the face.
    const std::optional<double>& parameter = endpoint.trimParameter.at(side);
    if (!parameter) throw Failure("union_junction_identity", "Cut endpoint lost its native occurrence parameter");
    return occurrenceJunctionIdentity(face, occurrence, *parameter, findJunction(endpoint.junction));
}

}  // namespace morvi::topology::freeform_detail
