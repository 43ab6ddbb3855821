#!/usr/bin/env python3
"""Writes the map content of the game:

- assets/AllMaps/Endless/Map{step}/Map{n}.json: endless pieces (MapCtrl), by difficulty step;
- assets/AllMaps/Level/Units{u}/Level{l}/Map{n}.json: level pieces (LevelMapCtrl);
- assets/AllMaps/Racing/Units{u}/Level{l}/Map{n}.json: racing pieces (RacingMapCtrl);
- assets/AllMaps/Space.json: the backdrop (SpaceCtrl) with the main camera under it;
- assets/Material/Map.mat: the material every track shares (its colours follow the theme);
- assets/Setting/EndlessSetting.json, LevelSetting.json, RacingSetting.json: the map tuning,
  written from the same tables as the pieces so the counts always match.

Tracks are open chains of points (world units, y up): the ground of a piece is one EdgeCollider2D
per run on the piece's root (layer 8, tag "Map"), drawn as a dark band below a glowing line in the
map material's theme colour. Everything is built for a car about 2 units long under gravity 9.8
driving at 20 to 60 units per second: no walls, no ceilings, gaps only after a take-off kicker and
before a long landing, and the ground never below y = 0 (the car's fall gravity starts at -1).
The output is deterministic: run it again after editing the tables below. With MAPS_LAYOUT=1 it
prints every level's features and piece cuts.
"""
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

GROUND_LAYER = 8
PROP_LAYER = 0
MATERIAL = "Material/Map"
SAMPLE = 1.0          # spacing of the track's points along x
CODE_HEIGHT = 10.0    # world height of one entry/exit height code (the car starts at code × 10 + 5)
MAX_HEIGHT = 18.0     # highest ground: the camera keeps its height, so tracks stay near it
LEAD_IN = 4.0         # every piece's ground starts this far before its origin, under the last one's end
END_FLAT = 8.0        # every piece ends with this much flat ground at its exit height
INT32_MAX = 2147483647

# PropCtrl.PropType and DynamicMapCtrl.State / RotateDirection values.
SPEED_UP, PASS, TIP, STAR, ADD_TIME, DIE, ADD_KEY, TEACHING, SET_VELOCITY = 1, 2, 3, 4, 5, 6, 7, 8, 9
E_MOVE, E_ROTATE, PING_PONG, ROTATE, E_DROP, E_MOVE_AND_ROTATE = 1, 2, 3, 4, 5, 6
POSITIVE, REVERSE = 0, 1
GOLD, CAR, THEME = 0, 1, 2

# Signs name their text in the language tables (tools/content/make_tuning.py, Signs), so each
# player reads them in the game's language.
TIPS = {
    "drive": "sign.drive",
    "jump": "sign.jump",
    "gap": "sign.gap",
    "flip": "sign.flip",
    "land": "sign.land",
    "move": "sign.move",
}


# ---------------------------------------------------------------------------------------------
# Track profiles


class Track:
    """A ground profile drawn left to right as runs of points; gaps start a new run."""

    def __init__(self, x0, y0):
        self.runs = [[(x0, y0)]]
        self.x, self.y = x0, y0
        self.flat_spans = []   # (x0, x1, y): level stretches, where props and obstacles may stand
        self.gaps = []         # (x0, x1)
        self.steep_ok = []     # (x0, x1): the back stop and the end stop, beyond the driven track

    def _shape(self, length, f):
        """Adds the curve y0 + f(t), t from 0 to 1 over `length`."""
        n = max(2, int(math.ceil(length / SAMPLE)))
        x0, y0 = self.x, self.y
        for i in range(1, n + 1):
            t = i / n
            self.runs[-1].append((x0 + length * t, y0 + f(t)))
        self.x, self.y = self.runs[-1][-1]

    def flat(self, length):
        x0 = self.x
        self._shape(length, lambda t: 0.0)
        self.flat_spans.append((x0, self.x, self.y))
        return self

    def ease(self, length, dy):
        self._shape(length, lambda t: dy * (1 - math.cos(math.pi * t)) / 2)
        return self

    def hill(self, length, h):
        self._shape(length, lambda t: h * math.sin(math.pi * t) ** 2)
        return self

    def kicker(self, length, h):
        """A concave take-off ramp rising `h`: its lip leaves at atan(2h / length)."""
        self._shape(length, lambda t: h * t * t)
        return self

    def gap(self, length, dy):
        self.gaps.append((self.x, self.x + length))
        self.x += length
        self.y += dy
        self.runs.append([(self.x, self.y)])
        return self

    def height_at(self, x):
        for run in self.runs:
            if run[0][0] <= x <= run[-1][0]:
                for (xa, ya), (xb, yb) in zip(run, run[1:]):
                    if xa <= x <= xb:
                        return ya + (yb - ya) * (x - xa) / max(xb - xa, 1e-9)
        return None

    def check(self, name):
        for run in self.runs:
            for (xa, ya), (xb, yb) in zip(run, run[1:]):
                assert ya >= -1e-6 and yb >= -1e-6, f"{name}: ground below 0 at x={xa:.1f}"
                if any(lo <= xa and xb <= hi for lo, hi in self.steep_ok):
                    continue
                slope = math.degrees(math.atan2(yb - ya, xb - xa))
                assert -33 <= slope <= 33, f"{name}: slope {slope:.1f} at x={xa:.1f}"


# ---------------------------------------------------------------------------------------------
# Template pieces


def comp(type_, **fields):
    return {"type": type_, "fields": fields}


def rnd(v):
    return round(v, 3)


def pts2(points):
    return [[rnd(x), rnd(y)] for x, y in points]


def pts3(points, z=0.0):
    return [[rnd(x), rnd(y), z] for x, y in points]


