#include "document/measurement/interference_check.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "display/tessellation/tessellation_settings.h"
#include "document/features/feature_record.h"
#include "document/measurement/context_bodies.h"
#include "document/measurement/distance_measurement.h"
#include "document/measurement/measured_body.h"
#include "document/measurement/measurement_session.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::measurement {
namespace {

using InterferenceOutcome = MeasurementResult<InterferenceResult>;

constexpr std::uint64_t commonSolidNamespace = 0x494E544552464552ULL;
constexpr std::uint32_t interferenceRevision = 16;

bool insideGrown(const geometry::Point3& p, const geometry::BoundingBox3& box, double margin) {
    const geometry::Point3& lo = box.minimum();
    const geometry::Point3& hi = box.maximum();
    return p.x() >= lo.x() - margin && p.x() <= hi.x() + margin && p.y() >= lo.y() - margin &&
           p.y() <= hi.y() + margin && p.z() >= lo.z() - margin && p.z() <= hi.z() + margin;
}

// One box lies inside the other grown by tol: the distance between surfaces
// says nothing about a body nested in another.
bool nestedBounds(const geometry::BoundingBox3& inner, const geometry::BoundingBox3& outer, double tol) {
    return insideGrown(inner.minimum(), outer, tol) && insideGrown(inner.maximum(), outer, tol);
}

void measureCommonSolid(const topology::Brep& common, double chord, InterferenceResult& result) {
    const std::vector<display::DisplayMesh> meshes =
        display::tessellateBrep(common, {chord, measuringNormalAngle}, display::TessellationLimits{});
    geometry::BoundingBox3 box;
    double volume = 0.0;
    double area = 0.0;
    for (const display::DisplayMesh& mesh : meshes) {
        for (const display::DisplayTriangle& t : mesh.triangles) {
            const geometry::Point3& p0 = mesh.vertices.at(t.a).position;
            const geometry::Point3& p1 = mesh.vertices.at(t.b).position;
            const geometry::Point3& p2 = mesh.vertices.at(t.c).position;
            box.include(p0);
            box.include(p1);
            box.include(p2);
            volume += geometry::dot(geometry::toVector(p0), geometry::cross(geometry::toVector(p1), geometry::toVector(p2))) / 6.0;
            area += geometry::cross(p1 - p0, p2 - p0).length() / 2.0;
        }
    }
    if (!std::isfinite(volume) || !std::isfinite(area)) throw std::invalid_argument("Geometry coordinates must be finite");
    result.state = InterferenceState::overlapping;
    result.clearance = 0.0;
    result.clearanceBound = 0.0;
    result.overlapVolume = std::abs(volume);
    result.overlapVolumeBound = area * chord;
    if (!box.isEmpty()) result.overlapBox = box;
}

}  // namespace

const char* interferenceStateName(InterferenceState state) noexcept {
    switch (state) {
        case InterferenceState::clear: return "clear";
        case InterferenceState::touching: return "touching";
        case InterferenceState::overlapping: return "overlapping";
        default: return "unresolved";
    }
}

std::function<bool()> until(double seconds, std::function<bool()> cancel) {
    const double now =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    const double deadline = now + seconds * 1e9;
    return [deadline, cancel = std::move(cancel)]() {
        if (cancel && cancel()) return true;
        const double current =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
        return current >= deadline;
    };
}

std::optional<topology::SolidUnionOperand> documentBodyOperand(const document::DocumentState& state,
                                                               const document::BodyId& body) {
    const document::BrepBodyRecord* record = document::findBodyRecord(state, body);
    if (record == nullptr) return std::nullopt;
    const document::BodyFeature* feature = document::asBodyFeature(state.findFeature(record->producer));
    if (feature == nullptr || feature->brep == nullptr || feature->brep->findBody(record->brepBody) == nullptr)
        return std::nullopt;
    return topology::SolidUnionOperand{topology::IdentityWords::of(body), feature->brep, record->brepBody,
                                       feature->placement * record->placement};
}

std::optional<topology::SolidUnionOperand> solidOperandFor(const MeasurementSession& session,
                                                           const document::BodyId& body) {
    if (const ContextBody* context = session.findContextBody(body)) {
        if (context->feature.brep == nullptr || context->feature.brep->findBody(context->body.brepBody) == nullptr)
            return std::nullopt;
        return topology::SolidUnionOperand{topology::IdentityWords::of(body), context->feature.brep,
                                           context->body.brepBody,
                                           context->feature.placement * context->body.placement};
    }
    return measurement::documentBodyOperand(*session.model, body);
}

