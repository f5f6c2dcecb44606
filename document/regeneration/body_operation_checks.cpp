#include "document/regeneration/body_operation_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/features/body_operation_features.h"

namespace morvi::document {

namespace {

constexpr std::size_t kMostSources = 256;
constexpr std::size_t kMostOutputBodies = 256;
constexpr double kLargestLength = 1000000.0;
constexpr double kLargestSheetLength = 100000.0;
constexpr double kLargestBendRadius = 1000.0;

[[noreturn]] void refuseBodyOperation(const char* text) { throw std::invalid_argument(text); }

bool isFiniteValue(double value) noexcept { return std::isfinite(value); }

bool isPositiveLengthUpTo(double value, double largest) noexcept {
    return isFiniteValue(value) && value > 0.0 && value <= largest;
}

bool isNonZeroLength(double value) noexcept {
    return isFiniteValue(value) && value != 0.0 && std::fabs(value) <= kLargestLength;
}

bool isBendAngle(double angle) noexcept { return isFiniteValue(angle) && angle >= 1.0 && angle <= 179.0; }

bool isBendRadius(double radius) noexcept {
    return isFiniteValue(radius) && radius >= 0.0 && radius <= kLargestBendRadius;
}

bool isBoundedVector(const BodyOperationVector& v) noexcept {
    const auto bounded = [](double c) { return isFiniteValue(c) && std::fabs(c) <= kLargestLength; };
    return bounded(v.x) && bounded(v.y) && bounded(v.z);
}

// Non-empty, at most `most`, every identity valid and none twice (in any
// order).
template <class Id>
bool isDistinctValidSelection(const std::vector<Id>& ids, std::size_t most) {
    if (ids.empty() || ids.size() > most) return false;
    std::vector<Id> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    return std::all_of(sorted.begin(), sorted.end(), [](const Id& id) { return id.isValid(); });
}

struct DirectionReferences {
    int set = 0;
    bool sketchPairWellFormed = true;
};

// The sketch line counts as one reference, well-formed only when its sketch
// and entity are both set or both unset.
DirectionReferences directionReferencesOf(const BodyOperationParameters& p) noexcept {
    DirectionReferences refs;
    const bool sketchSet = p.directionSketch.isValid();
    const bool entitySet = p.directionEntity.isValid();
    refs.sketchPairWellFormed = sketchSet == entitySet;
    refs.set = int(p.axis.isValid()) + int(p.directionEdge.isValid()) + int(sketchSet && entitySet) +
               int(p.directionFace.isValid());
    return refs;
}

bool hasExactlyOneDirection(const BodyOperationParameters& p) noexcept {
    const DirectionReferences refs = directionReferencesOf(p);
    return refs.set == 1 && refs.sketchPairWellFormed;
}

bool isFaceOperation(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::offsetFaces:
        case FeatureKind::moveFaces:
        case FeatureKind::deleteFaces:
        case FeatureKind::draft:
        case FeatureKind::rotateFace:
        case FeatureKind::shell:
            return true;
        default:
            return false;
    }
}

// Strictly ascending bytes (a prefix first), none repeated, each 1 to 256
// bytes, at most 256 keys.
bool isValidTabRegionList(const std::vector<std::string>& regions) {
    if (regions.size() > 256) return false;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].empty() || regions[i].size() > 256) return false;
        if (i > 0 && !(regions[i - 1] < regions[i])) return false;
    }
    return true;
}

void checkPattern(const BodyOperationParameters& p) {
    if (p.patternType > 1) refuseBodyOperation("body_pattern_type_invalid");
    if (!hasExactlyOneDirection(p)) refuseBodyOperation("body_pattern_axis_required: choose a direction or axis");
    if (p.count < 2 || p.count > 256) refuseBodyOperation("body_pattern_count_invalid: use 2 to 256 instances");
    if (p.patternType == 0 && !isPositiveLengthUpTo(p.spacing, kLargestLength))
        refuseBodyOperation("body_pattern_spacing_invalid: use a positive spacing");
    if (p.patternType == 1 && !(isFiniteValue(p.angle) && p.angle >= 1.0 && p.angle <= 360.0))
        refuseBodyOperation("body_pattern_angle_invalid: use a total angle from 1 to 360 degrees");
}

