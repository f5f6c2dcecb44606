#include "viewport/scene_comparison.h"

#include "viewport/render_scene.h"

namespace morvi::viewport {

bool sameShadingInputs(const RenderScene& a, const RenderScene& b) noexcept {
    // Revision 0 marks a scene nobody published: it may differ from any other.
    return &a == &b || (a.revision != 0 && a.revision == b.revision);
}

}  // namespace morvi::viewport
