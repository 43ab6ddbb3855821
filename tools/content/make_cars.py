#!/usr/bin/env python3
"""Writes the car templates from the car table tools/content/cars.json:
assets/Player/Player{n}.json (the player's cars) and assets/PlayerGhost/Player{n}.json (their ghosts),
plus assets/PlayerGhost/Player255.json, the ghost of the teaching replays.

A car: a physics body (tag "Player", layer 12) with a chassis collider, two wheel colliders and a
crash collider on the roof (tag "Die"); PlayerCtrl; a body part that bounces on landing and two wheels
that spin (WheelCtrl); neon shapes that glow under the bloom; a finish burst (PPS, off until the finish).
A wheel spins about its own right axis, so each wheel object is turned to point that axis into the screen
and its drawing is turned back into the picture plane.

A ghost: the same shapes, see-through, on layer 13 (which makes no contacts with the cars), held by
a body that never moves by itself (GhostPlayerCtrl places it), nothing tagged "Player" or "Die".
"""
import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
CARS = ROOT / "tools" / "content" / "cars.json"
PLAYER_DIR = ROOT / "assets" / "Player"
GHOST_DIR = ROOT / "assets" / "PlayerGhost"

CAR_LAYER = 12    # the layer that can pass the finish line
GHOST_LAYER = 13  # makes no contacts with CAR_LAYER nor with itself (SetupCarLayers)
TEACHING_GHOST = 255

# The landing bounce of the body: down, up a little, back (seconds, units).
SHAKE = [[0.0, 0.0, 0.0, 0.0], [0.07, -0.1, 0.0, 0.0], [0.18, 0.05, 0.0, 0.0], [0.3, 0.0, 0.0, 0.0]]

# Draw order inside one car: body, its details, wheels on top; ghosts behind the player's car.
ORDER_BODY, ORDER_DETAIL, ORDER_WHEEL = 20, 21, 22
GHOST_ORDER_SHIFT = -15


def r4(v):
    return round(v, 4)


def comp(type_, **fields):
    return {"type": type_, "fields": fields}


def with_alpha(color, alpha):
    """'#RRGGBB' or '#RRGGBBAA' with the alpha byte replaced (0..1)."""
    return color[:7] + "%02X" % max(0, min(255, round(alpha * 255)))


def shade(color, factor):
    """'#RRGGBB..' with its red, green and blue scaled by `factor` (alpha kept)."""
    rgb = [min(255, round(int(color[i:i + 2], 16) * factor)) for i in (1, 3, 5)]
    return "#" + "".join("%02X" % v for v in rgb) + color[7:]


def circle(radius, n=20, cx=0.0, cy=0.0):
    return [[r4(cx + radius * math.cos(2 * math.pi * i / n)), r4(cy + radius * math.sin(2 * math.pi * i / n))]
            for i in range(n)]


def arc(cx, cy, rx, ry, a0, a1, n):
    return [[r4(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n))),
             r4(cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n)))] for i in range(n + 1)]


