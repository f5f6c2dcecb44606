#include "topology/boolean/screw_cut/screw_cut_engine.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/primitives/two_pi.h"

namespace morvi::topology::screw_cut_detail {

using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

Refused::Refused(const std::string& reason) : CodedFailure("screw_cut_refused", reason) {}
Refused::~Refused() = default;

Cancelled::Cancelled() : CodedFailure("union_cancelled", "Screw-cut Boolean cancelled") {}
Cancelled::~Cancelled() = default;

void refuse(const std::string& reason) { throw Refused(reason); }

double normalizedAngle(double angle) noexcept {
    while (angle > std::numbers::pi) angle -= twoPi;
    while (angle <= -std::numbers::pi) angle += twoPi;
    return angle;
}

double reducedAngle(double angle) noexcept {
    double r = std::fmod(angle, twoPi);
    if (r < 0.0) r += twoPi;
    return r;
}

double lerp(double a, double b, double t) noexcept {
    if (t == 0.0) return a;
    if (t == 1.0) return b;
    return a + (b - a) * t;
}

Engine::Engine(SolidBooleanOperation operationValue, const SolidUnionOperand& cylinder, const SolidUnionOperand& tool,
               std::uint64_t resultNamespace, const BrepValidationPolicy& policyValue, std::function<bool()> cancel)
    : operation(operationValue),
      cylinderOperand(&cylinder),
      toolOperand(&tool),
      policy(policyValue),
      builder(resultNamespace, policyValue, wholeBodyBrepLimits()),
      tolerance(policyValue.tolerance.linear),
      cancel_(std::move(cancel)) {}

Engine::~Engine() = default;

Vector3 Engine::radialOffset(const Point3& p) const {
    const Vector3 d = p - axisOrigin;
    return d - axis * dot(axis, d);
}

double Engine::axialPosition(const Point3& p) const { return dot(axis, p - axisOrigin); }

double Engine::radiusOf(const Point3& p) const { return radialOffset(p).length(); }

double Engine::angleOf(const Point3& p) const {
    const Vector3 offset = radialOffset(p);
    return std::atan2(dot(offset, yDirection), dot(offset, xDirection));
}

double Engine::helixAngleOf(const Point3& p) const { return reducedAngle(angleOf(p) * hand); }

std::size_t Engine::sectionIndexAt(double angle) const {
    for (std::size_t i = 0; i < sectionAngles.size(); ++i)
        if (std::abs(sectionAngles[i] - angle) < 1e-7) return i;
    refuse("the helix has no section at a whole or half turn");
}

void Engine::pollCancel() {
    if (cancel_ && cancel_()) throw Cancelled();
}

EntitySource Engine::cylinderSource(const ResultEntity& entity) const { return {cylinderOperand->identity, entity}; }

EntitySource Engine::toolSource(const ResultEntity& entity) const { return {toolOperand->identity, entity}; }

}  // namespace morvi::topology::screw_cut_detail
