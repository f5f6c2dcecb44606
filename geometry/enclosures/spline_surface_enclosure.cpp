#include "geometry/enclosures/spline_surface_enclosure.h"

#include <stdexcept>
#include <vector>

#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/enclosures/knot_spans.h"
#include "geometry/enclosures/segment_enclosure.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/rational_bspline_surface.h"

namespace morvi::geometry {
namespace {

// The box of the raw control points of a patch; the surface never leaves it.
class ControlBox {
public:
    void include(const Point3& p) {
        const double c[3] = {p.x(), p.y(), p.z()};
        for (int i = 0; i < 3; ++i) {
            if (empty_) {
                box_[i] = {c[i], c[i]};
            } else {
                box_[i] = hull(box_[i], pointInterval(c[i]));
            }
        }
        empty_ = false;
    }

    // Point3 holds only finite coordinates, so only an empty box can fail.
    const PatchInterval& operator[](int i) const { return box_[i]; }

private:
    PatchInterval box_[3];
    bool empty_ = true;
};

PatchInterval rounded(double c) { return {topology::nextBelow(c), topology::nextAbove(c)}; }

struct SplinePatch {
    std::size_t degreeU;
    std::size_t degreeV;
    std::size_t spanU;
    std::size_t spanV;
    const std::vector<double>& knotsU;
    const std::vector<double>& knotsV;
};

SplinePatch locatePatch(std::size_t p, std::size_t q, const ControlNet& net, const std::vector<double>& knotsU,
                        const std::vector<double>& knotsV, const PatchRectangle& r) {
    const std::size_t rows = net.size();
    const std::size_t columns = rows == 0 ? 0 : net[0].size();
    const std::size_t su = patchSpan(knotsU, p, rows, r.u);
    const std::size_t sv = patchSpan(knotsV, q, columns, r.v);
    return {p, q, su, sv, knotsU, knotsV};
}

void requireDegreeBudget(std::size_t p, std::size_t q) {
    if (p > kEnclosureDegreeBudget || q > kEnclosureDegreeBudget) {
        throw std::length_error("Surface patch degree budget exceeded (maximum 32)");
    }
}

// Row enclosures over the v range, then the column enclosure over the u range.
// `homogeneous(i, j)` gives the control point of net row i, column j.
struct TensorPasses {
    PatchPoint point;
    PatchPoint derivativeU;
    PatchPoint derivativeV;
};

template <typename Homogeneous>
TensorPasses runTensorPasses(const SplinePatch& s, const PatchRectangle& r, bool withDerivatives,
                             Homogeneous homogeneous) {
    std::vector<PatchPoint> row(s.degreeV + 1);
    std::vector<PatchPoint> rowPoints(s.degreeU + 1);
    std::vector<PatchPoint> rowDerivatives(withDerivatives ? s.degreeU + 1 : 0);
    for (std::size_t i = 0; i <= s.degreeU; ++i) {
        for (std::size_t j = 0; j <= s.degreeV; ++j) {
            row[j] = homogeneous(s.spanU - s.degreeU + i, s.spanV - s.degreeV + j);
        }
        rowPoints[i] = segmentEnclosure(row, s.degreeV, s.knotsV, s.spanV, r.v);
        if (withDerivatives) rowDerivatives[i] = segmentDerivativeEnclosure(row, s.degreeV, s.knotsV, s.spanV, r.v);
    }
    TensorPasses out{};
    out.point = segmentEnclosure(rowPoints, s.degreeU, s.knotsU, s.spanU, r.u);
    if (withDerivatives) {
        out.derivativeU = segmentDerivativeEnclosure(rowPoints, s.degreeU, s.knotsU, s.spanU, r.u);
        out.derivativeV = segmentEnclosure(rowDerivatives, s.degreeU, s.knotsU, s.spanU, r.u);
    }
    return out;
}

// The tensor passes of a plain spline surface, with the row stage taken from
// the run's memo when it holds it. The control box is gathered in the same
// order either way.
TensorPasses splineTensorPasses(const BSplineSurface& surface, const SplinePatch& s, const PatchRectangle& r,
                                bool withDerivatives, ControlBox& box) {
    const ControlNet& net = surface.controlNet();
    const auto homogeneous = [&](std::size_t i, std::size_t j) {
        const Point3& c = net[i][j];
        box.include(c);
        return PatchPoint{rounded(c.x()), rounded(c.y()), rounded(c.z()), {1.0, 1.0}};
    };
    const std::size_t rows = s.degreeU + 1;
    if (rows > kRememberedRows) return runTensorPasses(s, r, withDerivatives, homogeneous);
    const SplineRowLookup lookup = findSplineRowStage(&surface, s.spanU, s.spanV, r.v, withDerivatives);
    if (!lookup.slot) return runTensorPasses(s, r, withDerivatives, homogeneous);
    SplineRowStage stage;
    if (lookup.hit) {
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j <= s.degreeV; ++j)
                box.include(net[s.spanU - s.degreeU + i][s.spanV - s.degreeV + j]);
        }
        stage = *lookup.hit;
    } else {
        std::vector<PatchPoint> row(s.degreeV + 1);
        stage.rows = rows;
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j <= s.degreeV; ++j) {
                row[j] = homogeneous(s.spanU - s.degreeU + i, s.spanV - s.degreeV + j);
            }
            stage.points[i] = segmentEnclosure(row, s.degreeV, s.knotsV, s.spanV, r.v);
            if (withDerivatives)
                stage.derivatives[i] = segmentDerivativeEnclosure(row, s.degreeV, s.knotsV, s.spanV, r.v);
        }
        rememberSplineRowStage(lookup, stage);
    }
    const std::span<const PatchPoint> rowPoints(stage.points, rows);
    TensorPasses out{};
    out.point = segmentEnclosure(rowPoints, s.degreeU, s.knotsU, s.spanU, r.u);
    if (withDerivatives) {
        out.derivativeU = segmentDerivativeEnclosure(rowPoints, s.degreeU, s.knotsU, s.spanU, r.u);
        out.derivativeV =
            segmentEnclosure(std::span<const PatchPoint>(stage.derivatives, rows), s.degreeU, s.knotsU, s.spanU, r.u);
    }
    return out;
}

