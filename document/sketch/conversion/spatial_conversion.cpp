#include "document/sketch/conversion/spatial_conversion.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/records/world_frame.h"
#include "document/sketch/conversion/edge_projection.h"
#include "document/sketch/conversion/require_condition.h"
#include "document/sketch/conversion/sketch_conversion.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

// An edge's curve as the conversion reads it: its basis kind, the trim
// interval for the domain, points through the edge's transform.
struct PlacedEdge {
    const EdgeSource& source;
    double t0;
    double t1;

    [[nodiscard]] double span() const { return t1 - t0; }
    [[nodiscard]] Point3 at(double t) const { return source.toSketch.applyToPoint(source.curve->evaluate(t).point); }
};

// A circle or ellipse in its own mapped plane: centre at the origin, the
// mapped ends of the two semi-axes, the local start and mid points.
struct ConicInPlane {
    geometry::AxisPlacement3 frame;
    double alongX;
    double alongY;
    Point3 start;
    Point3 mid;
};

ConicInPlane conicInPlane(const PlacedEdge& edge, const geometry::AxisPlacement3& curvePlacement, double a, double b,
                          double tolerance) {
    const double w = edge.span();
    requireCondition(w > 0.0 && w <= geometry::twoPi + 1e-12, kUnsupportedConversionCurve);
    const geometry::AxisPlacement3 frame = transformedPlacement(edge.source.toSketch, curvePlacement);
    const geometry::Transform3 toLocal = frame.toTransform().inverse();
    const Point3 start = toLocal.applyToPoint(edge.at(edge.t0));
    const Point3 mid = toLocal.applyToPoint(edge.at(edge.t0 + w / 2.0));
    requireCondition(std::fabs(start.z()) <= tolerance && std::fabs(mid.z()) <= tolerance, kUnsupportedConversionCurve);
    const Point3& o = curvePlacement.origin();
    const double alongX =
        (edge.source.toSketch.applyToPoint(o + curvePlacement.xDirection().vector() * a) - frame.origin()).length();
    const double alongY =
        (edge.source.toSketch.applyToPoint(o + curvePlacement.yDirection().vector() * b) - frame.origin()).length();
    return {frame, alongX, alongY, start, mid};
}

SpatialEntityCurve circleEdge(const PlacedEdge& edge, const geometry::CircularCurve& circle, double tolerance) {
    const ConicInPlane conic = conicInPlane(edge, circle.placement(), circle.radius(), circle.radius(), tolerance);
    requireCondition(std::fabs(conic.alongX - conic.alongY) <= tolerance, kUnsupportedConversionCurve);
    const geometry::ParameterPoint2 centre(0.0, 0.0);
    if (std::fabs(edge.span() - geometry::twoPi) < 1e-9)
        return {SketchCircleEntity{{}, centre, conic.alongX, false}, conic.frame, {}, {}};
    const double start = std::atan2(conic.start.y(), conic.start.x());
    const double sweep = signedSweep(edge.span(), start, std::atan2(conic.mid.y(), conic.mid.x()));
    return {SketchArcEntity{{}, centre, conic.alongX, start, sweep, false}, conic.frame, {}, {}};
}

SpatialEntityCurve ellipseEdge(const PlacedEdge& edge, const geometry::EllipticalCurve& ellipse, double tolerance) {
    const ConicInPlane conic =
        conicInPlane(edge, ellipse.placement(), ellipse.semiAxisX(), ellipse.semiAxisY(), tolerance);
    const bool xMajor = conic.alongX >= conic.alongY;
    const geometry::ParameterVector2 m =
        xMajor ? geometry::ParameterVector2{1.0, 0.0} : geometry::ParameterVector2{0.0, 1.0};
    const double major = std::max(conic.alongX, conic.alongY);
    const double minor = std::min(conic.alongX, conic.alongY);
    SketchEllipseEntity entity{{}, {0.0, 0.0}, m, major, minor, false, 0.0, geometry::twoPi};
    if (!(std::fabs(edge.span() - geometry::twoPi) < 1e-9)) {
        const auto angleOf = [&](const Point3& p) {
            return std::atan2((p.x() * -m.v + p.y() * m.u) / minor, (p.x() * m.u + p.y() * m.v) / major);
        };
        entity.startParameter = angleOf(conic.start);
        entity.endParameter =
            entity.startParameter + signedSweep(edge.span(), entity.startParameter, angleOf(conic.mid));
    }
    return {entity, conic.frame, {}, {}};
}

