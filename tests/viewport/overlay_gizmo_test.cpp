#include "viewport/overlay_gizmo.h"

#include "core/codec/png_reader.h"
#include "tests/support/test_data.h"
#include "tests/viewport/support/frame_png.h"
#include "document/records/document_ids.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/camera.h"
#include "viewport/gizmo_triad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace morvi::viewport {
namespace {

Camera gizmoCamera() {
    Camera camera;
    camera.target = {};
    camera.forward = {0.0, 0.0, -1.0};
    camera.up = {0.0, 1.0, 0.0};
    camera.distance = 5.0;
    return camera;
}

OverlayGizmo laidOutGizmo(double scale = 1.0, const Camera& camera = gizmoCamera()) {
    OverlayGizmo gizmo{geometry::DocumentDisplayCoordinateContext()};
    gizmo.setScale(scale);
    gizmo.layout(camera, 400, 300);
    EXPECT_TRUE(gizmo.laidOut());
    return gizmo;
}

struct GizmoImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // The pixel at viewport (x, y).
    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[std::size_t(y - top) * std::size_t(width) + std::size_t(x - left)];
    }
};

// Premultiplied colours over white: what a layered window shows.
std::vector<std::uint32_t> overWhite(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t p : pixels) {
        const std::uint32_t a = p >> 24;
        std::uint32_t out = 0;
        for (const int shift : {0, 8, 16}) out |= (((p >> shift) & 0xFF) + 255 - a) << shift;
        shown.push_back(out);
    }
    return shown;
}

GizmoImage renderGizmo(const OverlayGizmo& gizmo, const std::string& png = "") {
    GizmoImage image{gizmo.left(), gizmo.top(), gizmo.right() - gizmo.left(), gizmo.bottom() - gizmo.top(), {}};
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height), 0xDEADBEEFu);
    gizmo.render(image.pixels.data(), image.width, image.height, image.left, image.top);
    if (!png.empty()) test::writePackedPixelsPng(overWhite(image.pixels), image.width, image.height, png);
    return image;
}

TEST(OverlayGizmo, ScaleAndPixelSize) {
    OverlayGizmo gizmo{geometry::DocumentDisplayCoordinateContext()};
    struct Case {
        double value, scale;
    };
    for (const Case c : {Case{std::numeric_limits<double>::quiet_NaN(), 1.0}, Case{0.1, 0.5}, Case{20.0, 8.0},
                         Case{2.5, 2.5}, Case{std::numeric_limits<double>::infinity(), 1.0}}) {
        gizmo.setScale(c.value);
        EXPECT_EQ(gizmo.scale(), c.scale);
        EXPECT_EQ(gizmoPixelSize(c.value), c.scale * 48.0);
    }
    EXPECT_EQ(gizmoPixelSize(2.0), 96.0);
}

// Seen from above, X runs right and Y up by exactly the pixel size; the Z
// tip lies on the centre and is not shown; the box holds the drawing.
TEST(OverlayGizmo, LayoutFromAbove) {
    const OverlayGizmo gizmo = laidOutGizmo(2.0);
    EXPECT_DOUBLE_EQ(gizmo.centreX(), 200.0);
    EXPECT_DOUBLE_EQ(gizmo.centreY(), 150.0);
    const auto& axes = gizmo.axes();
    EXPECT_NEAR(axes[0].endX, 296.0, 1e-9);
    EXPECT_NEAR(axes[0].endY, 150.0, 1e-9);
    EXPECT_NEAR(axes[1].endX, 200.0, 1e-9);
    EXPECT_NEAR(axes[1].endY, 54.0, 1e-9);
    EXPECT_TRUE(axes[0].visible && axes[1].visible);
    EXPECT_FALSE(axes[2].visible);
    EXPECT_EQ(axes[0].colour, 0xDD3F3D);
    // The XY fan: a quarter disc of 0.78 axis lengths.
    const GizmoPlane& xy = gizmo.planes()[0];
    ASSERT_EQ(xy.polygon.size(), 19u);
    EXPECT_NEAR(xy.polygon[1].x, 200.0 + 0.78 * 96.0, 1e-9);
    EXPECT_NEAR(xy.polygon[17].y, 150.0 - 0.78 * 96.0, 1e-9);
    EXPECT_EQ(gizmo.left(), 200 - 14);
    EXPECT_EQ(gizmo.top(), 54 - 14);
    EXPECT_EQ(gizmo.right(), 296 + 14);
    EXPECT_EQ(gizmo.bottom(), 150 + 14);
    // Behind the camera: not laid out, nothing hit.
    Camera away = gizmoCamera();
    away.target = {0.0, 0.0, 10.0};
    away.forward = {0.0, 0.0, 1.0};
    OverlayGizmo behind{geometry::DocumentDisplayCoordinateContext()};
    behind.layout(away, 400, 300);
    EXPECT_FALSE(behind.laidOut());
    EXPECT_EQ(behind.hitTest(200, 150), 0);
}