const PatchInterval& coordinate(const PatchPoint& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }

SurfaceEnclosure controlBoxEnclosure(const ControlBox& box) {
    SurfaceEnclosure e{};
    for (int i = 0; i < 3; ++i) e.point[i] = box[i];
    return e;
}

PatchInterval quotientDerivative(const PatchInterval& h, const PatchInterval& w, const PatchInterval& e,
                                 const PatchInterval& hw) {
    return (h * w - e * hw) / (w * w);
}

double largestPatchWeight(const std::vector<std::vector<double>>& weights, const SplinePatch& s) {
    double c = 0.0;
    for (std::size_t i = s.spanU - s.degreeU; i <= s.spanU; ++i) {
        for (std::size_t j = s.spanV - s.degreeV; j <= s.spanV; ++j) c = std::max(c, weights[i][j]);
    }
    if (c == 0.0) throwUnresolvedPatchDenominator();
    return c;
}

template <typename Enclose>
SurfaceEnclosure splitEnclosure(const BSplineSurface& base, const PatchRectangle& r, bool withDerivatives,
                                Enclose enclose) {
    const std::vector<PatchInterval> uPieces = knotSpansOf(r.u, base.knotValuesU(), kEnclosureSpanBudget);
    const std::vector<PatchInterval> vPieces = knotSpansOf(r.v, base.knotValuesV(), kEnclosureSpanBudget);
    if (uPieces.size() == 1 && vPieces.size() == 1) return enclose(r);
    for (std::size_t i = 1; i < uPieces.size(); ++i) {
        if (knotMultiplicity(base.knotsU(), uPieces[i].lo) > base.degreeU()) {
            throw std::invalid_argument("Patch crosses a discontinuous knot");
        }
    }
    for (std::size_t j = 1; j < vPieces.size(); ++j) {
        if (knotMultiplicity(base.knotsV(), vPieces[j].lo) > base.degreeV()) {
            throw std::invalid_argument("Patch crosses a discontinuous knot");
        }
    }
    SurfaceEnclosure total{};
    bool first = true;
    for (const PatchInterval& u : uPieces) {
        for (const PatchInterval& v : vPieces) {
            const SurfaceEnclosure piece = enclose(PatchRectangle{u, v});
            if (first) {
                total = piece;
                first = false;
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                total.point[i] = hull(total.point[i], piece.point[i]);
                if (!withDerivatives) continue;
                total.derivativeU[i] = hull(total.derivativeU[i], piece.derivativeU[i]);
                total.derivativeV[i] = hull(total.derivativeV[i], piece.derivativeV[i]);
            }
        }
    }
    return total;
}

