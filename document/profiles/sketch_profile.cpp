#include "document/profiles/sketch_profile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

#include "document/profiles/profile_crossings.h"
#include "document/profiles/profile_records.h"
#include "document/profiles/profile_sampling.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/ids/stable_id_text.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/point_in_polygon.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using profile_detail::ProfileCurve;
using profile_detail::ProfileSegment;

constexpr std::size_t kProfileEntityLimit = 512;
constexpr std::size_t kProfileDiagnosticLimit = 128;
constexpr std::uint64_t kProfileSegmentLimitLow = 4;
constexpr std::uint64_t kProfileSegmentLimitHigh = 65536;
constexpr std::uint64_t kProfileWorkLimitHigh = 16000000;

double profileDistance(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

// Twice the signed area of the closed polygon, fanned from its first point.
double profileSignedAreaSum(const std::vector<ParameterPoint2>& polygon) {
    if (polygon.empty()) return 0.0;
    const ParameterPoint2& origin = polygon.front();
    double sum = 0.0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ParameterPoint2& p = polygon[i];
        const ParameterPoint2& q = polygon[(i + 1) % n];
        sum += (p.u - origin.u) * (q.v - origin.v) - (p.v - origin.v) * (q.u - origin.u);
    }
    return sum;
}

bool profileOptionsAllowed(const SketchProfileOptions& options) {
    const auto positive = [](double value) { return std::isfinite(value) && value > 0.0; };
    return positive(options.topologyTolerance) && positive(options.chordTolerance) &&
           options.segmentLimit >= kProfileSegmentLimitLow && options.segmentLimit <= kProfileSegmentLimitHigh &&
           options.workLimit <= kProfileWorkLimitHigh;
}

// Raised by a stop: the analysis returns what it has.
struct ProfileStop {};

class ProfileRun {
public:
    ProfileRun(const SketchFeature& sketch, const SketchProfileOptions& options)
        : sketch_(sketch), options_(options), work_(options.workLimit) {
        result_.chordTolerance = options.chordTolerance;
    }

    SketchProfileResult run() {
        try {
            if (sketch_.sketchKind != SketchKind::planar) stop("requires_planar_sketch", {});
            if (!profileOptionsAllowed(options_)) stop("invalid_profile_options", {});
            acceptCurves(profileEntities());
            clusterEndpoints();
            findAmbiguousClusters();
            findCrossings();
        } catch (const ProfileStop&) {
            std::sort(result_.skippedEntities.begin(), result_.skippedEntities.end());
            return std::move(result_);
        }
        walkChains();
        buildRegions();
        std::sort(result_.diagnostics.begin(), result_.diagnostics.end());
        result_.diagnostics.erase(std::unique(result_.diagnostics.begin(), result_.diagnostics.end()),
                                  result_.diagnostics.end());
        std::sort(result_.skippedEntities.begin(), result_.skippedEntities.end());
        return std::move(result_);
    }

private:
    void addDiagnostic(std::string code, std::vector<SketchEntityId> entities) {
        std::sort(entities.begin(), entities.end());
        entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
        if (result_.diagnostics.size() < kProfileDiagnosticLimit)
            result_.diagnostics.push_back(SketchDiagnostic{std::move(code), std::move(entities)});
        result_.complete = false;
    }

    [[noreturn]] void stop(const char* code, std::vector<SketchEntityId> entities) {
        addDiagnostic(code, std::move(entities));
        result_.stoppedBy = code;
        throw ProfileStop{};
    }

    void skip(const char* code, const SketchEntityId& entity) {
        addDiagnostic(code, {entity});
        result_.skippedEntities.push_back(entity);
    }

    void chargeWork() {
        if (work_.charge(1) != geometry::WorkStop::none) stop("work_limit", {});
    }

    std::vector<const SketchEntity*> profileEntities() {
        std::vector<const SketchEntity*> entities;
        for (const SketchEntity& entity : sketch_.entities) {
            if (isConstruction(entity) || std::holds_alternative<SketchPointEntity>(entity)) continue;
            entities.push_back(&entity);
        }
        std::stable_sort(entities.begin(), entities.end(), [](const SketchEntity* a, const SketchEntity* b) {
            return sketchEntityId(*a) < sketchEntityId(*b);
        });
        if (entities.size() > kProfileEntityLimit) stop("entity_limit", {});
        return entities;
    }

