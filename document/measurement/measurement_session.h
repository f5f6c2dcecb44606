#pragma once

// One measuring purpose over one immutable snapshot: the document state, the
// context bodies of in-place editing, and a cache of the bodies measured so
// far. Used by one thread at a time; nothing in it is ever brought up to date.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "document/measurement/measured_body.h"
#include "document/measurement/measurement_reference.h"

namespace morvi::document {
class DocumentState;
}

namespace morvi::measurement {

struct ContextBody;
struct EntityMeasurement;
struct DistanceMeasurement;
struct EntityGeometry;

using MeasuredBodyBuilder = std::function<std::shared_ptr<const MeasuredBody>(
    const document::BrepBodyRecord&, const BodyHolder&, const display::TessellationTolerances&)>;

// Where a body of the session comes from: a snapshot body with its holder,
// or a context body.
struct BodySource {
    const document::BrepBodyRecord* record = nullptr;
    const ContextBody* context = nullptr;
};

class MeasurementSession {
public:
    MeasurementSession(std::shared_ptr<const document::DocumentState> model,
                       std::shared_ptr<const std::vector<ContextBody>> contextBodies);
    MeasurementSession(MeasurementSession&&) noexcept;
    MeasurementSession& operator=(MeasurementSession&&) noexcept;
    ~MeasurementSession();

    std::shared_ptr<const document::DocumentState> model;
    std::shared_ptr<const std::vector<ContextBody>> contextBodies;
    std::map<document::BodyId, std::shared_ptr<const MeasuredBody>> measuredBodies;
    // Builds each measured body; buildMeasuredBody unless a caller replaces it.
    MeasuredBodyBuilder builder;

    // From the cache, or built now and added to it; the pointer lives as long
    // as the session.
    [[nodiscard]] MeasurementResult<const MeasuredBody*> measuredBody(const document::BodyId& body);
    // Null when a snapshot body has the identity (it hides context bodies).
    [[nodiscard]] const ContextBody* findContextBody(const document::BodyId& body) const;
    // A snapshot body no active feature consumed, else a context body.
    [[nodiscard]] std::optional<BodySource> findBody(const document::BodyId& body) const;

    [[nodiscard]] bool contains(const EntityReference& reference) const;
    [[nodiscard]] MeasurementResult<EntityMeasurement> measureEntity(const EntityReference& reference);
    [[nodiscard]] MeasurementResult<EntityGeometry> entityGeometry(const EntityReference& reference);
    [[nodiscard]] MeasurementResult<DistanceMeasurement> measureBetween(const EntityReference& a,
                                                                        const EntityReference& b);
};

// The refined chord for a first body of these bounds: a ten-thousandth of the
// diagonal, clamped to [max(1e-4, linear tolerance), 0.05].
[[nodiscard]] double refinedChord(const geometry::BoundingBox3& bounds, double linearTolerance);

}  // namespace morvi::measurement
