#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/records/world_frame.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using testing::documentNamespace;
using testing::failureText;

enum class Scope { plain, refreshed, suppressed };

// Two planar sketches on the XY datum: the first, under test, holds a
// horizontal line, a vertical line and a circle; the second one line.
struct SketchFixture {
    testing::StateBuilder b;
    FeatureId sketch, other;
    SketchEntityId horizontal, vertical, circle;

    SketchFixture() {
        sketch = b.addSketch();
        other = b.addSketch();
        SketchFeature& s = b.sketch(sketch);
        horizontal = sketchEntityId(s.entities.front());
        vertical = SketchEntityId(documentNamespace, b.next());
        circle = SketchEntityId(documentNamespace, b.next());
        s.entities.push_back(SketchLineEntity{vertical, {10, 0}, {10, 5}});
        s.entities.push_back(SketchCircleEntity{circle, {3, 3}, 1});
    }

    SketchFeature& s() { return b.sketch(sketch); }

    SketchConstraintId nextConstraint() { return SketchConstraintId(documentNamespace, b.next()); }

    SketchConstraint& relate(SketchConstraintKind kind, std::vector<SketchSelectionReference> members) {
        SketchConstraint relation;
        relation.id = nextConstraint();
        relation.kind = kind;
        relation.members = std::move(members);
        s().constraints.emplace_back(std::move(relation));
        return std::get<SketchConstraint>(s().constraints.back());
    }

    SketchCoincidence& coincide(std::uint8_t authorship) {
        SketchCoincidence coincidence;
        coincidence.id = nextConstraint();
        coincidence.subject = {vertical, 1};
        coincidence.target = {1, retagged<EntityIdTag>(horizontal), 1.0};
        coincidence.junctionU = 10.0;
        coincidence.junctionV = 0.0;
        coincidence.authorship = authorship;
        s().constraints.emplace_back(coincidence);
        return std::get<SketchCoincidence>(s().constraints.back());
    }

    SketchPattern& pattern(std::size_t sources, std::size_t instances) {
        SketchPattern p;
        p.id = EntityId(documentNamespace, b.next());
        p.placement = {5.0, 0.0, 0.0, 0.0};
        for (std::size_t i = 0; i < sources + instances; ++i) {
            const SketchEntityId id(documentNamespace, b.next());
            s().entities.push_back(SketchLineEntity{id, {0, double(i)}, {1, double(i)}});
            (i < sources ? p.sources : p.instances).push_back(id);
        }
        s().header.parameterSchema = 21;
        s().patterns.push_back(p);
        return s().patterns.back();
    }
};

SketchSelectionReference whole(const SketchEntityId& id) { return {id, SketchReferencePart::whole, 0, {}}; }

struct SketchCase {
    const char* name;
    Scope scope;
    std::function<void(SketchFixture&)> edit;
    const char* expected;
};

class SketchInvariantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.setup.datumPlacements.insert_or_assign(testing::StateBuilder().xyPlane(), worldFrame());
    }

    std::string checkAfter(Scope scope, const std::function<void(SketchFixture&)>& edit) {
        SketchFixture f;
        edit(f);
        if (scope == Scope::refreshed) f.b.state.refreshedFeatures = {f.sketch};
        if (scope == Scope::suppressed) f.b.state.retainedSuppressions[f.sketch] = {SuppressionKind::user, ""};
        return failureText([&] { f.b.state.checkInvariants(); });
    }

    void expectCases(const std::vector<SketchCase>& cases) {
        for (const SketchCase& c : cases) EXPECT_EQ(checkAfter(c.scope, c.edit), c.expected) << c.name;
    }

    testing::ScopedFakeServices services;
};

