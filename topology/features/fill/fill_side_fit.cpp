#include "topology/features/fill/fill_side_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/features/coded_error.h"

namespace morvi::topology {
namespace {

constexpr std::size_t maxFillSideIntervals = 4096;

[[noreturn]] void refuseFillSideFit() { raiseCodedError("fill_fit_failed", "a fill side could not be fitted"); }

bool fillSideCancelled() noexcept {
    const EvaluationCancellation* request = kernelContext().cancellation;
    return request != nullptr && request->cancelled();
}

struct FillSideInterval {
    std::size_t piece;
    double u0;
    double u1;
};

double fillSideRatio(const FillSideChain& chain, std::size_t piece) {
    const SplineRecord& record = chain.pieces[piece];
    return (record.knots.back() - record.knots.front()) / (chain.breakpoints[piece + 1] - chain.breakpoints[piece]);
}

}  // namespace

FillSideChain fillSideChain(const std::vector<SplineRecord>& loop, const std::vector<std::size_t>& indexes,
                            bool reversed) {
    FillSideChain chain;
    for (const std::size_t index : indexes) chain.pieces.push_back(loop.at(index));
    if (reversed) {
        std::reverse(chain.pieces.begin(), chain.pieces.end());
        for (SplineRecord& piece : chain.pieces) piece = reversedSplineRecord(std::move(piece));
    }
    std::vector<double> lengths;
    double total = 0.0;
    for (const SplineRecord& piece : chain.pieces) {
        lengths.push_back(splineRecordLength(piece));
        total += lengths.back();
    }
    // A side that does not go anywhere has no parameter along its length:
    // its breakpoints would all be NaN.
    if (!(total > 0.0) || !std::isfinite(total)) refuseFillSideFit();
    chain.breakpoints.push_back(0.0);
    for (const double length : lengths) chain.breakpoints.push_back(chain.breakpoints.back() + length / total);
    chain.breakpoints.back() = 1.0;
    return chain;
}

double splineRecordLength(const SplineRecord& record) {
    const double first = record.knots.front();
    const double last = record.knots.back();
    double length = 0.0;
    for (int i = 0; i < 16; ++i)
        length += curveLength(record, std::lerp(first, last, i / 16.0), std::lerp(first, last, (i + 1) / 16.0));
    return length;
}

SplineRecordSample fillSideChainSample(const FillSideChain& chain, std::size_t piece, double u) {
    const SplineRecord& record = chain.pieces[piece];
    const double r = fillSideRatio(chain, piece);
    const double first = record.knots.front();
    const double last = record.knots.back();
    const double t = std::clamp(first + (u - chain.breakpoints[piece]) * r, first, last);
    SplineRecordSample sample = evaluateSplineRecord(record, t);
    sample.derivative = sample.derivative * r;
    sample.secondDerivative = sample.secondDerivative * (r * r);
    return sample;
}

SplineRecord fitFillSide(const FillSideChain& chain, const geometry::GeometryTolerance& tolerance) {
    const double tol = tolerance.linear;
    const double fitDistance = 0.1 * tol;
    const double sineAngle = std::sin(tolerance.angular);

    std::vector<FillSideInterval> stack;
    for (std::size_t k = chain.pieces.size(); k-- > 0;) {
        const double b0 = chain.breakpoints[k];
        const double b1 = chain.breakpoints[k + 1];
        if (b0 == b1) continue;
        const SplineRecord& record = chain.pieces[k];
        const double first = record.knots.front();
        const double last = record.knots.back();
        const double r = fillSideRatio(chain, k);
        std::vector<double> values{b0, b1};
        for (const double knot : record.knots) {
            if (knot > first && knot < last) values.push_back(b0 + (knot - first) / r);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (std::size_t i = values.size() - 1; i-- > 0;) stack.push_back({k, values[i], values[i + 1]});
    }

    SplineRecord fitted;
    fitted.degree = 3;
    fitted.knots = {0.0, 0.0, 0.0, 0.0};
    std::size_t taken = 0;
    while (!stack.empty()) {
        if (fillSideCancelled()) raiseCodedError("fill_cancelled", "the evaluation was cancelled");
        const FillSideInterval interval = stack.back();
        stack.pop_back();
        if (interval.u1 - interval.u0 < 1e-9 || ++taken > maxFillSideIntervals) refuseFillSideFit();
        const SplineRecordSample start = fillSideChainSample(chain, interval.piece, interval.u0);
        const SplineRecordSample end = fillSideChainSample(chain, interval.piece, interval.u1);
        const double h = (interval.u1 - interval.u0) / 3;
        const geometry::Point3 p0 = start.point;
        const geometry::Point3 p1 = p0 + start.derivative * h;
        const geometry::Point3 p3 = end.point;
        const geometry::Point3 p2 = p3 - end.derivative * h;
        const double allowance = relativeFitTolerance((p3 - p0).length(), tol, sineAngle);

        bool split = false;
        for (const double s : {0.25, 0.5, 0.75}) {
            const double t = 1 - s;
            // Written about P0 so that the weights need not sum through points.
            const geometry::Point3 bezier = p0 + (p1 - p0) * (3 * t * t * s) +
                                            (p2 - p0) * (3 * t * s * s) + (p3 - p0) * (s * s * s);
            const geometry::Vector3 bezierTangent =
                (p1 - p0) * (3 * t * t) + (p2 - p1) * (6 * t * s) + (p3 - p2) * (3 * s * s);
            const SplineRecordSample onChain =
                fillSideChainSample(chain, interval.piece, std::lerp(interval.u0, interval.u1, s));
            if ((bezier - onChain.point).length() > fitDistance) {
                split = true;
                break;
            }
            const double chainSpeed = onChain.derivative.length();
            const double bezierSpeed = bezierTangent.length();
            if (chainSpeed > 0 && bezierSpeed > 0 &&
                geometry::cross(onChain.derivative / chainSpeed, bezierTangent / bezierSpeed).length() > allowance) {
                split = true;
                break;
            }
        }
        if (split) {
            const double middle = (interval.u0 + interval.u1) / 2;
            stack.push_back({interval.piece, middle, interval.u1});
            stack.push_back({interval.piece, interval.u0, middle});
            continue;
        }
        if (fitted.controlPoints.empty()) {
            fitted.controlPoints.push_back(p0);
        } else {
            fitted.knots.insert(fitted.knots.end(), 3, interval.u0);
        }
        fitted.controlPoints.insert(fitted.controlPoints.end(), {p1, p2, p3});
    }
    fitted.knots.insert(fitted.knots.end(), 4, 1.0);
    return fitted;
}

}  // namespace morvi::topology
