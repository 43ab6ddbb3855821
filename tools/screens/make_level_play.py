#!/usr/bin/env python3
"""Writes the template of the level play screen (assets/UI/UI_LevelPlay.json).

The HUD hugs the top edge (three star slots, the keys with their icon, pause and the teaching video
button), the tip line sits under it, and the car runs through the middle of the screen, which stays
clear during a try: the tutorial pages sit low, the panels (pause, win, lose, the tutorial's failure)
are modal and centred. Built against the 1080 x 1920 reference canvas, whose width always maps to
the screen's, so the canvas is 1440 high on a 600 x 800 screen and 2520 on 1080 x 2520: every panel
fits in 1440 and hangs from the centre or an edge. Run it after changing it:
    python3 tools/screens/make_level_play.py
"""
import json
import pathlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, ring,
                  shape, stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
GREEN = "#00C27A"
GREEN_TOP = "#3DFFB5"
STAR = "★"
DIM = "#02030A"


def label(name, chinese, english, size, color, r=None, best_fit=False):
    return node(name, r or stretch(), [text(chinese, size, color, best_fit=best_fit, overflow=not best_fit),
                                       localised(chinese, english, size)])


def key_icon(name, size, active=True, components=(), r=None):
    """A key drawn from shapes: a ring for the bow, a bar for the shaft and two teeth."""
    s = size / 100.0
    return node(name, r or rect(size=(size, size)), list(components), [
        node("Glow", rect(size=(110 * s, 110 * s)), [shape(GOLD + "40", 55 * s, softness=22 * s)]),
        node("Bow", rect(size=(52 * s, 52 * s), pos=(-22 * s, 0)), [ring(GOLD, 14 * s)]),
        node("Shaft", rect(size=(52 * s, 14 * s), pos=(20 * s, 0)), [shape(GOLD, 5 * s)]),
        node("Tooth1", rect(size=(10 * s, 22 * s), pos=(34 * s, -12 * s)), [shape(GOLD, 3 * s)]),
        node("Tooth2", rect(size=(10 * s, 16 * s), pos=(20 * s, -10 * s)), [shape(GOLD, 3 * s)]),
    ], active=active)


def pulse(rest=1.0, peak=1.12, period=0.9, pop=1.35):
    """A StarCtrl: a gentle repeating pulse and a quick one-shot pop."""
    return {"type": "StarCtrl", "fields": {
        "Curve": [[0, rest], [period / 2, peak], [period, rest]],
        "EatCurve": [[0, 1], [0.12, pop], [0.3, 1]]}}


def burst(count, color, color2, speed=620, life=0.8, size=26, gravity=0):
    return {"type": "UIBurst", "fields": {"count": count, "color": color, "color2": color2, "speed": speed,
                                          "life": life, "size": size, "gravity": gravity}}


def button(name, chinese, english, r, color=GREEN, top=GREEN_TOP, ink="#03150E", size=60, extra=()):
    """A pill button with a soft glow and a two-language label."""
    w, h = r["sizeDelta"]
    # A badge at the right end (the key cost) takes its room from the label.
    room = 170 if extra else 0
    return node(name + "Group", r, [], [
        node("Glow", rect(size=(w + 60, h + 60)), [shape(top + "70", (h + 60) / 2, softness=28)]),
        node(name, rect(size=(w, h)), [shape(color, h / 2, top=top, raycast=True), pressable()],
             [label("Label", chinese, english, size, ink,
                    rect((0, 0), (1, 1), size=(-60 - room, 0), pos=(-room / 2, 0)), best_fit=True)]
             + list(extra)),
    ])


def key_cost():
    """The "-1 key" badge on the buttons that spend a key."""
    return node("Cost", rect((1, 0.5), size=(150, 72), pos=(-84, 0)), [shape("#03150E90", 36)], [
        node("Num", rect(size=(60, 72), pos=(-36, 0)), [text("-1", 40, GOLD)]),
        key_icon("Key", 56, r=rect(size=(56, 56), pos=(28, 0))),
    ])


def panel(name, size, pos, rim_bottom, rim_top, content):
    return node(name, rect(size=size, pos=pos), [], glow_frame(rim_bottom, rim_top, 56, 30) + content)


