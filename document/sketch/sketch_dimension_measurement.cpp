#include "document/sketch/sketch_dimension_measurement.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_dimensions.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

struct Vec {
    double u;
    double v;
};
Vec operator-(Vec a, Vec b) { return {a.u - b.u, a.v - b.v}; }
Vec operator+(Vec a, Vec b) { return {a.u + b.u, a.v + b.v}; }
Vec operator*(Vec a, double s) { return {a.u * s, a.v * s}; }
double dot(Vec a, Vec b) { return a.u * b.u + a.v * b.v; }
double cross(Vec a, Vec b) { return a.u * b.v - a.v * b.u; }
double norm(Vec a) { return std::hypot(a.u, a.v); }
Vec vec(const ParameterPoint2& p) { return {p.u, p.v}; }

Vec finite(Vec a) {
    (void)ParameterPoint2(a.u, a.v);  // throws "Parameter-space point must be finite"
    return a;
}

[[noreturn]] void refuseMeasurement(const char* code) { throw std::invalid_argument(code); }

Vec unit(Vec a) {
    const double length = norm(a);
    if (!(length > 1e-15)) refuseMeasurement("degenerate_dimension");
    return a * (1.0 / length);
}

struct Line {
    Vec start;
    Vec end;
};

// A reference resolved to a point, or to the curve it names: a straight
// line (of the sketch or outside it) or another entity of the sketch.
struct Resolved {
    bool isPoint = false;
    Vec point{0.0, 0.0};
    std::optional<Line> straight;
    const SketchEntity* entity = nullptr;  // null for outside geometry

    [[nodiscard]] std::optional<Line> line() const { return isPoint ? std::nullopt : straight; }
};

Resolved resolveExternal(const SketchSelectionReference& reference) {
    const ExternalSketchReference& outside = *reference.external;
    if (outside.entity.namespaceWord() == 0 || outside.entity.value() == 0 || !std::isfinite(outside.parameter) ||
        !std::isfinite(outside.u) || !std::isfinite(outside.v))
        refuseMeasurement("invalid_external_dimension_reference");
    Resolved result;
    if (!outside.secondPoint) {
        result.isPoint = true;
        result.point = {outside.u, outside.v};
        return result;
    }
    if (!std::isfinite(outside.secondPoint->first) || !std::isfinite(outside.secondPoint->second))
        refuseMeasurement("invalid_external_dimension_reference");
    result.straight = Line{{outside.u, outside.v}, {outside.secondPoint->first, outside.secondPoint->second}};
    return result;
}

Resolved resolveReference(const SketchEntityLookup& find, const SketchSelectionReference& reference) {
    if (reference.external) return resolveExternal(reference);
    const SketchEntity* entity = find(reference.entity);
    if (entity == nullptr) refuseMeasurement("dimension_entity_not_in_sketch");
    Resolved result;
    result.entity = entity;
    switch (reference.part) {
        case SketchReferencePart::start:
        case SketchReferencePart::end: {
            const std::optional<ParameterPoint2> position =
                sketchEntityEndPosition(*entity, reference.part == SketchReferencePart::start ? 1 : 2);
            if (!position) refuseMeasurement("invalid_dimension_reference");
            result.isPoint = true;
            result.point = vec(*position);
            return result;
        }
        case SketchReferencePart::centre:
            if (const auto* circle = std::get_if<SketchCircleEntity>(entity)) {
                result.point = vec(circle->centre);
            } else if (const auto* arc = std::get_if<SketchArcEntity>(entity)) {
                result.point = vec(arc->centre);
            } else {
                refuseMeasurement("invalid_dimension_reference");
            }
            result.isPoint = true;
            return result;
        case SketchReferencePart::whole:
            if (const auto* point = std::get_if<SketchPointEntity>(entity)) {
                result.isPoint = true;
                result.point = vec(point->position);
            } else if (const auto* line = std::get_if<SketchLineEntity>(entity)) {
                result.straight = Line{vec(line->start), vec(line->end)};
            }
            return result;
        default:
            refuseMeasurement("invalid_dimension_reference");
    }
}

bool sameNumber(double a, double b) { return a == b; }  // NaN equals nothing

bool sameReference(const SketchSelectionReference& a, const SketchSelectionReference& b) {
    if (a.entity != b.entity || a.part != b.part || a.controlIndex != b.controlIndex) return false;
    if (!a.external && !b.external) return true;
    if (!a.external || !b.external) return false;
    const ExternalSketchReference& x = *a.external;
    const ExternalSketchReference& y = *b.external;
    if (x.kind != y.kind || x.entity != y.entity || !sameNumber(x.parameter, y.parameter) || !sameNumber(x.u, y.u) ||
        !sameNumber(x.v, y.v) || x.secondPoint.has_value() != y.secondPoint.has_value())
        return false;
    return !x.secondPoint || (sameNumber(x.secondPoint->first, y.secondPoint->first) &&
                              sameNumber(x.secondPoint->second, y.secondPoint->second));
}

