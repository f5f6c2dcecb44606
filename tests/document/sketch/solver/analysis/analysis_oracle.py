#!/usr/bin/env python3
"""Rank, freedoms and redundancy of a table of sketches, worked out exactly.

Each sketch is written once here. For it this script prints the C++ that
draws it (through the test's OracleDraft) and what the constraint analysis
must find, computed by sympy at the sketch's rational coordinates from a
model of its own: the unknowns the solver uses (a point per joined group of
planar line ends, a circle's centre and radius, an arc's centre, radius,
start and sweep, six per 3-D line, three per 3-D point) and equations of
its own making that hold on the same geometry (squared lengths, cross
products). The rank of the exact Jacobian, its null space and the rank
each relation adds in turn give the expectations. The analysis tests
compare the checked-in analysis_oracle.inc with this output.
"""
import sympy as sp

WHOLE, START, END, CENTRE = 0, 1, 2, 4
PART_NAMES = {WHOLE: "whole", START: "start", END: "end", CENTRE: "centre"}


def cxx_number(value):
    if value == sp.pi / 2:
        return "std::numbers::pi / 2"
    quarters = sp.nsimplify(value / (sp.pi / 2))
    if value != 0 and quarters.is_integer:
        return "-std::numbers::pi / 2" if quarters == -1 else f"{quarters} * std::numbers::pi / 2"
    root = sp.nsimplify(value / sp.sqrt(2))
    if value != 0 and root.is_rational and sp.sqrt(2) * root == value:
        return f"{cxx_number(root)} * std::numbers::sqrt2"
    number = sp.Rational(value)
    as_float = float(number)
    if sp.Rational(as_float) != number:
        raise ValueError(f"{value} is not exact in binary")
    return repr(as_float)


