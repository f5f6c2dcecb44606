#include "document/sketch/sketch_primitive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_entity_rules.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

double angleOf(const ParameterPoint2& p, const ParameterPoint2& about) {
    return std::atan2(p.v - about.v, p.u - about.u);
}

void requireCount(const std::vector<ParameterPoint2>& points, std::size_t count) {
    if (points.size() != count) refuseSketchGeometry("the primitive was given the wrong number of points");
}

SketchEntity lineOf(const ParameterPoint2& a, const ParameterPoint2& b, bool construction) {
    return SketchLineEntity{{}, a, b, construction};
}

SketchArcEntity arcOf(const ParameterPoint2& centre, double radius, double start, double sweep, bool construction) {
    return SketchArcEntity{{}, centre, radius, start, sweep, construction};
}

SketchArcEntity centreArc(const std::vector<ParameterPoint2>& p, double tolerance, const SketchArcOptions& options,
                          bool construction) {
    const double radius = geometry::distance2d(p[0], p[1]);
    if (!(radius > tolerance)) refuseSketchGeometry("the arc radius would not exceed the modelling tolerance");
    if (std::fabs(geometry::distance2d(p[0], p[2]) - radius) > tolerance)
        refuseSketchGeometry(arcEndPointMessage(p[0], p[2], radius, tolerance));
    const double start = angleOf(p[1], p[0]);
    double sweep = 0.0;
    if (options.sweep) {
        sweep = *options.sweep;
    } else {
        sweep = std::fmod(angleOf(p[2], p[0]) - start, geometry::twoPi);
        if (sweep < 0.0) sweep += geometry::twoPi;
        if (sweep > std::numbers::pi) sweep -= geometry::twoPi;
    }
    if (!(std::fabs(sweep) > 1e-12 && std::fabs(sweep) < geometry::twoPi))
        refuseSketchGeometry("the arc would be empty or a whole turn");
    const ParameterPoint2 reached(p[0].u + radius * std::cos(start + sweep), p[0].v + radius * std::sin(start + sweep));
    if (geometry::distance2d(reached, p[2]) > tolerance)
        refuseSketchGeometry("the arc's end point does not match its sweep");
    return arcOf(p[0], radius, start, sweep, construction);
}

SketchArcEntity threePointArc(const std::vector<ParameterPoint2>& p, double tolerance, bool construction) {
    const ParameterVector2 b = geometry::difference2d(p[1], p[0]);
    const ParameterVector2 c = geometry::difference2d(p[2], p[0]);
    const double bb = b.u * b.u + b.v * b.v;
    const double cc = c.u * c.u + c.v * c.v;
    const double d = 2.0 * (b.u * c.v - c.u * b.v);
    if (!(std::fabs(d) > tolerance * std::max({tolerance, std::sqrt(bb), std::sqrt(cc)})))
        refuseSketchGeometry("the three arc points are in line or coincide");
    const ParameterPoint2 centre(p[0].u + (c.v * bb - b.v * cc) / d, p[0].v + (b.u * cc - c.u * bb) / d);
    const double start = angleOf(p[0], centre);
    const double toEnd = normalizeAngle(angleOf(p[2], centre) - start);
    const double toMiddle = normalizeAngle(angleOf(p[1], centre) - start);
    const double sweep = toEnd < toMiddle ? toEnd - geometry::twoPi : toEnd;
    return arcOf(centre, geometry::distance2d(centre, p[0]), start, sweep, construction);
}

