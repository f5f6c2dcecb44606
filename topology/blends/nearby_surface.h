#pragma once

// Distance and normal of the faces beside a blended edge. The sections and
// fits ask them thousands of times per edge for points that move a little at
// a time, so the searching kinds keep their last answer and start from it.

#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {
class AnalyticSurface;
class BSplineSurface;
class RationalBSplineSurface;
class RevolutionSurface;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// Shared as a pointer to const; the search state lives in mutable members,
// so an evaluator is used from one thread at a time.
class SurfaceEvaluator {
public:
    virtual ~SurfaceEvaluator();
    // Positive on the side the surface's own normal points to.
    [[nodiscard]] virtual double signedDistance(const geometry::Point3& point) const = 0;
    // Unit length, without any face sense.
    [[nodiscard]] virtual geometry::Vector3 normalNear(const geometry::Point3& point) const = 0;
    // Steering for evaluators over several faces; one face ignores both.
    virtual void focusAt(double edgeParameter) const;
    virtual void setHint(bool pinned) const;

protected:
    SurfaceEvaluator() = default;
    SurfaceEvaluator(const SurfaceEvaluator&) = default;
    SurfaceEvaluator& operator=(const SurfaceEvaluator&) = default;
};

class NearbySurface final : public SurfaceEvaluator {
public:
    // `extend`: spline parameters may run one domain width past the surface,
    // which then continues along its edge tangents.
    NearbySurface(const geometry::AnalyticSurface* surface, bool extend);

    [[nodiscard]] double signedDistance(const geometry::Point3& point) const override;
    [[nodiscard]] geometry::Vector3 normalNear(const geometry::Point3& point) const override;

    // Spline kinds only: the evaluation at the surface point nearest `point`.
    [[nodiscard]] geometry::SurfaceEvaluation nearestEvaluation(const geometry::Point3& point) const;
    // Surfaces of revolution only: the profile parameter nearest `point`.
    [[nodiscard]] double profileParameterNear(const geometry::Point3& point) const;
    // The spline parameters of the last nearest-point query.
    [[nodiscard]] geometry::ParameterPoint2 lastParameters() const { return {lastU_, lastV_}; }

private:
    [[nodiscard]] geometry::SurfaceDerivatives derivativesExtended(double u, double v) const;
    [[nodiscard]] geometry::SurfaceEvaluation evaluateExtended(double u, double v) const;
    [[nodiscard]] const geometry::SurfaceParameterDomain& splineDomain() const;
    [[nodiscard]] bool nearLast(const geometry::Point3& point) const;
    void fillSamples() const;

    const geometry::AnalyticSurface* surface_;
    const geometry::RevolutionSurface* revolution_;
    mutable bool hasLast_ = false;
    mutable geometry::Point3 lastPoint_{0.0, 0.0, 0.0};
    mutable double lastProfileParameter_ = 0.0;
    const geometry::BSplineSurface* bspline_;
    const geometry::RationalBSplineSurface* rational_;
    mutable double lastU_ = 0.0;
    mutable double lastV_ = 0.0;
    bool extend_;
    mutable std::vector<geometry::Point3> samples_;
};

}  // namespace morvi::topology::edge_blend_detail