// Edge Flange and Hem alike: both take edges, a length and a bend.
void checkFlange(FeatureKind kind, const BodyOperationParameters& p) {
    if (p.sources.size() != 1)
        refuseBodyOperation("sheet_metal_body_required: a flange is made on one sheet metal body");
    if (!isDistinctValidSelection(p.edges, 64))
        refuseBodyOperation("sheet_metal_edge_invalid: choose from 1 to 64 edges");
    if (!isPositiveLengthUpTo(p.distance, kLargestSheetLength))
        refuseBodyOperation("sheet_metal_bend_invalid: the Length must be more than nothing");
    if (kind == FeatureKind::edgeFlange && !isBendAngle(p.angle))
        refuseBodyOperation("sheet_metal_bend_invalid: the Angle must be from 1 to 179 degrees");
    if (!isBendRadius(p.bend.bendRadius) || p.bend.flangePlacement > 2 || p.bend.flangeLengthFrom > 2)
        refuseBodyOperation("sheet_metal_bend_invalid: the flange's radius or placement is not valid");
}

void checkFirstKindGroup(FeatureKind kind, const BodyOperationParameters& p) {
    switch (kind) {
        case FeatureKind::patternBodies:
            checkPattern(p);
            return;
        case FeatureKind::mirrorBodies:
            if (!p.plane || !p.plane->id.isValid())
                refuseBodyOperation("body_mirror_plane_required: choose a mirror plane");
            return;
        case FeatureKind::copyBodies:
            if (!isBoundedVector(p.offset)) refuseBodyOperation("body_copy_offset_invalid: use a finite offset");
            return;
        case FeatureKind::flattenSheetMetal:
            if (p.sources.size() != 1)
                refuseBodyOperation("sheet_metal_body_required: Flatten takes one sheet metal body");
            return;
        case FeatureKind::edgeFlange:
        case FeatureKind::hem:
            checkFlange(kind, p);
            return;
        case FeatureKind::foldFlatPattern:
            if (p.sources.size() != 1 || p.fixedFace.isValid())
                refuseBodyOperation("sheet_metal_not_flat: Fold takes one flat pattern");
            return;
        case FeatureKind::tab:
            if (p.sources.size() != 1)
                refuseBodyOperation("sheet_metal_body_required: a Tab is made on one sheet metal body");
            if (!p.toolSketch.isValid())
                refuseBodyOperation("sheet_metal_tab_invalid: choose the sketch that holds the tab's outline");
            if (!isValidTabRegionList(p.regions))
                refuseBodyOperation("sheet_metal_tab_invalid: the chosen regions are not valid");
            return;
        default:
            return;
    }
}

void checkMoveBody(const BodyOperationParameters& p) {
    if (!isBoundedVector(p.offset)) refuseBodyOperation("body_move_offset_invalid: use a finite translation");
    if (!(isFiniteValue(p.angle) && std::fabs(p.angle) <= 360.0))
        refuseBodyOperation("body_move_angle_invalid: use an angle from -360 to 360 degrees");
    if (!isBoundedVector(p.rotationCentre))
        refuseBodyOperation("body_move_centre_invalid: use a finite rotation centre");
    const BodyOperationVector& d = p.rotationDirection;
    if (!(isFiniteValue(d.x) && isFiniteValue(d.y) && isFiniteValue(d.z)) ||
        !(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 1e-12))
        refuseBodyOperation("body_move_axis_invalid: the rotation axis needs a direction");
    const DirectionReferences refs = directionReferencesOf(p);
    if (refs.set > 1 || !refs.sketchPairWellFormed)
        refuseBodyOperation("body_move_axis_invalid: choose one rotation axis");
}

void checkFaceOperation(FeatureKind kind, const BodyOperationParameters& p) {
    if (p.sources.size() != 1) refuseBodyOperation("face_target_invalid: choose faces of one solid body");
    if (!isDistinctValidSelection(p.faces, 256))
        refuseBodyOperation("faces_required: choose one or more faces, each once");
    switch (kind) {
        case FeatureKind::rotateFace:
            if (p.faces.size() != 1) refuseBodyOperation("face_rotate_one_face: choose one face to rotate");
            if (!p.hingeEdge.isValid())
                refuseBodyOperation("face_rotate_hinge_required: choose a straight edge of the face");
            if (!(isFiniteValue(p.angle) && p.angle > 0.0 && p.angle < 180.0))
                refuseBodyOperation("face_rotate_angle: use an angle greater than 0 and less than 180 degrees");
            break;
        case FeatureKind::draft:
            if (!p.plane || !p.plane->id.isValid())
                refuseBodyOperation("face_draft_neutral_required: choose a datum plane or a planar face of the body");
            if (!(isFiniteValue(p.angle) && p.angle > 0.0 && p.angle < 90.0))
                refuseBodyOperation("face_draft_angle: use an angle greater than 0 and less than 90 degrees");
            break;
        case FeatureKind::shell:
            if (!isPositiveLengthUpTo(p.distance, kLargestLength))
                refuseBodyOperation("shell_thickness: use a wall thickness greater than zero");
            break;
        case FeatureKind::offsetFaces:
        case FeatureKind::moveFaces:
            if (!isNonZeroLength(p.distance)) refuseBodyOperation("face_distance_invalid: use a non-zero distance");
            break;
        default:
            break;
    }
    if (kind != FeatureKind::rotateFace && p.hingeEdge.isValid())
        refuseBodyOperation("face_hinge_invalid: only Rotate Face takes a hinge");
    if (kind == FeatureKind::moveFaces) {
        if (!hasExactlyOneDirection(p))
            refuseBodyOperation("face_direction_required: choose an edge, an axis, a sketch line or a round face");
    } else if (p.directionEdge.isValid() || p.directionSketch.isValid() || p.directionEntity.isValid() ||
               p.directionFace.isValid()) {
        refuseBodyOperation("face_direction_invalid: only Translate takes a direction");
    }
}