def cross2(a, b):
    return a[0] * b[1] - a[1] * b[0]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def cross3(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


class Case:
    def __init__(self, name, spatial=False):
        self.name = name
        self.spatial = spatial
        self.dim = 3 if spatial else 2
        self.entities = []  # (kind, data)
        self.joins = []
        self.groups = []  # builders of equation lists, in the analysis's group order
        self.dimensions = []
        self.code = []
        self.curve_parameters = []  # (name, value): unknowns of relations, owned by no entity

    # -- drawing -------------------------------------------------------
    def _add(self, kind, data, call):
        self.entities.append((kind, data))
        index = len(self.entities) - 1
        self.code.append(f"[[maybe_unused]] const auto e{index} = d.{call};")
        return index

    def line(self, a, b):
        a, b = [sp.Rational(v) for v in a], [sp.Rational(v) for v in b]
        name = "line3" if self.spatial else "line"
        return self._add("line", (a, b), f"{name}({', '.join(cxx_number(v) for v in a + b)})")

    def point(self, p):
        p = [sp.Rational(v) for v in p]
        name = "point3" if self.spatial else "point"
        return self._add("point", (p,), f"{name}({', '.join(cxx_number(v) for v in p)})")

    def circle(self, c, r):
        c, r = [sp.Rational(v) for v in c], sp.Rational(r)
        return self._add("circle", (c, r), f"circle({', '.join(cxx_number(v) for v in c + [r])})")

    def arc(self, c, r, start, sweep):
        c, r = [sp.Rational(v) for v in c], sp.Rational(r)
        args = [cxx_number(v) for v in c + [r]] + [cxx_number(start), cxx_number(sweep)]
        return self._add("arc", (c, r, start, sweep), f"arc({', '.join(args)})")

    def join(self, a, b):
        self.joins.append((a, b))
        self.code.append(f"d.join(e{a[0]}, {a[1]}, e{b[0]}, {b[1]});")

    # -- relations -----------------------------------------------------
    @staticmethod
    def _member_code(member):
        entity, part = member
        return f"d.{PART_NAMES[part]}(e{entity})"

    def relate(self, kind, equations, *members, parameter=None):
        self.groups.append(equations)
        listed = ', '.join(self._member_code(m) for m in members)
        if parameter is None:
            self.code.append(f"d.relate(Kind::{kind}, {{{listed}}});")
            return
        # A point held on a curve at a curve parameter, which is an unknown.
        self.curve_parameters.append((f"t{len(self.curve_parameters)}", parameter))
        self.code.append(f"d.relate(Kind::{kind}, {{{listed}}}, {cxx_number(parameter)});")

    def fix(self, member, equations):
        self.groups.append(equations)
        self.code.append(f"d.fix({self._member_code(member)});")

    def dimension(self, members, value, kind, equations):
        self.dimensions.append(equations)
        self.code.append(
            f'd.dimension({{{", ".join(self._member_code(m) for m in members)}}}, {cxx_number(value)}, "{kind}");')

    # -- the model -----------------------------------------------------
    def build(self):
        """Symbols, their values, each entity's symbols and the positions of members."""
        self.symbols, self.values, self.owned = [], [], []
        self.ends = {}
        canonical = {}
        if not self.spatial:
            # Joined planar line ends share one point unknown.
            parent = {}

            def find(k):
                while parent.get(k, k) != k:
                    k = parent[k]
                return k

            for a, b in self.joins:
                ra, rb = find(a), find(b)
                if ra != rb:
                    parent[max(ra, rb)] = min(ra, rb)
            canonical = {k: find(k) for k in parent}

        def fresh(values):
            made = []
            for v in values:
                s = sp.Symbol(f"p{len(self.symbols)}")
                self.symbols.append(s)
                self.values.append(v)
                made.append(s)
            return made

        shared = {}
        for index, (kind, data) in enumerate(self.entities):
            own = []
            if kind == "line":
                for end, at in ((START, data[0]), (END, data[1])):
                    key = canonical.get((index, end), (index, end))
                    if self.spatial or key not in shared:
                        shared[key] = fresh(at)
                    self.ends[(index, end)] = shared[key]
                    own += shared[key]
            elif kind == "point":
                self.ends[(index, START)] = fresh(data[0])
                own += self.ends[(index, START)]
            elif kind == "circle":
                centre = fresh(data[0])
                radius = fresh([data[1]])[0]
                self.ends[(index, START)] = centre
                self.ends[(index, CENTRE)] = centre
                self.radius = getattr(self, "radius", {})
                self.radius[index] = radius
                own += centre + [radius]
            elif kind == "arc":
                centre = fresh(data[0])
                radius, start, sweep = fresh([data[1], data[2], data[3]])
                self.ends[(index, CENTRE)] = centre
                self.radius = getattr(self, "radius", {})
                self.radius[index] = radius
                self.ends[(index, START)] = [centre[0] + radius * sp.cos(start), centre[1] + radius * sp.sin(start)]
                self.ends[(index, END)] = [centre[0] + radius * sp.cos(start + sweep),
                                           centre[1] + radius * sp.sin(start + sweep)]
                own += centre + [radius, start, sweep]
            self.owned.append(own)
        self.curve = {name: fresh([value])[0] for name, value in self.curve_parameters}

    def at(self, member):
        entity, part = member
        return self.ends[(entity, CENTRE if part == CENTRE else (START if part == WHOLE else part))]

    def direction(self, line):
        return sub(self.ends[(line, END)], self.ends[(line, START)])

    def arc_normal(self, arc, end):
        """The outward unit normal of an arc at its start or end."""
        centre = self.ends[(arc, CENTRE)]
        return [(p - c) / self.radius[arc] for p, c in zip(self.ends[(arc, end)], centre)]

    def on_circle(self, circle, name):
        """The point of a circle at the curve parameter `name`."""
        centre, r = self.ends[(circle, CENTRE)], self.radius[circle]
        t = self.curve[name]
        return [centre[0] + r * sp.cos(t), centre[1] + r * sp.sin(t)]

    def expectations(self):
        self.build()
        substitution = dict(zip(self.symbols, self.values))
        n = len(self.symbols)

        def rows(equations):
            if not equations:
                return sp.zeros(0, n)
            return sp.Matrix(equations).jacobian(self.symbols).subs(substitution)

        for group in self.groups + self.dimensions:
            for equation in group(self):
                assert sp.simplify(equation.subs(substitution)) == 0, f"{self.name}: not satisfied"
        system = sp.zeros(0, n)
        if self.spatial:
            for a, b in self.joins:
                system = system.col_join(rows(sub(self.ends[a], self.ends[b])))
        redundant = []
        rank = system.rank() if system.rows else 0
        for group in self.groups + self.dimensions:
            block = rows(group(self))
            combined = system.col_join(block)
            new_rank = combined.rank()
            has_derivative = any(v != 0 for v in block)
            redundant.append(has_derivative and new_rank == rank)
            system, rank = combined, new_rank
        null = sp.Matrix.hstack(*system.nullspace()) if rank < n else sp.zeros(n, 0)
        if system.rows == 0:
            null = sp.eye(n)
        index = {s: i for i, s in enumerate(self.symbols)}

        def freedom(symbols):
            if null.cols == 0:
                return 0
            return null.extract([index[s] for s in symbols], list(range(null.cols))).rank()

        entity_symbols = set(s for own in self.owned for s in own)
        idle = null.cols - freedom(sorted(entity_symbols, key=lambda s: index[s])) if null.cols else 0
        # Without any equation there is nothing to hold an entity.
        equations = bool(self.groups or self.dimensions or (self.spatial and self.joins))
        full = [i for i, own in enumerate(self.owned) if freedom(own) == 0] if equations else []
        lines = []
        for i, (kind, _) in enumerate(self.entities):
            if kind != "line":
                continue
            start, end = self.ends[(i, START)], self.ends[(i, END)]
            lines.append((i, freedom(start), freedom(end), freedom(start + end)))
        dof = n - rank - idle
        state = "fullyConstrained" if dof == 0 else "underConstrained"
        return n, rank, dof, state, redundant, full, lines

    def emit(self, number):
        n, rank, dof, state, redundant, full, lines = self.expectations()
        out = [f"// {self.name}", f"inline void oracleCase{number}(OracleDraft& d, OracleExpectation& x) {{"]
        out += ["    " + line for line in self.code]
        flags = ", ".join("true" if r else "false" for r in redundant)
        entities = ", ".join(str(i) for i in full)
        freedoms = ", ".join(f"{{{i}, {s}, {e}, {b}}}" for i, s, e, b in lines)
        out.append(f"    x = {{{n}, {rank}, {dof}, SketchConstraintState::{state}, {{{flags}}}, {{{entities}}}, "
                   f"{{{freedoms}}}}};")
        out.append("}")
        return "\n".join(out)


cases = []


def case(name, spatial=False):
    def register(draw):
        c = Case(name, spatial)
        draw(c)
        cases.append(c)
        return draw
    return register


def horizontal(line):
    return lambda m: [m.direction(line)[1]]


def vertical(line):
    return lambda m: [m.direction(line)[0]]


def held_where_drawn(points_of):
    """Equations holding each point `points_of(m)` gives where it was drawn."""
    def equations(m):
        drawn = dict(zip(m.symbols, m.values))
        return [e for point in points_of(m) for e in sub(point, [p.subs(drawn) for p in point])]
    return equations


def fixed_point(member, c):
    return held_where_drawn(lambda m: [m.at(member)])


def length(line, value):
    return lambda m: [dot(m.direction(line), m.direction(line)) - sp.Rational(value) ** 2]


@case("a free line")
def _(c):
    c.line((0, 0), (4, 1))


@case("a line pinned at both ends")
def _(c):
    l = c.line((1, 1), (5, 4))
    c.fix((l, START), fixed_point((l, START), c))
    c.fix((l, END), fixed_point((l, END), c))


@case("a line held on its support slides along it")
def _(c):
    l = c.line((0, 0), (4, 2))

    def on_support(m):
        a, b = [0, 0], [4, 2]
        return [cross2(sub(m.ends[(l, START)], a), sub(b, a)), cross2(sub(m.ends[(l, END)], a), sub(b, a))]
    c.fix((l, WHOLE), on_support)


@case("a dimensioned rectangle with a redundant parallel")
def _(c):
    corners = [(0, 0), (7, 0), (7, 3), (0, 3)]
    sides = [c.line(corners[i], corners[(i + 1) % 4]) for i in range(4)]
    for i in range(4):
        c.join((sides[i], END), (sides[(i + 1) % 4], START))
    c.relate("horizontal", horizontal(sides[0]), (sides[0], WHOLE))
    c.relate("vertical", vertical(sides[1]), (sides[1], WHOLE))
    c.relate("horizontal", horizontal(sides[2]), (sides[2], WHOLE))
    c.relate("vertical", vertical(sides[3]), (sides[3], WHOLE))
    c.fix((sides[0], START), fixed_point((sides[0], START), c))
    c.relate("parallel", lambda m: [cross2(m.direction(sides[0]), m.direction(sides[2]))],
             (sides[0], WHOLE), (sides[2], WHOLE))
    c.dimension([(sides[0], WHOLE)], 7, "linear", length(sides[0], 7))
    c.dimension([(sides[1], WHOLE)], 3, "linear", length(sides[1], 3))


@case("a 3-4-5 triangle on a horizontal base")
def _(c):
    corners = [(0, 0), (4, 0), (4, 3)]
    sides = [c.line(corners[i], corners[(i + 1) % 3]) for i in range(3)]
    for i in range(3):
        c.join((sides[i], END), (sides[(i + 1) % 3], START))
    c.fix((sides[0], START), fixed_point((sides[0], START), c))
    c.relate("horizontal", horizontal(sides[0]), (sides[0], WHOLE))
    for side, value in zip(sides, (4, 3, 5)):
        c.dimension([(side, WHOLE)], value, "linear", length(side, value))


@case("the same relation twice")
def _(c):
    l = c.line((0, 2), (5, 2))
    c.relate("horizontal", horizontal(l), (l, WHOLE))
    c.relate("horizontal", horizontal(l), (l, WHOLE))


@case("a circle tangent to a held line")
def _(c):
    l = c.line((-2, 0), (6, 0))
    k = c.circle((2, 3), 3)
    c.relate("horizontal", horizontal(l), (l, WHOLE))
    c.fix((l, START), fixed_point((l, START), c))

    def tangent(m):
        d = m.direction(l)
        return [cross2(sub(m.at((k, CENTRE)), m.ends[(l, START)]), d) ** 2 - m.radius[k] ** 2 * dot(d, d)]
    c.relate("tangent", tangent, (l, WHOLE), (k, WHOLE))
    c.dimension([(k, WHOLE)], 6, "diameter", lambda m: [2 * m.radius[k] - 6])


@case("concentric circles of given sizes")
def _(c):
    a = c.circle((1, 1), 2)
    b = c.circle((1, 1), 3)
    c.relate("concentric", lambda m: sub(m.at((a, CENTRE)), m.at((b, CENTRE))), (a, WHOLE), (b, WHOLE))
    c.fix((a, CENTRE), fixed_point((a, CENTRE), c))
    c.dimension([(a, WHOLE)], 4, "diameter", lambda m: [2 * m.radius[a] - 4])
    c.dimension([(b, WHOLE)], 6, "diameter", lambda m: [2 * m.radius[b] - 6])


@case("a midpoint also held on its line")
def _(c):
    l = c.line((0, 0), (6, 2))
    p = c.point((3, 1))
    c.fix((l, START), fixed_point((l, START), c))
    c.fix((l, END), fixed_point((l, END), c))
    c.relate("midpoint", lambda m: [2 * x - s - e for x, s, e in
                                    zip(m.at((p, START)), m.ends[(l, START)], m.ends[(l, END)])],
             (p, START), (l, WHOLE))
    c.relate("coincident", lambda m: [cross2(sub(m.at((p, START)), m.ends[(l, START)]), m.direction(l))],
             (p, START), (l, WHOLE))


@case("equal lines, parallel and normal to a held one")
def _(c):
    a = c.line((0, 0), (3, 0))
    b = c.line((0, 1), (3, 1))
    k = c.line((5, 0), (5, 3))
    c.fix((a, START), fixed_point((a, START), c))
    c.relate("horizontal", horizontal(a), (a, WHOLE))
    c.relate("parallel", lambda m: [cross2(m.direction(b), m.direction(a))], (b, WHOLE), (a, WHOLE))
    c.relate("equal", lambda m: [dot(m.direction(b), m.direction(b)) - dot(m.direction(a), m.direction(a))],
             (b, WHOLE), (a, WHOLE))
    c.relate("normal", lambda m: [dot(m.direction(k), m.direction(a))], (k, WHOLE), (a, WHOLE))
    c.relate("equal", lambda m: [dot(m.direction(k), m.direction(k)) - dot(m.direction(a), m.direction(a))],
             (k, WHOLE), (a, WHOLE))


@case("an arc held at its centre with its radius")
def _(c):
    a = c.arc((0, 0), 2, 0, sp.pi / 2)
    c.fix((a, CENTRE), fixed_point((a, CENTRE), c))
    c.dimension([(a, WHOLE)], 2, "radius", lambda m: [m.radius[a] - 2])


@case("a line from a held arc's end")
def _(c):
    a = c.arc((0, 0), 2, 0, sp.pi / 2)
    l = c.line((0, 2), (-3, 2))
    c.fix((a, CENTRE), fixed_point((a, CENTRE), c))
    c.relate("coincident", lambda m: sub(m.at((l, START)), m.at((a, END))), (l, START), (a, END))
    c.relate("horizontal", horizontal(l), (l, WHOLE))


@case("two points made one and pinned")
def _(c):
    p = c.point((1, 2))
    q = c.point((1, 2))
    c.relate("coincident", lambda m: sub(m.at((p, START)), m.at((q, START))), (p, START), (q, START))
    c.fix((p, START), fixed_point((p, START), c))


@case("a free 3-D line", spatial=True)
def _(c):
    c.line((0, 0, 0), (1, 2, 2))


@case("a 3-D corner: a held line and a normal one of given length", spatial=True)
def _(c):
    a = c.line((0, 0, 0), (2, 0, 0))
    b = c.line((2, 0, 0), (2, 3, 4))
    c.join((a, END), (b, START))
    c.fix((a, START), fixed_point((a, START), c))
    c.fix((a, END), fixed_point((a, END), c))
    c.relate("normal", lambda m: [dot(m.direction(a), m.direction(b))], (a, WHOLE), (b, WHOLE))
    c.dimension([(b, WHOLE)], 5, "linear", length(b, 5))


@case("3-D parallel lines and a point on an end", spatial=True)
def _(c):
    a = c.line((0, 0, 0), (0, 0, 4))
    b = c.line((1, 1, 0), (1, 1, 2))
    p = c.point((1, 1, 2))
    c.fix((a, START), fixed_point((a, START), c))
    c.fix((a, END), fixed_point((a, END), c))
    c.relate("parallel", lambda m: cross3(m.direction(a), m.direction(b)), (a, WHOLE), (b, WHOLE))
    c.relate("coincident", lambda m: sub(m.at((p, START)), m.ends[(b, END)]), (p, START), (b, END))
    c.fix((b, START), fixed_point((b, START), c))


def horizontal_points(a, b):
    return lambda m: [m.at(a)[1] - m.at(b)[1]]


def coincident_points(a, b):
    return lambda m: sub(m.at(a), m.at(b))


def tangent_at_ends(a, a_end, b, b_end):
    """Two arcs meeting at these ends are tangent when their normals there are parallel."""
    return lambda m: [cross2(m.arc_normal(a, a_end), m.arc_normal(b, b_end))]


def held_arc(c, a):
    """A fixed arc: its centre, start, middle and end where they were drawn."""
    def points(m):
        centre, r = m.at((a, CENTRE)), m.radius[a]
        start, sweep = m.owned[a][3:5]
        return [centre] + [[centre[0] + r * sp.cos(angle), centre[1] + r * sp.sin(angle)]
                           for angle in (start, start + sweep / 2, start + sweep)]
    return held_where_drawn(points)


def two_tangent_arcs(c, dimensioned):
    first = c.arc((0, 0), 2, 0, sp.pi / 2)
    second = c.arc((0, 3), 1, -sp.pi / 2, -sp.pi / 2)
    c.fix((first, WHOLE), held_arc(c, first))
    c.relate("coincident", coincident_points((second, START), (first, END)), (second, START), (first, END))
    c.relate("tangent", tangent_at_ends(first, END, second, START), (first, WHOLE), (second, WHOLE))
    c.relate("horizontal", horizontal_points((second, CENTRE), (second, END)), (second, CENTRE), (second, END))
    if dimensioned:
        c.dimension([(second, WHOLE)], 1, "radius", lambda m: [m.radius[second] - 1])


@case("two arcs tangent where they meet, the second radius free")
def _(c):
    two_tangent_arcs(c, False)


@case("two arcs tangent where they meet, both held")
def _(c):
    two_tangent_arcs(c, True)


def quarter_arc_chain(c, count):
    """Quarter arcs of radius 2 and 1 by turns, turning left and right by
    turns, each starting where the one before ends: the first centred on the
    origin and starting level with it; a radius and a chord each."""
    arcs = []
    centre, start = (sp.Integer(0), sp.Integer(0)), sp.Integer(0)
    for k in range(count):
        radius = 2 if k % 2 == 0 else 1
        sweep = sp.pi / 2 if k % 2 == 0 else -sp.pi / 2
        arcs.append(c.arc(centre, radius, start, sweep))
        end = start + sweep
        following = 1 if k % 2 == 0 else 2
        centre = tuple(p + (radius + following) * f(end) for p, f in zip(centre, (sp.cos, sp.sin)))
        start = (end + sp.pi) % (2 * sp.pi)
    first = arcs[0]
    c.fix((first, CENTRE), fixed_point((first, CENTRE), c))
    c.relate("horizontal", horizontal_points((first, CENTRE), (first, START)), (first, CENTRE), (first, START))
    for a, b in zip(arcs, arcs[1:]):
        c.relate("coincident", coincident_points((a, END), (b, START)), (a, END), (b, START))
        c.relate("tangent", tangent_at_ends(a, END, b, START), (a, WHOLE), (b, WHOLE))
    for k, a in enumerate(arcs):
        radius = 2 if k % 2 == 0 else 1
        c.dimension([(a, WHOLE)], radius, "radius", lambda m, a=a, radius=radius: [m.radius[a] - radius])

        def chord(m, a=a, radius=radius):
            d = sub(m.ends[(a, END)], m.ends[(a, START)])
            return [dot(d, d) - 2 * radius ** 2]
        c.dimension([(a, START), (a, END)], radius * sp.sqrt(2), "linear", chord)


@case("a chain of 4 quarter arcs tangent where they meet")
def _(c):
    quarter_arc_chain(c, 4)


@case("a line tangent to a held circle from a point held on it")
def _(c):
    k = c.circle((0, 0), 5)
    l = c.line((0, 5), (4, 5))

    def circle_points(m):
        centre, r = m.at((k, CENTRE)), m.radius[k]
        return [centre, [centre[0] + r, centre[1]], [centre[0], centre[1] + r]]
    c.fix((k, WHOLE), held_where_drawn(circle_points))
    c.relate("coincident", lambda m: sub(m.ends[(l, START)], m.on_circle(k, "t0")), (l, START), (k, WHOLE),
             parameter=sp.pi / 2)
    c.relate("tangent", lambda m: [dot(m.direction(l), sub(m.ends[(l, START)], m.at((k, CENTRE))))],
             (l, WHOLE), (k, WHOLE))


if __name__ == "__main__":
    print("// Generated by analysis_oracle.py from exact ranks and null spaces; do not edit.")
    for number, c in enumerate(cases):
        print(c.emit(number))
    print("inline const OracleCase oracleCases[] = {")
    for number, c in enumerate(cases):
        print(f'    {{"{c.name}", {"true" if c.spatial else "false"}, oracleCase{number}}},')
    print("};")
