#include "geometry/paths/curve_surface_point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

// The module's own failure, caught before any other exception so that the
// guard below can tell it from numeric breakdown.
class Error : public CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

constexpr std::size_t kMaxControls = 100000;
constexpr std::size_t kMaxKnotValues = 20001;

// Every charge asks the caller's callback first; the failing charge still
// counts into the certificate's work.
[[noreturn]] void stopCertification(WorkStop stop) {
    if (stop == WorkStop::cancelled) {
        throw Error{"curve_surface_cancelled", "Curve/surface point certification cancelled"};
    }
    throw Error{"curve_surface_budget", "Curve/surface certification work budget exceeded"};
}

using Box = std::array<PatchInterval, 3>;  // t, u, v

struct CurveEnclosure {
    PatchInterval position[3];
    PatchInterval derivative[3];
};

const SurfaceId kProxyId(1, 1);

AxisPlacement3 unitFrame() { return AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)); }

AnalyticSurface unitCylinder(const ParameterDomain& angles) {
    return CylindricalSurface(kProxyId, unitFrame(), 1.0, {angles, {-1.0, 1.0}});
}

void requireSplineBudget(const BSplineCurve& curve) {
    if (curve.controlPoints().size() > kMaxControls || curve.knotValues().size() > kMaxKnotValues) {
        throw Error{"curve_surface_budget", "Curve control or knot budget exceeded"};
    }
}

// A spline curve as the degenerate surface C(u) for every v in [−1, 1].
AnalyticSurface splineCurveAsSurface(const BSplineCurve& curve) {
    requireSplineBudget(curve);
    ControlNet net;
    net.reserve(curve.controlPoints().size());
    for (const Point3& p : curve.controlPoints()) net.push_back({p, p});
    return BSplineSurface(kProxyId, curve.degree(), 1, std::move(net), curve.knotValues(), curve.multiplicities(),
                          {-1.0, 1.0}, {2, 2}, false, false, false, false);
}

AnalyticSurface rationalSplineCurveAsSurface(const RationalBSplineCurve& curve) {
    const BSplineCurve& base = curve.base();
    requireSplineBudget(base);
    ControlNet net;
    std::vector<std::vector<double>> weights;
    for (std::size_t k = 0; k < base.controlPoints().size(); ++k) {
        net.push_back({base.controlPoints()[k], base.controlPoints()[k]});
        weights.push_back({curve.weights()[k], curve.weights()[k]});
    }
    return RationalBSplineSurface(kProxyId, base.degree(), 1, std::move(net), base.knotValues(), base.multiplicities(),
                                  {-1.0, 1.0}, {2, 2}, std::move(weights), false, false, false, false);
}

// The working form of a curve for interval enclosure.
struct CurveEnclosureForm {
    const AnalyticCurve& curve;
    std::optional<AnalyticSurface> proxy;
    std::optional<AnalyticCurve> basis;  // trimmed curves only
};

CurveEnclosureForm makeCurveEnclosureForm(const AnalyticCurve& curve) {
    CurveEnclosureForm form{curve, std::nullopt, std::nullopt};
    std::visit(
        [&form](const auto& c) {
            using Kind = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Kind, CircularCurve> || std::is_same_v<Kind, EllipticalCurve>) {
                form.proxy = unitCylinder(c.domain());
            } else if constexpr (std::is_same_v<Kind, BSplineCurve>) {
                form.proxy = splineCurveAsSurface(c);
            } else if constexpr (std::is_same_v<Kind, RationalBSplineCurve>) {
                form.proxy = rationalSplineCurveAsSurface(c);
            } else if constexpr (std::is_same_v<Kind, TrimmedCurve>) {
                form.basis = std::visit(
                    [&c](const auto& b) -> AnalyticCurve {
                        using Basis = std::decay_t<decltype(b)>;
                        if constexpr (std::is_same_v<Basis, CircularCurve>) {
                            return CircularCurve(b.id(), b.placement(), b.radius(), c.trim());
                        } else if constexpr (std::is_same_v<Basis, EllipticalCurve>) {
                            return EllipticalCurve(b.id(), b.placement(), b.semiAxisX(), b.semiAxisY(), c.trim());
                        } else {
                            return b;
                        }
                    },
                    c.basis());
            }
        },
        curve.value());
    return form;
}

