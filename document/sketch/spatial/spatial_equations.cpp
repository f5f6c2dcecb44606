#include "document/sketch/spatial/spatial_equations.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/relation_member_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/relation_surface.h"
#include "document/sketch/spatial/spatial_dimensions.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;
using Kind = SketchConstraintKind;

// Both texts stay inside: the build only answers false.
[[noreturn]] void fail(const char* why) { throw std::invalid_argument(why); }

class SpatialEquations {
public:
    SpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals)
        : sketch_(sketch), scale_(scale), residuals_(residuals) {}

    void joinedEndpoints() {
        for (const JoinedEndpointGroup& group : sketch_.joinedEndpoints) {
            if (group.empty()) fail("spatial_point_required");
            const Point3 first = endpoint(group.front());
            for (std::size_t j = 1; j < group.size(); ++j) append((endpoint(group[j]) - first) / scale_);
        }
    }

    void relation(const SketchConstraint& r) {
        const auto& m = r.members;
        if (r.kind == Kind::fixed) {
            fixedConstraintAnchors(sketch_, r, scale_, residuals_);
            return;
        }
        if (r.snap) {
            if (r.kind != Kind::coincident || m.size() != 1) fail("spatial_snap_invalid");
            heldOn(m[0], snapPoint(*r.snap), r.parameter);
            return;
        }
        switch (r.kind) {
            case Kind::join:
            case Kind::coincident:
                coincidence(r);
                return;
            case Kind::normal:
                append(geometry::dot(line(m.at(0)).direction, line(m.at(1)).direction));
                return;
            case Kind::tangent:
                tangent(r);
                return;
            case Kind::concentric: {
                const SpatialEntityCurve a = placed(m.at(0));
                const SpatialEntityCurve b = placed(m.at(1));
                append((spatialEntityCentre(a) - spatialEntityCentre(b)) / scale_);
                append(geometry::cross(a.frame.axis().vector(), b.frame.axis().vector()));
                return;
            }
            case Kind::parallel:
                append(geometry::cross(line(m.at(0)).direction, line(m.at(1)).direction));
                return;
            case Kind::symmetric:
                symmetric(r);
                return;
            case Kind::horizontal:
            case Kind::vertical: {
                if (!r.frame) fail("spatial_frame_required");
                const Vector3 along =
                    (r.kind == Kind::horizontal ? r.frame->xDirection() : r.frame->yDirection()).vector();
                if (m.size() == 2) {
                    append(geometry::cross(position(m[0]) - position(m[1]), along) / scale_);
                } else {
                    append(geometry::cross(line(m.at(0)).direction, along));
                }
                return;
            }
            case Kind::collinear: {
                const SpatialLine first = line(m.at(0));
                const SpatialLine second = line(m.at(1));
                append(geometry::cross(first.direction, second.direction));
                append(geometry::cross(second.point - first.point, first.direction) / scale_);
                return;
            }
            case Kind::equal:
                equal(r);
                return;
            case Kind::midpoint: {
                if (m.size() != 2) fail("spatial_midpoint_arity");
                const Point3 a = pointAt(m[1], 0.0);
                const Point3 middle = a + (pointAt(m[1], 1.0) - a) * 0.5;
                append((position(m[0]) - middle) / scale_);
                return;
            }
            case Kind::onSurface:
                if (m.size() != 2 || !r.surface) fail("spatial_surface_required");
                append(r.surface->signedDistance(position(m[0])) / scale_);
                return;
            default:
                fail("spatial_relation_unsupported");
        }
    }

    void dimension(const SketchDimension& d) {
        const double value = measureSpatialDimension(sketch_, d, 1e-12).value;
        append((value - d.value) / (d.kind == "angle" ? 180.0 : scale_));
    }

    [[nodiscard]] std::size_t count() const { return residuals_.size(); }

