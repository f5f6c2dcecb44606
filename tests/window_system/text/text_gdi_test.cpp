#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/text/font_face.h"
#include "platform/text/text_layout.h"
#include "tests/support/temp_dir.h"

namespace morvi::win32 {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

// A white memory canvas with black text and a "Segoe UI" font selected.
struct TextCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    int width;
    int height;

    TextCanvas(int w, int h, int fontHeight = -14, const char* face = "Segoe UI", int weight = FW_NORMAL)
        : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        oldBitmap = SelectObject(dc, bitmap);
        font = CreateFontW(fontHeight, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
        oldFont = SelectObject(dc, font);
        clear();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    ~TextCanvas() {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void clear() { surfaceOfDC(dc)->fill(kWhite); }
    std::uint32_t at(int x, int y) const { return surfaceOfDC(dc)->pixel(x, y); }
    // Bounding box of every pixel that is no longer white; empty when none.
    RECT ink() const {
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (at(x, y) == kWhite) continue;
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        if (r.right == 0) return RECT{};
        return r;
    }
};

void expectInside(const RECT& inner, const RECT& outer) {
    EXPECT_LT(inner.left, inner.right) << "nothing was drawn";
    EXPECT_GE(inner.left, outer.left);
    EXPECT_GE(inner.top, outer.top);
    EXPECT_LE(inner.right, outer.right);
    EXPECT_LE(inner.bottom, outer.bottom);
}

TEST(TextFonts, FaceNamesMapOntoTheDejaVuFiles) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
    };
    const Case cases[] = {
        {"Segoe UI", FW_NORMAL, false, "DejaVuSans.ttf"},
        {"segoe ui", FW_DONTCARE, false, "DejaVuSans.ttf"},
        {"Segoe UI", FW_SEMIBOLD, false, "DejaVuSans-Bold.ttf"},
        {"Segoe UI Semibold", FW_NORMAL, false, "DejaVuSans-Bold.ttf"},
        {"Segoe UI", FW_MEDIUM, true, "DejaVuSans-Oblique.ttf"},
        {"Cascadia Mono", FW_NORMAL, false, "DejaVuSansMono.ttf"},
        {"Cascadia Mono", FW_BOLD, true, "DejaVuSansMono-BoldOblique.ttf"},
        {"No Such Face", FW_NORMAL, false, "DejaVuSans.ttf"},
        {"", FW_NORMAL, false, "DejaVuSans.ttf"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(FontInstance::fontFileFor(k.face, k.weight, k.italic), k.file) << k.face << " " << k.weight;
    }
}

TEST(TextFonts, MetricsFollowTheRequestedHeight) {
    {
        // A negative height is the character (em) height.
        TextCanvas c(4, 4, -12);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12);
        // DejaVu Sans' Windows ascent and descent are 1901 + 483 units of 2048.
        EXPECT_EQ(tm.tmAscent, 12);
        EXPECT_EQ(tm.tmDescent, 3);
        EXPECT_GT(tm.tmAveCharWidth, 3);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    }
    {
        // A positive height is the cell height.
        TextCanvas c(4, 4, 20);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_NEAR(tm.tmHeight, 20, 1);
    }
    {
        // Absurd sizes are clamped, not honoured with giant glyph images.
        TextCanvas c(4, 4, -1000000);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_LE(tm.tmHeight, 700);
    }
    // Monospace faces give equal advances.
    TextCanvas mono(4, 4, -13, "Cascadia Mono");
    SIZE a, b;
    GetTextExtentPoint32W(mono.dc, "iiii", 4, &a);
    GetTextExtentPoint32W(mono.dc, "WWWW", 4, &b);
    EXPECT_EQ(a.cx, b.cx);
}

TEST(TextFonts, MissingFontFilesFailClearly) {
    const std::string folder = FontInstance::fontFolder();
    test::TempDir empty;
    FontInstance::setFontFolder(empty.path().string());
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI");
    const std::string error = FontInstance::fontLoadError();
    FontInstance::setFontFolder(folder);
    EXPECT_EQ(font, nullptr);
    EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
}

