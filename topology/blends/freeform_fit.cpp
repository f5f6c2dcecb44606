#include "topology/blends/freeform_fit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iomanip>
#include <locale>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/curves/bspline_curve.h"
#include "geometry/curves/rational_bspline_curve.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_guide.h"
#include "topology/blends/blend_section.h"
#include "topology/blends/blend_spec.h"
#include "topology/blends/cubic_chain.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/section_rows.h"
#include "topology/blends/section_solver.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t fitPatchLimit = 4096;
constexpr double junctionReach = 1e-9;

struct FitInterval {
    double t0;
    double t1;
};

class FreeformFitter {
public:
    FreeformFitter(const BlendSpec& setup, const EdgeGuide& guide, std::vector<double> breakpoints)
        : spec_(setup), guide_(guide), breakpoints_(std::move(breakpoints)) {
        for (BlendSide& side : spec_.sides)
            if (!side.evaluator) side.evaluator = std::make_shared<NearbySurface>(side.surface, spec_.extendSurfaces);
        span_ = breakpoints_.back() - breakpoints_.front();
        sampleTolerance_ = 0.1 * spec_.tolerance;
        sampler_ = SectionSampler{&guide_, &spec_, &span_};
        cache_ = SectionCache{&rows_, &sampler_};
        lastContactRow_ = spec_.round ? 4 : 1;
    }

    FreeformBlend fit() {
        FreeformBlend blend;
        blend.round = spec_.round;
        blend.traceEndsAcross = spec_.relaxed;
        blend.tolerance = spec_.tolerance;
        blend.angleSine = std::sin(spec_.angularTolerance);
        std::vector<FitInterval> stack;
        for (std::size_t i = breakpoints_.size() - 1; i >= 1; --i) stack.push_back({breakpoints_[i - 1], breakpoints_[i]});
        try {
            if (spec_.foldCheck)
                for (const double t : breakpoints_) (void)cache_.at(t);
            while (!stack.empty()) {
                const FitInterval interval = stack.back();
                stack.pop_back();
                if (interval.t1 - interval.t0 < 1e-7 * span_ || blend.patches.size() > fitPatchLimit)
                    throw giveUp(interval);
                std::optional<FreeformBlend::Patch> patch = candidate(interval);
                if (patch) {
                    blend.patches.push_back(std::move(*patch));
                    continue;
                }
                const double m = (interval.t0 + interval.t1) * 0.5;
                stack.push_back({m, interval.t1});
                stack.push_back({interval.t0, m});
            }
        } catch (const BlendFailure&) {
            throw;
        } catch (const std::exception& error) {
            throw BlendFailure(blendValidationCode, std::string("The blend leaves a face's surface: ") + error.what());
        }
        blend.breaks.push_back(blend.patches.front().start);
        for (const FreeformBlend::Patch& patch : blend.patches) blend.breaks.push_back(patch.end);
        return blend;
    }

private:
    BlendFailure giveUp(const FitInterval& interval) const {
        if (spec_.round) {
            std::optional<BlendFailure> crease =
                creaseBetween(spec_, guide_, interval.t0, interval.t1, sampleTolerance_);
            if (crease) return *crease;
        }
        BlendFailure failure(blendValidationCode, "The blend could not be fitted within the tolerance along this edge.");
        failure.failedParameter = interval.t0;
        return failure;
    }

    bool atJunction(double t) const {
        return std::any_of(spec_.junctions.begin(), spec_.junctions.end(),
                           [t](double j) { return std::abs(j - t) <= junctionReach; });
    }

    SectionRows startDerivative(double t0, double h, const SectionRows& s0) const {
        if (atJunction(t0)) {
            if (spec_.fourPointStart) return sectionEndDerivative(sampler_, t0, h);
            return combineSections(sampler_(t0 + h), -2.5 / h, sampler_(t0 + 2 * h), 4.0 / h, sampler_(t0 + 3 * h),
                                   -1.5 / h);
        }
        return combineSections(s0, -3.0 / (2 * h), sampler_(t0 + h), 4.0 / (2 * h), sampler_(t0 + 2 * h),
                               -1.0 / (2 * h));
    }

    SectionRows endDerivative(double t1, double h, const SectionRows& s1) const {
        return combineSections(s1, 3.0 / (2 * h), sampler_(t1 - h), -4.0 / (2 * h), sampler_(t1 - 2 * h),
                               1.0 / (2 * h));
    }

    std::optional<FreeformBlend::Patch> candidate(const FitInterval& interval) const {
        const double t0 = interval.t0;
        const double t1 = interval.t1;
        const double h = std::min(0.125 * (t1 - t0), 1e-4 * span_);
        const SectionRows s0 = cache_.at(t0);
        const SectionRows s1 = cache_.at(t1);
        const SectionRows d0 = startDerivative(t0, h, s0);
        const SectionRows d1 = endDerivative(t1, h, s1);
        FreeformBlend::Patch patch{t0, t1, {}};
        patch.columns.reserve(s0.size());
        for (std::size_t j = 0; j < s0.size(); ++j)
            patch.columns.push_back(hermiteColumn(s0[j], d0[j], s1[j], d1[j], t1 - t0));
        for (const ColumnCurve& column : patch.columns)
            for (const HomogeneousPoint* control : {&column.P0, &column.P1, &column.P2, &column.P3})
                if (!(control->w > 0)) return std::nullopt;

        double travel = 0.0;
        for (const std::size_t row : {std::size_t{0}, lastContactRow_})
            travel = std::max(travel, (s1[row].cartesian() - s0[row].cartesian()).length());
        const double tau = spanAngleTolerance(travel, spec_.tolerance, std::sin(spec_.angularTolerance));

        for (const double p : {0.25, 0.5, 0.75}) {
            const double t = t0 + (t1 - t0) * p;
            const SectionRows exact = sampler_(t);
            SectionRows fitted;
            fitted.reserve(patch.columns.size());
            for (const ColumnCurve& column : patch.columns) fitted.push_back(column.at(p));
            if (!matchesAcross(exact, fitted)) return std::nullopt;
            for (int side = 0; side < 2; ++side)
                if (!tangentToFace(patch, fitted, side, p, tau)) return std::nullopt;
        }
        return patch;
    }

