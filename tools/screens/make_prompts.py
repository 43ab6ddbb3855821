#!/usr/bin/env python3
"""Writes the templates of the key advertisement prompt, the teaching video prompt and the teaching
video viewer (assets/UI/UI_ADSTip.json, UI_ADVideo.json, UI_Look.json).

The prompts are centred neon pop-ups over a dimmed backdrop, like the award pop-up: a big ad button
with an "AD" badge, a close cross, and the backdrop ("Mask") closing too. The viewer is a light HUD
over the replay (teaching badge, star slots, pause button, a rising hint) with a pause panel and an
end panel. Everything hangs from the centre or a corner of the 1080 x 1920 reference canvas, so the
screens stay whole on taller (1080 x 2520) and squarer (600 x 800) screens. Run it after changing it:
    python3 tools/screens/make_prompts.py
With --preview DIR it also writes preview copies into DIR/UI (English-first texts, and stills of the
viewer's pause and end panels) for looking at them in a tool that runs in Chinese without a game.
"""
import argparse
import copy
import json
import pathlib

from neon import (CYAN, GOLD, INK, MAGENTA, glow_frame, localised, node, pressable, rect, ring, shape,
                  stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
GREEN, GREEN_TOP = "#00C27A", "#3DFFB5"
DIM = "#02030ADD"


def label(name, r, chinese, english, size, color, best_fit=False):
    return node(name, r, [text(chinese, size, color, best_fit=best_fit, overflow=not best_fit),
                          localised(chinese, english, size)])


def key_icon(name, r, color=GOLD, active=True):
    """A drawn key lying flat: a ring for the bow, a shaft and two teeth."""
    return node(name, r, [], [
        node("Halo", stretch(40), [shape(color + "40", 120, softness=40)]),
        node("Bow", rect(size=(96, 96), pos=(-58, 0)), [ring(color, 24)]),
        node("Shaft", rect(size=(120, 28), pos=(46, 0)), [shape(color, 8)]),
        node("Tooth1", rect(size=(20, 44), pos=(74, -26)), [shape(color, 6)]),
        node("Tooth2", rect(size=(20, 34), pos=(100, -21)), [shape(color, 6)]),
    ], active=active)


def big_button(name, r, chinese, english, bottom, top, ink, size=60, badge=False, glow=30):
    children = [node("Label", stretch(-40), [text(chinese, size, ink, best_fit=True, overflow=False),
                                             localised(chinese, english, size)])]
    if badge:
        children.append(node("Badge", rect((1, 1), size=(120, 72), pos=(-16, -4)), [], [
            node("Rim", stretch(6), [shape("#FFFFFF", 22)]),
            node("Face", stretch(), [shape(MAGENTA, 19, top="#FF7BE9")]),
            node("Text", stretch(), [text("AD", 40, "#FFFFFF")]),
        ]))
    w, h = r["sizeDelta"]
    halo = node(name + "Glow", dict(r, sizeDelta=[w + 2 * glow, h + 2 * glow]),
                [shape(top + "70", h / 2 + glow, softness=glow)])
    button = node(name, r, [shape(bottom, h / 2, top=top, raycast=True), pressable()], children)
    return [halo, button]


def close_cross(pos=(-60, -60)):
    return node("btn_Bg", rect((1, 1), size=(110, 110), pos=pos),
                [shape("#00000001", 55, raycast=True), pressable()], [
                    node("Rim", stretch(), [ring(CYAN, 6)]),
                    node("X", stretch(), [text("×", 84, CYAN)]),
                ])


def prompt_panel(size, content_children):
    content = node("Content", stretch(), [], content_children, active=False)
    return node("Bg", rect(size=size, pos=(0, -2600)),
                [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35,
                                                      "OpenPos": [0, 20], "ClosePos": [0, -2600]}}],
                glow_frame(MAGENTA, CYAN, 56, 34) + [content])