SpatialEntityCurve splineEdge(const PlacedEdge& edge, const geometry::BSplineCurve& curve, double tolerance) {
    requireCondition(!curve.closed() && !curve.periodic(), kUnsupportedConversionCurve);
    std::vector<Point3> mapped;
    for (const Point3& control : curve.controlPoints()) mapped.push_back(edge.source.toSketch.applyToPoint(control));
    const geometry::AxisPlacement3 plane = bestFitPlane(mapped);
    const geometry::Transform3 toLocal = plane.toTransform().inverse();
    std::vector<geometry::ParameterPoint2> controls;
    std::vector<double> heights;
    for (const Point3& point : mapped) {
        const Point3 local = toLocal.applyToPoint(point);
        controls.emplace_back(local.x(), local.y());
        heights.push_back(local.z());
    }
    return {splineEntityFromControls(curve, controls, edge.t0, edge.t1, tolerance), plane, heights, {}};
}

SpatialEntityCurve edgeCurve(const EdgeSource& source, double tolerance) {
    const geometry::ParameterDomain domain = source.curve->domain();
    const PlacedEdge edge{source, domain.lower, domain.upper};
    // A trimmed curve is converted as its basis over its trim interval.
    const auto convert = [&](const auto& basis) -> SpatialEntityCurve {
        using Kind = std::decay_t<decltype(basis)>;
        if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
            return constructSpatialPrimitive(SketchPrimitiveKind::line, {edge.at(edge.t0), edge.at(edge.t1)},
                                             worldFrame(), 0, false, tolerance)
                .front();
        } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
            return circleEdge(edge, basis, tolerance);
        } else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) {
            return ellipseEdge(edge, basis, tolerance);
        } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
            return splineEdge(edge, basis, tolerance);
        } else {
            return splineEdge(edge, uniformWeightSpline(basis), tolerance);
        }
    };
    return std::visit(
        [&](const auto& curve) -> SpatialEntityCurve {
            if constexpr (std::is_same_v<std::decay_t<decltype(curve)>, geometry::TrimmedCurve>) {
                return std::visit(convert, curve.basis());
            } else {
                return convert(curve);
            }
        },
        source.curve->value());
}

// A 3-D sketch's own entity keeps its shape; its placement and a line's ends
// are carried from the source sketch's frame into the target's.
SpatialEntityCurve sketchEntityCurve(const SketchFeature& source, const SketchEntity& entity,
                                     const geometry::Transform3& sourceToSketch) {
    SpatialEntityCurve curve = conversionSourceEntity(source, entity);
    std::visit([](auto& alternative) { alternative.id = {}; }, curve.entity);
    curve.frame = transformedPlacement(sourceToSketch, curve.frame);
    for (Point3& end : curve.lineEnds) end = sourceToSketch.applyToPoint(end);
    return curve;
}

}  // namespace

std::vector<SpatialEntityCurve> convertToSpatialSketchGeometry(const DocumentState& state, const SketchFeature& sketch,
                                                               const SketchGeometryOperation& operation,
                                                               double tolerance) {
    requireCondition(operation.entities.empty(), "context_conversion_requires_2d_sketch");
    requireCondition(operation.sourceSketch.has_value() != !operation.documentEdges.empty(),
                     "conversion_requires_one_source_kind");
    const geometry::Transform3 toSketch = sketch.frame.toTransform().inverse();
    std::vector<SpatialEntityCurve> result;
    if (operation.sourceSketch) {
        const SketchFeature& source = *resolveSourceSketch(state, sketch, operation).as<SketchFeature>();
        const geometry::Transform3 sourceToSketch = toSketch * source.frame.toTransform();
        std::vector<SketchEntityId> met;
        for (const SketchEntityId& id : operation.targets) {
            requireCondition(std::find(met.begin(), met.end(), id) == met.end(), "duplicate_conversion_source");
            met.push_back(id);
            const SketchEntity* entity = source.findEntity(id);
            requireCondition(entity != nullptr, "conversion_source_not_found");
            result.push_back(sketchEntityCurve(source, *entity, sourceToSketch));
        }
    } else {
        std::vector<EdgeId> met;
        for (const EdgeId& edge : operation.documentEdges) {
            requireCondition(std::find(met.begin(), met.end(), edge) == met.end(), "duplicate_conversion_source");
            met.push_back(edge);
            result.push_back(edgeCurve(findConversionEdge(state, edge, toSketch), tolerance));
        }
    }
    for (SpatialEntityCurve& curve : result) {
        if (operation.construction) setConstruction(curve.entity, *operation.construction);
        curve.validate(tolerance);
    }
    return result;
}