// Rules 7 and 8; a face operation skips rule 8.
void checkSecondKindGroup(FeatureKind kind, const BodyOperationParameters& p) {
    switch (kind) {
        case FeatureKind::jog:
            if (p.sources.size() != 1)
                refuseBodyOperation("sheet_metal_body_required: a Jog is made on one sheet metal body");
            if (!p.toolSketch.isValid())
                refuseBodyOperation("sheet_metal_line_invalid: choose the sketch that holds the jog's line");
            if (!isBendAngle(p.angle))
                refuseBodyOperation("sheet_metal_bend_invalid: the Angle must be from 1 to 179 degrees");
            if (!isPositiveLengthUpTo(p.distance, kLargestSheetLength))
                refuseBodyOperation("sheet_metal_bend_invalid: the Offset must be more than nothing");
            if (!isBendRadius(p.bend.bendRadius))
                refuseBodyOperation("sheet_metal_bend_invalid: the bend's radius is not valid");
            break;
        case FeatureKind::sketchedBend:
            if (p.sources.size() != 1)
                refuseBodyOperation("sheet_metal_body_required: a Sketched Bend is made on one sheet metal body");
            if (!p.toolSketch.isValid())
                refuseBodyOperation("sheet_metal_line_invalid: choose the sketch that holds the bend's line");
            if (!isBendAngle(p.angle))
                refuseBodyOperation("sheet_metal_bend_invalid: the Angle must be from 1 to 179 degrees");
            if (!isBendRadius(p.bend.bendRadius) || p.bendPosition > 3)
                refuseBodyOperation(
                    "sheet_metal_bend_invalid: the bend's radius or its place about the line is not valid");
            break;
        case FeatureKind::scaleBodies:
            if (!(isFiniteValue(p.factor) && p.factor >= 0.001 && p.factor <= 1000.0 &&
                  std::fabs(p.factor - 1.0) > 1e-6 && p.aboutBodyCentre <= 1))
                refuseBodyOperation("body_scale_factor_invalid: use a factor from 0.001 to 1000 that is not 1");
            break;
        case FeatureKind::moveBodies:
            checkMoveBody(p);
            break;
        default:
            break;
    }
    if (isFaceOperation(kind)) {
        checkFaceOperation(kind, p);
        return;
    }
    if (!p.faces.empty() || p.hingeEdge.isValid())
        refuseBodyOperation("body_operation_faces_invalid: only face operations take faces");
    if (kind != FeatureKind::patternBodies && kind != FeatureKind::moveBodies &&
        (p.directionEdge.isValid() || p.directionSketch.isValid() || p.directionFace.isValid()))
        refuseBodyOperation("body_operation_faces_invalid: only face operations take faces");
}

void checkSurfaceTool(FeatureKind kind, const BodyOperationParameters& p) {
    const int toolsSet = int(p.tool.isValid()) + int(p.toolPlane.isValid()) + int(p.toolSketch.isValid());
    if (toolsSet != 1 || (kind == FeatureKind::splitBodies && !p.tool.isValid()))
        refuseBodyOperation("surface_tool_required: choose a tool surface");
    if (std::find(p.sources.begin(), p.sources.end(), p.tool) != p.sources.end())
        refuseBodyOperation("surface_tool_invalid: the tool cannot also be a target");
    if (p.keep > 2) refuseBodyOperation("surface_keep_invalid");
    if (kind == FeatureKind::trimSurface && p.keep != 1 && p.keep != 2)
        refuseBodyOperation("trim_keep_invalid: keep Side A or Side B");
}

