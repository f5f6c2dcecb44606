#include "tests/document/fakes/fake_sketch_services.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/spatial/spatial_queries.h"

namespace morvi::document::testing {

namespace {

using geometry::ParameterPoint2;

double distance(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

double distanceFromLine(const ParameterPoint2& p, const SketchLineEntity& line) {
    const double du = line.end.u - line.start.u;
    const double dv = line.end.v - line.start.v;
    return std::fabs(du * (p.v - line.start.v) - dv * (p.u - line.start.u)) / std::hypot(du, dv);
}

SketchDimensionMeasurement measure(const SketchFeature& sketch, const SketchDimension& dimension) {
    std::vector<const SketchEntity*> members;
    for (const SketchSelectionReference& reference : dimension.references) {
        const SketchEntity* entity = sketch.findEntity(reference.entity);
        if (entity == nullptr) throw std::invalid_argument("invalid_dimension");
        members.push_back(entity);
    }
    SketchDimensionMeasurement result;
    result.kind = dimension.kind;
    const auto* p0 = members.size() > 0 ? std::get_if<SketchPointEntity>(members[0]) : nullptr;
    const auto* p1 = members.size() > 1 ? std::get_if<SketchPointEntity>(members[1]) : nullptr;
    const auto* l0 = members.size() > 0 ? std::get_if<SketchLineEntity>(members[0]) : nullptr;
    const auto* l1 = members.size() > 1 ? std::get_if<SketchLineEntity>(members[1]) : nullptr;
    if (members.size() == 2 && p0 != nullptr && p1 != nullptr) {
        result.value = distance(p0->position, p1->position);
    } else if (members.size() == 2 && p0 != nullptr && l1 != nullptr) {
        result.value = distanceFromLine(p0->position, *l1);
    } else if (members.size() == 2 && l0 != nullptr && p1 != nullptr) {
        result.value = distanceFromLine(p1->position, *l0);
    } else if (members.size() == 2 && l0 != nullptr && l1 != nullptr) {
        if (dimension.kind == "angle") {
            const double a = std::atan2(l0->end.v - l0->start.v, l0->end.u - l0->start.u);
            const double b = std::atan2(l1->end.v - l1->start.v, l1->end.u - l1->start.u);
            double between = std::fabs(std::remainder(b - a, 2.0 * std::numbers::pi));
            result.value = between * 180.0 / std::numbers::pi;
        } else {
            result.value = distanceFromLine(l1->start, *l0);
        }
    } else if (members.size() == 1 && (std::holds_alternative<SketchCircleEntity>(*members[0]) ||
                                       std::holds_alternative<SketchArcEntity>(*members[0]))) {
        const double radius = std::holds_alternative<SketchCircleEntity>(*members[0])
                                  ? std::get<SketchCircleEntity>(*members[0]).radius
                                  : std::get<SketchArcEntity>(*members[0]).radius;
        result.value = dimension.kind == "diameter" ? 2.0 * radius : radius;
    } else {
        throw std::invalid_argument("unsupported_dimension_pair");
    }
    return result;
}

}  // namespace

ScopedFakeSketchServices::ScopedFakeSketchServices() : previous_(stateServices()) {
    auto services = std::make_shared<StateServices>(*previous_);
    services->solveSketch = [this](SketchFeature& sketch, std::string* message) {
        ++setup.solves;
        if (!setup.solverSucceeds) {
            if (message != nullptr) *message = setup.reason;
            return false;
        }
        if (!sketch.isSpatial()) return true;
        for (const SketchConstraintEntry& entry : sketch.constraints) {
            const auto* relation = std::get_if<SketchConstraint>(&entry);
            if (relation == nullptr || relation->kind != SketchConstraintKind::join || relation->members.size() != 2)
                continue;
            const auto target = spatialEndpointPosition(sketch, relation->members[0]);
            if (target) (void)moveSpatialPoint(sketch, relation->members[1], *target);
        }
        return true;
    };
    services->measureSketchDimension = [this](const SketchFeature& sketch, const SketchDimension& dimension, double) {
        setup.measuredSketch = sketch;
        return measure(sketch, dimension);
    };
    installStateServices(std::move(services));
}

ScopedFakeSketchServices::~ScopedFakeSketchServices() { installStateServices(previous_); }

}  // namespace morvi::document::testing