def modal(name, children, mask_color=DIM + "C0", mask_button=None, active=False):
    """A full-screen layer: a dim backdrop that takes the taps, then its panel."""
    if mask_button:
        mask = node(mask_button, stretch(), [{"type": "Image", "fields": {"color": mask_color}},
                                             pressable("#FFFFFF")])
    else:
        mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": mask_color}}])
    return node(name, stretch(), [], [mask] + children, active=active)


def hud():
    """The top edge: star slots at the left, keys in the middle, pause and the video at the right."""
    slots = []
    for i in range(3):
        slots.append(node("Pos%d" % i, rect((0, 1), size=(112, 112), pos=(92 + 124 * i, -118)), [], [
            node("Back", stretch(), [shape("#0A0F24C0", 30)]),
            node("Rim", stretch(4), [shape(CYAN + "90", 32, softness=2, top=MAGENTA + "90")]),
            node("Face", stretch(), [shape(INK, 30, top=INK_TOP)]),
            node("Empty", rect(size=(112, 112), pos=(0, 4)), [text(STAR, 78, "#FFFFFF26")]),
            node("Star", rect(size=(112, 112)), [], [
                node("Glow", rect(size=(120, 120)), [shape(GOLD + "55", 60, softness=30)]),
                node("Glyph", rect(size=(112, 112), pos=(0, 4)), [text(STAR, 84, GOLD)]),
            ], active=False),
        ]))
    # The flying star starts over the car (the middle of the screen) and lands on a slot.
    star_proto = node("StarP", rect(size=(120, 120)), [burst(12, GOLD, "#FFFFFF", speed=420, life=0.6, size=20)],
                      [node("Glow", rect(size=(130, 130)), [shape(GOLD + "66", 65, softness=34)]),
                       node("Glyph", rect(size=(120, 120), pos=(0, 4)), [text(STAR, 96, GOLD)])],
                      active=False)
    stars = node("StarLayer", stretch(), [], slots + [star_proto])
    keys = node("Keys", rect((0.5, 1), size=(250, 100), pos=(70, -118)), [], [
        node("Rim", stretch(6), [shape(GOLD + "B0", 53, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK, 50, top=INK_TOP)]),
        key_icon("KeyIcon", 86, components=[pulse()], r=rect((0, 0.5), size=(86, 86), pos=(56, 0))),
        node("TiLi", rect((1, 0.5), size=(120, 90), pos=(-72, 0)), [text("0", 56, "#FFFFFF")]),
    ])
    pause = node("btn_Pause", rect((1, 1), size=(112, 112), pos=(-92, -118)),
                 [shape(INK, 30, top=INK_TOP, raycast=True), pressable()], [
                     node("Rim", stretch(6), [shape(CYAN, 33, softness=2, top=MAGENTA)]),
                     node("Face", stretch(), [shape(INK, 30, top=INK_TOP)]),
                     node("Bar1", rect(size=(16, 48), pos=(-14, 0)), [shape("#FFFFFF", 5)]),
                     node("Bar2", rect(size=(16, 48), pos=(14, 0)), [shape("#FFFFFF", 5)]),
                 ])
    look = node("Look", rect((1, 1), size=(112, 150), pos=(-92, -268)), [], [
        node("btn_LookTeach", rect(size=(112, 112), pos=(0, 18)),
             [shape(INK, 30, top=INK_TOP, raycast=True), pressable()], [
                 node("Rim", stretch(6), [shape(GOLD, 33, softness=2, top=MAGENTA)]),
                 node("Face", stretch(), [shape(INK, 30, top=INK_TOP)]),
                 node("Play", rect(size=(80, 80), pos=(4, 2)), [text("▶", 54, GOLD)]),
             ]),
        label("Caption", "教学", "VIDEO", 30, GOLD, rect((0.5, 0), size=(160, 40), pos=(0, 10))),
    ], active=False)
    return [stars, keys, pause, look]


def tip_line():
    return node("Tip", rect((0.5, 1), size=(780, 110), pos=(0, -400)),
                [text("", 54, "#FFFFFF", best_fit=True, overflow=False)])


TEACH_PAGES = [
    ("按住屏幕，赛车前进", "HOLD THE SCREEN TO DRIVE"),
    ("在空中按住，赛车翻转", "IN THE AIR, HOLD TO FLIP"),
    ("松开手指，用车轮落地", "LET GO AND LAND ON YOUR WHEELS"),
    ("收集星星，冲过终点", "GRAB THE STARS, REACH THE FINISH"),
]


