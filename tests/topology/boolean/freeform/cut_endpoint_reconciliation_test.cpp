// Cut endpoint reconciliation. On real Booleans taken through their face
// pairs, every copy of a cut end on a face ends up on one point per native
// occurrence, the native point of its occurrence and parameter, and that
// point lies on the junction in space. The rules are checked on cuts placed
// on the faces of two overlapping blocks, each set up so that one rule
// decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using freeform_detail::Endpoint;
using freeform_detail::Engine;
using freeform_detail::FaceData;
using freeform_detail::Failure;
using freeform_detail::NativeCut;
using geometry::ParameterPoint2;
using geometry::Point3;
using testing::linearTolerance;

std::vector<SolidUnionOperand> overlappingReconcileBlocks() {
    return {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)};
}

// After the pass: every end's junction is a root; on each face, the ends at
// one junction that lie on one occurrence share one point and parameter,
// which is that occurrence's native point; an end on no occurrence shares
// the point of some other end there; and every point lies on the junction.
void checkReconciled(const Engine& engine) {
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::pair<const Endpoint*, unsigned>>> groups;
    for (const NativeCut& cut : engine.cuts) {
        for (const Endpoint* end : {&cut.startEndpoint, &cut.endEndpoint}) {
            EXPECT_EQ(engine.findJunction(end->junction), end->junction);
            groups[{cut.faceA, end->junction}].push_back({end, 0});
            groups[{cut.faceB, end->junction}].push_back({end, 1});
        }
    }
    for (const auto& [key, members] : groups) {
        const FaceData& face = engine.faces[key.first];
        const geometry::AnalyticSurface& surface = *engine.brep->findSurface(face.surface);
        std::map<std::uint64_t, std::pair<ParameterPoint2, double>> onOccurrence;
        for (const auto& [end, side] : members) {
            const ParameterPoint2 uv = end->uv[side];
            EXPECT_LE((geometry::surfacePointAt(surface, uv.u, uv.v) - testing::contactRootPosition(engine, key.second))
                          .length(),
                      linearTolerance);
            if (!end->trimOccurrence[side]) continue;
            ASSERT_TRUE(end->trimParameter[side].has_value());
            const geometry::NativeTrimOccurrence& coedge = Engine::trimOccurrence(face, *end->trimOccurrence[side]);
            EXPECT_EQ(coedge.curve.evaluate(*end->trimParameter[side]).point, uv);
            auto [stored, inserted] =
                onOccurrence.emplace(*end->trimOccurrence[side], std::pair{uv, *end->trimParameter[side]});
            if (!inserted) {
                EXPECT_EQ(stored->second.first, uv);
                EXPECT_EQ(stored->second.second, *end->trimParameter[side]);
            }
        }
        for (const auto& [end, side] : members) {
            if (end->trimOccurrence[side]) continue;
            EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                                    [&](const auto& other) { return other.first->uv[other.second] == end->uv[side]; }));
        }
    }
}

TEST(FreeformCutEndpointReconciliation, RealCutsEndOnOneNativePointPerOccurrenceAtEachJunction) {
    const GeometryRevisionScope scope(24);
    static const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    const struct {
        const char* name;
        std::vector<SolidUnionOperand> operands;
        std::size_t taggedAtLeast;
    } cases[] = {
        // The six corners where an edge of one block pierces the other's face.
        {"overlapping blocks", overlappingReconcileBlocks(), 6},
        // The cylinder's seam pierces the floor and the top; on the seam each
        // circle's two ends lie on its two occurrences, a period apart.
        {"cylinder through a block",
         {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
          testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1))},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = testing::pairStagedEngine(c.operands);
        ASSERT_FALSE(engine->cuts.empty());
        engine->reconcileCutEndpoints();
        checkReconciled(*engine);
        std::size_t tagged = 0;
        for (const NativeCut& cut : engine->cuts)
            for (const Endpoint* end : {&cut.startEndpoint, &cut.endEndpoint})
                tagged += end->trimOccurrence[0].has_value() + end->trimOccurrence[1].has_value();
        EXPECT_GE(tagged, c.taggedAtLeast);
    }
}

