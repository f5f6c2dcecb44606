#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "topology/arrangement/retained_region_assembly.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// Split edges of blocks with p-curves on their planes, and the retained
// regions that bound each block (keys from `firstKey`, faces z-, z+, y-, y+,
// x-, x+, each counter-clockwise seen from outside).
class BlockSource {
public:
    BlockSource() : builder_(21, {}, standardBrepLimits()) {}

    // `shared` reuses an existing vertex for the block corner at index 7
    // (the hi corner) or 0 (the lo corner) when given.
    std::vector<RetainedFaceRegion> addBlock(const Point3& lo, const Point3& hi, std::uint64_t firstKey,
                                             std::uint64_t owner, std::uint32_t shellRole = 0,
                                             std::optional<std::pair<int, VertexId>> shared = std::nullopt) {
        std::array<Point3, 8> p{lo, lo, lo, lo, lo, lo, lo, lo};
        std::array<VertexId, 8> v;
        for (int i = 0; i < 8; ++i) {
            p[i] = Point3((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
            v[i] = shared && shared->first == i ? shared->second : builder_.addVertex(p[i]);
        }
        corners_ = v;
        std::map<std::pair<int, int>, EdgeId> edges;
        for (int a = 0; a < 8; ++a)
            for (int bit : {1, 2, 4}) {
                const int b = a | bit;
                if (b == a) continue;
                const CurveId line = builder_.addLine(p[a], Direction3(p[b] - p[a]), {0.0, (p[b] - p[a]).length()});
                edges[{a, b}] = builder_.addEdge(line, v[a], v[b]);
            }
        // A void block's faces are read from inside: its cycles run backwards.
        std::array<std::array<int, 4>, 6> cycles{
            {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
        if (shellRole != 0)
            for (auto& c : cycles) std::reverse(c.begin(), c.end());
        const std::array<Vector3, 6> normals{Vector3(0, 0, -1), Vector3(0, 0, 1),  Vector3(0, -1, 0),
                                             Vector3(0, 1, 0),  Vector3(-1, 0, 0), Vector3(1, 0, 0)};
        std::vector<RetainedFaceRegion> regions;
        for (std::size_t f = 0; f < 6; ++f) {
            const Vector3 n = shellRole != 0 ? -normals[f] : normals[f];
            const Vector3 x = std::abs(n.x()) > 0.5 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
            const Vector3 y(n.y() * x.z() - n.z() * x.y(), n.z() * x.x() - n.x() * x.z(),
                            n.x() * x.y() - n.y() * x.x());
            const Point3 o = p[cycles[f][0]];
            const SurfaceId plane = builder_.addPlane(o, Direction3(n), Direction3(x));
            auto uv = [&](const Point3& q) {
                return ParameterPoint2(geometry::dot(q - o, x), geometry::dot(q - o, y));
            };
            RetainedFaceRegion region{firstKey + f, owner, plane, true, shellRole, {}};
            FaceArrangementLoop loop;
            for (std::size_t k = 0; k < 4; ++k) {
                const int a = cycles[f][k];
                const int b = cycles[f][(k + 1) % 4];
                const bool forward = a < b;
                const int s = forward ? a : b;
                const int e = forward ? b : a;
                const EdgeId edge = edges.at({s, e});
                const double length = (p[e] - p[s]).length();
                const ParameterPoint2 us = uv(p[s]);
                const ParameterPoint2 ue = uv(p[e]);
                const PCurveId pc = builder_.addPCurve(
                    edge, plane,
                    geometry::ParameterLine(us, {(ue.u - us.u) / length, (ue.v - us.v) / length}, {0.0, length}));
                loop.edges.push_back({{edge.namespaceWord(), edge.value(), pc.namespaceWord(), pc.value()},
                                      forward,
                                      v[a].value(),
                                      v[b].value()});
            }
            region.bounds.push_back(loop);
            regions.push_back(region);
        }
        return regions;
    }

    std::shared_ptr<const Brep> source() const { return makeBrep(builder_.brep().storage); }
    const std::array<VertexId, 8>& corners() const { return corners_; }

private:
    BrepBuilder builder_;
    std::array<VertexId, 8> corners_;
};

const TrimAssemblyLimits roomy{100, 1000, 10000};

TrimAssemblyResult assemble(const Brep& source, const std::vector<RetainedFaceRegion>& regions, bool sheet = false,
                            TrimAssemblyLimits limits = roomy, std::function<bool()> cancel = {}) {
    return assembleRetainedFaceRegions(source, regions, BrepValidationPolicy{}, limits, std::move(cancel), sheet);
}

void expectFailure(const TrimAssemblyResult& r, const std::string& code, const std::string& message) {
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.brep, nullptr);
    EXPECT_TRUE(r.faces.empty());
    EXPECT_TRUE(r.bodies.empty());
}

TEST(RegionAssemblyTest, ClosedBoxBecomesOneValidatedSolid) {
    BlockSource blocks;
    std::vector<RetainedFaceRegion> regions = blocks.addBlock(Point3(0, 0, 0), Point3(2, 3, 4), 10, 5);
    std::reverse(regions.begin(), regions.end());
    const auto source = blocks.source();
    const TrimAssemblyResult r = assemble(*source, regions);
    ASSERT_EQ(r.code, "trim_assembly_ready") << r.message;
    EXPECT_EQ(r.message, "Validated reconstructed native solid shells");
    ASSERT_NE(r.brep, nullptr);
    EXPECT_TRUE(r.report.valid);
    ASSERT_EQ(r.faces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.faces[i].key, 10 + i);
    ASSERT_EQ(r.bodies.size(), 1u);
    EXPECT_EQ(r.bodies[0].owner, 5u);
    EXPECT_EQ(r.brep->storage.shells.size(), 1u);
    ASSERT_EQ(r.report.bodyVolumes.size(), 1u);
    EXPECT_NEAR(r.report.bodyVolumes[0].volume, 24.0, 1e-9);
    // Validated afresh, independently of the build's own report.
    EXPECT_TRUE(validateBrep(*r.brep, BrepValidationPolicy{}).valid);
    // The source is left as it was.
    EXPECT_TRUE(source->storage.faces.empty());
}

TEST(RegionAssemblyTest, VoidShellsAndSheets) {
    BlockSource blocks;
    std::vector<RetainedFaceRegion> regions = blocks.addBlock(Point3(0, 0, 0), Point3(4, 4, 4), 1, 7);
    const auto hole = blocks.addBlock(Point3(1, 1, 1), Point3(2, 2, 2), 20, 7, 1);
    regions.insert(regions.end(), hole.begin(), hole.end());
    const auto source = blocks.source();
    const TrimAssemblyResult r = assemble(*source, regions);
    ASSERT_EQ(r.code, "trim_assembly_ready") << r.message;
    ASSERT_EQ(r.bodies.size(), 1u);
    EXPECT_EQ(r.brep->storage.shells.size(), 2u);
    EXPECT_NEAR(r.report.bodyVolumes.at(0).volume, 63.0, 1e-9);

    // A void with no outer shell of its own owner.
    std::vector<RetainedFaceRegion> orphan = hole;
    for (auto& region : orphan) region.owner = 9;
    std::vector<RetainedFaceRegion> both = blocks.addBlock(Point3(10, 0, 0), Point3(11, 1, 1), 40, 7);
    both.insert(both.end(), orphan.begin(), orphan.end());
    const auto second = blocks.source();
    expectFailure(assemble(*second, both), "trim_outer_shell",
                  "Each solid component requires one outer shell and explicitly assigned void shells");

    // An open box: five faces pass as a sheet but not as a solid.
    BlockSource open;
    std::vector<RetainedFaceRegion> five = open.addBlock(Point3(0, 0, 0), Point3(1, 1, 1), 1, 3);
    five.erase(five.begin() + 1);
    const auto openSource = open.source();
    expectFailure(assemble(*openSource, five), "trim_non_manifold",
                  "Every solid boundary edge must have exactly two retained uses");
    const TrimAssemblyResult sheet = assemble(*openSource, five, true);
    ASSERT_EQ(sheet.code, "trim_assembly_ready") << sheet.message;
    ASSERT_EQ(sheet.bodies.size(), 1u);
    EXPECT_EQ(sheet.faces.size(), 5u);
    const Body* body = sheet.brep->findBody(sheet.bodies[0].body);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->solid);
}

TEST(RegionAssemblyTest, BrokenTopologyIsRefusedByItsStage) {
    BlockSource blocks;
    const std::vector<RetainedFaceRegion> box = blocks.addBlock(Point3(0, 0, 0), Point3(1, 1, 1), 1, 3);
    const auto source = blocks.source();
    auto edited = [&](auto edit) {
        std::vector<RetainedFaceRegion> copy = box;
        edit(copy);
        return copy;
    };
    struct Case {
        std::string name;
        std::vector<RetainedFaceRegion> regions;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "trim_invalid_request", "Trim assembly requires regions and positive resource limits"},
        {"zero key", edited([](auto& r) { r[2].key = 0; }), "trim_invalid_region",
         "Retained face identity, body ownership or surface is missing"},
        {"zero owner", edited([](auto& r) { r[2].owner = 0; }), "trim_invalid_region",
         "Retained face identity, body ownership or surface is missing"},
        {"no surface", edited([](auto& r) { r[2].surface = SurfaceId(99, 99); }), "trim_invalid_region",
         "Retained face identity, body ownership or surface is missing"},
        {"duplicate key", edited([](auto& r) { r[2].key = r[3].key; }), "trim_duplicate_region",
         "Retained face region keys must be unique"},
        {"missing edge", edited([](auto& r) { r[2].bounds[0].edges[1].identity[1] = 999; }), "trim_missing_geometry",
         "Retained edge is missing"},
        {"foreign p-curve",
         edited([](auto& r) { r[2].bounds[0].edges[1].identity = r[3].bounds[0].edges[0].identity; }),
         "trim_missing_pcurve", "A trim occurrence must identify its matching native p-curve"},
        {"zero junction", edited([](auto& r) { r[2].bounds[0].edges[1].toOccurrence = 0; }), "trim_invalid_junction",
         "Trim junction identity is missing"},
        {"junction conflict", edited([](auto& r) {
             auto& e = r[2].bounds[0].edges;
             e[1].toOccurrence = e[0].fromOccurrence;
         }),
         "trim_junction_conflict", "A trim junction refers to different native vertices"},
        {"open", edited([](auto& r) { r[2].bounds[0].edges.pop_back(); }), "trim_open_boundary",
         "A retained trim boundary has an unmatched junction"},
        {"no outer", edited([](auto& r) { r[2].bounds[0].role = 1; }), "trim_outer_bound",
         "A retained face region requires exactly one outer bound"},
        {"two outers", edited([](auto& r) { r[2].bounds.push_back(r[2].bounds[0]); }), "trim_outer_bound",
         "A retained face region requires exactly one outer bound"},
        {"no bounds", edited([](auto& r) { r[2].bounds.clear(); }), "trim_outer_bound",
         "A retained face region requires exactly one outer bound"},
        {"same direction", edited([](auto& r) {
             // The top face read clockwise: every edge it shares runs the same way twice.
             auto& e = r[1].bounds[0].edges;
             std::reverse(e.begin(), e.end());
             for (auto& edge : e) {
                 edge.direction = !edge.direction;
                 std::swap(edge.fromOccurrence, edge.toOccurrence);
             }
         }),
         "trim_orientation", "Retained faces traverse a shared edge in the same material direction"},
        {"ownership", edited([](auto& r) { r[4].owner = 4; }), "trim_shell_ownership",
         "Connected retained faces disagree about shell role or body ownership"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(assemble(*source, c.regions), c.code, c.message);
    }

    // An empty bound that is not the outer one.
    auto emptyHole = box;
    emptyHole[2].bounds.push_back({1, true, {}});
    expectFailure(assemble(*source, emptyHole), "trim_empty_boundary", "A retained trim boundary is empty");

    // Two junction branches leaving one occurrence.
    auto branch = box;
    branch[2].bounds[0].edges.push_back(branch[2].bounds[0].edges[0]);
    expectFailure(assemble(*source, branch), "trim_ambiguous_branch",
                  "A trim junction has more than one incoming or outgoing branch");
}

TEST(RegionAssemblyTest, BudgetsSourceAndCancellation) {
    BlockSource blocks;
    const std::vector<RetainedFaceRegion> box = blocks.addBlock(Point3(0, 0, 0), Point3(1, 1, 1), 1, 3);
    const auto source = blocks.source();
    expectFailure(assemble(*source, box, false, {5, 1000, 10000}), "trim_budget",
                  "Retained face region budget exceeded");
    expectFailure(assemble(*source, box, false, {100, 23, 10000}), "trim_budget", "Trim fragment budget exceeded");
    EXPECT_EQ(assemble(*source, box, false, {100, 24, 10000}).code, "trim_assembly_ready");
    // 12 curves, 6 surfaces, 8 vertices, 12 edges, 24 p-curves.
    expectFailure(assemble(*source, box, false, {100, 1000, 61}), "trim_budget",
                  "Trim geometry entity budget exceeded");
    EXPECT_EQ(assemble(*source, box, false, {100, 1000, 62}).code, "trim_assembly_ready");
    expectFailure(assemble(*source, box, false, {0, 1000, 10000}), "trim_invalid_request",
                  "Trim assembly requires regions and positive resource limits");

    const TrimAssemblyResult built = assemble(*source, box);
    ASSERT_NE(built.brep, nullptr);
    expectFailure(assemble(*built.brep, box), "trim_invalid_geometry",
                  "Trim assembly input must contain geometry and split edges only");

    for (int stopAt : {1, 5, 40}) {
        int asked = 0;
        const TrimAssemblyResult r = assemble(*source, box, false, roomy, [&] { return ++asked >= stopAt; });
        expectFailure(r, "trim_cancelled", "Trim reconstruction cancelled");
    }
}

// A closed cylinder: its band is bounded by the bottom circle, the seam
// going up (p-curve at u = 2 pi), the top circle backwards and the seam
// coming down (p-curve at u = 0); each cap by its circle alone.
TEST(RegionAssemblyTest, SeamUsedTwiceNumbersItsPCurvesInWalkOrder) {
    const double r = 2.0;
    const double h = 5.0;
    const double twoPi = 2 * 3.141592653589793;
    BrepBuilder builder(21, {}, standardBrepLimits());
    const geometry::AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const geometry::AxisPlacement3 topFrame(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId low = builder.addVertex(Point3(r, 0, 0));
    const VertexId high = builder.addVertex(Point3(r, 0, h));
    const EdgeId bottom = builder.addEdge(builder.addCircle(bottomFrame, r, {0.0, twoPi}), low, low);
    const EdgeId top = builder.addEdge(builder.addCircle(topFrame, r, {0.0, twoPi}), high, high);
    const EdgeId seam = builder.addEdge(builder.addLine(Point3(r, 0, 0), Direction3(0, 0, 1), {0.0, h}), low, high);
    const SurfaceId band = builder.addCylinder(bottomFrame, r, {{0.0, twoPi}, {0.0, h}});
    const SurfaceId bottomCap = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const SurfaceId topCap = builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    using geometry::ParameterCircle;
    using geometry::ParameterLine;
    const PCurveId bandBottom = builder.addPCurve(bottom, band, ParameterLine({0, 0}, {1, 0}, {0.0, twoPi}));
    const PCurveId bandTop = builder.addPCurve(top, band, ParameterLine({0, h}, {1, 0}, {0.0, twoPi}));
    const PCurveId seamAtTwoPi = builder.addPCurve(seam, band, ParameterLine({twoPi, 0}, {0, 1}, {0.0, h}));
    const PCurveId seamAtZero = builder.addPCurve(seam, band, ParameterLine({0, 0}, {0, 1}, {0.0, h}));
    const PCurveId capBottom =
        builder.addPCurve(bottom, bottomCap, ParameterCircle({0, 0}, {r, 0}, {0, -r}, {0.0, twoPi}));
    const PCurveId capTop = builder.addPCurve(top, topCap, ParameterCircle({0, 0}, {r, 0}, {0, r}, {0.0, twoPi}));
    const auto source = makeBrep(builder.brep().storage);

    auto edge = [](const EdgeId& e, const PCurveId& p, bool direction, std::uint64_t from, std::uint64_t to) {
        return FaceArrangementLoopEdge{
            {e.namespaceWord(), e.value(), p.namespaceWord(), p.value()}, direction, from, to};
    };
    const std::vector<RetainedFaceRegion> regions = {
        {1,
         1,
         band,
         true,
         0,
         {{0,
           true,
           {edge(seam, seamAtZero, false, 4, 1), edge(top, bandTop, false, 3, 4), edge(bottom, bandBottom, true, 1, 2),
            edge(seam, seamAtTwoPi, true, 2, 3)}}}},
        {2, 1, bottomCap, true, 0, {{0, true, {edge(bottom, capBottom, false, 5, 5)}}}},
        {3, 1, topCap, true, 0, {{0, true, {edge(top, capTop, true, 6, 6)}}}},
    };
    const TrimAssemblyResult r1 = assemble(*source, regions);
    ASSERT_EQ(r1.code, "trim_assembly_ready") << r1.message;
    EXPECT_NEAR(r1.report.bodyVolumes.at(0).volume, 3.141592653589793 * r * r * h, 1e-9);
    // The walk starts at occurrence 1: bottom, seam up (2 pi), top, seam down (0).
    EXPECT_EQ(r1.brep->findPCurve(seamAtTwoPi)->occurrence, 0u);
    EXPECT_EQ(r1.brep->findPCurve(seamAtZero)->occurrence, 1u);

    // The same bound starting its walk on the other seam side numbers the
    // seam's p-curves the other way, which the band's other occurrences
    // elsewhere do not contradict.
    std::vector<RetainedFaceRegion> shifted = regions;
    for (auto& e : shifted[0].bounds[0].edges) {
        e.fromOccurrence = e.fromOccurrence % 4 + 1;
        e.toOccurrence = e.toOccurrence % 4 + 1;
    }
    const TrimAssemblyResult r2 = assemble(*source, shifted);
    ASSERT_EQ(r2.code, "trim_assembly_ready") << r2.message;
    EXPECT_EQ(r2.brep->findPCurve(seamAtTwoPi)->occurrence, 1u);
    EXPECT_EQ(r2.brep->findPCurve(seamAtZero)->occurrence, 0u);
}

TEST(RegionAssemblyTest, SolidsTouchingAtAVertexAreRefused) {
    BlockSource blocks;
    std::vector<RetainedFaceRegion> regions = blocks.addBlock(Point3(0, 0, 0), Point3(1, 1, 1), 1, 3);
    const VertexId corner = blocks.corners()[7];
    const auto other = blocks.addBlock(Point3(1, 1, 1), Point3(2, 2, 2), 20, 3, 0, std::pair<int, VertexId>{0, corner});
    regions.insert(regions.end(), other.begin(), other.end());
    const auto source = blocks.source();
    expectFailure(assemble(*source, regions), "trim_non_manifold_vertex",
                  "A retained vertex has disconnected corner fans");
}

}  // namespace
}  // namespace morvi::topology
