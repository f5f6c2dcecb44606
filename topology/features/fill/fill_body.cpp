#include "topology/features/fill/fill_body.h"

#include <optional>
#include <string>
#include <utility>

#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"
#include "topology/features/fill/fill_face.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

BrepBuilder fillBodyBuilder(const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace) {
    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    return BrepBuilder(idNamespace, std::move(policy), wholeBodyBrepLimits());
}

void addFillSheet(BrepBuilder& builder, FaceId face) {
    const ShellId shell = builder.addShell({face}, std::nullopt, ShellRole::outer, true);
    (void)builder.addBody({shell}, false);
}

std::shared_ptr<const Brep> buildFillResult(BrepBuilder& builder) {
    BrepBuildResult built = builder.build();
    if (built.brep) return std::move(built.brep);
    raiseCodedError("fill_brep_invalid", built.report.diagnostics.empty() ? std::string("the filled surface is not valid")
                                                                          : built.report.diagnostics.front().detail);
}

std::shared_ptr<const Brep> buildFillBody(const std::vector<SplineRecord>& loop,
                                          const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace) {
    const GeometryRevisionScope revision(fillGeometryRevision);
    BrepBuilder builder = fillBodyBuilder(tolerance, idNamespace);
    addFillSheet(builder, addFillFace(builder, loop, tolerance));
    return buildFillResult(builder);
}

}  // namespace morvi::topology
