#include "document/state/state_services.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_solve.h"

namespace morvi::document {

namespace {

std::mutex& servicesMutex() {
    static std::mutex mutex;
    return mutex;
}

// The services this library provides itself are in place from the start;
// the others wait for their subsystems to install them.
std::shared_ptr<const StateServices> builtInServices() {
    auto services = std::make_shared<StateServices>();
    services->solveSketch = [](SketchFeature& sketch, std::string* message) {
        return solveSketch(sketch, std::nullopt, message);
    };
    services->measureSketchDimension = [](const SketchFeature& sketch, const SketchDimension& dimension,
                                          double tolerance) {
        return measureSketchDimension(sketch, dimension, tolerance);
    };
    services->sketchConstraintsSatisfied = [](const SketchFeature& sketch) {
        return sketchConstraintsSatisfied(sketch);
    };
    return services;
}

std::shared_ptr<const StateServices>& installed() {
    static std::shared_ptr<const StateServices> services = builtInServices();
    return services;
}

}  // namespace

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
