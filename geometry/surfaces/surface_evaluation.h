#pragma once

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

struct SurfaceParameterDomain {
    ParameterDomain u;
    ParameterDomain v;

    void validate() const {
        u.validate();
        v.validate();
    }
    [[nodiscard]] bool contains(double uValue, double vValue) const noexcept {
        return u.contains(uValue) && v.contains(vValue);
    }

    friend bool operator==(const SurfaceParameterDomain&, const SurfaceParameterDomain&) = default;
};

// The evaluation without the normal; spline kinds compute it first.
struct SurfaceDerivatives {
    Point3 point;
    Vector3 derivativeU;
    Vector3 derivativeV;
};

struct SurfaceEvaluation {
    Point3 point;
    Vector3 derivativeU;
    Vector3 derivativeV;
    Direction3 normal;
};

// Parameters of the nearest surface point and the distance to it.
struct SurfaceProjection {
    double u = 0.0;
    double v = 0.0;
    double distance = 0.0;
};

}  // namespace morvi::geometry