def outline(shape, L, H, C):
    """The body's outline (counter-clockwise), origin at the chassis centre; returns (body, window)."""
    x0, x1, y0, y1 = -L / 2, L / 2, -H / 2, H / 2
    top = y1 + C
    if shape == "hatch":
        body = [[x0, y0], [x1, y0], [x1, y1 * 0.35], [x1 - 0.12, y1], [0.25 * L, y1], [0.05 * L, top],
                [-0.32 * L, top], [x0 + 0.02, y1 + 0.2 * C], [x0, y1 * 0.4]]
        window = [[0.18 * L, y1 + 0.06], [0.03 * L, top - 0.07], [-0.28 * L, top - 0.07], [-0.36 * L, y1 + 0.06]]
    elif shape == "coupe":
        body = [[x0, y0], [x1, y0], [x1 + 0.04, y1 * 0.2], [x1 - 0.2, y1], [0.14 * L, y1 + 0.1 * C],
                [-0.02 * L, top], [-0.24 * L, top], [-0.42 * L, y1 + 0.1 * C], [x0, y1 * 0.6]]
        window = [[0.1 * L, y1 + 0.12 * C + 0.04], [-0.03 * L, top - 0.06], [-0.22 * L, top - 0.06],
                  [-0.36 * L, y1 + 0.12 * C + 0.04]]
    elif shape == "buggy":
        body = [[x0 + 0.1, y0], [x1 - 0.05, y0], [x1, y1 * 0.3], [x1 - 0.25, y1], [0.22 * L, y1],
                [0.1 * L, top], [-0.3 * L, top], [-0.34 * L, y1], [x0, y1 * 0.5]]
        window = [[0.16 * L, y1 + 0.05], [0.08 * L, top - 0.08], [-0.26 * L, top - 0.08], [-0.29 * L, y1 + 0.05]]
    elif shape == "wedge":
        body = [[x0, y0], [x1, y0], [x1 + 0.05, y0 + 0.12], [0.15 * L, y1], [-0.05 * L, top],
                [-0.3 * L, top], [-0.42 * L, y1 + 0.3 * C], [x0, y1 + 0.15 * C]]
        window = [[0.08 * L, y1 + 0.04], [-0.07 * L, top - 0.06], [-0.27 * L, top - 0.06], [-0.34 * L, y1 + 0.04]]
    elif shape == "truck":
        body = [[x0, y0], [x1, y0], [x1, y1 * 0.5], [x1 - 0.1, y1], [0.3 * L, y1], [0.22 * L, top],
                [-0.05 * L, top], [-0.08 * L, y1], [x0, y1], [x0, y1 * 0.2]]
        window = [[0.24 * L, y1 + 0.05], [0.18 * L, top - 0.08], [-0.01 * L, top - 0.08], [-0.03 * L, y1 + 0.05]]
    elif shape == "bubble":
        body = [[x0 + 0.05, y0], [x1 - 0.05, y0]] + arc(0, y0 + 0.05, L / 2, H + C - 0.05, 0, 180, 14)[1:-1]
        window = arc(0.05 * L, y1 - 0.02, 0.3 * L, C * 0.8, 15, 165, 8)
    else:
        raise SystemExit(f"unknown car shape {shape!r}")
    return [[r4(x), r4(y)] for x, y in body], [[r4(x), r4(y)] for x, y in window]


def chassis(L, H):
    """The chassis collider: the lower body, without the cabin (the roof has its own collider)."""
    x0, x1, y0, y1 = -L / 2, L / 2, -H / 2, H / 2
    return [[r4(x), r4(y)] for x, y in [[x0, y0], [x1, y0], [x1, y1 * 0.4], [x1 - 0.15, y1], [x0 + 0.1, y1],
                                         [x0, y1 * 0.4]]]


def line(points, width, color, glow, glow_width, loop, order):
    return comp("LineRenderer", positions=[[x, y, 0] for x, y in points], width=width, color=color,
                glowColor=glow, glowWidth=glow_width, loop=loop, useWorldSpace=False, sortingOrder=order)


def fill(points, color, color2=None, order=ORDER_BODY):
    fields = {"points": [[x, y] for x, y in points], "shape": 0, "color": color, "sortingOrder": order}
    if color2:
        fields.update(color2=color2, gradient=True)
    return {"type": "PolygonRenderer", "fields": fields}


class Style:
    """Colours of one template: the car's own, or see-through for a ghost."""

    def __init__(self, look, ghost, alpha_fill=0.22, alpha_line=0.45):
        self.look, self.ghost = look, ghost
        self.af = alpha_fill if ghost else 1.0
        self.al = alpha_line if ghost else 1.0
        self.shift = GHOST_ORDER_SHIFT if ghost else 0

    def c(self, key, alpha=None):
        return with_alpha(self.look[key], self.al if alpha is None else alpha)

    def order(self, base):
        return base + self.shift


