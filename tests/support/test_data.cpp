#include "tests/support/test_data.h"

#ifndef MORVI_TEST_DATA_DIR
#error "MORVI_TEST_DATA_DIR names the fixture folder; the build sets it for this file"
#endif

namespace morvi::test {

std::filesystem::path testDataFolder() { return MORVI_TEST_DATA_DIR; }

}  // namespace morvi::test