# Track friction. The car slides on its wheels and its drive presses it down harder the faster it
# goes, so the ground's friction sets its top speed: 0.2 lets the cars reach about 30 to 50 units/s.
GROUND_FRICTION = 0.2


def simplify(run, tol=0.01):
    """Drops the points a straight line through their neighbours passes within `tol` of: level and
    straight stretches become single segments, so a piece adds fewer shapes to the physics world."""
    if len(run) <= 2:
        return list(run)
    out = [run[0]]
    anchor = 0
    i = 2
    while i < len(run):
        (ax, ay), (bx, by) = run[anchor], run[i]
        ok = True
        for k in range(anchor + 1, i):
            px, py = run[k]
            t = (px - ax) / (bx - ax) if bx != ax else 0.0
            if abs(ay + (by - ay) * t - py) > tol:
                ok = False
                break
        if not ok:
            out.append(run[i - 1])
            anchor = i - 1
        i += 1
    out.append(run[-1])
    return out


def edge(run):
    return comp("EdgeCollider2D", points=pts2(simplify(run)),
                sharedMaterial={"friction": GROUND_FRICTION, "bounciness": 0.0})


def track_look(track, depth=18.0):
    """The drawing of the ground: a dark band under each run, the glowing surface line over it and a
    dim rail below, all in the theme colours of the map material."""
    comps = []
    for full in track.runs:
        run = simplify(full)
        comps.append(comp("PolygonRenderer", material=MATERIAL, sortingOrder=0, points=pts2(run), shape=1,
                          thickness=depth, color="#262636FF", color2="#05050AFF", gradient=True))
        comps.append(comp("LineRenderer", material=MATERIAL, sortingOrder=2, positions=pts3(run), width=0.16,
                          color="#FFFFFFFF", glowColor="#FFFFFFC0", glowWidth=0.55, loop=False,
                          useWorldSpace=False))
        rail = [(x, y - 1.4) for x, y in run]
        comps.append(comp("LineRenderer", material=MATERIAL, sortingOrder=1, positions=pts3(rail), width=0.05,
                          color="#FFFFFF70", glowColor="#FFFFFF30", glowWidth=0.25, loop=False,
                          useWorldSpace=False))
    return {"name": "Look", "components": comps, "children": [struts(track)]}


def struts(track):
    """Thin supports from the surface down into the dark, one every 12 units, slightly behind."""
    comps = []
    for run in track.runs:
        x = math.ceil(run[0][0] / 12.0) * 12.0
        while x <= run[-1][0]:
            y = track.height_at(x)
            if y is not None:
                comps.append(comp("LineRenderer", material=MATERIAL, positions=[[rnd(x), rnd(y - 1.4), 0.6],
                                                                                 [rnd(x), rnd(y - 16), 0.6]],
                                  width=0.05, color="#FFFFFF50", glowColor="#FFFFFF20", glowWidth=0.2))
            x += 12.0
    return {"name": "Struts", "components": comps}


def circle_points(r, n=24, cx=0.0, cy=0.0):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def prop(name, kind, x, y, size=(2.0, 2.0), radius=None, num0=0.0, num1=None, tip="", active=True):
    """A trigger prop (PropCtrl); its look comes with the prop's kind."""
    collider = (comp("CircleCollider2D", isTrigger=True, radius=radius) if radius
                else comp("BoxCollider2D", isTrigger=True, size=[size[0], size[1]]))
    fields = {"Type": kind, "Num0": num0}
    if num1 is not None:
        fields["Num1"] = [num1[0], num1[1], 0]
    if tip:
        fields["TipContent"] = tip
    return {"name": name, "layer": PROP_LAYER, "active": active, "transform": {"position": [rnd(x), rnd(y), 0]},
            "components": [collider, comp("PropCtrl", **fields)]}


def obstacle(name, x, y, outline, motion, circle=None):
    """A moving obstacle (DynamicMapCtrl on a kinematic body) the car drives on; `outline` in local
    units, or a circle of radius `circle`."""
    if circle:
        collider = comp("CircleCollider2D", radius=circle, sharedMaterial={"friction": 1.0, "bounciness": 0.0})
        outline = circle_points(circle, 28)
        spokes = [comp("LineRenderer", material=MATERIAL, sortingOrder=3,
                       positions=[[rnd(circle * math.cos(a)), rnd(circle * math.sin(a)), 0],
                                  [rnd(-circle * math.cos(a)), rnd(-circle * math.sin(a)), 0]],
                       width=0.08, color="#FFFFFFFF", glowColor="#FFFFFF90", glowWidth=0.3)
                  for a in (0.0, math.pi / 3, 2 * math.pi / 3)]
    else:
        collider = comp("PolygonCollider2D", points=pts2(outline),
                        sharedMaterial={"friction": GROUND_FRICTION, "bounciness": 0.0})
        spokes = []
    return {
        "name": name, "tag": "Map", "layer": GROUND_LAYER, "transform": {"position": [rnd(x), rnd(y), 0]},
        "components": [
            comp("Rigidbody2D", bodyType=1, useAutoMass=False, mass=8.0, angularDrag=0.5),
            collider,
            comp("DynamicMapCtrl", **motion),
            comp("PolygonRenderer", material=MATERIAL, sortingOrder=3, points=pts2(outline), shape=0,
                 color="#50506AFF", color2="#141420FF", gradient=True),
            comp("LineRenderer", material=MATERIAL, sortingOrder=4, positions=pts3(outline), width=0.14,
                 color="#FFFFFFFF", glowColor="#FFFFFFC0", glowWidth=0.5, loop=True),
        ] + spokes,
    }


def plank(w, h):
    return [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]


