// The same sketches solved by the SolveSpace constraint solver library, when
// it is installed: points shared by the lines and arcs that meet there,
// horizontal and vertical constraints, distances, diameters, equal lengths,
// arc-line and arc-arc tangency and points held where they were drawn.

#ifdef MORVI_BENCH_HAVE_SLVS

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>  // the library's header uses memset without including it
#include <slvs.h>
#include <string>
#include <vector>

#include "bench/sketch/sketch_workloads.h"

namespace {

using morvi::bench::Corner;

constexpr Slvs_hGroup fixedGroup = 1;
constexpr Slvs_hGroup sketchGroup = 2;

class SlvsSketch {
public:
    SlvsSketch() {
        const Slvs_hParam o = param(0, fixedGroup);
        param(0, fixedGroup);
        param(0, fixedGroup);
        const Slvs_hEntity origin = add(Slvs_MakePoint3d(nextEntity_, fixedGroup, o, o + 1, o + 2));
        double qw, qx, qy, qz;
        Slvs_MakeQuaternion(1, 0, 0, 0, 1, 0, &qw, &qx, &qy, &qz);
        const Slvs_hParam q = param(qw, fixedGroup);
        param(qx, fixedGroup);
        param(qy, fixedGroup);
        param(qz, fixedGroup);
        normal_ = add(Slvs_MakeNormal3d(nextEntity_, fixedGroup, q, q + 1, q + 2, q + 3));
        plane_ = add(Slvs_MakeWorkplane(nextEntity_, fixedGroup, origin, normal_));
    }

    Slvs_hEntity point(Corner c) {
        const Slvs_hParam u = param(c.u, sketchGroup);
        param(c.v, sketchGroup);
        return add(Slvs_MakePoint2d(nextEntity_, sketchGroup, plane_, u, u + 1));
    }
    Slvs_hEntity line(Slvs_hEntity a, Slvs_hEntity b) {
        return add(Slvs_MakeLineSegment(nextEntity_, sketchGroup, plane_, a, b));
    }
    // The arc from `from` to `to` about the centre. The library's arcs run
    // counter-clockwise, so one that turns right (`left` false) is made from
    // its last point to its first.
    Slvs_hEntity arc(Slvs_hEntity centre, Slvs_hEntity from, Slvs_hEntity to, bool left) {
        return add(Slvs_MakeArcOfCircle(nextEntity_, sketchGroup, plane_, normal_, centre, left ? from : to,
                                        left ? to : from));
    }
    // `other` and `other2`: the end flags of a tangency, one per entity.
    void constrain(int type, double value, Slvs_hEntity a, Slvs_hEntity b, Slvs_hEntity entityA, Slvs_hEntity entityB,
                   int other = 0, int other2 = 0) {
        Slvs_Constraint c = Slvs_MakeConstraint(static_cast<Slvs_hConstraint>(constraints_.size() + 1), sketchGroup,
                                                type, plane_, value, a, b, entityA, entityB);
        c.other = other;
        c.other2 = other2;
        constraints_.push_back(c);
    }
    // The two parameters of a point made by `point`.
    std::pair<Slvs_hParam, Slvs_hParam> paramsOf(Slvs_hEntity point) const {
        const Slvs_Entity& e = entities_[point - 1];
        return {e.param[0], e.param[1]};
    }

    // Solves a copy of the parameters; false unless the library reports success.
    bool solve(std::vector<Slvs_Param>& params, const Slvs_hParam* dragged = nullptr) {
        Slvs_System system{};
        system.param = params.data();
        system.params = static_cast<int>(params.size());
        system.entity = entities_.data();
        system.entities = static_cast<int>(entities_.size());
        system.constraint = constraints_.data();
        system.constraints = static_cast<int>(constraints_.size());
        if (dragged != nullptr) {
            system.dragged[0] = dragged[0];
            system.dragged[1] = dragged[1];
        }
        std::vector<Slvs_hConstraint> failed(constraints_.size() + 1);
        system.failed = failed.data();
        system.faileds = static_cast<int>(failed.size());
        Slvs_Solve(&system, sketchGroup);
        return system.result == SLVS_RESULT_OKAY;
    }

    std::vector<Slvs_Param> params;

private:
    Slvs_hParam param(double value, Slvs_hGroup group) {
        const auto h = static_cast<Slvs_hParam>(params.size() + 1);
        params.push_back(Slvs_MakeParam(h, group, value));
        return h;
    }
    Slvs_hEntity add(Slvs_Entity entity) {
        entities_.push_back(entity);
        return nextEntity_++;
    }

