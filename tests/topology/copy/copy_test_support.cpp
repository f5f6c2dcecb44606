#include "tests/topology/copy/copy_test_support.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "topology/brep/brep_pcurve.h"

namespace morvi::topology::testing {

void expectClosedParameterLoops(const Brep& brep, const FaceId& faceId, double tolerance) {
    const Face* face = brep.findFace(faceId);
    ASSERT_NE(face, nullptr);
    for (const FaceBoundId& boundId : face->bounds) {
        const Loop* loop = brep.findLoop(brep.findFaceBound(boundId)->loop);
        ASSERT_NE(loop, nullptr);
        std::map<EdgeId, std::uint64_t> seen;
        std::vector<std::pair<geometry::ParameterPoint2, geometry::ParameterPoint2>> walk;
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            ASSERT_NE(use, nullptr);
            const std::uint64_t occurrence = seen[use->edge]++;
            const PCurve* pCurve = nullptr;
            for (const PCurve& candidate : brep.storage.pCurves) {
                if (candidate.edge == use->edge && candidate.surface == face->surface &&
                    candidate.occurrence == occurrence)
                    pCurve = &candidate;
            }
            ASSERT_NE(pCurve, nullptr) << "use without its p-curve";
            const bool forward = use->orientation == brep.findEdge(use->edge)->sameSense;
            const geometry::ParameterDomain domain = pCurve->curve.domain();
            const auto start = pCurve->curve.evaluate(forward ? domain.lower : domain.upper).point;
            const auto end = pCurve->curve.evaluate(forward ? domain.upper : domain.lower).point;
            walk.emplace_back(start, end);
        }
        for (std::size_t i = 0; i < walk.size(); ++i) {
            const auto& end = walk[i].second;
            const auto& next = walk[(i + 1) % walk.size()].first;
            EXPECT_NEAR(end.u, next.u, tolerance) << "loop position " << i;
            EXPECT_NEAR(end.v, next.v, tolerance) << "loop position " << i;
        }
    }
}

std::vector<geometry::ParameterPoint2> usePCurveStarts(const Brep& brep, const FaceId& faceId) {
    std::vector<geometry::ParameterPoint2> starts;
    const Face* face = brep.findFace(faceId);
    const Loop* loop = brep.findLoop(brep.findFaceBound(face->bounds.at(0))->loop);
    std::map<EdgeId, std::uint64_t> seen;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        const std::uint64_t occurrence = seen[use->edge]++;
        for (const PCurve& candidate : brep.storage.pCurves) {
            if (candidate.edge == use->edge && candidate.surface == face->surface && candidate.occurrence == occurrence)
                starts.push_back(candidate.curve.evaluate(candidate.curve.domain().lower).point);
        }
    }
    return starts;
}

void expectLoopsJoin(const Brep& brep) {
    for (const Loop& loop : brep.storage.loops) {
        std::vector<std::pair<VertexId, VertexId>> ends;
        for (const EdgeUseId& useId : loop.edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            ASSERT_NE(use, nullptr);
            const Edge* edge = brep.findEdge(use->edge);
            ASSERT_NE(edge, nullptr);
            ends.emplace_back(use->orientation ? edge->start : edge->end, use->orientation ? edge->end : edge->start);
        }
        for (std::size_t i = 0; i < ends.size(); ++i)
            EXPECT_EQ(ends[i].second, ends[(i + 1) % ends.size()].first)
                << "loop " << loop.id.value() << " position " << i;
    }
}

BuiltCopy buildCopy(const std::function<NativeBodyCopy(BrepBuilder&)>& copy, bool solid, CopyPublication publication) {
    BrepBuilder builder(21, {}, standardBrepLimits());
    BuiltCopy result{copy(builder), nullptr, {}};
    result.body = builder.addBody(result.copy.shells, solid);
    if (!builder.diagnostics().empty()) throw std::runtime_error(builder.diagnostics().front().detail);
    if (publication == CopyPublication::unchecked) {
        result.brep = makeBrep(builder.brep().storage);
        return result;
    }
    BrepBuildResult built = builder.build();
    if (!built.brep) {
        const std::string reason = built.report.diagnostics.empty() ? "" : built.report.diagnostics.front().detail;
        throw std::runtime_error("copy failed validation: " + reason);
    }
    result.brep = built.brep;
    return result;
}

SolidUnionOperand operandOf(const std::shared_ptr<const Brep>& brep, const BodyId& body,
                            const geometry::Transform3& placement) {
    return SolidUnionOperand{IdentityWords{77, 5}, brep, body, placement};
}

}  // namespace morvi::topology::testing
