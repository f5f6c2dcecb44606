#pragma once

// What a feature is, by number, and the rules that classify kinds. The number
// is stored in every feature header and keys the feature version table.

#include <cstdint>

namespace morvi::document {

enum class FeatureKind : std::uint32_t {
    origin = 1,
    importedBrep = 2,
    sketch = 3,
    extrude = 4,
    coordinateSystem = 5,
    revolve = 6,
    bodyBoolean = 7,
    chamfer = 8,
    fillet = 9,
    sweep = 10,
    loft = 11,
    copyBodies = 12,
    patternBodies = 13,
    mirrorBodies = 14,
    deleteBodies = 15,
    surfaceExtrude = 16,
    surfaceRevolve = 17,
    surfaceSweep = 18,
    surfaceLoft = 19,
    fill = 20,
    offsetSurfaces = 21,
    trimSurface = 22,
    joinSurfaces = 23,
    splitBodies = 24,
    edgeLoopFill = 25,
    offsetFaces = 26,
    moveFaces = 27,
    deleteFaces = 28,
    moveBodies = 29,
    saveBodies = 30,
    draft = 31,
    rotateFace = 32,
    shell = 33,
    thicken = 34,
    hole = 35,
    rib = 36,
    splitLine = 37,
    emboss = 38,
    scaleBodies = 39,
    sheetMetalBase = 40,
    flattenSheetMetal = 41,
    foldFlatPattern = 42,
    edgeFlange = 43,
    hem = 44,
    tab = 45,
    sketchedBend = 46,
    jog = 47,
    partComponent = 48,
    assemblyComponent = 49,
    drawingSheet = 50,
    drawingView = 51,
    partsList = 52,
};

inline constexpr std::uint32_t lastFeatureKind = 52;

[[nodiscard]] constexpr std::uint32_t kindNumber(FeatureKind kind) noexcept { return static_cast<std::uint32_t>(kind); }

[[nodiscard]] constexpr bool isKnownFeatureKind(FeatureKind kind) noexcept {
    return kindNumber(kind) >= 1 && kindNumber(kind) <= lastFeatureKind;
}

// Part and assembly components.
[[nodiscard]] constexpr bool isComponentKind(FeatureKind kind) noexcept {
    return kind == FeatureKind::partComponent || kind == FeatureKind::assemblyComponent;
}

// Every known kind but the origin, sketches, coordinate systems, Delete
// Bodies, Save Bodies, components and the drawing kinds.
[[nodiscard]] bool producesBodies(FeatureKind kind) noexcept;

// Kinds 12 to 15, 21 to 34, 39 and 41 to 47.
[[nodiscard]] bool isBodyOperationKind(FeatureKind kind) noexcept;

// The body operations stored as body instances: isBodyOperationKind without
// Delete Bodies (15) and Save Bodies (30).
[[nodiscard]] bool isBodyInstanceKind(FeatureKind kind) noexcept;

// The kinds an extrusion-family record holds: 4, 6, 10, 11, 16 to 20, 35 to
// 38 and 40.
[[nodiscard]] bool isExtrusionFamilyKind(FeatureKind kind) noexcept;

// The feature-record alternative that holds a kind (0 origin to 12 parts
// list); -1 for a number outside 1 to 52.
[[nodiscard]] int recordAlternativeOfKind(FeatureKind kind) noexcept;

}  // namespace morvi::document
