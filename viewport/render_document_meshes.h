#pragma once
// Display meshes of the document's bodies, moved into display coordinates
// with a material: what a render scene is built from.

#include <vector>

#include "viewport/render_document_mesh.h"

namespace morvi::display {
struct DisplayMesh;
}
namespace morvi::geometry {
class DocumentDisplayCoordinateContext;
}

namespace morvi::viewport {

struct Material;

// One mesh per display mesh, in order. Throws std::invalid_argument
// "Geometry coordinates must be finite" for a coordinate that is or becomes
// non-finite, and the kernel's direction error for a vertex normal that
// maps to a zero vector; nothing partial is returned.
[[nodiscard]] std::vector<RenderDocumentMesh> renderDocumentMeshes(
    const std::vector<display::DisplayMesh>& meshes, const geometry::DocumentDisplayCoordinateContext& context,
    const Material& material);

}  // namespace morvi::viewport
