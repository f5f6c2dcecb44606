#include "topology/boolean/freeform/freeform_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/item_work_context.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

Engine::Engine(SolidBooleanOperation operationValue, BrepValidationPolicy policyValue, SolidUnionLimits limitsValue,
               std::function<bool()> cancelValue, std::uint64_t idNamespace)
    : operation(operationValue),
      policy(std::move(policyValue)),
      limits(limitsValue),
      tolerance(policy.tolerance.linear),
      itemLimit(limits.maxCells),
      workLimit(limits.maxWork),
      cancel(std::move(cancelValue)),
      progress(kernelContext().progress),
      sharedBudget(kernelContext().sharedBudget),
      identities(idNamespace, 1),
      owner_(std::this_thread::get_id()) {}

Engine::~Engine() = default;

bool Engine::stopRequested() {
    if (ItemWorkContext* item = currentItemWorkContext()) return item->stopRequested();
    // Other threads see a cancellation through the latched flag only.
    if (!cancelled.load() && std::this_thread::get_id() == owner_ && cancel && cancel()) cancelled.store(true);
    std::uint64_t used = workUsed.load();
    while (used < workLimit && !workUsed.compare_exchange_weak(used, used + 1)) {}
    if (used >= workLimit) budgetExceeded.store(true);
    if (sharedBudget != nullptr && (sharedBudget->exhausted.load() || !sharedBudget->charge(1)))
        budgetExceeded.store(true);
    return cancelled.load() || budgetExceeded.load();
}

void Engine::throwIfStopped() {
    if (!stopRequested()) return;
    const ItemWorkContext* item = currentItemWorkContext();
    throwStopFailure(item != nullptr ? item->budgetExceeded : budgetExceeded.load());
}

void Engine::throwIfServiceStopped() {
    const bool spent = remainingWork() == 0;
    if (ItemWorkContext* item = currentItemWorkContext()) {
        item->budgetExceeded = item->budgetExceeded || spent;
        if (item->cancelled || item->budgetExceeded) throwStopFailure(item->budgetExceeded);
        return;
    }
    if (spent) budgetExceeded.store(true);
    if (cancelled.load() || budgetExceeded.load()) throwStopFailure(budgetExceeded.load());
}

std::function<bool()> Engine::stopCallback() {
    return [this] { return stopRequested(); };
}

std::uint64_t Engine::remainingWork() const noexcept {
    if (const ItemWorkContext* item = currentItemWorkContext())
        return item->workLimit - std::min(item->workUsed, item->workLimit);
    const std::uint64_t used = workUsed.load();
    return workLimit - std::min(used, workLimit);
}

const Edge& Engine::edgeRecord(EdgeId edge) const {
    const Edge* record = brep ? brep->findEdge(edge) : nullptr;
    if (record == nullptr) throw std::out_of_range("Missing native edge");
    return *record;
}

const geometry::AnalyticCurve& Engine::edgeCurve(const Edge& edge) const {
    const geometry::AnalyticCurve* curve = brep ? brep->findCurve(edge.curve) : nullptr;
    if (curve == nullptr) throw std::out_of_range("Missing native edge curve");
    return *curve;
}

double Engine::edgeDistance(const Edge& edge, const geometry::Point3& point) const {
    const geometry::AnalyticCurve& curve = edgeCurve(edge);
    const geometry::ParameterDomain domain = curve.domain();
    auto distanceAt = [&](double t) { return (curve.pointAt(t) - point).length(); };
    constexpr int samples = 96;
    double best = distanceAt(domain.lower);
    int bestIndex = 0;
    for (int i = 1; i <= samples; ++i) {
        const double d = distanceAt(exactLerp(domain.lower, domain.upper, static_cast<double>(i) / samples));
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    double low = exactLerp(domain.lower, domain.upper, static_cast<double>(std::max(bestIndex - 1, 0)) / samples);
    double high =
        exactLerp(domain.lower, domain.upper, static_cast<double>(std::min(bestIndex + 1, samples)) / samples);
    for (int step = 0; step < 60; ++step) {
        const double a = exactLerp(low, high, 1.0 / 3.0);
        const double b = exactLerp(low, high, 2.0 / 3.0);
        if (distanceAt(a) < distanceAt(b)) {
            high = b;
        } else {
            low = a;
        }
    }
    return std::min(best, distanceAt(safeMidpoint(low, high)));
}

std::vector<EdgeId> Engine::faceEdges(std::size_t face) const {
    std::vector<EdgeId> edges;
    std::set<EdgeId> seen;
    for (const NativeTrimOccurrenceSource& occurrence : faces.at(face).trims.sources) {
        if (!occurrence.edge.isValid() || occurrence.vertex.has_value()) continue;
        if (seen.insert(occurrence.edge).second) edges.push_back(occurrence.edge);
    }
    return edges;
}

const geometry::AnalyticSurface* Engine::faceSurface(std::size_t face) const {
    return brep ? brep->findSurface(faces.at(face).surface) : nullptr;
}

const geometry::PlanarSurface* Engine::facePlane(std::size_t face) const {
    const geometry::AnalyticSurface* surface = faceSurface(face);
    return surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
}

geometry::TrimPointClassification Engine::classifyFacePoint(std::size_t face, const geometry::ParameterPoint2& point) {
    const FaceData& data = faces.at(face);
    geometry::TrimPointClassification c = geometry::classifyTrimPoint(data.trims.loops, point, data.parameterTolerance,
                                                                      freeformTrimLimits(), stopCallback());
    if (c.location == geometry::TrimLocation::unresolved) throwIfServiceStopped();
    return c;
}

bool Engine::leadsContactPair(std::size_t a, std::size_t b) const {
    auto position = [&](std::size_t face) {
        const auto found = std::find_if(operands.begin(), operands.end(), [&](const SolidUnionOperand& operand) {
            return operand.identity == faces.at(face).operand;
        });
        return static_cast<std::size_t>(found - operands.begin());
    };
    return position(a) < position(b);
}

bool Engine::firstOperandFace(std::size_t face) const {
    return !operands.empty() && faces.at(face).operand == operands.front().identity;
}

}  // namespace morvi::topology::freeform_detail
