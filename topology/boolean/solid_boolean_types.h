#pragma once

// The request side of a solid Boolean: which operation, the limits that bound
// its engines, and how a successful result is finished at which geometry
// revision.

#include <array>
#include <cstdint>

namespace morvi::topology {

// For `subtract` the first operand is the base and the others are tools.
// Values above 2 can arrive from stored data and are refused by the evaluation.
enum class SolidBooleanOperation : std::uint32_t { unite = 0, subtract = 1, intersect = 2 };

// The word a reproduction file uses for an operation: any value above 1 reads
// as "intersect".
[[nodiscard]] const char* solidBooleanOperationWord(SolidBooleanOperation operation) noexcept;

struct SolidUnionLimits {
    // Operands of one Boolean; callers with more pass max(count, 32).
    std::uint64_t maxOperands = 32;
    // Faces an engine takes on (all planar faces of the polyhedral engine).
    std::uint64_t maxFaces = 256;
    // Distinct planes of one plane list of the polyhedral engine.
    std::uint64_t maxPlanes = 256;
    // Arrangement cells of one plane, and retained boundary cells.
    std::uint64_t maxCells = 20000;
    // Work units of one engine run (and, from revision 19, of all attempts).
    std::uint64_t maxWork = 4000000;

    friend bool operator==(const SolidUnionLimits&, const SolidUnionLimits&) = default;
};

// How a settled result is finished, and the geometry revision the Boolean
// runs at. The defaults are those of a stored request without finishing
// choices of its own.
struct SolidUnionCanonicalization {
    bool mergeCoplanarFaces = true;
    bool mergeCollinearEdges = true;
    bool mergeCylindricalFaces = false;
    std::array<bool, 4> cylindricalOptions{true, true, true, true};
    // When false the evaluation runs at revision 0 and every revision-gated
    // step of the entry and the attempt driver is off.
    bool revisionInForce = true;
    std::uint32_t revision = 1;

    // The eight flag bytes in their stored order.
    [[nodiscard]] std::array<std::uint8_t, 8> flagBytes() const noexcept;

    friend bool operator==(const SolidUnionCanonicalization&, const SolidUnionCanonicalization&) = default;
};

// Every finishing pass on, at the revision new features are evaluated with.
[[nodiscard]] SolidUnionCanonicalization newestSolidUnionCanonicalization() noexcept;

}  // namespace morvi::topology