def teach():
    """The tutorial overlay: a light veil and one page per step, low on the screen under the car."""
    pages = []
    for i, (chinese, english) in enumerate(TEACH_PAGES):
        pages.append(node("Teach%d" % i, rect((0.5, 0), pivot=(0.5, 0), size=(900, 360), pos=(0, 150)), [],
                          glow_frame(MAGENTA, CYAN, 48, 26) + [
                              node("Step", rect((0.5, 1), size=(300, 56), pos=(0, -50)),
                                   [text("%d / %d" % (i + 1, len(TEACH_PAGES)), 36, CYAN)]),
                              label("Text", chinese, english, 58, "#FFFFFF",
                                    rect((0.5, 1), size=(820, 100), pos=(0, -132)), best_fit=True),
                              button("Next", "知道了", "GOT IT", rect((0.5, 0), size=(420, 110), pos=(0, 88)),
                                     size=54),
                          ], active=False))
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": DIM + "55"}}], active=False)
    # References are paths from the template's root.
    fields = {"Teachs": ["Teach/Teach%d" % i for i in range(len(TEACH_PAGES))], "Mask": "Teach/Mask",
              "IsLevel": True,
              "ClickButtons": ["Teach/Teach%d/NextGroup/Next" % i for i in range(len(TEACH_PAGES))]}
    return node("Teach", stretch(), [{"type": "Teaching", "fields": fields}], [mask] + pages, active=False)


def pause_panel():
    body = [
        label("Title", "暂停", "PAUSED", 72, CYAN, rect((0.5, 1), size=(700, 100), pos=(0, -110))),
        button("btn_Continue", "继续", "RESUME", rect((0.5, 1), size=(560, 130), pos=(0, -290))),
        button("btn_Reset", "重新开始", "RESTART", rect((0.5, 1), size=(560, 130), pos=(0, -470)),
               color="#1A4FD0", top="#3DC8FF", ink="#FFFFFF", extra=[key_cost()]),
        button("btn_GoBack", "返回", "QUIT", rect((0.5, 1), size=(560, 130), pos=(0, -650)),
               color="#8A1670", top=MAGENTA, ink="#FFFFFF"),
    ]
    return modal("Pause", [panel("Panel", (780, 820), (0, -20), MAGENTA, CYAN, body)],
                 mask_color=DIM + "CC", mask_button="btn_PauseMask")


def win_panel():
    stars = []
    for i in range(3):
        x = (i - 1) * 190
        y = -270 if i == 1 else -290
        stars.append(node("Slot%d" % i, rect((0.5, 1), size=(170, 170), pos=(x, y)), [], [
            node("Empty", rect(size=(240, 240), pos=(0, 6)), [text(STAR, 150, "#FFFFFF22")]),
            node("Star", rect(size=(170, 170)), [], [
                node("Glow", rect(size=(150, 150)), [shape(GOLD + "55", 75, softness=44)]),
                node("Glyph", rect(size=(240, 240), pos=(0, 6)), [text(STAR, 150, GOLD)]),
            ], active=False),
        ]))
    reward = node("Reward", rect((0.5, 1), size=(420, 110), pos=(0, -470)), [], [
        node("Back", stretch(), [shape("#03150E90", 55)]),
        key_icon("KeyIcon", 90, r=rect(size=(90, 90), pos=(-70, 0))),
        node("Award", rect(size=(180, 100), pos=(90, 0)), [text("+1", 64, GOLD)]),
    ])
    body = [
        node("WinP", rect((0.5, 1), size=(10, 10), pos=(0, -300)), [burst(26, GOLD, CYAN, speed=760, life=1.0,
                                                                          size=30, gravity=300)]),
        label("Title", "过关！", "LEVEL CLEAR!", 80, GOLD, rect((0.5, 1), size=(760, 110), pos=(0, -110))),
    ] + stars + [
        reward,
        node("Next", rect((0.5, 1), size=(600, 140), pos=(0, -650)), [], [
            button("btn_NextPass", "下一关", "NEXT LEVEL", rect(size=(600, 140)), size=62, extra=[key_cost()])]),
        node("Return", rect((0.5, 1), size=(600, 130), pos=(0, -830)), [], [
            button("btn_Back", "返回", "BACK", rect(size=(600, 120)), color="#8A1670", top=MAGENTA,
                   ink="#FFFFFF")]),
    ]
    return modal("Win", [panel("Panel", (860, 960), (0, -30), CYAN, GOLD, body)])