// Cuts placed by hand on the first block's face x = 2 (face A of every cut)
// and the second block's face x = 3 (face B): a bench of the two blocks
// after their pairs, its cut list emptied.
struct ReconcileBench {
    std::unique_ptr<Engine> engine;
    std::optional<NativeCut> model;
    std::size_t faceA = 0;
    std::size_t faceB = 0;
    double budget = 0.0;

    ReconcileBench() : engine(testing::pairStagedEngine(overlappingReconcileBlocks())) {
        model = engine->cuts.front();
        engine->cuts.clear();
        faceA = planeFaceAt(0, 2);
        faceB = planeFaceAt(0, 3);
        budget = 4 * engine->faces[faceA].parameterTolerance;
    }

    std::size_t planeFaceAt(int axis, double level) const {
        for (std::size_t i = 0; i < engine->faces.size(); ++i) {
            const geometry::PlanarSurface* plane = engine->facePlane(i);
            if (plane == nullptr) continue;
            const geometry::Vector3 n = plane->placement().axis().vector();
            const Point3& o = plane->placement().origin();
            const double c[3] = {n.x(), n.y(), n.z()};
            const double p[3] = {o.x(), o.y(), o.z()};
            if (std::fabs(std::fabs(c[axis]) - 1) <= 1e-12 && p[axis] == level) return i;
        }
        throw std::logic_error("no such face");
    }

    const geometry::NativeTrimOccurrence& coedge(std::size_t k) const {
        return engine->faces[faceA].trims.loops.front().occurrences.at(k);
    }
    ParameterPoint2 uvA(const Point3& p) const { return testing::contactPlaneUV(*engine, faceA, p); }
    ParameterPoint2 uvB(const Point3& p) const { return testing::contactPlaneUV(*engine, faceB, p); }
    Point3 pointA(const ParameterPoint2& uv) const {
        return geometry::surfacePointAt(*engine->faceSurface(faceA), uv.u, uv.v);
    }

    // An end at a new junction at p, untagged on both faces.
    Endpoint endAt(const Point3& p) const {
        Endpoint end;
        end.junction = engine->newJunction(p, true, VertexId());
        end.uv = {uvA(p), uvB(p)};
        return end;
    }

    // The middle of coedge 0, and an end there that lies on it.
    ParameterPoint2 middleOfFirstCoedge() const {
        return coedge(0).curve.evaluate(0.5 * (coedge(0).lower + coedge(0).upper)).point;
    }
    Endpoint endOnFirstCoedge() const {
        Endpoint end = endAt(pointA(middleOfFirstCoedge()));
        end.trimOccurrence[0] = coedge(0).index;
        end.trimParameter[0] = 0.5 * (coedge(0).lower + coedge(0).upper);
        return end;
    }

    // A cut from `start` to a free interior end of its own.
    void addCut(const Endpoint& start, bool collapsed = false, std::optional<Endpoint> end = std::nullopt) {
        NativeCut cut = *model;
        cut.faceA = faceA;
        cut.faceB = faceB;
        cut.collapsed = collapsed;
        cut.startEndpoint = start;
        cut.endEndpoint = end ? *end : endAt({2, 0.5 + 0.1 * engine->cuts.size(), 1.3});
        engine->cuts.push_back(cut);
    }
};

void expectReconcileFailure(Engine& engine, const std::string& code, const std::string& message) {
    try {
        engine.reconcileCutEndpoints();
        ADD_FAILURE() << "no failure, expected " << message;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, code);
        EXPECT_EQ(std::string(failure.what()), message);
    }
}

