#include "topology/blends/freeform_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/curves/bspline_curve.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "topology/blends/cubic_chain.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;

std::vector<std::uint32_t> knotMultiplicities(const CubicKnots& knots) {
    return {knots.multiplicities.begin(), knots.multiplicities.end()};
}

struct RailPiece {
    const FreeformBlend::Patch* patch;
    double start;
    double end;
};

}  // namespace

std::vector<HomogeneousPoint> FreeformBlend::rowsAt(double u) const {
    auto found = std::upper_bound(patches.begin(), patches.end(), u,
                                  [](double value, const Patch& patch) { return value < patch.end; });
    const Patch& patch = found == patches.end() ? patches.back() : *found;
    const double t = std::clamp((u - patch.start) / (patch.end - patch.start), 0.0, 1.0);
    std::vector<HomogeneousPoint> rows;
    rows.reserve(patch.columns.size());
    for (const ColumnCurve& column : patch.columns) rows.push_back(column.at(t));
    return rows;
}

Point3 FreeformBlend::pointAt(double u, double v) const { return sectionPoint(rowsAt(u), round, v); }

Point3 FreeformBlend::railPoint(int side, double u) const { return rowsAt(u)[contactRow(side)].cartesian(); }

Point3 FreeformBlend::centreAt(double u) const { return rowsAt(u)[round ? 5 : 2].cartesian(); }

std::optional<double> FreeformBlend::crossing(int side, const std::function<double(Point3)>& distance, double around,
                                              double reach) const {
    const std::size_t row = contactRow(side);
    const std::function<double(double)> g = [&](double u) { return distance(rowsAt(u)[row].cartesian()); };
    std::optional<double> result;
    for (const Patch& patch : patches) {
        const double lo = std::max(around - reach, patch.start);
        const double hi = std::min(around + reach, patch.end);
        if (!(hi > lo)) continue;
        const std::optional<double> root = nearestRoot(g, lo, hi, around, 8);
        if (root && (!result || std::abs(*root - around) < std::abs(*result - around))) result = root;
    }
    return result;
}

geometry::AnalyticSurface FreeformBlend::surface(geometry::SurfaceId id) const {
    const std::size_t rowCount = round ? 5 : 2;
    geometry::ControlNet net;
    std::vector<std::vector<double>> weights;
    for (std::size_t k = 0; k < patches.size(); ++k) {
        for (int i = k == 0 ? 0 : 1; i <= 3; ++i) {
            std::vector<Point3> netRow;
            std::vector<double> weightRow;
            for (std::size_t j = 0; j < rowCount; ++j) {
                const ColumnCurve& column = patches[k].columns[j];
                const HomogeneousPoint& control = i == 0 ? column.P0 : i == 1 ? column.P1 : i == 2 ? column.P2 : column.P3;
                netRow.push_back(control.cartesian());
                weightRow.push_back(control.w);
            }
            net.push_back(std::move(netRow));
            weights.push_back(std::move(weightRow));
        }
    }
    const CubicKnots knots = cubicKnots(breaks);
    if (round)
        return geometry::RationalBSplineSurface(id, 3, 2, std::move(net), knots.values, knotMultiplicities(knots),
                                                {0.0, 0.5, 1.0}, {3, 2, 3}, std::move(weights), false, false, false,
                                                false);
    return geometry::BSplineSurface(id, 3, 1, std::move(net), knots.values, knotMultiplicities(knots), {0.0, 1.0},
                                    {2, 2}, false, false, false, false);
}

geometry::AnalyticCurve FreeformBlend::railCurve(int side, geometry::CurveId id, double from, double to) const {
    const std::size_t row = contactRow(side);
    const double lo = std::max(breaks.front(), from);
    const double hi = std::min(breaks.back(), to);
    std::vector<RailPiece> pieces;
    for (const Patch& patch : patches) {
        const double s = std::max(patch.start, lo);
        const double e = std::min(patch.end, hi);
        if (e > s) pieces.push_back({&patch, s, e});
    }
    auto isSliver = [](const RailPiece& piece) {
        return piece.end - piece.start < 1e-6 * (piece.patch->end - piece.patch->start);
    };
    if (pieces.size() > 1 && isSliver(pieces.front())) {
        pieces[1].start = pieces[0].start;
        pieces.erase(pieces.begin());
    }
    if (pieces.size() > 1 && isSliver(pieces.back())) {
        pieces[pieces.size() - 2].end = pieces.back().end;
        pieces.pop_back();
    }
    std::vector<Point3> points;
    std::vector<double> pieceBreaks{pieces.front().start};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Patch& patch = *pieces[k].patch;
        const double length = patch.end - patch.start;
        const double a = (pieces[k].start - patch.start) / length;
        const double b = (pieces[k].end - patch.start) / length;
        const ColumnCurve& column = patch.columns[row];
        if (k == 0) points.push_back(column.blossom(a, a, a).cartesian());
        points.push_back(column.blossom(a, a, b).cartesian());
        points.push_back(column.blossom(a, b, b).cartesian());
        points.push_back(column.blossom(b, b, b).cartesian());
        pieceBreaks.push_back(pieces[k].end);
    }
    const CubicKnots knots = cubicKnots(pieceBreaks);
    return geometry::BSplineCurve(id, 3, std::move(points), knots.values, knotMultiplicities(knots), false, false);
}

FreeformBlend::EndCurve FreeformBlend::endCurve(const std::function<double(Point3)>& distance,
                                                const std::function<geometry::Vector3(Point3)>& normal, double a,
                                                double b, double margin, geometry::CurveId id) const {
    if (!traceEndsAcross) return endCurveAlongV(distance, normal, a, b, id);
    const BlendPoint first{railPoint(0, a), a, 0.0};
    const BlendPoint second{railPoint(1, b), b, 1.0};
    return curveBetween(distance, normal, first, second, margin, id);
}

}  // namespace morvi::topology::edge_blend_detail
