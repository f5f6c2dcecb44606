#include "document/measurement/distance_measurement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "document/measurement/measurement_session.h"
#include "document/measurement/sketch_part_geometry.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {


bool bodyTriangles(const MeasuredBody& v, std::optional<topology::FaceId> face, std::vector<Simplex>& out) {
    for (const MeasuredTriangle& t : v.triangles) {
        if (face && t.face != *face) continue;
        out.push_back(triangleSimplex(t.a, t.b, t.c));
    }
    return !out.empty();
}

}  // namespace

const char* centreDistanceKindName(CentreDistanceKind kind) noexcept {
    switch (kind) {
        case CentreDistanceKind::centres: return "centres";
        case CentreDistanceKind::centreToAxis: return "centre_to_axis";
        case CentreDistanceKind::parallelAxes: return "parallel_axes";
        case CentreDistanceKind::skewAxesClosestApproach: return "skew_axes_closest_approach";
    }
    return "centres";
}

const char* normalDistanceKindName(NormalDistanceKind kind) noexcept {
    switch (kind) {
        case NormalDistanceKind::pointToPlane: return "point_to_plane";
        case NormalDistanceKind::parallelLineToPlane: return "parallel_line_to_plane";
        case NormalDistanceKind::parallelPlanes: return "parallel_planes";
        case NormalDistanceKind::pointToLine: return "point_to_line";
        case NormalDistanceKind::parallelLines: return "parallel_lines";
    }
    return "point_to_plane";
}

const char* angleKindName(AngleKind kind) noexcept {
    switch (kind) {
        case AngleKind::lines: return "lines";
        case AngleKind::linePlane: return "line_plane";
        case AngleKind::planes: return "planes";
    }
    return "lines";
}

Simplex axisSpan(const MeasuredLine& line, const std::vector<geometry::Point3>& points) {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const geometry::Point3& q : points) {
        const double s = geometry::dot(line.direction, q - line.point);
        low = std::min(low, s);
        high = std::max(high, s);
    }
    if (points.empty()) low = high = 0.0;
    const geometry::Point3 first = line.point + line.direction * low;
    if (high > low) return segmentSimplex(first, line.point + line.direction * high);
    return pointSimplex(first);
}

PointPairDistance closestPointsOfLines(const MeasuredLine& first, const MeasuredLine& second) {
    const geometry::Vector3 w = first.point - second.point;
    const double t = geometry::dot(first.direction, second.direction);
    const double u = 1.0 - t * t;
    const double v = geometry::dot(second.direction, w);
    (void)geometry::checkedValue(u);
    (void)geometry::checkedValue(v);
    if (u <= 1e-18) {
        const geometry::Point3 q2 = second.point + second.direction * v;
        return {(q2 - first.point).length(), first.point, q2};
    }
    const double e = geometry::dot(first.direction, w);
    const double s1 = (v * t - e) / u;
    const double s2 = (v - e * t) / u;
    (void)geometry::checkedValue(s1);
    (void)geometry::checkedValue(s2);
    const geometry::Point3 q1 = first.point + first.direction * s1;
    const geometry::Point3 q2 = second.point + second.direction * s2;
    return {(q2 - q1).length(), q1, q2};
}

double distanceToLine(const geometry::Point3& q, const MeasuredLine& line) {
    const geometry::Vector3 w = q - line.point;
    return (w - line.direction * geometry::dot(line.direction, w)).length();
}

MeasurementResult<EntityGeometry> MeasurementSession::entityGeometry(const EntityReference& reference) {
    using Result = MeasurementResult<EntityGeometry>;
    EntityGeometry g;
    if (reference.kind == EntityKind::origin) {
        if (auto origin = coordinateSystemOrigin(*model, reference.coordinateSystem))
            g.simplices.push_back(pointSimplex(*origin));
    } else if (reference.kind == EntityKind::sketch) {
        const MeasurementResult<SketchPartGeometry> part = sketchPartGeometry(*model, reference);
        if (!part.ok()) return Result::failureOf(part);
        g.simplices = sketchPartSimplices(*part.value, g.tolerance);
    } else if (reference.kind == EntityKind::body || reference.kind == EntityKind::face ||
               reference.kind == EntityKind::edge || reference.kind == EntityKind::vertex) {
        const MeasurementResult<const MeasuredBody*> measured = measuredBody(reference.body);
        if (!measured.ok()) return Result::failureOf(measured);
        const MeasuredBody& v = **measured.value;
        const topology::Brep& brep = *v.brep;
        if (reference.kind == EntityKind::body) {
            bodyTriangles(v, std::nullopt, g.simplices);
            g.tolerance = v.exact ? 0.0 : v.chordTolerance;
        } else if (reference.kind == EntityKind::face) {
            for (const auto& entry : v.record.faces) {
                if (entry.documentFace != reference.face) continue;
                bodyTriangles(v, entry.brepFace, g.simplices);
                g.tolerance = v.exactFaces.contains(entry.brepFace) ? 0.0 : v.chordTolerance;
                break;
            }
        } else if (reference.kind == EntityKind::edge) {
            for (const auto& entry : v.record.edges) {
                if (entry.documentEdge != reference.edge) continue;
                if (const auto segments = v.edgePolylines.find(entry.brepEdge); segments != v.edgePolylines.end()) {
                    for (const EdgeSegment& s : segments->second) g.simplices.push_back(segmentSimplex(s.start, s.end));
                }
                const topology::Edge* edge = brep.findEdge(entry.brepEdge);
                const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
                g.tolerance = curve != nullptr && isStraightCurve(*curve) ? 0.0 : v.chordTolerance;
                break;
            }
        } else {
            for (const auto& entry : v.record.vertices) {
                if (entry.documentVertex != reference.vertex) continue;
                if (const topology::Vertex* vertex = brep.findVertex(entry.brepVertex))
                    g.simplices.push_back(pointSimplex(v.placement.applyToPoint(vertex->position)));
                break;
            }
        }
    }
    if (g.simplices.empty()) return Result::failure("measurement_unsupported", measure_text::unsupportedGeometry);
    for (const Simplex& s : g.simplices) g.points.insert(g.points.end(), s.corners, s.corners + s.count);
    return Result::success(std::move(g));
}

