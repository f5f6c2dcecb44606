#include "topology/blends/analytic_section.h"

#include <array>
#include <cmath>

#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr const char* chamferMissesMessage =
    "At this angle the chamfer does not reach the other face; reduce the angle.";

// v with its component along the unit t removed, made unit.
Vector3 inSectionPlane(const Vector3& v, const Vector3& t) { return blendDirection(v - t * geometry::dot(v, t)); }

struct SectionFrame {
    Vector3 tangent;
    std::array<Vector3, 2> normals;
    std::array<Vector3, 2> inwards;
};

SectionFrame frameOf(const SectionQuery& query, const AnalyticSectionFace& face0, const AnalyticSectionFace& face1) {
    const Vector3 t = blendDirection(query.edgeTangent);
    return {t,
            {inSectionPlane(face0.normal, t), inSectionPlane(face1.normal, t)},
            {inSectionPlane(face0.inward, t), inSectionPlane(face1.inward, t)}};
}

Point3 chamferPointIn(const SectionQuery& query, const SectionFrame& frame, const AnalyticSectionFace& face,
                      const Vector3& inward, double s) {
    const Point3& p = query.edgePoint;
    if (!face.circular) return p + inward * s;
    if (s >= 2 * face.radius)
        throwBlendFailure(faceTooSmallCode, "The chamfer distance exceeds the diameter of a curved face.");
    const Point3 a = axisPointInSection(face, p, frame.tangent);
    const double d = (a - p).length();
    const double e = s * s / (2 * d);
    const double f = std::sqrt(std::max(s * s - e * e, 0.0));
    const Vector3 u = blendDirection(a - p);
    const Vector3 v = blendDirection(geometry::cross(frame.tangent, u));
    const Point3 x1 = p + u * e + v * f;
    const Point3 x2 = p + u * e - v * f;
    return geometry::dot(inward, x1 - p) >= geometry::dot(inward, x2 - p) ? x1 : x2;
}

// Where the chamfer line from x0 along dir first meets face o beyond the
// tolerance on the face's side of the edge.
std::optional<Point3> chamferLineEnd(const SectionQuery& query, const SectionFrame& frame,
                                     const AnalyticSectionFace& other, const Vector3& otherInward, const Point3& x0,
                                     const Vector3& dir) {
    const Point3& p = query.edgePoint;
    if (other.circular) {
        const Point3 a = axisPointInSection(other, p, frame.tangent);
        const Vector3 w = x0 - a;
        const double b = geometry::dot(dir, w);
        const double disc = b * b - (geometry::dot(w, w) - other.radius * other.radius);
        if (disc < 0) return std::nullopt;
        for (const double lambda : {-b - std::sqrt(disc), std::sqrt(disc) - b}) {
            const Point3 q = x0 + dir * lambda;
            if (lambda > query.tolerance && geometry::dot(q - p, otherInward) > 0) return q;
        }
        return std::nullopt;
    }
    const double s = geometry::dot(frame.tangent, geometry::cross(dir, otherInward));
    if (std::abs(s) <= 1e-12) return std::nullopt;
    const double along = geometry::dot(frame.tangent, geometry::cross(p - x0, otherInward)) / s;
    const double fromEdge = geometry::dot(frame.tangent, geometry::cross(p - x0, dir)) / s;
    if (!(along > query.tolerance && fromEdge > query.tolerance)) return std::nullopt;
    return x0 + dir * along;
}

BlendSection distanceAngleChamfer(const SectionQuery& query, const SectionFrame& frame,
                                  const std::array<const AnalyticSectionFace*, 2>& faces) {
    const int d = query.chamferFace == 1 ? 1 : 0;
    const int o = 1 - d;
    const Point3 x0 = chamferPointIn(query, frame, *faces[d], frame.inwards[d], query.size);
    const Vector3 dir = chamferLineDirection(query.edgePoint, x0, frame.inwards[o], *query.chamferAngle);
    const std::optional<Point3> end = chamferLineEnd(query, frame, *faces[o], frame.inwards[o], x0, dir);
    if (!end) throwBlendFailure(faceTooSmallCode, chamferMissesMessage);
    return distanceAngleSection(query, x0, *end);
}

