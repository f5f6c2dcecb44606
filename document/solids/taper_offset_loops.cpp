#include "document/solids/taper_offset_loops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "document/sketch/intersection/sketch_curve_intersection.h"
#include "document/sketch/operations/sketch_curve_offset.h"
#include "document/solids/taper_number_text.h"
#include "geometry/primitives/point_in_polygon.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

constexpr int kTaperBisectionSteps = 40;
constexpr double kTaperPolygonArcStep = std::numbers::pi / 16.0;

[[noreturn]] void refuseTaperOffset(const char* text) { throw std::invalid_argument(text); }

double signedPolygonArea(const std::vector<ParameterPoint2>& polygon) {
    double twice = 0.0;
    for (std::size_t j = 0; j < polygon.size(); ++j) {
        const ParameterPoint2& before = polygon[(j + polygon.size() - 1) % polygon.size()];
        const ParameterPoint2& here = polygon[j];
        twice += before.u * here.v - here.u * before.v;
    }
    return twice * 0.5;
}

bool taperLoopsCross(const std::vector<SketchEntity>& first, const std::vector<SketchEntity>& second,
                     double linearTolerance) {
    for (const SketchEntity& a : first)
        for (const SketchEntity& b : second)
            if (!intersectSketchCurves(a, b, linearTolerance, true, true, nullptr).empty()) return true;
    return false;
}

void checkTaperLoopOrientations(const std::vector<std::vector<ParameterPoint2>>& polygons) {
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const double area = signedPolygonArea(polygons[i]);
        if (i == 0 ? !(area > 0.0) : !(area < 0.0)) refuseTaperOffset("inverted_offset_loop");
    }
}

void checkTaperLoopsApart(const std::vector<std::vector<SketchEntity>>& loops,
                          const std::vector<std::vector<ParameterPoint2>>& polygons, double linearTolerance) {
    for (std::size_t c = 0; c < loops.size(); ++c) {
        for (std::size_t j = c + 1; j < loops.size(); ++j) {
            if (taperLoopsCross(loops[c], loops[j], linearTolerance)) refuseTaperOffset("offset_loops_meet");
            // A polygon with no points has no witness and contains nothing.
            const bool inside = !polygons[j].empty() && geometry::pointInPolygon(polygons[j].front(), polygons[c]);
            if (c == 0) {
                if (!inside) refuseTaperOffset("offset_loops_meet");
                continue;
            }
            const bool otherInside = !polygons[c].empty() && geometry::pointInPolygon(polygons[c].front(), polygons[j]);
            if (inside || otherInside) refuseTaperOffset("offset_loops_meet");
        }
    }
}

std::string taperCollapseMessage(double angle, double level, double holds) {
    std::string message = "a ";
    message += formatTaperNumber(angle * 180.0 / std::numbers::pi);
    message += " degree taper collapses the profile, or makes it meet itself or another loop, before the ";
    message += level > 0.0 ? "forward" : "reverse";
    message += " end at ";
    message += formatTaperNumber(std::fabs(level));
    message += " mm; it holds to about ";
    message += formatTaperNumber(holds);
    message += " mm on that side. Reduce the taper or the depth.";
    return message;
}

// Whether the loops offset for this depth on one side still form a valid
// profile; refusals that say nothing about the shape propagate.
bool taperHoldsAt(const std::vector<TaperLoop>& loops, double depth, double angle, double linearTolerance) {
    try {
        (void)offsetTaperLoops(loops, std::tan(angle) * std::fabs(depth), linearTolerance);
        return true;
    } catch (const std::invalid_argument& refusal) {
        if (!isTaperCollapseRefusal(refusal.what())) throw;
        return false;
    }
}

// The join leaves neighbours that already meet within the tolerance as they
// are; a small taper offset does exactly that, and the wall vertex at such a
// corner would then lie off one of its two walls by up to the offset itself.
void meetTaperCornersExactly(const std::vector<SketchEntity>& sources, std::vector<SketchEntity>& offsets,
                             double linearTolerance) {
    const double exact = linearTolerance * 1e-6;
    OffsetCornerContext context{sources, linearTolerance, offsets};
    for (std::size_t next = 0; next < offsets.size(); ++next) {
        const std::size_t previous = (next + offsets.size() - 1) % offsets.size();
        const SketchEntity& before = offsets[previous];
        const SketchEntity& after = offsets[next];
        const ParameterPoint2 end = sketchEntityPoint(before, sketchEntityDomain(before).end);
        const ParameterPoint2 start = sketchEntityPoint(after, sketchEntityDomain(after).start);
        if (std::hypot(end.u - start.u, end.v - start.v) > exact) meetOffsetCorner(context, previous, next);
    }
}

}  // namespace

