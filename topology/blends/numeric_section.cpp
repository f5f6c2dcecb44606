#include "topology/blends/numeric_section.h"

#include <array>
#include <cmath>
#include <optional>

#include "geometry/primitives/direction3.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/closed_form_distance.h"
#include "topology/blends/nearby_surface.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// Just short of a quarter turn each way from the inward direction.
constexpr double chamferSearchHalfAngle = 1.5707963257948965;
constexpr int chamferSearchSteps = 256;
constexpr int halvingLimit = 200;
constexpr int marchSamples = 2048;
constexpr int filletIterationLimit = 100;

constexpr const char* radiusDoesNotFit = "The radius does not fit between the faces.";
constexpr const char* chamferDoesNotFit = "The chamfer distance does not fit on a curved face.";

bool isNegative(double x) { return x < 0; }

class NumericSectionSolver {
public:
    NumericSectionSolver(const SectionQuery& query, const SectionFace& face0, const SectionFace& face1,
                         const NumericSectionOptions& options)
        : query_(query),
          faces_{&face0, &face1},
          options_(options),
          tangent_(blendDirection(query.edgeTangent)),
          inwards_{projectIntoSection(face0.inward), projectIntoSection(face1.inward)},
          scale_(std::max(geometry::toVector(query.edgePoint).length(), 1.0)) {}

    BlendSection solve(const BlendSection& start) const {
        if (!query_.round) {
            if (query_.chamferAngle) return distanceAngleChamfer();
            return {query_.edgePoint, chamferPoint(0, query_.size), chamferPoint(1, query_.size)};
        }
        return fillet(start.centre);
    }

private:
    Vector3 projectIntoSection(const Vector3& v) const {
        return blendDirection(v - tangent_ * geometry::dot(v, tangent_));
    }

    double faceDistance(int k, const Point3& x) const {
        const SectionFace& face = *faces_[k];
        if (face.evaluator) return face.evaluator->signedDistance(x);
        return closedFormDistance(face.surface, x);
    }

    // Positive outside the material.
    double outsideDistance(int k, const Point3& x) const { return faces_[k]->sense * faceDistance(k, x); }

    Vector3 sectionNormal(int k, const Point3& x) const {
        const SectionFace& face = *faces_[k];
        if (face.evaluator) return projectIntoSection(face.evaluator->normalNear(x) * face.sense);
        const std::optional<geometry::Direction3> normal = surfaceNormalNear(face.surface, x);
        if (!normal) throwBlendFailure(unsupportedEdgeCode, "A face next to the edge has no normal.");
        return projectIntoSection(normal->vector() * face.sense);
    }

    Point3 projectOntoFace(int k, const Point3& x) const {
        const SectionFace& face = *faces_[k];
        if (options_.exactProjection) {
            if (face.evaluator) return x - face.evaluator->normalNear(x) * face.evaluator->signedDistance(x);
            if (const std::optional<geometry::Direction3> n = surfaceNormalNear(face.surface, x))
                return x - n->vector() * closedFormDistance(face.surface, x);
        }
        return x - sectionNormal(k, x) * outsideDistance(k, x);
    }

    Point3 chamferPoint(int k, double s) const {
        const Point3& p = query_.edgePoint;
        const Vector3& along = inwards_[k];
        const Vector3 across = sectionNormal(k, p);
        auto pointAt = [&](double a) { return p + (along * std::cos(a) + across * std::sin(a)) * s; };
        auto g = [&](double a) { return outsideDistance(k, pointAt(a)); };
        const double limit = chamferSearchHalfAngle;
        double angle = 0.0;
        if (options_.exactProjection) {
            angle = outwardChamferAngle(g);
        } else {
            double lower = -limit;
            double upper = limit;
            if (!(g(lower) < 0 && g(upper) > 0)) throwBlendFailure(faceTooSmallCode, chamferDoesNotFit);
            for (int i = 0; i < halvingLimit && upper - lower > 1e-15; ++i) {
                const double mid = (lower + upper) / 2;
                (g(mid) < 0 ? lower : upper) = mid;
            }
            angle = (lower + upper) / 2;
        }
        return projectOntoFace(k, pointAt(angle));
    }

