#include "geometry/trims/trim_root_enclosures.h"

#include <algorithm>
#include <cmath>

#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/trims/trim_contacts.h"
#include "geometry/trims/trim_error.h"

namespace morvi::geometry {
namespace {

struct Candidate {
    PatchInterval a;
    PatchInterval b;
    PatchInterval spanA;
    PatchInterval spanB;
    std::uint32_t depth;
};

struct Certificate {
    TrimRootEnclosure region;
    TrimRootEnclosure root;
};

PatchInterval scaled(double s, const PatchInterval& x) {
    const double p = s * x.lo;
    const double q = s * x.hi;
    if (!std::isfinite(p) || !std::isfinite(q)) topology::throwPatchProductOverflow();
    return {topology::nextBelow(std::min(p, q)), topology::nextAbove(std::max(p, q))};
}

PatchInterval shifted(const PatchInterval& x, double m) {
    return {topology::nextBelow(x.lo - m), topology::nextAbove(x.hi - m)};
}

bool inside(const PatchInterval& inner, const PatchInterval& outer) {
    return outer.lo <= inner.lo && inner.hi <= outer.hi;
}

bool boxInside(const TrimRootEnclosure& inner, const TrimRootEnclosure& outer) {
    return inside(inner.first, outer.first) && inside(inner.second, outer.second);
}

bool sameBox(const TrimRootEnclosure& x, const TrimRootEnclosure& y) {
    return x.first.lo == y.first.lo && x.first.hi == y.first.hi && x.second.lo == y.second.lo &&
           x.second.hi == y.second.hi;
}

bool boxesDisjoint(const TrimCurveEnclosure& x, const TrimCurveEnclosure& y) {
    return x.u.lo > y.u.hi || y.u.lo > x.u.hi || x.v.lo > y.v.hi || y.v.lo > x.v.hi;
}

std::optional<TrimCurveEnclosure> quickBox(Curve& curve, const PatchInterval& piece) {
    if (curve.lifted()) return curve.spanBoxHull(piece.lo, piece.hi);
    return curve.cachedEnclosure(piece.lo, piece.hi);
}

PatchInterval widened(const PatchInterval& x, double factor, const Curve& curve) {
    const double w = (x.hi - x.lo) * factor;
    return {std::max(x.lo - w, curve.lower()), std::min(x.hi + w, curve.upper())};
}

double width(const PatchInterval& x) { return x.hi - x.lo; }

double largerExtent(const TrimCurveEnclosure& e) { return std::max(e.u.hi - e.u.lo, e.v.hi - e.v.lo); }

// Contracts a certified root without charges (closed form) or with them.
std::optional<TrimRootEnclosure> contracted(Curve& a, Curve& b, TrimRootEnclosure root, TrimContext* charging) {
    for (int step = 0; step < 24 && (width(root.first) > 0.0 || width(root.second) > 0.0); ++step) {
        if (charging != nullptr) charging->charge();
        const std::optional<TrimRootEnclosure> next = krawczykTrimStep(a, b, root, false, false);
        if (!next) return std::nullopt;
        if (sameBox(*next, root)) break;
        root = *next;
    }
    return root;
}

void appendRoot(std::vector<TrimRootEnclosure>& roots, const TrimRootEnclosure& root, const TrimContext& context) {
    if (roots.size() >= context.limits.eventBudget) throw Error("trim_budget", "Trim event budget exceeded");
    roots.push_back(root);
}

double cross(const ParameterVector2& a, const ParameterVector2& b) { return a.u * b.v - a.v * b.u; }
double length(const ParameterVector2& a) { return std::hypot(a.u, a.v); }

// Distance of `p` from the line through `origin` along `direction`.
double lineDistance(const ParameterPoint2& p, const ParameterPoint2& origin, const ParameterVector2& direction) {
    return std::fabs(cross(direction, difference2d(p, origin))) / length(direction);
}

}  // namespace

std::optional<TrimRootEnclosure> krawczykTrimStep(Curve& a, Curve& b, const TrimRootEnclosure& box, bool certify,
                                                  bool relaxed, bool* provenEmpty) {
    const TrimCurveEnclosure ea = a.cachedEnclosure(box.first.lo, box.first.hi);
    const TrimCurveEnclosure eb = b.cachedEnclosure(box.second.lo, box.second.hi);
    const double ma = trimMidpoint(box.first);
    const double mb = trimMidpoint(box.second);
    const TrimCurveEnclosure pa = a.cachedEnclosure(ma, ma);
    const TrimCurveEnclosure pb = b.cachedEnclosure(mb, mb);
    const PatchInterval f[2] = {pa.u - pb.u, pa.v - pb.v};
    const PatchInterval j[2][2] = {{ea.du, -eb.du}, {ea.dv, -eb.dv}};
    const double j11 = trimMidpoint(j[0][0]), j12 = trimMidpoint(j[0][1]);
    const double j21 = trimMidpoint(j[1][0]), j22 = trimMidpoint(j[1][1]);
    const double det = j11 * j22 - j21 * j12;
    if (!std::isfinite(det) || det == 0.0) return std::nullopt;
    const double y[2][2] = {{j22 / det, -j12 / det}, {-j21 / det, j11 / det}};
    const PatchInterval x[2] = {box.first, box.second};
    const double m[2] = {ma, mb};
    PatchInterval result[2];
    for (int k = 0; k < 2; ++k) {
        PatchInterval value = pointInterval(m[k]) - (scaled(y[k][0], f[0]) + scaled(y[k][1], f[1]));
        double norm = 0.0;
        for (int col = 0; col < 2; ++col) {
            const PatchInterval c =
                pointInterval(k == col ? 1.0 : 0.0) - (scaled(y[k][0], j[0][col]) + scaled(y[k][1], j[1][col]));
            value = value + c * shifted(x[col], m[col]);
            norm = topology::nextAbove(norm + std::max(std::fabs(c.lo), std::fabs(c.hi)));
        }
        if (!std::isfinite(norm)) topology::throwNonFinitePatchArithmetic();
        if (certify && (norm >= 1.0 || (!relaxed && (value.lo <= x[k].lo || value.hi >= x[k].hi)))) return std::nullopt;
        result[k] = clampTo(x[k], value);
        if (result[k].lo > result[k].hi) {
            if (provenEmpty != nullptr) *provenEmpty = true;
            return std::nullopt;
        }
    }
    return TrimRootEnclosure{result[0], result[1]};
}

namespace {

thread_local bool knotRefinement = false;

std::vector<PatchInterval> piecesAtSpanStarts(const Curve& curve, const PatchInterval& x) {
    std::vector<PatchInterval> pieces;
    double start = x.lo;
    for (const PatchInterval& span : curve.spans()) {
        if (span.lo > x.lo && span.lo < x.hi) {
            pieces.push_back({start, span.lo});
            start = span.lo;
        }
    }
    pieces.push_back({start, x.hi});
    return pieces;
}

}  // namespace

TrimKnotRefinementScope::TrimKnotRefinementScope(bool enabled) noexcept : previous_(knotRefinement) {
    knotRefinement = enabled;
}

TrimKnotRefinementScope::~TrimKnotRefinementScope() { knotRefinement = previous_; }

bool trimKnotRefinementEnabled() noexcept { return knotRefinement; }

TrimRootEnclosure refineTrimRootAcrossKnots(Curve& a, Curve& b, const TrimRootEnclosure& root, TrimContext& context) {
    if (!knotRefinement) return root;
    const std::vector<PatchInterval> piecesA = piecesAtSpanStarts(a, root.first);
    const std::vector<PatchInterval> piecesB = piecesAtSpanStarts(b, root.second);
    const std::size_t pairs = piecesA.size() * piecesB.size();
    if (pairs < 2 || pairs > 64) return root;
    std::optional<TrimRootEnclosure> result;
    for (const PatchInterval& pa : piecesA) {
        for (const PatchInterval& pb : piecesB) {
            TrimRootEnclosure box{pa, pb};
            bool dropped = false;
            for (int step = 0; step < 24; ++step) {
                context.charge();
                bool empty = false;
                const std::optional<TrimRootEnclosure> next = krawczykTrimStep(a, b, box, false, false, &empty);
                if (!next) {
                    if (!empty) return root;
                    dropped = true;
                    break;
                }
                if (sameBox(*next, box)) break;
                box = *next;
            }
            if (dropped) continue;
            result = result ? TrimRootEnclosure{hull(result->first, box.first), hull(result->second, box.second)} : box;
        }
    }
    return result ? *result : root;
}

std::optional<std::vector<TrimRootEnclosure>> analyticTrimRoots(Curve& a, Curve& b, TrimContext& context) {
    const bool tangentConics = geometryRevisionAtLeast(kRevisionTangentTrimConics);
    const double epsilon = context.tolerance;
    const double margin = 64.0 * epsilon;
    if (tangentConics) {
        const StraightTrimCurve sa = straightTrimCurve(a);
        const StraightTrimCurve sb = straightTrimCurve(b);
        const bool bothLines = std::holds_alternative<ParameterLine>(a.curve().value()) &&
                               std::holds_alternative<ParameterLine>(b.curve().value());
        if (sa.valid && sb.valid && !bothLines) {
            context.charge();
            if (std::fabs(cross(sa.direction, sb.direction)) <= 1e-9 * length(sa.direction) * length(sb.direction) &&
                lineDistance(sa.origin, sb.origin, sb.direction) > margin)
                return std::vector<TrimRootEnclosure>{};
        }
    }
    const LineOrCircle la = lineOrCircle(a);
    const LineOrCircle lb = lineOrCircle(b);
    if (!la.valid || !lb.valid) return std::nullopt;
    context.charge();

    std::vector<ParameterPoint2> seeds;
    if (la.circle != nullptr && lb.circle != nullptr) {
        const ParameterPoint2& ca = la.circle->centre();
        const ParameterPoint2& cb = lb.circle->centre();
        const double ra = la.radius, rb = lb.radius;
        const double d = std::hypot(cb.u - ca.u, cb.v - ca.v);
        if (d > margin + ra + rb || d < std::fabs(ra - rb) - margin) return std::vector<TrimRootEnclosure>{};
        if (tangentConics && d > 0.0 &&
            (0.001 * epsilon >= std::fabs(d - (ra + rb)) || 0.001 * epsilon >= std::fabs(d - std::fabs(ra - rb))))
            return std::vector<TrimRootEnclosure>{};
        if (d > ra + rb - margin || d < std::fabs(ra - rb) + margin || !(d > 0.0)) return std::nullopt;
        const ParameterVector2 e{(cb.u - ca.u) / d, (cb.v - ca.v) / d};
        const ParameterVector2 normal{-e.v, e.u};
        const double along = (ra * ra + d * d - rb * rb) / (2.0 * d);
        const double h = std::sqrt(std::max(ra * ra - along * along, 0.0));
        seeds.emplace_back(ca.u + along * e.u - h * normal.u, ca.v + along * e.v - h * normal.v);
        seeds.emplace_back(ca.u + along * e.u + h * normal.u, ca.v + along * e.v + h * normal.v);
    } else if (la.line != nullptr && lb.line != nullptr) {
        const ParameterPoint2& oa = la.line->origin();
        const ParameterPoint2& ob = lb.line->origin();
        const ParameterVector2& da = la.line->direction();
        const ParameterVector2& db = lb.line->direction();
        const double c = cross(da, db);
        if (std::fabs(c) > 1e-9 * length(da) * length(db)) {
            const double s = cross(difference2d(ob, oa), db) / c;
            seeds.emplace_back(oa.u + s * da.u, oa.v + s * da.v);
        } else if (lineDistance(ob, oa, da) <= margin) {
            return std::nullopt;
        } else {
            return std::vector<TrimRootEnclosure>{};
        }
    } else {
        const ParameterLine& line = la.line != nullptr ? *la.line : *lb.line;
        const ParameterCircle& circle = la.circle != nullptr ? *la.circle : *lb.circle;
        const double r = la.circle != nullptr ? la.radius : lb.radius;
        const ParameterPoint2& o = line.origin();
        const ParameterVector2& d = line.direction();
        const ParameterPoint2& c = circle.centre();
        const double d2 = d.u * d.u + d.v * d.v;
        const double t0 = -(d.u * (o.u - c.u) + d.v * (o.v - c.v)) / d2;
        const double distance = lineDistance(c, o, d);
        if (distance > r + margin || (tangentConics && 0.001 * epsilon >= std::fabs(distance - r)))
            return std::vector<TrimRootEnclosure>{};
        if (distance > r - margin) return std::nullopt;
        const double w = std::sqrt(r * r - distance * distance) / std::sqrt(d2);
        seeds.emplace_back(o.u + (t0 - w) * d.u, o.v + (t0 - w) * d.v);
        seeds.emplace_back(o.u + (t0 + w) * d.u, o.v + (t0 + w) * d.v);
    }

    std::vector<TrimRootEnclosure> roots;
    for (const ParameterPoint2& seed : seeds) {
        bool nearEnd = false;
        const std::vector<double> onA = lineOrCircleParameters(epsilon, la, seed, nearEnd);
        const std::vector<double> onB = lineOrCircleParameters(epsilon, lb, seed, nearEnd);
        if (nearEnd && (!onA.empty() || !onB.empty())) return std::nullopt;
        if (onA.empty() || onB.empty()) continue;
        for (double s : onA) {
            for (double t : onB) {
                context.charge();
                std::optional<TrimRootEnclosure> certified;
                for (double n : {16.0, 64.0, 256.0}) {
                    const double wa = n * epsilon / la.speed;
                    const double wb = n * epsilon / lb.speed;
                    const TrimRootEnclosure box{{std::max(s - wa, a.lower()), std::min(s + wa, a.upper())},
                                                {std::max(t - wb, b.lower()), std::min(t + wb, b.upper())}};
                    certified = krawczykTrimStep(a, b, box, true, false);
                    if (certified) break;
                }
                if (!certified) return std::nullopt;
                const std::optional<TrimRootEnclosure> root = contracted(a, b, *certified, nullptr);
                if (!root) return std::nullopt;
                appendRoot(roots, *root, context);
            }
        }
    }
    return roots;
}

std::vector<TrimRootEnclosure> trimRootEnclosures(Curve& a, Curve& b, TrimContext& context) {
    const std::uint32_t revision = activeGeometryRevision();
    if (revision >= kRevisionClosedFormTrimRoots) {
        if (std::optional<std::vector<TrimRootEnclosure>> closed = analyticTrimRoots(a, b, context)) return *closed;
    }
    const std::uint64_t budget = context.limits.subdivisionBudget;
    const std::size_t na = a.spans().size();
    const std::size_t nb = b.spans().size();
    std::vector<Candidate> stack;
    if (na > budget / nb) {
        if (revision < kRevisionSpanPairBoxes) throw Error("trim_budget", "Initial trim knot-pair budget exceeded");
        for (const PatchInterval& sa : a.spans()) {
            for (const PatchInterval& sb : b.spans()) {
                context.charge();
                const std::optional<TrimCurveEnclosure> boxA = quickBox(a, sa);
                const std::optional<TrimCurveEnclosure> boxB = quickBox(b, sb);
                if (boxA && boxB && boxesDisjoint(*boxA, *boxB)) continue;
                if (stack.size() >= budget) throw Error("trim_budget", "Initial trim knot-pair budget exceeded");
                stack.push_back({sa, sb, sa, sb, 0});
            }
        }
    } else {
        for (const PatchInterval& sa : a.spans()) {
            for (const PatchInterval& sb : b.spans()) stack.push_back({sa, sb, sa, sb, 0});
        }
    }

    EndpointContacts contacts{context, {}, {}};
    collectEndpointContacts(contacts, a, b, false);
    collectEndpointContacts(contacts, b, a, true);

    std::vector<Certificate> certificates;
    std::vector<TrimRootEnclosure> roots;
    while (!stack.empty()) {
        context.charge();
        const Candidate candidate = stack.back();
        stack.pop_back();
        const TrimRootEnclosure piece{candidate.a, candidate.b};
        if (std::any_of(certificates.begin(), certificates.end(),
                        [&](const Certificate& c) { return boxInside(piece, c.region); }))
            continue;
        const std::optional<TrimCurveEnclosure> boxA = quickBox(a, candidate.a);
        const std::optional<TrimCurveEnclosure> boxB = quickBox(b, candidate.b);
        if (boxA && boxB && boxesDisjoint(*boxA, *boxB)) continue;
        if (revision >= kRevisionControlPolygonLineTest &&
            (a.clearOfLine(candidate.a.lo, candidate.a.hi, b, candidate.b.lo, candidate.b.hi, context.tolerance) ||
             b.clearOfLine(candidate.b.lo, candidate.b.hi, a, candidate.a.lo, candidate.a.hi, context.tolerance)))
            continue;
        if (revision >= kRevisionControlPolygonCircleTest &&
            (a.clearOfCircle(candidate.a.lo, candidate.a.hi, b, context.tolerance) ||
             b.clearOfCircle(candidate.b.lo, candidate.b.hi, a, context.tolerance)))
            continue;
        const TrimCurveEnclosure ea = a.cachedEnclosure(candidate.a.lo, candidate.a.hi);
        const TrimCurveEnclosure eb = b.cachedEnclosure(candidate.b.lo, candidate.b.hi);
        if (boxesDisjoint(ea, eb)) continue;

        std::optional<TrimRootEnclosure> root;
        TrimRootEnclosure region{};
        for (double factor : {1.0, 2.0, 4.0}) {
            context.charge();
            region = {widened(candidate.a, factor, a), widened(candidate.b, factor, b)};
            for (const TrimContact& contact : contacts.all) {
                const TrimRootEnclosure contactBox{contact.first, contact.second};
                if (!boxInside(contactBox, region)) continue;
                if (krawczykTrimStep(a, b, region, true, true)) {
                    root = contactBox;
                    break;
                }
            }
            if (root) break;
            root = krawczykTrimStep(a, b, region, true, false);
            if (root) break;
        }
        if (!root) {
            if (candidate.depth >= context.limits.maxSubdivisionDepth)
                throw Error("trim_unresolved", "Trim tangency, endpoint or knot event remains unresolved");
            if (stack.size() + 2 > budget) throw Error("trim_budget", "Trim crossing subdivision budget exceeded");
            bool splitA = width(candidate.a) / width(candidate.spanA) >= width(candidate.b) / width(candidate.spanB);
            if (revision >= kRevisionExtentSplit) {
                const double extentA = largerExtent(ea);
                const double extentB = largerExtent(eb);
                if (std::isfinite(extentA) && std::isfinite(extentB)) {
                    if (extentA > 16.0 * extentB) splitA = true;
                    if (extentB > 16.0 * extentA) splitA = false;
                }
            }
            const PatchInterval& cut = splitA ? candidate.a : candidate.b;
            const double middle = trimMidpoint(cut.lo, cut.hi);
            if (middle == cut.lo || middle == cut.hi)
                throw Error("trim_unresolved", "Trim crossing reached parameter resolution");
            Candidate upper = candidate, lower = candidate;
            (splitA ? upper.a : upper.b) = {middle, cut.hi};
            (splitA ? lower.a : lower.b) = {cut.lo, middle};
            upper.depth = lower.depth = candidate.depth + 1;
            stack.push_back(upper);
            stack.push_back(lower);
            continue;
        }
        const std::optional<TrimRootEnclosure> tight = contracted(a, b, *root, &context);
        if (!tight) throw Error("trim_unresolved", "Certified trim root contraction failed");
        const TrimRootEnclosure refined = refineTrimRootAcrossKnots(a, b, *tight, context);
        if (certificates.size() >= budget) throw Error("trim_budget", "Trim certificate budget exceeded");
        certificates.push_back({region, refined});
        const auto accepted =
            std::find_if(roots.begin(), roots.end(), [&](const TrimRootEnclosure& r) { return boxInside(r, region); });
        if (accepted == roots.end()) {
            appendRoot(roots, refined, context);
            continue;
        }
        const PatchInterval first = clampTo(accepted->first, refined.first);
        const PatchInterval second = clampTo(accepted->second, refined.second);
        if (first.lo > first.hi || second.lo > second.hi)
            throw Error("trim_unresolved", "Trim root enclosures disagree");
        *accepted = {first, second};
    }

    if (revision >= kRevisionLocatedContactRoots) {
        for (const TrimContact& contact : contacts.located) {
            context.charge();
            const ParameterVector2 da = a.curve().evaluate(contact.first.lo).derivative;
            const ParameterVector2 db = b.curve().evaluate(trimMidpoint(contact.second)).derivative;
            const double product = length(da) * length(db);
            if (!(product > 0.0) || !std::isfinite(product) || 0.05 * product > std::fabs(cross(da, db))) continue;
            const ParameterPoint2 p = a.pointAt(trimMidpoint(contact.first));
            bool known = false;
            for (const TrimRootEnclosure& r : roots) {
                const ParameterPoint2 q = a.pointAt(trimMidpoint(r.first));
                if (std::hypot(p.u - q.u, p.v - q.v) <= context.tolerance) known = true;
            }
            if (known) continue;
            appendRoot(roots, {contact.first, contact.second}, context);
        }
    }
    return roots;
}

}  // namespace morvi::geometry