std::vector<PatchInterval> cutAtKnots(const PatchInterval& range, const std::vector<double>& knots) {
    if (knots.size() > kMaxKnotValues) throw Error{"curve_surface_budget", "Surface knot partition budget exceeded"};
    std::vector<PatchInterval> pieces;
    double start = range.lo;
    for (double k : knots) {
        if (range.lo < k && k < range.hi && k > start) {
            pieces.push_back({start, k});
            start = k;
        }
    }
    pieces.push_back({start, range.hi});
    return pieces;
}

// The knot pieces of a surface box: splines in both directions, surfaces of
// revolution along the profile, the other kinds whole.
std::pair<std::vector<PatchInterval>, std::vector<PatchInterval>> partitionSurfaceBox(const AnalyticSurface& surface,
                                                                                      const PatchInterval& u,
                                                                                      const PatchInterval& v) {
    return std::visit(
        [&](const auto& s) -> std::pair<std::vector<PatchInterval>, std::vector<PatchInterval>> {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, BSplineSurface>) {
                return {cutAtKnots(u, s.knotValuesU()), cutAtKnots(v, s.knotValuesV())};
            } else if constexpr (std::is_same_v<Kind, RationalBSplineSurface>) {
                return {cutAtKnots(u, s.base().knotValuesU()), cutAtKnots(v, s.base().knotValuesV())};
            } else if constexpr (std::is_same_v<Kind, RevolutionSurface>) {
                return {{u}, cutAtKnots(v, revolutionProfileKnots(s))};
            } else {
                return {{u}, {v}};
            }
        },
        surface.value());
}

SurfaceEnclosure encloseSurfaceBox(const AnalyticSurface& surface, const PatchInterval& u, const PatchInterval& v,
                                   WorkBudget& work) {
    const auto [uPieces, vPieces] = partitionSurfaceBox(surface, u, v);
    std::optional<SurfaceEnclosure> joined;
    for (const PatchInterval& uPiece : uPieces) {
        for (const PatchInterval& vPiece : vPieces) {
            work.pollCancel();
            work.charge();
            const SurfaceEnclosure piece = surfacePatchEnclosure(surface, {uPiece, vPiece});
            if (!joined) {
                joined = piece;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                joined->point[c] = hull(joined->point[c], piece.point[c]);
                joined->derivativeU[c] = hull(joined->derivativeU[c], piece.derivativeU[c]);
                joined->derivativeV[c] = hull(joined->derivativeV[c], piece.derivativeV[c]);
            }
        }
    }
    return *joined;
}

PatchInterval productChecked(double a, const PatchInterval& x) { return pointInterval(a) * x; }

CurveEnclosure encloseConicFromUnitCylinder(const CurveEnclosureForm& form, const AxisPlacement3& placement, double a,
                                            double b, const PatchInterval& t, WorkBudget& work) {
    const SurfaceEnclosure unit = encloseSurfaceBox(*form.proxy, t, {0.0, 0.0}, work);
    const PatchInterval& cosine = unit.point[0];
    const PatchInterval& sine = unit.point[1];
    const PatchInterval& minusSine = unit.derivativeU[0];
    const PatchInterval& cosineDerivative = unit.derivativeU[1];
    const double origin[3] = {placement.origin().x(), placement.origin().y(), placement.origin().z()};
    const double x[3] = {placement.xDirection().x(), placement.xDirection().y(), placement.xDirection().z()};
    const double y[3] = {placement.yDirection().x(), placement.yDirection().y(), placement.yDirection().z()};
    CurveEnclosure e{};
    for (int i = 0; i < 3; ++i) {
        e.position[i] = pointInterval(origin[i]) + productChecked(a, cosine) * pointInterval(x[i]) +
                        productChecked(b, sine) * pointInterval(y[i]);
        e.derivative[i] = productChecked(a, minusSine) * pointInterval(x[i]) +
                          productChecked(b, cosineDerivative) * pointInterval(y[i]);
    }
    return e;
}

CurveEnclosure encloseCurve(const CurveEnclosureForm& form, const PatchInterval& t, WorkBudget& work);