TEST(OverlayGizmo, HitsHoverAndActive) {
    OverlayGizmo gizmo = laidOutGizmo(1.0);
    // 5 × scale from the centre on the X axis is still the origin.
    EXPECT_EQ(gizmo.hitTest(205, 150), 7);
    EXPECT_EQ(gizmo.hitTest(206, 150), 1);
    EXPECT_EQ(gizmo.hitTest(200, 120), 2);
    // Inside the XY fan but within 3.5 pixels of the X axis: the axis.
    EXPECT_EQ(gizmo.hitTest(230, 147), 1);
    EXPECT_EQ(gizmo.hitTest(220, 130), 4);
    EXPECT_EQ(gizmo.hitTest(180, 170), 0);
    EXPECT_TRUE(gizmo.updateHover(220, 130));
    EXPECT_FALSE(gizmo.updateHover(221, 131));
    EXPECT_EQ(gizmo.hovered(), 4);
    EXPECT_EQ(gizmo.click(230, 150), 1);
    EXPECT_EQ(gizmo.active(), 1);
    EXPECT_EQ(gizmo.hovered(), 1);
    EXPECT_FALSE(gizmo.setActive(1));
    EXPECT_TRUE(gizmo.setActive(4));
    EXPECT_TRUE(gizmo.clearHover());
    EXPECT_FALSE(gizmo.clearHover());
    // Not laid out: a new active element needs no repaint.
    OverlayGizmo fresh{geometry::DocumentDisplayCoordinateContext()};
    EXPECT_FALSE(fresh.setActive(3));
    EXPECT_EQ(fresh.active(), 3);
    // Hidden: nothing is hit, and hover is cleared by the layout.
    gizmo.updateHover(220, 130);
    gizmo.setHidden(true);
    gizmo.layout(gizmoCamera(), 400, 300);
    EXPECT_FALSE(gizmo.laidOut());
    EXPECT_EQ(gizmo.hitTest(200, 150), 0);
    EXPECT_FALSE(gizmo.clearHover());
}