SurfacePointCount countSurfacePointsInside(const topology::SolidUnionOperand& operand,
                                           const topology::SolidUnionOperand& other,
                                           const geometry::BoundingBox3& otherBox, double margin,
                                           const topology::BrepValidationPolicy& policy,
                                           const std::function<bool()>& stop) {
    (void)otherBox.minimum();
    (void)otherBox.maximum();
    std::vector<geometry::Point3> candidates;
    try {
        const topology::Body* body = operand.brep->findBody(operand.body);
        if (body == nullptr) return {};
        // Only the operand's body: the other bodies of its B-rep are not asked about.
        const display::DisplayMesh mesh =
            display::tessellateBody(*operand.brep, *body, {0.05, measuringNormalAngle}, display::TessellationLimits{});
        auto keep = [&](const geometry::Point3& local) {
            const geometry::Point3 placed = operand.placement.applyToPoint(local);
            if (insideGrown(placed, otherBox, margin)) candidates.push_back(placed);
        };
        for (const display::DisplayVertex& vertex : mesh.vertices) keep(vertex.position);
        for (const display::DisplayTriangle& t : mesh.triangles) {
            const topology::Face* face = operand.brep->findFace(t.face);
            const geometry::AnalyticSurface* surface = face != nullptr ? operand.brep->findSurface(face->surface) : nullptr;
            if (surface == nullptr || !std::holds_alternative<geometry::PlanarSurface>(surface->value())) continue;
            const geometry::Vector3 sum = (geometry::toVector(mesh.vertices.at(t.a).position) +
                                           geometry::toVector(mesh.vertices.at(t.b).position)) +
                                          geometry::toVector(mesh.vertices.at(t.c).position);
            const geometry::Vector3 centroid = sum * 0.3333333333333333;
            keep(geometry::Point3(centroid.x(), centroid.y(), centroid.z()));
        }
    } catch (const std::exception&) {
        return {};
    }
    if (candidates.empty()) return {};
    const std::size_t n = candidates.size();
    const std::size_t m = std::min<std::size_t>(n, 24);
    const geometry::Transform3 toOther = other.placement.inverse();
    std::vector<geometry::Point3> points;
    points.reserve(m);
    for (std::size_t i = 0; i < m; ++i) points.push_back(toOther.applyToPoint(candidates[i * n / m]));
    const std::vector<topology::NativeSolidClassification> classified = topology::classifyNativeBodyPoints(
        *other.brep, other.body, points, policy, topology::SolidClassificationLimits{256, 200000, 512, 200000}, stop);
    SurfacePointCount count;
    for (const topology::NativeSolidClassification& c : classified) {
        if (c.code == "union_cancelled") continue;
        ++count.tried;
        if (c.location == topology::SolidPointLocation::inside) ++count.inside;
        // The classifier's own undecided answer covers points on the other
        // body's boundary; any other code means it could not work at all.
        if (c.location == topology::SolidPointLocation::unresolved && c.code != "solid_point_unresolved")
            ++count.unresolved;
    }
    return count;
}

