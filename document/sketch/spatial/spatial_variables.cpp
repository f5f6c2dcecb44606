#include "document/sketch/spatial/spatial_variables.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

void push(std::vector<double>& out, const Point3& p) {
    out.push_back(p.x());
    out.push_back(p.y());
    out.push_back(p.z());
}

// The unknowns of one placed entity, in the order they are written back.
void entityVariables(const SpatialEntityCurve& curve, std::vector<double>& out) {
    std::visit(
        [&](const auto& entity) {
            using Kind = std::decay_t<decltype(entity)>;
            if constexpr (std::is_same_v<Kind, SketchLineEntity>) {
                push(out, curve.pointAt(0.0));
                push(out, curve.pointAt(1.0));
            } else if constexpr (std::is_same_v<Kind, SketchPointEntity>) {
                push(out, curve.frame.pointAt(entity.position.u, entity.position.v, 0.0));
            } else if constexpr (std::is_same_v<Kind, SketchSplineEntity>) {
                if (entity.drivenByEquations) return;
                for (std::size_t i = 0; i < entity.controls.size(); ++i) {
                    const double w = curve.normalControls.empty() ? 0.0 : curve.normalControls.at(i);
                    push(out, curve.frame.pointAt(entity.controls[i].u, entity.controls[i].v, w));
                }
            } else {
                push(out, spatialEntityCentre(curve));
                out.push_back(0.0);
                out.push_back(0.0);
                if constexpr (std::is_same_v<Kind, SketchEllipseEntity>) {
                    out.push_back(std::atan2(entity.majorDirection.v, entity.majorDirection.u));
                    out.push_back(entity.majorRadius);
                    out.push_back(entity.minorRadius);
                } else {
                    out.push_back(entity.radius);
                    if constexpr (std::is_same_v<Kind, SketchArcEntity>) {
                        out.push_back(entity.startAngle);
                        out.push_back(entity.sweep);
                    }
                }
            }
        },
        curve.entity);
}

// A coincidence that holds a point on a curve or an axis keeps its curve
// parameter among the unknowns.
bool holdsCurveParameter(const SketchFeature& sketch, const SketchConstraint& relation) {
    if (relation.kind != SketchConstraintKind::coincident) return false;
    const auto wholeEntity = [&](const SketchSelectionReference& member) {
        return !member.external && member.part == SketchReferencePart::whole && sketch.findEntity(member.entity);
    };
    if (relation.snap) return relation.members.size() == 1 && wholeEntity(relation.members[0]);
    return relation.members.size() == 2 &&
           (wholeEntity(relation.members[1]) || coordinateAxisDirection(relation.members[1]).has_value());
}

// Reads the values in order; reading past the end is out of range.
class Reader {
public:
    explicit Reader(const std::vector<double>& values) : values_(values) {}
    double next() {
        // Reading past the end is an out-of-range error; it names the
        // mismatch rather than the container.
        if (index_ >= values_.size()) throw std::out_of_range("spatial_parameter_count");
        return values_[index_++];
    }
    Point3 point() {
        const double x = next();
        const double y = next();
        const double z = next();
        return Point3(x, y, z);
    }
    double angle() {
        const double a = next();
        if (!std::isfinite(std::cos(a)) || !std::isfinite(std::sin(a)))
            throw std::invalid_argument("Parameter-space point must be finite");
        return a;
    }
    void skip(std::size_t count) { index_ += count; }
    [[nodiscard]] std::size_t index() const { return index_; }
    [[nodiscard]] bool exhausted() const { return index_ == values_.size(); }

private:
    const std::vector<double>& values_;
    std::size_t index_ = 0;
};

// The circle's, arc's or ellipse's frame moved to the centre and tilted by
// the rotation vector a X + b Y of its current frame.
geometry::AxisPlacement3 tiltedFrame(const geometry::AxisPlacement3& frame, Reader& reader) {
    const Point3 centre = reader.point();
    const double a = reader.next();
    const double b = reader.next();
    const Vector3 rho = frame.xDirection().vector() * a + frame.yDirection().vector() * b;
    const geometry::Direction3 axis(rotateByVector(frame.axis().vector(), rho));
    const geometry::Direction3 x(rotateByVector(frame.xDirection().vector(), rho));
    return geometry::AxisPlacement3(centre, axis, x);
}