TEST(TextMeasure, DrawnInkLiesWithinTheMeasuredExtent) {
    const char* texts[] = {"Preparing application", "Hello, World!", "Workspace Console 42%", "f(x) = [y]",
                           "caf\xC3\xA9 \xE2\x82\xAC 5"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TextCanvas c(240, 40);
        SIZE size;
        const int length = static_cast<int>(std::strlen(text));
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text, length, &size));
        ASSERT_TRUE(TextOutW(c.dc, 10, 8, text, length));
        expectInside(c.ink(), RECT{10, 8, 10 + size.cx, 8 + size.cy});
        // The ink reaches most of the measured width: advances are not inflated.
        EXPECT_GT(c.ink().right, 10 + size.cx - 6);

        std::vector<int> extents(static_cast<std::size_t>(length));
        int fit = -1;
        SIZE total;
        ASSERT_TRUE(GetTextExtentExPointW(c.dc, text, length, size.cx / 2, &fit, extents.data(), &total));
        const int characters = static_cast<int>(decodeUtf8(text).size());
        EXPECT_EQ(extents[static_cast<std::size_t>(characters - 1)], size.cx);
        EXPECT_EQ(total.cx, size.cx);
        for (int i = 1; i < characters; ++i) EXPECT_GE(extents[i], extents[i - 1]);
        ASSERT_GT(fit, 0);
        EXPECT_LE(extents[static_cast<std::size_t>(fit - 1)], size.cx / 2);
        EXPECT_GT(extents[static_cast<std::size_t>(fit)], size.cx / 2);
    }
}

TEST(TextMeasure, CodePointAndUtf8MeasuresAgree) {
    TextCanvas c(8, 8);
    const std::u32string text = U"A\u00e9\u20ac\U0001F600";
    int partial32[4];
    SIZE s32, s8;
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, text.data(), 4, 0, nullptr, partial32, &s32));
    int partial8[16];
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10, 0, nullptr, partial8, &s8));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(partial32[i], partial8[i]) << i;
    EXPECT_EQ(s32.cx, s8.cx);
    // A lone surrogate value is measured as the replacement character.
    const char32_t bad[] = {0xD800, 0x110000};
    const char32_t replacement[] = {0xFFFD, 0xFFFD};
    SIZE a, b;
    GetTextExtentExPointW(c.dc, bad, 2, 0, nullptr, nullptr, &a);
    GetTextExtentExPointW(c.dc, replacement, 2, 0, nullptr, nullptr, &b);
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_GT(a.cx, 0);
}

TEST(TextMeasure, ConcurrentMeasuringAgreesWithSingleThreaded) {
    // Glyphs load lazily into a cache shared by every DC using the font; many
    // threads filling it at once must all see the same advances.
    const std::string text = "The quick brown fox jumps over the lazy dog 0123456789 \xC3\xA9\xE2\x82\xAC";
    auto measure = [&](int& out) {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontW(-17, 0, 0, 0, FW_SEMIBOLD, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
        out = size.cx;
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    };
    int results[8] = {};
    std::vector<std::thread> threads;
    for (int& r : results) threads.emplace_back(measure, std::ref(r));
    for (std::thread& t : threads) t.join();
    int expected = 0;
    measure(expected);
    EXPECT_GT(expected, 0);
    for (int r : results) EXPECT_EQ(r, expected);
}

TEST(TextUtf8, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"ascii", "abc", U"abc"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00e9\u20ac\U0001F600"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "ok\xE2\x82", U"ok\uFFFD\uFFFD"},
        {"invalid lead bytes", "\xFF\xFE", U"\uFFFD\uFFFD"},
        {"embedded NUL kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"empty", "", U""},
    };
    for (const Case& k : cases) EXPECT_EQ(decodeUtf8(k.bytes), k.expected) << k.name;

    TextCanvas c(8, 8);
    SIZE bad, replacement;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, "\xFF", 1, &bad));
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, "\xEF\xBF\xBD", 3, &replacement));
    EXPECT_EQ(bad.cx, replacement.cx);
    EXPECT_FALSE(GetTextExtentPoint32W(c.dc, "abc", -1, &bad));
    EXPECT_FALSE(TextOutW(c.dc, 0, 0, nullptr, 3));
    EXPECT_TRUE(TextOutW(c.dc, 0, 0, nullptr, 0));
}