CurveEnclosure encloseLine(const StraightLineCurve& line, const PatchInterval& t) {
    const double o[3] = {line.origin().x(), line.origin().y(), line.origin().z()};
    const double d[3] = {line.direction().x(), line.direction().y(), line.direction().z()};
    CurveEnclosure e{};
    for (int i = 0; i < 3; ++i) {
        const double p1 = d[i] * t.lo;
        const double p2 = d[i] * t.hi;
        if (!std::isfinite(p1) || !std::isfinite(p2)) topology::throwPatchProductOverflow();
        const PatchInterval product{topology::nextBelow(std::min(p1, p2)), topology::nextAbove(std::max(p1, p2))};
        e.position[i] = pointInterval(o[i]) + product;
        e.derivative[i] = pointInterval(d[i]);
    }
    return e;
}

CurveEnclosure encloseTrimmed(const TrimmedCurve& trimmed, const AnalyticCurve& basis, const PatchInterval& t,
                              WorkBudget& work) {
    PatchInterval along = t;
    if (!trimmed.sameSense()) {
        const double sum = trimmed.trim().lower + trimmed.trim().upper;
        const double sLow = topology::nextBelow(sum);
        const double sHigh = topology::nextAbove(sum);
        along = {topology::nextBelow(sLow - t.hi), topology::nextAbove(sHigh - t.lo)};
    }
    const CurveEnclosureForm basisForm = makeCurveEnclosureForm(basis);
    CurveEnclosure e = encloseCurve(basisForm, along, work);
    if (!trimmed.sameSense()) {
        for (PatchInterval& d : e.derivative) d = -d;
    }
    return e;
}

CurveEnclosure encloseCurve(const CurveEnclosureForm& form, const PatchInterval& t, WorkBudget& work) {
    work.charge();
    return std::visit(
        [&](const auto& c) -> CurveEnclosure {
            using Kind = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Kind, StraightLineCurve>) {
                return encloseLine(c, t);
            } else if constexpr (std::is_same_v<Kind, CircularCurve>) {
                return encloseConicFromUnitCylinder(form, c.placement(), c.radius(), c.radius(), t, work);
            } else if constexpr (std::is_same_v<Kind, EllipticalCurve>) {
                return encloseConicFromUnitCylinder(form, c.placement(), c.semiAxisX(), c.semiAxisY(), t, work);
            } else if constexpr (std::is_same_v<Kind, TrimmedCurve>) {
                return encloseTrimmed(c, *form.basis, t, work);
            } else {
                const SurfaceEnclosure s = encloseSurfaceBox(*form.proxy, t, {0.0, 0.0}, work);
                CurveEnclosure e{};
                for (int i = 0; i < 3; ++i) {
                    e.position[i] = s.point[i];
                    e.derivative[i] = s.derivativeU[i];
                }
                return e;
            }
        },
        form.curve.value());
}

// Midpoint without overflow; non-finite ends give their plain sum.
double midpointOf(const PatchInterval& x) {
    if (!std::isfinite(x.lo) || !std::isfinite(x.hi)) return x.lo + x.hi;
    return intervalMidpoint(x);
}

// Gauss-Jordan with partial pivoting on [M | I]; none when a pivot is zero
// or not finite, or the inverse is not finite.
std::optional<std::array<std::array<double, 3>, 3>> invertMidpointMatrix(const double (&m)[3][3]) {
    double a[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 3] = r == c ? 1.0 : 0.0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 3; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
        }
        if (a[pivot][k] == 0.0 || !std::isfinite(a[pivot][k])) return std::nullopt;
        if (pivot != k) std::swap(a[pivot], a[k]);
        const double p = a[k][k];
        for (double& x : a[k]) x /= p;
        for (int r = 0; r < 3; ++r) {
            if (r == k) continue;
            const double f = a[r][k];
            for (int c = 0; c < 6; ++c) a[r][c] -= f * a[k][c];
        }
    }
    std::array<std::array<double, 3>, 3> inverse{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            inverse[r][c] = a[r][c + 3];
            if (!std::isfinite(inverse[r][c])) return std::nullopt;
        }
    }
    return inverse;
}

struct KrawczykOutcome {
    bool singular = false;
    bool excluded = false;
    bool strictlyInside = false;
    bool contracting = false;
    bool changed = false;
    Box box{PatchInterval{0.0, 1.0}, PatchInterval{0.0, 1.0}, PatchInterval{0.0, 1.0}};
};

class PointCertifier {
public:
    PointCertifier(const AnalyticCurve& curve, const AnalyticSurface& surface, WorkBudget& work)
        : form_(makeCurveEnclosureForm(curve)), surface_(surface), work_(work) {}