bool namesCentreLine(const SketchEntityLookup& find, const SketchSelectionReference& reference) {
    if (reference.external || reference.part != SketchReferencePart::whole) return false;
    const SketchEntity* entity = find(reference.entity);
    const auto* line = entity != nullptr ? std::get_if<SketchLineEntity>(entity) : nullptr;
    return line != nullptr && line->construction;
}

constexpr const char* zeroDimension =
    "zero_dimension: the members are no distance apart, and a dimension cannot hold a distance of zero; relate "
    "them with coincident instead (a point on a point, line, axis or curve), or collinear for two lines";

SketchDimensionMeasurement linearCore(Vec a, Vec b, std::optional<double> value, bool centreLine, double tolerance) {
    const double measured = value ? *value : norm(b - a);
    if (!(measured > tolerance)) refuseMeasurement(zeroDimension);
    (void)unit(b - a);
    return {centreLine ? "centerline_diameter" : "linear", measured};
}

class TwoReferenceMeasurement {
public:
    TwoReferenceMeasurement(const SketchEntityLookup& find, const SketchDimension& dimension, double tolerance)
        : find_(find), dimension_(dimension), tolerance_(tolerance) {}

    SketchDimensionMeasurement measure(const Resolved& first) {
        const SketchSelectionReference& r0 = dimension_.references[0];
        const SketchSelectionReference& r1 = dimension_.references[1];
        if (sameReference(r0, r1)) refuseMeasurement("duplicate_dimension_reference");
        const Resolved second = resolveReference(find_, r1);
        if (namesCentreLine(find_, r1)) {
            centreLineIndex_ = 1;
        } else if (namesCentreLine(find_, r0)) {
            centreLineIndex_ = 0;
        }
        const std::optional<Line> l0 = first.line();
        const std::optional<Line> l1 = second.line();
        if (first.isPoint && second.isPoint) {
            if (dimension_.kind == "centerline_diameter") refuseMeasurement("centerline_diameter_requires_centerline");
            return linearCore(first.point, second.point, std::nullopt, false, tolerance_);
        }
        if (first.isPoint && l1) return pointAndLine(first.point, *l1, 1);
        if (second.isPoint && l0) return pointAndLine(second.point, *l0, 0);
        if (l0 && l1) return twoLines(*l0, *l1);
        refuseMeasurement("unsupported_dimension_pair");
    }

private:
    bool centreLineAt(int index) const {
        if (dimension_.kind == "centerline_diameter") {
            if (centreLineIndex_ != index) refuseMeasurement("centerline_diameter_requires_centerline");
            return true;
        }
        if (!dimension_.kind.empty()) return false;
        return centreLineIndex_ == index;
    }

    SketchDimensionMeasurement pointAndLine(Vec p, const Line& line, int lineIndex) const {
        const Vec d = unit(line.end - line.start);
        const Vec foot = finite(line.start + d * dot(p - line.start, d));
        if (centreLineAt(lineIndex)) return linearCore(p, foot * 2.0 - p, std::nullopt, true, tolerance_);
        return linearCore(p, foot, std::nullopt, false, tolerance_);
    }

    SketchDimensionMeasurement twoLines(const Line& l0, const Line& l1) const {
        const Vec d0 = unit(l0.end - l0.start);
        const Vec d1 = unit(l1.end - l1.start);
        const double c = cross(d0, d1);
        const double s = dot(d0, d1);
        const Vec label = labelPoint();
        const bool parallel = std::fabs(c) <= 1e-9;
        const std::string& kind = dimension_.kind;
        if (kind == "centerline_diameter" || (kind.empty() && centreLineIndex_ && parallel)) {
            if (!centreLineIndex_) refuseMeasurement("centerline_diameter_requires_centerline");
            (void)centreLineAt(*centreLineIndex_);
            const Line& centre = *centreLineIndex_ == 0 ? l0 : l1;
            const Line& profile = *centreLineIndex_ == 0 ? l1 : l0;
            const Vec dc = unit(centre.end - centre.start);
            const Vec dp = unit(profile.end - profile.start);
            const double value = 2.0 * std::fabs(cross(profile.start - centre.start, dc));
            const Vec a = finite(profile.start + dp * dot(label - profile.start, dp));
            const Vec foot = finite(centre.start + dc * dot(a - centre.start, dc));
            return linearCore(a, foot * 2.0 - a, value, true, tolerance_);
        }
        if (kind == "linear" || (kind.empty() && parallel)) {
            const double value = std::fabs(cross(l0.start - l1.start, d1));
            const Vec a = finite(l0.start + d0 * dot(label - l0.start, d0));
            const Vec b = finite(l1.start + d1 * dot(a - l1.start, d1));
            return linearCore(a, b, value, false, tolerance_);
        }
        if (kind.empty() && std::fabs(s) <= 1e-9) refuseMeasurement("perpendicular_angle_not_supported");
        return angle(l0, d0, l1, d1, c);
    }

