#include "topology/boolean/boolean_engines.h"

#include <utility>

#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/finishing/coplanar_face_consolidation.h"
#include "topology/boolean/finishing/cylindrical_face_consolidation.h"
#include "topology/boolean/finishing/edge_span_reduction.h"
#include "topology/boolean/finishing/planar_edge_refit.h"
#include "topology/boolean/finishing/spline_band_face_consolidation.h"
#include "topology/boolean/freeform/freeform_boolean_driver.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/prismatic/prismatic_boolean.h"
#include "topology/boolean/rotation/symmetry_axis_rotation.h"
#include "topology/boolean/screw_cut/screw_cut_boolean.h"
#include "topology/boolean/seam_turning/turned_seam_provenance.h"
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

std::optional<TurnedOperand> turnOperandSeams(const SolidUnionOperand& operand, double angle, std::uint64_t idNamespace,
                                              BrepValidationPolicy policy) {
    std::optional<TurnedSeams> turned = turnSeams(operand, angle, idNamespace, std::move(policy));
    if (!turned) return std::nullopt;
    SolidUnionOperand copy = turned->operand;
    return TurnedOperand{std::move(copy), [record = std::move(*turned)](SolidUnionResult& result) {
                             restoreTurnedOperandProvenance(result, record);
                         }};
}

BooleanEngines makeBuiltInEngines() {
    BooleanEngines engines;
    // Each engine of the kernel is assigned to its slot here as it lands.
    engines.prismatic = prismaticBoolean;
    engines.prismaticOperandsQualify = admitsPrismaticBoolean;
    engines.screwCut = screwCutBoolean;
    engines.planarContactPocket = &planarContactPocket;
    engines.planarContactUnion = &planarContactUnion;
    engines.planarContactRimApplies = &planarContactRimApplies;
    engines.snapNearPlanarContacts = &snapOperandTranslations;
    engines.separatedShell = &separatedShellBoolean;
    // The freeform engine's slot stays empty until its results have been
    // checked against the reference solids: its passes run through its own
    // driver meanwhile.
    engines.operandSymmetryAxis = &operandSymmetryAxis;
    engines.seamsNearSplineKnotLines = &seamsNearSplineKnotLines;
    engines.rotationAboutAxis = &rotationAboutAxis;
    engines.turnSeams = &turnOperandSeams;
    engines.consolidateCoplanarFaces = &consolidateCoplanarFaces;
    engines.consolidateCylindricalFaces = [](SolidUnionResult result, BrepValidationPolicy policy,
                                             SolidUnionLimits limits, BooleanCancel cancel, std::array<bool, 4> flags,
                                             bool subtraction) {
        return consolidateCylindricalFaces(std::move(result), std::move(policy), limits, std::move(cancel),
                                           {flags[0], flags[1], flags[2], flags[3], subtraction});
    };
    engines.consolidateSplineBandFaces = &consolidateSplineBandFaces;
    engines.consolidateCollinearEdgesBasic = &consolidateCollinearLineEdges;
    engines.consolidateCollinearEdgesSecondMode = &consolidateSplineEdges;
    engines.postProcessResultEdges = [](SolidUnionResult result, BrepValidationPolicy& policy, BooleanCancel cancel,
                                        bool includePlanePairs) {
        return refitPlanarIntersectionEdges(std::move(result), policy, std::move(cancel), includePlanePairs);
    };
    engines.postProcessResultFaces = &reduceEdgeSpans;
    return engines;
}

}  // namespace

const BooleanEngines& builtInBooleanEngines() {
    static const BooleanEngines engines = makeBuiltInEngines();
    return engines;
}

const BooleanEngines& booleanEngines() { return engineOverride != nullptr ? *engineOverride : builtInBooleanEngines(); }

BooleanEnginesScope::BooleanEnginesScope(BooleanEngines engines)
    : engines_(std::move(engines)), previous_(engineOverride) {
    engineOverride = &engines_;
}

BooleanEnginesScope::~BooleanEnginesScope() { engineOverride = previous_; }

}  // namespace morvi::topology
