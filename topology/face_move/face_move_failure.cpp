#include "topology/face_move/face_move_failure.h"

namespace morvi::topology::face_move {

Failure::~Failure() = default;

void raiseFailure(const std::string& code, const std::string& message) { throw Failure(code, message); }

}  // namespace morvi::topology::face_move