TEST(TextDraw, CalcRectAgreesWithTheDrawnLayout) {
    struct Case {
        const char* text;
        UINT format;
        int width;
    };
    const Case cases[] = {
        {"alpha beta gamma delta epsilon", DT_WORDBREAK, 90},
        {"alpha beta gamma delta epsilon", DT_WORDBREAK | DT_RIGHT, 90},
        {"alpha beta gamma delta epsilon", DT_WORDBREAK | DT_CENTER, 90},
        {"first line\nsecond line\r\nthird", DT_LEFT, 200},
        {"one long single line of text", DT_SINGLELINE | DT_END_ELLIPSIS, 80},
        {"Supercalifragilistic word", DT_WORDBREAK, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        TextCanvas c(260, 160);
        TEXTMETRICW tm;
        GetTextMetricsW(c.dc, &tm);
        RECT calc{10, 10, 10 + k.width, 10};
        const int height = DrawTextW(c.dc, k.text, -1, &calc, k.format | DT_CALCRECT | DT_NOPREFIX);
        EXPECT_EQ(height, calc.bottom - calc.top);
        EXPECT_EQ(height % tm.tmHeight, 0);
        EXPECT_EQ(c.ink().right, 0) << "DT_CALCRECT draws nothing";
        RECT box{10, 10, 10 + k.width, 10 + height};
        EXPECT_EQ(DrawTextW(c.dc, k.text, -1, &box, k.format | DT_NOPREFIX | DT_NOCLIP), height);
        const RECT ink = c.ink();
        // Aligned text lies inside the measured width, placed in the box.
        const int measured = calc.right - calc.left;
        if ((k.format & DT_RIGHT) != 0)
            expectInside(ink, RECT{box.right - measured, box.top, box.right, box.bottom});
        else if ((k.format & DT_CENTER) == 0)
            expectInside(ink, RECT{box.left, box.top, box.left + measured, box.bottom});
        else
            expectInside(ink, box);
    }
}

TEST(TextDraw, WordBreakAndEllipsisLayout) {
    const auto font = FontInstance::get(FontRequest{"Segoe UI", 14, 0, FW_NORMAL, false, false, false});
    ASSERT_TRUE(font);
    const int wordWidth = measureTextWidth(*font, U"alpha beta");
    TextLayoutOptions wrap;
    wrap.wordBreak = true;
    wrap.maxWidth = wordWidth;
    const TextLayout wrapped = layoutText(*font, U"alpha beta gamma", wrap);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.lines[0].text, U"alpha beta");
    EXPECT_EQ(wrapped.lines[1].text, U"gamma") << "the space at the break belongs to neither line";
    EXPECT_EQ(wrapped.width, wordWidth);
    // A word wider than the line stands alone; nothing is lost.
    wrap.maxWidth = 5;
    const TextLayout narrow = layoutText(*font, U"alpha beta", wrap);
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_EQ(narrow.lines[0].text, U"alpha");

    TextLayoutOptions ellipsis;
    ellipsis.singleLine = true;
    ellipsis.endEllipsis = true;
    ellipsis.maxWidth = measureTextWidth(*font, U"Preparing...");
    const TextLayout cut = layoutText(*font, U"Preparing application", ellipsis);
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].text, U"Preparing...");
    EXPECT_LE(cut.width, ellipsis.maxWidth);
    ellipsis.maxWidth = 10000;
    EXPECT_EQ(layoutText(*font, U"short", ellipsis).lines[0].text, U"short") << "fitting text keeps its end";
    ellipsis.maxWidth = measureTextWidth(*font, U".");
    EXPECT_EQ(layoutText(*font, U"short", ellipsis).lines[0].text, U".") << "only the dots that fit";
    ellipsis.maxWidth = 0;
    EXPECT_EQ(layoutText(*font, U"short", ellipsis).lines[0].text, U"");

    TextLayoutOptions prefix;
    prefix.prefix = true;
    EXPECT_EQ(layoutText(*font, U"&Save && close&", prefix).lines[0].text, U"Save & close");
}