    CurveEnclosure curveOver(const PatchInterval& t) { return encloseCurve(form_, t, work_); }
    SurfaceEnclosure surfaceOver(const PatchInterval& u, const PatchInterval& v) {
        return encloseSurfaceBox(surface_, u, v, work_);
    }

    // One Jacobi-style step: every row uses the enclosures of the input box.
    KrawczykOutcome step(const Box& x) {
        KrawczykOutcome outcome;
        const CurveEnclosure c = curveOver(x[0]);
        const SurfaceEnclosure s = surfaceOver(x[1], x[2]);
        PatchInterval jacobian[3][3];
        double middle[3][3];
        for (int i = 0; i < 3; ++i) {
            jacobian[i][0] = c.derivative[i];
            jacobian[i][1] = -s.derivativeU[i];
            jacobian[i][2] = -s.derivativeV[i];
            for (int j = 0; j < 3; ++j) middle[i][j] = midpointOf(jacobian[i][j]);
        }
        const auto inverse = invertMidpointMatrix(middle);
        if (!inverse) {
            outcome.singular = true;
            return outcome;
        }
        const auto& y = *inverse;
        const double m[3] = {midpointOf(x[0]), midpointOf(x[1]), midpointOf(x[2])};
        const CurveEnclosure cm = curveOver({m[0], m[0]});
        const SurfaceEnclosure sm = surfaceOver({m[1], m[1]}, {m[2], m[2]});
        PatchInterval fm[3];
        for (int i = 0; i < 3; ++i) {
            fm[i] = {topology::nextBelow(cm.position[i].lo - sm.point[i].hi),
                     topology::nextAbove(cm.position[i].hi - sm.point[i].lo)};
        }
        const double widths[3] = {x[0].hi - x[0].lo, x[1].hi - x[1].lo, x[2].hi - x[2].lo};
        const bool scaled = geometryRevisionInForce();
        ContractionNorms norms;
        bool strictlyInside = true;
        Box next = x;
        for (int i = 0; i < 3; ++i) {
            PatchInterval k = pointInterval(m[i]);
            for (int j = 0; j < 3; ++j) k = k - pointInterval(y[i][j]) * fm[j];
            PatchInterval row[3];
            for (int j = 0; j < 3; ++j) {
                PatchInterval cij = pointInterval(i == j ? 1.0 : 0.0);
                for (int q = 0; q < 3; ++q) cij = cij - pointInterval(y[i][q]) * jacobian[q][j];
                row[j] = cij;
                const PatchInterval offset{topology::nextBelow(x[j].lo - m[j]), topology::nextAbove(x[j].hi - m[j])};
                k = k + cij * offset;
            }
            strictlyInside = strictlyInside && k.lo > x[i].lo && k.hi < x[i].hi;
            contractionNorm(norms, row, widths, i, scaled);
            next[i] = clampTo(k, x[i]);
            if (next[i].hi < next[i].lo) {
                outcome.excluded = true;
                return outcome;
            }
            if (next[i].lo != x[i].lo || next[i].hi != x[i].hi) outcome.changed = true;
        }
        outcome.strictlyInside = strictlyInside;
        outcome.contracting = std::min(norms.plain, norms.scaled) < 1.0;
        outcome.box = next;
        return outcome;
    }

private:
    CurveEnclosureForm form_;
    const AnalyticSurface& surface_;
    WorkBudget& work_;
};

bool positiveFiniteWidth(const PatchInterval& x) { return std::isfinite(x.lo) && std::isfinite(x.hi) && x.lo < x.hi; }

void markExcluded(CurveSurfacePointCertificate& certificate) {
    certificate.excluded = true;
    certificate.code = "curve_surface_excluded";
    certificate.message = "Krawczyk exclusion proves no point root in the supplied box";
}

Box inflated(const Box& box, const Box& supplied, double factor) {
    Box result = box;
    for (int k = 0; k < 3; ++k) {
        const double magnitude = std::max(std::fabs(box[k].lo), std::fabs(box[k].hi));
        const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
        const double margin = std::max(64 * ulp, (supplied[k].hi - supplied[k].lo) * factor);
        result[k] = {std::max(box[k].lo - margin, supplied[k].lo), std::min(box[k].hi + margin, supplied[k].hi)};
    }
    return result;
}

