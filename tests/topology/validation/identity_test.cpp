#include <gtest/gtest.h>

#include <functional>

#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/skeleton_checks.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;

BrepEntityRef refOf(BrepEntityKind kind, std::uint64_t ns, std::uint64_t value) { return {kind, {ns, value}}; }

template <class Tag>
BrepEntityRef refOf(BrepEntityKind kind, const geometry::StableId<Tag>& id) {
    return makeEntityRef(kind, id);
}

BrepValidationReport stageOne(const BrepStorage& storage) {
    BrepValidationReport report;
    const bool passed = checkEntities(*publish(storage), report);
    EXPECT_EQ(passed, report.diagnostics.empty());
    return report;
}

TEST(ValidationIdentity, SoundBodyPassesAndEveryFindingCarriesStageOne) {
    EXPECT_TRUE(stageOne(boxStorage()).diagnostics.empty());
    BrepStorage broken = boxStorage();
    broken.edges[3].start = VertexId(21, 0);
    for (const BrepDiagnostic& d : stageOne(broken).diagnostics) EXPECT_EQ(d.stage, 1);
}

TEST(ValidationIdentity, CandidateWithoutBodyIsReportedAndStillChecked) {
    BrepStorage s = boxStorage();
    s.bodies.clear();
    s.edges[0].curve = CurveId(21, 888888);
    const BrepValidationReport report = stageOne(s);
    ASSERT_EQ(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].code, static_cast<std::uint16_t>(BrepDiagnosticCode::missingReference));
    EXPECT_EQ(report.diagnostics[0].detail, "B-rep candidate contains no body");
    EXPECT_EQ(report.diagnostics[0].primary, BrepEntityRef{});
    EXPECT_EQ(report.diagnostics[0].secondary, BrepEntityRef{});
    EXPECT_EQ(report.diagnostics[1].detail, "Curve reference is missing or stale");
}

TEST(ValidationIdentity, DuplicatesNameTheFirstHolderInKindOrder) {
    BrepStorage s = boxStorage();
    const CurveId curve = s.curves[0].id();
    const geometry::StableId<geometry::FaceIdTag> shared(curve.namespaceWord(), curve.value());
    // Rewire the holders of the face so that references still resolve.
    const FaceId oldFace = s.faces[0].id;
    s.faces[0].id = FaceId(shared.namespaceWord(), shared.value());
    for (FaceId& id : s.shells[0].faces)
        if (id == oldFace) id = s.faces[0].id;
    s.vertices[2].id = VertexId(curve.namespaceWord(), curve.value());
    const BrepValidationReport report = stageOne(s);
    std::vector<BrepDiagnostic> duplicates;
    for (const BrepDiagnostic& d : report.diagnostics)
        if (d.code == static_cast<std::uint16_t>(BrepDiagnosticCode::duplicateIdentity)) duplicates.push_back(d);
    ASSERT_EQ(duplicates.size(), 2u);
    // Tables are visited curve, surface, vertex, ..., face: the vertex comes
    // before the face, and both name the curve.
    EXPECT_EQ(duplicates[0].primary, refOf(BrepEntityKind::vertex, s.vertices[2].id));
    EXPECT_EQ(duplicates[1].primary, refOf(BrepEntityKind::face, s.faces[0].id));
    for (const BrepDiagnostic& d : duplicates) {
        EXPECT_EQ(d.secondary, refOf(BrepEntityKind::curve, curve));
        EXPECT_EQ(d.detail, "B-rep entity identity is duplicated");
    }
}

TEST(ValidationIdentity, ZeroIdentitiesAreInvalidAndNeverDuplicates) {
    BrepStorage s = boxStorage();
    s.loops[0].id = LoopId(21, 0);
    s.loops[1].id = LoopId(21, 0);
    s.bodies[0].id = BodyId(0, 5);
    const BrepValidationReport report = stageOne(s);
    std::size_t invalid = 0;
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_NE(d.code, static_cast<std::uint16_t>(BrepDiagnosticCode::duplicateIdentity));
        if (d.code != static_cast<std::uint16_t>(BrepDiagnosticCode::invalidIdentity)) continue;
        ++invalid;
        EXPECT_EQ(d.detail, "B-rep entity identity is invalid");
        EXPECT_EQ(d.secondary, BrepEntityRef{});
    }
    EXPECT_EQ(invalid, 3u);
}

struct ReferenceCase {
    const char* name;
    std::function<void(BrepStorage&)> breakIt;
    BrepDiagnosticCode code;
    std::string detail;
    std::function<BrepEntityRef(const BrepStorage&)> primary;
    std::function<BrepEntityRef(const BrepStorage&)> secondary;
};

