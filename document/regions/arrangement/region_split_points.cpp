// The first stages of the arrangement: which curves take part, the working
// distance, the end groups, where the curves meet each other and the nodes
// along every curve.

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "document/profiles/endpoint_graph.h"
#include "document/profiles/sketch_profile.h"
#include "document/regions/arrangement/arrangement_work.h"
#include "document/regions/region_arrangement.h"
#include "document/sketch/intersection/sketch_curve_intersection.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document::region_detail {

namespace {

using geometry::ParameterPoint2;

constexpr std::uint64_t kRegionPairIntersectionBudget = 1048576;

// Curves the profile found crossing themselves.
std::set<SketchEntityId> selfCrossingCurves(const SketchFeature& sketch, double tolerance) {
    SketchProfileOptions options;
    options.topologyTolerance = tolerance;
    options.chargeAllSegmentPairs = true;
    std::set<SketchEntityId> found;
    for (const SketchDiagnostic& diagnostic : sketchProfile(sketch, options).diagnostics)
        if (diagnostic.code == "self_intersection")
            found.insert(diagnostic.entities.begin(), diagnostic.entities.end());
    return found;
}

bool boxesOverlap(const RegionCurveBox& a, const RegionCurveBox& b, double margin) noexcept {
    return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin &&
           b.minY <= a.maxY + margin;
}

class RegionSplitFinder {
public:
    explicit RegionSplitFinder(RegionArrangementWork& work) : work_(work) {
        boxes_.reserve(work.curves.size());
        for (const SketchRegionCurve& curve : work.curves) boxes_.push_back(regionCurveBox(curve));
    }

    void findAll() {
        work_.splits.assign(work_.curves.size(), {});
        const double margin = 4.0 * work_.eps;
        for (std::size_t i = 0; i < work_.curves.size(); ++i)
            for (std::size_t k = i + 1; k < work_.curves.size(); ++k)
                if (boxesOverlap(boxes_[i], boxes_[k], margin)) splitPair(i, k);
    }

private:
    void splitPair(std::size_t i, std::size_t k) {
        const SketchRegionCurve& a = work_.curves[i];
        const SketchRegionCurve& b = work_.curves[k];
        try {
            std::uint64_t budget = kRegionPairIntersectionBudget;
            for (const SketchCurveIntersection& hit :
                 intersectSketchCurves(*a.entity, *b.entity, work_.tolerance, true, true, &budget)) {
                work_.splits[i].push_back(std::clamp(normalizedCurveParameter(a, hit.firstParameter), 0.0, 1.0));
                work_.splits[k].push_back(std::clamp(normalizedCurveParameter(b, hit.secondParameter), 0.0, 1.0));
            }
        } catch (const std::exception&) {
            addRegionDiagnostic(work_.diagnostics, "intersection_limit", {a.id, b.id});
        }
        addEndTouches(i, k);
        addEndTouches(k, i);
        if (a.line && b.line) return;
        for (const CurveContact& contact : findCurveContacts(a, b, work_.tolerance)) {
            work_.splits[i].push_back(contact.first);
            work_.splits[k].push_back(contact.second);
        }
    }

    // An end of curve `from` lying on curve `onto` splits `onto` there.
    void addEndTouches(std::size_t from, std::size_t onto) {
        for (const double s : {0.0, 1.0}) {
            const CurveParameterDistance closest =
                closestCurvePoint(work_.curves[onto], curvePointAt(work_.curves[from], s));
            if (closest.distance <= work_.tolerance) work_.splits[onto].push_back(closest.parameter);
        }
    }

    RegionArrangementWork& work_;
    std::vector<RegionCurveBox> boxes_;
};

}  // namespace

void collectRegionCurves(RegionArrangementWork& work) {
    const std::set<SketchEntityId> selfCrossing = selfCrossingCurves(*work.sketch, work.tolerance);
    for (const SketchEntity& entity : work.sketch->entities) {
        if (isConstruction(entity) || std::holds_alternative<SketchPointEntity>(entity)) continue;
        const SketchEntityId id = sketchEntityId(entity);
        if (geometry::stableIdSetContains(selfCrossing, id)) {
            addRegionDiagnostic(work.diagnostics, "self_intersection", {id});
            continue;
        }
        try {
            validateSketchEntity(entity, work.tolerance);
            (void)sketchEntityDomain(entity);
        } catch (const std::exception&) {
            addRegionDiagnostic(work.diagnostics, "invalid_geometry", {id});
            continue;
        }
        work.curves.push_back(makeSketchRegionCurve(entity, work.tolerance));
    }
    std::stable_sort(work.curves.begin(), work.curves.end(),
                     [](const SketchRegionCurve& a, const SketchRegionCurve& b) { return a.id < b.id; });
}

void chooseRegionWorkingDistance(RegionArrangementWork& work) {
    double scale = 0.0;
    for (const SketchRegionCurve& curve : work.curves) {
        const RegionCurveBox box = regionCurveBox(curve);
        scale = std::max({scale, std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
    }
    work.eps = std::max(work.tolerance, 1e-9 * scale);
}

void placeRegionNodes(RegionArrangementWork& work) {
    // End groups: ends that meet in model space or that joined-endpoint
    // groups and coincident relations tie.
    const geometry::Transform3 toModel = work.sketch->frame.toTransform();
    std::vector<SketchChainCurve> ends;
    ends.reserve(work.curves.size());
    for (const SketchRegionCurve& curve : work.curves) {
        const ParameterPoint2 start = curvePointAt(curve, 0.0);
        const ParameterPoint2 end = curvePointAt(curve, 1.0);
        ends.push_back({curve.id, toModel.applyToPoint(geometry::Point3(start.u, start.v, 0.0)),
                        toModel.applyToPoint(geometry::Point3(end.u, end.v, 0.0))});
    }
    const EndpointGraph groups = buildEndpointGraph(*work.sketch, ends, work.tolerance);

    RegionSplitFinder(work).findAll();

    work.nodes.clear();
    work.firstNodeOfCurve.clear();
    for (std::size_t c = 0; c < work.curves.size(); ++c) {
        const SketchRegionCurve& curve = work.curves[c];
        work.firstNodeOfCurve.push_back(work.nodes.size());
        const ParameterPoint2 atStart = curvePointAt(curve, 0.0);
        const ParameterPoint2 atEnd = curvePointAt(curve, 1.0);
        work.nodes.push_back({c, 0.0, atStart, groups.curveNodes[c].first});
        std::vector<double>& splits = work.splits[c];
        std::sort(splits.begin(), splits.end());
        std::optional<ParameterPoint2> lastKept;
        for (const double s : splits) {
            if (!(s > 0.0 && s < 1.0)) continue;
            const ParameterPoint2 at = curvePointAt(curve, s);
            if (!(regionPointDistance(at, atStart) > work.eps) || !(regionPointDistance(at, atEnd) > work.eps))
                continue;
            if (lastKept && !(regionPointDistance(at, *lastKept) > work.eps)) continue;
            work.nodes.push_back({c, s, at, kNoRegionGroup});
            lastKept = at;
        }
        work.nodes.push_back({c, 1.0, atEnd, groups.curveNodes[c].second});
    }
    work.firstNodeOfCurve.push_back(work.nodes.size());
}

}  // namespace morvi::document::region_detail