void certify(const AnalyticCurve& curve, const AnalyticSurface& surface, const CurveSurfacePointLimits& limits,
             WorkBudget& work, CurveSurfacePointCertificate& certificate) {
    work.charge();
    if (limits.maxIterations < 1 || limits.maxIterations > 128 || limits.workBudget == 0) {
        throw Error{"curve_surface_invalid", "Invalid point certification limits"};
    }
    const Box supplied{certificate.suppliedCurveParameter, certificate.suppliedU, certificate.suppliedV};
    for (const PatchInterval& x : supplied) {
        if (!positiveFiniteWidth(x)) {
            throw Error{"curve_surface_invalid", "Point certification requires positive finite parameter widths"};
        }
    }
    const ParameterDomain domain = curve.domain();
    if (supplied[0].lo < domain.lower || supplied[0].hi > domain.upper) {
        throw Error{"curve_surface_invalid", "Point isolation box lies outside native curve domain"};
    }
    PointCertifier certifier(curve, surface, work);
    Box box = supplied;
    bool proven = false;
    for (std::uint32_t k = 0; k < limits.maxIterations; ++k) {
        work.charge();
        const KrawczykOutcome outcome = certifier.step(box);
        if (outcome.singular) break;
        if (outcome.excluded) {
            markExcluded(certificate);
            return;
        }
        proven = proven || (outcome.strictlyInside && outcome.contracting);
        box = outcome.box;
        if (!outcome.changed) break;
    }
    if (!proven && geometryRevisionAtLeast(kRevisionInflatedPointCertificate)) {
        for (double factor : {1e-9, 1e-6, 1e-3}) {
            work.pollCancel();
            work.charge();
            const KrawczykOutcome outcome = certifier.step(inflated(box, supplied, factor));
            if (outcome.excluded) {
                markExcluded(certificate);
                return;
            }
            if (!outcome.singular && outcome.strictlyInside && outcome.contracting) {
                box = outcome.box;
                proven = true;
                break;
            }
        }
    }
    if (!proven) {
        throw Error{"curve_surface_unresolved", "No strict unique transverse point certificate in the supplied box"};
    }
    const CurveEnclosure c = certifier.curveOver(box[0]);
    const SurfaceEnclosure s = certifier.surfaceOver(box[1], box[2]);
    double low[3];
    double high[3];
    for (int i = 0; i < 3; ++i) {
        low[i] = std::max(c.position[i].lo, s.point[i].lo);
        high[i] = std::min(c.position[i].hi, s.point[i].hi);
        if (low[i] > high[i])
            throw Error{"curve_surface_inconsistent", "Certified point enclosure lost shared geometry"};
    }
    BoundingBox3 point;
    point.include(Point3(low[0], low[1], low[2]));
    point.include(Point3(high[0], high[1], high[2]));
    certificate.point = point;
    certificate.certified = true;
    certificate.curveParameter = box[0];
    certificate.u = box[1];
    certificate.v = box[2];
    certificate.code = "curve_surface_point_ready";
    certificate.message = "Unique native curve/surface point root certified and contracted";
}

}  // namespace

CurveSurfacePointCertificate certifyCurveSurfacePoint(const AnalyticCurve& curve, const PatchInterval& t,
                                                      const AnalyticSurface& surface, const PatchInterval& u,
                                                      const PatchInterval& v, const CurveSurfacePointLimits& limits,
                                                      std::function<bool()> cancel) {
    CurveSurfacePointCertificate certificate;
    certificate.suppliedCurveParameter = t;
    certificate.suppliedU = u;
    certificate.suppliedV = v;
    WorkBudget work(limits.workBudget, std::move(cancel), {.onStop = stopCertification});
    try {
        certify(curve, surface, limits, work, certificate);
    } catch (const Error& error) {
        certificate.code = error.code;
        certificate.message = error.what();
    } catch (const std::exception& error) {
        certificate.code = "curve_surface_invalid";
        certificate.message = error.what();
    }
    if (!certificate.certified) {
        certificate.curveParameter = {0.0, 1.0};
        certificate.u = {0.0, 1.0};
        certificate.v = {0.0, 1.0};
        certificate.point = BoundingBox3{};
    }
    certificate.work = work.used();
    return certificate;
}

}  // namespace morvi::geometry
