#include "document/sketch/solver/analysis/constraint_status_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/json/writer.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "tests/document/sketch/solver/sketch_builder.h"
#include "tests/support/temp_dir.h"

namespace morvi::document {
namespace {

using State = SketchConstraintState;

// What Python's own json module reads from the texts (one document a
// line): each is loaded and summarised in a fixed order, so that a key
// written wrongly, a value of the wrong type or text that is not JSON shows.
std::string readByPython(const std::vector<std::string>& texts) {
    if (std::system("python3 -c 'import json' > /dev/null 2>&1") != 0) return "no python3";
    const test::TempDir folder;
    const std::string file = (folder / "status.json").string();
    {
        std::ofstream out(file);
        for (const std::string& text : texts) out << text << '\n';
    }
    const std::string script =
        "import json,sys\n"
        "for line in open(sys.argv[1]):\n"
        " d=json.loads(line)\n"
        " ids=[(i['namespace'], i['value']) for i in d.get('fully_constrained_entities', [])]\n"
        " r=d.get('relations', [])\n"
        " print(sorted(d.keys()))\n"
        " print(d['state'], d.get('fully_constrained', '-'), d['degrees_of_freedom'], d.get('rank', '-'),"
        " d.get('local_analysis', '-'))\n"
        " print([(x['constraint'] and x['constraint']['value'], x['dimension'] and x['dimension']['value'],"
        " x['satisfied'], x['locally_redundant'], x['maximum_normalized_residual']) for x in r])\n"
        " print(ids, d.get('limits'), d.get('planar_solver_limits'))\n";
    const std::string scriptFile = (folder / "read.py").string();
    std::ofstream(scriptFile) << script;
    FILE* pipe = popen(("python3 " + scriptFile + " " + file).c_str(), "r");
    if (pipe == nullptr) return "no pipe";
    std::string out;
    char buffer[1024];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return status == 0 ? out : "python failed: " + out;
}

TEST(ConstraintStatusJson, FullReportReadsBackInPython) {
    testing::SketchBuilder b;
    const SketchEntityId line = b.line({0, 2}, {5, 2});
    b.fix(testing::startOf(line));
    b.relate(SketchConstraintKind::horizontal, {testing::whole(line)});
    b.relate(SketchConstraintKind::horizontal, {testing::whole(line)});
    b.dimension({testing::whole(line)}, 5.0);
    const SketchConstraintAnalysis analysis = analyzeSketchConstraints(b.sketch);
    ASSERT_EQ(analysis.state, State::fullyConstrained);
    const std::string read = readByPython(
        {ai::json::serialize(constraintAnalysisJson(analysis)), ai::json::serialize(constraintStatusJson(analysis))});
    if (read == "no python3") GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(read,
              "['degrees_of_freedom', 'diagnostic', 'equation_count', 'fully_constrained_entities', 'limits', "
              "'local_analysis', 'parameter_count', 'planar_solver_limits', 'rank', 'relations', 'state']\n"
              "fully_constrained - 0 4 True\n"
              "[('2', None, True, False, 0), ('3', None, True, False, 0), ('4', None, True, True, 0), "
              "(None, '5', True, False, 0)]\n"
              "[('1', '1')] {'equations': 768, 'geometric_constraints': 256, 'parameters': 512} "
              "{'equations': 6144, 'geometric_constraints': 2048, 'parameters': 4096}\n"
              "['degrees_of_freedom', 'fully_constrained', 'state']\n"
              "fully_constrained True 0 - -\n"
              "[]\n"
              "[] None None\n");
}

TEST(ConstraintStatusJson, AbsentCountsAreNullAndStatesHaveTheirNames) {
    struct Case {
        State state;
        const char* expected;
    };
    const Case cases[] = {
        {State::unavailable, "unavailable None None - -"},
        {State::unsatisfied, "unsatisfied False None - -"},
        {State::underConstrained, "under_constrained False None - -"},
        {static_cast<State>(9), "unavailable False None - -"},
    };
    std::vector<std::string> texts;
    std::string expected;
    for (const Case& c : cases) {
        SketchConstraintAnalysis analysis;
        analysis.state = c.state;
        texts.push_back(ai::json::serialize(constraintStatusJson(analysis)));
        expected +=
            std::string("['degrees_of_freedom', 'fully_constrained', 'state']\n") + c.expected + "\n[]\n[] None None\n";
    }
    const std::string read = readByPython(texts);
    if (read == "no python3") GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(read, expected);
    SketchConstraintAnalysis unavailable;
    unavailable.diagnostic = "constraint_analysis_limit";
    const ai::json::Value full = constraintAnalysisJson(unavailable);
    EXPECT_TRUE(ai::json::member(&full, "rank")->isNull());
    EXPECT_EQ(*ai::json::member(&full, "local_analysis"), ai::json::Value(true));
    EXPECT_EQ(*ai::json::member(&full, "diagnostic"), ai::json::Value("constraint_analysis_limit"));
}

}  // namespace
}  // namespace morvi::document
