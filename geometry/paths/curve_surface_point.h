#pragma once

// Certification of the unique transverse point where a curve meets a surface
// inside a small box (t on the curve, u and v on the surface), by an interval
// Newton operator of Krawczyk type that also contracts the box around it.

#include <cstdint>
#include <functional>
#include <string>

#include "geometry/interval/patch_interval.h"
#include "geometry/primitives/bounding_box3.h"

namespace morvi::geometry {

class AnalyticCurve;
class AnalyticSurface;

struct CurveSurfacePointLimits {
    std::uint32_t maxIterations = 48;  // 1 to 128
    std::uint64_t workBudget = 10000;  // non-zero
};

struct CurveSurfacePointCertificate {
    bool certified = false;
    // The supplied box provably holds no common point.
    bool excluded = false;
    PatchInterval curveParameter{0.0, 1.0};
    PatchInterval suppliedCurveParameter{0.0, 1.0};
    PatchInterval u{0.0, 1.0};
    PatchInterval v{0.0, 1.0};
    PatchInterval suppliedU{0.0, 1.0};
    PatchInterval suppliedV{0.0, 1.0};
    BoundingBox3 point;  // empty unless certified
    std::uint64_t work = 0;
    std::string code;
    std::string message;
};

// Never throws a standard exception: every outcome is a code and a sentence.
CurveSurfacePointCertificate certifyCurveSurfacePoint(const AnalyticCurve& curve, const PatchInterval& t,
                                                      const AnalyticSurface& surface, const PatchInterval& u,
                                                      const PatchInterval& v, const CurveSurfacePointLimits& limits,
                                                      std::function<bool()> cancel);

}  // namespace morvi::geometry
