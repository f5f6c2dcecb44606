#pragma once

// One feature of a document: a variant over the thirteen record alternatives,
// each beginning with the feature header. Code that only names features needs
// document/records/document_ids.h; code that only passes records along can
// declare `class FeatureRecord;`.

#include <cstddef>
#include <utility>
#include <variant>

#include "document/drawing/drawing_features.h"
#include "document/features/body_boolean_feature.h"
#include "document/features/body_feature.h"
#include "document/features/body_operation_features.h"
#include "document/features/edge_finish_feature.h"
#include "document/features/extrusion_feature.h"
#include "document/features/origin_feature.h"
#include "document/features/secondary_coordinate_feature.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

class FeatureRecord {
public:
    using Alternatives =
        std::variant<OriginFeature, ImportedBrepFeature, SketchFeature, ExtrusionFeature, SecondaryCoordinateFeature,
                     BodyBooleanFeature, EdgeFinishFeature, BodyInstanceFeature, DeleteBodiesFeature, SaveBodiesFeature,
                     DrawingSheetFeature, DrawingViewFeature, PartsListFeature>;

    FeatureRecord();
    FeatureRecord(const FeatureRecord&);
    FeatureRecord(FeatureRecord&&) noexcept;
    FeatureRecord& operator=(const FeatureRecord&);
    FeatureRecord& operator=(FeatureRecord&&) noexcept;
    ~FeatureRecord();

    template <class Alternative>
    requires(!std::is_same_v<std::remove_cvref_t<Alternative>, FeatureRecord>)
        FeatureRecord(Alternative&& alternative)  // NOLINT: a record is made from any of its alternatives
        : value(std::forward<Alternative>(alternative)) {}

    Alternatives value;

    [[nodiscard]] std::size_t index() const noexcept { return value.index(); }

    // Throw the standard bad-variant-access for a record that holds nothing.
    [[nodiscard]] const FeatureHeader& header() const;
    [[nodiscard]] FeatureHeader& header();
    [[nodiscard]] const FeatureId& id() const { return header().id; }
    [[nodiscard]] FeatureKind kind() const { return header().kind; }

    // The alternative, or null when the record holds another one.
    template <class Alternative>
    [[nodiscard]] const Alternative* as() const noexcept {
        return std::get_if<Alternative>(&value);
    }
    template <class Alternative>
    [[nodiscard]] Alternative* as() noexcept {
        return std::get_if<Alternative>(&value);
    }

    // The same alternative and an equal record under it; two records that hold
    // nothing are equal.
    friend bool operator==(const FeatureRecord&, const FeatureRecord&);
};

// The body-feature base of alternatives 1, 3, 5, 6 and 7; null for a null
// record and for every other alternative.
[[nodiscard]] const BodyFeature* asBodyFeature(const FeatureRecord* record) noexcept;
[[nodiscard]] BodyFeature* asBodyFeature(FeatureRecord* record) noexcept;

// The kind produces bodies and the record leaves its results unfinished
// (result finishing 0 or 1).
[[nodiscard]] bool hasUnfinishedResults(const FeatureRecord& record);

}  // namespace morvi::document
