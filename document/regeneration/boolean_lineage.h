#pragma once

// Building a body's Boolean lineage from the kernel's construction records,
// carrying document identities over from the previous result where an output
// was built from the same sources, and proving stored lineage against a fresh
// evaluation.

#include <span>

#include "document/bodies/boolean_lineage.h"
#include "document/records/document_ids.h"

namespace morvi::topology {
struct EntitySource;
struct SolidUnionResult;
}  // namespace morvi::topology

namespace morvi::document {

class DocumentState;
struct BrepBodyRecord;
struct SeamEntities;

// Throws "Boolean has no complete construction evidence", "Boolean
// construction operand is missing", "Boolean construction has no document
// topology mapping" and the validation's texts. `seams` are those of the
// receiving body's producer and the result's B-rep: they get no outputs.
[[nodiscard]] BooleanLineage buildBooleanLineage(const DocumentState& state, const BrepBodyRecord& receiving,
                                                 const topology::SolidUnionResult& result,
                                                 std::span<const topology::EntitySource> operandInventory,
                                                 const SeamEntities& seams);

// Gives every output whose construction key is unique on both sides the
// previous identity; faces take the previous roots. Acts only on the same
// body of the same producer. With `completeKeys` every output is keyed by all
// its sources, otherwise only retained single document sources are.
void inheritIdentities(BrepBodyRecord& receiving, BooleanLineage& fresh, const BrepBodyRecord& previous,
                       const BooleanLineage& previousLineage, bool completeKeys);
// The same with complete keys, abandoned as a whole when one renamed
// identity would clash with an entity that keeps its fresh identity.
void inheritIdentitiesAllOrNothing(BrepBodyRecord& receiving, BooleanLineage& fresh, const BrepBodyRecord& previous,
                                   const BooleanLineage& previousLineage);

// Builds and stores the body's lineage, carrying identities over from the
// previous record; a result without operands (a new body) has none.
void recordConstructionEvidence(DocumentState& state, BrepBodyRecord& body, const topology::SolidUnionResult& result,
                                const BrepBodyRecord* previous, bool allOrNothing, bool completeKeys,
                                const SeamEntities& seams);

// For a recording feature re-evaluated without stored bodies: gives every
// body of the feature that lacks a lineage the one the result makes, then
// checks them all.
void completeBooleanLineage(DocumentState& state, const FeatureId& feature, const topology::SolidUnionResult& result);

// Throws "Stored Boolean lineage differs from authoritative construction" or
// "New-body feature has Boolean lineage".
void checkBooleanLineage(const DocumentState& state, const FeatureId& feature,
                         const topology::SolidUnionResult& result);

}  // namespace morvi::document
