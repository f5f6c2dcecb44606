#include "topology/boolean/planar_contact/rim_chain_splicing.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "geometry/curves/analytic_curve.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

[[noreturn]] void refuseSplice(const char* message) { throw std::invalid_argument(message); }

bool holdsUse(const std::vector<EdgeUseId>& uses, const EdgeUseId& use) {
    return std::find(uses.begin(), uses.end(), use) != uses.end();
}

EdgeUse& storageUseOf(BrepStorage& storage, const EdgeUseId& id) {
    const auto found = std::find_if(storage.edgeUses.begin(), storage.edgeUses.end(),
                                    [&](const EdgeUse& use) { return use.id == id; });
    if (found == storage.edgeUses.end()) refuseSplice("Rim wall use is missing");
    return *found;
}

// The index the run of wall uses starts at: the first wall use whose
// predecessor is not one (any wall use when the loop is nothing else).
std::size_t rimRunStart(const std::vector<EdgeUseId>& loop, const std::vector<EdgeUseId>& wallUses) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!holdsUse(wallUses, loop[i])) continue;
        if (n == wallUses.size() || !holdsUse(wallUses, loop[(i + n - 1) % n])) return i;
    }
    refuseSplice("Rim wall uses are not in one loop");
}

// The axis a circle edge turns about when it runs with its edge.
Vector3 turningAxisOf(const Brep& placed, const Edge& edge) {
    const std::optional<CircleView> view = circleViewOf(curveOf(placed, edge.curve));
    if (!view) refuseSplice("Rim edges do not form one chain");
    const Vector3 axis = view->circle->placement().axis();
    return edge.sameSense == view->sense ? axis : -axis;
}

// A full-circle rim: the floor circle takes the orientation that makes it
// turn the way the wall's circle use turns.
std::vector<EdgeUseId> closedRimChain(BrepStorage& storage, const Brep& placed, const EdgeUseId& wallUse,
                                      const std::vector<EdgeUseId>& chainUses) {
    if (chainUses.empty()) refuseSplice("Rim edges do not form one chain");
    const EdgeUse& wall = edgeUseOf(placed, wallUse);
    const Vector3 wallAxis = turningAxisOf(placed, edgeOf(placed, wall.edge));
    const Vector3 aW = wall.orientation ? wallAxis : -wallAxis;
    const Vector3 aF = turningAxisOf(placed, edgeOf(placed, edgeUseOf(placed, chainUses.front()).edge));
    storageUseOf(storage, chainUses.front()).orientation = dot(aF, aW) > 0.0;
    return {chainUses.front()};
}

std::vector<EdgeUseId> threadedRimChain(BrepStorage& storage, const Brep& placed,
                                        const std::vector<EdgeUseId>& chainUses, double tolerance, Point3 point) {
    std::vector<EdgeUseId> remaining = chainUses;
    std::vector<EdgeUseId> threaded;
    while (!remaining.empty()) {
        const auto next = findUseTouchingPoint(remaining.cbegin(), remaining.cend(), placed, tolerance, point);
        if (next == remaining.cend()) refuseSplice("Rim edges do not form one chain");
        const Edge& edge = edgeOf(placed, edgeUseOf(placed, *next).edge);
        const bool forward = (positionOf(placed, edge.start) - point).length() <= tolerance;
        storageUseOf(storage, *next).orientation = forward;
        point = positionOf(placed, forward ? edge.end : edge.start);
        threaded.push_back(*next);
        remaining.erase(next);
    }
    return threaded;
}

}  // namespace

