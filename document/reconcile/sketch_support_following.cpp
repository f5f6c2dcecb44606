#include "document/reconcile/sketch_support_following.h"

#include "document/state/document_state.h"
#include "document/state/state_services.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

void followSketchSupport(const DocumentState& state, const DocumentState* reference, SketchFeature& sketch) {
    const auto services = stateServices();
    const auto& supportPlacement = requireService(services->sketchSupportPlacement, "Sketch support placement");
    if (std::holds_alternative<DatumSupport>(sketch.support)) {
        const geometry::AxisPlacement3 placement = supportPlacement(state, sketch.support);
        if (placement != sketch.frame) sketch.frame = placement;
        return;
    }
    if (reference == nullptr) return;
    const FeatureRecord* before = reference->findFeature(sketch.header.id);
    const SketchFeature* old = before != nullptr ? before->as<SketchFeature>() : nullptr;
    if (old == nullptr || old->support != sketch.support || old->frame != sketch.frame) return;

    const geometry::AxisPlacement3 from = supportPlacement(*reference, sketch.support);
    const geometry::AxisPlacement3 to = supportPlacement(state, sketch.support);
    if (from == to) return;
    const geometry::Transform3 motion = to.toTransform() * from.toTransform().inverse();
    sketch.frame =
        geometry::AxisPlacement3(motion.applyToPoint(old->frame.origin()), motion.applyToDirection(old->frame.axis()),
                                 motion.applyToDirection(old->frame.xDirection()));
}

}  // namespace morvi::document
