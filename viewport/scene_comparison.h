#pragma once
// What a renderer may keep between two scenes: the packed triangle layer,
// the traced surfaces, the presentation theme.

namespace morvi::viewport {

struct RenderCurve;
struct RenderScene;
struct Vec3;

// Same document geometry, highlight tinting and section cache: the packed
// triangle layer still holds.
[[nodiscard]] bool sameTriangleLayer(const RenderScene& a, const RenderScene& b) noexcept;
// Everything that decides the traced surface colours and depths is equal,
// so only curves need compositing again. Curves, markers, entity highlights,
// hidden bodies, the reference length and the revision do not count.
[[nodiscard]] bool sameShadingInputs(const RenderScene& a, const RenderScene& b) noexcept;
// Curves that follow the second theme colour (drawing-view lines and the
// presentation kinds).
[[nodiscard]] bool isThemedPresentationCurve(const RenderCurve& curve) noexcept;
// The presentation surfaces and themed curves already carry these colours.
[[nodiscard]] bool themeColoursCurrent(const RenderScene& scene, const Vec3& firstThemeColour,
                                       const Vec3& secondThemeColour) noexcept;

}  // namespace morvi::viewport
