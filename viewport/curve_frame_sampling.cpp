#include "viewport/curve_frame_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <numbers>
#include <numeric>
#include <variant>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/spatial_entity_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "viewport/curve_projection.h"
#include "viewport/render_curve.h"
#include "viewport/render_curve_sketch_source.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr double kSamplingPixelTolerance = 0.25;
constexpr int kMaximumRefinementDepth = 16;
constexpr double kSketchValidationTolerance = 1e-9;

bool cancelRequested(CurveCancellation cancellation) noexcept {
    return cancellation.flag != nullptr && *cancellation.flag;
}

std::uint64_t remainingSamples(std::uint64_t limit, std::uint64_t used) noexcept {
    return limit - std::min(limit, used);
}

// Refines one sketch curve span by span in view pixels. The global sample
// limit fails the frame; one curve that would pass its own cap is redrawn
// from evenly spaced samples instead, so a single huge curve never empties
// the frame.
class SketchCurveRefiner {
public:
    SketchCurveRefiner(const CurveSamplingInput& input, std::uint64_t& total, double strokeWidth,
                       std::function<Vec3(double)> evaluate)
        : input_(input), total_(total), evaluate_(std::move(evaluate)) {
        // The frame keeps pieces within this margin of the view; a span wholly
        // beyond one side of it is never drawn, however coarse.
        const double margin = 0.75 + std::max(strokeWidth * 0.5, 0.5) + 16.0;
        minX_ = -margin;
        minY_ = -margin;
        maxX_ = input.viewWidth - 1 + margin;
        maxY_ = input.viewHeight - 1 + margin;
    }

    bool failed() const noexcept { return failed_; }
    bool overCap() const noexcept { return overCap_; }
    std::vector<CurveSample>& samples() noexcept { return samples_; }

    void append(double t, const Vec3& point) {
        if (failed_ || overCap_) return;
        if (total_ >= input_.maxSamples) {
            failed_ = true;
            return;
        }
        if (samples_.size() >= kMaximumSamplesPerCurve) {
            overCap_ = true;
            return;
        }
        const double length = samples_.empty() ? 0.0 : samples_.back().arcLength + (point - samples_.back().point).length();
        samples_.push_back({point, t, length});
        ++total_;
    }

    void refine(double t0, const Vec3& p0, double t1, const Vec3& p1, int depth) {
        if (failed_ || overCap_ || cancelRequested(input_.cancellation)) return;
        const ProjectedCurvePoint a = project(p0);
        const ProjectedCurvePoint b = project(p1);
        ProjectedCurvePoint inner[3];
        for (int i = 0; i < 3; ++i) {
            inner[i] = project(evaluate_(std::lerp(t0, t1, 0.25 * (i + 1))));
        }
        // A span that leaves the valid side of the camera counts as one pixel
        // off, so it is refined towards the boundary.
        double deviation = 0.0;
        if (!allBeyondOneSide(a, b, inner)) {
            for (const ProjectedCurvePoint& m : inner) {
                if (a.valid && b.valid && m.valid) {
                    double fraction = 0.0;
                    deviation = std::max(deviation, pointSegmentDistance(m.x, m.y, a.x, a.y, b.x, b.y, fraction));
                } else if (a.valid || b.valid || m.valid) {
                    deviation = std::max(deviation, 1.0);
                }
            }
        }
        // Not (deviation <= tolerance) so that a NaN deviation refines too.
        if (!(deviation > kSamplingPixelTolerance) || depth >= kMaximumRefinementDepth) {
            // At full depth the span is kept as it is: a curve that cannot be
            // flattened further (a cusp, a point at the eye) is drawn coarse
            // rather than failing every curve of the frame.
            append(t1, p1);
            return;
        }
        const double tm = std::midpoint(t0, t1);
        const Vec3 pm = evaluate_(tm);
        refine(t0, p0, tm, pm, depth + 1);
        refine(tm, pm, t1, p1, depth + 1);
    }

    Vec3 evaluate(double t) const { return evaluate_(t); }

private:
    ProjectedCurvePoint project(const Vec3& p) const {
        return projectCurvePoint(*input_.projection, p, input_.viewWidth, input_.viewHeight);
    }

