#pragma once
// Whether two scenes trace to the same surfaces, so that a renderer may reuse
// the traced colours and depths and only composite curves again.
//
// Stand-in: only the same scene, or copies sharing one published revision,
// count as the same; the full field-by-field comparison replaces it under the
// same name. It never answers true for scenes that may trace differently.

namespace morvi::viewport {

struct RenderScene;

[[nodiscard]] bool sameShadingInputs(const RenderScene& a, const RenderScene& b) noexcept;

}  // namespace morvi::viewport
