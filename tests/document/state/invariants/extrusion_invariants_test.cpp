#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/holes/hole_callout.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;

using Edit = std::function<void(ExtrusionFeature&, testing::StateBuilder&)>;

struct PayloadCase {
    const char* name;
    Edit edit;
    const char* expected;
};

// Payloads of every kind, each built on a region Extrude of schema 4 whose
// other fields keep their neutral values; a case then breaks one rule.
class ExtrusionInvariantsTest : public ::testing::Test {
protected:
    std::string checkAfter(const Edit& edit) {
        testing::StateBuilder b;
        const FeatureId sketch = b.addSketch();
        const FeatureId target = b.addExtrude(sketch);
        const FeatureId feature = b.addExtrude(b.addSketch(), 10.0);
        ExtrusionFeature& record = b.extrusion(feature);
        record.parameters.targets.clear();
        edit(record, b);
        (void)target;
        return failureText([&] { b.state.checkInvariants(); });
    }

    void expectCases(const std::vector<PayloadCase>& cases) {
        for (const PayloadCase& c : cases) EXPECT_EQ(checkAfter(c.edit), c.expected) << c.name;
    }

    testing::ScopedFakeServices services;
};

// The feature targets the first Extrude's body by combining with it.
void combineWithFirstBody(ExtrusionFeature& f, testing::StateBuilder& b) {
    f.parameters.combineBody = b.state.bodies.front().id;
}

// Extrudes from schema 4 on take regions; earlier ones a curve chain.
void plainExtrude(ExtrusionFeature& f, std::uint16_t schema) {
    f.header.parameterSchema = schema;
    if (schema >= 4) return;
    f.parameters.regionKeys.clear();
    f.parameters.profileKey = "loop-v1/1";
}

Edit extrudeOfSchema(std::uint16_t schema, std::function<void(ExtrusionParameters&)> more = {}) {
    return [schema, more](ExtrusionFeature& f, testing::StateBuilder&) {
        plainExtrude(f, schema);
        if (more) more(f.parameters);
    };
}

Edit revolve(std::function<void(ExtrusionParameters&)> more = {}) {
    return [more](ExtrusionFeature& f, testing::StateBuilder&) {
        plainExtrude(f, 1);
        f.parameters.profileKey = "profile";
        f.header.kind = FeatureKind::revolve;
        f.parameters.revolve = RevolvePayload{};
        if (more) more(f.parameters);
    };
}

Edit sweep(std::uint16_t schema, std::function<void(ExtrusionParameters&)> more = {}) {
    return [schema, more](ExtrusionFeature& record, testing::StateBuilder& b) {
        const FeatureId id = record.header.id;
        const FeatureId path = b.addSketch();  // moves the feature list
        ExtrusionFeature& f = b.extrusion(id);
        plainExtrude(f, 1);
        f.header.parameterSchema = schema;
        f.parameters.profileKey = "profile";
        f.header.kind = FeatureKind::sweep;
        SweepPayload sweep;
        sweep.path = {path, b.sketch(path).identifiers};
        f.parameters.sweep = sweep;
        if (more) more(f.parameters);
    };
}

Edit loft(std::uint16_t schema, std::size_t sections, std::size_t guides,
          std::function<void(ExtrusionParameters&)> more = {}) {
    return [=](ExtrusionFeature& record, testing::StateBuilder& b) {
        const FeatureId id = record.header.id;
        LoftParameters loft;  // adding sketches moves the feature list
        for (std::size_t i = 0; i < sections; ++i) {
            const FeatureId section = b.addSketch();
            loft.sections.push_back({{section, b.sketch(section).identifiers}, "loop", 0, {}});
        }
        for (std::size_t i = 0; i < guides; ++i) {
            const FeatureId guide = b.addSketch();
            loft.guides.push_back({{guide, b.sketch(guide).identifiers}, ""});
        }
        ExtrusionFeature& f = b.extrusion(id);
        plainExtrude(f, 1);
        f.header.parameterSchema = schema;
        f.parameters.profileKey = "profile";
        f.header.kind = FeatureKind::loft;
        f.parameters.loft = loft;
        if (more) more(f.parameters);
    };
}

Edit withPayload(FeatureKind kind, std::function<void(ExtrusionParameters&)> payload) {
    return [kind, payload](ExtrusionFeature& f, testing::StateBuilder& b) {
        f.parameters.regionKeys.clear();
        f.header.kind = kind;
        combineWithFirstBody(f, b);
        payload(f.parameters);
    };
}