private:
    void append(double value) { residuals_.push_back(value); }
    void append(const Vector3& v) {
        residuals_.push_back(v.x());
        residuals_.push_back(v.y());
        residuals_.push_back(v.z());
    }

    Point3 endpoint(const SketchEndpointReference& reference) const {
        const std::optional<Point3> p = spatialEndpointPosition(sketch_, reference);
        if (!p) fail("spatial_point_required");
        return *p;
    }
    Point3 position(const SketchSelectionReference& member) const {
        const std::optional<Point3> p = spatialEndpointPosition(sketch_, member);
        if (!p) fail("spatial_point_required");
        return *p;
    }
    SpatialLine line(const SketchSelectionReference& member) const {
        const std::optional<SpatialLine> l = memberLine(sketch_, member);
        if (!l) fail("spatial_line_required");
        return *l;
    }
    SpatialEntityCurve placed(const SketchSelectionReference& member) const {
        if (member.external) fail("spatial_entity_required");
        return placedSpatialEntity(sketch_, findSpatialEntity(sketch_, member.entity));
    }
    Point3 pointAt(const SketchSelectionReference& member, double t) const {
        if (member.external) fail("spatial_entity_required");
        return spatialPointAt(sketch_, member.entity, t);
    }

    // A point held on a whole curve: how far its parameter overshoots the
    // curve's range, then its offset from the curve point at the clamped
    // parameter; any other target: its offset from the target's point.
    void heldOn(const SketchSelectionReference& member, const Point3& target, double t) {
        if (!member.external && member.part == SketchReferencePart::whole) {
            const SketchParameterRange range = sketchEntityDomain(findSpatialEntity(sketch_, member.entity));
            append(std::max({0.0, range.lower() - t, t - range.upper()}));
            append((pointAt(member, std::clamp(t, range.lower(), range.upper())) - target) / scale_);
            return;
        }
        append((position(member) - target) / scale_);
    }

    Point3 snapPoint(const SketchSnapTarget& snap) const {
        const SketchEntityId target = retagged<geometry::SketchEntityIdTag>(snap.entity);
        if ((snap.kind == 1 || snap.kind == 2) && sketch_.findEntity(target) != nullptr) {
            if (snap.kind == 2) return spatialPointAt(sketch_, target, snap.value);
            SketchSelectionReference end;
            end.entity = target;
            end.part = snap.value == 0.0 ? SketchReferencePart::start : SketchReferencePart::end;
            return position(end);
        }
        return Point3(snap.x, snap.y, snap.z);
    }

    void coincidence(const SketchConstraint& r) {
        const auto& m = r.members;
        if (m.size() != 2) fail("spatial_coincidence_arity");
        const Point3 p = position(m[0]);
        if (const std::optional<Vector3> axis = coordinateAxisDirection(m[1])) {
            append((p - Point3(0, 0, 0) - *axis * r.parameter) / scale_);
        } else if (isCoordinateOrigin(m[1]) || isEntityPoint(m[1])) {
            append((p - position(m[1])) / scale_);
        } else {
            // (p - C(t)) / s is the held-on residual with the roles turned.
            if (m[1].external) fail("spatial_entity_required");
            const SketchParameterRange range = sketchEntityDomain(findSpatialEntity(sketch_, m[1].entity));
            append(std::max({0.0, range.lower() - r.parameter, r.parameter - range.upper()}));
            append((p - pointAt(m[1], std::clamp(r.parameter, range.lower(), range.upper()))) / scale_);
        }
    }

    void tangent(const SketchConstraint& r) {
        const auto& m = r.members;
        const auto isSpline = [&](const SketchSelectionReference& member) {
            const SketchEntity* e = member.external ? nullptr : sketch_.findEntity(member.entity);
            return e != nullptr && std::holds_alternative<SketchSplineEntity>(*e);
        };
        if (std::any_of(m.begin(), m.end(), isSpline)) {
            if (m.size() != 2 || m[0].external || m[1].external || sketch_.findEntity(m[0].entity) == nullptr ||
                sketch_.findEntity(m[1].entity) == nullptr)
                fail("spatial_tangent_members");
            const auto ends = sharedEndpoint(sketch_, m[0].entity, m[1].entity);
            if (!ends) fail("spatial_tangent_members");
            const std::optional<Vector3> a = spatialEndTangent(sketch_, ends->first.entity, ends->first.end == 1);
            const std::optional<Vector3> b = spatialEndTangent(sketch_, ends->second.entity, ends->second.end == 1);
            if (!a || !b || a->length() == 0.0 || b->length() == 0.0) fail("spatial_tangent_members");
            append(geometry::cross(*a, *b) / (a->length() * b->length()));
            return;
        }
        if (m.size() != 2) fail("spatial_tangent_members");
        const bool lineSecond = memberLine(sketch_, m[1]).has_value();
        const SketchSelectionReference& first = lineSecond ? m[1] : m[0];
        const SpatialEntityCurve circle = placed(lineSecond ? m[0] : m[1]);
        const Point3 c = spatialEntityCentre(circle);
        const Vector3 n = circle.frame.axis().vector();
        const double radius = spatialEntityRadius(circle);
        if (const std::optional<SpatialLine> l = memberLine(sketch_, first)) {
            append(geometry::dot(l->direction, n));
            append(geometry::dot(l->point - c, n) / scale_);
            append((geometry::cross(c - l->point, l->direction).length() - radius) / scale_);
            return;
        }
        const SpatialEntityCurve other = placed(first);
        const Point3 a = spatialEntityCentre(other);
        const double otherRadius = spatialEntityRadius(other);
        append(geometry::cross(other.frame.axis().vector(), n));
        append(geometry::dot(a - c, n) / scale_);
        const double reach = r.internal ? std::fabs(otherRadius - radius) : otherRadius + radius;
        append(((a - c).length() - reach) / scale_);
    }

    void symmetric(const SketchConstraint& r) {
        const auto& m = r.members;
        if (m.size() != 3) fail("spatial_symmetric_arity");
        const Point3 p0 = pointAt(m[2], 0.0);
        const Vector3 d = line(m[2]).direction;
        if (!r.frame) fail("spatial_frame_required");
        const Vector3 n = r.frame->axis().vector();
        append(geometry::dot(d, n));
        const auto mirror = [&](const Point3& q) {
            const Vector3 offset = q - p0;
            append(geometry::dot(offset, n) / scale_);
            return p0 + d * (2.0 * geometry::dot(offset, d)) - offset;
        };
        if (isEntityPoint(m[0])) {
            const Point3 mirrored = mirror(position(m[0]));
            append((mirrored - position(m[1])) / scale_);
            return;
        }
        if (m[0].external || m[1].external) fail("spatial_entity_required");
        const SketchParameterRange a = sketchEntityDomain(findSpatialEntity(sketch_, m[0].entity));
        const SketchParameterRange b = sketchEntityDomain(findSpatialEntity(sketch_, m[1].entity));
        for (int k = 0; k <= 7; ++k) {
            const Point3 mirrored = mirror(pointAt(m[0], a.start + (a.end - a.start) * k / 7.0));
            append((mirrored - pointAt(m[1], b.start + (b.end - b.start) * k / 7.0)) / scale_);
        }
    }

    void equal(const SketchConstraint& r) {
        const auto& m = r.members;
        if (m.size() != 2) fail("spatial_equal_arity");
        if (memberLine(sketch_, m[0]) && memberLine(sketch_, m[1]) && !isCoordinateReference(m[0]) &&
            !isCoordinateReference(m[1])) {
            const auto length = [&](const SketchSelectionReference& member) {
                return (pointAt(member, 1.0) - pointAt(member, 0.0)).length();
            };
            append((length(m[0]) - length(m[1])) / scale_);
            return;
        }
        append((spatialEntityRadius(placed(m[0])) - spatialEntityRadius(placed(m[1]))) / scale_);
    }

    const SketchFeature& sketch_;
    double scale_;
    std::vector<double>& residuals_;
};

}  // namespace

