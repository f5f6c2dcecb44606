#include "document/state/state_services.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "document/regeneration/regeneration_services.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/region_groups.h"
#include "document/regions/region_matching.h"
#include "document/sketch/curves/special_curve_checks.h"
#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_solve.h"

namespace morvi::document {

namespace {

std::mutex& servicesMutex() {
    static std::mutex mutex;
    return mutex;
}

// The services this library provides itself (the sketch solver, the planar
// measurement, the special-curve refits and checks, regeneration's version
// table and record checks) are in place from the start; the others wait for their subsystems to install them.
std::shared_ptr<const StateServices> builtInServices() {
    auto services = std::make_shared<StateServices>();
    services->solveSketch = [](SketchFeature& sketch, std::string* message) {
        return solveSketch(sketch, std::nullopt, message);
    };
    services->measureSketchDimension = [](const SketchFeature& sketch, const SketchDimension& dimension,
                                          double tolerance) {
        return measureSketchDimension(sketch, dimension, tolerance);
    };
    services->validateSpatialPlacements = [](const SketchFeature& sketch, double tolerance) {
        sketch.validateSpatialPlacements(tolerance);
    };
    addSpecialCurveServices(*services);
    addRegenerationServices(*services);
    services->sketchConstraintsSatisfied = [](const SketchFeature& sketch) {
        return sketchConstraintsSatisfied(sketch);
    };
    services->sketchRegions = [](const SketchFeature& sketch, double tolerance) {
        return sketchRegions(sketch, tolerance);
    };
    services->matchRegionKeys = [](const SketchRegionResult& result, const std::vector<std::string>& keys) {
        return matchRegionKeys(result, keys);
    };
    services->regionContaining = [](const SketchRegionResult& result, const geometry::ParameterPoint2& point) {
        return regionContainingPoint(result, point);
    };
    services->regionInteriorPoints = [](const SketchRegion& region) { return regionSamplePoints(region); };
    services->sketchRegionGroups = [](const SketchRegionResult& result, const std::vector<std::size_t>& indexes) {
        return sketchRegionGroups(result, std::vector<std::uint64_t>(indexes.begin(), indexes.end()));
    };
    return services;
}

std::shared_ptr<const StateServices>& installed() {
    static std::shared_ptr<const StateServices> services = builtInServices();
    return services;
}

}  // namespace

void addSpecialCurveServices(StateServices& services) {
    services.rebuildHelicalCurve = [](SketchFeature& sketch, geometry::LengthUnit unit, double tolerance) {
        sketch.refreshHelicalCurve(unit, tolerance);
    };
    services.refitEquationCurves = [](SketchFeature& sketch, const std::vector<DocumentVariable>& variables,
                                      geometry::LengthUnit unit, double tolerance,
                                      const CoordinateFrameLookup& frames) {
        return sketch.refreshEquationCurves(variables, unit, tolerance, frames);
    };
    services.validateSketchSpecialCurves = validateSketchSpecialCurves;
}

void installStateServices(std::shared_ptr<const StateServices> services) {
    if (!services) services = builtInServices();
    const std::lock_guard lock(servicesMutex());
    installed() = std::move(services);
}

std::shared_ptr<const StateServices> stateServices() {
    const std::lock_guard lock(servicesMutex());
    return installed();
}

void throwMissingService(const char* name) { throw std::logic_error(std::string(name) + " service is not installed"); }

}  // namespace morvi::document
