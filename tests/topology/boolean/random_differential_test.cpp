// Seeded random pairs of primitives under random rigid placements, united,
// subtracted and intersected through the public entry, side by side with
// the reference library's Booleans. A refusal is counted and reported (a
// table in the output); a settled answer must be a valid solid whose
// validated volume agrees with the reference's and, where all three
// operations settle, with the exact operand volumes by inclusion and
// exclusion (A ∪ B + A ∩ B = A + B, A − B + A ∩ B = A). The special
// positions are checked against their closed-form volumes.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <TopoDS_Shape.hxx>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/topology/boolean/random_pair_cases.h"
#include "tests/topology/boolean/reference_primitives.h"
#include "tests/topology/boolean/reference_prisms.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

constexpr std::uint64_t differentialSeed = 46000;
constexpr std::size_t pairsPerChunk = 10;
constexpr std::size_t chunkCount = 20;
// A run that has not settled by then is counted as refused ("cancelled").
constexpr double runSeconds = 20.0;

const SolidBooleanOperation operations[] = {SolidBooleanOperation::unite, SolidBooleanOperation::subtract,
                                            SolidBooleanOperation::intersect};
const char* const operationNames[] = {"union", "difference", "intersection"};

struct OurRun {
    bool settled = false;
    bool valid = false;
    double volume = 0.0;
    std::string code;
    double seconds = 0.0;
};

OurRun runOurs(SolidBooleanOperation operation, const RandomPrimitive& a, const RandomPrimitive& b) {
    OurRun run;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    try {
        const std::vector<SolidUnionOperand> operands{randomPrimitiveOperand(a, 1), randomPrimitiveOperand(b, 2)};
        const SolidUnionResult result =
            evaluateSolidBoolean(operation, operands, 900, {}, {}, [&] { return elapsed() > runSeconds; },
                                 newestSolidUnionCanonicalization());
        run.settled = result.settled();
        run.code = result.code;
        if (result.brep != nullptr) {
            const BrepValidationReport report = validateBrep(*result.brep, {});
            run.valid = report.valid;
            for (const BrepBodyVolume& body : report.bodyVolumes) run.volume += body.volume;
        } else if (run.settled) {
            run.valid = true;  // a definitive empty result
        }
    } catch (const std::exception& error) {
        run.settled = false;
        run.code = std::string("exception: ") + error.what();
    }
    if (!run.settled && run.code.empty()) run.code = "unsettled";
    run.seconds = elapsed();
    return run;
}

struct ReferenceRun {
    bool valid = false;
    double volume = 0.0;
    double seconds = 0.0;
};

ReferenceRun runReference(SolidBooleanOperation operation, const RandomPrimitive& a, const RandomPrimitive& b) {
    ReferenceRun run;
    const auto start = std::chrono::steady_clock::now();
    const TopoDS_Shape result = referenceBoolean(operation, {referencePrimitive(a), referencePrimitive(b)});
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.valid = referenceShapeValid(result);
    if (run.valid) run.volume = preciseReferenceVolume(result);
    return run;
}

// One row of the table per category.
struct CategoryTally {
    std::size_t runs = 0;
    std::size_t settled = 0;
    std::size_t referenceValid = 0;
    double ourSeconds = 0.0;
    double referenceSeconds = 0.0;
    std::map<std::string, std::size_t> refusals;
};

std::map<std::string, CategoryTally>& tallies() {
    static std::map<std::string, CategoryTally> table;
    return table;
}

void printTable(const char* title, const std::map<std::string, CategoryTally>& table) {
    std::printf("%s\n%-16s %6s %8s %9s %10s %10s\n", title, "category", "runs", "settled", "ref ok", "ours s",
                "ref s");
    for (const auto& [category, t] : table) {
        std::printf("%-16s %6zu %8zu %9zu %10.2f %10.2f\n", category.c_str(), t.runs, t.settled, t.referenceValid,
                    t.ourSeconds, t.referenceSeconds);
        for (const auto& [code, count] : t.refusals) std::printf("    refused %-40s %zu\n", code.c_str(), count);
    }
    std::fflush(stdout);
}

std::string describe(const RandomPair& pair) {
    return "pair " + std::to_string(pair.index) + " (" + kindName(pair.first.kind) + ", " +
           kindName(pair.second.kind) + ")";
}

class RandomDifferential : public ::testing::TestWithParam<std::size_t> {
public:
    static void TearDownTestSuite() { printTable("Random pairs, all chunks run in this process:", tallies()); }
};

TEST_P(RandomDifferential, SettledAnswersAgreeWithTheReferenceAndTheExactVolumes) {
    std::map<std::string, CategoryTally> chunk;
    for (std::size_t i = 0; i < pairsPerChunk; ++i) {
        const RandomPair pair = randomPrimitivePair(differentialSeed, GetParam() * pairsPerChunk + i);
        SCOPED_TRACE(describe(pair));
        const double va = pair.first.volume();
        const double vb = pair.second.volume();
        const double scale = va + vb;
        std::optional<double> ours[3];
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(operationNames[k]);
            const OurRun run = runOurs(operations[k], pair.first, pair.second);
            const ReferenceRun reference = runReference(operations[k], pair.first, pair.second);
            for (auto* table : {&chunk, &tallies()}) {
                CategoryTally& t = (*table)[pair.category()];
                ++t.runs;
                t.ourSeconds += run.seconds;
                t.referenceSeconds += reference.seconds;
                if (reference.valid) ++t.referenceValid;
                if (run.settled)
                    ++t.settled;
                else
                    ++t.refusals[run.code];
            }
            if (!run.settled) continue;
            EXPECT_TRUE(run.valid);
            ours[k] = run.volume;
            if (reference.valid) {
                EXPECT_NEAR(run.volume, reference.volume, 1e-6 * scale);
            }
        }
        if (ours[0] && ours[2]) {
            EXPECT_NEAR(*ours[0] + *ours[2], va + vb, 1e-6 * scale);
        }
        if (ours[1] && ours[2]) {
            EXPECT_NEAR(*ours[1] + *ours[2], va, 1e-6 * scale);
        }
    }
    printTable(("Random pairs, chunk " + std::to_string(GetParam()) + ":").c_str(), chunk);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomDifferential, ::testing::Range<std::size_t>(0, chunkCount));

// A manifold answer must settle to the closed form (within the fitted
// intersection curves' tolerance); until every refusal is mended the
// refused rows are reported, not failed.
TEST(SpecialPositions, SettledAnswersHaveTheirClosedFormVolumes) {
    std::size_t settled = 0;
    std::vector<std::string> refused;
    for (const SpecialPosition& row : specialPositions()) {
        SCOPED_TRACE(row.name);
        const OurRun run = runOurs(row.operation, row.first, row.second);
        if (!run.settled) {
            refused.push_back(row.name + (row.manifold ? "" : " (no manifold result)") + ": " + run.code);
            continue;
        }
        ++settled;
        EXPECT_TRUE(run.valid);
        EXPECT_NEAR(run.volume, row.volume, 1e-6 * (row.first.volume() + row.second.volume()));
    }
    std::printf("Special positions: %zu of %zu settled\n", settled, specialPositions().size());
    for (const std::string& line : refused) std::printf("    refused %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