def wheel(name, x, y, radius, body_path, style, friction, tag, layer, spin_seed):
    """An axle with the wheel's collider; under it the spinning wheel, turned so its right axis points
    into the screen; under that the drawing, turned back into the picture plane."""
    look = style.look
    spokes = []
    for k in range(3):
        a = math.radians(spin_seed * 17 + k * 120)
        spokes += [[r4(radius * 0.78 * math.cos(a)), r4(radius * 0.78 * math.sin(a))], [0.0, 0.0]]
    spokes = spokes[:-1]
    rim = {
        "name": "Rim", "layer": layer, "transform": {"rotation": [0, -90, 0]},
        "components": [
            fill(circle(radius * 0.92, 18), with_alpha("#0A0A14", style.af), order=style.order(ORDER_WHEEL)),
            line(circle(radius, 20), 0.07, style.c("wheel"), style.c("wheelGlow", style.al * 0.8), 0.22, True,
                 style.order(ORDER_WHEEL) + 1),
            line(spokes, 0.045, style.c("wheel"), style.c("wheelGlow", style.al * 0.6), 0.12, False,
                 style.order(ORDER_WHEEL) + 1),
            line(circle(radius * 0.22, 10), 0.04, style.c("trim"), style.c("glow", style.al * 0.7), 0.1, True,
                 style.order(ORDER_WHEEL) + 2),
        ],
    }
    spinner = {
        "name": "Wheel", "layer": layer, "transform": {"rotation": [0, 90, 0]},
        "components": [comp("WheelCtrl", IsWheel=True, Rig=body_path, IsGhost=style.ghost, Shake=[])],
        "children": [rim],
    }
    return {
        "name": name, "tag": tag, "layer": layer, "transform": {"position": [r4(x), r4(y), 0]},
        "components": [comp("CircleCollider2D", radius=r4(radius),
                            sharedMaterial={"friction": friction, "bounciness": 0.0})],
        "children": [spinner],
    }


def body_part(look, style, L, H, C):
    """The bouncing body: filled outline, glowing edge, window, lights and an under-glow."""
    shape, window = outline(look["shape"], L, H, C)
    x0, x1, y0 = -L / 2, L / 2, -H / 2
    head = [[r4(x1 - 0.16), r4(H * 0.05)], [r4(x1 - 0.01), r4(H * 0.05)], [r4(x1 - 0.01), r4(H * 0.28)],
            [r4(x1 - 0.16), r4(H * 0.28)]]
    tail = [[r4(x0 + 0.01), r4(H * 0.05)], [r4(x0 + 0.12), r4(H * 0.05)], [r4(x0 + 0.12), r4(H * 0.25)],
            [r4(x0 + 0.01), r4(H * 0.25)]]
    comps = [
        # A deep fill under a bright edge: the edge carries the glow, the fill only the colour.
        fill(shape, shade(style.c("body", style.af), 0.6), shade(style.c("body2", style.af), 0.5),
             style.order(ORDER_BODY)),
        line(shape, 0.06, style.c("body"), style.c("glow", style.al * 0.9), 0.26, True, style.order(ORDER_DETAIL)),
        comp("WheelCtrl", IsWheel=False, Shake=SHAKE, IsGhost=style.ghost),
    ]
    details = [
        {"name": "Window", "components": [
            fill(window, with_alpha("#101A2E", 0.85 * style.af), with_alpha("#05070E", style.af),
                 style.order(ORDER_DETAIL)),
            line(window, 0.03, style.c("trim", style.al * 0.8), style.c("glow", style.al * 0.5), 0.1, True,
                 style.order(ORDER_DETAIL) + 1)]},
        {"name": "HeadLight", "components": [
            fill(head, with_alpha("#FFF8C8", style.al), order=style.order(ORDER_DETAIL) + 1),
            line(head, 0.02, with_alpha("#FFFFFF", style.al), with_alpha("#FFE680", style.al * 0.9), 0.3, True,
                 style.order(ORDER_DETAIL) + 2)]},
        {"name": "TailLight", "components": [
            fill(tail, with_alpha("#FF2040", style.al), order=style.order(ORDER_DETAIL) + 1),
            line(tail, 0.02, with_alpha("#FF8090", style.al), with_alpha("#FF0020", style.al * 0.9), 0.25, True,
                 style.order(ORDER_DETAIL) + 2)]},
        {"name": "UnderGlow", "components": [
            line([[r4(x0 + 0.25), r4(y0 - 0.03)], [r4(x1 - 0.25), r4(y0 - 0.03)]], 0.04, style.c("glow"),
                 style.c("glow", style.al * 0.7), 0.55, False, style.order(ORDER_BODY) - 1)]},
    ]
    return {"name": "Body", "transform": {"position": [0, 0, 0]}, "components": comps, "children": details}


def finish_burst(look, number):
    return {
        "name": "PPS", "active": False,
        "components": [comp("ParticleBurst", count=90, lifetime=1.4, speedMin=2.0, speedMax=8.0, sizeStart=0.28,
                            sizeEnd=0.03, colorStart=with_alpha(look["glow"], 1.0),
                            colorEnd=with_alpha(look["trim"], 0.0), direction=90.0, spread=170.0, gravity=5.0,
                            playOnEnable=True, seed=1000 + number)],
    }


