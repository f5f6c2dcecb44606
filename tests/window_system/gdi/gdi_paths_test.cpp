#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/raster/raster_coverage.h"

namespace morvi::win32::Gdiplus {
namespace {

class PathTest : public testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// A premultiplied bitmap drawn with anti-aliasing and pixel edges on whole
// coordinates.
struct Canvas {
    std::vector<std::uint32_t> pixels;
    Bitmap bitmap;
    Graphics g;
    Canvas(int w, int h, PixelFormat format = PixelFormat32bppPARGB, PixelOffsetMode offset = PixelOffsetModeHalf)
        : pixels(static_cast<std::size_t>(w * h), 0u),
          bitmap(w, h, w * 4, format, reinterpret_cast<BYTE*>(pixels.data())),
          g(&bitmap) {
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(offset);
    }
    std::uint32_t at(int x, int y) const { return bitmap.surface().pixel(x, y); }
    unsigned alpha(int x, int y) const { return at(x, y) >> 24; }
};

TEST_F(PathTest, EdgeCoverageIsTheCoveredArea) {
    Canvas c(8, 8);
    SolidBrush white(Color(255, 255, 255, 255));
    ASSERT_EQ(c.g.FillRectangle(&white, 0.0f, 0.0f, 2.5f, 2.5f), Ok);
    EXPECT_EQ(c.alpha(1, 1), 255u);
    EXPECT_NEAR(c.alpha(2, 1), 128, 2) << "half-covered by a vertical edge";
    EXPECT_NEAR(c.alpha(1, 2), 128, 2) << "half-covered by a horizontal edge";
    EXPECT_NEAR(c.alpha(2, 2), 64, 2) << "a quarter at the corner";
    EXPECT_EQ(c.alpha(3, 1), 0u);
    // Premultiplied: colour channels never exceed alpha.
    EXPECT_EQ((c.at(2, 1) >> 16) & 0xFF, c.alpha(2, 1));
}

TEST_F(PathTest, DefaultPixelOffsetPutsPixelCentresOnWholeCoordinates) {
    SolidBrush white(Color(255, 255, 255, 255));
    Canvas half(6, 6, PixelFormat32bppPARGB, PixelOffsetModeHalf);
    half.g.FillRectangle(&white, 1.0f, 1.0f, 3.0f, 3.0f);
    EXPECT_EQ(half.alpha(1, 1), 255u);
    EXPECT_EQ(half.alpha(4, 1), 0u);
    Canvas centred(6, 6, PixelFormat32bppPARGB, PixelOffsetModeDefault);
    centred.g.FillRectangle(&white, 1.0f, 1.0f, 3.0f, 3.0f);
    EXPECT_NEAR(centred.alpha(1, 1), 64, 2) << "the rectangle starts at the centre of pixel 1";
    EXPECT_NEAR(centred.alpha(4, 4), 64, 2);
    EXPECT_EQ(centred.alpha(2, 2), 255u);
}

TEST_F(PathTest, FillModesDecideNestedFigures) {
    const PointF outer[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    const PointF innerSame[] = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const PointF innerReversed[] = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    struct Case {
        const char* name;
        const PointF* inner;
        FillMode mode;
        bool centreFilled;
    };
    const Case cases[] = {
        {"alternate, same turn", innerSame, FillModeAlternate, false},
        {"winding, same turn", innerSame, FillModeWinding, true},
        {"alternate, opposite turn", innerReversed, FillModeAlternate, false},
        {"winding, opposite turn", innerReversed, FillModeWinding, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(10, 10);
        GraphicsPath path(k.mode);
        path.AddPolygon(outer, 4);
        path.AddPolygon(k.inner, 4);
        SolidBrush red(Color(255, 255, 0, 0));
        ASSERT_EQ(c.g.FillPath(&red, &path), Ok);
        EXPECT_EQ(c.alpha(5, 5), k.centreFilled ? 255u : 0u);
        EXPECT_EQ(c.alpha(2, 2), 255u);
        EXPECT_EQ(c.alpha(0, 0), 0u);
    }
}

TEST_F(PathTest, AliasedSmoothingGivesWholePixelsOnly) {
    Canvas c(20, 20);
    c.g.SetSmoothingMode(SmoothingModeNone);
    SolidBrush red(Color(255, 255, 0, 0));
    c.g.FillEllipse(&red, 2.0f, 2.0f, 15.0f, 11.0f);
    int filled = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const unsigned a = c.alpha(x, y);
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << " alpha " << a;
            filled += a == 255 ? 1 : 0;
        }
    EXPECT_NEAR(filled, 3.14159 * 7.5 * 5.5, 8.0);
}

TEST_F(PathTest, SourceOverOnPremultipliedStraightAndOpaqueTargets) {
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint32_t before;
        CompositingMode mode;
        std::uint32_t after;
    };
    // Half-transparent red drawn over each starting pixel.
    const Case cases[] = {
        {"over transparent", PixelFormat32bppPARGB, 0x00000000, CompositingModeSourceOver, 0x80800000},
        {"over opaque blue", PixelFormat32bppPARGB, 0xFF0000FF, CompositingModeSourceOver, 0xFF80007F},
        {"copy over blue", PixelFormat32bppPARGB, 0xFF0000FF, CompositingModeSourceCopy, 0x80800000},
        {"straight storage", PixelFormat32bppARGB, 0x00000000, CompositingModeSourceOver, 0x80FF0000},
        {"straight over blue", PixelFormat32bppARGB, 0xFF0000FF, CompositingModeSourceOver, 0xFF80007F},
        {"opaque target", PixelFormat32bppRGB, 0x000000FF, CompositingModeSourceOver, 0x0080007F},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(2, 2, k.format);
        std::fill(c.pixels.begin(), c.pixels.end(), k.before);
        c.g.SetCompositingMode(k.mode);
        SolidBrush red(Color(128, 255, 0, 0));
        ASSERT_EQ(c.g.FillRectangle(&red, 0, 0, 2, 2), Ok);
        EXPECT_EQ(c.at(1, 1), k.after) << std::hex << c.at(1, 1);
    }
    // Clear replaces everything with the premultiplied colour.
    Canvas c(2, 2);
    c.g.Clear(Color(128, 255, 0, 0));
    EXPECT_EQ(c.at(0, 0), 0x80800000u);
}

TEST_F(PathTest, GraphicsOverADcCompositesOpaqueAndKeepsTheTopByteZero) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    surfaceOfDC(dc)->fill(0x000000FF);
    SetViewportOrgEx(dc, 2, 2, nullptr);
    {
        Graphics g(dc);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        SolidBrush red(Color(128, 255, 0, 0));
        ASSERT_EQ(g.FillRectangle(&red, 0.0f, 0.0f, 1.0f, 1.0f), Ok);
    }
    EXPECT_EQ(surfaceOfDC(dc)->pixel(2, 2), 0x0080007Fu) << "world (0,0) is the DC's viewport origin";
    EXPECT_EQ(surfaceOfDC(dc)->pixel(0, 0), 0x000000FFu);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(PathTest, PenCapsAndJoins) {
    {
        // A 2-pixel line along y = 4 covers rows 3 and 4 between its ends only.
        Canvas c(10, 8);
        Pen pen(Color(255, 0, 0, 0), 2.0f);
        ASSERT_EQ(c.g.DrawLine(&pen, 2.0f, 4.0f, 8.0f, 4.0f), Ok);
        EXPECT_EQ(c.alpha(4, 3), 255u);
        EXPECT_EQ(c.alpha(4, 4), 255u);
        EXPECT_EQ(c.alpha(4, 5), 0u);
        EXPECT_EQ(c.alpha(1, 4), 0u) << "flat caps end at the end point";
        pen.SetStartCap(LineCapSquare);
        c.g.DrawLine(&pen, 2.0f, 4.0f, 8.0f, 4.0f);
        EXPECT_EQ(c.alpha(1, 4), 255u) << "square caps reach half the width further";
        EXPECT_EQ(c.alpha(8, 4), 0u);
    }
    // A right-angle corner: the miter fills the outer corner square, the bevel
    // cuts it in half, the round join leaves its tip empty.
    struct Case {
        LineJoin join;
        unsigned lowCorner;
        unsigned highCorner;
    };
    const Case cases[] = {{LineJoinMiter, 255, 255}, {LineJoinBevel, 0, 200}, {LineJoinRound, 0, 254}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.join);
        Canvas c(20, 20);
        Pen pen(Color(255, 0, 0, 0), 4.0f);
        pen.SetLineJoin(k.join);
        const PointF corner[] = {{4, 16}, {4, 4}, {16, 4}};
        ASSERT_EQ(c.g.DrawLines(&pen, corner, 3), Ok);
        // The outer corner square spans (2,2)-(4,4); pixel (2,2) is its tip.
        EXPECT_LE(c.alpha(2, 2), k.highCorner);
        EXPECT_GE(c.alpha(2, 2), k.lowCorner);
        EXPECT_EQ(c.alpha(5, 5), 255u) << "inside of the corner";
    }
}

TEST_F(PathTest, GradientBrushesRunBetweenTheirEnds) {
    Canvas c(10, 10);
    LinearGradientBrush horizontal(PointF{0, 0}, PointF{10, 0}, Color(255, 255, 0, 0), Color(255, 0, 0, 255));
    ASSERT_EQ(horizontal.GetLastStatus(), Ok);
    c.g.FillRectangle(&horizontal, 0, 0, 10, 10);
    EXPECT_GT((c.at(0, 5) >> 16) & 0xFF, 230u);
    EXPECT_GT(c.at(9, 5) & 0xFF, 230u);
    EXPECT_NEAR(static_cast<double>((c.at(4, 5) >> 16) & 0xFF), 255 * 0.55, 3.0) << "centre of pixel 4 is 45% along";

    Canvas d(10, 10);
    LinearGradientBrush diagonal(RectF(0, 0, 10, 10), Color(255, 0, 0, 0), Color(255, 0, 200, 0),
                                 LinearGradientModeForwardDiagonal);
    d.g.FillRectangle(&diagonal, 0, 0, 10, 10);
    EXPECT_LT((d.at(0, 0) >> 8) & 0xFF, 20u);
    EXPECT_GT((d.at(9, 9) >> 8) & 0xFF, 180u);
    EXPECT_NEAR(static_cast<double>((d.at(9, 0) >> 8) & 0xFF), static_cast<double>((d.at(0, 9) >> 8) & 0xFF), 1.0)
        << "the other diagonal is one colour";
    LinearGradientBrush degenerate(PointF{3, 3}, PointF{3, 3}, Color(), Color());
    EXPECT_NE(degenerate.GetLastStatus(), Ok);
    EXPECT_NE(d.g.FillRectangle(&degenerate, 0, 0, 10, 10), Ok);
    EXPECT_EQ(diagonal.SetWrapMode(WrapModeClamp), InvalidParameter);
}

TEST_F(PathTest, ClipAndRoundedOutlinesFromArcs) {
    Canvas c(12, 12);
    ASSERT_EQ(c.g.SetClip(RectF(2, 2, 4, 4)), Ok);
    SolidBrush red(Color(255, 255, 0, 0));
    c.g.FillRectangle(&red, -100.0f, -100.0f, 200.0f, 200.0f);
    int inside = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) inside += c.alpha(x, y) == 255 ? 1 : 0;
    EXPECT_EQ(inside, 16);
    EXPECT_EQ(c.alpha(1, 2), 0u);
    c.g.ResetClip();
    c.g.Clear(Color(0, 0, 0, 0));
    // A rounded rectangle built from four arcs, as panels draw their boxes.
    GraphicsPath rounded;
    const float r = 4;
    rounded.AddArc(0, 0, 2 * r, 2 * r, 180, 90);
    rounded.AddArc(12 - 2 * r, 0, 2 * r, 2 * r, 270, 90);
    rounded.AddArc(12 - 2 * r, 12 - 2 * r, 2 * r, 2 * r, 0, 90);
    rounded.AddArc(0, 12 - 2 * r, 2 * r, 2 * r, 90, 90);
    rounded.CloseFigure();
    RectF bounds;
    rounded.GetBounds(&bounds);
    EXPECT_NEAR(bounds.Width, 12, 1e-3);
    c.g.FillPath(&red, &rounded);
    EXPECT_EQ(c.alpha(0, 0), 0u);
    EXPECT_EQ(c.alpha(6, 0), 255u);
    EXPECT_EQ(c.alpha(6, 6), 255u);
    EXPECT_GT(c.alpha(1, 0), 10u) << "the arc crosses this pixel";
    EXPECT_LT(c.alpha(1, 0), 120u);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_NEAR(c.alpha(x, y), c.alpha(11 - x, 11 - y), 2) << x << "," << y;
}