std::optional<CentreFeature> centreFeature(MeasurementSession& session, const EntityReference& entity) {
    if (entity.kind == EntityKind::body) return std::nullopt;
    const MeasurementResult<EntityMeasurement> m = session.measureEntity(entity);
    if (!m.ok()) return std::nullopt;
    if (m.value->position) return CentreFeature{*m.value->position, {0, 0, 0}, false};
    if (m.value->centre) return CentreFeature{*m.value->centre, {0, 0, 0}, false};
    if (m.value->axis) return CentreFeature{m.value->axis->point, m.value->axis->direction, true};
    return std::nullopt;
}

std::optional<DirectionFeature> directionFeature(MeasurementSession& session, const EntityReference& entity) {
    if (entity.kind != EntityKind::face && entity.kind != EntityKind::edge && entity.kind != EntityKind::axis &&
        entity.kind != EntityKind::sketch)
        return std::nullopt;
    const MeasurementResult<EntityMeasurement> m = session.measureEntity(entity);
    if (!m.ok()) return std::nullopt;
    if (m.value->outwardNormal) return DirectionFeature{*m.value->outwardNormal, true, true};
    if (m.value->line) return DirectionFeature{m.value->line->direction, false, false};
    if (m.value->axis) {
        // A circle's axis stands for the normal of its plane.
        const bool plane = entity.kind == EntityKind::edge || entity.kind == EntityKind::sketch;
        return DirectionFeature{m.value->axis->direction, plane, false};
    }
    return std::nullopt;
}

std::optional<NormalFeature> normalFeature(MeasurementSession& session, const EntityReference& entity) {
    if (entity.kind == EntityKind::body) return std::nullopt;
    const MeasurementResult<EntityMeasurement> m = session.measureEntity(entity);
    if (!m.ok()) return std::nullopt;
    const EntityMeasurement& e = *m.value;
    if (e.outwardNormal && e.planePoint) return NormalFeature{2, *e.planePoint, *e.outwardNormal, false};
    if (e.line) return NormalFeature{1, e.line->point, e.line->direction, true};
    if (e.axis) {
        if ((entity.kind == EntityKind::edge || entity.kind == EntityKind::sketch) && e.centre)
            return NormalFeature{2, *e.centre, e.axis->direction, false};
        return NormalFeature{1, e.axis->point, e.axis->direction, false};
    }
    if (e.position) return NormalFeature{0, *e.position, {0, 0, 0}, false};
    if (e.centre) return NormalFeature{0, *e.centre, {0, 0, 0}, false};
    return std::nullopt;
}

