// The last step of the freeform engine: the arranged regions the operation
// keeps become the validated result B-rep. Before anything is built, the
// selection is checked for the outcomes that are no solid at all: nothing
// kept, a subtraction that removes nothing, a union whose parts only touch.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/arrangement/face_region_selection.h"
#include "topology/arrangement/retained_region_assembly.h"
#include "topology/boolean/freeform/assembly/assembly_steps.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/classification/solid_classification.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr std::uint64_t classificationWorkCap = 200000;

SolidUnionResult notASolid(const char* code, std::string message, bool definitive) {
    SolidUnionResult result = failedSolidUnion(code, std::move(message));
    result.definitive = definitive;
    result.provenanceResolved = definitive;
    return result;
}

const char* readyCode(SolidBooleanOperation operation) {
    switch (operation) {
        case SolidBooleanOperation::unite:
            return "union_ready";
        case SolidBooleanOperation::subtract:
            return "subtraction_ready";
        case SolidBooleanOperation::intersect:
            break;
    }
    return "intersection_ready";
}

std::string sharedEdgeMessage(std::size_t uses) {
    return "An edge has " + std::to_string(uses) + (uses == 1 ? " face use" : " face uses") +
           " where a closed solid needs exactly two";
}

}  // namespace

SolidUnionResult Engine::assemble() {
    const Arrangement arrangement = arrange();

    std::vector<NativeBooleanFaceRegion> open;
    for (const ArrangedRegion& r : arrangement.regions) {
        if (entryContactFaces.count(r.face) != 0 || arrangement.contactDecisions.count(r.region) != 0) continue;
        const FaceData& face = faces.at(r.face);
        open.push_back({r.region, face.operand, arrangement.brep, r.faceId, r.witness, face.parameterTolerance});
    }
    SolidClassificationLimits classification;
    classification.maxFaces = std::max<std::uint64_t>(open.size(), limits.maxFaces);
    classification.rayWorkBudget = std::min(remainingWork(), classificationWorkCap);
    classification.trimWorkBudget = classification.rayWorkBudget;

    BooleanFaceSelection selection = selectRegionsConcurrently(open, classification);
    enterProgressStage(5, 0);
    if (!selection.ready()) throw Failure(selection.code, selection.message);
    std::vector<SelectedFaceRegion> entries = std::move(selection.regions);
    for (const ArrangedRegion& r : arrangement.regions) {
        const auto decided = arrangement.contactDecisions.find(r.region);
        if (entryContactFaces.count(r.face) != 0 || (decided != arrangement.contactDecisions.end() && decided->second))
            entries.push_back({r.region, false});
    }

    // Operands that are not empty never unite into nothing: an empty union
    // is a fault of this engine, not an answer to give the caller.
    if (entries.empty()) {
        if (operation == SolidBooleanOperation::unite)
            throw Failure("union_empty", "The freeform union kept no face of its operands");
        return notASolid("boolean_empty", "Native Boolean result is empty", true);
    }
    const IdentityWords base = operands.front().identity;
    const auto regionOperand = [&](std::uint64_t key) -> const IdentityWords& {
        return faces.at(arrangement.regions.at(key - 1).face).operand;
    };
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionNoMaterialRemovedRefused) &&
        operation == SolidBooleanOperation::subtract &&
        (!planarContacts.empty() || !roundContacts.empty() || !entryContactFaces.empty()) &&
        std::all_of(entries.begin(), entries.end(),
                    [&](const SelectedFaceRegion& entry) { return regionOperand(entry.key) == base; })) {
        const bool touching = !planarContacts.empty() || !entryContactFaces.empty();
        return notASolid("boolean_no_material_removed",
                         touching ? "The tool only touches a face of the base and removes no material; reverse it to "
                                    "cut into the body"
                                  : "The tool fits a hole that is already there and removes no material",
                         false);
    }

    std::vector<RetainedFaceRegion> retained;
    std::map<std::uint64_t, std::size_t> regionFaces;
    for (const SelectedFaceRegion& entry : entries) {
        const ArrangedRegion& r = arrangement.regions.at(entry.key - 1);
        RetainedFaceRegion region{entry.key, 0, r.surface, r.sameSense != entry.reversed, 0, r.boundaries};
        if (!region.sense)
            for (FaceArrangementLoop& boundary : region.bounds) reverseArrangedLoop(boundary);
        regionFaces.emplace(entry.key, r.face);
        retained.push_back(std::move(region));
    }
    const auto operandOf = [&](std::size_t i) -> const IdentityWords& {
        return faces.at(regionFaces.at(retained[i].key)).operand;
    };

    RetainedRegionForest forest(retained.size());
    const std::map<EdgeId, std::vector<std::size_t>> edgeUses = retainedEdgeUses(retained);

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionEdgeOnlyUnionRefused) &&
        operation == SolidBooleanOperation::unite) {
        bool paired = false;
        bool bad = false;
        for (const auto& [edge, uses] : edgeUses) {
            if (uses.size() == 4) {
                const auto fromBase =
                    std::count_if(uses.begin(), uses.end(), [&](std::size_t i) { return operandOf(i) == base; });
                (fromBase == 2 ? paired : bad) = true;
            } else if (uses.size() != 2) {
                bad = true;
            }
        }
        if (paired && !bad) {
            // Parts that meet only along such edges, joined within each
            // operand alone: when every part still comes from one operand,
            // no material of two operands is connected.
            RetainedRegionForest parts = forest;
            for (const auto& [edge, uses] : edgeUses)
                for (std::size_t j = 0; j < uses.size(); ++j)
                    for (std::size_t k = j + 1; k < uses.size(); ++k)
                        if (uses.size() == 2 || operandOf(uses[j]) == operandOf(uses[k])) parts.join(uses[j], uses[k]);
            std::map<std::size_t, IdentityWords> partOperand;
            bool mixed = false;
            for (std::size_t i = 0; i < retained.size() && !mixed; ++i) {
                const auto [entry, inserted] = partOperand.emplace(parts.root(i), operandOf(i));
                mixed = !inserted && !(entry->second == operandOf(i));
            }
            if (!mixed)
                return notASolid("boolean_disconnected_result",
                                 "the parts touch only along an edge and do not make one connected solid", false);
        }
    }

    for (const auto& [edge, uses] : edgeUses) {
        if (uses.size() != 2) throw Failure("union_shared_edge", sharedEdgeMessage(uses.size()));
        forest.join(uses[0], uses[1]);
    }
    const std::vector<RetainedComponent> components = groupRetainedComponents(forest, retained);
    if (components.size() > 1) nestRetainedShells(*this, arrangement, retained, components, classification);

    const std::shared_ptr<const Brep> geometry = makeBrep(std::move(storage));
    storage = BrepStorage{};
    const TrimAssemblyResult assembly = assembleRetainedFaceRegions(
        *geometry, retained, policy, TrimAssemblyLimits{itemLimit, 4 * itemLimit, 1000000}, stopCallback(), false);
    if (!assembly.brep) {
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionEdgeOnlyUnionRefused) &&
            operation == SolidBooleanOperation::unite && assembly.code == "trim_non_manifold_vertex" &&
            components.size() > 1) {
            // Each component made of one operand's faces, and more than one
            // operand among them: the operands only touch.
            bool single = true;
            std::set<IdentityWords> firstOperands;
            for (const RetainedComponent& component : components) {
                const IdentityWords& first = operandOf(component.regions.front());
                firstOperands.insert(first);
                single = std::all_of(component.regions.begin(), component.regions.end(),
                                     [&](std::size_t i) { return operandOf(i) == first; });
                if (!single) break;
            }
            if (single && firstOperands.size() > 1)
                return notASolid("boolean_disconnected_result",
                                 "the parts touch only at points or along lines and do not make one connected solid",
                                 false);
        }
        if (assembly.report.diagnostics.empty()) throw Failure(assembly.code, assembly.message);
        const BrepDiagnostic& first = assembly.report.diagnostics.front();
        throw Failure(assembly.code, first.detail + " (entity " + std::to_string(first.primary.id.second) +
                                         ", related " + std::to_string(first.secondary.id.second) + ")");
    }

    SolidUnionResult result;
    result.brep = assembly.brep;
    result.code = readyCode(operation);
    result.message = "Validated native crossing Boolean";
    recordAssembledProvenance(*this, regionFaces, assembly, result);
    return result;
}

}  // namespace morvi::topology::freeform_detail
