#pragma once

// The per-thread knot-crossing enclosure mode: while it is on, spline surfaces
// are enclosed by the forms that split their rectangles at knots.

namespace morvi::geometry {

// Raises the mode to (previous OR on) and returns the previous state.
bool enterKnotCrossingMode(bool on);
void restoreKnotCrossingMode(bool saved);
bool knotCrossingModeOn();

// Raises the mode for the scope's lifetime and restores the saved state on
// every exit, exceptions included.
class KnotCrossingModeScope {
public:
    explicit KnotCrossingModeScope(bool on) : saved_(enterKnotCrossingMode(on)) {}
    ~KnotCrossingModeScope() { restoreKnotCrossingMode(saved_); }
    KnotCrossingModeScope(const KnotCrossingModeScope&) = delete;
    KnotCrossingModeScope& operator=(const KnotCrossingModeScope&) = delete;

private:
    bool saved_;
};

}  // namespace morvi::geometry