PatchInterval heightOf(const Point3& p, const Point3& origin, const PatchInterval (&n)[3]) {
    return (differenceOf(p.x(), origin.x()) * n[0] + differenceOf(p.y(), origin.y()) * n[1]) +
           differenceOf(p.z(), origin.z()) * n[2];
}

}  // namespace

SurfaceEnclosure splineSurfaceEnclosure(const BSplineSurface& surface, const PatchRectangle& r, bool withDerivatives) {
    requireDegreeBudget(surface.degreeU(), surface.degreeV());
    const ControlNet& net = surface.controlNet();
    const SplinePatch s = locatePatch(surface.degreeU(), surface.degreeV(), net, surface.knotsU(), surface.knotsV(), r);
    ControlBox box;
    const TensorPasses passes = splineTensorPasses(surface, s, r, withDerivatives, box);
    if (passes.point.w.lo <= 0.0) {
        if (withDerivatives) throw std::runtime_error("Unresolved rational derivative denominator");
        return controlBoxEnclosure(box);
    }
    SurfaceEnclosure e{};
    for (int i = 0; i < 3; ++i) {
        e.point[i] = clampTo(coordinate(passes.point, i), box[i]);
        if (!withDerivatives) continue;
        e.derivativeU[i] = coordinate(passes.derivativeU, i);
        e.derivativeV[i] = coordinate(passes.derivativeV, i);
    }
    return e;
}

SurfaceEnclosure rationalSurfaceEnclosure(const RationalBSplineSurface& surface, const PatchRectangle& r,
                                          bool withDerivatives) {
    requireDegreeBudget(surface.degreeU(), surface.degreeV());
    const ControlNet& net = surface.controlNet();
    const auto& weights = surface.weights();
    const SplinePatch s = locatePatch(surface.degreeU(), surface.degreeV(), net, surface.knotsU(), surface.knotsV(), r);
    const double c = largestPatchWeight(weights, s);
    const PatchInterval inverseLargest{topology::nextBelow(1.0 / c), topology::nextAbove(1.0 / c)};
    // Relative to the patch's first control point the products stay small and
    // the outward steps relative to the patch rather than to model coordinates.
    const bool localOrigin = topology::kernelContext().revisionActive;
    const Point3& first = net[s.spanU - s.degreeU][s.spanV - s.degreeV];
    const double origin[3] = {localOrigin ? first.x() : 0.0, localOrigin ? first.y() : 0.0,
                              localOrigin ? first.z() : 0.0};
    ControlBox box;
    const auto passes = runTensorPasses(s, r, withDerivatives, [&](std::size_t i, std::size_t j) {
        const Point3& p = net[i][j];
        box.include(p);
        const PatchInterval w = pointInterval(weights[i][j]) * inverseLargest;
        if (!localOrigin) {
            return PatchPoint{pointInterval(p.x()) * w, pointInterval(p.y()) * w, pointInterval(p.z()) * w, w};
        }
        return PatchPoint{differenceOf(p.x(), origin[0]) * w, differenceOf(p.y(), origin[1]) * w,
                          differenceOf(p.z(), origin[2]) * w, w};
    });
    const PatchInterval& W = passes.point.w;
    if (W.lo <= 0.0) {
        if (withDerivatives) throw std::runtime_error("Unresolved rational derivative denominator");
        return controlBoxEnclosure(box);
    }
    const PatchInterval inverseW = reciprocal(W);
    SurfaceEnclosure e{};
    for (int i = 0; i < 3; ++i) {
        PatchInterval value = coordinate(passes.point, i) * inverseW;
        if (localOrigin) value = value + pointInterval(origin[i]);
        e.point[i] = clampTo(value, box[i]);
        if (!withDerivatives) continue;
        const PatchInterval& E = coordinate(passes.point, i);
        e.derivativeU[i] = quotientDerivative(coordinate(passes.derivativeU, i), W, E, passes.derivativeU.w);
        e.derivativeV[i] = quotientDerivative(coordinate(passes.derivativeV, i), W, E, passes.derivativeV.w);
    }
    return e;
}