TEST_F(PathTest, DrawImageScalesAndBlends) {
    std::vector<std::uint32_t> src = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80800000};
    Bitmap image(2, 2, 8, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(src.data()));
    Canvas c(4, 4);
    c.g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    ASSERT_EQ(c.g.DrawImage(&image, 0.0f, 0.0f, 4.0f, 4.0f), Ok);
    EXPECT_EQ(c.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(c.at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(c.at(3, 0), 0xFF00FF00u);
    EXPECT_EQ(c.at(0, 3), 0xFF0000FFu);
    EXPECT_EQ(c.at(3, 3), 0x80800000u);
    // Bilinear sampling blends neighbours at the seam.
    Canvas smooth(4, 4);
    smooth.g.DrawImage(&image, 0.0f, 0.0f, 4.0f, 4.0f);
    const unsigned red = (smooth.at(1, 0) >> 16) & 0xFF, green = (smooth.at(1, 0) >> 8) & 0xFF;
    EXPECT_GT(red, green);
    EXPECT_GT(green, 0u);
}

TEST_F(PathTest, DrawImageUnscaledOnWholePixelsCopiesTheSource) {
    // Pixel centres on source pixel centres: every interpolation gives the
    // source pixel itself, outside the image the nearest edge pixel.
    std::vector<std::uint32_t> src(9);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x1F0D07);
    src[4] = 0x80402010;  // translucent, premultiplied
    Bitmap image(3, 3, 12, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(src.data()));
    struct Case {
        const char* name;
        RectF dst;
        REAL sx, sy, sw, sh;
    };
    const Case cases[] = {
        {"whole image", RectF(2, 1, 3, 3), 0, 0, 3, 3},
        {"inner part", RectF(0, 0, 2, 2), 1, 1, 2, 2},
        {"reaching past the image", RectF(1, 2, 3, 3), 1, 1, 3, 3},
    };
    for (const Case& k : cases) {
        for (const InterpolationMode mode :
             {InterpolationModeNearestNeighbor, InterpolationModeBilinear, InterpolationModeHighQualityBicubic}) {
            for (const PixelOffsetMode offset : {PixelOffsetModeHalf, PixelOffsetModeNone}) {
                SCOPED_TRACE(testing::Message() << k.name << " interpolation " << mode << " offset " << offset);
                Canvas c(6, 6, PixelFormat32bppPARGB, offset);
                c.g.SetInterpolationMode(mode);
                ASSERT_EQ(c.g.DrawImage(&image, k.dst, k.sx, k.sy, k.sw, k.sh, UnitPixel), Ok);
                const int left = static_cast<int>(k.dst.X), top = static_cast<int>(k.dst.Y);
                for (int y = 0; y < 6; ++y) {
                    for (int x = 0; x < 6; ++x) {
                        const bool inside = x >= left && x < left + static_cast<int>(k.dst.Width) && y >= top &&
                                            y < top + static_cast<int>(k.dst.Height);
                        const int u = std::clamp(static_cast<int>(k.sx) + x - left, 0, 2);
                        const int v = std::clamp(static_cast<int>(k.sy) + y - top, 0, 2);
                        ASSERT_EQ(c.at(x, y), inside ? src[static_cast<std::size_t>(v * 3 + u)] : 0u) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(PathTest, CloneConvertsStraightPixelsToPremultiplied) {
    std::vector<std::uint32_t> straight = {0x80FF0000, 0xFF00FF00, 0x00123456, 0x40FFFFFF};
    Bitmap decoded(2, 2, 8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(straight.data()));
    std::unique_ptr<Bitmap> clone = decoded.Clone(Rect(0, 0, 2, 2), PixelFormat32bppPARGB);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->surface().pixel(0, 0), 0x80800000u);
    EXPECT_EQ(clone->surface().pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(clone->surface().pixel(0, 1), 0u) << "fully transparent pixels lose their colour";
    EXPECT_EQ(clone->surface().pixel(1, 1), 0x40404040u);
    Color back;
    ASSERT_EQ(clone->GetPixel(0, 0, &back), Ok);
    EXPECT_EQ(back.GetValue(), 0x80FF0000u);
    std::unique_ptr<Bitmap> corner = decoded.Clone(Rect(1, 1, 1, 1), PixelFormat32bppPARGB);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->surface().pixel(0, 0), 0x40404040u);
    EXPECT_EQ(decoded.Clone(Rect(1, 1, 2, 2), PixelFormat32bppPARGB), nullptr);
    EXPECT_EQ(decoded.Clone(Rect(0, 0, 2, 2), 0x1234), nullptr);
}

TEST_F(PathTest, StringsDrawInsideTheirMeasuredBounds) {
    Canvas c(200, 40);
    Font font("Segoe UI", 14, FontStyleBold, UnitPixel);
    ASSERT_EQ(font.GetLastStatus(), Ok);
    SolidBrush black(Color(255, 0, 0, 0));
    StringFormat format(StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces);
    const char* text = "Extrude 25 mm";
    const RectF layout(10, 5, 180, 28);
    RectF bounds;
    ASSERT_EQ(c.g.MeasureString(text, -1, &font, layout, &format, &bounds), Ok);
    ASSERT_EQ(c.g.DrawString(text, -1, &font, layout, &format, &black), Ok);
    int left = 200, right = 0, top = 40, bottom = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (c.alpha(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_LT(left, right);
    EXPECT_GE(left, bounds.X);
    EXPECT_LE(right, bounds.GetRight());
    EXPECT_GE(top, bounds.Y);
    EXPECT_LE(bottom, bounds.GetBottom());

    // One range per character: the ranges tile the measured width.
    const std::string caret =
        "ab\xF0\x9F\x98\x80"
        "c";  // a surrogate pair in UTF-16
    CharacterRange ranges[] = {{0, 1}, {1, 1}, {2, 2}, {4, 1}};
    ASSERT_EQ(format.SetMeasurableCharacterRanges(4, ranges), Ok);
    Region regions[4];
    ASSERT_EQ(c.g.MeasureCharacterRanges(caret.c_str(), -1, &font, layout, &format, 4, regions), Ok);
    RectF box[4];
    for (int i = 0; i < 4; ++i) regions[i].GetBounds(&box[i]);
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(box[i].X, box[i - 1].GetRight()) << i;
    RectF whole;
    c.g.MeasureString(caret.c_str(), -1, &font, layout, &format, &whole);
    EXPECT_FLOAT_EQ(box[3].GetRight(), whole.GetRight());
    const CharacterRange outside[] = {{3, 5}};
    format.SetMeasurableCharacterRanges(1, outside);
    EXPECT_EQ(c.g.MeasureCharacterRanges(caret.c_str(), -1, &font, layout, &format, 1, regions), InvalidParameter);
    std::vector<CharacterRange> tooMany(33);
    EXPECT_NE(format.SetMeasurableCharacterRanges(33, tooMany.data()), Ok);
}

TEST_F(PathTest, HostileInputIsRefusedOrHarmless) {
    Canvas c(8, 8);
    SolidBrush red(Color(255, 255, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(c.g.FillRectangle(&red, nan, 0.0f, 4.0f, 4.0f), InvalidParameter);
    EXPECT_EQ(c.g.DrawLine(nullptr, 0.0f, 0.0f, 1.0f, 1.0f), InvalidParameter);
    EXPECT_EQ(c.g.FillPath(&red, nullptr), InvalidParameter);
    GraphicsPath path;
    EXPECT_EQ(path.AddArc(0, 0, inf, 4, 0, 90), InvalidParameter);
    EXPECT_EQ(path.AddArc(0, 0, 0, 4, 0, 90), InvalidParameter);
    EXPECT_EQ(path.AddPolygon(nullptr, 3), InvalidParameter);
    // Enormous coordinates are clipped, not walked.
    EXPECT_EQ(c.g.FillRectangle(&red, -1e30f, -1e30f, 2e30f, 2e30f), Ok);
    EXPECT_EQ(c.alpha(4, 4), 255u);
    Pen huge(Color(255, 0, 0, 0), 1e30f);
    EXPECT_EQ(c.g.DrawLine(&huge, 0.0f, 0.0f, 1.0f, 1.0f), Ok);
    EXPECT_EQ(c.g.DrawString(nullptr, 3, nullptr, RectF(), nullptr, &red), InvalidParameter);
    std::vector<std::uint32_t> pixels(4);
    Bitmap badStride(2, 2, 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
    EXPECT_EQ(badStride.GetLastStatus(), InvalidParameter);
    Bitmap badFormat(2, 2, 8, 0x12345, reinterpret_cast<BYTE*>(pixels.data()));
    EXPECT_EQ(badFormat.GetLastStatus(), InvalidParameter);
    Graphics onBad(&badStride);
    EXPECT_NE(onBad.FillRectangle(&red, 0, 0, 1, 1), Ok);
}

TEST(PathStartup, NothingDrawsWithoutAStartedSession) {
    GdiplusStartupInput input;
    input.GdiplusVersion = 2;
    ULONG_PTR token = 7;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(token, 0u);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    SolidBrush brush(Color(255, 255, 0, 0));
    EXPECT_EQ(brush.GetLastStatus(), GdiplusNotInitialized);
    std::vector<std::uint32_t> pixels(4);
    Bitmap bitmap(2, 2, 8, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
    EXPECT_EQ(bitmap.GetLastStatus(), GdiplusNotInitialized);
    Font font("Segoe UI", 12, FontStyleRegular, UnitPixel);
    EXPECT_EQ(font.GetLastStatus(), GdiplusNotInitialized);
    // Two sessions: shutting one down leaves the other running.
    input.GdiplusVersion = 1;
    ULONG_PTR a = 0, b = 0;
    ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
    EXPECT_NE(a, b);
    GdiplusShutdown(a);
    EXPECT_EQ(SolidBrush(Color()).GetLastStatus(), Ok);
    GdiplusShutdown(b);
    EXPECT_EQ(SolidBrush(Color()).GetLastStatus(), GdiplusNotInitialized);
}

}  // namespace
}  // namespace morvi::win32::Gdiplus

namespace morvi::win32 {
namespace {

TEST(CoverageRasterizer, IgnoresNonFiniteContoursAndStaysInItsLimits) {
    CoverageRasterizer r;
    const RasterPoint bad[] = {{0, 0}, {std::nan(""), 1}, {4, 4}};
    r.addContour(bad, 3);
    EXPECT_TRUE(r.empty());
    const RasterPoint square[] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    r.addContour(square, 4);
    int rows = 0;
    r.render(FillRule::NonZero, true, RECT{0, 0, 3, 2}, [&](int y, int x0, int x1, const float* cov) {
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 2);
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, 3);
        for (int x = x0; x < x1; ++x) EXPECT_FLOAT_EQ(cov[x - x0], 1.0f);
        ++rows;
    });
    EXPECT_EQ(rows, 2);
}

}  // namespace
}  // namespace morvi::win32
