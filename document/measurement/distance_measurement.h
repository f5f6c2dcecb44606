#pragma once

// Two entities against each other: minimum and maximum distances with their
// points on the entities' point sets, and the exact centre and normal
// distances and angles their geometry allows.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/measurement/entity_measurement.h"
#include "document/measurement/nearest_points.h"

namespace morvi::measurement {

class MeasurementSession;

// The point set standing for an entity and how far it may lie from it.
struct EntityGeometry {
    std::vector<Simplex> simplices;
    std::vector<geometry::Point3> points;
    double tolerance = 0.0;
};

enum class CentreDistanceKind : std::int32_t {
    centres = 0,
    centreToAxis = 1,
    parallelAxes = 2,
    skewAxesClosestApproach = 3
};
enum class NormalDistanceKind : std::int32_t {
    pointToPlane = 0,
    parallelLineToPlane = 1,
    parallelPlanes = 2,
    pointToLine = 3,
    parallelLines = 4
};
enum class AngleKind : std::int32_t { lines = 0, linePlane = 1, planes = 2 };

[[nodiscard]] const char* centreDistanceKindName(CentreDistanceKind kind) noexcept;
[[nodiscard]] const char* normalDistanceKindName(NormalDistanceKind kind) noexcept;
[[nodiscard]] const char* angleKindName(AngleKind kind) noexcept;

struct DistanceMeasurement {
    double minimum = 0.0;
    geometry::Point3 minimumOnA{0, 0, 0};
    geometry::Point3 minimumOnB{0, 0, 0};
    double maximum = 0.0;  // 0 when unbounded
    geometry::Point3 maximumOnA{0, 0, 0};
    geometry::Point3 maximumOnB{0, 0, 0};
    bool maximumUnbounded = false;
    double bound = 0.0;
    std::optional<double> centreDistance;
    CentreDistanceKind centreDistanceKind = CentreDistanceKind::centres;
    std::optional<double> angle;  // degrees, 0 to 90
    AngleKind angleKind = AngleKind::lines;
    std::optional<double> normalAngle;  // degrees, 0 to 180
    std::optional<double> normalDistance;
    NormalDistanceKind normalDistanceKind = NormalDistanceKind::pointToPlane;
};

struct CentreFeature {
    geometry::Point3 point{0, 0, 0};
    geometry::Vector3 direction{0, 0, 0};
    bool isAxis = false;
};

struct DirectionFeature {
    geometry::Vector3 direction{0, 0, 0};
    bool isPlane = false;
    bool isOutward = false;
};

struct NormalFeature {
    std::int32_t form = 0;  // 0 point, 1 line, 2 plane
    geometry::Point3 point{0, 0, 0};
    geometry::Vector3 direction{0, 0, 0};
    bool isSegment = false;
};

[[nodiscard]] std::optional<CentreFeature> centreFeature(MeasurementSession& session, const EntityReference& entity);
[[nodiscard]] std::optional<DirectionFeature> directionFeature(MeasurementSession& session,
                                                               const EntityReference& entity);
[[nodiscard]] std::optional<NormalFeature> normalFeature(MeasurementSession& session, const EntityReference& entity);

// The segment of the line that holds the feet of every point.
[[nodiscard]] Simplex axisSpan(const MeasuredLine& line, const std::vector<geometry::Point3>& points);
[[nodiscard]] PointPairDistance closestPointsOfLines(const MeasuredLine& first, const MeasuredLine& second);
[[nodiscard]] double distanceToLine(const geometry::Point3& q, const MeasuredLine& line);

}  // namespace morvi::measurement
