#!/usr/bin/env python3
"""Writes the templates of the award pop-up and the tip toast (assets/UI/UI_Award.json, UI_Tip.json).

The look is the game's neon one: dark panels on a dimmed backdrop, edges that glow in cyan and
magenta, bright readable labels and buttons that darken when pressed. Layout is for a phone held
upright against the 1080 x 1920 reference canvas; everything hangs from the centre, so the pop-ups
stay whole on taller (1080 x 2520) and squarer (600 x 800) screens. Run it after changing it:
    python3 tools/screens/make_popups.py
"""
import json
import pathlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, ring,
                  shape, stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]


def award():
    # The logo's drawn stand-in (a ribbon with its title) is clipped by the logo's rectangle, so it
    # unfolds with it; the code hides it when the logo's picture exists.
    logo = node("AwardLogo", rect((0.5, 1), size=(780, 170), pos=(0, 0)),
                [{"type": "Image", "fields": {"color": "#FFFFFF00", "raycastTarget": False}},
                 {"type": "RectMask2D"}],
                [node("Ribbon", stretch(), [shape("#B0168F", 34, softness=2, top="#FF4FE0")]),
                 node("Shine", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-60, 8), pos=(0, -10)),
                      [shape("#FFC6F5B0", 4)]),
                 # The title keeps to the ribbon picture's free middle band (480 of 780 units).
                 node("LogoTitle", rect((0, 0), (1, 1), size=(-300, 0)), [text("奖励", 72, "#FFFFFF", best_fit=True, overflow=False)])])
    def stand_in(color, glyph, active=True):
        """The drawn stand-in of a prize picture: a disc with a glyph; the code tints and labels it."""
        return node("Placeholder", stretch(), [], [
            node("Disc", stretch(), [ring(color, 400)]),
            node("Inner", stretch(-70), [ring("#FFF1B8", 12)]),
            node("Glyph", stretch(-80), [text(glyph, 150, "#1A1030")]),
        ], active=active)
    tile = node("AwardBg", rect(size=(560, 560), pos=(0, 80)),
                [{"type": "Image", "fields": {"color": "#121A3E", "raycastTarget": False}}],
                [node("Award", rect(size=(380, 380)),
                      [{"type": "Image", "fields": {"color": "#FFFFFF00", "raycastTarget": False}}],
                      [stand_in(GOLD, "G")]),
                 node("Placeholder", rect(size=(380, 380)), [], stand_in(MAGENTA, "T")["children"],
                      active=False)])
    collect = node("btn_MaskBg", rect((0.5, 0), pivot=(0.5, 0), size=(580, 150), pos=(0, 70)),
                   [shape("#00C27A", 75, top="#3DFFB5", raycast=True), pressable()],
                   [node("Label", stretch(), [text("领取", 64, "#03150E"), localised("领取", "COLLECT", 64)])])
    content = node("Content", stretch(), [], [
        node("Title", rect((0.5, 1), size=(800, 80), pos=(0, -150)),
             [text("恭喜获得", 54, CYAN), localised("恭喜获得", "YOU GOT", 54)]),
        node("TileGlow", rect(size=(620, 620), pos=(0, 80)), [shape(CYAN + "80", 40, softness=30)]),
        node("TileRim", rect(size=(572, 572), pos=(0, 80)), [shape(CYAN, 8, softness=2, top=MAGENTA)]),
        tile,
        node("Num", rect(size=(820, 130), pos=(0, -300)), [text("0", 100, GOLD)]),
        node("BtnGlow", rect((0.5, 0), pivot=(0.5, 0), size=(640, 210), pos=(0, 40)),
             [shape("#3DFFB580", 105, softness=30)]),
        collect,
        logo,
    ], active=False)
    panel = node("Bg", rect(size=(900, 1240), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35,
                                                       "OpenPos": [0, 20], "ClosePos": [0, -2600]}}],
                 glow_frame(MAGENTA, CYAN, 56, 34) + [content])
    mask = node("btn_Mask", stretch(), [{"type": "Image", "fields": {"color": "#02030ADD"}},
                                        pressable("#FFFFFF")])
    return node("UI_Award", stretch(), [{"type": "UI_Award", "fields": {
        "Bg": "Bg", "AwardBg": "Bg/Content/AwardBg", "Award": "Bg/Content/AwardBg/Award",
        "AwardLogo": "Bg/Content/AwardLogo", "Num": "Bg/Content/Num",
        "LogoTitle": "Bg/Content/AwardLogo/LogoTitle"}}], [mask, panel])


def tip():
    toast = node("Tip", rect(size=(920, 140)), [], [
        node("Glow", stretch(56), [shape(CYAN + "55", 98, softness=28)]),
        node("Rim", stretch(6), [shape(MAGENTA, 73, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK + "F0", 70, top=INK_TOP + "F0")]),
        node("Text", stretch(-80), [text("", 46, "#FFFFFF", best_fit=True, overflow=False)]),
    ])
    return node("UI_Tip", stretch(), [{"type": "UI_Tip", "fields": {"TipContent": ""}}], [toast])


def main():
    for name, tree in (("UI_Award", award()), ("UI_Tip", tip())):
        path = ROOT / "assets" / "UI" / (name + ".json")
        path.write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
        print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