HoleCallout metricHole() {
    HoleCallout hole;
    EXPECT_TRUE(applyHoleTableEntry(hole, HoleStandard::isoMetric, HoleKind::simple, "M6", HoleFit::normal, 0));
    return hole;
}

TEST_F(ExtrusionInvariantsTest, ExtentKindAndEarlySchemas) {
    expectCases({
        {"the region Extrude", [](auto&, auto&) {}, "ok"},
        {"an opposite depth at the tolerance", [](auto& f, auto&) { f.parameters.oppositeDepth = 1e-5; },
         "Invalid extrusion extent payload"},
        {"an extent code of 4", [](auto& f, auto&) { f.parameters.extent = static_cast<ExtrusionExtent>(4); },
         "Invalid extrusion extent payload"},
        {"half a limit face key",
         [](auto& f, auto&) { f.parameters.limitFaceKey.rootFace = FaceId(documentNamespace, 3); },
         "Invalid extrusion extent payload"},
        {"an early Extrude that cuts", extrudeOfSchema(2, [](auto& p) { p.cut = true; }),
         "Practical extrusion requires its versioned payload"},
        {"an early Extrude of another opposite depth", extrudeOfSchema(1, [](auto& p) { p.oppositeDepth = 12; }),
         "Practical extrusion requires its versioned payload"},
        {"a cutting Extrude of schema 3", extrudeOfSchema(3, [](auto& p) { p.cut = true; }), "ok"},
        {"a loft record stored as an Extrude",
         [](auto& f, auto& b) {
             const FeatureId id = f.header.id;
             loft(1, 2, 0)(f, b);
             b.extrusion(id).header.kind = FeatureKind::extrude;
         },
         "Profile feature kind mismatch"},
        {"a surface Loft without its loft payload",
         [](auto& f, auto&) {
             plainExtrude(f, 4);
             f.header.kind = FeatureKind::surfaceLoft;
             f.parameters.surface = true;
         },
         "Profile feature kind mismatch"},
        {"a fill flag without the surface flag", [](auto& f, auto&) { f.parameters.fill = true; },
         "Profile feature kind mismatch"},
    });
}

TEST_F(ExtrusionInvariantsTest, HoleRibSplitLineEmbossAndSheetMetal) {
    const auto rib = [](ExtrusionParameters& p) { p.rib = RibParameters{2.0, 0, 0, false}; };
    const auto sheetMetal = [](ExtrusionFeature& f, auto&) {
        f.header.kind = FeatureKind::sheetMetalBase;
        f.parameters.sheetMetal = SheetMetalParameters{"steel", 2.0, 0.44, 2.0};
    };
    expectCases({
        {"a Hole",
         withPayload(FeatureKind::hole,
                     [](auto& p) {
                         p.hole = metricHole();
                         p.cut = true;
                     }),
         "ok"},
        {"a Hole that does not cut", withPayload(FeatureKind::hole, [](auto& p) { p.hole = metricHole(); }),
         "Invalid Hole parameter payload"},
        {"a Hole of an unknown size",
         withPayload(FeatureKind::hole,
                     [](auto& p) {
                         p.hole = metricHole();
                         p.hole->size = "M7.5";
                         p.cut = true;
                     }),
         "Invalid Hole parameter payload"},
        {"a Rib", withPayload(FeatureKind::rib, rib), "ok"},
        {"a Rib that cuts",
         withPayload(FeatureKind::rib,
                     [rib](auto& p) {
                         rib(p);
                         p.cut = true;
                     }),
         "Invalid Rib parameter payload"},
        {"a Rib of no thickness", withPayload(FeatureKind::rib, [](auto& p) { p.rib = RibParameters{}; }),
         "Invalid Rib parameter payload"},
        {"a Split Line by a plane with regions",
         withPayload(FeatureKind::splitLine,
                     [](auto& p) {
                         p.splitLine = SplitLineParameters{0, false, 0.0, false};
                         p.regionKeys = {"r1"};
                     }),
         "Invalid Split Line parameter payload"},
        {"an Emboss with a start offset",
         withPayload(FeatureKind::emboss,
                     [](auto& p) {
                         p.emboss = EmbossParameters{0, 1.0, false};
                         p.startOffset = 1.0;
                     }),
         "Invalid Emboss parameter payload"},
        {"a Sheet Metal Base", sheetMetal, "ok"},
        {"a Sheet Metal Base joined to a body",
         [sheetMetal](auto& f, auto& b) {
             sheetMetal(f, b);
             combineWithFirstBody(f, b);
         },
         "Invalid Sheet Metal Base parameter payload"},
    });
}