    bool matchesAcross(const SectionRows& exact, const SectionRows& fitted) const {
        static constexpr double roundFractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};
        static constexpr double straightFractions[] = {0.0, 1.0};
        const std::span<const double> fractions =
            spec_.round ? std::span<const double>(roundFractions) : std::span<const double>(straightFractions);
        for (const double v : fractions)
            if ((sectionPoint(exact, spec_.round, v) - sectionPoint(fitted, spec_.round, v)).length() >
                sampleTolerance_)
                return false;
        return true;
    }

    // The rail must run in the face's tangent plane, and a round section
    // must leave the face tangentially.
    bool tangentToFace(const FreeformBlend::Patch& patch, const SectionRows& fitted, int side, double p,
                       double tau) const {
        const std::size_t row = side == 0 ? 0 : lastContactRow_;
        const Point3 contact = fitted[row].cartesian();
        const Vector3 normal = sideNormal(spec_.sides[side], contact);
        const Vector3 along = projectedDerivative(fitted[row], patch.columns[row].derivative(p));
        if (std::abs(geometry::dot(normal, blendDirection(along))) > tau) return false;
        if (!spec_.round) return true;
        const Point3 neighbour = fitted[side == 0 ? 1 : 3].cartesian();
        return std::abs(geometry::dot(normal, blendDirection(neighbour - contact))) <= tau;
    }

    BlendSpec spec_;
    const EdgeGuide& guide_;
    std::vector<double> breakpoints_;
    double span_ = 0.0;
    double sampleTolerance_ = 0.0;
    std::size_t lastContactRow_ = 4;
    std::map<double, SectionRows> rows_;
    SectionSampler sampler_;
    SectionCache cache_;
};

std::string creaseMessage(const Point3& contact, double degrees) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << "The fillet would roll over a crease in the faces beside the edge near ("
         << contact.x() << ", " << contact.y() << ", " << contact.z() << "), where they turn by ";
    text << std::defaultfloat << std::setprecision(2) << degrees
         << " degrees (as where a Loft's side faces meet); a fillet cannot follow a crease. A chamfer can.";
    return text.str();
}

}  // namespace

FreeformBlend fitFreeformBlend(const BlendSpec& setup, const EdgeGuide& guide, std::vector<double> breakpoints) {
    if (breakpoints.size() < 2) throw std::invalid_argument("A freeform blend fit needs at least two breakpoints");
    FreeformFitter fitter(setup, guide, std::move(breakpoints));
    return fitter.fit();
}

std::optional<BlendFailure> creaseBetween(const BlendSpec& setup, const EdgeGuide& guide, double t0, double t1,
                                          double limit) {
    try {
        const BlendSection a = sectionAt(setup, guide.evaluate(t0), t0);
        const BlendSection b = sectionAt(setup, guide.evaluate(t1), t1);
        const double centreMove = (b.centre - a.centre).length();
        for (int side = 0; side < 2; ++side) {
            const Point3& ka = side == 0 ? a.contact0 : a.contact1;
            const Point3& kb = side == 0 ? b.contact0 : b.contact1;
            const double jump = (kb - ka).length();
            if (!(jump > limit && jump > 10 * centreMove)) continue;
            const Vector3 da = blendDirection(a.centre - ka);
            const Vector3 db = blendDirection(b.centre - kb);
            const double theta = std::atan2(geometry::cross(da, db).length(), geometry::dot(da, db));
            return BlendFailure(blendValidationCode, creaseMessage(ka, theta * 360.0 / 6.283185307179586));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

ColumnCurve hermiteColumn(const HomogeneousPoint& a, const HomogeneousPoint& da, const HomogeneousPoint& b,
                          const HomogeneousPoint& db, double length) {
    const double third = length / 3.0;
    return {a, a + da * third, b - db * third, b};
}

Vector3 projectedDerivative(const HomogeneousPoint& p, const HomogeneousPoint& dp) {
    if (!geometry::isFinite(p.w) || p.w == 0.0)
        geometry::detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    const double ratio = geometry::checkedValue(dp.w / p.w);
    return (Vector3(dp.x, dp.y, dp.z) - Vector3(p.x, p.y, p.z) * ratio) / p.w;
}

geometry::AnalyticCurve sectionCurve(const FreeformBlend& blend, geometry::CurveId id, double u) {
    const std::vector<HomogeneousPoint> rows = blend.rowsAt(u);
    const std::size_t count = blend.round ? 5 : 2;
    std::vector<Point3> points;
    std::vector<double> weights;
    for (std::size_t j = 0; j < count; ++j) {
        points.push_back(rows[j].cartesian());
        weights.push_back(rows[j].w);
    }
    if (blend.round)
        return geometry::RationalBSplineCurve(id, 2, std::move(points), {0.0, 0.5, 1.0}, {3, 2, 3},
                                              std::move(weights), false, false);
    return geometry::BSplineCurve(id, 1, std::move(points), {0.0, 1.0}, {2, 2}, false, false);
}

}  // namespace morvi::topology::edge_blend_detail