    void acceptCurves(const std::vector<const SketchEntity*>& entities) {
        for (const SketchEntity* entity : entities) {
            const SketchEntityId id = sketchEntityId(*entity);
            if (!curves_.empty() && curves_.back().entity == id) stop("duplicate_entity_identity", {id});
            std::optional<ProfileCurve> curve;
            try {
                curve = sampledCurve(*entity, id);
            } catch (const ProfileStop&) {
                throw;
            } catch (const std::exception&) {
                skip("invalid_geometry", id);
                continue;
            }
            if (!curve) continue;
            segmentCount_ += curve->samples.size() - 1;
            if (segmentCount_ > options_.segmentLimit) stop("segment_limit", {id});
            curves_.push_back(std::move(*curve));
        }
    }

    // The curve with its polyline, or empty when a skip was recorded.
    std::optional<ProfileCurve> sampledCurve(const SketchEntity& entity, const SketchEntityId& id) {
        validateSketchEntity(entity, options_.topologyTolerance);
        const SketchParameterRange domain = sketchEntityDomain(entity);
        ProfileCurve curve;
        curve.entity = id;
        curve.first = domain.start;
        curve.last = domain.end;
        curve.samples.push_back(sketchEntityPoint(entity, curve.first));
        curve.selfCrossingExempt = !std::holds_alternative<SketchSplineEntity>(entity);
        if (std::holds_alternative<SketchLineEntity>(entity)) {
            curve.samples.push_back(sketchEntityPoint(entity, curve.last));
        } else if (!sampleCurvedEntity(entity, curve)) {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < curve.samples.size(); ++i) {
            if (!std::isfinite(profileDistance(curve.samples[i - 1], curve.samples[i]))) {
                skip("numeric_range", id);
                return std::nullopt;
            }
        }
        return curve;
    }