SpatialEntityCurve writtenBack(const SpatialEntityCurve& curve, Reader& reader) {
    SpatialEntityCurve result = curve;
    std::visit(
        [&](auto& entity) {
            using Kind = std::decay_t<decltype(entity)>;
            if constexpr (std::is_same_v<Kind, SketchLineEntity>) {
                const Point3 start = reader.point();
                const Point3 end = reader.point();
                SpatialEntityCurve line = constructSpatialPrimitive(SketchPrimitiveKind::line, {start, end},
                                                                    curve.frame, 0, entity.construction, 1e-12)
                                              .front();
                std::get<SketchLineEntity>(line.entity).id = entity.id;
                result = std::move(line);
            } else if constexpr (std::is_same_v<Kind, SketchPointEntity>) {
                result.frame = geometry::AxisPlacement3(reader.point(), curve.frame.axis(), curve.frame.xDirection());
                entity.position = geometry::ParameterPoint2(0.0, 0.0);
            } else if constexpr (std::is_same_v<Kind, SketchSplineEntity>) {
                if (entity.drivenByEquations) return;
                const geometry::Transform3 toLocal = curve.frame.toTransform().inverse();
                result.normalControls.assign(entity.controls.size(), 0.0);
                for (std::size_t i = 0; i < entity.controls.size(); ++i) {
                    const Point3 local = toLocal.applyToPoint(reader.point());
                    entity.controls[i] = geometry::ParameterPoint2(local.x(), local.y());
                    result.normalControls[i] = local.z();
                }
            } else {
                result.frame = tiltedFrame(curve.frame, reader);
                entity.centre = geometry::ParameterPoint2(0.0, 0.0);
                if constexpr (std::is_same_v<Kind, SketchEllipseEntity>) {
                    const double angle = reader.angle();
                    entity.majorDirection = {std::cos(angle), std::sin(angle)};
                    entity.majorRadius = reader.next();
                    entity.minorRadius = reader.next();
                } else {
                    entity.radius = reader.next();
                    if constexpr (std::is_same_v<Kind, SketchArcEntity>) {
                        entity.startAngle = reader.angle();
                        entity.sweep = reader.angle();
                    }
                }
            }
        },
        result.entity);
    return result;
}

// The first placement of each identity, found without a linear search per
// entity: writing the unknowns back runs once per difference taken.
class PlacementIndex {
public:
    explicit PlacementIndex(const SketchFeature& sketch) : placements_(sketch.spatialPlacements) {
        order_.reserve(placements_.size());
        for (std::size_t k = 0; k < placements_.size(); ++k) order_.emplace_back(placements_[k].entity, k);
        std::sort(order_.begin(), order_.end());
    }
    [[nodiscard]] const SpatialPlacement* find(const SketchEntityId& id) const {
        const auto at = std::lower_bound(order_.begin(), order_.end(), std::pair<SketchEntityId, std::size_t>(id, 0));
        return at == order_.end() || at->first != id ? nullptr : &placements_[at->second];
    }

private:
    const std::vector<SpatialPlacement>& placements_;
    std::vector<std::pair<SketchEntityId, std::size_t>> order_;
};

}  // namespace

std::vector<double> collectSpatialVariables(const SketchFeature& sketch, std::vector<std::size_t>* entityStarts) {
    std::vector<double> values;
    for (const SketchEntity& entity : sketch.entities) {
        if (entityStarts != nullptr) entityStarts->push_back(values.size());
        entityVariables(placedSpatialEntity(sketch, entity), values);
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation != nullptr && holdsCurveParameter(sketch, *relation)) values.push_back(relation->parameter);
    }
    return values;
}

SketchFeature applySpatialVariables(const SketchFeature& source, const std::vector<double>& values) {
    SketchFeature sketch = source;
    writeSpatialVariables(source, values, sketch);
    return sketch;
}

void writeSpatialVariables(const SketchFeature& source, const std::vector<double>& values, SketchFeature& sketch) {
    Reader reader(values);
    const PlacementIndex placements(source);
    std::vector<double> current;
    // Assigned rather than built afresh, so that its lists keep their room.
    std::optional<SpatialEntityCurve> placed;
    for (std::size_t i = 0; i < source.entities.size(); ++i) {
        const SketchEntity& entity = source.entities[i];
        const SpatialPlacement* placement = placements.find(sketchEntityId(entity));
        if (placement == nullptr) throw std::invalid_argument("spatial_entity_placement_missing");
        if (!placed) {
            placed.emplace(SpatialEntityCurve{entity, placement->frame, placement->offsets, placement->lineEnds});
        } else {
            placed->entity = entity;
            placed->frame = placement->frame;
            placed->normalControls = placement->offsets;
            placed->lineEnds = placement->lineEnds;
        }
        const SpatialEntityCurve& curve = *placed;
        // Unchanged unknowns keep the stored record: rebuilding a frame from
        // the same values need not give back the same bits.
        current.clear();
        entityVariables(curve, current);
        const std::size_t first = reader.index();
        if (first + current.size() <= values.size() &&
            std::equal(current.begin(), current.end(), values.begin() + static_cast<std::ptrdiff_t>(first))) {
            reader.skip(current.size());
            continue;
        }
        storePlacedEntity(sketch, i, writtenBack(curve, reader));
    }
    for (SketchConstraintEntry& entry : sketch.constraints) {
        auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation != nullptr && holdsCurveParameter(source, *relation)) relation->parameter = reader.next();
    }
    if (!reader.exhausted()) throw std::invalid_argument("spatial_parameter_count");
}

Vector3 rotateAboutAxis(const Vector3& v, const Vector3& k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + geometry::cross(k, v) * s + k * (geometry::dot(k, v) * (1.0 - c));
}

Vector3 rotateByVector(const Vector3& v, const Vector3& rho) {
    const double angle = rho.length();
    if (angle < 1e-15) return v;
    return rotateAboutAxis(v, rho / angle, angle);
}

}  // namespace morvi::document
