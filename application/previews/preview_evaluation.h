#pragma once

// The evaluations preview owners hand to their scheduler: each runs on a
// detached clone of the live document and returns the clone's identities
// with the command result, which adoption later compares.

#include <memory>

#include "application/previews/feature_preview_scheduler.h"
#include "document/dispatch/document_command.h"

namespace morvi::topology {
struct EvaluationProgress;
}

namespace morvi::application {

// Dispatches `command` on a clone taken now, with the evaluating thread's
// progress cell pointed at `progress` meanwhile.
[[nodiscard]] FeaturePreviewScheduler::Evaluation clonedCommandEvaluation(
    const document::Document& live, document::DocumentCommand command,
    std::shared_ptr<topology::EvaluationProgress> progress);

// Rebuilds the later features of the open transaction on a clone taken now.
// A null `progress` leaves the pool's own cell in place, so the rebuild's
// stages show in the task's snapshot.
[[nodiscard]] FeaturePreviewScheduler::Evaluation clonedCommitRebuild(
    const document::Document& live, std::shared_ptr<topology::EvaluationProgress> progress);

// Offers the evaluated clone to the live document; false when refused.
bool adoptPreviewResult(document::Document& live, FeaturePreviewResult& result);

}  // namespace morvi::application
