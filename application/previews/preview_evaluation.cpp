#include "application/previews/preview_evaluation.h"

#include <optional>
#include <stop_token>
#include <utility>

#include "application/background/background_task_context.h"
#include "document/dispatch/document.h"
#include "geometry/kernel/evaluation_progress.h"

namespace morvi::application {
namespace {

FeaturePreviewResult resultOfClone(const document::DocumentClone& clone, document::DocumentCommandResult result) {
    FeaturePreviewResult evaluated;
    evaluated.document = clone.document;
    evaluated.headRevision = clone.headRevision;
    evaluated.transactionId = clone.transaction;
    evaluated.transactionRevision = clone.workingRevision;
    evaluated.entityCounter = clone.identifierCounter;
    evaluated.executionCounter = clone.executionCounter;
    evaluated.result = std::move(result);
    return evaluated;
}

}  // namespace

FeaturePreviewScheduler::Evaluation clonedCommandEvaluation(const document::Document& live,
                                                            document::DocumentCommand command,
                                                            std::shared_ptr<topology::EvaluationProgress> progress) {
    return [clone = live.clone(), command = std::move(command), progress = std::move(progress)](std::stop_token) {
        ProgressCellScope cell(progress.get());
        return resultOfClone(clone, clone.document->dispatch(command));
    };
}

FeaturePreviewScheduler::Evaluation clonedCommitRebuild(const document::Document& live,
                                                        std::shared_ptr<topology::EvaluationProgress> progress) {
    return [clone = live.clone(), progress = std::move(progress)](std::stop_token) {
        std::optional<ProgressCellScope> cell;
        if (progress) cell.emplace(progress.get());
        return resultOfClone(clone, clone.document->finishPreviewTransaction());
    };
}

bool adoptPreviewResult(document::Document& live, FeaturePreviewResult& result) {
    document::DocumentClone clone{std::move(result.document), result.headRevision, result.transactionId,
                                  result.transactionRevision, result.entityCounter, result.executionCounter};
    const bool adopted = live.adoptBackgroundRebuild(clone);
    result.document = std::move(clone.document);
    return adopted;
}

}  // namespace morvi::application