void spliceRimChain(BrepStorage& storage, const Brep& placed, const std::vector<EdgeUseId>& wallUses,
                    const std::vector<EdgeUseId>& chainUses, double tolerance, const Vector3& translation) {
    if (wallUses.empty()) refuseSplice("Rim wall use is missing");
    const auto loop = std::find_if(storage.loops.begin(), storage.loops.end(),
                                   [&](const Loop& record) { return holdsUse(record.edgeUses, wallUses.front()); });
    if (loop == storage.loops.end()) refuseSplice("Rim wall use is missing");
    std::vector<EdgeUseId>& uses = loop->edgeUses;
    const std::size_t start = rimRunStart(uses, wallUses);
    std::rotate(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(start), uses.end());
    for (std::size_t j = 0; j < wallUses.size(); ++j) {
        if (j >= uses.size() || !holdsUse(wallUses, uses[j])) refuseSplice("Rim wall uses are not consecutive");
    }
    const EdgeUse& first = edgeUseOf(placed, uses.front());
    const Edge& firstEdge = edgeOf(placed, first.edge);
    const Point3 from = positionOf(placed, useStartVertex(firstEdge, first)) + translation;
    const std::vector<EdgeUseId> chain = wallUses.size() == 1 && firstEdge.start == firstEdge.end
                                             ? closedRimChain(storage, placed, uses.front(), chainUses)
                                             : threadedRimChain(storage, placed, chainUses, tolerance, from);
    uses.erase(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(wallUses.size()));
    uses.insert(uses.begin(), chain.begin(), chain.end());
    const std::size_t back = std::min(uses.size(), start);
    std::rotate(uses.begin(), uses.end() - static_cast<std::ptrdiff_t>(back), uses.end());
}

std::vector<EdgeUseId>::const_iterator findUseTouchingPoint(std::vector<EdgeUseId>::const_iterator first,
                                                            std::vector<EdgeUseId>::const_iterator last,
                                                            const Brep& placed, double tolerance, const Point3& point) {
    for (; first != last; ++first) {
        const Edge& edge = edgeOf(placed, edgeUseOf(placed, *first).edge);
        if ((positionOf(placed, edge.start) - point).length() <= tolerance ||
            (positionOf(placed, edge.end) - point).length() <= tolerance)
            return first;
    }
    return last;
}

std::optional<EdgeUseId> otherUseOfEdge(const Brep& placed, const Shell& shell, const FaceId& excluded,
                                        const EdgeId& edge, FaceId* face) {
    for (const FaceId& faceId : shell.faces) {
        if (faceId == excluded) continue;
        for (const FaceBoundId& boundId : faceOf(placed, faceId).bounds) {
            for (const EdgeUseId& useId : loopOf(placed, faceBoundOf(placed, boundId).loop).edgeUses) {
                if (edgeUseOf(placed, useId).edge != edge) continue;
                if (face != nullptr) *face = faceId;
                return useId;
            }
        }
    }
    return std::nullopt;
}

bool toolBoxesSeparated(Bounds& bounds, const Brep& placed, const std::vector<std::uint64_t>& toolBodies) {
    using Box = std::array<SupportBound, 3>;
    const std::array<Vector3, 3> axes{Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    const Point3 origin(0, 0, 0);
    std::vector<Box> boxes;
    for (const std::uint64_t body : toolBodies) {
        Box box;
        for (const FaceId& faceId : firstShellOf(placed, body).faces) {
            const Face& face = faceOf(placed, faceId);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const SupportBound s = faceSupportBound(bounds, placed, face, origin, axes[axis]);
                box[axis].merge(s.lower);
                box[axis].merge(s.upper);
            }
        }
        boxes.push_back(box);
    }
    const double gap = bounds.contactTolerance;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            bool apart = false;
            for (std::size_t axis = 0; axis < 3 && !apart; ++axis) {
                const SupportBound& a = boxes[i][axis];
                const SupportBound& b = boxes[j][axis];
                apart = b.lower > a.upper + gap || a.lower > b.upper + gap;
            }
            if (!apart) return false;
        }
    }
    return true;
}

std::vector<EdgeId> edgeIdsOfUses(const Brep& placed, const std::vector<EdgeUseId>& uses) {
    std::vector<EdgeId> edges;
    edges.reserve(uses.size());
    for (const EdgeUseId& use : uses) edges.push_back(edgeUseOf(placed, use).edge);
    return edges;
}

}  // namespace morvi::topology::planar_contact_detail
