#pragma once
// Turns polylines into fillable outlines: one positively oriented contour
// per segment, join and cap, to be filled with the non-zero rule (the union
// of the pieces is the stroke).

#include <vector>

#include "platform/raster/raster_coverage.h"

namespace morvi::win32 {

enum class StrokeCap { Flat, Square, Round, Triangle };
enum class StrokeJoin { Miter, Bevel, Round };

struct StrokeStyle {
    double width = 1.0;
    StrokeCap startCap = StrokeCap::Flat;
    StrokeCap endCap = StrokeCap::Flat;
    StrokeJoin join = StrokeJoin::Miter;
    double miterLimit = 10.0;  // in half widths, as the path API counts it
};

// Appends the outline of one polyline to `rasterizer`.
void strokePolyline(const std::vector<RasterPoint>& points, bool closed, const StrokeStyle& style,
                    CoverageRasterizer& rasterizer);

// Flattening helpers shared by the path API and the GDI shapes.
void appendBezier(std::vector<RasterPoint>& out, RasterPoint p0, RasterPoint p1, RasterPoint p2, RasterPoint p3);
// An elliptical arc of the ellipse inscribed in the box, angles in degrees
// clockwise from the x axis (y downwards), as the path API measures them.
void appendArc(std::vector<RasterPoint>& out, double x, double y, double width, double height, double startDegrees,
               double sweepDegrees);
std::vector<RasterPoint> circlePolygon(RasterPoint centre, double radius);

}  // namespace morvi::win32
