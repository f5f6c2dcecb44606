#pragma once

#include <gtest/gtest.h>

#include <string>

#include "topology/blends/blend_failure.h"

namespace morvi::topology::testing {

// The call throws BlendFailure with exactly this code and sentence.
template <class Call>
::testing::AssertionResult raisesBlendFailure(Call&& call, const std::string& code, const std::string& message) {
    try {
        call();
    } catch (const edge_blend_detail::BlendFailure& failure) {
        if (failure.code == code && failure.message == message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << failure.code << " / " << failure.message;
    } catch (const std::exception& other) {
        return ::testing::AssertionFailure() << "raised another error: " << other.what();
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

}  // namespace morvi::topology::testing