def arch(name, x, y, r, z):
    """Scenery: a half ring standing a little behind the track, like a gate the car drives through."""
    n = 20
    ring = [(x + r * math.cos(math.pi * i / n), y + r * math.sin(math.pi * i / n)) for i in range(n + 1)]
    return {"name": name, "components": [
        comp("LineRenderer", material=MATERIAL, positions=pts3(ring, z), width=0.25, color="#FFFFFF80",
             glowColor="#FFFFFF40", glowWidth=1.0, loop=False)]}


def piece(name, track, ctrl, ctrl_fields, children):
    return {"name": name, "tag": "Map", "layer": GROUND_LAYER,
            "components": [edge(run) for run in track.runs] + [comp(ctrl, **ctrl_fields)],
            "children": children}


# ---------------------------------------------------------------------------------------------
# Features: each adds ground to the track and returns the props and obstacles it brings.


class Builder:
    """Lays features on a track and collects what stands on it."""

    def __init__(self, track, rng, prefix=""):
        self.t = track
        self.rng = rng
        self.children = []      # obstacles and fixed props
        self.optional = []      # (child, odds): endless props drawn on every activation
        self.counter = {}
        self.jump_clear_x = -1e9  # no gap before this x (landing zone of the last jump)
        self.stars = []         # candidate star spots (x, y)
        self.prefix = prefix
        self.log = []           # (feature, x at its start): for reading a level's layout

    def name(self, base):
        i = self.counter.get(base, 0)
        self.counter[base] = i + 1
        return f"{self.prefix}{base}{i}"

    def add(self, child, odds=None):
        if odds is None:
            self.children.append(child)
        else:
            self.optional.append((child, odds))

    # Ground only.
    def flat(self, length):
        self.t.flat(length)

    def rollers(self, n, length, h):
        self.log.append(("rollers", round(self.t.x, 1)))
        for _ in range(n):
            self.t.hill(length, h)

    def hill(self, length, h):
        self.log.append(("hill", round(self.t.x, 1)))
        self.t.hill(length, h)
        # The crest: a star there is met by slow cars and flown over by fast ones.
        self.stars.append((self.t.x - length / 2, self.t.y + h + 1.3))

    def climb(self, length, dy):
        self.log.append(("climb", round(self.t.x, 1)))
        dy = max(-self.t.y, min(dy, MAX_HEIGHT - self.t.y))
        if abs(dy) > 0.5:
            self.t.ease(max(length, 2.6 * abs(dy)), dy)

    def dip(self, length, d):
        d = min(d, self.t.y)
        if d > 0.5:
            self.t.hill(length, -d)

    def jump(self, kick_len, kick_h, gap, drop, landing=60.0, tip=None, tip_odds=None):
        """A kicker, a gap and a landing that falls away `drop` below the lip (never above it), then a
        long runway before the next gap."""
        self.log.append(("jump", round(self.t.x, 1)))
        t = self.t
        # A level run-up: the car must meet the kicker on its wheels, not flying off what came before.
        t.flat(30)
        if tip is not None:
            self.add(prop(self.name("Tip"), TIP, t.x - 10, t.y + 3, size=(6, 6), tip=tip), tip_odds)
        t.kicker(kick_len, kick_h)
        land_y = max(0.0, t.y - drop)
        t.gap(gap, land_y - t.y)
        t.flat(3)
        down = min(4.0, t.y)
        if down > 0.5:
            t.ease(landing, -down)
        else:
            t.flat(landing)
        self.jump_clear_x = t.x + 40

    # With obstacles (DynamicMapCtrl).
    def lift_bump(self):
        """A soft hump rising out of the ground and sinking again, for ever."""
        self.log.append(("lift_bump", round(self.t.x, 1)))
        t = self.t
        t.flat(5)
        x, y = t.x + 5, t.y
        t.flat(10)
        shape = [(-5.0, 0), (5.0, 0), (2.0, 1.0), (-2.0, 1.0)]
        self.add(obstacle(self.name("Lift"), x, y - 1.2, shape,
                          dict(type=PING_PONG, MoveSpeed=0.55, Target=[rnd(x), rnd(y)],
                               Target1=[rnd(x), rnd(y - 1.2)])))
        t.flat(5)

    def roller(self):
        """A spinning drum half sunk in the ground that throws the car onward."""
        self.log.append(("roller", round(self.t.x, 1)))
        t = self.t
        t.flat(4)
        x, y = t.x + 4, t.y
        t.flat(8)
        self.add(obstacle(self.name("Roller"), x, y - 2.5, None,
                          dict(type=ROTATE, Dir=REVERSE, RotateSpeed=520.0), circle=3.0))
        t.flat(4)

    def tilt_plank(self, angle=14.0):
        """A plank flush with the ground that tips up under the car into a launch ramp."""
        self.log.append(("tilt_plank", round(self.t.x, 1)))
        t = self.t
        t.flat(3)
        x, y = t.x + 5, t.y
        t.flat(10)
        self.add(obstacle(self.name("Tilt"), x, y - 0.3, plank(10, 0.6),
                          dict(type=E_ROTATE, Dir=POSITIVE, Angle=angle, RotateSpeed=3.0, WaitTime=0.05)))
        t.flat(30)

    def elevator(self, rise=2.5):
        """A plank flush with the ground that jumps up under the car."""
        self.log.append(("elevator", round(self.t.x, 1)))
        t = self.t
        t.flat(3)
        x, y = t.x + 4, t.y
        t.flat(8)
        self.add(obstacle(self.name("Elevator"), x, y - 0.3, plank(8, 0.6),
                          dict(type=E_MOVE, MoveSpeed=3.0, WaitTime=0.0, Target=[rnd(x), rnd(y - 0.3 + rise)])))
        t.flat(30)

    def slide_tilt(self):
        """A plank that slides up and tips at once: a ramp made on the spot."""
        self.log.append(("slide_tilt", round(self.t.x, 1)))
        t = self.t
        t.flat(3)
        x, y = t.x + 5, t.y
        t.flat(10)
        self.add(obstacle(self.name("SlideTilt"), x, y - 0.3, plank(10, 0.6),
                          dict(type=E_MOVE_AND_ROTATE, Dir=POSITIVE, Angle=10.0, RotateSpeed=2.5, MoveSpeed=2.5,
                               WaitTime=0.05, Target=[rnd(x), rnd(y + 1.2)])))
        t.flat(30)

    def drop_bridge(self, gap=10.0):
        """A plank over a gap that falls half a second after the car touches it; the far side lies
        lower, so a car that sinks with it still drives off."""
        self.log.append(("drop_bridge", round(self.t.x, 1)))
        t = self.t
        if t.y < 2.5:
            self.climb(30, 4)  # room below for the far side to lie lower
        t.flat(12)
        x0, y = t.x, t.y
        far = y - 1.0
        t.gap(gap, far - y)
        t.flat(3)
        if t.y > 2:
            t.ease(30, -2)
        else:
            t.flat(30)
        self.add(obstacle(self.name("Bridge"), x0 + gap / 2, y - 0.35, plank(gap + 0.6, 0.6),
                          dict(type=E_DROP, WaitTime=0.5)))
        self.jump_clear_x = t.x + 30

    # Props.
    def speed_pad(self, odds=None, num0=0.6):
        t = self.t
        self.add(prop(self.name("SpeedUp"), SPEED_UP, t.x + 3, t.y + 1.0, size=(6, 2.2), num0=num0), odds)
        t.flat(8)

    def time_pickup(self, odds=None, seconds=4.0):
        t = self.t
        self.add(prop(self.name("AddTime"), ADD_TIME, t.x + 2, t.y + 1.4, radius=1.0, num0=seconds), odds)
        t.flat(5)

    def star_here(self):
        t = self.t
        self.stars.append((t.x + 2, t.y + 1.3))
        t.flat(5)