std::vector<SpatialEntityCurve> convertContextToSketchGeometry(const DocumentState& state, const SketchFeature& sketch,
                                                               const SketchGeometryOperation& operation,
                                                               double tolerance) {
    return convertToSpatialSketchGeometry(state, sketch, operation, tolerance);
}

geometry::AxisPlacement3 transformedPlacement(const geometry::Transform3& transform,
                                              const geometry::AxisPlacement3& placement) {
    const Vector3 x = transform.applyToVector(placement.xDirection().vector());
    const Vector3 y = transform.applyToVector(placement.yDirection().vector());
    return geometry::AxisPlacement3(transform.applyToPoint(placement.origin()),
                                    geometry::Direction3(geometry::cross(x, y)), geometry::Direction3(x));
}

JacobiEigen3 jacobiEigen3(const SymmetricMatrix3& matrix) {
    JacobiEigen3 result{matrix, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    SymmetricMatrix3& a = result.diagonal;
    SymmetricMatrix3& v = result.vectors;
    for (int sweep = 0; sweep < 64; ++sweep) {
        const double off = 2.0 * (a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2]);
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-32 * std::max(diagonal, 1e-300)) break;
        for (const auto& [p, q] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
            const double apq = a[p][q];
            if (std::fabs(apq) < 1e-300) continue;
            const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
            const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            // Rotate rows and columns p and q: A' = J^T A J with J the Givens
            // rotation (c, s) in the (p, q) plane.
            for (int k = 0; k < 3; ++k) {
                const double akp = a[k][p];
                const double akq = a[k][q];
                a[k][p] = c * akp - s * akq;
                a[k][q] = s * akp + c * akq;
            }
            for (int k = 0; k < 3; ++k) {
                const double apk = a[p][k];
                const double aqk = a[q][k];
                a[p][k] = c * apk - s * aqk;
                a[q][k] = s * apk + c * aqk;
            }
            a[p][q] = 0.0;
            a[q][p] = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double vkp = v[k][p];
                const double vkq = v[k][q];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
    }
    return result;
}

geometry::AxisPlacement3 bestFitPlane(const std::vector<Point3>& points) {
    if (points.empty()) throw std::invalid_argument("Vector divisor must be finite and non-zero");
    double gx = 0.0, gy = 0.0, gz = 0.0;
    for (const Point3& p : points) {
        gx += p.x();
        gy += p.y();
        gz += p.z();
    }
    const double count = static_cast<double>(points.size());
    const Point3 centroid(gx / count, gy / count, gz / count);
    SymmetricMatrix3 covariance{};
    for (const Point3& p : points) {
        const double d[3] = {p.x() - centroid.x(), p.y() - centroid.y(), p.z() - centroid.z()};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) covariance[i][j] += d[i] * d[j];
        }
    }
    const JacobiEigen3 eigen = jacobiEigen3(covariance);
    int smallest = 0;
    int largest = 0;
    for (int i = 1; i < 3; ++i) {
        if (eigen.diagonal[i][i] < eigen.diagonal[smallest][smallest]) smallest = i;
        if (eigen.diagonal[i][i] > eigen.diagonal[largest][largest]) largest = i;
    }
    if (smallest == largest) largest = (smallest + 1) % 3;
    const auto column = [&](int i) { return Vector3(eigen.vectors[0][i], eigen.vectors[1][i], eigen.vectors[2][i]); };
    Vector3 x = column(largest);
    if (geometry::dot(x, points.back() - points.front()) < 0.0) x = -x;
    Vector3 normal = column(smallest);
    const bool flip = normal.z() != 0.0 ? normal.z() < 0.0 : (normal.y() != 0.0 ? normal.y() < 0.0 : normal.x() < 0.0);
    if (flip) normal = -normal;
    return geometry::AxisPlacement3(centroid, geometry::Direction3(normal), geometry::Direction3(x));
}

}  // namespace morvi::document