TEST_F(ExtrusionInvariantsTest, RegionsTaperStartOffsetAndSideExtents) {
    const auto fill = [](std::uint16_t schema, std::vector<std::string> regions) -> Edit {
        return [=](ExtrusionFeature& f, auto&) {
            f.header.kind = FeatureKind::fill;
            f.header.parameterSchema = schema;
            f.parameters.surface = true;
            f.parameters.fill = true;
            f.parameters.regionKeys = regions;
        };
    };
    std::vector<std::string> many;
    for (int i = 0; i < 257; ++i) many.push_back("r" + std::to_string(1000 + i));
    const std::vector<std::string> most(many.begin(), many.end() - 1);
    expectCases({
        {"a Fill of schema 1 with regions", fill(1, {"a"}), "Invalid Fill region payload"},
        {"a Fill of schema 2 with ascending regions", fill(2, {"a", "b"}), "ok"},
        {"a Fill with descending regions", fill(2, {"b", "a"}), "Invalid Fill region payload"},
        {"a Fill with a repeated region", fill(2, {"a", "a"}), "Invalid Fill region payload"},
        {"a Fill with nothing", fill(2, {}), "A Fill needs regions or a chain"},
        {"256 regions", [most](auto& f, auto&) { f.parameters.regionKeys = most; }, "ok"},
        {"257 regions", [many](auto& f, auto&) { f.parameters.regionKeys = many; }, "Invalid Extrude region payload"},
        {"an empty region name", [](auto& f, auto&) { f.parameters.regionKeys = {""}; },
         "Invalid Extrude region payload"},
        {"a region Extrude without regions", [](auto& f, auto&) { f.parameters.regionKeys.clear(); },
         "A region Extrude needs regions"},
        {"regions and a chain key", [](auto& f, auto&) { f.parameters.profileKey = "run-v1/2"; },
         "Invalid Extrude region payload"},
        {"a taper of 10 at schema 5", extrudeOfSchema(5, [](auto& p) { p.taper = 10.0; }), "ok"},
        {"a taper of 88.9", extrudeOfSchema(5, [](auto& p) { p.taper = 88.9; }), "ok"},
        {"a taper of 89", extrudeOfSchema(5, [](auto& p) { p.taper = 89.0; }), "Invalid Extrude taper payload"},
        {"schema 5 without taper", extrudeOfSchema(5), "Invalid Extrude taper payload"},
        {"a taper at schema 4", extrudeOfSchema(4, [](auto& p) { p.taper = 3.0; }), "Invalid Extrude taper payload"},
        {"a start offset of -1 000 000", extrudeOfSchema(6, [](auto& p) { p.startOffset = -1'000'000.0; }), "ok"},
        {"a start offset beyond", extrudeOfSchema(6, [](auto& p) { p.startOffset = 1'000'000.001; }),
         "Invalid Extrude start offset payload"},
        {"schema 6 without a start offset", extrudeOfSchema(6), "Invalid Extrude start offset payload"},
        {"a two-sided Extrude up to a face at schema 7",
         extrudeOfSchema(7,
                         [](auto& p) {
                             p.extent = ExtrusionExtent::twoSided;
                             p.oppositeSideExtent = ExtrusionExtent::upToFace;
                             p.oppositeLimitFace = FaceId(documentNamespace, 3);
                         }),
         "ok"},
        {"side extents at schema 6",
         extrudeOfSchema(6,
                         [](auto& p) {
                             p.extent = ExtrusionExtent::twoSided;
                             p.primarySideExtent = ExtrusionExtent::throughAll;
                         }),
         "Invalid Extrude start offset payload"},
        {"a side code of 1",
         extrudeOfSchema(7,
                         [](auto& p) {
                             p.extent = ExtrusionExtent::twoSided;
                             p.primarySideExtent = ExtrusionExtent::twoSided;
                         }),
         "Invalid Extrude side extent payload"},
        {"an opposite limit face without the opposite side up to it",
         extrudeOfSchema(4, [](auto& p) { p.oppositeLimitFace = FaceId(documentNamespace, 3); }),
         "Invalid Extrude side extent payload"},
    });
}