    template <class Distance>
    double outwardChamferAngle(const Distance& g) const {
        const double b = g(0.0);
        if (b == 0 || (options_.acceptFaceDirection && std::abs(b) <= 1e-6 * query_.tolerance)) return 0.0;
        const double step = chamferSearchHalfAngle / chamferSearchSteps;
        std::optional<std::array<double, 2>> bracket;
        for (int i = 1; i <= chamferSearchSteps && !bracket; ++i) {
            for (const double sign : {1.0, -1.0}) {
                const double a = sign * i * step;
                if (isNegative(g(a)) != isNegative(b)) {
                    bracket = std::array<double, 2>{sign * (i - 1) * step, a};
                    break;
                }
            }
        }
        if (!bracket) throwBlendFailure(faceTooSmallCode, chamferDoesNotFit);
        double negativeEnd = (*bracket)[0];
        double otherEnd = (*bracket)[1];
        if (g(negativeEnd) > 0) std::swap(negativeEnd, otherEnd);
        double mid = (negativeEnd + otherEnd) / 2;
        for (int i = 0; i < halvingLimit; ++i) {
            mid = (negativeEnd + otherEnd) / 2;
            if (mid == negativeEnd || mid == otherEnd) break;
            (g(mid) < 0 ? negativeEnd : otherEnd) = mid;
        }
        return mid;
    }

    BlendSection distanceAngleChamfer() const {
        const int d = query_.chamferFace == 1 ? 1 : 0;
        const int o = 1 - d;
        const Point3& p = query_.edgePoint;
        const Point3 x0 = chamferPoint(d, query_.size);
        const Vector3 dir = chamferLineDirection(p, x0, inwards_[o], *query_.chamferAngle);
        auto f = [&](double lambda) { return outsideDistance(o, x0 + dir * lambda); };
        double previous = query_.tolerance;
        bool previousNegative = isNegative(f(previous));
        for (int i = 1; i <= marchSamples; ++i) {
            const double lambda = i * query_.size / 32 + query_.tolerance;
            const bool negative = isNegative(f(lambda));
            if (negative != previousNegative) {
                double low = previous;
                double high = lambda;
                for (int h = 0; h < halvingLimit && high - low > scale_ * 1e-15; ++h) {
                    const double mid = (low + high) / 2;
                    (isNegative(f(mid)) == previousNegative ? low : high) = mid;
                }
                const Point3 z = projectOntoFace(o, x0 + dir * ((low + high) / 2));
                if (geometry::dot(z - p, inwards_[o]) > 0) return distanceAngleSection(query_, x0, z);
            }
            previous = lambda;
            previousNegative = negative;
        }
        throwBlendFailure(faceTooSmallCode,
                          "At this angle the chamfer does not reach the other face; reduce the angle.");
    }

    BlendSection fillet(Point3 x) const {
        const double s = query_.convex ? -query_.size : query_.size;
        const Vector3 ea = inwards_[0];
        const Vector3 eb = blendDirection(geometry::cross(tangent_, ea));
        const double stepTolerance = scale_ * 1e-13;
        bool converged = false;
        for (int iteration = 0; iteration < filletIterationLimit && !converged; ++iteration) {
            const double f = outsideDistance(0, x) - s;
            const double e = outsideDistance(1, x) - s;
            const Vector3 n0 = sectionNormal(0, x);
            const Vector3 n1 = sectionNormal(1, x);
            const std::optional<Vector3> delta = planeNewtonStep(n0, f, n1, e, ea, eb, 1e-14);
            if (!delta) throwBlendFailure(unsupportedEdgeCode, "The faces meet tangentially; the edge is smooth.");
            x = x + *delta;
            converged = delta->length() <= stepTolerance ||
                        (options_.relaxedConvergence && iteration >= 9 && std::abs(f) <= 1e-6 * query_.tolerance &&
                         std::abs(e) <= 1e-6 * query_.tolerance);
        }
        if (!converged) throwBlendFailure(faceTooSmallCode, radiusDoesNotFit);
        const double limit = (options_.relaxedConvergence ? 0.1 : 0.001) * query_.tolerance;
        for (int k = 0; k < 2; ++k)
            if (std::abs(outsideDistance(k, x) - s) > limit) throwBlendFailure(faceTooSmallCode, radiusDoesNotFit);
        BlendSection section{x, x, x};
        for (int k = 0; k < 2; ++k) {
            const Point3 contact = projectOntoFace(k, x);
            if (std::abs((contact - x).length() - query_.size) > limit)
                throwBlendFailure(radiusExceedsCurvatureCode,
                                  "The radius is not smaller than the curvature radius of a curved face.");
            (k == 0 ? section.contact0 : section.contact1) = contact;
        }
        return section;
    }

    const SectionQuery& query_;
    std::array<const SectionFace*, 2> faces_;
    const NumericSectionOptions& options_;
    Vector3 tangent_;
    std::array<Vector3, 2> inwards_;
    double scale_;
};

}  // namespace

BlendSection numericSection(const SectionQuery& query, const SectionFace& face0, const SectionFace& face1,
                            const BlendSection& start, const NumericSectionOptions& options) {
    return NumericSectionSolver(query, face0, face1, options).solve(start);
}

}  // namespace morvi::topology::edge_blend_detail
