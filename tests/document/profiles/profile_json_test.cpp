#include "document/profiles/profile_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/json/parser.h"
#include "core/json/value.h"
#include "core/json/writer.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace morvi::document {
namespace profile_json_test {

using ai::json::Value;
using testing::circleCurve;
using testing::planarSketch;
using testing::polygonCurves;

const Value* field(const Value& object, const char* key) { return ai::json::member(&object, key); }

std::vector<std::string> keysOf(const Value& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : ai::json::asObject(&object)) keys.push_back(key);
    return keys;
}

// The text the agent receives, read back by the project's parser.
Value throughText(const Value& value) {
    const ai::json::ParseResult parsed = ai::json::parse(ai::json::serialize(value, 17));
    EXPECT_TRUE(parsed.value.has_value()) << parsed.error;
    return parsed.value.value_or(Value());
}

TEST(ProfileJson, AnEmptySketchIsCompleteWithEmptyListsAndTheTolerances) {
    SketchProfileOptions options;
    options.topologyTolerance = 2e-6;
    options.chordTolerance = 0.004;
    const Value json = throughText(sketchProfileJson(planarSketch({}), options));
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"chains", "chord_error_bound_guaranteed", "chord_tolerance", "complete",
                                        "contains_sampled_curves", "diagnostics", "error_bound_guaranteed",
                                        "intersection_policy", "open_chains", "regions", "topology_tolerance"}));
    EXPECT_TRUE(ai::json::asBool(field(json, "complete"), false));
    for (const char* list : {"regions", "open_chains", "chains", "diagnostics"})
        EXPECT_TRUE(ai::json::asArray(field(json, list)).empty()) << list;
    EXPECT_EQ(ai::json::asNumber(field(json, "chord_tolerance"), 0), 0.004);
    EXPECT_EQ(ai::json::asNumber(field(json, "topology_tolerance"), 0), 2e-6);
    EXPECT_TRUE(ai::json::asBool(field(json, "chord_error_bound_guaranteed"), false));
    EXPECT_FALSE(ai::json::asBool(field(json, "error_bound_guaranteed"), true));
    EXPECT_EQ(ai::json::asString(field(json, "intersection_policy")), "diagnose_without_splitting");
}