    Slvs_hEntity nextEntity_ = 1;
    Slvs_hEntity normal_ = 0;
    Slvs_hEntity plane_ = 0;
    std::vector<Slvs_Entity> entities_;
    std::vector<Slvs_Constraint> constraints_;
};

struct LinesRectangle {
    Slvs_hEntity corners[4];
};

SlvsSketch rectanglesOfLines(std::size_t count, std::vector<LinesRectangle>* made = nullptr) {
    SlvsSketch s;
    for (std::size_t i = 0; i < count; ++i) {
        const morvi::bench::RectangleDraft draft = morvi::bench::rectangleDraft(i);
        LinesRectangle r;
        for (int k = 0; k < 4; ++k) r.corners[k] = s.point(draft.corners[k]);
        Slvs_hEntity sides[4];
        for (int k = 0; k < 4; ++k) sides[k] = s.line(r.corners[k], r.corners[(k + 1) % 4]);
        s.constrain(SLVS_C_HORIZONTAL, 0, 0, 0, sides[0], 0);
        s.constrain(SLVS_C_VERTICAL, 0, 0, 0, sides[1], 0);
        s.constrain(SLVS_C_HORIZONTAL, 0, 0, 0, sides[2], 0);
        s.constrain(SLVS_C_VERTICAL, 0, 0, 0, sides[3], 0);
        s.constrain(SLVS_C_WHERE_DRAGGED, 0, r.corners[0], 0, 0, 0);
        s.constrain(SLVS_C_PT_PT_DISTANCE, draft.width, r.corners[0], r.corners[1], 0, 0);
        s.constrain(SLVS_C_PT_PT_DISTANCE, draft.height, r.corners[1], r.corners[2], 0, 0);
        if (made != nullptr) made->push_back(r);
    }
    return s;
}

SlvsSketch rectanglesOfCorners(std::size_t count) {
    SlvsSketch s;
    for (std::size_t i = 0; i < count; ++i) {
        const morvi::bench::RectangleDraft draft = morvi::bench::rectangleDraft(i);
        Slvs_hEntity c[4];
        for (int k = 0; k < 4; ++k) c[k] = s.point(draft.corners[k]);
        s.constrain(SLVS_C_HORIZONTAL, 0, c[0], c[1], 0, 0);
        s.constrain(SLVS_C_VERTICAL, 0, c[1], c[2], 0, 0);
        s.constrain(SLVS_C_HORIZONTAL, 0, c[2], c[3], 0, 0);
        s.constrain(SLVS_C_VERTICAL, 0, c[3], c[0], 0, 0);
        s.constrain(SLVS_C_PT_PT_DISTANCE, draft.width, c[0], c[1], 0, 0);
        s.constrain(SLVS_C_PT_PT_DISTANCE, draft.height, c[1], c[2], 0, 0);
    }
    return s;
}

SlvsSketch tangentChain(std::size_t pieces) {
    SlvsSketch s;
    const std::vector<morvi::bench::ChainPiece> chain = morvi::bench::chainDraft(pieces);
    Slvs_hEntity at = s.point(chain.front().lineStart);
    Slvs_hEntity previousArc = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const morvi::bench::ChainPiece& piece = chain[i];
        const Slvs_hEntity lineEnd = s.point(piece.lineEnd);
        const Slvs_hEntity line = s.line(at, lineEnd);
        const Slvs_hEntity centre = s.point(piece.centre);
        const Slvs_hEntity arcEnd = s.point(piece.arcEnd);
        const bool left = piece.sweep > 0;
        const Slvs_hEntity arc = s.arc(centre, lineEnd, arcEnd, left);
        if (i == 0) {
            s.constrain(SLVS_C_WHERE_DRAGGED, 0, at, 0, 0, 0);
            s.constrain(SLVS_C_HORIZONTAL, 0, 0, 0, line, 0);
        } else {
            // The previous arc ends where this line starts.
            s.constrain(SLVS_C_ARC_LINE_TANGENT, 0, 0, 0, previousArc, line, chain[i - 1].sweep > 0 ? 1 : 0);
        }
        s.constrain(SLVS_C_ARC_LINE_TANGENT, 0, 0, 0, arc, line, left ? 0 : 1);
        s.constrain(SLVS_C_PT_PT_DISTANCE, piece.length, at, lineEnd, 0, 0);
        s.constrain(SLVS_C_DIAMETER, 2 * piece.newRadius, 0, 0, arc, 0);
        at = arcEnd;
        previousArc = arc;
    }
    return s;
}

