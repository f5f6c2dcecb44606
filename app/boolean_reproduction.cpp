#include "app/boolean_reproduction.h"

#include <mutex>

namespace morvi::application {
namespace {

struct Slot {
  std::mutex mutex;
  std::filesystem::path folder;
};

Slot& slot() {
  static Slot instance;
  return instance;
}

}  // namespace

void setBooleanReproductionFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(slot().mutex);
  slot().folder = folder;
}

std::filesystem::path booleanReproductionFolder() {
  std::lock_guard lock(slot().mutex);
  return slot().folder;
}

}  // namespace morvi::application
