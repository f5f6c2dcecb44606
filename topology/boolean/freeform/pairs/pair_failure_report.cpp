#include "topology/boolean/freeform/pairs/pair_failure_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;

// What the detail text needs of one face, copied out of the engine.
struct FaceSnapshot {
    SurfaceId surface;
    geometry::SurfaceParameterDomain box;
    std::vector<geometry::NativeTrimLoop> loops;
    double trimTolerance = 0.0;
};

struct Sample {
    ParameterPoint2 uv;
    Point3 point;
};

struct ClosestPair {
    ParameterPoint2 uvA{0.0, 0.0};
    Point3 pointA{0.0, 0.0, 0.0};
    ParameterPoint2 uvB{0.0, 0.0};
    Point3 pointB{0.0, 0.0, 0.0};
    double distance = std::numeric_limits<double>::infinity();
};

std::string formatLength(double value) {
    if (std::fabs(value) < 5e-13) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string formatPoint(const Point3& p) {
    return "(" + formatLength(p.x()) + ", " + formatLength(p.y()) + ", " + formatLength(p.z()) + ")";
}

const char* kindWord(const geometry::AnalyticSurface& surface) {
    switch (surface.kind()) {
        case geometry::SurfaceKind::planar:
            return "plane";
        case geometry::SurfaceKind::cylindrical:
            return "cylinder";
        case geometry::SurfaceKind::conical:
            return "cone";
        case geometry::SurfaceKind::spherical:
            return "sphere";
        case geometry::SurfaceKind::toroidal:
            return "torus";
        case geometry::SurfaceKind::bspline:
            return "B-spline";
        case geometry::SurfaceKind::rationalBSpline:
            return "rational B-spline";
        case geometry::SurfaceKind::revolution:
            return "revolution";
    }
    return "surface";
}

std::vector<Sample> sampleFaceGrid(const geometry::AnalyticSurface& surface, const FaceSnapshot& face,
                                   const geometry::SurfaceParameterDomain& box, int n) {
    std::vector<Sample> samples;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const ParameterPoint2 uv{exactLerp(box.u.lower, box.u.upper, static_cast<double>(i) / n),
                                     exactLerp(box.v.lower, box.v.upper, static_cast<double>(j) / n)};
            const geometry::TrimPointClassification c =
                geometry::classifyTrimPoint(face.loops, uv, face.trimTolerance, freeformTrimLimits(), {});
            if (c.location == geometry::TrimLocation::outside) continue;
            samples.push_back(Sample{uv, geometry::surfacePointAt(surface, uv.u, uv.v)});
        }
    }
    return samples;
}

void closerSamplePair(ClosestPair& closest, const std::vector<Sample>& first, const std::vector<Sample>& second) {
    for (const Sample& p : first) {
        for (const Sample& q : second) {
            const double d = (p.point - q.point).length();
            if (d < closest.distance) closest = ClosestPair{p.uv, p.point, q.uv, q.point, d};
        }
    }
}

std::string describeFace(const char* label, const geometry::AnalyticSurface& surface,
                         const std::vector<Sample>& samples, const std::optional<ParameterPoint2>& uv) {
    std::string text = std::string(label) + " " + kindWord(surface);
    if (uv) text += " at u " + formatLength(uv->u) + ", v " + formatLength(uv->v);
    if (samples.empty()) return text;
    Point3 low = samples.front().point;
    Point3 high = low;
    for (const Sample& s : samples) {
        low = Point3{std::min(low.x(), s.point.x()), std::min(low.y(), s.point.y()), std::min(low.z(), s.point.z())};
        high =
            Point3{std::max(high.x(), s.point.x()), std::max(high.y(), s.point.y()), std::max(high.z(), s.point.z())};
    }
    return text + ", extent " + formatLength(high.x() - low.x()) + " x " + formatLength(high.y() - low.y()) + " x " +
           formatLength(high.z() - low.z()) + " mm";
}

geometry::SurfaceParameterDomain windowAround(const ParameterPoint2& uv, double su, double sv,
                                              const geometry::SurfaceParameterDomain& box) {
    return {{std::max(uv.u - su, box.u.lower), std::min(uv.u + su, box.u.upper)},
            {std::max(uv.v - sv, box.v.lower), std::min(uv.v + sv, box.v.upper)}};
}

