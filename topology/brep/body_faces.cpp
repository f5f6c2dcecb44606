#include "topology/brep/body_faces.h"

#include "topology/brep/brep.h"

namespace morvi::topology {

std::vector<const Face*> bodyFaces(const Brep& brep, const Body& body) {
    std::vector<const Face*> faces;
    for (const ShellId& shellId : body.shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            if (const Face* face = brep.findFace(faceId)) faces.push_back(face);
        }
    }
    return faces;
}

}  // namespace morvi::topology