    bool sampleCurvedEntity(const SketchEntity& entity, ProfileCurve& curve) {
        result_.containsSampledCurves = true;
        curve.sampled = true;
        const double bound = curveSecondDerivativeBound(entity);
        if (!std::isfinite(bound)) {
            skip("unbounded_curve_derivative", curve.entity);
            return false;
        }
        const ParameterPoint2 start = curve.samples.front();
        double extent = 0.0;
        for (int j = 1; j <= 16; ++j)
            extent = std::max(
                extent,
                profileDistance(start, sketchEntityPoint(entity, std::lerp(curve.first, curve.last, j / 16.0))));
        curve.chordBound =
            std::min(options_.chordTolerance, std::max(extent / 4096.0, options_.topologyTolerance * 0.01));

        std::vector<double> parameters{curve.first, curve.last};
        for (int j = 1; j <= 15; ++j) parameters.push_back(std::lerp(curve.first, curve.last, j / 16.0));
        if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
            if (hasDiscontinuousKnot(*spline, curve.first, curve.last)) {
                skip("discontinuous_spline", curve.entity);
                return false;
            }
            const double low = std::min(curve.first, curve.last);
            const double high = std::max(curve.first, curve.last);
            for (double knot : spline->knots)
                if (knot > low && knot < high) parameters.push_back(knot);
        }
        if (curve.last > curve.first)
            std::sort(parameters.begin(), parameters.end());
        else
            std::sort(parameters.begin(), parameters.end(), std::greater<>());
        parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());

        for (std::size_t k = 0; k + 1 < parameters.size(); ++k) {
            const std::uint64_t budget = options_.segmentLimit - segmentCount_ + 1;
            const ParameterPoint2 from = curve.samples.back();
            const ParameterPoint2 to = sketchEntityPoint(entity, parameters[k + 1]);
            if (!sampleProfileCurve(entity, parameters[k], parameters[k + 1], from, to, curve.chordBound, bound, 0,
                                    curve.samples, budget))
                stop("sampling_limit", {curve.entity});
        }
        return true;
    }

    static bool hasDiscontinuousKnot(const SketchSplineEntity& spline, double first, double last) {
        const double low = std::min(first, last);
        const double high = std::max(first, last);
        for (std::size_t i = 0; i < spline.knots.size();) {
            std::size_t j = i;
            while (j < spline.knots.size() && spline.knots[j] == spline.knots[i]) ++j;
            const double value = spline.knots[i];
            if (value > low && value<high&& static_cast<std::int64_t>(j - i)> spline.degree) return true;
            i = j;
        }
        return false;
    }

    const ParameterPoint2& endpoint(std::size_t k) const {
        const ProfileCurve& curve = curves_[k / 2];
        return k % 2 == 0 ? curve.samples.front() : curve.samples.back();
    }

    std::size_t clusterRoot(std::size_t k) const {
        while (parent_[k] != k) k = parent_[k];
        return k;
    }

    void clusterEndpoints() {
        const std::size_t endpoints = 2 * curves_.size();
        parent_.resize(endpoints);
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
        for (std::size_t j = 1; j < endpoints; ++j) {
            for (std::size_t k = 0; k < j; ++k) {
                chargeWork();
                if (profileDistance(endpoint(k), endpoint(j)) <= options_.topologyTolerance)
                    parent_[clusterRoot(j)] = clusterRoot(k);
            }
        }
        incidence_.assign(endpoints, {});
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            curves_[i].startNode = clusterRoot(2 * i);
            curves_[i].endNode = clusterRoot(2 * i + 1);
            incidence_[curves_[i].startNode].push_back(i);
            incidence_[curves_[i].endNode].push_back(i);
        }
    }

    void findAmbiguousClusters() {
        const std::size_t endpoints = 2 * curves_.size();
        bad_.assign(curves_.size(), false);
        for (std::size_t j = 1; j < endpoints; ++j) {
            for (std::size_t k = 0; k < j; ++k) {
                chargeWork();
                if (clusterRoot(k) != clusterRoot(j) ||
                    profileDistance(endpoint(k), endpoint(j)) <= options_.topologyTolerance)
                    continue;
                bad_[k / 2] = true;
                bad_[j / 2] = true;
                addDiagnostic("ambiguous_endpoint_cluster", {curves_[k / 2].entity, curves_[j / 2].entity});
            }
        }
    }

    void findCrossings() {
        std::vector<ProfileSegment> segments;
        double widestChordBound = 0.0;
        for (std::size_t c = 0; c < curves_.size(); ++c) {
            const ProfileCurve& curve = curves_[c];
            widestChordBound = std::max(widestChordBound, curve.chordBound);
            for (std::size_t i = 0; i + 1 < curve.samples.size(); ++i)
                segments.push_back(ProfileSegment{c, i, curve.samples[i], curve.samples[i + 1]});
        }
        const double sweepMargin = 2.0 * widestChordBound + options_.topologyTolerance;
        const auto lowU = [&segments](std::size_t s) { return std::min(segments[s].start.u, segments[s].end.u); };
        const auto highU = [&segments](std::size_t s) { return std::max(segments[s].start.u, segments[s].end.u); };
        std::vector<std::size_t> order(segments.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double ua = lowU(a);
            const double ub = lowU(b);
            return ua < ub || (ua == ub && a < b);
        });
        const std::uint64_t remaining = work_.remaining();

        std::vector<std::pair<std::size_t, std::size_t>> crossings;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::size_t s = order[i];
            const double reach = highU(s) + sweepMargin;
            for (std::size_t j = i + 1; j < order.size() && lowU(order[j]) <= reach; ++j) {
                const std::size_t t = order[j];
                const std::size_t hi = std::max(s, t);
                const std::size_t lo = std::min(s, t);
                if (!options_.chargeAllSegmentPairs) {
                    chargeWork();
                } else if (segmentPairRank(hi, lo) > remaining) {
                    continue;
                }
                if (!testProfileSegmentPair(curves_, segments[hi], segments[lo], options_.topologyTolerance)) continue;
                bad_[segments[hi].curve] = true;
                bad_[segments[lo].curve] = true;
                crossings.emplace_back(hi, lo);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (const auto& [hi, lo] : crossings) {
            const std::size_t curveA = segments[hi].curve;
            const std::size_t curveB = segments[lo].curve;
            addDiagnostic(curveA == curveB ? "self_intersection" : "crossing_or_touching_geometry",
                          {curves_[curveA].entity, curves_[curveB].entity});
        }
        const std::uint64_t count = segments.size();
        if (options_.chargeAllSegmentPairs && count > 0 && count * (count - 1) / 2 > remaining) stop("work_limit", {});
    }

    void walkChains() {
        std::vector<bool> visited(curves_.size(), false);
        for (std::size_t first = 0; first < curves_.size(); ++first) {
            if (visited[first]) continue;
            std::vector<std::size_t> chain{first};
            visited[first] = true;
            for (std::size_t i = 0; i < chain.size(); ++i) {
                for (const std::size_t node : {curves_[chain[i]].startNode, curves_[chain[i]].endNode}) {
                    for (const std::size_t next : incidence_[node]) {
                        if (visited[next]) continue;
                        visited[next] = true;
                        chain.push_back(next);
                    }
                }
            }
            classifyChain(chain);
        }
    }

    void classifyChain(const std::vector<std::size_t>& chain) {
        std::vector<SketchEntityId> entities;
        bool anyBad = false;
        bool branched = false;
        bool open = false;
        for (const std::size_t c : chain) {
            entities.push_back(curves_[c].entity);
            anyBad = anyBad || bad_[c];
            for (const std::size_t node : {curves_[c].startNode, curves_[c].endNode}) {
                branched = branched || incidence_[node].size() > 2;
                open = open || incidence_[node].size() == 1;
            }
        }
        std::sort(entities.begin(), entities.end());
        if (branched) {
            addDiagnostic("branched_or_touching_boundary", std::move(entities));
            return;
        }
        if (open) {
            result_.openChains.push_back(entities);
            if (!anyBad) result_.diagnostics.push_back(SketchDiagnostic{"open_chain", std::move(entities)});
            return;
        }
        if (anyBad) return;
        walkLoop(chain, std::move(entities));
    }

    void walkLoop(const std::vector<std::size_t>& chain, std::vector<SketchEntityId> entities) {
        ProfileLoop loop;
        std::size_t current = chain.front();
        std::size_t arrival = curves_[current].startNode;
        for (std::size_t step = 0; step < chain.size(); ++step) {
            const ProfileCurve& curve = curves_[current];
            const bool reversed = arrival != curve.startNode;
            loop.members.push_back(SketchChainMember{curve.entity, curve.first, curve.last, reversed});
            if (reversed) {
                for (std::size_t i = curve.samples.size() - 1; i >= 1; --i) loop.polygon.push_back(curve.samples[i]);
            } else {
                loop.polygon.insert(loop.polygon.end(), curve.samples.begin(), curve.samples.end() - 1);
            }
            const std::size_t node = reversed ? curve.startNode : curve.endNode;
            const std::vector<std::size_t>& meeting = incidence_[node];
            current = meeting[0] == current ? meeting[1] : meeting[0];
            arrival = node;
        }
        const double sum = profileSignedAreaSum(loop.polygon);
        if (!std::isfinite(sum)) {
            addDiagnostic("numeric_range", std::move(entities));
            return;
        }
        loop.area = std::fabs(sum) * 0.5;
        if (loop.area <= options_.topologyTolerance * options_.topologyTolerance) {
            addDiagnostic("degenerate_boundary", std::move(entities));
            return;
        }
        loop.reference = profileLoopKey(sketch_, loop.members);
        loops_.push_back(std::move(loop));
    }

    void buildRegions() {
        std::sort(loops_.begin(), loops_.end(),
                  [](const ProfileLoop& a, const ProfileLoop& b) { return a.reference < b.reference; });
        const std::size_t n = loops_.size();
        std::vector<std::size_t> depth(n, 0);
        std::vector<std::optional<std::size_t>> parent(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < n; ++k) {
                if (k == i || !geometry::pointInPolygon(loops_[i].polygon.front(), loops_[k].polygon)) continue;
                ++depth[i];
                if (!parent[i] || loops_[k].area < loops_[*parent[i]].area) parent[i] = k;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (depth[i] % 2 != 0) continue;
            ProfileRegion region;
            region.outer = loops_[i];
            orientProfileLoop(region.outer, true);
            region.reference = region.outer.reference;
            region.area = region.outer.area;
            for (std::size_t k = 0; k < n; ++k) {
                if (parent[k] != i || depth[k] % 2 == 0) continue;
                ProfileLoop hole = loops_[k];
                orientProfileLoop(hole, false);
                region.area -= hole.area;
                region.reference += "|hole=";
                region.reference += hole.reference;
                region.holes.push_back(std::move(hole));
            }
            result_.regions.push_back(std::move(region));
        }
    }

    const SketchFeature& sketch_;
    const SketchProfileOptions& options_;
    SketchProfileResult result_;
    geometry::WorkBudget work_;
    std::uint64_t segmentCount_ = 0;
    std::vector<ProfileCurve> curves_;
    std::vector<std::size_t> parent_;
    std::vector<std::vector<std::size_t>> incidence_;
    std::vector<bool> bad_;
    std::vector<ProfileLoop> loops_;
};

}  // namespace

SketchProfileResult sketchProfile(const SketchFeature& sketch, const SketchProfileOptions& options) {
    return ProfileRun(sketch, options).run();
}

std::string profileLoopKey(const SketchFeature& sketch, const std::vector<SketchChainMember>& members) {
    std::vector<SketchEntityId> entities;
    entities.reserve(members.size());
    for (const SketchChainMember& member : members) entities.push_back(member.entity);
    std::sort(entities.begin(), entities.end());
    std::string key = "profile-v1/";
    geometry::appendStableIdText(key, sketch.identifiers);
    for (const SketchEntityId& entity : entities) {
        key += '/';
        geometry::appendStableIdText(key, entity);
    }
    return key;
}

void orientProfileLoop(ProfileLoop& loop, bool counterClockwise) {
    const double sum = profileSignedAreaSum(loop.polygon);
    if (counterClockwise ? sum > 0.0 : sum <= 0.0) return;
    std::reverse(loop.polygon.begin(), loop.polygon.end());
    std::reverse(loop.members.begin(), loop.members.end());
    for (SketchChainMember& member : loop.members) member.reversed = !member.reversed;
}

}  // namespace morvi::document