bool isTaperCollapseRefusal(const std::string& text) {
    static constexpr std::array<std::string_view, 5> kShapeRefusals{
        "collapsed_connected_offset", "self_intersecting_offset", "inverted_offset_loop", "offset_loops_meet",
        // Neighbouring offsets that no longer meet at all.
        "unjoinable_offset"};
    if (std::find(kShapeRefusals.begin(), kShapeRefusals.end(), text) != kShapeRefusals.end()) return true;
    // An offset piece that degenerated (an arc shrunk to nothing).
    return std::string_view(text).starts_with("invalid_sketch_geometry: ");
}

std::vector<SketchEntity> offsetTaperLoop(const TaperLoop& loop, double distance, double linearTolerance) {
    if (distance == 0.0) return loop.pieces;
    if (loop.fullCircle) {
        SketchArcEntity circle = std::get<SketchArcEntity>(loop.pieces.front());
        circle.radius -= (circle.sweep > 0.0 ? 1.0 : -1.0) * distance;
        if (!(circle.radius > linearTolerance)) refuseTaperOffset("collapsed_connected_offset");
        return {circle};
    }
    std::vector<SketchEntity> offsets;
    offsets.reserve(loop.pieces.size());
    for (const SketchEntity& piece : loop.pieces)
        offsets.push_back(offsetSketchCurve(piece, distance, linearTolerance));
    joinOffsetLoop(loop.pieces, offsets, true, linearTolerance);
    meetTaperCornersExactly(loop.pieces, offsets, linearTolerance);
    return offsets;
}

std::vector<std::vector<SketchEntity>> offsetTaperLoops(const std::vector<TaperLoop>& loops, double distance,
                                                        double linearTolerance) {
    std::vector<std::vector<SketchEntity>> offsets;
    offsets.reserve(loops.size());
    for (const TaperLoop& loop : loops) offsets.push_back(offsetTaperLoop(loop, distance, linearTolerance));
    if (distance == 0.0) return offsets;
    std::vector<std::vector<ParameterPoint2>> polygons;
    polygons.reserve(offsets.size());
    for (const std::vector<SketchEntity>& pieces : offsets) polygons.push_back(taperLoopPolygon(pieces));
    checkTaperLoopOrientations(polygons);
    checkTaperLoopsApart(offsets, polygons, linearTolerance);
    return offsets;
}

std::vector<ParameterPoint2> taperLoopPolygon(const std::vector<SketchEntity>& pieces) {
    std::vector<ParameterPoint2> polygon;
    for (const SketchEntity& piece : pieces) {
        const SketchParameterRange domain = sketchEntityDomain(piece);
        const double run = domain.end - domain.start;
        const std::size_t count =
            piece.index() == 0
                ? 1
                : std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(std::fabs(run) / kTaperPolygonArcStep)));
        for (std::size_t i = 0; i < count; ++i)
            polygon.push_back(
                sketchEntityPoint(piece, domain.start + static_cast<double>(i) * run / static_cast<double>(count)));
    }
    return polygon;
}

std::vector<std::vector<SketchEntity>> taperLevelLoops(const std::vector<TaperLoop>& loops, double level, double angle,
                                                       double linearTolerance) {
    try {
        return offsetTaperLoops(loops, std::tan(angle) * std::fabs(level), linearTolerance);
    } catch (const std::invalid_argument& refusal) {
        // Only a shape that no longer holds is explained by the depth it
        // holds to; anything else would name a depth set by chance.
        if (!isTaperCollapseRefusal(refusal.what())) throw;
    }
    double lo = 0.0;
    double hi = std::fabs(level);
    for (int step = 0; step < kTaperBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        (taperHoldsAt(loops, mid, angle, linearTolerance) ? lo : hi) = mid;
    }
    topology::raiseCodedError("extrusion_taper_collapsed", taperCollapseMessage(angle, level, lo));
}

}  // namespace morvi::document