SketchArcEntity tangentArc(const std::vector<ParameterPoint2>& p, double tolerance, const SketchArcOptions& options,
                           bool construction) {
    if (!options.tangent) refuseSketchGeometry("a tangent arc needs a tangent direction");
    const ParameterVector2 t = *options.tangent;
    if (!(std::fabs(std::hypot(t.u, t.v) - 1.0) <= 1e-10))
        refuseSketchGeometry("the tangent direction is not a unit vector");
    const ParameterVector2 chord = geometry::difference2d(p[1], p[0]);
    const ParameterVector2 normal{t.v, -t.u};
    const double h = normal.u * chord.u + normal.v * chord.v;
    const double chordLength = std::hypot(chord.u, chord.v);
    if (!(std::fabs(h) > tolerance * std::max(tolerance, chordLength)))
        refuseSketchGeometry("the tangent arc's end point lies on its tangent line");
    const double rho = chordLength * chordLength / (2.0 * h);
    const ParameterPoint2 centre(p[0].u + rho * normal.u, p[0].v + rho * normal.v);
    if (!(std::fabs(rho) > tolerance)) refuseSketchGeometry("the arc radius would not exceed the modelling tolerance");
    const double start = angleOf(p[0], centre);
    double sweep = normalizeAngle(angleOf(p[1], centre) - start);
    if (t.u * -std::sin(start) + t.v * std::cos(start) < 0.0) sweep -= geometry::twoPi;
    if (!(std::fabs(sweep) > 1e-12 && std::fabs(sweep) < geometry::twoPi))
        refuseSketchGeometry("the arc would be empty or a whole turn");
    return arcOf(centre, std::fabs(rho), start, sweep, construction);
}

std::vector<SketchEntity> entitiesOf(SketchPrimitiveKind kind, const std::vector<ParameterPoint2>& p,
                                     std::uint32_t sides, bool construction, double tolerance,
                                     const SketchArcOptions& options) {
    std::vector<SketchEntity> out;
    switch (kind) {
        case SketchPrimitiveKind::line:
            if (p.size() < 2 || p.size() > 256) refuseSketchGeometry("a line needs 2 to 256 points");
            for (std::size_t i = 1; i < p.size(); ++i) out.push_back(lineOf(p[i - 1], p[i], construction));
            return out;
        case SketchPrimitiveKind::circle:
            requireCount(p, 2);
            out.push_back(SketchCircleEntity{{}, p[0], geometry::distance2d(p[0], p[1]), construction});
            return out;
        case SketchPrimitiveKind::rectangle: {
            requireCount(p, 2);
            const double x0 = std::min(p[0].u, p[1].u), x1 = std::max(p[0].u, p[1].u);
            const double y0 = std::min(p[0].v, p[1].v), y1 = std::max(p[0].v, p[1].v);
            const ParameterPoint2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (int i = 0; i < 4; ++i) out.push_back(lineOf(corners[i], corners[(i + 1) % 4], construction));
            return out;
        }
        case SketchPrimitiveKind::arc:
            requireCount(p, options.mode == SketchArcMode::tangent ? 2 : 3);
            if (options.mode == SketchArcMode::centre)
                out.push_back(centreArc(p, tolerance, options, construction));
            else if (options.mode == SketchArcMode::threePoint)
                out.push_back(threePointArc(p, tolerance, construction));
            else if (options.mode == SketchArcMode::tangent)
                out.push_back(tangentArc(p, tolerance, options, construction));
            else
                refuseSketchGeometry("this primitive kind cannot be constructed");
            return out;
        case SketchPrimitiveKind::spline:
        case SketchPrimitiveKind::bezier: {
            if (p.size() < 2 || p.size() > 256) refuseSketchGeometry("a spline needs 2 to 256 points");
            const bool bezier = kind == SketchPrimitiveKind::bezier;
            if (bezier) requireCount(p, 4);
            const std::size_t degree = std::min<std::size_t>(p.size() - 1, 3);
            out.push_back(SketchSplineEntity{{},
                                             p,
                                             static_cast<std::int32_t>(degree),
                                             clampedUniformKnots(p.size(), degree),
                                             construction,
                                             bezier,
                                             0.0,
                                             1.0,
                                             false});
            return out;
        }
        case SketchPrimitiveKind::ellipse: {
            requireCount(p, 3);
            const double major = geometry::distance2d(p[0], p[1]);
            if (!(major > tolerance))
                refuseSketchGeometry("the ellipse's major axis would be shorter than the modelling tolerance");
            const ParameterVector2 u{(p[1].u - p[0].u) / major, (p[1].v - p[0].v) / major};
            const double minor = std::fabs(u.u * (p[2].v - p[0].v) - u.v * (p[2].u - p[0].u));
            out.push_back(SketchEllipseEntity{{}, p[0], u, major, minor, construction, 0.0, geometry::twoPi});
            return out;
        }
        case SketchPrimitiveKind::slot: {
            requireCount(p, 3);
            const double width = geometry::distance2d(p[0], p[1]);
            if (!(width > tolerance)) refuseSketchGeometry("the slot would be shorter than the modelling tolerance");
            const ParameterVector2 n{-(p[1].v - p[0].v) / width, (p[1].u - p[0].u) / width};
            const double half = std::fabs((p[2].u - p[0].u) * n.u + (p[2].v - p[0].v) * n.v);
            const ParameterVector2 o = geometry::scaled2d(n, half);
            const ParameterVector2 minusO = geometry::scaled2d(n, -half);
            const double phi = std::atan2(n.v, n.u);
            out.push_back(lineOf(p[0] + o, p[1] + o, construction));
            out.push_back(arcOf(p[1], half, phi, -std::numbers::pi, construction));
            out.push_back(lineOf(p[1] + minusO, p[0] + minusO, construction));
            out.push_back(arcOf(p[0], half, phi - std::numbers::pi, -std::numbers::pi, construction));
            return out;
        }
        case SketchPrimitiveKind::point:
            requireCount(p, 1);
            out.push_back(SketchPointEntity{{}, p[0], construction});
            return out;
        case SketchPrimitiveKind::polygon: {
            requireCount(p, 2);
            if (sides < 3 || sides > 128) refuseSketchGeometry("a polygon needs 3 to 128 sides");
            const double radius = geometry::distance2d(p[0], p[1]);
            const double a0 = angleOf(p[1], p[0]);
            std::vector<ParameterPoint2> vertices{p[1]};
            for (std::uint32_t i = 1; i < sides; ++i) {
                const double a = a0 + i * geometry::twoPi / sides;
                vertices.emplace_back(p[0].u + radius * std::cos(a), p[0].v + radius * std::sin(a));
            }
            for (std::uint32_t i = 0; i < sides; ++i)
                out.push_back(lineOf(vertices[i], vertices[(i + 1) % sides], construction));
            return out;
        }
    }
    refuseSketchGeometry("this primitive kind cannot be constructed");
}

}  // namespace