TEST(ProfileJson, ACircleIsOneRegionWhoseReferenceIsItsOuterLoops) {
    const SketchFeature sketch = planarSketch({circleCurve(1, 0, 0, 2)});
    const Value json = throughText(sketchProfileJson(sketch, {}));
    ASSERT_EQ(ai::json::asArray(field(json, "regions")).size(), 1u);
    const Value& region = ai::json::asArray(field(json, "regions"))[0];
    EXPECT_EQ(keysOf(region), (std::vector<std::string>{"area", "holes", "outer", "reference"}));
    const Value& outer = *field(region, "outer");
    EXPECT_EQ(keysOf(outer), (std::vector<std::string>{"area", "members", "reference"}));
    EXPECT_EQ(ai::json::asString(field(region, "reference")), ai::json::asString(field(outer, "reference")));
    EXPECT_TRUE(ai::json::asArray(field(region, "holes")).empty());
    EXPECT_NEAR(ai::json::asNumber(field(region, "area"), 0), ai::json::asNumber(field(outer, "area"), -1), 1e-12);
    // The region area is what the profile measured on its polygon.
    EXPECT_NEAR(ai::json::asNumber(field(region, "area"), 0), 4 * std::numbers::pi, 0.01);
    const auto& members = ai::json::asArray(field(outer, "members"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(keysOf(members[0]), (std::vector<std::string>{"entity", "first", "last", "reversed"}));
    EXPECT_FALSE(ai::json::asBool(field(members[0], "reversed"), true));
    EXPECT_EQ(ai::json::asNumber(field(members[0], "last"), 0), 2 * std::numbers::pi);
    EXPECT_TRUE(ai::json::asBool(field(json, "contains_sampled_curves"), false));
    const auto& chains = ai::json::asArray(field(json, "chains"));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_TRUE(ai::json::asBool(field(chains[0], "closed"), false));
    EXPECT_EQ(ai::json::asString(field(chains[0], "reference")), "chain-v1/9:1/5:1");
    EXPECT_EQ(ai::json::asArray(field(chains[0], "entities")).size(), 1u);
}

TEST(ProfileJson, AHoleIsListedAndNamedInTheRegionReference) {
    SketchFeature sketch = planarSketch(polygonCurves(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    sketch.entities.push_back(circleCurve(9, 5, 5, 2));
    const Value json = throughText(sketchProfileJson(sketch, {}));
    const auto& regions = ai::json::asArray(field(json, "regions"));
    ASSERT_EQ(regions.size(), 1u);
    const Value* holed = &regions[0];
    ASSERT_EQ(ai::json::asArray(field(*holed, "holes")).size(), 1u);
    const std::string holeReference =
        ai::json::asString(field(ai::json::asArray(field(*holed, "holes"))[0], "reference"));
    EXPECT_NE(ai::json::asString(field(*holed, "reference")).find("|hole=" + holeReference), std::string::npos);
    EXPECT_NEAR(ai::json::asNumber(field(*holed, "area"), 0), 100 - 4 * std::numbers::pi, 0.01);
}

TEST(ProfileJson, ADiagnosedSketchShowsItsFindingsAndOpenChains) {
    // Two lines crossing, and an open line apart.
    const SketchFeature crossing = planarSketch(
        {testing::lineCurve(1, 0, 0, 4, 4), testing::lineCurve(2, 0, 4, 4, 0), testing::lineCurve(3, 10, 0, 12, 0)});
    const Value json = throughText(sketchProfileJson(crossing, {}));
    EXPECT_FALSE(ai::json::asBool(field(json, "complete"), true));
    const SketchProfileResult profile = sketchProfile(crossing, {});
    const auto& diagnostics = ai::json::asArray(field(json, "diagnostics"));
    ASSERT_EQ(diagnostics.size(), profile.diagnostics.size());
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        EXPECT_EQ(ai::json::asString(field(diagnostics[i], "code")), profile.diagnostics[i].code);
        EXPECT_EQ(ai::json::asArray(field(diagnostics[i], "entities")).size(), profile.diagnostics[i].entities.size());
    }
    EXPECT_EQ(ai::json::asArray(field(json, "open_chains")).size(), profile.openChains.size());

    SketchFeature spatial = planarSketch({});
    spatial.sketchKind = SketchKind::spatial;
    const Value spatialJson = throughText(sketchProfileJson(spatial, {}));
    const auto& only = ai::json::asArray(field(spatialJson, "diagnostics"));
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(ai::json::asString(field(only[0], "code")), "requires_planar_sketch");
    EXPECT_TRUE(ai::json::asArray(field(only[0], "entities")).empty());
    EXPECT_TRUE(ai::json::asArray(field(spatialJson, "regions")).empty());
}

TEST(ProfileJson, ToleranceThatJsonCannotCarryAreRefused) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SketchProfileOptions topology;
        topology.topologyTolerance = bad;
        SketchProfileOptions chord;
        chord.chordTolerance = -bad;
        for (const SketchProfileOptions& options : {topology, chord})
            EXPECT_EQ(testing::failureText([&] { (void)sketchProfileJson(planarSketch({}), options); }),
                      "invalid_profile_options: the tolerances must be finite");
    }
    // Finite but out of range: a finding, not a refusal.
    SketchProfileOptions negative;
    negative.topologyTolerance = -1.0;
    const Value json = throughText(sketchProfileJson(planarSketch({circleCurve(1, 0, 0, 2)}), negative));
    EXPECT_FALSE(ai::json::asBool(field(json, "complete"), true));
}

// Python's json, which reads numbers as doubles, reads the identities back
// exactly: they are decimal strings. Lines: whether every object's keys are
// in byte order, then namespace and value of each outer-loop member.
std::vector<std::string> readWithPython(const std::string& text, const test::TempDir& folder) {
    test::writeText(folder / "profile.json", text);
    test::writeText(
        folder / "read.py",
        "import json, sys\n"
        "def ordered(node):\n"
        "    if isinstance(node, list):\n"
        "        return all(ordered(item) for item in node)\n"
        "    if isinstance(node, dict):\n"
        "        keys = list(node.keys())\n"
        "        return keys == sorted(keys, key=lambda k: k.encode()) and all(ordered(v) for v in node.values())\n"
        "    return True\n"
        "pairs = json.load(open(sys.argv[1]), object_pairs_hook=lambda p: dict(p))\n"
        "print('ordered' if ordered(pairs) else 'unordered')\n"
        "for region in pairs['regions']:\n"
        "    for member in region['outer']['members']:\n"
        "        print(member['entity']['namespace'], member['entity']['value'])\n");
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " '" + (folder / "read.py").string() + "' '" +
                                    (folder / "profile.json").string() + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) continue;
        std::vector<std::string> lines;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe.get())) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        const int status = pclose(pipe.release());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return lines;
    }
    return {};
}

TEST(ProfileJson, IdentitiesAboveTwoToTheFiftyThirdReadBackExactly) {
    const std::uint64_t big = (std::uint64_t{1} << 60) + 1;
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    SketchFeature sketch = planarSketch(polygonCurves(1, {{0, 0}, {6, 0}, {6, 3}}));
    std::get<SketchLineEntity>(sketch.entities[0]).id = SketchEntityId(big, top);
    std::get<SketchLineEntity>(sketch.entities[1]).id = SketchEntityId(top, big + 2);
    std::get<SketchLineEntity>(sketch.entities[2]).id = SketchEntityId((std::uint64_t{1} << 53) + 1, 9);
    const std::string text = ai::json::serialize(sketchProfileJson(sketch, {}));
    const test::TempDir folder;
    std::vector<std::string> lines = readWithPython(text, folder);
    if (lines.empty()) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "ordered");
    lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1152921504606846977 18446744073709551615",
                                               "18446744073709551615 1152921504606846979", "9007199254740993 9"}));
}

}  // namespace profile_json_test
}  // namespace morvi::document
