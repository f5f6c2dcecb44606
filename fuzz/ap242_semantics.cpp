// Resolves the meaning of arbitrary parsed files and reads every curve and
// surface of an accepted one: nothing may crash, a model comes exactly with
// no error, and the readers either build, report, or throw the geometry
// errors their callers catch.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "geometry/primitives/point3.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"

namespace {

morvi::topology::BrepLimits fuzzBrepLimits() {
    morvi::topology::BrepLimits limits{};
    limits.maxCurves = limits.maxSurfaces = limits.maxVertices = limits.maxEdges = 10000;
    limits.maxEdgeUses = limits.maxPCurves = limits.maxLoops = limits.maxFaceBounds = limits.maxFaces = 10000;
    limits.maxShells = limits.maxBodies = 100;
    limits.maxReferences = limits.maxKnots = limits.maxControlPoints = limits.maxWeights = 100000;
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi;
    step::Part21Limits limits = step::part21ExchangeLimits;
    limits.maxNestingDepth = 32;
    limits.maxValues = 100000;
    const step::Part21ParseResult parsed = step::parsePart21(reinterpret_cast<const char*>(data), size, limits);
    if (!parsed.graph) return 0;
    application::Ap242SemanticResolution resolution = application::resolveAp242Semantics(*parsed.graph, {});
    bool refused = false;
    for (const application::Ap242Diagnostic& d : resolution.diagnostics) refused = refused || d.severity == 1;
    if (resolution.model.has_value() == refused) __builtin_trap();
    if (!resolution.model) return 0;
    try {
        application::Ap242BrepBuilder context(*parsed.graph, std::move(*resolution.model), 1,
                                              topology::BrepValidationPolicy{}, fuzzBrepLimits(), {});
        const geometry::Point3 start(1.0, 0.0, 0.0);
        const geometry::Point3 end(0.0, 1.0, 0.0);
        for (const step::Part21DataSection& section : parsed.graph->dataSections) {
            for (const step::Part21Instance& instance : section.instances) {
                try {
                    (void)context.readBSplineCurve(instance);
                    (void)context.readConicOrTrimmedCurve(instance, start, end, true);
                    (void)context.readConicOrTrimmedCurve(instance, end, start, false);
                    (void)context.readBSplineSurface(instance);
                    (void)context.readRevolutionSurface(instance);
                } catch (const std::invalid_argument&) {}
            }
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {}
    return 0;
}