TEST(OverlayGizmo, RenderStyles) {
    // A tilted view shows all three axes.
    Camera tilted;
    tilted.target = {};
    tilted.distance = 5.0;
    OverlayGizmo gizmo = laidOutGizmo(1.0, tilted);
    const GizmoImage idle = renderGizmo(gizmo, "gizmo_idle");
    for (const GizmoAxis& axis : gizmo.axes()) {
        ASSERT_TRUE(axis.visible);
        // Along each axis its own colour (a thin stroke covers part of a pixel).
        const std::uint32_t p = idle.at(int(std::lround((axis.startX + 2 * axis.endX) / 3)),
                                        int(std::lround((axis.startY + 2 * axis.endY) / 3)));
        EXPECT_GT(p >> 24, 100u);
        const std::uint32_t r = (p >> 16) & 0xFF;
        const std::uint32_t g = (p >> 8) & 0xFF;
        const std::uint32_t b = p & 0xFF;
        const std::uint32_t strongest = std::max({r, g, b});
        EXPECT_EQ(strongest, axis.id == 1 ? r : (axis.id == 2 ? g : b)) << axis.id;
    }
    // The centre dot of the normal style, nearly white.
    const std::uint32_t centre = idle.at(int(gizmo.centreX()), int(gizmo.centreY()));
    EXPECT_GT((centre >> 8) & 0xFF, 200u);
    // The image is cleared outside the drawing.
    EXPECT_EQ(idle.pixels[0], 0u);
    // Pixel for pixel the reviewed picture of tests/data/viewport.
    std::ifstream file(morvi::test::testDataFolder() / "viewport" / "gizmo_idle.png", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    std::string error;
    const auto golden = codec::decodePng(bytes, error);
    ASSERT_TRUE(golden) << error;
    ASSERT_EQ(golden->width, idle.width);
    ASSERT_EQ(golden->height, idle.height);
    const std::vector<std::uint32_t> shown = overWhite(idle.pixels);
    int differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::uint8_t* g = &golden->pixels[4 * i];
        differing += shown[i] != ((std::uint32_t(g[0]) << 16) | (std::uint32_t(g[1]) << 8) | g[2]) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);

    // With the origin hovered every axis is drawn thicker.
    const auto coverage = [](const GizmoImage& image) {
        int covered = 0;
        for (const std::uint32_t p : image.pixels) covered += (p >> 24) > 128 ? 1 : 0;
        return covered;
    };
    gizmo.updateHover(int(gizmo.centreX()), int(gizmo.centreY()));
    ASSERT_EQ(gizmo.hovered(), 7);
    const GizmoImage hovered = renderGizmo(gizmo, "gizmo_origin_hovered");
    EXPECT_GT(coverage(hovered), coverage(idle) + 3 * 48);

    // The blue style: no centre dot when idle, a navy one when the origin is
    // hovered.
    OverlayGizmo blue{geometry::DocumentDisplayCoordinateContext()};
    blue.setPlacement(geometry::AxisPlacement3(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                               geometry::Direction3(1, 0, 0)));
    blue.layout(gizmoCamera(), 400, 300);
    const GizmoImage blueIdle = renderGizmo(blue, "gizmo_blue_idle");
    // Down and left of the centre lies no axis or fan.
    EXPECT_EQ(blueIdle.at(198, 152), 0u);
    blue.updateHover(200, 150);
    const GizmoImage blueHovered = renderGizmo(blue);
    const std::uint32_t dot = blueHovered.at(199, 151);
    EXPECT_GT(dot >> 24, 200u);
    EXPECT_EQ((dot >> 16) & 0xFF, 0u);
    EXPECT_GT(dot & 0xFF, 100u);
    EXPECT_EQ(blue.axes()[0].colour, 0x000080);
    EXPECT_EQ(blue.planes()[0].colour, 0xADD8E6);
}

TEST(OverlayGizmo, ElementForSelection) {
    const document::EntityId origin(1, 100);
    const std::vector<document::EntityId> system{document::EntityId(1, 1), document::EntityId(1, 2),
                                                 document::EntityId(1, 3), document::EntityId(1, 4),
                                                 document::EntityId(1, 5), document::EntityId(1, 6),
                                                 document::EntityId(1, 7)};
    struct Case {
        std::vector<GizmoSelectionItem> selection;
        std::int32_t element;
    };
    const Case cases[] = {
        {{}, 0},
        {{{origin, 2}}, 7},
        {{{origin, 1}}, 0},
        {{{system[4], 1}, {system[1], 1}}, 2},
        {{{system[5], 1}, {origin, 2}}, 7},
        {{{system[6], 1}}, 0},
        {{{system[2], 2}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gizmoElementForSelection(c.selection, origin, system), c.element);
}

}  // namespace
}  // namespace morvi::viewport
