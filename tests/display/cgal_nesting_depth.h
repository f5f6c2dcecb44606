#pragma once
// The nesting depth of every face of a CGAL constrained triangulation, as
// the face's info: 0 outside, one more for each constraint crossed from the
// infinite face. Odd depths are inside the loops. Used by the tests and the
// benchmarks that compare the constrained triangulation with CGAL's.

#include <vector>

namespace morvi::display::testing {

template <class Cdt>
void markCgalNestingDepth(Cdt& cdt) {
    using FaceHandle = typename Cdt::Face_handle;
    for (auto face = cdt.all_faces_begin(); face != cdt.all_faces_end(); ++face) face->info() = -1;
    std::vector<FaceHandle> frontier{cdt.infinite_face()};
    cdt.infinite_face()->info() = 0;
    std::vector<FaceHandle> next;
    for (int depth = 0; !frontier.empty(); ++depth) {
        next.clear();
        while (!frontier.empty()) {
            const FaceHandle face = frontier.back();
            frontier.pop_back();
            for (int i = 0; i < 3; ++i) {
                const FaceHandle neighbour = face->neighbor(i);
                if (neighbour->info() != -1) continue;
                if (cdt.is_constrained({face, i})) {
                    next.push_back(neighbour);
                } else {
                    neighbour->info() = depth;
                    frontier.push_back(neighbour);
                }
            }
        }
        for (const FaceHandle& face : next) {
            if (face->info() != -1) continue;
            face->info() = depth + 1;
            frontier.push_back(face);
        }
    }
}

}  // namespace morvi::display::testing