def ads_tip():
    keys = node("Keys", rect(size=(620, 260), pos=(0, 110)), [], [
        node("Glow", stretch(40), [shape(GOLD + "22", 130, softness=40)]),
        key_icon("KeyIcon", rect(size=(220, 160), pos=(-150, 0))),
        node("Plus", rect(size=(90, 160), pos=(40, 0)), [text("+", 110, GOLD)]),
        node("ADSKey", rect(size=(200, 200), pos=(170, 0)), [text("2", 150, GOLD)]),
    ])
    panel = prompt_panel((880, 1100), [
        label("Title", rect((0.5, 1), size=(640, 90), pos=(0, -120)), "获取钥匙", "GET KEYS", 64, CYAN),
        label("Tip", rect((0.5, 1), size=(720, 70), pos=(0, -210)), "钥匙不足，无法开始", "Out of keys",
              44, MAGENTA, best_fit=True),
        keys,
        label("Desc", rect(size=(720, 120), pos=(0, -120)), "观看一段视频广告即可获得钥匙",
              "Watch a short video to get keys", 42, "#E6ECFF", best_fit=True),
        *big_button("btn_LookADS", rect((0.5, 0), pivot=(0.5, 0), size=(620, 170), pos=(0, 110)),
                    "观看广告", "WATCH AD", GREEN, GREEN_TOP, "#03150E", badge=True),
        close_cross(),
    ])
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": DIM}}, pressable()])
    # The flying key starts over the panel's key and hangs outside the panel, so it keeps flying
    # while the panel slides out. Target: the selections' key counter at the top right; Target1:
    # the play screens' key icon at the top centre.
    flyer = key_icon("TiLiPS", rect(size=(220, 160), pos=(-150, 130)), active=False)
    target = node("Target", rect((1, 1), size=(10, 10), pos=(-394, -140)))
    target1 = node("Target1", rect((0.5, 1), size=(10, 10), pos=(0, -118)))
    return node("UI_ADSTip", stretch(), [{"type": "UI_ADSTip", "fields": {
        "Bg": "Bg", "Tip": "Bg/Content/Tip", "TiLiPS": "TiLiPS", "Target": "Target", "Target1": "Target1",
        "ADSKey": "Bg/Content/Keys/ADSKey"}}], [mask, panel, target, target1, flyer])


def ad_video():
    screen = node("Film", rect(size=(440, 280), pos=(0, 170)), [], [
        node("Glow", stretch(60), [shape(CYAN + "40", 60, softness=30)]),
        node("Rim", stretch(10), [shape(CYAN, 34, softness=2, top=MAGENTA)]),
        node("Face", stretch(), [shape("#0E1638", 30, top="#1E2A66")]),
        node("Play", rect(size=(150, 150)), [ring(GOLD, 10)], [
            node("Arrow", rect(size=(120, 120), pos=(8, 0)), [text("▶", 84, GOLD)]),
        ]),
    ])
    panel = prompt_panel((880, 1060), [
        label("Title", rect((0.5, 1), size=(640, 90), pos=(0, -120)), "教学视频", "TEACHING VIDEO", 64, CYAN,
              best_fit=True),
        screen,
        label("Desc", rect(size=(720, 150), pos=(0, -95)), "观看广告，解锁本关的通关演示",
              "Watch an ad to unlock the demo run of this level", 42, "#E6ECFF", best_fit=True),
        *big_button("btn_LookADS", rect((0.5, 0), pivot=(0.5, 0), size=(620, 170), pos=(0, 110)),
                    "观看广告", "WATCH AD", GREEN, GREEN_TOP, "#03150E", badge=True),
        close_cross(),
    ])
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": DIM}}, pressable()])
    return node("UI_ADVideo", stretch(), [{"type": "UI_ADVideo", "fields": {"Bg": "Bg"}}], [mask, panel])


def star(name, pos, color, active=True):
    return node(name, rect(size=(130, 130), pos=pos), [text("★", 92, color)], active=active)