def lose_panel():
    body = [
        node("LoseP", rect((0.5, 1), size=(10, 10), pos=(0, -120)),
             [burst(20, MAGENTA, "#FF6A3D", speed=640, life=0.9, size=26, gravity=500)]),
        label("Title", "失败了", "CRASHED!", 80, MAGENTA, rect((0.5, 1), size=(760, 110), pos=(0, -110))),
        label("Hint", "再来一次？", "ONE MORE TRY?", 46, "#FFFFFFB0",
              rect((0.5, 1), size=(760, 70), pos=(0, -210))),
        button("btn_Again", "再试一次", "RETRY", rect((0.5, 1), size=(600, 140), pos=(0, -380)), size=62,
               extra=[key_cost()]),
        button("btn_Back", "返回", "BACK", rect((0.5, 1), size=(600, 120), pos=(0, -560)), color="#8A1670",
               top=MAGENTA, ink="#FFFFFF"),
    ]
    # The teaching video offer hangs under the panel and pulses (chapter index 4 on).
    video = node("VideoOffer", rect(size=(760, 150), pos=(0, -470)), [pulse(peak=1.06)], [
        node("Glow", rect(size=(820, 210)), [shape(GOLD + "60", 105, softness=30)]),
        node("btn_LookTeach", rect(size=(760, 150)), [shape("#B07A00", 75, top=GOLD, raycast=True), pressable()], [
            node("Play", rect((0, 0.5), size=(90, 90), pos=(80, 0)), [text("▶", 60, "#1A1030")]),
            label("Label", "看教学视频", "WATCH THE TUTORIAL", 50, "#1A1030",
                  rect((0, 0), (1, 1), size=(-190, 0), pos=(40, 0)), best_fit=True),
        ]),
    ])
    return modal("Lose", [panel("Panel", (860, 720), (0, 120), MAGENTA, CYAN, body), video])


def teach_fail_panel():
    body = [
        label("Title", "差一点！", "SO CLOSE!", 80, MAGENTA, rect((0.5, 1), size=(760, 110), pos=(0, -110))),
        label("Hint", "再试一次，不花钥匙", "TRY AGAIN, NO KEY NEEDED", 46, "#FFFFFFC0",
              rect((0.5, 1), size=(760, 70), pos=(0, -220))),
        button("btn_Keep", "再试一次", "TRY AGAIN", rect((0.5, 1), size=(600, 140), pos=(0, -390)), size=62),
    ]
    return modal("TeachFail", [panel("Panel", (860, 560), (0, 40), MAGENTA, CYAN, body)])


def level_play():
    # The bonus key starts over the win panel's key and flies to the HUD's key icon.
    fly_key = key_icon("TiLiPS", 90, active=False, r=rect(size=(90, 90), pos=(-70, -30 + 480 - 470)))
    children = hud() + [tip_line(), teach(), pause_panel(), win_panel(), lose_panel(), teach_fail_panel(),
                        fly_key]
    win = "Win/Panel/"
    fields = {
        "Pause": "Pause", "Win": "Win", "Lose": "Lose", "Next": win + "Next", "Return": win + "Return",
        "Look": "Look", "Teach": "Teach", "TeachFail": "TeachFail",
        "Stars": ["StarLayer/Pos%d/Star" % i for i in range(3)],
        "WinStars": [win + "Slot%d/Star" % i for i in range(3)],
        "Tip": "Tip", "TiLi": "Keys/TiLi", "Award": win + "Reward/Award",
        "Video": "Lose/VideoOffer", "Ti": "Keys/KeyIcon",
        "TiLiPS": "TiLiPS", "Target": "Keys/KeyIcon",
        "Pos": ["StarLayer/Pos%d" % i for i in range(3)],
        "WinP": win + "WinP", "LoseP": "Lose/Panel/LoseP", "StarP": "StarLayer/StarP",
    }
    return node("UI_LevelPlay", stretch(), [{"type": "UI_LevelPlay", "fields": fields}], children)


def main():
    path = ROOT / "assets" / "UI" / "UI_LevelPlay.json"
    path.write_text(json.dumps(level_play(), ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