// Consecutive arcs share the point where they meet.
SlvsSketch arcChain(std::size_t arcs) {
    SlvsSketch s;
    const std::vector<morvi::bench::ArcPiece> chain = morvi::bench::arcChainDraft(arcs);
    Slvs_hEntity at = s.point(chain.front().start);
    Slvs_hEntity previousArc = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const morvi::bench::ArcPiece& piece = chain[i];
        const Slvs_hEntity centre = s.point(piece.centre);
        const Slvs_hEntity end = s.point(piece.end);
        const bool left = piece.sweep > 0;
        const Slvs_hEntity arc = s.arc(centre, at, end, left);
        if (i == 0) {
            s.constrain(SLVS_C_WHERE_DRAGGED, 0, centre, 0, 0, 0);
            s.constrain(SLVS_C_HORIZONTAL, 0, centre, at, 0, 0);
        } else {
            // The flags pick the library's end of each arc where they meet:
            // the previous arc's last point, this arc's first.
            s.constrain(SLVS_C_CURVE_CURVE_TANGENT, 0, 0, 0, previousArc, arc, chain[i - 1].sweep > 0 ? 1 : 0,
                        left ? 0 : 1);
        }
        s.constrain(SLVS_C_DIAMETER, 2 * piece.newRadius, 0, 0, arc, 0);
        s.constrain(SLVS_C_PT_PT_DISTANCE, piece.newChord, at, end, 0, 0);
        at = end;
        previousArc = arc;
    }
    return s;
}

SlvsSketch equalSidedPolygon(std::size_t sides) {
    SlvsSketch s;
    const morvi::bench::PolygonDraft draft = morvi::bench::polygonDraft(sides);
    std::vector<Slvs_hEntity> corners;
    for (const Corner& c : draft.corners) corners.push_back(s.point(c));
    std::vector<Slvs_hEntity> lines;
    for (std::size_t k = 0; k < sides; ++k) lines.push_back(s.line(corners[k], corners[(k + 1) % sides]));
    s.constrain(SLVS_C_WHERE_DRAGGED, 0, corners[0], 0, 0, 0);
    s.constrain(SLVS_C_HORIZONTAL, 0, 0, 0, lines[0], 0);
    for (std::size_t k = 1; k < sides; ++k) s.constrain(SLVS_C_EQUAL_LENGTH_LINES, 0, 0, 0, lines[k], lines[k - 1]);
    s.constrain(SLVS_C_PT_PT_DISTANCE, draft.side, corners[0], corners[1], 0, 0);
    return s;
}

void solveEach(benchmark::State& state, SlvsSketch& sketch) {
    for (auto _ : state) {
        std::vector<Slvs_Param> params = sketch.params;
        if (!sketch.solve(params)) {
            state.SkipWithError("the reference solver did not solve the sketch");
            break;
        }
        benchmark::DoNotOptimize(params);
    }
}

void BM_ReferenceSolveRectanglesOfLines(benchmark::State& state) {
    SlvsSketch sketch = rectanglesOfLines(static_cast<std::size_t>(state.range(0)));
    solveEach(state, sketch);
}
BENCHMARK(BM_ReferenceSolveRectanglesOfLines)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);

void BM_ReferenceSolveRectanglesOfCorners(benchmark::State& state) {
    SlvsSketch sketch = rectanglesOfCorners(static_cast<std::size_t>(state.range(0)));
    solveEach(state, sketch);
}
BENCHMARK(BM_ReferenceSolveRectanglesOfCorners)->RangeMultiplier(2)->Range(8, 512)->Unit(benchmark::kMillisecond);

void BM_ReferenceSolveTangentChain(benchmark::State& state) {
    SlvsSketch sketch = tangentChain(static_cast<std::size_t>(state.range(0)));
    solveEach(state, sketch);
}
BENCHMARK(BM_ReferenceSolveTangentChain)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);

void BM_ReferenceSolveArcChain(benchmark::State& state) {
    SlvsSketch sketch = arcChain(static_cast<std::size_t>(state.range(0)));
    solveEach(state, sketch);
}
BENCHMARK(BM_ReferenceSolveArcChain)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ReferenceSolveEqualSidedPolygon(benchmark::State& state) {
    SlvsSketch sketch = equalSidedPolygon(static_cast<std::size_t>(state.range(0)));
    solveEach(state, sketch);
}
BENCHMARK(BM_ReferenceSolveEqualSidedPolygon)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ReferenceDragHundredEntities(benchmark::State& state) {
    std::vector<LinesRectangle> rectangles;
    SlvsSketch sketch = rectanglesOfLines(25, &rectangles);
    std::vector<Slvs_Param> solved = sketch.params;
    if (!sketch.solve(solved)) {
        state.SkipWithError("the reference solver did not solve the drag sketch");
        return;
    }
    const auto [u, v] = sketch.paramsOf(rectangles[12].corners[2]);
    const Slvs_hParam dragged[2] = {u, v};
    int step = 0;
    for (auto _ : state) {
        std::vector<Slvs_Param> params = solved;
        const double offset = 0.5 + 0.1 * (step++ % 5);
        params[u - 1].val += offset;
        params[v - 1].val += offset;
        if (!sketch.solve(params, dragged)) {
            state.SkipWithError("the reference solver refused the drag");
            break;
        }
        benchmark::DoNotOptimize(params);
    }
}
BENCHMARK(BM_ReferenceDragHundredEntities)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