TEST_F(ExtrusionInvariantsTest, LoftSweepAndRevolve) {
    const double angularToleranceInDegrees = 1e-8 * 360.0 / (2.0 * 3.141592653589793);
    ASSERT_LT(5e-7, angularToleranceInDegrees);
    ASSERT_LT(angularToleranceInDegrees, 6e-7);
    expectCases({
        {"a Loft of 15 sections", loft(1, 15, 0), "ok"},
        {"a Loft of 16 sections", loft(1, 16, 0), "Invalid Loft parameter payload"},
        {"a Loft of schema 3 without guides", loft(3, 2, 0), "Invalid Loft parameter payload"},
        {"a Loft of schema 3 with a guide", loft(3, 2, 1), "ok"},
        {"a Loft of schema 2 with a guide", loft(2, 2, 1), "Invalid Loft parameter payload"},
        {"a Loft of schema 4 with nine guides", loft(4, 2, 9, [](auto& p) { p.loft->chain = true; }),
         "Invalid Loft parameter payload"},
        {"a Loft of schema 4 with chain keys", loft(4, 2, 8, [](auto& p) { p.loft->chain = true; }), "ok"},
        {"a Loft of schema 4 without chain keys", loft(4, 2, 1), "Invalid Loft parameter payload"},
        {"a section on the profile sketch", loft(1, 2, 0, [](auto& p) { p.loft->sections[1].sketch = p.profile; }),
         "Invalid Loft parameter payload"},
        {"a start shift of 65", loft(1, 2, 0, [](auto& p) { p.loft->sections[0].startShift = 65; }),
         "Invalid Loft parameter payload"},
        {"a chained section at schema 1",
         loft(1, 2, 0,
              [](auto& p) {
                  p.loft->sections[0].chain = LoftChain{EntityId(documentNamespace, 3), 1};
              }),
         "Invalid Loft parameter payload"},
        {"two guides on one sketch with different keys",
         loft(4, 2, 2,
              [](auto& p) {
                  p.loft->guides[1].sketch = p.loft->guides[0].sketch;
                  p.loft->guides[0].key = "run-v1/a";
                  p.loft->guides[1].key = "run-v1/b";
              }),
         "ok"},
        {"two guides on one sketch with the same key",
         loft(4, 2, 2,
              [](auto& p) {
                  p.loft->guides[1].sketch = p.loft->guides[0].sketch;
                  p.loft->guides[0].key = "run-v1/a";
                  p.loft->guides[1].key = "run-v1/a";
              }),
         "Invalid Loft parameter payload"},
        {"a Sweep with twist 5 at schema 3", sweep(3, [](auto& p) { p.sweep->twist = 5.0; }), "ok"},
        {"a Sweep with twist 5 at schema 2", sweep(2, [](auto& p) { p.sweep->twist = 5.0; }),
         "Invalid Sweep parameter payload"},
        {"a Sweep from the other end at schema 2", sweep(2, [](auto& p) { p.sweep->pathStart = 2; }), "ok"},
        {"a Sweep from the other end at schema 1", sweep(1, [](auto& p) { p.sweep->pathStart = 2; }),
         "Invalid Sweep parameter payload"},
        {"a guided Sweep with twist",
         sweep(4,
               [](auto& p) {
                   p.sweep->guide = {FeatureId(documentNamespace, 4444), EntityId(documentNamespace, 4445)};
                   p.sweep->twist = 5.0;
               }),
         "Invalid Sweep parameter payload"},
        {"a guided Sweep at schema 4",
         sweep(4,
               [](auto& p) {
                   p.sweep->guide = {FeatureId(documentNamespace, 4444), EntityId(documentNamespace, 4445)};
               }),
         "ok"},
        {"a Sweep along its profile", sweep(1, [](auto& p) { p.sweep->path = p.profile; }),
         "Invalid Sweep parameter payload"},
        {"a Revolve of 360 degrees", revolve(), "ok"},
        {"a Revolve of 360.0001 degrees", revolve([](auto& p) { p.revolve->angle = 360.0001; }),
         "Invalid Revolve parameter payload"},
        {"a Revolve of 6e-7 degrees", revolve([](auto& p) { p.revolve->angle = 6e-7; }), "ok"},
        {"a Revolve of 5e-7 degrees", revolve([](auto& p) { p.revolve->angle = 5e-7; }),
         "Invalid Revolve parameter payload"},
        {"a Revolve about a datum axis at schema 1", revolve([](auto& p) {
             p.revolve->axisKind = 4;
             p.revolve->axisDatum = EntityId(documentNamespace, 904);
         }),
         "Invalid Revolve parameter payload"},
        {"a Revolve about a sketch line without the line", revolve([](auto& p) { p.revolve->axisKind = 3; }),
         "Invalid Revolve parameter payload"},
        {"a Revolve into two bodies",
         [](ExtrusionFeature& f, testing::StateBuilder& b) {
             revolve()(f, b);
             combineWithFirstBody(f, b);
             f.parameters.targets = {b.state.bodies.front().id};
         },
         "Invalid Revolve parameter payload"},
    });
}

}  // namespace
}  // namespace morvi::document
