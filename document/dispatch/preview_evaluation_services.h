#pragma once

// The feature evaluations that preview and commit handlers run on a working
// state. Feature regeneration fills these slots; until a slot is filled a call
// through it throws std::logic_error naming the service. The slots are read
// from background workers, so they are swapped whole under a lock.

#include <functional>
#include <memory>

#include "document/state/document_state_fwd.h"

namespace morvi::document {

struct PreviewBodyBooleanCommand;

struct PreviewEvaluationServices {
    // Evaluates the previewed body Boolean into the working state.
    std::function<void(DocumentState& working, const PreviewBodyBooleanCommand&)> evaluateBodyBoolean;
    // Rebuilds the features after the edited one into `working` (the commit
    // state of a transaction), with `head` as the state before the edit.
    std::function<void(DocumentState& working, const DocumentState& head)> rebuildLaterFeatures;
};

void setPreviewEvaluationServices(PreviewEvaluationServices services);
[[nodiscard]] std::shared_ptr<const PreviewEvaluationServices> previewEvaluationServices();

}  // namespace morvi::document