SurfaceEnclosure splitSplineSurfaceEnclosure(const BSplineSurface& surface, const PatchRectangle& r,
                                             bool withDerivatives) {
    return splitEnclosure(surface, r, withDerivatives, [&](const PatchRectangle& piece) {
        return splineSurfaceEnclosure(surface, piece, withDerivatives);
    });
}

SurfaceEnclosure splitRationalSurfaceEnclosure(const RationalBSplineSurface& surface, const PatchRectangle& r,
                                               bool withDerivatives) {
    return splitEnclosure(surface.base(), r, withDerivatives, [&](const PatchRectangle& piece) {
        return rationalSurfaceEnclosure(surface, piece, withDerivatives);
    });
}

PatchInterval splineSurfaceHeight(const BSplineSurface& surface, const PatchRectangle& r, const Point3& origin,
                                  const PatchInterval (&direction)[3]) {
    const ControlNet& net = surface.controlNet();
    const SplinePatch s = locatePatch(surface.degreeU(), surface.degreeV(), net, surface.knotsU(), surface.knotsV(), r);
    const auto passes = runTensorPasses(s, r, false, [&](std::size_t i, std::size_t j) {
        const PatchInterval h = heightOf(net[i][j], origin, direction) * PatchInterval{1.0, 1.0};
        return PatchPoint{h, {0.0, 0.0}, {0.0, 0.0}, {1.0, 1.0}};
    });
    return passes.point.x;
}

PatchInterval rationalSurfaceHeight(const RationalBSplineSurface& surface, const PatchRectangle& r,
                                    const Point3& origin, const PatchInterval (&direction)[3]) {
    const ControlNet& net = surface.controlNet();
    const auto& weights = surface.weights();
    const SplinePatch s = locatePatch(surface.degreeU(), surface.degreeV(), net, surface.knotsU(), surface.knotsV(), r);
    const double e = largestPatchWeight(weights, s);
    const PatchInterval inverseLargest{topology::nextBelow(1.0 / e), topology::nextAbove(1.0 / e)};
    const auto passes = runTensorPasses(s, r, false, [&](std::size_t i, std::size_t j) {
        const PatchInterval w = pointInterval(weights[i][j]) * inverseLargest;
        return PatchPoint{heightOf(net[i][j], origin, direction) * w, {0.0, 0.0}, {0.0, 0.0}, w};
    });
    if (passes.point.w.lo <= 0.0) throw std::runtime_error("Unresolved rational height denominator");
    return passes.point.x * reciprocal(passes.point.w);
}

}  // namespace morvi::geometry