TEST(FreeformCutEndpointReconciliation, TwoCoedgesAtOneCornerGiveBothEndsTheSmallerOccurrence) {
    const GeometryRevisionScope scope(24);
    ReconcileBench bench;
    // Coedge 0 ends where coedge 1 starts.
    const geometry::NativeTrimOccurrence& first = bench.coedge(0);
    const geometry::NativeTrimOccurrence& second = bench.coedge(1);
    const ParameterPoint2 corner = first.curve.evaluate(first.endParameter()).point;
    ASSERT_EQ(second.curve.evaluate(second.startParameter()).point, corner);
    Endpoint a = bench.endAt(bench.pointA(corner));
    Endpoint b = a;
    // Each copy a little off the corner, within the budget.
    a.uv[0] = ParameterPoint2(corner.u + bench.budget / 4, corner.v);
    a.trimOccurrence[0] = first.index;
    a.trimParameter[0] = first.endParameter();
    b.uv[0] = ParameterPoint2(corner.u, corner.v - bench.budget / 4);
    b.trimOccurrence[0] = second.index;
    b.trimParameter[0] = second.startParameter();
    bench.addCut(a);
    bench.addCut(b);
    bench.engine->reconcileCutEndpoints();

    const bool firstSmaller = first.index < second.index;
    for (const NativeCut& cut : bench.engine->cuts) {
        EXPECT_EQ(cut.startEndpoint.trimOccurrence[0], firstSmaller ? first.index : second.index);
        EXPECT_EQ(cut.startEndpoint.trimParameter[0], firstSmaller ? first.endParameter() : second.startParameter());
        EXPECT_EQ(cut.startEndpoint.uv[0], corner);
    }
}

