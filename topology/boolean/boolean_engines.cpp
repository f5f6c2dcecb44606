#include "topology/boolean/boolean_engines.h"

#include <utility>

#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/prismatic/prismatic_boolean.h"
#include "topology/boolean/screw_cut/screw_cut_boolean.h"

namespace morvi::topology {

namespace {

thread_local const BooleanEngines* engineOverride = nullptr;

BooleanEngines makeBuiltInEngines() {
    BooleanEngines engines;
    // Each engine of the kernel is assigned to its slot here as it lands.
    engines.prismatic = prismaticBoolean;
    engines.prismaticOperandsQualify = admitsPrismaticBoolean;
    engines.screwCut = screwCutBoolean;
    engines.planarContactPocket = &planarContactPocket;
    engines.planarContactUnion = &planarContactUnion;
    engines.planarContactRimApplies = &planarContactRimApplies;
    return engines;
}

}  // namespace

const BooleanEngines& builtInBooleanEngines() {
    static const BooleanEngines engines = makeBuiltInEngines();
    return engines;
}

const BooleanEngines& booleanEngines() {
    return engineOverride != nullptr ? *engineOverride : builtInBooleanEngines();
}

BooleanEnginesScope::BooleanEnginesScope(BooleanEngines engines)
    : engines_(std::move(engines)), previous_(engineOverride) {
    engineOverride = &engines_;
}

BooleanEnginesScope::~BooleanEnginesScope() { engineOverride = previous_; }

}  // namespace morvi::topology
