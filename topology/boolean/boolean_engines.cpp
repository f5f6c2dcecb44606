#include "topology/boolean/boolean_engines.h"

#include <utility>

#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/separated_shell/separated_shell_boolean.h"
#include "topology/boolean/snapping/near_contact_snapping.h"

namespace morvi::topology {

namespace {

thread_local const BooleanEngines* engineOverride = nullptr;

std::vector<OperandTranslation> snapOperandTranslations(std::span<const SolidUnionOperand> operands,
                                                        const BrepValidationPolicy& policy) {
    std::vector<OperandTranslation> moves;
    for (const PlanarContactSnap& snap : snapNearPlanarContacts(operands, policy))
        moves.push_back({snap.operand, snap.translation});
    return moves;
}

BooleanEngines makeBuiltInEngines() {
    BooleanEngines engines;
    // Each engine of the kernel is assigned to its slot here as it lands.
    engines.planarContactPocket = &planarContactPocket;
    engines.planarContactUnion = &planarContactUnion;
    engines.planarContactRimApplies = &planarContactRimApplies;
    engines.snapNearPlanarContacts = &snapOperandTranslations;
    engines.separatedShell = &separatedShellBoolean;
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
