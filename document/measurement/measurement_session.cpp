#include "document/measurement/measurement_session.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "display/tessellation/tessellation_settings.h"
#include "document/features/feature_record.h"
#include "document/measurement/context_bodies.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "document/state/model_services.h"
#include "topology/brep/brep.h"

namespace morvi::measurement {
namespace {

constexpr double firstChord = 0.05;

MeasurementResult<const MeasuredBody*> tessellationFailure(const std::exception& error) {
    return MeasurementResult<const MeasuredBody*>::failure("measurement_tessellation_failed",
                                                           std::string(measure_text::tessellationFailedPrefix) +
                                                               error.what());
}

}  // namespace

MeasurementSession::MeasurementSession(std::shared_ptr<const document::DocumentState> modelState,
                                       std::shared_ptr<const std::vector<ContextBody>> context)
    : model(std::move(modelState)), contextBodies(std::move(context)), builder(buildMeasuredBody) {}
MeasurementSession::MeasurementSession(MeasurementSession&&) noexcept = default;
MeasurementSession& MeasurementSession::operator=(MeasurementSession&&) noexcept = default;
MeasurementSession::~MeasurementSession() = default;

double refinedChord(const geometry::BoundingBox3& bounds, double linearTolerance) {
    const double t = 1e-4 * bounds.size().length();
    if (t > firstChord) return firstChord;
    const double floor = std::max(1e-4, linearTolerance);
    return floor > t ? floor : t;
}

const ContextBody* MeasurementSession::findContextBody(const document::BodyId& body) const {
    if (contextBodies == nullptr || document::findBodyRecord(*model, body) != nullptr) return nullptr;
    for (const ContextBody& context : *contextBodies) {
        if (context.body.id == body) return &context;
    }
    return nullptr;
}

std::optional<BodySource> MeasurementSession::findBody(const document::BodyId& body) const {
    if (const ContextBody* context = findContextBody(body)) return BodySource{&context->body, context};
    const document::BrepBodyRecord* record = document::findBodyRecord(*model, body);
    if (record == nullptr || document::consumesBody(*model, body)) return std::nullopt;
    return BodySource{record, nullptr};
}

MeasurementResult<const MeasuredBody*> MeasurementSession::measuredBody(const document::BodyId& bodyId) {
    using Result = MeasurementResult<const MeasuredBody*>;
    if (const auto cached = measuredBodies.find(bodyId); cached != measuredBodies.end())
        return Result::success(cached->second.get());
    const std::optional<BodySource> source = findBody(bodyId);
    if (!source) return Result::failure("entity_not_found", measure_text::bodyNotInModel);
    BodyHolder holder;
    if (source->context != nullptr) {
        holder = {source->context->feature.brep, source->context->feature.placement};
    } else if (const document::BodyFeature* feature = document::asBodyFeature(model->findFeature(source->record->producer))) {
        holder = {feature->brep, feature->placement};
    }
    if (holder.brep == nullptr || holder.brep->findBody(source->record->brepBody) == nullptr)
        return Result::failure("unsupported_body", measure_text::unsupportedBody);

    std::shared_ptr<const MeasuredBody> body;
    try {
        body = builder(*source->record, holder, {firstChord, measuringNormalAngle});
        if (!body->bounds.isEmpty()) {
            double chord = refinedChord(body->bounds, model->properties.tolerance.linear);
            // A finer build that hits a limit or does not converge is tried
            // coarser; the 0.05 mm body stands when every try fails that way.
            for (int attempt = 0; attempt < 4 && chord < firstChord; ++attempt) {
                try {
                    body = builder(*source->record, holder, {chord, measuringNormalAngle});
                    break;
                } catch (const std::invalid_argument&) {
                    throw;
                } catch (const std::length_error&) {
                } catch (const std::runtime_error&) {
                }
                chord *= 2.0;
            }
        }
    } catch (const std::exception& error) {
        return tessellationFailure(error);
    }
    if (body->triangles.empty()) return Result::failure("measurement_tessellation_failed", measure_text::noFaces);
    const MeasuredBody* pointer = body.get();
    measuredBodies.emplace(bodyId, std::move(body));
    return Result::success(pointer);
}

}  // namespace morvi::measurement