TEST_F(SketchInvariantsTest, BoundaryFallbackViewAndFrame) {
    const auto shifted = AxisPlacement3(Point3(0, 0, 2), Direction3(0, 0, 1), Direction3(1, 0, 0));
    expectCases({
        {"the fixture, refreshed", Scope::refreshed, [](auto&) {}, "ok"},
        {"two sketches with one Sketch ID", Scope::plain,
         [](auto& f) { f.b.sketch(f.other).identifiers = f.s().identifiers; }, "2D sketch feature boundary is invalid"},
        {"a 3-D sketch on a datum", Scope::plain, [](auto& f) { f.s().sketchKind = SketchKind::spatial; },
         "2D sketch feature boundary is invalid"},
        {"a name of 241 characters", Scope::plain, [](auto& f) { f.s().header.name = std::string(241, 's'); },
         "2D sketch feature boundary is invalid"},
        {"a fallback at schema 16", Scope::plain,
         [](auto& f) {
             f.s().header.parameterSchema = 16;
             f.s().fallbackPlane = worldFrame();
         },
         "Invalid sketch fallback version or kind"},
        {"a matching fallback at schema 17", Scope::plain,
         [](auto& f) {
             f.s().header.parameterSchema = 17;
             f.s().fallbackPlane = worldFrame();
         },
         "ok"},
        {"a fallback off the sketch plane", Scope::plain, [shifted](auto& f) { f.s().fallbackPlane = shifted; },
         "Fallback must retain the sketch plane and orientation"},
        {"an unconfirmed sketch without fallback", Scope::plain, [](auto& f) { f.s().unconfirmed = true; },
         "Unconfirmed sketch must retain its fallback"},
        {"a view code of 4", Scope::plain,
         [](auto& f) {
             f.s().view = SketchView{0, 4};
         },
         "Invalid sketch view"},
        {"a refreshed sketch moved off its datum", Scope::refreshed, [shifted](auto& f) { f.s().frame = shifted; },
         "2D sketch frame does not match its support"},
        {"the same sketch when not refreshed", Scope::suppressed, [shifted](auto& f) { f.s().frame = shifted; }, "ok"},
        {"an unconfirmed sketch on its fallback", Scope::refreshed,
         [shifted](auto& f) {
             f.s().frame = shifted;
             f.s().fallbackPlane = shifted;
             f.s().unconfirmed = true;
         },
         "ok"},
    });
}

TEST_F(SketchInvariantsTest, EntitiesAndRelations) {
    using Kind = SketchConstraintKind;
    const auto external = [](std::uint8_t kind) {
        SketchSelectionReference member;
        member.external = ExternalSketchReference{kind, EntityId(documentNamespace, 3), 0, 0, 0, {}};
        return member;
    };
    expectCases({
        {"an entity identity of another sketch", Scope::plain,
         [](auto& f) { f.s().entities.push_back(f.b.sketch(f.other).entities.front()); },
         "Sketch entity identity is invalid or duplicated"},
        {"a zero-length line, fully verified", Scope::suppressed,
         [](auto& f) {
             std::get<SketchLineEntity>(f.s().entities.front()).end = {0, 0};
         },
         "invalid_sketch_geometry: a line would be shorter than the modelling tolerance"},
        {"the same line when not verified", Scope::plain,
         [](auto& f) {
             std::get<SketchLineEntity>(f.s().entities.front()).end = {0, 0};
         },
         "ok"},
        {"a repeated constraint identity", Scope::plain,
         [](auto& f) {
             f.relate(Kind::horizontal, {whole(f.horizontal)});
             f.s().constraints.push_back(f.s().constraints.back());
         },
         "Sketch constraint identity is invalid or duplicated"},
        {"collinear at schema 18", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 18;
             f.relate(Kind::collinear, {whole(f.horizontal), whole(f.vertical)});
         },
         "External constraint members and collinear need sketch schema 19"},
        {"equal at schema 20", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 20;
             f.relate(Kind::equal, {whole(f.horizontal), whole(f.vertical)});
         },
         "The relation needs sketch schema 21"},
        {"horizontal on one line at schema 19", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 19;
             f.relate(Kind::horizontal, {whole(f.horizontal)});
         },
         "ok"},
        {"horizontal between two points at schema 20", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 20;
             f.relate(Kind::horizontal, {{f.horizontal, SketchReferencePart::start, 0, {}},
                                         {f.vertical, SketchReferencePart::end, 0, {}}});
         },
         "The relation needs sketch schema 21"},
        {"parallel to an ellipse axis at schema 24", Scope::suppressed,
         [](auto& f) {
             const SketchEntityId ellipse(documentNamespace, f.b.next());
             f.s().entities.push_back(SketchEllipseEntity{ellipse, {0, 0}, {1, 0}, 4, 2, false, 0, 6.283185307179586});
             f.s().header.parameterSchema = 24;
             f.relate(Kind::parallel, {whole(f.horizontal), whole(ellipse)});
         },
         "An ellipse axis relation needs sketch schema 25"},
        {"a surface on a horizontal relation", Scope::suppressed,
         [](auto& f) { f.relate(Kind::horizontal, {whole(f.horizontal)}).surface = RelationSurface{}; },
         "Only an On surface relation stores a surface"},
        {"an external member of an unknown kind", Scope::suppressed,
         [external](auto& f) {
             f.relate(Kind::coincident, {{f.horizontal, SketchReferencePart::end, 0, {}}, external(200)});
         },
         "Invalid external constraint member"},
        {"horizontal on a circle", Scope::suppressed, [](auto& f) { f.relate(Kind::horizontal, {whole(f.circle)}); },
         "Invalid geometric constraint members"},
        {"fixed at schema 17", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 17;
             f.relate(Kind::fixed, {whole(f.circle)});
         },
         "Fixed constraint requires its versioned anchor payload"},
        {"anchors on a vertical relation", Scope::suppressed,
         [](auto& f) { f.relate(Kind::vertical, {whole(f.vertical)}).anchors = {Point3(0, 0, 0)}; },
         "Unexpected fixed anchors"},
        {"a snap in a planar sketch", Scope::suppressed,
         [](auto& f) {
             f.relate(Kind::coincident, {{f.horizontal, SketchReferencePart::end, 0, {}}}).snap =
                 SketchSnapTarget{1, EntityId(documentNamespace, 3), 0.0, 0, 0, 0};
         },
         "invalid_spatial_snap_constraint"},
        {"a broken relation in a sketch not verified", Scope::plain,
         [](auto& f) { f.relate(Kind::horizontal, {whole(f.circle)}); }, "ok"},
    });
}

