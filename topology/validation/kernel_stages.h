#pragma once

#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {

// The eight kernel validation stages, in the runner's table signature. Each
// appends its findings with its own stage number and returns true when the
// report holds no diagnostic afterwards.
bool checkEntitiesStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkCurveVertexAgreementStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&,
                                    BrepValidationCacheState*);
bool checkLoopsStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkFacesStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkEdgeUsesStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkShellsStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkShellVolumesStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);
bool checkFinalStage(const Brep&, BrepValidationReport&, const BrepValidationPolicy&, BrepValidationCacheState*);

// The table above, for the runner.
inline constexpr BrepValidationStageTable kernelValidationStageTable{
    &checkEntitiesStage, &checkCurveVertexAgreementStage, &checkLoopsStage, &checkFacesStage, &checkEdgeUsesStage,
    &checkShellsStage,   &checkShellVolumesStage,         &checkFinalStage};

}  // namespace morvi::topology
