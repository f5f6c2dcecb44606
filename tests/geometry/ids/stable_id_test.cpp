#include "geometry/ids/stable_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

#include "geometry/ids/identifier_generator.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using FaceId = StableId<FaceIdTag>;
constexpr std::uint64_t allOnes = UINT64_MAX;

TEST(StableIdTest, ValidOnlyWhenBothWordsAreNonZero) {
    EXPECT_FALSE(FaceId(5, 0).isValid());
    EXPECT_FALSE(FaceId(0, 5).isValid());
    EXPECT_FALSE(FaceId().isValid());
    EXPECT_TRUE(FaceId(5, 5).isValid());
}

TEST(StableIdTest, OrdersByNamespaceThenValueUnsigned) {
    struct Case {
        FaceId smaller;
        FaceId larger;
    };
    const Case cases[] = {
        {{1, allOnes}, {2, 1}},                 // the namespace decides first
        {{3, 9}, {3, 10}},                      // then the value
        {{3, 5}, {3, std::uint64_t{1} << 63}},  // words compare unsigned
        {{std::uint64_t{1} << 63, 1}, {allOnes, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.smaller < c.larger);
        EXPECT_FALSE(c.larger < c.smaller);
        EXPECT_NE(c.smaller, c.larger);
        EXPECT_EQ((c.smaller <=> c.larger), std::strong_ordering::less);
    }
    EXPECT_EQ((FaceId(4, 4) <=> FaceId(4, 4)), std::strong_ordering::equal);
}

TEST(StableIdTest, SetMembershipUsesTheIdentityOrder) {
    const std::set<FaceId> empty;
    EXPECT_FALSE(stableIdSetContains(empty, FaceId(1, 1)));

    const std::set<FaceId> members{{1, 2}, {3, 4}, {3, std::uint64_t{1} << 63}};
    EXPECT_TRUE(stableIdSetContains(members, FaceId(3, 4)));
    EXPECT_TRUE(stableIdSetContains(members, FaceId(3, std::uint64_t{1} << 63)));
    EXPECT_FALSE(stableIdSetContains(members, FaceId(3, 5)));  // namespace matches, value does not
    EXPECT_FALSE(stableIdSetContains(members, FaceId(9, 9)));  // beyond the last member

    const std::map<FaceId, int> keyed{{{7, 7}, 1}};
    EXPECT_TRUE(stableIdSetContains(keyed, FaceId(7, 7)));
    EXPECT_FALSE(stableIdSetContains(keyed, FaceId(7, 6)));
}

TEST(IdentifierGeneratorTest, IssuesConsecutiveValuesInItsNamespace) {
    IdentifierGenerator generator(7, 1);
    EXPECT_EQ(generator.next<CommandIdTag>(), (StableId<CommandIdTag>(7, 1)));
    EXPECT_EQ(generator.next<BodyIdTag>(), (StableId<BodyIdTag>(7, 2)));
    EXPECT_EQ(generator.next<FaceIdTag>(), FaceId(7, 3));
}

TEST(IdentifierGeneratorTest, RefusesZeroWordsNamespaceFirst) {
    EXPECT_THROW_TEXT(IdentifierGenerator(0, 1), std::invalid_argument, "ID namespace must be non-zero");
    EXPECT_THROW_TEXT(IdentifierGenerator(0, 0), std::invalid_argument, "ID namespace must be non-zero");
    EXPECT_THROW_TEXT(IdentifierGenerator(1, 0), std::invalid_argument, "ID sequence must start non-zero");
}

TEST(IdentifierGeneratorTest, LastValueIsIssuedOnceThenEveryCallFails) {
    IdentifierGenerator generator(2, allOnes);
    EXPECT_EQ(generator.next<FaceIdTag>(), FaceId(2, allOnes));
    EXPECT_THROW_TEXT(generator.next<FaceIdTag>(), std::overflow_error, "ID sequence exhausted");
    EXPECT_THROW_TEXT(generator.next<FaceIdTag>(), std::overflow_error, "ID sequence exhausted");
    EXPECT_EQ(generator.nextValue(), 0U);  // a failed call changes nothing
}

}  // namespace
}  // namespace morvi::geometry
