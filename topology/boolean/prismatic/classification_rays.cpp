#include "topology/boolean/prismatic/classification_rays.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_intersections.h"
#include "topology/boolean/prismatic/section_spline.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::prismatic {

namespace {

using geometry::geometryRevisionAtLeast;

// The shifts, in tolerances, from which a grazing ray is cast again.
constexpr double grazingShifts[] = {0.31, -0.37, 0.19, -0.23};

void noteGrazing(const Engine& engine, const Arc& arc, SectionPoint p, bool& grazing) {
    const double close = 0.001 * engine.tolerance;
    for (const SectionPoint q : {arc.start, arc.end}) {
        if (std::fabs(q.y - p.y) <= close && q.x > p.x - engine.tolerance) grazing = true;
    }
    if (arc.kind() == ArcKind::circle && std::fabs(std::fabs(p.y - arc.centre.y) - std::fabs(arc.radius)) <= close &&
        std::fabs(arc.radius) + arc.centre.x > p.x - engine.tolerance)
        grazing = true;
}

// A line or circle the ray cannot cross.
bool rayPassesBy(const Engine& engine, const Arc& arc, SectionPoint p) {
    if (arc.kind() == ArcKind::circle) {
        const double g = (p.y - arc.centre.y) / arc.radius;
        return g <= -1.0 || g >= 1.0 || p.x > arc.radius + arc.centre.x + engine.tolerance;
    }
    return (p.y > arc.start.y && p.y > arc.end.y) || (p.y < arc.start.y && p.y < arc.end.y) ||
           p.x > std::max(arc.start.x, arc.end.x) + engine.tolerance;
}

int circleCrossings(const Arc& arc, SectionPoint p) {
    const double g = (p.y - arc.centre.y) / arc.radius;
    if (!(g > -1.0 && g < 1.0)) return 0;
    const double h = arc.radius * std::sqrt(1.0 - g * g);
    int count = 0;
    for (const double candidate : {arc.centre.x - h, arc.centre.x + h}) {
        if (!(candidate > p.x)) continue;
        const double s = arcFraction(arc, {candidate, p.y});
        if (!(s >= -1e-10 && s <= 1.0000000001)) continue;
        const double ty = arc.tangentAt(std::clamp(s, 0.0, 1.0)).y;
        if ((s > 1e-10 && s < 0.9999999999) || (s <= 1e-10 && ty > 0.0) || (s >= 0.9999999999 && ty < 0.0)) ++count;
    }
    return count;
}

bool outsideRayReach(const SectionBox& box, SectionPoint p) {
    return p.y < box.minY || p.y > box.maxY || p.x > box.maxX;
}

}  // namespace

bool rayParity(Engine& engine, SectionPoint p, const std::vector<Arc>& arcs, bool* grazing) {
    const bool passOver = geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes);
    bool parity = false;
    for (const Arc& arc : arcs) {
        const ArcKind kind = arc.kind();
        if (grazing != nullptr && kind != ArcKind::spline) noteGrazing(engine, arc, p, *grazing);
        if (passOver && kind != ArcKind::spline && rayPassesBy(engine, arc, p)) continue;
        engine.tick();
        switch (kind) {
            case ArcKind::spline: {
                const RayCrossingParity crossing = arc.spline->rayCrossingParity(arc.splineStart, arc.splineEnd, p);
                if (!crossing.ok)
                    throw Error("union_ambiguous", "A spline cross-section runs along a classification ray");
                parity ^= crossing.odd;
                break;
            }
            case ArcKind::line:
                if ((arc.start.y > p.y) != (arc.end.y > p.y)) {
                    const double x =
                        arc.start.x + (arc.end.x - arc.start.x) * (p.y - arc.start.y) / (arc.end.y - arc.start.y);
                    if (x > p.x) parity = !parity;
                }
                break;
            case ArcKind::circle:
                if (circleCrossings(arc, p) % 2 == 1) parity = !parity;
                break;
        }
    }
    return parity;
}

bool insideLoop(Engine& engine, SectionPoint p, const std::vector<Arc>& arcs) {
    if (!geometryRevisionAtLeast(geometry::kRevisionPrismaticGrazingRetry)) return rayParity(engine, p, arcs, nullptr);
    bool grazing = false;
    const bool first = rayParity(engine, p, arcs, &grazing);
    if (!grazing) return first;
    for (const double shift : grazingShifts) {
        grazing = false;
        const bool shifted = rayParity(engine, {p.x, p.y + shift * engine.tolerance}, arcs, &grazing);
        if (!grazing) return shifted;
    }
    return first;
}

