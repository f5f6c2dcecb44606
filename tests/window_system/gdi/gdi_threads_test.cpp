// GDI objects shared by DCs on several threads: the selection count that
// keeps a selected object alive must stay exact when threads select, save
// and restore the same object at once.

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"

namespace morvi::win32 {
namespace {

HFONT makeFont(int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI");
}

TEST(GdiObjectThreads, FontSelectedOnTwoThreadsIsDeletedExactlyWhenNoDcHoldsIt) {
    // Each round, two threads churn the selection of two fonts in their own
    // DCs and stop holding `held`. While they hold it a delete must be refused;
    // once they have let it go both fonts must be deletable. A count that lost
    // an update does one or the other wrongly.
    constexpr int kRounds = 60;
    constexpr int kSwaps = 400;
    int deletedWhileSelected = 0;
    int keptAfterRelease = 0;
    for (int round = 0; round < kRounds; ++round) {
        const HFONT held = makeFont(-13);
        const HFONT other = makeFont(-15);
        ASSERT_NE(held, nullptr);
        ASSERT_NE(other, nullptr);
        std::barrier sync(3);
        auto worker = [&] {
            const HDC dc = CreateCompatibleDC(nullptr);
            const HGDIOBJ original = SelectObject(dc, held);
            for (int i = 0; i < kSwaps; ++i) {
                SelectObject(dc, other);
                SaveDC(dc);
                SelectObject(dc, held);
                RestoreDC(dc, -1);
                SelectObject(dc, held);
            }
            sync.arrive_and_wait();  // both DCs hold `held`
            sync.arrive_and_wait();  // the main thread has tried to delete it
            SelectObject(dc, original);
            DeleteDC(dc);
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) threads.emplace_back(worker);
        sync.arrive_and_wait();
        if (DeleteObject(held)) ++deletedWhileSelected;
        sync.arrive_and_wait();
        for (std::thread& t : threads) t.join();
        if (GetObjectType(held) == OBJ_FONT && !DeleteObject(held)) ++keptAfterRelease;
        if (!DeleteObject(other)) ++keptAfterRelease;
    }
    EXPECT_EQ(deletedWhileSelected, 0) << "rounds in which a font still selected was freed";
    EXPECT_EQ(keptAfterRelease, 0) << "fonts no DC held any more that could not be deleted";
}

TEST(GdiObjectThreads, DeleteRacingSelectionEitherWinsCleanly) {
    // A delete on one thread races a selection on another: either the delete
    // comes first and the selection fails, or the selection holds the font and
    // the delete is refused. Never both succeed.
    constexpr int kRounds = 300;
    int both = 0;
    int neither = 0;
    for (int round = 0; round < kRounds; ++round) {
        const HFONT font = makeFont(-12);
        const HDC dc = CreateCompatibleDC(nullptr);
        std::barrier sync(2);
        HGDIOBJ previous = nullptr;
        std::thread selector([&] {
            sync.arrive_and_wait();
            previous = SelectObject(dc, font);
        });
        sync.arrive_and_wait();
        const bool deleted = DeleteObject(font) != 0;
        selector.join();
        const bool selected = previous != nullptr;
        if (deleted && selected) ++both;
        if (!deleted && !selected) ++neither;
        if (selected) {
            EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
            SelectObject(dc, previous);
            EXPECT_TRUE(DeleteObject(font));
        }
        DeleteDC(dc);
    }
    EXPECT_EQ(both, 0);
    EXPECT_EQ(neither, 0);
}

}  // namespace
}  // namespace morvi::win32
