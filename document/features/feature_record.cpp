#include "document/features/feature_record.h"

namespace morvi::document {

FeatureRecord::FeatureRecord() = default;
FeatureRecord::FeatureRecord(const FeatureRecord&) = default;
FeatureRecord::FeatureRecord(FeatureRecord&&) noexcept = default;
FeatureRecord& FeatureRecord::operator=(const FeatureRecord&) = default;
FeatureRecord& FeatureRecord::operator=(FeatureRecord&&) noexcept = default;
FeatureRecord::~FeatureRecord() = default;

const FeatureHeader& FeatureRecord::header() const {
    return std::visit([](const auto& alternative) -> const FeatureHeader& { return alternative.header; }, value);
}

FeatureHeader& FeatureRecord::header() {
    return std::visit([](auto& alternative) -> FeatureHeader& { return alternative.header; }, value);
}

bool operator==(const FeatureRecord& a, const FeatureRecord& b) { return a.value == b.value; }

const BodyFeature* asBodyFeature(const FeatureRecord* record) noexcept {
    if (record == nullptr) return nullptr;
    switch (record->index()) {
        case 1:
            return record->as<ImportedBrepFeature>();
        case 3:
            return record->as<ExtrusionFeature>();
        case 5:
            return record->as<BodyBooleanFeature>();
        case 6:
            return record->as<EdgeFinishFeature>();
        case 7:
            return record->as<BodyInstanceFeature>();
        default:
            return nullptr;
    }
}

BodyFeature* asBodyFeature(FeatureRecord* record) noexcept {
    return const_cast<BodyFeature*>(asBodyFeature(static_cast<const FeatureRecord*>(record)));
}

bool hasUnfinishedResults(const FeatureRecord& record) {
    const FeatureHeader& header = record.header();
    return producesBodies(header.kind) && header.identityRevision <= 1;
}

}  // namespace morvi::document
