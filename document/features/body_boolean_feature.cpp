#include "document/features/body_boolean_feature.h"

#include <algorithm>
#include <stdexcept>

namespace morvi::document {

bool operator==(const BodyBooleanFeature&, const BodyBooleanFeature&) = default;

std::vector<BodyId> BodyBooleanParameters::sortedInputs() const {
    if (operation > 2) throw std::invalid_argument("boolean_operation_invalid");
    if (!base.isValid() || tools.empty() || tools.size() > 31)
        throw std::invalid_argument("boolean_inputs_required: select a base and between one and 31 tool bodies");
    std::vector<BodyId> inputs = tools;
    inputs.push_back(base);
    std::sort(inputs.begin(), inputs.end());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].isValid() || (i > 0 && inputs[i] == inputs[i - 1]))
            throw std::invalid_argument("boolean_inputs_invalid: each selected body must be distinct");
    }
    if (operation == 1) {
        const auto at = std::find(inputs.begin(), inputs.end(), base);
        std::rotate(inputs.begin(), at, at + 1);
    }
    return inputs;
}

BodyBooleanParameters canonicalBooleanParameters(BodyBooleanParameters parameters) {
    std::vector<BodyId> inputs = parameters.sortedInputs();
    parameters.base = inputs.front();
    parameters.tools.assign(inputs.begin() + 1, inputs.end());
    return parameters;
}

}  // namespace morvi::document
