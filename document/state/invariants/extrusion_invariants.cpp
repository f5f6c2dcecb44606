// The payload rules of the extrusion family: one record carries every
// profile-based kind, so the presence of each payload must agree with the
// kind, every field a kind does not use keeps its neutral value, and each
// capability is tied to the parameter schema that introduced it.

#include <cmath>
#include <numbers>
#include <set>

#include "document/features/extrusion_feature.h"
#include "document/features/feature_parameter_checks.h"
#include "document/holes/hole_callout.h"
#include "document/state/document_state.h"
#include "document/state/invariants/invariant_context.h"

namespace morvi::document::invariants {

namespace {

using Extent = ExtrusionExtent;

constexpr double largestExtent = 1'000'000.0;

std::uint8_t extentCode(Extent extent) noexcept { return static_cast<std::uint8_t>(extent); }

bool pairConsistent(const FaceKey& key) noexcept { return key.rootFace.isValid() == key.rootBody.isValid(); }

// Not reversed, blind, not mid-plane, and no primary limit.
bool neutralExtrudeFields(const ExtrusionParameters& p) noexcept {
    return !p.reversed && p.extent == Extent::blind && !p.midPlane && !p.limitFace && !p.chosenLimitFace &&
           !p.limitFaceKey.rootFace.isValid();
}

bool noPrimaryLimit(const ExtrusionParameters& p) noexcept {
    return !p.limitFace && !p.chosenLimitFace && !p.limitFaceKey.rootFace.isValid();
}

// What every Hole, Rib, Split Line and Emboss shares: one combined target
// body, no profile key, no shaping of the extrude.
bool targetsOneBodyPlainly(const ExtrusionParameters& p) noexcept {
    return p.combineBody && p.targets.empty() && p.profileKey.empty() && neutralExtrudeFields(p) && p.taper == 0.0 &&
           p.startOffset == 0.0;
}

bool anyShapePayload(const ExtrusionParameters& p) noexcept { return p.surface || p.revolve || p.sweep || p.loft; }

void checkExtent(const ExtrusionParameters& p, double linearTolerance) {
    if (!std::isfinite(p.oppositeDepth) || !(p.oppositeDepth > linearTolerance) || p.oppositeDepth > largestExtent ||
        extentCode(p.extent) > 3 || !pairConsistent(p.limitFaceKey))
        failInvariant("Invalid extrusion extent payload");
}

void checkEarlyExtrude(const ExtrusionParameters& p, std::uint16_t schema) {
    const bool plain = !p.surface && !p.revolve && !p.sweep && !p.loft && !p.hole && !p.rib && !p.splitLine &&
                       !p.emboss && !p.sheetMetal;
    if (!plain || schema >= 3) return;
    if (p.extent != Extent::blind || p.cut || p.oppositeDepth != 10.0 || !noPrimaryLimit(p))
        failInvariant("Practical extrusion requires its versioned payload");
}

void checkHole(const ExtrusionParameters& p) {
    if (!p.hole) return;
    if (anyShapePayload(p) || !p.cut || !targetsOneBodyPlainly(p) || !p.regionKeys.empty() || resolveHoleSize(*p.hole))
        failInvariant("Invalid Hole parameter payload");
}

void checkRib(const ExtrusionParameters& p) {
    if (!p.rib) return;
    if (anyShapePayload(p) || p.hole || p.cut || !targetsOneBodyPlainly(p) || !p.regionKeys.empty() ||
        checkRibParameters(*p.rib))
        failInvariant("Invalid Rib parameter payload");
}

void checkSplitLine(const ExtrusionParameters& p) {
    if (!p.splitLine) return;
    const bool byPlane = p.splitLine->kind == 0;
    if (anyShapePayload(p) || p.hole || p.rib || p.cut || !targetsOneBodyPlainly(p) ||
        (byPlane && !p.regionKeys.empty()) || checkSplitLineParameters(*p.splitLine))
        failInvariant("Invalid Split Line parameter payload");
}

void checkEmboss(const ExtrusionParameters& p) {
    if (!p.emboss) return;
    if (anyShapePayload(p) || p.hole || p.rib || p.splitLine || p.cut || !targetsOneBodyPlainly(p) ||
        checkEmbossHeight(*p.emboss))
        failInvariant("Invalid Emboss parameter payload");
}

void checkSheetMetalBase(const ExtrusionParameters& p, double linearTolerance) {
    if (!p.sheetMetal) return;
    if (anyShapePayload(p) || p.hole || p.rib || p.splitLine || p.emboss || p.cut || p.combineBody ||
        !p.targets.empty() || !p.profileKey.empty() || p.extent != Extent::blind || !noPrimaryLimit(p) ||
        p.taper != 0.0 || p.startOffset != 0.0 || checkSheetMetalParameters(*p.sheetMetal, linearTolerance))
        failInvariant("Invalid Sheet Metal Base parameter payload");
}

bool strictlyAscendingNames(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || (i > 0 && !(names[i - 1] < names[i]))) return false;
    }
    return true;
}

