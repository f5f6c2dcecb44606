#include "document/state/state_services.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace morvi::document {

namespace {

std::mutex& servicesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const StateServices>& installed() {
    static std::shared_ptr<const StateServices> services = std::make_shared<const StateServices>();
    return services;
}

}  // namespace

void installStateServices(std::shared_ptr<const StateServices> services) {
    if (!services) services = std::make_shared<const StateServices>();
    const std::lock_guard lock(servicesMutex());
    installed() = std::move(services);
}

std::shared_ptr<const StateServices> stateServices() {
    const std::lock_guard lock(servicesMutex());
    return installed();
}

void throwMissingService(const char* name) { throw std::logic_error(std::string(name) + " service is not installed"); }

}  // namespace morvi::document
