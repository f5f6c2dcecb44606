// Re-verification of a state whose records a command did not change (a move
// of the feature-tree position, directly or replayed from history): when it
// truly equals its baseline only the invariants run again, otherwise it is
// reconciled in full.

#include "document/state/document_state.h"

namespace morvi::document {

bool DocumentState::recheckUnchanged() {
    bool unchanged = baseline && !deferralBoundary;
    if (unchanged) unchanged = diff(baseline.get(), true).empty();
    if (!unchanged) {
        reconcile({}, nullptr);
        return false;
    }
    refreshedFeatures.clear();
    deferredFeatures.clear();
    checkInvariants();
    baseline.reset();
    rememberBaseline();
    return true;
}

}  // namespace morvi::document
