#include "topology/boolean/prismatic/boundary_selection.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/classification_rays.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_grid.h"
#include "topology/boolean/prismatic/section_intersections.h"

namespace morvi::topology::prismatic {

namespace {

using geometry::geometryRevisionAtLeast;

double boxDistance(const SectionBox& box, SectionPoint p) {
    const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
    const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
    return std::sqrt(dx * dx + dy * dy);
}

// The clearance of fragment k, cached per fragment list from the revision
// of the caches on.
double fragmentClearance(Engine& engine, const std::vector<Arc>& fragments, std::size_t k) {
    if (!geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes))
        return clearance(engine, fragments[k], fragments, true);
    FragmentClearance& entry = engine.clearances[k];
    if (!entry.known) {
        entry.clearance = clearance(engine, fragments[k], fragments, true);
        entry.known = true;
    }
    return entry.clearance;
}

// Selects the fragments whose two side probes differ in membership.
template <class Membership>
std::vector<Arc> selectBoundary(Engine& engine, const std::vector<Arc>& fragments, const Membership& member) {
    if (geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes) && engine.clearances.size() != fragments.size())
        engine.clearances.assign(fragments.size(), FragmentClearance{});
    std::vector<Arc> boundary;
    for (std::size_t k = 0; k < fragments.size(); ++k) {
        engine.tick();
        const Arc& fragment = fragments[k];
        const SectionPoint t = fragment.tangentAt(0.5);
        const double c = fragmentClearance(engine, fragments, k);
        if (c < 2.0 * engine.tolerance)
            throw Error("union_ambiguous", "Curved Boolean split is below reliable resolution");
        const SectionPoint m = fragment.pointAt(0.5);
        const SectionPoint n = SectionPoint{-t.y, t.x} * (c / length(t));
        const bool left = member(m + n);
        const bool right = member(m - n);
        if (left == right) continue;
        boundary.push_back(left ? fragment : fragment.reversed());
    }
    return boundary;
}

}  // namespace

double clearance(Engine& engine, const Arc& fragment, const std::vector<Arc>& fragments, bool countsWork) {
    double c = std::min(0.001 * distance(fragment.end, fragment.start), 4.0 * engine.policy.tolerance.linear);
    const SectionPoint m = fragment.pointAt(0.5);
    const double reach = 5.0 * c;
    const bool boxed = geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes);
    for (const Arc& other : fragments) {
        if (boxed && boxDistance(arcBounds(other), m) >= reach) continue;
        if (countsWork) engine.tick();
        double d = std::min(distance(m, other.start), distance(m, other.end));
        const double s = arcFraction(other, m);
        if (s >= 0.0 && s <= 1.0) d = std::min(d, distance(m, other.pointAt(s)));
        if (d > engine.tolerance) c = std::min(c, 0.2 * d);
    }
    return c;
}

bool hasShortFragment(Engine& engine, const std::vector<Arc>& fragments) {
    return std::any_of(fragments.begin(), fragments.end(), [&](const Arc& fragment) {
        return clearance(engine, fragment, fragments, false) < 2.0 * engine.tolerance;
    });
}

bool needsTangentRetry(Engine& engine, const std::vector<Arc>& fragments) {
    return engine.tangentSeen && hasShortFragment(engine, fragments);
}

std::vector<Arc> regionBoundary(Engine& engine, const std::vector<Arc>& fragments, RegionClassifier& classifier,
                                double depth) {
    return selectBoundary(engine, fragments, [&](SectionPoint q) { return classifier.contains(q, depth); });
}

std::vector<Arc> capBoundary(Engine& engine, const std::vector<Arc>& fragments, RegionClassifier& classifier,
                             double below, double above, int side) {
    return selectBoundary(engine, fragments, [&](SectionPoint q) {
        const bool under = classifier.contains(q, below);
        const bool over = classifier.contains(q, above);
        return side >= 1 ? under && !over : over && !under;
    });
}

std::vector<std::vector<Arc>> chainLoops(Engine& engine, std::vector<Arc> pool) {
    // The pool keeps its order; taken arcs are only marked, and the arcs
    // starting near a point are found through a grid of start points.
    SectionGrid starts(engine.tolerance);
    for (std::size_t k = 0; k < pool.size(); ++k) starts.insert(pool[k].start, k);
    std::vector<bool> taken(pool.size(), false);
    std::size_t remaining = pool.size();
    std::size_t last = pool.size();
    std::vector<std::size_t> near;
    std::vector<std::vector<Arc>> loops;
    while (remaining > 0) {
        while (taken[last - 1]) --last;
        std::vector<Arc> loop{pool[last - 1]};
        taken[last - 1] = true;
        --remaining;
        while (distance(loop.back().end, loop.front().start) > engine.tolerance) {
            engine.tick();
            starts.near(loop.back().end, near);
            std::size_t found = pool.size();
            for (const std::size_t k : near) {
                if (taken[k] || !(distance(pool[k].start, loop.back().end) < engine.tolerance)) continue;
                if (found != pool.size())
                    throw Error("union_non_manifold", "Curved boundaries meet at a non-manifold point");
                found = k;
            }
            if (found == pool.size()) throw Error("union_non_manifold", "Curved result boundary is open");
            loop.push_back(pool[found]);
            taken[found] = true;
            --remaining;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

}  // namespace morvi::topology::prismatic
