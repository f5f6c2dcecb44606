// A pole fragment closes a face's boundary in its parameter plane, but in
// space it is a single point: once the face is arranged its trims go, and
// the two vertex identities at its ends become one.

#include <algorithm>
#include <map>

#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology::freeform_detail {

namespace {

std::uint64_t poleVertexRoot(const std::map<std::uint64_t, std::uint64_t>& parents, std::uint64_t vertex) {
    for (auto found = parents.find(vertex); found != parents.end(); found = parents.find(vertex))
        vertex = found->second;
    return vertex;
}

}  // namespace

void Engine::collapsePoleTrims(FaceArrangementLoop& boundary) const {
    std::map<std::uint64_t, std::uint64_t> parents;
    auto onPole = [this](const FaceArrangementLoopEdge& trim) { return poleEdges.count(arrangedEdge(trim)) != 0; };
    for (const FaceArrangementLoopEdge& trim : boundary.edges) {
        if (!onPole(trim)) continue;
        const std::uint64_t a = poleVertexRoot(parents, trim.fromOccurrence);
        const std::uint64_t b = poleVertexRoot(parents, trim.toOccurrence);
        if (a != b) parents[std::max(a, b)] = std::min(a, b);
    }
    boundary.edges.erase(std::remove_if(boundary.edges.begin(), boundary.edges.end(), onPole), boundary.edges.end());
    if (boundary.edges.empty())
        throw Failure("union_pole_region", "A retained boundary consists only of a collapsed pole");
    for (FaceArrangementLoopEdge& trim : boundary.edges) {
        trim.fromOccurrence = poleVertexRoot(parents, trim.fromOccurrence);
        trim.toOccurrence = poleVertexRoot(parents, trim.toOccurrence);
    }
}

}  // namespace morvi::topology::freeform_detail