def build(car, ghost, number=None, style=None):
    look = car["look"]
    number = car["number"] if number is None else number
    style = style or Style(look, ghost)
    L, H, C = look["length"], look["height"], look["cabin"]
    r, base = look["wheelRadius"], look["wheelBase"]
    layer = GHOST_LAYER if ghost else CAR_LAYER
    tag = "Ghost" if ghost else "Player"
    wheel_y = -H / 2 - 0.12
    _, window = outline(look["shape"], L, H, C)
    xs = [p[0] for p in window]
    roof_w = max(0.35, (max(xs) - min(xs)) * 0.95)
    roof_x = (max(xs) + min(xs)) / 2
    roof = {
        "name": "Roof", "tag": "Ghost" if ghost else "Die", "layer": layer,
        "transform": {"position": [r4(roof_x), r4(H / 2 + C - 0.08), 0]},
        "components": [comp("BoxCollider2D", size=[r4(roof_w), 0.16],
                            sharedMaterial={"friction": 0.4, "bounciness": 0.0})],
    }
    children = [
        body_part(look, style, L, H, C),
        roof,
        wheel("AxleBack", -base / 2, wheel_y, r, "", style, 0.3, tag, layer, number),
        wheel("AxleFront", base / 2, wheel_y, r, "", style, 0.3, tag, layer, number + 1),
    ]
    if ghost:
        rig = comp("Rigidbody2D", bodyType=0, useAutoMass=False, mass=1.0, gravityScale=0.0, constraints=7,
                   angularDrag=0.0)
        ctrl = comp("GhostPlayerCtrl", m_Body="Body", ID=number)
    else:
        rig = comp("Rigidbody2D", bodyType=0, useAutoMass=False, mass=car["mass"], drag=car["Drag"],
                   angularDrag=0.3, gravityScale=1.0, customCenterOfMass=True, centerOfMass=[0.0, r4(-H * 0.4)])
        ctrl = comp("PlayerCtrl", m_Body="Body", ID=number, PPS="PPS")
        children.append(finish_burst(look, number))
    return {
        "name": f"Player{number}", "tag": tag, "layer": layer,
        "transform": {"position": [0, 0, 0]},
        "components": [
            rig,
            comp("PolygonCollider2D", points=chassis(L, H), sharedMaterial={"friction": 0.3, "bounciness": 0.0}),
            ctrl,
        ],
        "children": children,
    }


def teaching_look(base_look):
    look = dict(base_look)
    look.update(body="#78F0FF", body2="#1A5A78", glow="#40E0FF", trim="#E8FFFF", wheel="#FFFFFF",
                wheelGlow="#40E0FF")
    return look


def dump(value, indent=0):
    """JSON with one key per line, but number lists (points, colours, curve keys) kept on one line."""
    pad = " " * indent
    flat = json.dumps(value, ensure_ascii=False)
    if not isinstance(value, (dict, list)) or len(flat) <= 90 or (
            isinstance(value, list) and all(isinstance(v, list) and all(isinstance(n, (int, float)) for n in v)
                                            for v in value)):
        return flat
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + " " + dump(v, indent + 1) for v in value) + "\n" + pad + "]"
    return "{\n" + ",\n".join(pad + " " + json.dumps(k) + ": " + dump(v, indent + 1)
                                for k, v in value.items()) + "\n" + pad + "}"


def write(path, tree):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(dump(tree) + "\n", encoding="utf-8")


def main():
    cars = sorted(json.loads(CARS.read_text(encoding="utf-8"))["cars"], key=lambda c: c["number"])
    for i, car in enumerate(cars):
        if car["number"] != i:
            raise SystemExit(f"{CARS}: car numbers must run 0..{len(cars) - 1} without gaps")
        write(PLAYER_DIR / f"Player{i}.json", build(car, ghost=False))
        write(GHOST_DIR / f"Player{i}.json", build(car, ghost=True))
    # The teaching ghost is what the teaching replay shows: car 0's shape as a bright hologram.
    teach = dict(cars[0], look=teaching_look(cars[0]["look"]))
    write(GHOST_DIR / f"Player{TEACHING_GHOST}.json",
          build(teach, ghost=True, number=TEACHING_GHOST,
                style=Style(teach["look"], True, alpha_fill=0.55, alpha_line=0.85)))


if __name__ == "__main__":
    main()