BlendSection planeFillet(const SectionQuery& query, const SectionFrame& frame, double s) {
    const double g = geometry::dot(frame.normals[0], frame.normals[1]);
    if (!(1 - g * g > 1e-14))
        throwBlendFailure(unsupportedEdgeCode, "The faces meet tangentially; the edge is smooth.");
    const double k = s * (1 - g) / (1 - g * g);
    const Point3 centre = query.edgePoint + (frame.normals[0] + frame.normals[1]) * k;
    return {centre, centre - frame.normals[0] * s, centre - frame.normals[1] * s};
}

BlendSection planeCylinderFillet(const SectionQuery& query, const SectionFrame& frame,
                                 const AnalyticSectionFace& cylinder, int c, double s) {
    const int p = 1 - c;
    const Point3 a = axisPointInSection(cylinder, query.edgePoint, frame.tangent);
    const double centreRadius = cylinder.radius + cylinder.sense * s;
    if (!(query.tolerance < centreRadius))
        throwBlendFailure(radiusExceedsCurvatureCode, "The radius is not smaller than the radius of the curved face.");
    const Vector3& planeNormal = frame.normals[p];
    const Point3 q = query.edgePoint + planeNormal * s;
    const Vector3 e = blendDirection(geometry::cross(frame.tangent, planeNormal));
    const double h = geometry::dot(q - a, e);
    const double disc = h * h - (geometry::dot(q - a, q - a) - centreRadius * centreRadius);
    if (disc < 0) throwBlendFailure(faceTooSmallCode, "The radius does not fit between the faces.");
    const Point3 x1 = q + e * (std::sqrt(disc) - h);
    const Point3 x2 = q - e * (h + std::sqrt(disc));
    const Point3 centre = (x1 - query.edgePoint).length() <= (x2 - query.edgePoint).length() ? x1 : x2;
    const Point3 onPlane = centre - planeNormal * s;
    const Point3 onCylinder = a + blendDirection(centre - a) * cylinder.radius;
    return c == 0 ? BlendSection{centre, onCylinder, onPlane} : BlendSection{centre, onPlane, onCylinder};
}

}  // namespace

Point3 axisPointInSection(const AnalyticSectionFace& face, const Point3& p, const Vector3& t) {
    return face.axisPoint - t * geometry::dot(face.axisPoint - p, t);
}

Point3 analyticChamferPoint(const SectionQuery& query, const AnalyticSectionFace& face, double s) {
    const Vector3 t = blendDirection(query.edgeTangent);
    SectionFrame frame{t, {face.normal, face.normal}, {inSectionPlane(face.inward, t), inSectionPlane(face.inward, t)}};
    return chamferPointIn(query, frame, face, frame.inwards[0], s);
}

BlendSection analyticSection(const SectionQuery& query, const AnalyticSectionFace& face0,
                             const AnalyticSectionFace& face1) {
    const SectionFrame frame = frameOf(query, face0, face1);
    const std::array<const AnalyticSectionFace*, 2> faces{&face0, &face1};
    if (!query.round) {
        if (query.chamferAngle) return distanceAngleChamfer(query, frame, faces);
        return {query.edgePoint, chamferPointIn(query, frame, face0, frame.inwards[0], query.size),
                chamferPointIn(query, frame, face1, frame.inwards[1], query.size)};
    }
    const double s = query.convex ? -query.size : query.size;
    if (face0.circular && face1.circular)
        throwBlendFailure(unsupportedEdgeCode, "Edges between two cylinders are not supported.");
    if (face0.circular) return planeCylinderFillet(query, frame, face0, 0, s);
    if (face1.circular) return planeCylinderFillet(query, frame, face1, 1, s);
    return planeFillet(query, frame, s);
}

}  // namespace morvi::topology::edge_blend_detail