TEST_F(SketchInvariantsTest, Coincidences) {
    expectCases({
        {"an automatic junction at the joined point", Scope::suppressed, [](auto& f) { f.coincide(1); }, "ok"},
        {"an automatic junction stored 1e-12 away", Scope::suppressed,
         [](auto& f) { f.coincide(1).junctionU = 10.0 + 1e-12; }, "Automatic chain junction group is inconsistent"},
        {"an automatic junction onto the middle of a curve", Scope::suppressed,
         [](auto& f) { f.coincide(1).target.parameter = 0.5; }, "Automatic chain junction group is inconsistent"},
        {"a junction made by the user anywhere", Scope::suppressed, [](auto& f) { f.coincide(2).junctionU = 99.0; },
         "ok"},
        {"an authorship of 3", Scope::suppressed, [](auto& f) { f.coincide(3); },
         "Sketch coincidence authorship is invalid"},
        {"a target kind of 10 at schema 15", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 15;
             f.coincide(2).target.kind = 10;
         },
         "Sketch constraint target kind is invalid"},
        {"a target kind of 10 at schema 16", Scope::suppressed,
         [](auto& f) {
             f.s().header.parameterSchema = 16;
             f.coincide(2).target.kind = 10;
         },
         "ok"},
        {"an end byte of 3", Scope::suppressed, [](auto& f) { f.coincide(2).subject.end = 3; },
         "Sketch constraint endpoint is invalid"},
        {"a missing subject", Scope::suppressed,
         [](auto& f) { f.coincide(2).subject.entity = SketchEntityId(documentNamespace, 4040); },
         "Sketch constraint subject is missing"},
        {"a junction that is not finite", Scope::suppressed,
         [](auto& f) { f.coincide(2).junctionV = std::numeric_limits<double>::infinity(); },
         "Sketch coincidence constraint is invalid"},
    });
}