    bool allBeyondOneSide(const ProjectedCurvePoint& a, const ProjectedCurvePoint& b,
                          const ProjectedCurvePoint (&inner)[3]) const noexcept {
        const ProjectedCurvePoint* points[5] = {&a, &b, &inner[0], &inner[1], &inner[2]};
        bool left = true;
        bool right = true;
        bool above = true;
        bool below = true;
        for (const ProjectedCurvePoint* p : points) {
            if (!p->valid) return false;
            left = left && p->x < minX_;
            right = right && p->x > maxX_;
            above = above && p->y < minY_;
            below = below && p->y > maxY_;
        }
        return left || right || above || below;
    }

    const CurveSamplingInput& input_;
    std::uint64_t& total_;
    std::function<Vec3(double)> evaluate_;
    std::vector<CurveSample> samples_;
    double minX_ = 0.0;
    double minY_ = 0.0;
    double maxX_ = 0.0;
    double maxY_ = 0.0;
    bool failed_ = false;
    bool overCap_ = false;
};

std::function<Vec3(double)> sketchSourceEvaluator(const RenderCurveSketchSource& source) {
    if (source.spatial) {
        return [&source](double t) {
            const geometry::Point3 q = source.spatial->pointAt(t);
            return source.origin + source.xAxis * q.x() + source.yAxis * q.y() + source.zAxis * q.z();
        };
    }
    return [&source](double t) {
        const geometry::ParameterPoint2 q = document::sketchEntityPoint(source.entity, t);
        return source.origin + source.xAxis * q.u + source.yAxis * q.v;
    };
}

std::vector<double> sketchBreakpoints(const document::SketchEntity& entity, double t0, double t1) {
    std::vector<double> breaks{t0};
    if (const auto* spline = std::get_if<document::SketchSplineEntity>(&entity)) {
        const double lower = std::min(t0, t1);
        const double upper = std::max(t0, t1);
        for (const double knot : spline->knots) {
            if (knot > lower && knot < upper && knot != breaks.back()) breaks.push_back(knot);
        }
    } else {
        for (int k = 1; k <= 7; ++k) breaks.push_back(std::lerp(t0, t1, k / 8.0));
    }
    breaks.push_back(t1);
    return breaks;
}

enum class SketchSampling { done, failed, cancelled };

SketchSampling sampleSketchCurve(const RenderCurve& curve, std::vector<CurveSample>& out,
                                 const CurveSamplingInput& input, std::uint64_t& total) {
    const RenderCurveSketchSource& source = *curve.sketchSource;
    out.clear();
    if (std::holds_alternative<document::SketchPointEntity>(source.entity)) return SketchSampling::done;
    const document::SketchParameterRange domain = document::sketchEntityDomain(source.entity);
    const double t0 = domain.start;
    const double t1 = domain.end;
    document::validateSketchEntity(source.entity, kSketchValidationTolerance);
    const std::uint64_t totalBefore = total;
    SketchCurveRefiner refiner(input, total, curve.width, sketchSourceEvaluator(source));
    refiner.append(t0, refiner.evaluate(t0));
    const bool line = std::holds_alternative<document::SketchLineEntity>(source.entity);
    if (line) {
        refiner.append(t1, refiner.evaluate(t1));
        if (refiner.failed()) return SketchSampling::failed;
        out = std::move(refiner.samples());
        return SketchSampling::done;
    }
    const std::vector<double> breaks = sketchBreakpoints(source.entity, t0, t1);
    Vec3 previous = refiner.samples().empty() ? Vec3{} : refiner.samples().back().point;
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const Vec3 next = refiner.evaluate(breaks[i]);
        refiner.refine(breaks[i - 1], previous, breaks[i], next, 0);
        previous = next;
    }
    if (cancelRequested(input.cancellation)) return SketchSampling::cancelled;
    if (refiner.failed()) return SketchSampling::failed;
    if (refiner.overCap()) {
        // Evenly spaced at the cap, as a huge circle is.
        total = totalBefore;
        if (remainingSamples(input.maxSamples, total) < kMaximumSamplesPerCurve) return SketchSampling::failed;
        SketchCurveRefiner even(input, total, curve.width, sketchSourceEvaluator(source));
        const double spans = double(kMaximumSamplesPerCurve - 1);
        for (std::size_t j = 0; j < kMaximumSamplesPerCurve; ++j) {
            const double t = j + 1 == kMaximumSamplesPerCurve ? t1 : std::lerp(t0, t1, double(j) / spans);
            even.append(t, even.evaluate(t));
        }
        out = std::move(even.samples());
        return SketchSampling::done;
    }
    out = std::move(refiner.samples());
    return SketchSampling::done;
}

