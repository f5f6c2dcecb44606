// The scene of a fresh workspace and the revisions that tell scenes apart.

#include "viewport/render_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace morvi::viewport {
namespace {

TEST(RenderSceneTest, DocumentSceneOfNoMeshesIsEmptyWithDefaultSettings) {
    const auto scene = makeDocumentScene({});
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->meshes().empty());
    EXPECT_EQ(scene->settings().background[0], 0.0f);
    EXPECT_NE(scene->revision(), 0u);
}

TEST(RenderSceneTest, EveryNewSceneHasANewerRevisionAcrossThreads) {
    const auto first = makeDocumentScene({});
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::uint64_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const auto scene = makeDocumentScene({});
                if (!seen[t].empty()) {
                    EXPECT_GT(scene->revision(), seen[t].back());
                }
                seen[t].push_back(scene->revision());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<std::uint64_t> all;
    for (const auto& list : seen) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no two scenes share a revision";
    EXPECT_GT(all.front(), first->revision());
}

}  // namespace
}  // namespace morvi::viewport