TEST(FreeformCutEndpointReconciliation, EndsWithoutOccurrenceAgreeWithinTheBudgetOrFail) {
    const GeometryRevisionScope scope(24);
    struct Case {
        const char* name;
        // The second end's offset from the first in u, in budgets.
        double offset;
        // Both ends are one collapsed cut's, its other side a period apart.
        bool collapsed;
        // The first end lies on coedge 0 at its midpoint.
        bool firstTagged;
        const char* failure;
    };
    const Case cases[] = {
        {"within the budget: the first end's point", 0.9, false, false, nullptr},
        {"beyond it", 1.1, false, false, "A proved physical cut node has unresolved distinct UV copies"},
        {"beyond it, one collapsed cut that far long", 3.0, true, false, nullptr},
        {"beside a tagged end, within the budget: its occurrence", 0.9, false, true, nullptr},
        {"beside a tagged end, beyond it", 1.1, false, true,
         "A cut endpoint has no compatible resolved native occurrence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconcileBench bench;
        const ParameterPoint2 at = bench.middleOfFirstCoedge();
        Endpoint first = bench.endAt(bench.pointA(at));
        if (c.firstTagged) first = bench.endOnFirstCoedge();
        Endpoint second = first;
        second.trimOccurrence[0].reset();
        second.trimParameter[0].reset();
        second.uv[0] = ParameterPoint2(at.u + c.offset * bench.budget, at.v);
        if (c.collapsed) {
            bench.addCut(first, true, second);
        } else {
            bench.addCut(first);
            bench.addCut(second);
        }
        if (c.failure != nullptr) {
            expectReconcileFailure(*bench.engine, "union_junction_uv_identity", c.failure);
            continue;
        }
        bench.engine->reconcileCutEndpoints();
        const Endpoint& late = c.collapsed ? bench.engine->cuts[0].endEndpoint : bench.engine->cuts[1].startEndpoint;
        EXPECT_EQ(late.uv[0], at);
        EXPECT_EQ(late.trimOccurrence[0], first.trimOccurrence[0]);
        EXPECT_EQ(late.trimParameter[0], first.trimParameter[0]);
    }
}

TEST(FreeformCutEndpointReconciliation, ATaggedEndMustBeItsOccurrencesPointAtAParameterOnIt) {
    const GeometryRevisionScope scope(24);
    struct Case {
        const char* name;
        std::function<void(Endpoint&, const geometry::NativeTrimOccurrence&, double budget)> spoil;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"no parameter", [](Endpoint& e, const auto&, double) { e.trimParameter[0].reset(); },
         "union_junction_identity", "Canonical cut endpoint lost its native parameter"},
        {"parameter past the coedge",
         [](Endpoint& e, const geometry::NativeTrimOccurrence& c, double) { e.trimParameter[0] = c.upper + 1e-9; },
         "union_junction_identity", "Canonical cut parameter lies outside its occurrence"},
        {"no such occurrence", [](Endpoint& e, const auto&, double) { e.trimOccurrence[0] = 987654; },
         "union_trim_identity", "Missing trim occurrence"},
        {"own point farther than the budget",
         [](Endpoint& e, const auto&, double budget) {
             e.uv[0] = ParameterPoint2(e.uv[0].u, e.uv[0].v + 1.1 * budget);
         },
         "union_junction_uv_precision",
         "Resolved native and fitted cut endpoints exceed their UV reconciliation budget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconcileBench bench;
        Endpoint end = bench.endOnFirstCoedge();
        c.spoil(end, bench.coedge(0), bench.budget);
        bench.addCut(end);
        expectReconcileFailure(*bench.engine, c.code, c.message);
    }
}

TEST(FreeformCutEndpointReconciliation, ALoneEndNearANativeVertexIsAttachedToItFromRevision23) {
    struct Case {
        const char* name;
        std::uint32_t revision;
        // The end's distance from the corner, in tolerances.
        double distance;
        bool attached;
    };
    const Case cases[] = {
        {"revision 24, a fifth of a tolerance away", 24, 0.2, true},
        {"revision 22, the same end", 22, 0.2, false},
        {"revision 24, just past a quarter tolerance", 24, 0.2501, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryRevisionScope scope(c.revision);
        ReconcileBench bench;
        // The first block's corner (2, 0, 0) on its face x = 2, approached
        // from inside the face.
        const Point3 corner{2, 0, 0};
        const Point3 near = corner + geometry::Vector3(0, 1, 1) * (c.distance * linearTolerance / std::sqrt(2.0));
        const Endpoint end = bench.endAt(near);
        bench.addCut(end);
        bench.engine->reconcileCutEndpoints();
        const Endpoint& result = bench.engine->cuts.front().startEndpoint;
        EXPECT_EQ(result.trimOccurrence[0].has_value(), c.attached);
        if (!c.attached) {
            EXPECT_EQ(result.uv[0], end.uv[0]);
            EXPECT_EQ(testing::contactRootPosition(*bench.engine, result.junction), near);
            continue;
        }
        // On the corner's vertex junction, at the end of an edge's curve,
        // on the coedge's point there.
        const Engine::Junction& root = bench.engine->junctions[result.junction];
        EXPECT_TRUE(root.vertex.isValid());
        EXPECT_EQ(root.position, corner);
        const geometry::NativeTrimOccurrence& coedge =
            Engine::trimOccurrence(bench.engine->faces[bench.faceA], *result.trimOccurrence[0]);
        ASSERT_TRUE(result.trimParameter[0].has_value());
        EXPECT_TRUE(*result.trimParameter[0] == coedge.lower || *result.trimParameter[0] == coedge.upper);
        EXPECT_EQ(result.uv[0], coedge.curve.evaluate(*result.trimParameter[0]).point);
        EXPECT_LE((bench.pointA(result.uv[0]) - corner).length(), 1e-12);
    }
}

// Both preparation passes check the engine's budget and cancellation.
TEST(FreeformArrangementPreparation, ReconciliationAndSplittingStopOnBudgetAndCancel) {
    const GeometryRevisionScope scope(24);
    const std::function<void(Engine&)> passes[] = {[](Engine& e) { e.reconcileCutEndpoints(); },
                                                   [](Engine& e) { e.splitNativeEdges(); }};
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::to_string(pass) + (cancel ? " cancelled" : " out of budget"));
            auto engine = testing::pairStagedEngine(overlappingReconcileBlocks());
            if (cancel) {
                engine->cancel = [] { return true; };
            } else {
                engine->workLimit = engine->workUsed.load();
            }
            try {
                passes[pass](*engine);
                ADD_FAILURE() << "not stopped";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.code, cancel ? "union_cancelled" : "union_budget");
            }
        }
    }
}

}  // namespace
}  // namespace morvi::topology
