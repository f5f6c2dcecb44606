#pragma once

// How every measuring operation names what it measures and reports what it
// found: entity references, the result shape, the simplices that stand for
// measured entities, and the unit-vector helper they all share.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::measurement {

enum class EntityKind : std::int32_t { body = 0, face = 1, edge = 2, vertex = 3, origin = 4, axis = 5, sketch = 6 };

enum class SketchPointRole : std::int32_t { whole = 0, start = 1, end = 2, controlPoint = 3, centre = 4 };

// A plain value: the fields the kind does not use stay zero, yet still take
// part in equality.
struct EntityReference {
    EntityKind kind = EntityKind::body;
    document::BodyId body;
    document::FaceId face;    // the document's identity, as in the body record
    document::EdgeId edge;    // document identity
    document::VertexId vertex;  // document identity
    document::FeatureId coordinateSystem;
    document::EntityId axis;    // what the state's reference frames resolve
    document::EntityId sketch;  // the sketch's own identity, not its feature's
    document::SketchEntityId sketchEntity;
    SketchPointRole sketchRole = SketchPointRole::whole;

    friend bool operator==(const EntityReference&, const EntityReference&) = default;
};

// Success holds a value and empty texts; failure no value, a snake_case code
// and one sentence.
template <class T>
struct MeasurementResult {
    std::optional<T> value;
    std::string code;
    std::string message;

    [[nodiscard]] static MeasurementResult success(T v) { return {std::move(v), {}, {}}; }
    [[nodiscard]] static MeasurementResult failure(std::string c, std::string m) {
        return {std::nullopt, std::move(c), std::move(m)};
    }
    [[nodiscard]] bool ok() const noexcept { return value.has_value(); }
    // Carries another result's failure over unchanged.
    template <class U>
    [[nodiscard]] static MeasurementResult failureOf(const MeasurementResult<U>& other) {
        return failure(other.code, other.message);
    }
};

// A point (count 1), segment (2) or triangle (3); unused corners stay zero.
struct Simplex {
    std::uint8_t count = 1;
    geometry::Point3 corners[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

[[nodiscard]] Simplex pointSimplex(const geometry::Point3& p);
[[nodiscard]] Simplex segmentSimplex(const geometry::Point3& a, const geometry::Point3& b);
[[nodiscard]] Simplex triangleSimplex(const geometry::Point3& a, const geometry::Point3& b, const geometry::Point3& c);

// The vector over its length when that is above 0, else the vector itself.
// Throws "Vector divisor must be finite and non-zero" for an overflowing
// length.
[[nodiscard]] geometry::Vector3 normalizedOrZero(const geometry::Vector3& v);

// The fixed texts of the measuring failures.
namespace measure_text {
inline constexpr const char* bodyNotInModel = "The body is not in the model.";
inline constexpr const char* edgeNotInModel = "The edge is not in the model.";
inline constexpr const char* emptyVolume = "The body encloses no volume.";
inline constexpr const char* entityNotFound = "The entity is not in the model.";
inline constexpr const char* entityNotInModel = "That entity is not in the model.";
inline constexpr const char* faceNotInModel = "The face is not in the model.";
inline constexpr const char* massNoMaterial = "No material is assigned.";
inline constexpr const char* massNoDensitySuffix = " has no density.";
inline constexpr const char* noFaces = "The body has no faces to measure.";
inline constexpr const char* sameEntity = "Choose two different entities.";
inline constexpr const char* tessellationFailedPrefix = "The body could not be tessellated: ";
inline constexpr const char* unsupportedBody = "The body has no exact representation to measure.";
inline constexpr const char* unsupportedGeometry = "The entity has no measurable geometry.";
inline constexpr const char* vertexNotInModel = "The vertex is not in the model.";
}  // namespace measure_text

}  // namespace morvi::measurement