# ---------------------------------------------------------------------------------------------
# Endless pieces


# (In, Out) height codes of the pieces of every step; piece 0 always enters at 0, so it fits any exit.
# Two codes (ground at 0 and 10) keep the track near the camera's fixed height.
ENDLESS_CODES = [(0, 0), (0, 1), (1, 1), (1, 0), (0, 0), (1, 1), (0, 1), (1, 0), (1, 1), (0, 0)]
# Per step: score bound (the last is never reached), sequence length, and the features allowed.
ENDLESS_STEPS = [
    dict(grade=250, length=12, hill=3.0, jumps=0, gap=0, obstacles=[], props=dict(speed=60, time=50)),
    dict(grade=600, length=12, hill=4.0, jumps=0, gap=0, obstacles=["lift", "roller"],
         props=dict(speed=55, time=45)),
    dict(grade=1000, length=12, hill=4.5, jumps=1, gap=9, obstacles=["lift", "roller", "tilt", "elevator"],
         props=dict(speed=50, time=40)),
    dict(grade=1500, length=14, hill=5.0, jumps=1, gap=11, obstacles=["tilt", "elevator", "bridge", "roller"],
         props=dict(speed=45, time=35)),
    dict(grade=2200, length=14, hill=5.5, jumps=2, gap=13, obstacles=["bridge", "slidetilt", "lift", "tilt"],
         props=dict(speed=40, time=30)),
    dict(grade=INT32_MAX, length=16, hill=6.0, jumps=2, gap=15,
         obstacles=["bridge", "slidetilt", "elevator", "roller", "lift"], props=dict(speed=35, time=25)),
]


def endless_piece(step, n):
    cfg = ENDLESS_STEPS[step]
    code_in, code_out = ENDLESS_CODES[n]
    rng = random.Random(1000 * step + n)
    length = float(int(210 + 15 * step + rng.randint(0, 60)))
    t = Track(-LEAD_IN, code_in * CODE_HEIGHT)
    b = Builder(t, rng)
    # The first stretch stays gap-free: a car dropping in from a higher exit lands somewhere here.
    t.flat(LEAD_IN + 14)
    b.hill(rng.uniform(26, 36), rng.uniform(1.0, cfg["hill"] * 0.6))
    b.speed_pad(odds=cfg["props"]["speed"])
    # Now and then a reminder of the flip (gaps and moving parts bring their own warnings).
    b.add(prop(b.name("Tip"), TIP, t.x + 4, t.y + 3, size=(6, 6), tip=TIPS["flip"]), 30)
    t.flat(8)
    jumps_left = cfg["jumps"]
    obstacles = list(cfg["obstacles"])
    rng.shuffle(obstacles)
    used_obstacle = 0
    reserve = END_FLAT + 80.0  # kept for the way to the exit height
    while length - reserve - t.x > 40:
        room = length - reserve - t.x
        roll = rng.random()
        if jumps_left and t.x > 100 and t.x >= b.jump_clear_x and room > 150 and roll < 0.35:
            if t.y < 4:
                b.climb(30, 6)
            gap = rng.uniform(cfg["gap"] * 0.7, cfg["gap"])
            b.jump(rng.uniform(12, 16), rng.uniform(1.8, 2.6), gap, rng.uniform(2.0, 4.0),
                   tip=TIPS["gap"], tip_odds=100)
            jumps_left -= 1
        elif obstacles and used_obstacle < 2 and roll < 0.65 and room > 80:
            kind = obstacles[used_obstacle % len(obstacles)]
            used_obstacle += 1
            if kind == "bridge":
                if t.x < b.jump_clear_x:
                    b.flat(20)
                    continue
                b.add(prop(b.name("Tip"), TIP, t.x - 4, t.y + 3, size=(6, 6), tip=TIPS["move"]), 100)
                b.drop_bridge(rng.uniform(8, 11))
            else:
                FEATURES[kind](b)
        elif roll < 0.8 and room > 60:
            b.hill(rng.uniform(28, 50), rng.uniform(1.5, cfg["hill"]))
        elif roll < 0.9 and room > 70:
            b.rollers(rng.randint(2, 3), rng.uniform(16, 22), rng.uniform(0.8, 1.6))
        elif room > 60:
            b.climb(rng.uniform(40, 60), rng.choice([-1, 1]) * rng.uniform(3, 8))
        else:
            b.flat(room - 40)
        if rng.random() < 0.5:
            b.time_pickup(odds=cfg["props"]["time"])
        b.flat(rng.uniform(6, 14))
    # Reach the exit height, then the flat end the next piece starts under.
    dy = code_out * CODE_HEIGHT - t.y
    ease_len = max(40.0, 2.8 * abs(dy))
    t.flat(length - END_FLAT - ease_len - t.x)
    t.ease(ease_len, dy)
    t.flat(END_FLAT)
    assert abs(t.x - length) < 1e-6 and abs(t.y - code_out * CODE_HEIGHT) < 1e-6
    name = f"Endless/Map{step}/Map{n}"
    t.check(name)
    optional = [child for child, _ in b.optional]
    fields = {"In": code_in, "Out": code_out, "Long": length,
              "Prop": [{"Prop": child["name"], "Odds": odds} for child, odds in b.optional]}
    gate_x = length * 0.5
    gate_y = t.height_at(gate_x)
    deco = [arch("Arch", gate_x, (gate_y if gate_y is not None else code_in * CODE_HEIGHT) - 1.0, 9 + step, 6.0)]
    children = [track_look(t)] + b.children + optional + deco
    return piece(str(n), t, "MapCtrl", fields, children)


