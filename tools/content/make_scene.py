#!/usr/bin/env python3
"""Writes the game's scene template assets/Scenes/Game.json: the game controller, the screen root
"Canvas" with its "Main", the backdrop follower carrying the main camera, the ghost camera, the map
parent, the time wall and the frame-rate watcher. Run from anywhere; --check exits 1 when the
committed file differs from what this script writes."""

import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "assets" / "Scenes" / "Game.json"

BACKGROUND = "#07041AFF"


def space():
    tree = json.loads((ROOT / "assets" / "AllMaps" / "Space.json").read_text(encoding="utf-8"))
    tree["name"] = "Space"
    return tree


def scene():
    return {
        "name": "Game",
        "children": [
            {
                # The screens' root comes first: the game controller's screen manager looks it up.
                "name": "Canvas",
                "layer": 5,
                "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]},
                "components": [
                    {"type": "Canvas", "fields": {"renderMode": 0, "sortingOrder": 0}},
                    {
                        "type": "CanvasScaler",
                        "fields": {
                            "uiScaleMode": 1,
                            "referenceResolution": [1080, 1920],
                            "screenMatchMode": 0,
                            "matchWidthOrHeight": 0,
                        },
                    },
                    {"type": "GraphicRaycaster", "fields": {}},
                ],
                "children": [
                    {
                        "name": "Main",
                        "layer": 5,
                        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]},
                    }
                ],
            },
            # The backdrop follower with the sky and the main camera under it, as the map generator
            # draws it (assets/AllMaps/Space.json).
            space(),
            {
                # The ghost's camera: a small view in the top corner that watches the racing ghost.
                "name": "Ghost Camera",
                "transform": {"position": [6, 3, -30]},
                "components": [
                    {
                        "type": "Camera",
                        "fields": {
                            "orthographic": False,
                            "fieldOfView": 50.0,
                            "nearClipPlane": 0.3,
                            "farClipPlane": 400.0,
                            "clearFlags": 1,
                            "backgroundColor": BACKGROUND,
                            "depth": -1,
                            "rect": {"x": 0.0, "y": 0.0, "width": 0.0, "height": 0.0},
                        },
                    },
                    {"type": "CameraCtrl", "fields": {"Tiaozheng": False}},
                ],
            },
            {"name": "Maps", "transform": {"position": [0, 0, 0]}},
            {
                "name": "TimeWall",
                "transform": {"position": [-10000, 0, 0]},
                "components": [
                    {"type": "BoxCollider2D", "fields": {"isTrigger": True, "size": [1.0, 200.0]}},
                    {"type": "TimeWallCtrl", "fields": {}},
                ],
            },
            {
                "name": "GameMain",
                "components": [
                    {
                        "type": "GameMain",
                        "fields": {
                            "SelectLanguage": 0,
                            "LanguageSetting": "Setting/LanguageSetting",
                            "EndlessSetting": "Setting/EndlessSetting",
                            "LevelSetting": "Setting/LevelSetting",
                            "RacingSetting": "Setting/RacingSetting",
                            "MapMat": "Material/Map",
                            "MapParent": "Maps",
                            "TimeWallCtrl": "TimeWall",
                        },
                    },
                    {"type": "FPSCtrl", "fields": {"UpdateTime": 1.0}},
                    # The run's engine, flips, landings and crash on the sound channel.
                    {"type": "RunSounds", "fields": {}},
                ],
            },
        ],
    }


def main():
    text = json.dumps(scene(), indent=2, ensure_ascii=False) + "\n"
    if "--check" in sys.argv:
        if not OUT.exists() or OUT.read_text(encoding="utf-8") != text:
            print(f"{OUT} is out of date: run {Path(__file__).name}")
            return 1
        return 0
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(text, encoding="utf-8")
    print(f"wrote {OUT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
