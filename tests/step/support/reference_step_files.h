#pragma once
// Exchange files written and read by the reference library (Open CASCADE),
// the independent reader and writer the STEP tests and benchmarks compare
// with. Nothing of the library shows in this header.

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvi::step::test {

// `bsplineCylinder` is the cylinder with every face converted to B-splines.
enum class ReferenceSolid { box, cylinder, torus, sphere, cone, bsplineCylinder };

// Writes `count` copies of the solid, side by side, as one AP214 file in the
// length unit named ("MM", "M" or "INCH"), with p-curves (surface-curve mode
// 1, the writer's default) or without (mode 0); returns the volume of one
// copy in cubic millimetres.
double writeReferenceSolids(ReferenceSolid solid, int count, const char* unit, const std::filesystem::path& path,
                            int surfaceCurveMode = 1);

// One prism over a regular polygon of `sides` sides (sides + 2 planar
// faces), written as an AP214 file in millimetres without p-curves; returns
// its volume in cubic millimetres.
double writeReferencePrism(int sides, const std::filesystem::path& path);

// Whether the reference reader transfers the file into a shape its checker
// finds valid.
bool referenceReadsValid(const std::filesystem::path& path);

// The surface area, in square millimetres, of one copy of the solid.
double referenceSolidArea(ReferenceSolid solid);

// The entities the reference reader counts in a file; -1 when it refuses it.
std::int64_t referenceEntityCount(const std::filesystem::path& path);

// The volume, in cubic millimetres, of what the reference reader transfers
// from a file; NaN when it transfers nothing.
double referenceVolume(const std::filesystem::path& path);

// What the reference reader makes of a file: whether it transfers a shape,
// whether its checker finds that shape valid, its volume and area (cubic and
// square millimetres), its face count and the largest deviation between an
// edge's 3-D curve and its p-curves.
struct ReferenceReading {
    bool transferred = false;
    bool valid = false;
    double volume = 0.0;
    double area = 0.0;
    int faces = 0;
    double maxSameParameterDeviation = 0.0;
};
ReferenceReading readReferenceShape(const std::filesystem::path& path);
// The name of the first PRODUCT the reference reader finds in a file; empty
// when it refuses the file or finds none.
std::string referenceProductName(const std::filesystem::path& path);

}  // namespace morvi::step::test