TEST(TextDraw, AlignmentBackgroundAndClipping) {
    TextCanvas c(200, 60);
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    // Vertically centred single line.
    RECT box{0, 0, 200, 60};
    const int bottom = DrawTextW(c.dc, "Hg", 2, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(bottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    const RECT ink = c.ink();
    EXPECT_GE(ink.top, (60 - tm.tmHeight) / 2);
    EXPECT_LE(ink.bottom, (60 + tm.tmHeight) / 2 + 1);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100.0, 3.0);

    // An opaque background fills the text cell; a transparent one does not.
    c.clear();
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SIZE size;
    GetTextExtentPoint32W(c.dc, "ab", 2, &size);
    TextOutW(c.dc, 5, 5, "ab", 2);
    EXPECT_EQ(c.at(5, 5), 0x000000FFu);
    EXPECT_EQ(c.at(5 + size.cx - 1, 5 + size.cy - 1) & 0x00FF0000u, 0u);
    EXPECT_EQ(c.at(5 + size.cx, 5), kWhite);

    // ETO_CLIPPED keeps the text inside its rectangle; ETO_OPAQUE fills it.
    c.clear();
    SetBkMode(c.dc, TRANSPARENT);
    const RECT clip{20, 0, 40, 60};
    ASSERT_TRUE(ExtTextOutW(c.dc, 10, 10, ETO_CLIPPED, &clip, "MMMMMMMM", 8, nullptr));
    expectInside(c.ink(), clip);
    c.clear();
    SetBkColor(c.dc, RGB(255, 0, 0));
    ASSERT_TRUE(ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE, &clip, "", 0, nullptr));
    EXPECT_EQ(c.at(30, 30), 0x00FF0000u);
    EXPECT_EQ(c.at(10, 30), kWhite);

    // TA_RIGHT places the text to the left of the reference point.
    c.clear();
    SetTextAlign(c.dc, TA_RIGHT | TA_TOP);
    TextOutW(c.dc, 100, 10, "HIH", 3);
    EXPECT_LE(c.ink().right, 100);
    EXPECT_GT(c.ink().right, 90);
}

TEST(TextDraw, ArbitraryBytesLayOutWithinTheirLimits) {
    // Random bytes (invalid UTF-8, controls, line breaks, prefixes) through
    // every layout path: measuring and drawing agree and ellipses fit.
    TextCanvas c(120, 80, -11);
    std::mt19937 random(1234);
    const UINT formats[] = {DT_WORDBREAK, DT_SINGLELINE | DT_END_ELLIPSIS, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                            DT_WORDBREAK | DT_RIGHT | DT_END_ELLIPSIS, DT_LEFT};
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<std::size_t>(random() % 40), '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? " \n&\r"[random() % 4] : random() % 256);
        const UINT format = formats[round % 5];
        const int width = 1 + static_cast<int>(random() % 100);
        RECT calc{0, 0, width, 0};
        const int height = DrawTextW(c.dc, bytes.data(), static_cast<int>(bytes.size()), &calc, format | DT_CALCRECT);
        ASSERT_GE(height, 0);
        if ((format & DT_END_ELLIPSIS) != 0) {
            ASSERT_LE(calc.right, width) << round;
        }
        RECT box{0, 0, width, 80};
        ASSERT_GT(DrawTextW(c.dc, bytes.data(), static_cast<int>(bytes.size()), &box, format), 0);
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, bytes.data(), static_cast<int>(bytes.size()), &size));
        ASSERT_GE(size.cx, 0);
    }
}

TEST(TextDraw, HostileArgumentsFailWithoutDrawing) {
    TextCanvas c(20, 20);
    RECT r{0, 0, 20, 20};
    EXPECT_EQ(DrawTextW(c.dc, "x", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(c.dc, nullptr, 5, &r, 0), 0);
    EXPECT_EQ(DrawTextW(nullptr, "x", 1, &r, 0), 0);
    int local = 0;
    EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(&local), "x", 1, &r, 0), 0);
    EXPECT_FALSE(GetTextMetricsW(c.dc, nullptr));
    // Empty text still reports one line from DT_CALCRECT.
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    RECT calc{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(c.dc, "", 0, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(calc.right, 0);
    // Measuring a centred line gives its height, not an offset into a box.
    calc = RECT{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(c.dc, "Hg", 2, &calc, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER), tm.tmHeight);
    EXPECT_EQ(calc.bottom, tm.tmHeight);
    EXPECT_EQ(c.ink().right, 0);
}

}  // namespace
}  // namespace morvi::win32
