#pragma once

// What a feature's last evaluation left behind: its status, outputs and
// diagnostics, and the faces and bodies it used, which the state difference
// follows when their producers change. Regeneration fills it; the document
// state model keeps, compares and reads it.

#include <cstdint>
#include <string>
#include <vector>

#include "document/bodies/face_key.h"
#include "document/records/document_ids.h"

namespace morvi::document {

struct FeatureEvaluationRecord {
    std::uint8_t firstStatus = 0;
    std::uint8_t secondStatus = 0;  // 6 success
    // 1: a sketch was evaluated on the planar face `markerFace` rather than
    // on its own support.
    std::uint8_t marker = 0;
    FaceId markerFace;
    FaceKey faceKey;
    std::vector<FaceKey> faceKeys;
    std::vector<std::vector<FaceKey>> groupedFaceKeys;
    std::vector<BodyId> bodyKeys;
    std::vector<BodyId> outputs;
    std::vector<std::string> diagnostics;
    bool current = true;

    friend bool operator==(const FeatureEvaluationRecord&, const FeatureEvaluationRecord&) = default;
};

}  // namespace morvi::document