std::size_t RegionClassifier::MemoHash::operator()(const MemoKey& key) const noexcept {
    std::uint64_t h = std::bit_cast<std::uint64_t>(key.x) * 0x9e3779b97f4a7c15ULL;
    h ^= std::bit_cast<std::uint64_t>(key.y) + 0x632be59bd9b4e019ULL + (h << 6) + (h >> 2);
    h ^= key.body * 0xff51afd7ed558ccdULL + (h << 6) + (h >> 2);
    h ^= key.cap * 0xc4ceb9fe1a85ec53ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

RegionClassifier::RegionClassifier(Engine& engine, const std::vector<PrismaticBody>& bodies,
                                   SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                   IdentityWords target, bool& overlap)
    : engine_(engine),
      bodies_(bodies),
      operation_(operation),
      overlap_(overlap),
      memoOn_(geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes)) {
    for (std::size_t i = 0; i < bodies.size(); ++i)
        isTarget_.push_back(i < operands.size() && operands[i].identity == target);
    const double margin = 2.0 * engine.tolerance;
    for (const PrismaticBody& body : bodies) {
        SectionBox whole{1e300, 1e300, -1e300, -1e300};
        std::vector<SectionBox> boxes;
        for (const PrismaticCap& cap : body.caps) {
            SectionBox box{1e300, 1e300, -1e300, -1e300};
            for (const Arc& arc : cap.arcs) {
                const SectionBox b = arcBounds(arc);
                box = {std::min(box.minX, b.minX), std::min(box.minY, b.minY), std::max(box.maxX, b.maxX),
                       std::max(box.maxY, b.maxY)};
            }
            boxes.push_back({box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin});
            whole = {std::min(whole.minX, boxes.back().minX), std::min(whole.minY, boxes.back().minY),
                     std::max(whole.maxX, boxes.back().maxX), std::max(whole.maxY, boxes.back().maxY)};
        }
        capBoxes_.push_back(std::move(boxes));
        bodyBoxes_.push_back(whole);
    }
    if (!memoOn_ || bodies.empty()) return;
    double low = 1e300;
    double high = -1e300;
    for (const SectionBox& box : bodyBoxes_) {
        low = std::min(low, box.minY);
        high = std::max(high, box.maxY);
    }
    if (!(high > low) || !std::isfinite(high - low)) return;
    bandLow_ = low;
    bandHeight_ = (high - low) / static_cast<double>(bodies.size());
    bands_.resize(bodies.size());
    for (std::size_t i = 0; i < bodyBoxes_.size(); ++i) {
        if (!(bodyBoxes_[i].maxY >= bodyBoxes_[i].minY)) continue;
        const auto first = static_cast<std::size_t>(
            std::clamp((bodyBoxes_[i].minY - low) / bandHeight_, 0.0, static_cast<double>(bands_.size() - 1)));
        const auto last = static_cast<std::size_t>(
            std::clamp((bodyBoxes_[i].maxY - low) / bandHeight_, 0.0, static_cast<double>(bands_.size() - 1)));
        for (std::size_t band = first; band <= last; ++band) bands_[band].push_back(i);
    }
}

void RegionClassifier::bodiesInReach(SectionPoint p, std::vector<std::size_t>& out) const {
    out.clear();
    if (bands_.empty()) {
        for (std::size_t i = 0; i < bodies_.size(); ++i) out.push_back(i);
        return;
    }
    const double position = (p.y - bandLow_) / bandHeight_;
    if (!(position >= -1.0 && position <= static_cast<double>(bands_.size()) + 1.0)) return;
    const auto band = static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(bands_.size() - 1)));
    for (const std::size_t i : bands_[band]) {
        if (!outsideRayReach(bodyBoxes_[i], p)) out.push_back(i);
    }
}

bool RegionClassifier::capParity(SectionPoint p, std::size_t body, std::size_t cap) {
    const std::vector<Arc>& arcs = bodies_[body].caps[cap].arcs;
    if (!memoOn_) return insideLoop(engine_, p, arcs);
    // Every arc of such a cap would be passed over; no entry is kept for it.
    if (outsideRayReach(capBoxes_[body][cap], p)) return false;
    const MemoKey key{p.x, p.y, body, cap};
    if (const auto found = memo_.find(key); found != memo_.end()) {
        engine_.tick();
        return found->second;
    }
    const bool parity = insideLoop(engine_, p, arcs);
    memo_.emplace(key, parity);
    return parity;
}

bool RegionClassifier::contains(SectionPoint p, double depth) {
    // Bodies out of the ray's reach are outside at p and cost no work; only
    // the others are looked at, in order.
    bodiesInReach(p, reach_);
    bool target = false;
    bool others = false;
    std::size_t insideCount = 0;
    for (const std::size_t i : reach_) {
        const PrismaticBody& body = bodies_[i];
        bool inside = false;
        if (body.bottom < depth && depth < body.top) {
            for (std::size_t j = 0; j < body.caps.size(); ++j) {
                if (body.caps[j].depth < depth) inside ^= capParity(p, i, j);
            }
        }
        if (operation_ == SolidBooleanOperation::unite) {
            if (inside) return true;
            continue;
        }
        if (isTarget_[i]) {
            target = inside;
        } else {
            others = others || inside;
        }
        insideCount += inside ? 1 : 0;
    }
    if (operation_ == SolidBooleanOperation::unite) return false;
    overlap_ = overlap_ || (target && others);
    if (operation_ == SolidBooleanOperation::intersect) return insideCount == bodies_.size();
    return target && !others;
}

}  // namespace morvi::topology::prismatic