FEATURES = {"lift": Builder.lift_bump, "roller": Builder.roller, "tilt": Builder.tilt_plank,
            "elevator": Builder.elevator, "slidetilt": Builder.slide_tilt}


# ---------------------------------------------------------------------------------------------
# Level and racing pieces


def back_stop(t):
    """Ground behind the start point curving up into a stop, so a car rolling back stays on."""
    x0, y = t.x, t.y
    t.runs[0] = [(x0 + 20 * i / 20, y + 12 * (1 - i / 20) ** 2) for i in range(21)]
    t.x, t.y = t.runs[0][-1]
    t.steep_ok.append((x0, t.x))


def end_runout(t, b, run_len=140.0):
    """The finish gate, a long level run-out and a quarter pipe that turns the car back."""
    t.flat(6)
    gate_x = t.x
    b.add(prop("Finish", PASS, gate_x, t.y + 30, size=(3.0, 60.0)))
    b.add(finish_decor(gate_x, t.y))
    t.flat(run_len)
    # Quarter pipe: steeper and steeper, so even a fast car climbs, stops and rolls back. The last
    # points stand vertical: only reachable after the finish.
    r = 30.0
    x0, y0 = t.x, t.y
    for i in range(1, 31):
        a = (math.pi / 2) * i / 30
        t.runs[-1].append((x0 + r * math.sin(a), y0 + r * (1 - math.cos(a))))
    xe, ye = t.runs[-1][-1]
    t.runs[-1].append((xe, ye + 40))
    t.steep_ok.append((x0, xe))
    t.x, t.y = xe, ye + 40
    return gate_x


def finish_decor(x, y):
    """The finish gate's look: a chequered post and a ring over the road (local to the gate's foot)."""
    comps = []
    for k in range(6):
        yy = 2 + 4 * k
        color = "#FFFFFFFF" if k % 2 == 0 else "#FFFFFF60"
        comps.append(comp("LineRenderer", material=MATERIAL, positions=[[0, yy, 0.2], [0, yy + 3, 0.2]],
                          width=0.3, color=color, glowColor="#FFFFFFA0", glowWidth=1.0))
    ring = [(6 * math.cos(math.pi * i / 16), 10 + 6 * math.sin(math.pi * i / 16)) for i in range(17)]
    comps.append(comp("LineRenderer", positions=pts3(ring, 0.2), width=0.2, color="#FFFFFFFF",
                      glowColor="#FFD75AFF", glowWidth=0.9))
    return {"name": "FinishLook", "transform": {"position": [rnd(x), rnd(y), 0]}, "components": comps}


class LevelPlan:
    """One level or race: its piece templates and the start height of its ground."""

    def __init__(self, name, pieces, start_y):
        self.name = name
        self.pieces = pieces
        self.start_y = start_y


def level_difficulty(u, l, levels):
    return u + l / max(1, levels - 1)  # 0 .. chapters


def lay_features(b, rng, d, until, racing=False):
    """Fills the track up to x = `until` with features of difficulty d (0 easy .. 5 hard)."""
    t = b.t
    obstacles = [k for k, need in (("lift", 2.5), ("roller", 2.5), ("tilt", 3.0), ("elevator", 3.0),
                                    ("bridge", 3.5), ("slidetilt", 4.0)) if d >= need]
    while t.x < until - 70:
        roll = rng.random()
        room = until - t.x
        if d >= 1.4 and t.x >= b.jump_clear_x and room > 120 and roll < 0.3:
            if t.y < 4:
                b.climb(30, 6)
            gap = 5 + 2 * d
            b.jump(rng.uniform(12, 16), rng.uniform(1.8, 2.5), gap, rng.uniform(2.0, 3.5), landing=60)
            b.star_here()
        elif obstacles and roll < 0.55 and room > 90:
            kind = rng.choice(obstacles)
            if kind == "bridge":
                if t.x < b.jump_clear_x:
                    b.flat(20)
                    continue
                b.drop_bridge(rng.uniform(7, 9))
            else:
                FEATURES[kind](b)
        elif roll < 0.85:
            b.hill(rng.uniform(30, 50), rng.uniform(1.5, 2.0 + 0.8 * d))
        else:
            b.climb(rng.uniform(45, 60), rng.choice([-1, 1]) * rng.uniform(3, 4 + d))
        if racing and rng.random() < 0.5:
            b.flat(4)
            b.speed_pad(num0=0.5)
        b.flat(rng.uniform(8, 16))
    b.flat(max(0.0, until - t.x))


