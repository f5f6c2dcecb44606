#pragma once

// For code that passes states and records along without looking inside.

namespace morvi::document {

class DocumentState;
class FeatureRecord;
class FeatureDependencyGraph;
struct BrepBodyRecord;

}  // namespace morvi::document