MeasurementResult<InterferenceResult> checkInterference(MeasurementSession& session, const document::BodyId& bodyA,
                                                        const document::BodyId& bodyB, std::function<bool()> cancel,
                                                        const InterferenceBudget* budget) {
    if (bodyA == bodyB) return InterferenceOutcome::failure("interference_same_body", "Choose two different bodies.");
    const InterferenceBudget spend = budget != nullptr ? *budget : InterferenceBudget{};
    // A NaN deadline never passes, so such a budget could run forever.
    if (!std::isfinite(spend.booleanSeconds) || !std::isfinite(spend.samplingSeconds))
        return InterferenceOutcome::failure("interference_budget_invalid", "The time budget must be a finite number of seconds.");
    geometry::BoundingBox3 boxes[2];
    double chord = 0.05;
    int index = 0;
    for (const document::BodyId& body : {bodyA, bodyB}) {
        EntityReference reference;
        reference.kind = EntityKind::body;
        reference.body = body;
        const MeasurementResult<EntityMeasurement> measured = session.measureEntity(reference);
        if (!measured.ok()) return InterferenceOutcome::failureOf(measured);
        if (!measured.value->bodyMeasures || !measured.value->bodyMeasures->solid)
            return InterferenceOutcome::failure("interference_requires_solids",
                                   "Interference is checked between solid bodies; a surface body encloses no volume.");
        boxes[index++] = measured.value->bodyMeasures->bounds;
        chord = std::min(chord, measured.value->chordTolerance);
    }
    EntityReference a;
    a.kind = EntityKind::body;
    a.body = bodyA;
    EntityReference b = a;
    b.body = bodyB;
    const MeasurementResult<DistanceMeasurement> distance = session.measureBetween(a, b);
    if (!distance.ok()) return InterferenceOutcome::failureOf(distance);
    InterferenceResult result;
    result.clearance = distance.value->minimum;
    result.clearanceBound = distance.value->bound;
    result.nearestA = distance.value->minimumOnA;
    result.nearestB = distance.value->minimumOnB;
    const double tol = session.model->properties.tolerance.linear;
    const bool nested = nestedBounds(boxes[0], boxes[1], tol) || nestedBounds(boxes[1], boxes[0], tol);
    if (result.clearance > tol + result.clearanceBound && !nested) return InterferenceOutcome::success(std::move(result));
    if (spend.booleanSeconds <= 0.0) {
        result.state = InterferenceState::unresolved;
        result.clearance = result.clearanceBound = 0.0;
        result.note = "not checked: the time for this call was used";
        return InterferenceOutcome::success(std::move(result));
    }
    const std::optional<topology::SolidUnionOperand> opA = solidOperandFor(session, bodyA);
    const std::optional<topology::SolidUnionOperand> opB = solidOperandFor(session, bodyB);
    if (!opA || !opB) return InterferenceOutcome::failure("unsupported_body", "A body has no exact representation to check.");
    topology::BrepValidationPolicy policy;
    policy.tolerance = session.model->properties.tolerance;
    topology::SolidUnionResult common;
    {
        const topology::GeometryRevisionScope revision(interferenceRevision);
        try {
            topology::SolidUnionCanonicalization canonical;
            canonical.mergeCylindricalFaces = true;
            canonical.revision = interferenceRevision;
            const topology::SolidUnionOperand operands[2] = {*opA, *opB};
            common = topology::evaluateSolidBoolean(topology::SolidBooleanOperation::intersect, operands,
                                                    commonSolidNamespace, policy, topology::SolidUnionLimits{},
                                                    until(spend.booleanSeconds, cancel), canonical);
        } catch (const std::exception& error) {
            common = topology::SolidUnionResult{};
            common.code = "interference_evaluation_failed";
            common.message = error.what();
        }
    }
    if (common.brep != nullptr) {
        try {
            measureCommonSolid(*common.brep, chord, result);
        } catch (const std::exception& error) {
            result.state = InterferenceState::unresolved;
            result.clearance = result.clearanceBound = 0.0;
            result.note = std::string("the common solid could not be measured: ") + error.what();
        }
        return InterferenceOutcome::success(std::move(result));
    }
    if (common.definitive) {
        if (result.clearance <= tol) {
            result.state = InterferenceState::touching;
            result.clearance = result.clearanceBound = 0.0;
        }
        return InterferenceOutcome::success(std::move(result));
    }
    result.note = common.code + ": " + common.message;
    const double margin = tol + chord;
    const SurfacePointCount first =
        countSurfacePointsInside(*opA, *opB, boxes[1], margin, policy, until(spend.samplingSeconds / 2, cancel));
    const SurfacePointCount second =
        countSurfacePointsInside(*opB, *opA, boxes[0], margin, policy, until(spend.samplingSeconds / 2, cancel));
    result.pointsTried = first.tried + second.tried;
    result.pointsInside = first.inside + second.inside;
    if (result.pointsTried == 0) {
        result.state = InterferenceState::unresolved;
        return InterferenceOutcome::success(std::move(result));
    }
    // A point the classifier could not place may lie inside: without a point
    // found inside, such points leave the verdict open rather than "touching".
    if (result.pointsInside == 0 && first.unresolved + second.unresolved > 0) {
        result.state = InterferenceState::unresolved;
        result.note += "; " + std::to_string(first.unresolved + second.unresolved) +
                       " surface points could not be classified";
        return InterferenceOutcome::success(std::move(result));
    }
    result.judgedFromSurfacePoints = true;
    if (result.pointsInside > 0) {
        result.state = InterferenceState::overlapping;
        result.clearance = result.clearanceBound = 0.0;
    } else if (result.clearance <= tol) {
        result.state = InterferenceState::touching;
        result.clearance = result.clearanceBound = 0.0;
    }
    return InterferenceOutcome::success(std::move(result));
}

}  // namespace morvi::measurement
