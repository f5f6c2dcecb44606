#pragma once

// Completes the root identities of a state's bodies and faces, carrying them
// over from the state it was derived from, and records once what each
// feature's user chose, with the roots that let a lost choice be found again.

namespace morvi::document {

class DocumentState;

// Never replaces a valid root or a filled authored field; raises nothing:
// a reference to an absent body or face records the identity as its own
// root. `previous` may be null.
void recordReferenceRoots(DocumentState& state, const DocumentState* previous);

}  // namespace morvi::document