def look():
    slots = [-120, 0, 120]
    burst = {"type": "UIBurst", "fields": {"count": 16, "color": GOLD, "color2": CYAN, "speed": 520,
                                           "life": 0.6, "size": 24}}
    bar = node("StarBar", rect((0.5, 1), pivot=(0.5, 1), size=(400, 140), pos=(0, -40)), [], [
        node("Rim", stretch(6), [shape(CYAN + "AA", 70, softness=2, top=MAGENTA + "AA")]),
        node("Face", stretch(), [shape(INK + "E0", 67)]),
        *[star("Pos%d" % i, (x, 0), "#FFFFFF30") for i, x in enumerate(slots)],
        *[star("Star%d" % i, (x, 0), GOLD, active=False) for i, x in enumerate(slots)],
        # The flying star starts in the middle of the screen, below the bar.
        node("StarP", rect(size=(130, 130), pos=(0, -820)), [text("★", 92, GOLD), burst], active=False),
    ])
    badge = node("Badge", rect((0, 1), pivot=(0, 1), size=(250, 96), pos=(36, -62)), [], [
        node("Rim", stretch(6), [shape(MAGENTA, 48, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK + "E8", 45)]),
        label("Text", stretch(-30), "教学视频", "TEACHING", 44, "#FFFFFF", best_fit=True),
    ])
    pause_button = node("btn_Pause", rect((1, 1), pivot=(1, 1), size=(124, 124), pos=(-36, -48)),
                        [shape(INK + "E8", 62, raycast=True), pressable()], [
                            node("Rim", stretch(), [ring(CYAN, 7)]),
                            node("Bar1", rect(size=(18, 54), pos=(-16, 0)), [shape(CYAN, 5)]),
                            node("Bar2", rect(size=(18, 54), pos=(16, 0)), [shape(CYAN, 5)]),
                        ])
    hint = node("Tip", rect(size=(860, 130), pos=(0, 160)), [], [
        node("Glow", stretch(50), [shape(CYAN + "50", 90, softness=26)]),
        node("Rim", stretch(6), [shape(MAGENTA, 68, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK + "F0", 65)]),
        label("Text", stretch(-70), "观看通关演示，学习驾驶技巧", "Watch the demo run and learn the moves", 44,
              "#FFFFFF", best_fit=True),
    ])

    def column(buttons, top):
        out = []
        for i, (name, zh, en, bottom, top_color, ink) in enumerate(buttons):
            # Stacked buttons keep their halos small so they do not run into each other.
            out += big_button(name, rect((0.5, 1), pivot=(0.5, 1), size=(600, 140), pos=(0, top - i * 175)),
                              zh, en, bottom, top_color, ink, size=54, glow=14)
        return out

    other = ("#1C2A66", "#33489E", "#FFFFFF")
    pause_panel = node("Panel", rect(size=(800, 860)), [], glow_frame(MAGENTA, CYAN, 56, 34) + [
        label("Title", rect((0.5, 1), size=(600, 90), pos=(0, -110)), "已暂停", "PAUSED", 64, CYAN),
        *column([("btn_Continue", "继续观看", "CONTINUE", GREEN, GREEN_TOP, "#03150E"),
                 ("btn_Return", "关卡选择", "LEVELS", *other),
                 ("btn_ReturnHall", "返回大厅", "HALL", *other)], -250),
    ])
    pause = node("Pause", stretch(), [], [
        node("btn_PauseMask", stretch(), [{"type": "Image", "fields": {"color": DIM}}, pressable()]),
        pause_panel,
    ], active=False)
    over_panel = node("Panel", rect(size=(820, 1080)), [], glow_frame(MAGENTA, CYAN, 56, 34) + [
        label("Title", rect((0.5, 1), size=(640, 90), pos=(0, -110)), "演示结束", "DEMO OVER", 64, CYAN),
        label("Desc", rect((0.5, 1), size=(680, 70), pos=(0, -200)), "轮到你了！", "Your turn!", 44, GOLD),
        *column([("btn_GoBack", "挑战本关", "PLAY THIS LEVEL", GREEN, GREEN_TOP, "#03150E"),
                 ("btn_Reset", "重新观看", "WATCH AGAIN", "#008FB0", CYAN, "#021620"),
                 ("btn_Return", "关卡选择", "LEVEL SELECT", *other),
                 ("btn_ReturnHall", "返回大厅", "BACK TO HALL", *other)], -320),
    ])
    over = node("Over", stretch(), [], [
        node("Dim", stretch(), [{"type": "Image", "fields": {"color": DIM}}]),
        over_panel,
    ], active=False)
    fields = {"Pause": "Pause", "Over": "Over", "Tip": "Tip", "StarP": "StarBar/StarP",
              "Stars": ["StarBar/Star%d" % i for i in range(3)], "Pos": ["StarBar/Pos%d" % i for i in range(3)]}
    return node("UI_Look", stretch(), [{"type": "UI_Look", "fields": fields}],
                [badge, bar, pause_button, hint, pause, over])


def english_first(tree):
    """A copy whose localised texts have English as their first language."""
    tree = copy.deepcopy(tree)

    def walk(n):
        comps = n["components"]
        for c in comps:
            if c["type"] == "LanguageCtrl":
                texts = c["fields"]["Texts"]
                texts.reverse()
                for t in comps:
                    if t["type"] == "Text":
                        t["fields"]["text"] = texts[0]["text"]
        for child in n["children"]:
            walk(child)
    walk(tree)
    return tree


def still(tree, panel):
    """A copy of the viewer without its behaviour, showing `panel` ("Pause" or "Over") as it looks
    when open, for looking at the panels in a tool that cannot post the run events."""
    tree = copy.deepcopy(tree)
    tree["components"] = []
    for child in tree["children"]:
        if child["name"] == panel:
            child.pop("active", None)
        elif child["name"] == "Tip":
            child["active"] = False
    return tree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--preview", metavar="DIR",
                        help="also write preview copies to DIR/UI: <name>_en (English first) and the "
                             "viewer's panels as stills (LookPause, LookOver, with _en)")
    args = parser.parse_args()
    trees = {"UI_ADSTip": ads_tip(), "UI_ADVideo": ad_video(), "UI_Look": look()}
    for name, tree in trees.items():
        path = ROOT / "assets" / "UI" / (name + ".json")
        path.write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
        print("wrote", path.relative_to(ROOT))
    if args.preview:
        previews = {}
        for name, tree in trees.items():
            previews[name + "_en"] = english_first(tree)
        for panel in ("Pause", "Over"):
            previews["UI_Look" + panel] = still(trees["UI_Look"], panel)
            previews["UI_Look" + panel + "_en"] = english_first(still(trees["UI_Look"], panel))
        folder = pathlib.Path(args.preview) / "UI"
        folder.mkdir(parents=True, exist_ok=True)
        for name, tree in previews.items():
            (folder / (name + ".json")).write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n",
                                                   encoding="utf-8")
            print("wrote", folder / (name + ".json"))


if __name__ == "__main__":
    main()
