#!/usr/bin/env python3
"""Writes assets/Sandbox/Sandbox.json: the sandbox's scene template (a slope with a jump, a one-touch
car with a crash roof, a trigger zone, a following camera with bloom, a far backdrop line)."""
import json
import math
import os

TRACK_LAYER = 8


def track_points(start, end):
    pts = []
    x = start
    while x <= end:
        if x < 5:
            y = 0.0
        elif x < 35:  # the slope down
            y = -0.28 * (x - 5)
        elif x < 55:  # a dip and the jump ramp
            y = -8.4 + 3.2 * (1 - math.cos((x - 35) / 20 * math.pi))
        elif x < 70:  # the gap's landing slope
            y = -6.0 - 0.15 * (x - 55)
        else:  # rolling ground
            y = -8.25 + 1.2 * math.sin((x - 70) / 9.0)
        pts.append([round(x, 3), round(y, 3)])
        x += 0.9
    return pts


def circle(radius, n=18):
    return [[round(radius * math.cos(2 * math.pi * i / n), 4), round(radius * math.sin(2 * math.pi * i / n), 4), 0]
            for i in range(n)]


def rect(w, h):
    return [[-w / 2, -h / 2, 0], [w / 2, -h / 2, 0], [w / 2, h / 2, 0], [-w / 2, h / 2, 0]]


def comp(type_, **fields):
    return {"type": type_, "fields": fields}


def wheel(name, x):
    return {"name": name, "layer": 0, "transform": {"position": [x, -0.45, 0]},
            "components": [comp("CircleCollider2D", radius=0.42, sharedMaterial={"friction": 0.15, "bounciness": 0.05}),
                           comp("LineRenderer", positions=circle(0.42), width=0.08, color="#FFE65AFF",
                                glowColor="#FFB000FF", glowWidth=0.22, loop=True, useWorldSpace=False)]}


def main():
    car = {
        "name": "Car", "tag": "Player", "layer": 0,
        "transform": {"position": [0, 0.9, 0]},
        "components": [
            comp("Rigidbody2D", bodyType=0, useAutoMass=False, mass=1.2, drag=0.05, angularDrag=0.6, gravityScale=1.0),
            comp("BoxCollider2D", size=[2.0, 0.55], offset=[0, 0], sharedMaterial={"friction": 0.4, "bounciness": 0.0}),
            comp("PolygonRenderer", points=[[-1, -0.28], [1, -0.28], [1.05, 0.1], [0.45, 0.3], [-0.5, 0.55],
                                             [-1, 0.28]],
                 shape=0, color="#FF3C96FF", color2="#A0145AFF", gradient=True),
            comp("LineRenderer", positions=[[-1, -0.28, 0], [1, -0.28, 0], [1.05, 0.1, 0], [0.45, 0.3, 0],
                                            [-0.5, 0.55, 0], [-1, 0.28, 0]],
                 width=0.05, color="#FFC8E6FF", glowColor="#FF5AB4FF", glowWidth=0.22, loop=True, useWorldSpace=False),
            comp("SandboxCar", driveForce=14.0, maxSpeed=16.0, turnSpeed=220.0, airGrace=0.15, groundLayer=TRACK_LAYER,
                 crashSound="Sandbox/Sound/crash"),
            comp("AudioSource", volume=0.9, loop=False, playOnAwake=False),
        ],
        "children": [
            {"name": "Roof", "tag": "Die", "layer": 0, "transform": {"position": [-0.1, 0.45, 0]},
             "components": [comp("BoxCollider2D", size=[0.9, 0.25])]},
            wheel("WheelBack", -0.65),
            wheel("WheelFront", 0.7),
        ],
    }
    def piece(name, points):
        return {
            "name": name, "layer": TRACK_LAYER,
            "components": [
                comp("EdgeCollider2D", points=points, sharedMaterial={"friction": 0.9, "bounciness": 0.0}),
                comp("PolygonRenderer", points=points, shape=1, thickness=6.0, color="#0A5A6EFF",
                     color2="#02080CFF", gradient=True),
                comp("LineRenderer", positions=[[x, y, 0] for x, y in points], width=0.12, color="#9BFFFFFF",
                     glowColor="#00D2FFFF", glowWidth=0.6, loop=False, useWorldSpace=False),
            ],
        }

    # Two pieces with a gap to jump between the ramp and the landing slope.
    ground = {"name": "Track", "children": [piece("Ramp", track_points(-20.0, 54.5)),
                                            piece("Landing", track_points(60.1, 160.0))]}
    zone_x, zone_y = 22.0, -3.6
    zone = {
        "name": "Zone", "layer": 2, "transform": {"position": [zone_x, zone_y, 0]},
        "components": [
            comp("BoxCollider2D", size=[4.0, 4.0], isTrigger=True),
            comp("LineRenderer", positions=rect(4.0, 4.0), width=0.08, color="#3399FFFF", glowColor="#3399FFFF",
                 glowWidth=0.4, loop=True, useWorldSpace=False),
            comp("TriggerZone", idleColor="#3399FFFF", activeColor="#FFE633FF"),
        ],
        "children": [
            {"name": "Label", "transform": {"position": [0, 2.6, 0]},
             "components": [comp("TextMesh", text="ZONE 0", fontSize=48, characterSize=0.3, anchor=4,
                                 color="#FFFFFFFF")]},
        ],
    }
    backdrop = {
        "name": "Backdrop", "transform": {"position": [0, 0, 30]},
        "components": [
            comp("LineRenderer", positions=[[x * 1.0, 6 + 4 * math.sin(x / 7.0), 0] for x in range(-60, 260, 3)],
                 width=0.25, color="#7A2CFFFF", glowColor="#5A10D0FF", glowWidth=1.2, loop=False, useWorldSpace=False),
        ],
    }
    camera = {
        "name": "Main Camera", "tag": "MainCamera",
        "transform": {"position": [4, 3.5, -24]},
        "components": [
            comp("Camera", orthographic=False, fieldOfView=60.0, nearClipPlane=0.3, farClipPlane=200.0,
                 clearFlags=0, backgroundColor="#05030CFF", depth=0),
            comp("Bloom", threshold=0.75, intensity=0.7, radius=5.0),
            comp("FollowCamera", target="Car", offset=[4.0, 2.5, -24.0], lookAhead=[4.0, 0.5, 0.0]),
        ],
    }
    music = {"name": "Music", "components": [comp("AudioSource", clip="Sandbox/Sound/drone", volume=0.25, loop=True,
                                                   playOnAwake=True)]}
    scene = {"name": "Sandbox", "children": [backdrop, ground, zone, car, camera, music]}
    # The camera refers to the car by its path from the template root.
    out = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Sandbox", "Sandbox.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