TEST(ValidationIdentity, EachTypedReferenceIsResolvedInItsOwnTable) {
    const std::vector<ReferenceCase> cases{
        {"curve naming a surface",
         [](BrepStorage& s) {
             s.edges[0].curve = CurveId(s.surfaces[1].id().namespaceWord(), s.surfaces[1].id().value());
         },
         BrepDiagnosticCode::wrongEntityType, "Curve reference has the wrong entity type",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::edge, s.edges[0].id); },
         [](const BrepStorage& s) { return refOf(BrepEntityKind::surface, s.surfaces[1].id()); }},
        {"curve naming nothing", [](BrepStorage& s) { s.edges[0].curve = CurveId(21, 424242); },
         BrepDiagnosticCode::missingReference, "Curve reference is missing or stale",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::edge, s.edges[0].id); },
         [](const BrepStorage&) { return refOf(BrepEntityKind::curve, 21, 424242); }},
        {"end vertex with a zero value", [](BrepStorage& s) { s.edges[1].end = VertexId(21, 0); },
         BrepDiagnosticCode::missingReference, "End vertex reference is invalid",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::edge, s.edges[1].id); },
         [](const BrepStorage&) { return refOf(BrepEntityKind::vertex, 21, 0); }},
        {"p-curve surface naming an edge",
         [](BrepStorage& s) { s.pCurves[0].surface = SurfaceId(s.edges[0].id.namespaceWord(), s.edges[0].id.value()); },
         BrepDiagnosticCode::wrongEntityType, "Surface reference has the wrong entity type",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::pCurve, s.pCurves[0].id); },
         [](const BrepStorage& s) { return refOf(BrepEntityKind::edge, s.edges[0].id); }},
        {"face bound loop naming nothing", [](BrepStorage& s) { s.faceBounds[2].loop = LoopId(21, 515151); },
         BrepDiagnosticCode::missingReference, "Loop reference is missing or stale",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::faceBound, s.faceBounds[2].id); },
         [](const BrepStorage&) { return refOf(BrepEntityKind::loop, 21, 515151); }},
        {"shell face naming a shell",
         [](BrepStorage& s) { s.shells[0].faces[1] = FaceId(s.shells[0].id.namespaceWord(), s.shells[0].id.value()); },
         BrepDiagnosticCode::wrongEntityType, "Face reference has the wrong entity type",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::shell, s.shells[0].id); },
         [](const BrepStorage& s) { return refOf(BrepEntityKind::shell, s.shells[0].id); }},
        {"body shell naming nothing", [](BrepStorage& s) { s.bodies[0].shells[0] = ShellId(3, 3); },
         BrepDiagnosticCode::missingReference, "Shell reference is missing or stale",
         [](const BrepStorage& s) { return refOf(BrepEntityKind::body, s.bodies[0].id); },
         [](const BrepStorage&) { return refOf(BrepEntityKind::shell, 3, 3); }},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrepStorage s = closedCylinderStorage();
        c.breakIt(s);
        const BrepValidationReport report = stageOne(s);
        ASSERT_FALSE(report.diagnostics.empty());
        const BrepDiagnostic& d = report.diagnostics.front();
        EXPECT_EQ(d.code, static_cast<std::uint16_t>(c.code));
        EXPECT_EQ(d.detail, c.detail);
        EXPECT_EQ(d.primary, c.primary(s));
        EXPECT_EQ(d.secondary, c.secondary(s));
    }
}

TEST(ValidationIdentity, RepeatedDanglingUseIsReportedOncePerListing) {
    BrepStorage s = boxStorage();
    s.loops[0].edgeUses = {EdgeUseId(21, 616161), EdgeUseId(21, 616161)};
    const BrepValidationReport report = stageOne(s);
    ASSERT_EQ(report.diagnostics.size(), 2u);
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_EQ(d.detail, "Edge use reference is missing or stale");
        EXPECT_EQ(d.primary, refOf(BrepEntityKind::loop, s.loops[0].id));
        EXPECT_EQ(d.secondary, refOf(BrepEntityKind::edgeUse, 21, 616161));
    }
}

TEST(ValidationIdentity, LocateEntityScansTablesInKindOrder) {
    BrepStorage s = boxStorage();
    const auto published = publish(s);
    const Brep& brep = *published;
    const SurfaceId surface = s.surfaces[2].id();
    EXPECT_EQ(locateEntity(brep, surface.namespaceWord(), surface.value()), refOf(BrepEntityKind::surface, surface));
    EXPECT_EQ(locateEntity(brep, s.bodies[0].id.namespaceWord(), s.bodies[0].id.value()),
              refOf(BrepEntityKind::body, s.bodies[0].id));
    EXPECT_EQ(locateEntity(brep, 21, 999999), BrepEntityRef{});
}

}  // namespace
}  // namespace morvi::topology