TEST_F(SketchInvariantsTest, OperationsPatternsDimensionsAndSolution) {
    const auto operation = [](SketchFixture& f, std::size_t arguments) -> SketchOperation& {
        SketchOperation o;
        o.id = EntityId(f.s().identifiers.namespaceWord(), f.b.next());
        o.kind = "offset";
        o.outputs = {f.vertical};
        o.arguments.assign(arguments, 1.0);
        f.s().operations.push_back(o);
        return f.s().operations.back();
    };
    expectCases({
        {"an operation of 1 024 arguments", Scope::plain, [operation](auto& f) { operation(f, 1024); }, "ok"},
        {"an operation of 1 025 arguments", Scope::plain, [operation](auto& f) { operation(f, 1025); },
         "Invalid sketch operation provenance"},
        {"an operation in another namespace", Scope::plain,
         [operation](auto& f) { operation(f, 0).id = EntityId(77, 1); }, "Invalid sketch operation provenance"},
        {"an operation kind of 65 characters", Scope::plain,
         [operation](auto& f) { operation(f, 0).kind = std::string(65, 'k'); }, "Invalid sketch operation provenance"},
        {"a non-finite argument", Scope::plain, [operation](auto& f) { operation(f, 2).arguments[1] = std::nan(""); },
         "Non-finite sketch operation argument"},
        {"an output twice", Scope::plain, [operation](auto& f) { operation(f, 0).outputs.push_back(f.vertical); },
         "Broken operation output"},
        {"2 sources and 2 046 instances", Scope::plain, [](auto& f) { f.pattern(2, 2046); }, "ok"},
        {"2 sources and 2 048 instances", Scope::plain, [](auto& f) { f.pattern(2, 2048); },
         "Invalid sketch pattern relation"},
        {"2 sources and 3 instances", Scope::plain, [](auto& f) { f.pattern(2, 3); },
         "Invalid sketch pattern relation"},
        {"a circular pattern of a full turn", Scope::plain,
         [](auto& f) {
             SketchPattern& p = f.pattern(1, 3);
             p.circular = true;
             p.angle = 2.0 * std::numbers::pi;
         },
         "ok"},
        {"a circular pattern of no angle", Scope::plain, [](auto& f) { f.pattern(1, 3).circular = true; },
         "Invalid sketch pattern relation"},
        {"a linear pattern without a step", Scope::plain,
         [](auto& f) {
             f.pattern(1, 2).placement = {0, 0, 1, 1};
         },
         "Invalid sketch pattern relation"},
        {"a pattern with a constraint's identity", Scope::plain,
         [](auto& f) {
             SketchPattern& p = f.pattern(1, 1);
             const SketchConstraintId id = f.relate(SketchConstraintKind::horizontal, {whole(f.horizontal)}).id;
             f.s().patterns.back().id = retagged<EntityIdTag>(id);
             (void)p;
         },
         "Invalid sketch pattern relation"},
        {"patterns at schema 19", Scope::plain,
         [](auto& f) {
             f.pattern(1, 1);
             f.s().header.parameterSchema = 19;
         },
         "Pattern relations need 2D sketch schema 20"},
        {"a pattern instance of another kind", Scope::plain, [](auto& f) { f.pattern(1, 1).instances = {f.circle}; },
         "Invalid sketch pattern instance"},
        {"a pattern instance that is also its source", Scope::plain,
         [](auto& f) {
             SketchPattern& p = f.pattern(1, 1);
             p.instances = {p.sources.front()};
         },
         "Invalid sketch pattern instance"},
        {"an empty instance is skipped", Scope::plain, [](auto& f) { f.pattern(1, 2).instances[1] = SketchEntityId(); },
         "ok"},
        {"a missing pattern source", Scope::plain,
         [](auto& f) { f.pattern(1, 1).sources = {SketchEntityId(documentNamespace, 4141)}; },
         "Invalid sketch pattern source"},
        {"a label that is not finite", Scope::plain,
         [](auto& f) {
             SketchDimension d;
             d.id = EntityId(documentNamespace, f.b.next());
             d.labelX = std::numeric_limits<double>::infinity();
             f.s().dimensions.push_back(d);
         },
         "Invalid dimension presentation position"},
        {"two dimensions of one identity, fully verified", Scope::suppressed,
         [](auto& f) {
             SketchDimension d;
             d.id = EntityId(documentNamespace, f.b.next());
             f.s().dimensions = {d, d};
         },
         "duplicate_dimension_id"},
        {"an unsatisfied relation when not refreshed", Scope::suppressed,
         [](auto& f) { f.relate(SketchConstraintKind::vertical, {whole(f.horizontal)}); }, "ok"},
        {"an unsatisfied relation when refreshed", Scope::refreshed,
         [](auto& f) { f.relate(SketchConstraintKind::vertical, {whole(f.horizontal)}); },
         "Unsatisfied sketch constraints"},
    });
}

}  // namespace
}  // namespace morvi::document