def split_track(t, cuts):
    """Splits one long track into pieces at the x positions `cuts` (each on level ground): every piece
    gets the runs (clipped) between its cut points, shifted to start at its own origin."""
    bounds = [0.0] + cuts + [None]
    out = []
    for i in range(len(bounds) - 1):
        a, b_ = bounds[i], bounds[i + 1]
        lo = -40.0 if i == 0 else a - LEAD_IN
        runs = []
        for run in t.runs:
            pts = [(x, y) for x, y in run if x >= lo - 1e-6 and (b_ is None or x <= b_ + 1e-6)]
            if len(pts) >= 2:
                runs.append([(x - a, y) for x, y in pts])
        out.append((a, b_, runs))
    return out


def level_pieces(kind, u, l, levels, tutorial=None):
    """Builds one level (kind "Level") or race (kind "Racing") as a list of piece templates."""
    racing = kind == "Racing"
    rng = random.Random((7919 if racing else 104729) * (u + 1) + 31 * l)
    d = level_difficulty(u, l, levels) + (0.5 if racing else 0.0)
    n_pieces = (3 + min(3, int(d))) if not racing else (4 + min(2, u + l // 3))
    piece_len = 150.0 if not racing else 170.0
    total = n_pieces * piece_len
    start_y = 0.0
    t = Track(-40.0, start_y)
    back_stop(t)
    b = Builder(t, rng)
    t.flat(30 - t.x)   # level ground from x = -20 past the start point (x = 0) to x = 30
    if tutorial is not None:
        tutorial(b)
    lay_features(b, rng, d, total - 200, racing)
    b.flat(max(0.0, total - 200 - t.x))
    # A last stretch down to the ground, the finish and its run-out.
    if t.y > 0.5:
        t.ease(max(50.0, 3 * t.y), -t.y)
    b.star_here()
    gate_x = end_runout(t, b)
    name = f"{kind}/Units{u}/Level{l}"
    t.check(name)
    # Stars: three spots spread over the level (crests, landings, the last straight).
    spots = sorted(b.stars)
    picks = []
    if spots:
        for frac in (0.2, 0.55, 0.95):
            target = spots[0][0] + (spots[-1][0] - spots[0][0]) * frac
            best = min(spots, key=lambda s: abs(s[0] - target))
            if best not in picks:
                picks.append(best)
    while len(picks) < 3:
        x = 60 + 80 * len(picks)
        picks.append((x, t.height_at(x) + 1.3))
    if not racing:
        for i, (x, y) in enumerate(picks[:3]):
            b.add(prop(f"Star{i}", STAR, x, y, radius=1.1))
    # Cut on level ground, one cut per piece boundary, as near the nominal lengths as possible.
    cuts = []
    for k in range(1, n_pieces):
        want = k * piece_len
        best = None
        for x0, x1, y in t.flat_spans:
            if x1 - x0 >= 2 * LEAD_IN + 2:
                c = min(max(want, x0 + LEAD_IN + 1), x1 - 1)
                if t.height_at(c) is not None and (best is None or abs(c - want) < abs(best - want)):
                    best = c
        if best is not None and (not cuts or best > cuts[-1] + 40) and best < gate_x - 20:
            cuts.append(float(round(best)))
    parts = split_track(t, cuts)
    ctrl = "RacingMapCtrl" if racing else "LevelMapCtrl"
    templates = []
    for i, (a, b_end, runs) in enumerate(parts):
        length = (b_end - a) if b_end is not None else (t.x - a)
        sub = Track(0, 0)
        sub.runs = runs
        children = [track_look(sub)]
        race_only = []
        for child in b.children:
            cx = child["transform"]["position"][0]
            if a <= cx < (b_end if b_end is not None else 1e9):
                moved = shift(child, -a)
                (race_only if racing and child["name"].startswith("SpeedUp") else children).append(moved)
        if racing:
            # The second child holds what only races have; the piece switches it on when it starts.
            race_only.append(race_decor(0.0, length, runs))
            children.insert(1, {"name": "Race", "active": False, "children": race_only})
        gy = sub.height_at(length * 0.5)
        children.append(arch("Arch", length * 0.5, (gy if gy is not None else 0.0) - 1.0, 9 + 2 * (i % 3), 6.0))
        templates.append(piece(str(i), sub, ctrl, {"Long": float(round(length, 3))}, children))
    if os.environ.get("MAPS_LAYOUT"):
        print(name, "cuts", cuts, "gate", round(gate_x), b.log)
    return LevelPlan(name, templates, start_y)


def race_decor(x0, x1, runs):
    """Racing-only scenery: chevrons along the way."""
    comps = []
    x = x0 + 20
    while x < x1 - 10:
        y = None
        for run in runs:
            if run[0][0] <= x <= run[-1][0]:
                for (xa, ya), (xb, yb) in zip(run, run[1:]):
                    if xa <= x <= xb:
                        y = ya + (yb - ya) * (x - xa) / max(xb - xa, 1e-9)
        if y is not None:
            comps.append(comp("LineRenderer", material=MATERIAL, positions=[[rnd(x - 1), rnd(y + 5), 1.0],
                                                                             [rnd(x + 0.6), rnd(y + 4), 1.0],
                                                                             [rnd(x - 1), rnd(y + 3), 1.0]],
                              width=0.12, color="#FFFFFFC0", glowColor="#FFFFFF60", glowWidth=0.5))
        x += 25
    return {"name": "Chevrons", "components": comps}


def shift(child, dx):
    c = json.loads(json.dumps(child))
    p = c.setdefault("transform", {}).setdefault("position", [0, 0, 0])
    p[0] = rnd(p[0] + dx)
    for comp_ in c.get("components", []):
        f = comp_["fields"]
        if comp_["type"] == "DynamicMapCtrl":
            for key in ("Target", "Target1"):
                if key in f:
                    f[key] = [rnd(f[key][0] + dx), f[key][1]]
    return c


def tutorial_for(level):
    """The first levels teach the one touch: a step panel before the first crest (the Teaching
    prop) and tips along the way."""
    def lay(b):
        t = b.t
        if level == 0:
            b.add(prop("Tip0", TIP, t.x + 6, t.y + 3, size=(8, 6), tip=TIPS["drive"]))
            t.flat(24)
            b.add(prop("Teaching0", TEACHING, t.x, t.y + 20, size=(2.0, 40.0)))
            t.flat(10)
            b.hill(40, 3.0)
            b.add(prop("Tip1", TIP, t.x + 6, t.y + 3, size=(8, 6), tip=TIPS["flip"]))
            t.flat(20)
            b.hill(50, 4.5)
        elif level == 1:
            t.flat(24)
            b.add(prop("Teaching0", TEACHING, t.x, t.y + 20, size=(2.0, 40.0)))
            t.flat(10)
            b.hill(50, 5.0)
            b.add(prop("Tip0", TIP, t.x + 6, t.y + 3, size=(8, 6), tip=TIPS["land"]))
            t.flat(20)
        elif level == 2:
            t.flat(24)
            b.add(prop("Teaching0", TEACHING, t.x, t.y + 20, size=(2.0, 40.0)))
            t.flat(10)
            b.add(prop("Tip0", TIP, t.x + 4, t.y + 3, size=(8, 6), tip=TIPS["jump"]))
            b.climb(30, 6)
            b.jump(14, 2.0, 6.0, 2.0)
            b.star_here()
    return lay


LEVEL_CHAPTERS = 5
LEVELS_PER_CHAPTER = 10
RACING_CHAPTERS = 2
RACES_PER_CHAPTER = 6
# Chapter gifts by big stars (one big star = three level stars): (NeedStar, Type, NumOrID).
LEVEL_GIFTS = [
    [(4, GOLD, 60), (7, THEME, 1), (10, GOLD, 150)],
    [(4, GOLD, 80), (7, CAR, 5), (10, GOLD, 200)],
    [(4, GOLD, 100), (7, THEME, 2), (10, THEME, 3)],
    [(4, GOLD, 120), (7, THEME, 4), (10, GOLD, 250)],
    [(4, GOLD, 150), (7, THEME, 5), (10, THEME, 6)],
]


# ---------------------------------------------------------------------------------------------
# Backdrop and material


def backdrop():
    rng = random.Random(99)
    z_sky = 160.0
    sky = comp("PolygonRenderer", sortingOrder=-100, points=[[-500, -150], [500, -150], [500, 260], [-500, 260]],
               shape=0, color="#1A0B3AFF", color2="#020108FF", gradient=True)
    verts, cols, tris = [], [], []
    for i in range(220):
        x, y, s = rng.uniform(-320, 320), rng.uniform(-20, 230), rng.uniform(0.5, 1.2)
        a = rng.uniform(0.5, 1.0)
        tint = rng.choice(["#FFFFFF", "#B4E6FF", "#FFC8F0", "#E6D2FF"])
        k = len(verts)
        verts += [[rnd(x - s), rnd(y), 0], [rnd(x), rnd(y + s), 0], [rnd(x + s), rnd(y), 0], [rnd(x), rnd(y - s), 0]]
        c = tint + format(int(a * 255), "02X")
        cols += [c, c, c, c]
        tris += [k, k + 1, k + 2, k, k + 2, k + 3]
    stars = comp("MeshRenderer", sortingOrder=-99, mesh={"vertices": verts, "colors": cols, "triangles": tris})
    # A striped setting sun low on the horizon.
    sun_r, sun_y = 26.0, -2.0
    sun = [(sun_r * math.cos(2 * math.pi * i / 48), sun_y + sun_r * math.sin(2 * math.pi * i / 48))
           for i in range(48)]
    sun_fill = comp("PolygonRenderer", sortingOrder=-98, points=pts2(sun), shape=0, color="#B0307AFF",
                    color2="#C8642AFF", gradient=True)
    stripes = []
    for k in range(5):
        yy = sun_y - 2 - 5 * k
        half = math.sqrt(max(0.0, sun_r ** 2 - (yy - sun_y) ** 2))
        stripes.append(comp("PolygonRenderer", sortingOrder=-97,
                            points=[[rnd(-half - 1), rnd(yy)], [rnd(half + 1), rnd(yy)],
                                    [rnd(half + 1), rnd(yy - 1.2 - k * 0.5)],
                                    [rnd(-half - 1), rnd(yy - 1.2 - k * 0.5)]],
                            shape=0, color="#0A0414FF"))
    sun_glow = comp("LineRenderer", sortingOrder=-96, positions=pts3(sun), width=0.5, color="#FF8CC8C0",
                    glowColor="#FF3CA060", glowWidth=4.0, loop=True)
    # Mountains: two ridges, the far one dimmer.
    ridges = []
    for depth, (amp, base, color, glow) in enumerate(((22, -12, "#7A2CFFC0", "#5A10D070"),
                                                       (14, -18, "#00D2FFC0", "#0096FF70"))):
        pts = []
        x = -420.0
        while x <= 420:
            wave = (0.55 + 0.25 * math.sin(x / (23 + 7 * depth) + depth) + 0.2 * math.sin(x / 7.3 + 2 * depth))
            pts.append((x, base + amp * max(0.0, wave) ** 1.5))
            x += 3
        fill = pts + [(420, base - 200), (-420, base - 200)]
        ridges.append({"name": f"Ridge{depth}", "transform": {"position": [0, 0, -20.0 * depth]}, "components": [
            comp("PolygonRenderer", sortingOrder=-95 + 2 * depth, points=pts2(fill), shape=0,
                 color="#0C0620FF", color2="#020108FF", gradient=True),
            comp("LineRenderer", sortingOrder=-94 + 2 * depth, positions=pts3(pts), width=0.6, color=color,
                 glowColor=glow, glowWidth=3.0, loop=False)]})
    camera = {
        "name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 11, -46]},
        "components": [
            comp("Camera", orthographic=False, fieldOfView=55.0, nearClipPlane=0.3, farClipPlane=400.0,
                 clearFlags=0, backgroundColor="#05030CFF", depth=0),
            comp("Bloom", threshold=0.6, intensity=0.8, radius=6.0),
            # The car and the ground ahead are the subject: the camera stands close, the track
            # runs through the lower third, the view leads in the direction of travel and pulls
            # back to keep a near racing ghost in the picture.
            comp("CameraCtrl", Tiaozheng=False, distance=22.0, carLow=0.32, lookAhead=3.5, leadSpeed=25.0,
                 ghostRange=24.0, maxDistance=40.0, settle=0.35, minWidth=12.5),
        ],
    }
    return {
        "name": "Space",
        "components": [comp("SpaceCtrl", Tiaozheng=False)],
        "children": [
            {"name": "Sky", "transform": {"position": [0, 0, z_sky]}, "components": [sky, stars]},
            {"name": "Sun", "transform": {"position": [0, 0, z_sky - 10]}, "components": [sun_fill] + stripes + [sun_glow]},
            {"name": "Ridges", "transform": {"position": [0, 0, z_sky - 30]}, "children": ridges},
            camera,
        ],
    }


def material():
    # The first theme colour until the game sets the chosen one (GameMain.ChangeColor).
    return {"blend": "alpha", "colors": {"_Color": [0.0, 0.898, 1.0, 1.0], "_GlowColor": [0.0, 0.898, 1.0, 1.0]}}


# ---------------------------------------------------------------------------------------------
# Output


def write(rel, data, compact=True):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        if compact:
            json.dump(data, f, ensure_ascii=False, separators=(",", ":"))
        else:
            json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def clear(folder):
    root = os.path.join(ASSETS, folder)
    if os.path.isdir(root):
        for dirpath, _, files in os.walk(root):
            for name in files:
                if name.endswith(".json"):
                    os.remove(os.path.join(dirpath, name))


NOTE = "Generated by tools/content/make_maps.py; edit the script, not this file."


def main():
    for folder in ("AllMaps/Endless", "AllMaps/Level", "AllMaps/Racing"):
        clear(folder)

    steps = []
    for s, cfg in enumerate(ENDLESS_STEPS):
        for n in range(len(ENDLESS_CODES)):
            tmpl = endless_piece(s, n)
            write(f"AllMaps/Endless/Map{s}/Map{n}.json", tmpl)
        steps.append({"MapNum": len(ENDLESS_CODES), "Grade": cfg["grade"], "MapLength": cfg["length"]})
    endless = {
        "_about": NOTE + " Endless[i] is difficulty step i (pieces in AllMaps/Endless/Map{i}); the last "
                         "step's Grade is never reached. AddTimeSet: the time wall jumps Distance ahead "
                         "once the run has covered AllDistance.",
        "Endless": steps,
        "AddTimeSet": [{"AllDistance": a, "Distance": d} for a, d in
                       ((0, 400), (2000, 480), (4000, 560), (7000, 640), (11000, 720), (16000, 800))],
    }
    write("Setting/EndlessSetting.json", endless, compact=False)

    units = []
    for u in range(LEVEL_CHAPTERS):
        levels = []
        for l in range(LEVELS_PER_CHAPTER):
            tut = tutorial_for(l) if u == 0 and l < 3 else None
            plan = level_pieces("Level", u, l, LEVELS_PER_CHAPTER, tut)
            for i, tmpl in enumerate(plan.pieces):
                write(f"AllMaps/Level/Units{u}/Level{l}/Map{i}.json", tmpl)
            levels.append({"MapNum": len(plan.pieces), "StarPosY": int(plan.start_y) + 1})
        gifts = [{"NeedStar": n, "Type": ty, "NumOrID": v} for n, ty, v in LEVEL_GIFTS[u]]
        units.append({"Gifts": gifts, "Levels": levels})
    write("Setting/LevelSetting.json", {"_about": NOTE + " Units[u].Levels[l] is AllMaps/Level/Units{u}/Level{l}.",
                                         "Units": units}, compact=False)

    racing = []
    for u in range(RACING_CHAPTERS):
        levels = []
        for l in range(RACES_PER_CHAPTER):
            plan = level_pieces("Racing", u, l, RACES_PER_CHAPTER)
            for i, tmpl in enumerate(plan.pieces):
                write(f"AllMaps/Racing/Units{u}/Level{l}/Map{i}.json", tmpl)
            levels.append({"MapNum": len(plan.pieces), "StarPosY": int(plan.start_y) + 1})
        racing.append({"Levels": levels})
    write("Setting/RacingSetting.json", {"_about": NOTE + " Racing[u].Levels[l] is AllMaps/Racing/Units{u}/Level{l}.",
                                          "Racing": racing}, compact=False)

    write("AllMaps/Space.json", backdrop())
    os.makedirs(os.path.join(ASSETS, "Material"), exist_ok=True)
    with open(os.path.join(ASSETS, "Material", "Map.mat"), "w", encoding="utf-8") as f:
        json.dump(material(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