const char* sketchPrimitiveKey(SketchPrimitiveKind kind) noexcept {
    static constexpr const char* keys[] = {"line",   "circle",  "rectangle", "arc",   "spline",
                                           "bezier", "ellipse", "slot",      "point", "polygon"};
    const auto index = static_cast<std::int32_t>(kind);
    return index >= 0 && index <= 9 ? keys[index] : "unknown";
}

std::vector<SketchEntity> buildSketchPrimitive(SketchPrimitiveKind kind, const std::vector<ParameterPoint2>& points,
                                               std::uint32_t sides, bool construction, double tolerance,
                                               const SketchArcOptions& options) {
    // ParameterPoint2 cannot hold a non-finite coordinate, so every point given is finite.
    const auto index = static_cast<std::int32_t>(kind);
    if (index < 0 || index > 9) refuseSketchGeometry("this primitive kind cannot be constructed");
    std::vector<SketchEntity> entities = entitiesOf(kind, points, sides, construction, tolerance, options);
    for (const SketchEntity& entity : entities) validateSketchEntity(entity, tolerance);
    return entities;
}

std::string formatTrimmedDecimal(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::string arcEndPointMessage(const ParameterPoint2& centre, const ParameterPoint2& end, double radius,
                               double tolerance) {
    const double delta = geometry::distance2d(centre, end);
    const int decimals = static_cast<int>(std::clamp(std::ceil(-std::log10(tolerance)) + 1.0, 0.0, 12.0));
    std::string text = "the arc's end point is " + formatTrimmedDecimal(std::fabs(delta - radius), decimals) +
                       " mm off the circle of radius " + formatTrimmedDecimal(radius, decimals) +
                       " mm through its start point about its centre, more than the modelling tolerance of " +
                       formatTrimmedDecimal(tolerance, decimals) + " mm";
    if (delta > 0.0) {
        const ParameterPoint2 suggestion(centre.u + (end.u - centre.u) * radius / delta,
                                         centre.v + (end.v - centre.v) * radius / delta);
        text += "; place it on that circle, for example at (" + formatTrimmedDecimal(suggestion.u, decimals) + ", " +
                formatTrimmedDecimal(suggestion.v, decimals) + ") in the same direction";
    }
    return text;
}

}  // namespace morvi::document