std::string detailText(const std::shared_ptr<const Brep>& brep, const FaceSnapshot& a, const FaceSnapshot& b,
                       double tolerance) {
    const std::string toleranceClause = "tolerance " + formatLength(tolerance) + " mm";
    try {
        const geometry::AnalyticSurface* surfaceA = brep ? brep->findSurface(a.surface) : nullptr;
        const geometry::AnalyticSurface* surfaceB = brep ? brep->findSurface(b.surface) : nullptr;
        if (surfaceA == nullptr || surfaceB == nullptr) return toleranceClause;
        const std::vector<Sample> samplesA = sampleFaceGrid(*surfaceA, a, a.box, 16);
        const std::vector<Sample> samplesB = sampleFaceGrid(*surfaceB, b, b.box, 16);
        ClosestPair closest;
        closerSamplePair(closest, samplesA, samplesB);
        const bool found = std::isfinite(closest.distance);
        if (found) {
            double sA = (a.box.u.upper - a.box.u.lower) / 16.0;
            double tA = (a.box.v.upper - a.box.v.lower) / 16.0;
            double sB = (b.box.u.upper - b.box.u.lower) / 16.0;
            double tB = (b.box.v.upper - b.box.v.lower) / 16.0;
            for (int pass = 0; pass < 12 && closest.distance > 0.0; ++pass) {
                const std::vector<Sample> nearB =
                    sampleFaceGrid(*surfaceB, b, windowAround(closest.uvB, sB, tB, b.box), 8);
                const std::vector<Sample> nearA =
                    sampleFaceGrid(*surfaceA, a, windowAround(closest.uvA, sA, tA, a.box), 8);
                closerSamplePair(closest, nearA, nearB);
                sA /= 2.0;
                tA /= 2.0;
                sB /= 2.0;
                tB /= 2.0;
            }
        }
        std::string text;
        if (found) {
            const Point3 middle = closest.pointA + (closest.pointB - closest.pointA) / 2.0;
            text =
                "closest sampled point " + formatPoint(middle) + " mm, gap " + formatLength(closest.distance) + " mm; ";
        }
        text += describeFace("first face", *surfaceA, samplesA, found ? std::optional(closest.uvA) : std::nullopt);
        text += "; ";
        text += describeFace("second face", *surfaceB, samplesB, found ? std::optional(closest.uvB) : std::nullopt);
        return text + "; " + toleranceClause;
    } catch (const std::exception&) {
        return toleranceClause;
    }
}

std::string surfaceKindNumber(const std::shared_ptr<const Brep>& brep, const FaceData& face) {
    const geometry::AnalyticSurface* surface = brep ? brep->findSurface(face.surface) : nullptr;
    // A face without its surface cannot have come this far; "?" keeps the
    // report readable if one ever does.
    if (surface == nullptr) return "?";
    return std::to_string(static_cast<unsigned>(surface->kind()));
}

}  // namespace

Failure pairFailure(const Failure& failure, std::size_t faceA, std::size_t faceB,
                    const std::shared_ptr<const Brep>& brep, const FaceData& first, const FaceData& second,
                    double tolerance) {
    const std::string message = std::string(failure.what()) + " (face pair " + std::to_string(faceA) + "," +
                                std::to_string(faceB) + "; surfaces " + surfaceKindNumber(brep, first) + "," +
                                surfaceKindNumber(brep, second) + ")";
    Failure report(failure.code, message);
    report.subjects = {ResultFaceSource{FaceId{}, first.operand, first.sourceFace},
                       ResultFaceSource{FaceId{}, second.operand, second.sourceFace}};
    if (failure.code == "union_cancelled" || failure.code == "union_budget") return report;
    FaceSnapshot a{first.surface, first.window, first.trims.loops, first.parameterTolerance};
    FaceSnapshot b{second.surface, second.window, second.trims.loops, second.parameterTolerance};
    report.detail = [brep, a = std::move(a), b = std::move(b), tolerance] { return detailText(brep, a, b, tolerance); };
    return report;
}

}  // namespace morvi::topology::freeform_detail
