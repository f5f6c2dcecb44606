#pragma once

// The faces of a body in stored order: its shells in order, each shell's
// faces in order. References that do not resolve are left out.

#include <vector>

namespace morvi::topology {

class Brep;
struct Body;
struct Face;

[[nodiscard]] std::vector<const Face*> bodyFaces(const Brep& brep, const Body& body);

}  // namespace morvi::topology