void checkRegions(const ExtrusionParameters& p, FeatureKind kind, std::uint16_t schema) {
    const bool fill = kind == FeatureKind::fill;
    const bool regionExtrude = kind == FeatureKind::extrude && schema >= 4;
    if (!p.regionKeys.empty()) {
        const bool owner = (fill && schema >= 2) || regionExtrude || kind == FeatureKind::sheetMetalBase;
        if (!owner || !p.profileKey.empty() || p.regionKeys.size() > 256 || !strictlyAscendingNames(p.regionKeys))
            failInvariant(fill ? "Invalid Fill region payload" : "Invalid Extrude region payload");
    }
    if (fill && p.regionKeys.empty() && p.profileKey.empty()) failInvariant("A Fill needs regions or a chain");
    if (regionExtrude && p.regionKeys.empty()) failInvariant("A region Extrude needs regions");
}

void checkTaper(const ExtrusionParameters& p, FeatureKind kind, std::uint16_t schema) {
    const bool taperedExtrude = kind == FeatureKind::extrude && schema == 5;
    const bool tapered = p.taper != 0.0 && p.startOffset == 0.0 && !p.usesSideExtents();
    if (!std::isfinite(p.taper) || !(std::fabs(p.taper) < 89.0) || taperedExtrude != tapered)
        failInvariant("Invalid Extrude taper payload");
}

void checkStartOffset(const ExtrusionParameters& p, FeatureKind kind, std::uint16_t schema) {
    const bool offsetExtrude = kind == FeatureKind::extrude && schema == 6;
    const bool offset = p.startOffset != 0.0 && !p.usesSideExtents();
    if (!std::isfinite(p.startOffset) || std::fabs(p.startOffset) > largestExtent || offsetExtrude != offset ||
        (p.startOffset != 0.0 && kind != FeatureKind::extrude))
        failInvariant("Invalid Extrude start offset payload");
}

bool validSideCode(Extent extent) noexcept {
    return extent == Extent::blind || extent == Extent::throughAll || extent == Extent::upToFace;
}

void checkSideExtents(const ExtrusionParameters& p, FeatureKind kind, std::uint16_t schema) {
    const bool sides = p.usesSideExtents();
    const bool extrude = kind == FeatureKind::extrude;
    const bool sideCodesBlind = p.primarySideExtent == Extent::blind && p.oppositeSideExtent == Extent::blind;
    const bool noOppositeLimit =
        !p.oppositeLimitFace && !p.chosenOppositeLimitFace && !p.oppositeLimitFaceKey.rootFace.isValid();
    if (!validSideCode(p.primarySideExtent) || !validSideCode(p.oppositeSideExtent) ||
        (extrude && schema >= 7) != sides || (sides && !extrude) || (p.extent != Extent::twoSided && !sideCodesBlind) ||
        (!p.oppositeUpToFace() && !noOppositeLimit) || !pairConsistent(p.oppositeLimitFaceKey))
        failInvariant("Invalid Extrude side extent payload");
}

bool neutralDepths(const ExtrusionParameters& p) noexcept { return p.depth == 10.0 && p.oppositeDepth == 10.0; }