MeasurementResult<DistanceMeasurement> MeasurementSession::measureBetween(const EntityReference& a,
                                                                          const EntityReference& b) {
    using Result = MeasurementResult<DistanceMeasurement>;
    if (a == b) return Result::failure("measurement_same_entity", measure_text::sameEntity);
    for (const EntityReference* r : {&a, &b}) {
        if (contains(*r)) continue;
        if (r->kind == EntityKind::sketch) return Result::failureOf(sketchPartGeometry(*model, *r));
        return Result::failure("entity_not_found", measure_text::entityNotFound);
    }
    DistanceMeasurement d;
    const bool axisA = a.kind == EntityKind::axis;
    const bool axisB = b.kind == EntityKind::axis;
    if (!axisA && !axisB) {
        const MeasurementResult<EntityGeometry> ga = entityGeometry(a);
        if (!ga.ok()) return Result::failureOf(ga);
        const MeasurementResult<EntityGeometry> gb = entityGeometry(b);
        if (!gb.ok()) return Result::failureOf(gb);
        const PointPairDistance nearest = nearestPoints(ga.value->simplices, gb.value->simplices);
        const PointPairDistance farthest = farthestPoints(ga.value->points, gb.value->points);
        d.minimum = nearest.distance, d.minimumOnA = nearest.first, d.minimumOnB = nearest.second;
        d.maximum = farthest.distance, d.maximumOnA = farthest.first, d.maximumOnB = farthest.second;
        d.bound = ga.value->tolerance + gb.value->tolerance;
    } else {
        d.maximumUnbounded = true;
        const std::optional<MeasuredLine> lineA = axisA ? axisLine(*model, a.axis) : std::nullopt;
        const std::optional<MeasuredLine> lineB = axisB ? axisLine(*model, b.axis) : std::nullopt;
        PointPairDistance nearest;
        if (axisA && axisB) {
            nearest = closestPointsOfLines(*lineA, *lineB);
        } else {
            const MeasurementResult<EntityGeometry> other = entityGeometry(axisA ? b : a);
            if (!other.ok()) return Result::failureOf(other);
            const std::vector<Simplex> span{axisSpan(axisA ? *lineA : *lineB, other.value->points)};
            nearest = axisA ? nearestPoints(span, other.value->simplices) : nearestPoints(other.value->simplices, span);
            d.bound = other.value->tolerance;
        }
        d.minimum = nearest.distance, d.minimumOnA = nearest.first, d.minimumOnB = nearest.second;
    }

    const std::optional<CentreFeature> ca = centreFeature(*this, a);
    const std::optional<CentreFeature> cb = centreFeature(*this, b);
    if (ca && cb) {
        if (!ca->isAxis && !cb->isAxis) {
            d.centreDistance = (cb->point - ca->point).length();
            d.centreDistanceKind = CentreDistanceKind::centres;
        } else if (ca->isAxis != cb->isAxis) {
            const CentreFeature& point = ca->isAxis ? *cb : *ca;
            const CentreFeature& axis = ca->isAxis ? *ca : *cb;
            d.centreDistance = distanceToLine(point.point, {axis.point, axis.direction});
            d.centreDistanceKind = CentreDistanceKind::centreToAxis;
        } else {
            const geometry::Vector3 c = geometry::cross(ca->direction, cb->direction);
            if (c.length() <= 1e-9) {
                d.centreDistance = distanceToLine(cb->point, {ca->point, ca->direction});
                d.centreDistanceKind = CentreDistanceKind::parallelAxes;
            } else {
                d.centreDistance = std::abs(geometry::dot(c, cb->point - ca->point)) / c.length();
                d.centreDistanceKind = CentreDistanceKind::skewAxesClosestApproach;
            }
        }
    }

    const std::optional<DirectionFeature> da = directionFeature(*this, a);
    const std::optional<DirectionFeature> db = directionFeature(*this, b);
    if (da && db) {
        const double k = 180.0 / std::acos(-1.0);
        const double dot = geometry::dot(da->direction, db->direction);
        const double x = std::min(std::max(std::abs(dot), 0.0), 1.0);
        if (da->isPlane == db->isPlane) {
            d.angle = std::acos(x) * k;
            d.angleKind = da->isPlane ? AngleKind::planes : AngleKind::lines;
            if (da->isOutward && db->isOutward) d.normalAngle = std::acos(std::min(std::max(dot, -1.0), 1.0)) * k;
        } else {
            d.angle = std::asin(x) * k;
            d.angleKind = AngleKind::linePlane;
        }
    }

    const std::optional<NormalFeature> na = normalFeature(*this, a);
    const std::optional<NormalFeature> nb = normalFeature(*this, b);
    if (na && nb) {
        const bool aLeads = na->form >= nb->form;
        const NormalFeature& p = aLeads ? *na : *nb;
        const NormalFeature& q = aLeads ? *nb : *na;
        const double distance = std::abs(geometry::dot(p.direction, q.point - p.point));
        if (p.form == 2) {
            if (q.form == 0) {
                d.normalDistance = distance, d.normalDistanceKind = NormalDistanceKind::pointToPlane;
            } else if (q.form == 1 && std::abs(geometry::dot(p.direction, q.direction)) <= 1e-9) {
                d.normalDistance = distance, d.normalDistanceKind = NormalDistanceKind::parallelLineToPlane;
            } else if (q.form == 2 && geometry::cross(p.direction, q.direction).length() <= 1e-9) {
                d.normalDistance = distance, d.normalDistanceKind = NormalDistanceKind::parallelPlanes;
            }
        } else if (p.form == 1 && !d.centreDistance && (p.isSegment || q.isSegment)) {
            const MeasuredLine line{p.point, p.direction};
            if (q.form == 0) {
                d.normalDistance = distanceToLine(q.point, line);
                d.normalDistanceKind = NormalDistanceKind::pointToLine;
            } else if (q.form == 1 && geometry::cross(p.direction, q.direction).length() <= 1e-9) {
                d.normalDistance = distanceToLine(q.point, line);
                d.normalDistanceKind = NormalDistanceKind::parallelLines;
            }
        }
    }
    return Result::success(std::move(d));
}

}  // namespace morvi::measurement