bool buildSpatialSketchEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                                 std::vector<sketch_solver::SpatialEquationGroup>* groups) {
    residuals.clear();
    SpatialEquations equations(sketch, scale, residuals);
    try {
        for (const SketchEntity& entity : sketch.entities) placedSpatialEntity(sketch, entity).validate(1e-12);
        equations.joinedEndpoints();
        for (const SketchConstraintEntry& entry : sketch.constraints) {
            const auto* relation = std::get_if<SketchConstraint>(&entry);
            if (relation == nullptr) return false;
            const std::size_t first = equations.count();
            std::exception_ptr failure;
            try {
                equations.relation(*relation);
            } catch (...) {
                failure = std::current_exception();
            }
            if (groups != nullptr)
                groups->push_back({retagged<EntityIdTag>(relation->id), std::nullopt, first, equations.count()});
            if (failure) std::rethrow_exception(failure);
        }
        for (const SketchDimension& dimension : sketch.dimensions) {
            if (dimension.driving == 0) continue;
            const std::size_t first = equations.count();
            equations.dimension(dimension);
            if (groups != nullptr) groups->push_back({std::nullopt, dimension.id, first, equations.count()});
        }
    } catch (const std::exception&) {
        return false;
    }
    return std::all_of(residuals.begin(), residuals.end(), [](double r) { return std::isfinite(r); });
}

}  // namespace morvi::document