void checkLoft(const ExtrusionParameters& p, std::uint16_t schema) {
    if (!p.loft) return;
    const auto fail = [] { failInvariant("Invalid Loft parameter payload"); };
    const LoftParameters& loft = *p.loft;
    if (p.revolve || p.sweep || loft.sections.empty() || loft.sections.size() > 15 || !neutralDepths(p) ||
        !neutralExtrudeFields(p))
        fail();
    bool chained = loft.chain;
    for (const LoftSectionReference& section : loft.sections) {
        if (!section.sketch.feature.isValid() || !section.sketch.identifiers.isValid() ||
            section.sketch.feature == p.profile.feature || section.profileKey.empty() || section.startShift < -64 ||
            section.startShift > 64)
            fail();
        if (section.chain) {
            chained = true;
            if (!section.chain->chain.isValid() || (section.chain->chainEnd != 1 && section.chain->chainEnd != 2))
                fail();
        }
    }
    if (loft.start && (!loft.start->entity.isValid() || (loft.start->choice != 1 && loft.start->choice != 2))) fail();
    if (chained && schema < 2) fail();
    if (loft.guides.size() > 8 || (schema >= 4) != p.usesCurveChainKeys()) fail();
    if (schema < 4 && loft.guides.empty() == (schema == 3)) fail();
    for (std::size_t i = 0; i < loft.guides.size(); ++i) {
        const LoftGuideReference& guide = loft.guides[i];
        if (!guide.sketch.feature.isValid() || !guide.sketch.identifiers.isValid() ||
            guide.sketch.feature == p.profile.feature || !(guide.key.empty() || guide.key.starts_with("run-v1/")))
            fail();
        for (const LoftSectionReference& section : loft.sections) {
            if (section.sketch.feature == guide.sketch.feature) fail();
        }
        for (std::size_t j = 0; j < loft.guides.size(); ++j) {
            const LoftGuideReference& other = loft.guides[j];
            if (j == i || other.sketch.feature != guide.sketch.feature) continue;
            if (guide.key.empty() || other.key.empty() || guide.key == other.key) fail();
        }
    }
}

void checkSweep(const ExtrusionParameters& p, std::uint16_t schema) {
    if (!p.sweep) return;
    const auto fail = [] { failInvariant("Invalid Sweep parameter payload"); };
    const SweepPayload& sweep = *p.sweep;
    if (p.revolve || !sweep.path.feature.isValid() || !sweep.path.identifiers.isValid() ||
        sweep.path.feature == p.profile.feature)
        fail();
    if (sweep.orientation < 1 || sweep.orientation > 3 || (sweep.pathStart != 1 && sweep.pathStart != 2) ||
        !std::isfinite(sweep.twist) || std::fabs(sweep.twist) > 3600.0)
        fail();
    const bool guided = sweep.guide.feature.isValid();
    if (guided != sweep.guide.identifiers.isValid()) fail();
    if (guided &&
        (sweep.twist != 0.0 || sweep.guide.feature == sweep.path.feature || sweep.guide.feature == p.profile.feature))
        fail();
    if (!guided && sweep.guideScale) fail();
    if ((schema >= 4) != guided || (schema == 3) != (sweep.twist != 0.0) ||
        (schema == 2) != (sweep.twist == 0.0 && !guided && sweep.pathStart == 2))
        fail();
    if (!neutralDepths(p) || !neutralExtrudeFields(p)) fail();
}

void checkRevolve(const ExtrusionParameters& p, std::uint16_t schema, double angularTolerance) {
    if (!p.revolve) return;
    const RevolvePayload& revolve = *p.revolve;
    const double smallestAngle = angularTolerance * 360.0 / (2.0 * std::numbers::pi);
    const std::uint8_t axis = revolve.axisKind;
    const bool axisReferences = revolve.axisLine.isValid() == (axis == 3) &&
                                revolve.axisDatum.isValid() == (axis == 4) && revolve.axisFace.isValid() == (axis == 5);
    const std::size_t namedBodies = p.targets.size() + (p.combineBody ? 1 : 0);
    if (axis < 1 || axis > 5 || !axisReferences || (axis >= 4 && schema < 2) || !std::isfinite(revolve.angle) ||
        !(revolve.angle > smallestAngle) || revolve.angle > 360.0 || !neutralDepths(p) || p.midPlane ||
        p.extent != Extent::blind || !noPrimaryLimit(p) || namedBodies > 1)
        failInvariant("Invalid Revolve parameter payload");
}

}  // namespace

void checkExtrusionPayload(const InvariantContext& context, const ExtrusionFeature& feature) {
    const ExtrusionParameters& p = feature.parameters;
    const FeatureKind kind = feature.header.kind;
    const std::uint16_t schema = feature.header.parameterSchema;
    const double linear = context.state.properties.tolerance.linear;

    checkExtent(p, linear);
    checkEarlyExtrude(p, schema);
    if (kind != feature.kind() || (p.fill && !p.surface)) failInvariant("Profile feature kind mismatch");
    checkHole(p);
    checkRib(p);
    checkSplitLine(p);
    checkEmboss(p);
    checkSheetMetalBase(p, linear);
    checkRegions(p, kind, schema);
    checkTaper(p, kind, schema);
    checkStartOffset(p, kind, schema);
    checkSideExtents(p, kind, schema);
    checkLoft(p, schema);
    checkSweep(p, schema);
    checkRevolve(p, schema, context.state.properties.tolerance.angular);
}

}  // namespace morvi::document::invariants