// False when the limit does not allow the circle's samples.
bool sampleCircle(const RenderCurve& curve, std::vector<CurveSample>& out, const CurveSamplingInput& input,
                  std::uint64_t& total) {
    const RenderCurveCircle& circle = *curve.circle;
    const CurveProjection& projection = *input.projection;
    const double r = std::max(circle.xAxis.length(), circle.yAxis.length());
    const double depth = projection.orthographic ? input.cameraDistance
                                                 : dot(circle.centre - projection.eye, projection.forward) - r;
    const double projected = input.viewHeight * r / (2.0 * projection.tanHalfFov * std::max(depth, 1e-6));
    // Clamped in double: a NaN or huge radius must not reach the conversion.
    double count = std::ceil(std::numbers::pi * std::sqrt(4.0 * std::max(projected, 1.0)));
    count = std::isnan(count) ? 8192.0 : std::clamp(count, 32.0, 8192.0);
    const std::uint64_t n = static_cast<std::uint64_t>(count);
    if (remainingSamples(input.maxSamples, total) < n + 1) return false;
    total += n + 1;
    out.clear();
    out.reserve(n + 1);
    for (std::uint64_t j = 0; j <= n; ++j) {
        const double a = 2.0 * std::numbers::pi * double(j) / double(n);
        out.push_back({circle.centre + circle.xAxis * std::cos(a) + circle.yAxis * std::sin(a), a, a * r});
    }
    return true;
}

bool failSampling(CurveBuildResult& result, CurveBuildStatus status, const char* code) {
    result.status = status;
    result.code = code;
    return false;
}

}  // namespace

bool sampleFrameCurves(const std::vector<RenderCurve>& curves, const CurveSamplingInput& input,
                       FrameCurveSamples& samples, CurveBuildResult& result) {
    std::uint64_t total = 0;
    std::vector<std::size_t> ownIndex(curves.size(), SIZE_MAX);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const RenderCurve& curve = curves[i];
        if (curve.sketchSource) {
            ownIndex[i] = samples.resampled.size();
            std::vector<CurveSample>& out = samples.resampled.emplace_back();
            SketchSampling outcome = SketchSampling::done;
            try {
                outcome = sampleSketchCurve(curve, out, input, total);
            } catch (const std::exception&) {
                return failSampling(result, 3, "curve_frame_invalid_sketch_geometry");
            }
            if (outcome == SketchSampling::cancelled) {
                return failSampling(result, 1, "curve_frame_cancelled_during_sampling");
            }
            if (outcome == SketchSampling::failed) {
                return failSampling(result, 2, "curve_frame_adaptive_sample_limit");
            }
            continue;
        }
        if (curve.circle) {
            ownIndex[i] = samples.resampled.size();
            if (!sampleCircle(curve, samples.resampled.emplace_back(), input, total)) {
                return failSampling(result, 2, "curve_frame_sample_limit");
            }
            if (cancelRequested(input.cancellation)) {
                return failSampling(result, 1, "curve_frame_cancelled_during_sampling");
            }
            continue;
        }
        if (remainingSamples(input.maxSamples, total) < curve.samples.size()) {
            return failSampling(result, 2, "curve_frame_sample_limit");
        }
        total += curve.samples.size();
    }
    samples.of.resize(curves.size());
    std::uint64_t recount = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        samples.of[i] = ownIndex[i] == SIZE_MAX ? &curves[i].samples : &samples.resampled[ownIndex[i]];
        if (remainingSamples(input.maxSamples, recount) < samples.of[i]->size()) {
            return failSampling(result, 2, "curve_frame_sample_limit");
        }
        recount += samples.of[i]->size();
    }
    return true;
}

}  // namespace morvi::viewport