// Rules 9 to 13; Thicken skips the direction rule and Fill, Edge Flange and
// Hem the edge rule.
void checkSurfaceRules(FeatureKind kind, const BodyOperationParameters& p) {
    if (kind == FeatureKind::offsetSurfaces && !isNonZeroLength(p.distance))
        refuseBodyOperation("offset_distance_invalid: use a non-zero offset distance");
    if (kind == FeatureKind::thicken) {
        if (p.sources.size() != 1) refuseBodyOperation("thicken_shells: choose one surface body to thicken");
        if (!isPositiveLengthUpTo(p.distance, kLargestLength))
            refuseBodyOperation("thicken_thickness: use a thickness greater than zero");
        if (p.thickenDirection > 2)
            refuseBodyOperation("thicken_direction_invalid: use Along normal, Opposite or Both sides");
    } else {
        if (p.thickenDirection != 0) refuseBodyOperation("thicken_direction_invalid: only Thicken takes a direction");
        if (kind == FeatureKind::edgeLoopFill && !isDistinctValidSelection(p.edges, 256))
            refuseBodyOperation("fill_edges_required: choose the edges of one closed loop");
        if (kind == FeatureKind::edgeLoopFill || kind == FeatureKind::edgeFlange || kind == FeatureKind::hem) return;
    }
    if (!p.edges.empty()) refuseBodyOperation("body_operation_edges_invalid: only Fill takes edges");
    if (kind == FeatureKind::joinSurfaces && p.sources.size() < 2)
        refuseBodyOperation("join_inputs_invalid: choose two or more surface bodies");
    if (kind == FeatureKind::trimSurface && p.sources.size() != 1)
        refuseBodyOperation("trim_target_invalid: choose one surface body to trim");
    if (kind == FeatureKind::trimSurface || kind == FeatureKind::splitBodies) checkSurfaceTool(kind, p);
}

void checkOutputLimit(FeatureKind kind, const BodyOperationParameters& p) {
    std::uint64_t multiplier = 1;
    if (kind == FeatureKind::patternBodies) multiplier = p.count == 0 ? 0 : p.count - 1;
    if (kind == FeatureKind::deleteBodies || kind == FeatureKind::saveBodies) multiplier = 0;
    if (p.sources.size() * multiplier > kMostOutputBodies)
        refuseBodyOperation("body_operation_output_limit: a feature creates at most 256 bodies");
}

}  // namespace

void checkBodyOperationParameters(FeatureKind kind, const BodyOperationParameters& p) {
    if (!isBodyOperationKind(kind)) refuseBodyOperation("body_operation_kind_invalid");
    if (p.sources.empty()) refuseBodyOperation("body_operation_sources_required: choose one or more bodies");
    if (p.sources.size() > kMostSources) refuseBodyOperation("body_operation_sources_limit: choose at most 256 bodies");
    if (!isDistinctValidSelection(p.sources, kMostSources))
        refuseBodyOperation("body_operation_sources_invalid: choose each body once");
    checkFirstKindGroup(kind, p);
    if (kind != FeatureKind::tab && !p.regions.empty())
        refuseBodyOperation("sheet_metal_tab_invalid: only a Tab takes a sketch's regions");
    checkSecondKindGroup(kind, p);
    checkSurfaceRules(kind, p);
    checkOutputLimit(kind, p);
}

std::string_view bodyOperationName(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::copyBodies:
            return "Copy Body";
        case FeatureKind::patternBodies:
            return "Body Pattern";
        case FeatureKind::mirrorBodies:
            return "Mirror Body";
        case FeatureKind::deleteBodies:
            return "Delete Body";
        case FeatureKind::offsetSurfaces:
            return "Offset Surface";
        case FeatureKind::trimSurface:
            return "Trim Surface";
        case FeatureKind::joinSurfaces:
            return "Join Surfaces";
        case FeatureKind::splitBodies:
            return "Split Body";
        case FeatureKind::edgeLoopFill:
            return "Fill";
        case FeatureKind::offsetFaces:
            return "Offset Face";
        case FeatureKind::moveFaces:
            return "Translate Face";
        case FeatureKind::deleteFaces:
            return "Delete Face";
        case FeatureKind::moveBodies:
            return "Move Body";
        case FeatureKind::saveBodies:
            return "Save Bodies";
        case FeatureKind::draft:
            return "Draft";
        case FeatureKind::rotateFace:
            return "Rotate Face";
        case FeatureKind::shell:
            return "Shell";
        case FeatureKind::thicken:
            return "Thicken";
        case FeatureKind::scaleBodies:
            return "Scale Body";
        case FeatureKind::flattenSheetMetal:
            return "Flatten";
        case FeatureKind::foldFlatPattern:
            return "Fold";
        case FeatureKind::edgeFlange:
            return "Edge Flange";
        case FeatureKind::hem:
            return "Hem";
        case FeatureKind::tab:
            return "Tab";
        case FeatureKind::sketchedBend:
            return "Sketched Bend";
        case FeatureKind::jog:
            return "Jog";
        default:
            return "Body Operation";
    }
}

}  // namespace morvi::document