    SketchDimensionMeasurement angle(const Line& l0, Vec d0, const Line& l1, Vec d1, double c) const {
        const Vec vertex = finite(l0.start + d0 * (cross(l1.start - l0.start, d1) / c));
        const Vec label = labelPoint();
        if (dimension_.kind.empty()) {
            if (dot(label - vertex, d0) < 0.0) d0 = d0 * -1.0;
            if (dot(label - vertex, d1) < 0.0) d1 = d1 * -1.0;
        } else {
            if ((dimension_.flags & 1U) != 0) d0 = d0 * -1.0;
            if ((dimension_.flags & 2U) != 0) d1 = d1 * -1.0;
        }
        const double theta = std::atan2(cross(d0, d1), dot(d0, d1));
        return {"angle", std::fabs(theta) * 180.0 / std::numbers::pi};
    }

    Vec labelPoint() const { return {dimension_.labelX, dimension_.labelY}; }

    const SketchEntityLookup& find_;
    const SketchDimension& dimension_;
    double tolerance_;
    std::optional<int> centreLineIndex_;
};

SketchDimensionMeasurement measureOne(const Resolved& resolved, const SketchDimension& dimension, double tolerance) {
    if (const std::optional<Line> line = resolved.line())
        return linearCore(line->start, line->end, std::nullopt, false, tolerance);
    if (resolved.isPoint) refuseMeasurement("dimension_requires_second_entity");
    const SketchEntity& entity = *resolved.entity;  // outside geometry is a point or a line
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
        const Vec u = unit({ellipse->majorDirection.u, ellipse->majorDirection.v});
        const Vec v{-u.v, u.u};
        const Vec w = Vec{dimension.labelX, dimension.labelY} - vec(ellipse->centre);
        bool major = std::fabs(dot(w, u)) >= std::fabs(dot(w, v));
        if (dimension.kind == "major_radius") major = true;
        if (dimension.kind == "minor_radius") major = false;
        return major ? SketchDimensionMeasurement{"major_radius", ellipse->majorRadius}
                     : SketchDimensionMeasurement{"minor_radius", ellipse->minorRadius};
    }
    if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) return {"diameter", 2.0 * circle->radius};
    if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) return {"radius", arc->radius};
    refuseMeasurement("unsupported_dimension_entity");
}

}  // namespace

SketchDimensionMeasurement measureSketchDimension(const SketchFeature& sketch, const SketchDimension& dimension,
                                                  double tolerance) {
    return measureSketchDimension(sketch, dimension, tolerance, SketchEntityLookup::searching(sketch));
}

SketchDimensionMeasurement measureSketchDimension(const SketchFeature& sketch, const SketchDimension& dimension,
                                                  double tolerance, const SketchEntityLookup& lookup) {
    if (sketch.isSpatial()) return measureSpatialDimension(sketch, dimension, tolerance);
    if (dimension.references.empty() || dimension.references.size() > 2 || !std::isfinite(dimension.labelX) ||
        !std::isfinite(dimension.labelY))
        refuseMeasurement("invalid_dimension");
    const Resolved first = resolveReference(lookup, dimension.references[0]);
    if (dimension.references.size() == 1) return measureOne(first, dimension, tolerance);
    return TwoReferenceMeasurement(lookup, dimension, tolerance).measure(first);
}

std::optional<SketchLineEntity> dimensionMemberLine(const SketchFeature& sketch,
                                                    const SketchSelectionReference& member) {
    return dimensionMemberLine(member, SketchEntityLookup::searching(sketch));
}

std::optional<SketchLineEntity> dimensionMemberLine(const SketchSelectionReference& member,
                                                    const SketchEntityLookup& lookup) {
    try {
        const Resolved resolved = resolveReference(lookup, member);
        if (resolved.entity != nullptr) {
            if (const auto* line = std::get_if<SketchLineEntity>(resolved.entity); line && !resolved.isPoint)
                return *line;
            return std::nullopt;
        }
        if (const std::optional<Line> line = resolved.line()) {
            return SketchLineEntity{member.entity, ParameterPoint2(line->start.u, line->start.v),
                                    ParameterPoint2(line->end.u, line->end.v), true};
        }
    } catch (const std::invalid_argument&) {}
    return std::nullopt;
}

}  // namespace morvi::document
