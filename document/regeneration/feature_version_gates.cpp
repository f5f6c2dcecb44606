#include "document/regeneration/feature_version_gates.h"

#include "document/features/extrusion_parameters.h"
#include "document/regeneration/feature_version_table.h"

namespace morvi::document {

namespace {

// Evaluators 22 to 27 named 11, 28 named 11 or 12, 29 to 32 named 12: the
// generations of the tapered and offset schemas; the plain schema has no 22.
bool regionGenerationFrom(const FeatureVersion& v, std::uint16_t firstEvaluator) noexcept {
    if (v.evaluator >= firstEvaluator && v.evaluator <= 27) return v.topologyNaming == 11;
    if (v.evaluator == 28) return v.topologyNaming == 11 || v.topologyNaming == 12;
    if (v.evaluator >= 29 && v.evaluator <= 32) return v.topologyNaming == 12;
    return false;
}

// Zero only when exactly zero: a NaN counts as set.
bool isSetValue(double value) noexcept { return !(value == 0.0); }

constexpr std::uint8_t kSweepFromOtherEnd = 2;

}  // namespace

bool isPlainRegionExtrudeVersion(const FeatureVersion& v) noexcept {
    return v.parameterSchema == 4 && v.evaluator != 22 && regionGenerationFrom(v, 21);
}

bool isTaperedRegionExtrudeVersion(const FeatureVersion& v) noexcept {
    return v.parameterSchema == 5 && regionGenerationFrom(v, 22);
}

bool isOffsetRegionExtrudeVersion(const FeatureVersion& v) noexcept {
    return v.parameterSchema == 6 && regionGenerationFrom(v, 22);
}

bool isTwoSidedRegionExtrudeVersion(const FeatureVersion& v) noexcept {
    return v.parameterSchema == 7 && (v.evaluator == 31 || v.evaluator == 32) && v.topologyNaming == 12;
}

bool isRegionExtrudeVersion(const FeatureVersion& v) noexcept {
    return isPlainRegionExtrudeVersion(v) || isTaperedRegionExtrudeVersion(v) || isOffsetRegionExtrudeVersion(v) ||
           isTwoSidedRegionExtrudeVersion(v);
}

FeatureVersion extrusionFeatureVersion(const ExtrusionParameters& p) {
    const FeatureKind kind = extrusionKindOf(p);
    switch (kind) {
        case FeatureKind::extrude:
            if (p.usesSideExtents()) return {7, 32, 12};
            if (isSetValue(p.startOffset)) return {6, 32, 12};
            if (isSetValue(p.taper)) return {5, 32, 12};
            if (!p.regionKeys.empty()) return {4, 32, 12};
            return {3, 20, 11};
        case FeatureKind::sweep:
            if (p.sweep->guide.feature.isValid()) return {4, 5, 1};
            if (isSetValue(p.sweep->twist)) return {3, 5, 1};
            if (p.sweep->pathStart == kSweepFromOtherEnd) return {2, 7, 1};
            break;
        case FeatureKind::surfaceSweep:
            if (p.sweep->pathStart == kSweepFromOtherEnd) return {2, 4, 1};
            break;
        case FeatureKind::loft:
        case FeatureKind::surfaceLoft: {
            const std::uint16_t evaluator = kind == FeatureKind::loft ? 7 : 4;
            if (p.usesCurveChainKeys()) return {4, evaluator, 1};
            if (!p.loft->guides.empty()) return {3, evaluator, 1};
            break;
        }
        default:
            break;
    }
    return currentFeatureVersion(kind).version;
}

}  // namespace morvi::document
