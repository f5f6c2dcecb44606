#include "document/persistence/document_presentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/special_values.h"

namespace morvi::document::persistence {
namespace {

using test::nan;

std::string failureOf(const DocumentPresentation& presentation) {
    try {
        presentation.validate();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "valid";
}

TEST(DocumentPresentationTest, RulesInOrder) {
    const struct Case {
        const char* name;
        std::function<void(DocumentPresentation&)> edit;
        const char* expected;
    } cases[] = {
        {"no camera, automatic lights", [](DocumentPresentation&) {}, "valid"},
        {"camera", [](DocumentPresentation& p) { p.camera = PresentationCamera{}; }, "valid"},
        {"field of view 179.9",
         [](DocumentPresentation& p) {
             p.camera = PresentationCamera{};
             p.camera->verticalFieldOfView = 179.9;
         },
         "valid"},
        {"field of view 180",
         [](DocumentPresentation& p) {
             p.camera = PresentationCamera{};
             p.camera->verticalFieldOfView = 180;
         },
         "presentation_camera_invalid"},
        {"short up vector",
         [](DocumentPresentation& p) {
             p.camera = PresentationCamera{};
             p.camera->up = {0, 1e-10, 0};
         },
         "presentation_camera_invalid"},
        {"zero distance",
         [](DocumentPresentation& p) {
             p.camera = PresentationCamera{};
             p.camera->distance = 0;
         },
         "presentation_camera_invalid"},
        {"sixteen lights",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(16);
         },
         "valid"},
        {"seventeen lights even automatic", [](DocumentPresentation& p) { p.spotlights.resize(17); },
         "presentation_lights_limit"},
        {"automatic with lights", [](DocumentPresentation& p) { p.spotlights.resize(1); },
         "presentation_lights_automatic"},
        {"cones both 1",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(1);
             p.spotlights[0].innerConeCosine = p.spotlights[0].outerConeCosine = 1;
         },
         "valid"},
        {"inner below outer",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(1);
             p.spotlights[0].innerConeCosine = 0.5;
             p.spotlights[0].outerConeCosine = 0.6;
         },
         "presentation_light_invalid"},
        {"negative colour",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(2);
             p.spotlights[1].colour[2] = -0.1;
         },
         "presentation_light_invalid"},
        {"NaN position",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(1);
             p.spotlights[0].position[0] = nan;
         },
         "presentation_light_invalid"},
        {"zero fixture",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(1);
             p.spotlights[0].fixtureSize = 0;
         },
         "presentation_light_invalid"},
        {"ambient 0", [](DocumentPresentation& p) { p.ambient = 0.0; }, "valid"},
        {"ambient 1", [](DocumentPresentation& p) { p.ambient = 1.0; }, "valid"},
        {"ambient above 1", [](DocumentPresentation& p) { p.ambient = 1.0000001; }, "presentation_ambient_invalid"},
        {"light before ambient",
         [](DocumentPresentation& p) {
             p.automaticLights = false;
             p.spotlights.resize(1);
             p.spotlights[0].intensity = -1;
             p.ambient = 2;
         },
         "presentation_light_invalid"},
    };
    for (const Case& c : cases) {
        DocumentPresentation presentation;
        c.edit(presentation);
        EXPECT_EQ(failureOf(presentation), c.expected) << c.name;
    }
}

TEST(DocumentPresentationTest, UsableDirections) {
    EXPECT_TRUE(isUsableDirection(0, 0, 1e-9 * 1.01));
    EXPECT_FALSE(isUsableDirection(0, 0, 1e-9));
    EXPECT_FALSE(isUsableDirection(nan, 1, 0));
    EXPECT_FALSE(isUsableDirection(std::numeric_limits<double>::infinity(), 0, 0));
    EXPECT_TRUE(isUsableDirection(1e300, 1e300, 1e300));  // hypot does not overflow
}

}  // namespace
}  // namespace morvi::document::persistence
