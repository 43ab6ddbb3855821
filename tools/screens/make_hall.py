#!/usr/bin/env python3
"""Writes the templates of the hall and its mode selection pop-up (assets/UI/UI_Hall.json,
UI_Select.json).

The hall is a portrait menu against the 1080 x 1920 reference canvas, which keeps its width, so
its height runs from 1440 (600 x 800) to 2520 (1080 x 2520). The top bar, the scores and the task
hang from the top edge, the three big buttons from the bottom edge, and the gift box, the title
and the shop sit in the middle of what is left, so nothing overlaps on the squarest screen and
the tall ones only get more room around the middle. Run it after changing it:
    python3 tools/screens/make_hall.py
"""
import json
import math
import pathlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, ring,
                  shape, stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
GREEN = "#3DFFB5"
DIM = "#7A86B8"
MIDDLE_LEFT = 3
MIDDLE_RIGHT = 5

# Vertical budget: the top block ends this far below the top edge, the bottom block this far above
# the bottom edge; the middle group is centred in between.
TOP_END = 580
BOTTOM_END = 440
MIDDLE_Y = (BOTTOM_END - TOP_END) / 2


def label(value, size, color, align=None, best_fit=False):
    t = text(value, size, color, best_fit=best_fit, overflow=not best_fit)
    if align is not None:
        t["fields"]["alignment"] = align
    return t


def number(value, size, color, align=None):
    """A number that grows: one line, shrunk to fit its box at its longest."""
    t = text(value, size, color, best_fit=True, overflow=True)
    if align is not None:
        t["fields"]["alignment"] = align
    return t


def words(name, r, chinese, english, size, color, align=None, best_fit=False):
    """A two-language label."""
    return node(name, r, [label(chinese, size, color, align, best_fit), localised(chinese, english, size)])


def curve(*keys):
    return [{"time": t, "value": v, "inTangent": 0, "outTangent": 0} for t, v in keys]


def star_ctrl(pulse=((0, 1), (0.45, 1.1), (0.9, 1)), pop=((0, 1), (0.12, 1.35), (0.32, 1))):
    return {"type": "StarCtrl", "fields": {"Curve": curve(*pulse), "EatCurve": curve(*pop)}}


def burst(count=16, color=GOLD, color2=CYAN, speed=560, life=0.8, size=26):
    return {"type": "UIBurst", "fields": {"count": count, "color": color, "color2": color2, "speed": speed,
                                          "life": life, "size": size}}


def pill(name, r, bottom, top, radius, components=(), children=(), glow=18, active=True):
    """A neon-edged face: halo, rim and dark face filling `r`, then `children`."""
    return node(name, r, list(components), glow_frame(bottom, top, radius, glow) + list(children), active=active)


def coin(name, r, components=(), active=True):
    return node(name, r, list(components), [
        node("Disc", stretch(), [shape("#E0A000", 999, softness=1, top="#FFE98A")]),
        node("Inner", stretch(-22), [ring("#FFF4C2", 5)]),
        node("Mark", stretch(-44), [shape("#C98A00", 999)]),
    ], active=active)


def gift_drawing():
    """The gift box drawn inside a 48 x 48 rectangle (the icon scales it up)."""
    def part(name, lo, hi, comp):
        return node(name, rect(lo, hi), [comp])
    return [
        part("Body", (0.1, 0), (0.9, 0.6), shape("#B0168F", 3, top="#FF4FE0")),
        part("Lid", (0, 0.52), (1, 0.76), shape("#D21FAE", 3, top="#FF8AEC")),
        part("RibbonV", (0.42, 0), (0.58, 0.76), shape(GOLD, 1)),
        part("RibbonH", (0.1, 0.26), (0.9, 0.36), shape("#FFB300", 1)),
        part("BowL", (0.16, 0.7), (0.5, 1.0), ring(GOLD, 3.5)),
        part("BowR", (0.5, 0.7), (0.84, 1.0), ring(GOLD, 3.5)),
        part("Knot", (0.43, 0.72), (0.57, 0.86), shape("#FFF1B8", 2)),
    ]


# --- Hall ----------------------------------------------------------------------------------------

def top_bar():
    head = pill("btn_Head", rect((0, 0.5), pivot=(0, 0.5), size=(400, 120)), MAGENTA, CYAN, 40,
                [pressable()], [
                    node("MyCountry", rect((0, 0.5), pivot=(0, 0.5), size=(96, 64), pos=(26, 0)),
                         [{"type": "Image", "fields": {"color": "#3A4680", "preserveAspect": True,
                                                       "raycastTarget": False}}]),
                    node("Nick", rect((0, 0.5), pivot=(0, 0.5), size=(250, 80), pos=(138, 0)),
                         [label("Player", 44, "#FFFFFF", MIDDLE_LEFT, best_fit=True)]),
                ])
    nick = node("btn_ChangeNick", rect((0, 0.5), pivot=(0, 0.5), size=(112, 84), pos=(412, 0)),
                [shape(MAGENTA, 42, top="#FF7BE6", raycast=True), pressable()],
                [words("Label", stretch(), "改名", "EDIT", 32, "#1A0716")])
    gold = pill("GoldBar", rect((1, 0.5), pivot=(1, 0.5), size=(280, 104), pos=(-144, 0)), "#FFB300", GOLD, 52,
                [], [
                    coin("GoldImg", rect((0, 0.5), size=(80, 80), pos=(56, 0)), [star_ctrl()]),
                    node("Gold", rect((0, 0.5), pivot=(0, 0.5), size=(170, 80), pos=(102, 0)),
                         [number("0", 52, GOLD)]),
                ], glow=14)
    return node("Top", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-72, 130), pos=(0, -40)), [],
                [head, nick, gold])


def score_card(name, x, chinese, english, value_name, color):
    return pill(name, rect((0.5, 1), pivot=(0.5, 1), size=(492, 150), pos=(x, 0)), color, CYAN, 36, [], [
        words("Label", rect((0.5, 1), size=(460, 50), pos=(0, -34)), chinese, english, 34, color),
        node(value_name, rect((0.5, 0), size=(460, 90), pos=(0, 52)), [label("0", 72, "#FFFFFF", best_fit=True)]),
    ], glow=14)


def scores():
    return node("Scores", rect((0.5, 1), pivot=(0.5, 1), size=(1008, 150), pos=(0, -196)), [], [
        score_card("GradeCard", -258, "本局得分", "LAST SCORE", "Grade", CYAN),
        score_card("BestCard", 258, "最高得分", "BEST SCORE", "MaxGrade", GOLD),
    ])


def task():
    bar = node("TaskSlider", rect((0, 0), pivot=(0, 0), size=(740, 44), pos=(34, 40)),
               [{"type": "Slider", "fields": {"interactable": False, "transition": 0, "fillRect": "Task/TaskSlider/Area/Fill",
                                              "direction": 0, "minValue": 0, "maxValue": 1, "value": 0}}], [
        node("Edge", stretch(6), [shape(CYAN + "66", 25)]),
        node("Track", stretch(), [shape("#050818", 22, top="#1B2450")]),
        node("Area", stretch(-10), [], [
            node("Fill", rect((0, 0), (0, 1)), [shape(GREEN, 12, top="#B6FFE4")]),
        ]),
    ])
    return pill("Task", rect((0.5, 1), pivot=(0.5, 1), size=(1008, 196), pos=(0, -372)), MAGENTA, CYAN, 40, [], [
        node("Tag", rect((0, 1), pivot=(0, 1), size=(132, 54), pos=(30, -24)), [shape(MAGENTA, 27, top="#FF7BE6")],
             [words("Label", stretch(), "任务", "TASK", 32, "#1A0716")]),
        node("TaskContent", rect((0, 1), pivot=(0, 1), size=(800, 60), pos=(180, -22)),
             [label("", 40, "#FFFFFF", MIDDLE_LEFT, best_fit=True)]),
        bar,
        node("TaskNum", rect((1, 0), pivot=(1, 0), size=(196, 64), pos=(-28, 30)),
             [label("0/0", 44, GOLD, MIDDLE_RIGHT, best_fit=True)]),
        node("RenWuPS", rect((0, 0), size=(10, 10), pos=(774, 62)), [burst(count=20, color=GREEN, color2=GOLD)]),
    ], glow=16)


def gift_slot():
    icon = node("Icon", rect(size=(48, 48)), [{"type": "HallGiftAni", "enabled": False,
                                               "fields": {"Period": 1.6, "Burst": 0.6, "Swell": 0.18,
                                                          "Wobble": 14}}], gift_drawing())
    # The icon is drawn at its 48-unit rest size and scaled up by its holder.
    holder = node("IconHolder", rect(size=(48, 48), pos=(0, 8)), [], [icon])
    holder["transform"] = {"scale": [3.4, 3.4, 1]}
    box = pill("btn_LiWu", rect(size=(230, 230), pos=(0, 75)), GOLD, MAGENTA, 46, [pressable()], [holder])
    countdown = node("DaoJiShiAD", rect(size=(260, 200), pos=(0, -100)), [], [
        node("Pill", rect((0.5, 1), pivot=(0.5, 1), size=(190, 62), pos=(0, 0)),
             [shape(GOLD + "AA", 31)], [
                 node("Face", stretch(-6), [shape("#050818", 28, top="#1B2450")]),
                 node("DaoJiShi", stretch(), [label("00:00", 40, GOLD)]),
             ]),
        node("btn_GiftAD", rect((0.5, 1), pivot=(0.5, 1), size=(236, 78), pos=(0, -84)),
             [{"type": "Image", "fields": {"color": "#FFFFFF00"}}, pressable()], [
                 node("AD", stretch(), [], [
                     node("Face", stretch(), [shape("#00C27A", 39, top=GREEN)]),
                     node("Badge", rect((0, 0.5), pivot=(0, 0.5), size=(70, 46), pos=(12, 0)),
                          [shape("#03150E", 12)], [node("Text", stretch(), [label("AD", 28, GREEN)])]),
                     words("Label", rect((0, 0), (1, 1), size=(-90, 0), pos=(40, 0)), "跳过", "SKIP", 36,
                           "#03150E"),
                 ]),
             ]),
    ])
    return node("GiftSlot", rect(size=(280, 400), pos=(-338, 0)), [], [box, countdown])


def shop_glyph(bright):
    body, top = ("#B0168F", "#FF4FE0") if bright else ("#2A3260", "#3A4680")
    handle = GOLD if bright else DIM
    return [
        node("Handle", rect(size=(64, 64), pos=(0, 46)), [ring(handle, 10)]),
        node("Bag", rect(size=(112, 92), pos=(0, -4)), [shape(body, 18, top=top)]),
        node("Band", rect(size=(112, 12), pos=(0, 12)), [shape(handle, 4)]),
    ]


def shop_slot():
    effect = node("ShowShopEffect", rect(size=(300, 300), pos=(0, 75)), [burst(count=22, color=MAGENTA)], [
        node("Halo", stretch(), [shape(MAGENTA + "55", 150, softness=60)]),
    ], active=False)
    lock = node("ShopSuoObj", rect(size=(230, 230), pos=(0, 75)), [], [
        node("Edge", stretch(6), [shape(DIM + "88", 49)]),
        node("Face", stretch(), [shape("#0E1430", 46, top="#1A2148")]),
    ] + shop_glyph(False) + [
        node("Shackle", rect(size=(46, 46), pos=(62, -44)), [ring(GOLD, 8)]),
        node("LockBody", rect(size=(66, 50), pos=(62, -70)), [shape("#FFB300", 10, top=GOLD)]),
    ])
    shop = pill("btn_Shop", rect(size=(230, 230)), MAGENTA, GOLD, 46, [pressable(), star_ctrl()],
                shop_glyph(True))
    root = node("ShopRoot", rect(size=(230, 230), pos=(0, 75)), [], [shop], active=False)
    name = words("Label", rect(size=(260, 60), pos=(0, -78)), "商店", "SHOP", 40, GOLD)
    return node("ShopSlot", rect(size=(280, 400), pos=(338, 0)), [], [effect, lock, root, name])


def logo():
    return node("Logo", rect(size=(380, 300), pos=(0, 40)), [], [
        node("Halo", rect(size=(360, 160), pos=(0, 60)), [shape(CYAN + "30", 80, softness=60)]),
        node("Title", rect(size=(380, 120), pos=(0, 60)), [label("HALVEX", 88, CYAN, best_fit=True)]),
        node("Underline", rect(size=(280, 8), pos=(0, -6)), [shape(MAGENTA, 4, top="#FF7BE6")]),
        words("Tagline", rect(size=(380, 50), pos=(0, -50)), "点击 · 翻转 · 落地", "TAP · FLIP · LAND", 32, DIM,
              best_fit=True),
    ])


def middle():
    return node("Middle", rect(size=(1080, 400), pos=(0, MIDDLE_Y)), [], [gift_slot(), logo(), shop_slot()])


def backdrop():
    """The dark sky with a faint neon horizon; drawn under everything and takes no taps."""
    lines = []
    for i, (w, y, a) in enumerate(((1400, 0.16, "40"), (1200, 0.22, "30"), (1000, 0.27, "24"), (800, 0.31, "1C"))):
        lines.append(node("Grid" + str(i), rect((0.5, y), size=(w, 4)), [shape(CYAN + a, 2)]))
    return node("Back", stretch(), [shape(INK, 0, top=INK_TOP, raycast=True)], [
        node("Glow", rect((0.5, 0.18), size=(1500, 700)), [shape(MAGENTA + "26", 350, softness=300)]),
        node("Sun", rect((0.5, 0.5), size=(900, 900), pos=(0, MIDDLE_Y)), [ring(CYAN + "14", 6)]),
        node("Sun2", rect((0.5, 0.5), size=(640, 640), pos=(0, MIDDLE_Y)), [ring(MAGENTA + "12", 4)]),
    ] + lines)


def bottom():
    play = node("btn_Level", rect((0.5, 0), pivot=(0.5, 0), size=(880, 200), pos=(0, 230)), [pressable()], [
        node("Glow", stretch(60), [shape(MAGENTA + "66", 130, softness=40)]),
        node("Rim", stretch(8), [shape(MAGENTA, 104, softness=2, top=CYAN)]),
        node("Face", stretch(0), [shape("#C01A9C", 100, top="#FF5FE3", raycast=True)]),
        node("Shine", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-120, 10), pos=(0, -16)), [shape("#FFD6F7A0", 5)]),
        words("Label", stretch(), "开始", "PLAY", 104, "#FFFFFF"),
    ])
    def small(name, x, chinese, english, color):
        return pill(name, rect((0.5, 0), pivot=(0.5, 0), size=(428, 140), pos=(x, 60)), color, color, 48,
                    [pressable()], [words("Label", stretch(), chinese, english, 56, color)], glow=16)
    effect = node("ShowLevelEffect", rect((0.5, 0), pivot=(0.5, 0), size=(500, 210), pos=(-226, 25)),
                  [shape(CYAN + "66", 100, softness=50)], active=False)
    return node("Bottom", rect((0.5, 0), pivot=(0.5, 0), size=(1080, BOTTOM_END)), [], [
        effect, play,
        small("btn_StartEndless", -226, "关卡", "LEVELS", CYAN),
        small("btn_Rank", 226, "排行", "RANK", GOLD),
    ])


def switch(name, y, chinese, english, parent="Set/Panel/"):
    """A labelled on/off switch; `parent` is the template path of the node it is placed under."""
    at = parent + name + "/Toggle/"
    toggle = node("Toggle", rect(size=(180, 84), pos=(250, 0)), [
        {"type": "Toggle", "fields": {"isOn": False, "toggleTransition": 1, "graphic": at + "Lit",
                                      "targetGraphic": at + "Track"}},
        {"type": "HallSwitch", "fields": {"Knob": at + "Knob", "OffX": -48, "OnX": 48}},
    ], [
        node("Edge", stretch(6), [shape(CYAN + "88", 45)]),
        node("Track", stretch(), [shape("#050818", 42, top="#1B2450", raycast=True)]),
        node("Lit", stretch(), [shape("#00B8D4", 42, top=CYAN)]),
        node("Knob", rect(size=(68, 68), pos=(-48, 0)), [shape("#FFFFFF", 34, top="#E8F8FF")]),
    ])
    return node(name, rect(size=(760, 110), pos=(0, y)), [], [
        words("Label", rect((0, 0.5), pivot=(0, 0.5), size=(480, 90), pos=(0, 0)), chinese, english, 46, "#FFFFFF",
              MIDDLE_LEFT, best_fit=True),
        toggle,
    ])


def settings():
    panel = pill("Panel", rect(size=(860, 700), pos=(0, 40)), CYAN, MAGENTA, 56, [], [
        words("Title", rect((0.5, 1), size=(700, 90), pos=(0, -80)), "设置", "SETTINGS", 62, CYAN),
        switch("Music", 130, "音乐静音", "MUTE MUSIC"),
        switch("Sound", 0, "音效静音", "MUTE SOUNDS"),
        switch("Shake", -130, "关闭震动", "NO VIBRATION"),
        words("Hint", rect((0.5, 0), size=(760, 60), pos=(0, 70)), "再次点击齿轮即可关闭", "Tap the gear again to close",
              32, DIM, best_fit=True),
    ], glow=30)
    dim = node("Dim", stretch(), [{"type": "Image", "fields": {"color": "#02030ACC"}}])
    return node("Set", stretch(), [], [dim, panel], active=False)


def gear_button():
    teeth = []
    for i in range(8):
        angle = i * 45
        x = 34 * math.sin(math.radians(angle))
        y = 34 * math.cos(math.radians(angle))
        t = node("Tooth" + str(i), rect(size=(20, 24), pos=(round(x, 2), round(y, 2))), [shape(CYAN, 4)])
        t["transform"] = {"rotation": [0, 0, -angle]}
        teeth.append(t)
    return node("SetBtn", rect((1, 1), pivot=(1, 1), size=(114, 114), pos=(-36, -48)), [
        {"type": "Toggle", "fields": {"isOn": False, "toggleTransition": 1, "graphic": "SetBtn/Lit",
                                      "targetGraphic": "SetBtn/Face"}},
    ], [
        node("Glow", stretch(28), [shape(CYAN + "55", 71, softness=14)]),
        node("Face", stretch(), [shape(INK, 57, top=INK_TOP, raycast=True)]),
        node("Lit", stretch(), [shape(CYAN + "44", 57)]),
        node("Rim", stretch(), [ring(CYAN, 5)]),
    ] + teeth + [
        node("Wheel", rect(size=(64, 64)), [ring(CYAN, 12)]),
        node("Hub", rect(size=(20, 20)), [shape(CYAN, 10)]),
    ])


def teach_step(name, callout_rect, spot_rect, tail_x, chinese, english, next_cn, next_en, active):
    """One hint: a glow over the element it is about, and a callout whose tail points at it."""
    tail = node("Tail", rect((0.5, 0), size=(64, 64), pos=(tail_x, 0)), [shape(GOLD, 8)])
    tail["transform"] = {"rotation": [0, 0, 45]}
    callout = node("Callout", callout_rect, [], [tail] + glow_frame(GOLD, CYAN, 44, 20) + [
        words("Text", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-80, 120), pos=(0, -30)), chinese, english, 44,
              "#FFFFFF", best_fit=True),
        node("Next", rect((0.5, 0), pivot=(0.5, 0), size=(300, 96), pos=(0, 30)),
             [shape("#00C27A", 48, top=GREEN, raycast=True), pressable()],
             [words("Label", stretch(), next_cn, next_en, 44, "#03150E")]),
    ])
    return node(name, stretch(), [], [
        node("Spot", spot_rect, [shape(GOLD + "40", 160, softness=70)]),
        callout,
    ], active=active)


def teach():
    steps = [
        teach_step("Step0", rect((0.5, 0), size=(920, 300), pos=(0, 640)),
                   rect((0.5, 0), size=(1000, 320), pos=(0, 330)), 0,
                   "点击「开始」选择无尽模式或竞速模式", "Tap PLAY to choose an endless run or a race",
                   "下一步", "NEXT", True),
        teach_step("Step1", rect((0.5, 0.5), size=(920, 300), pos=(0, MIDDLE_Y + 420)),
                   rect((0.5, 0.5), size=(340, 340), pos=(-338, MIDDLE_Y + 75)), -338,
                   "礼盒会定时刷新，打开就能领取免费奖励", "The gift box refills over time: open it for free prizes",
                   "知道了", "GOT IT", False),
    ]
    return node("Teach", stretch(), [
        {"type": "Teaching", "fields": {"Teachs": ["Teach/Step0", "Teach/Step1"], "Mask": "Teach",
                                        "ClickNextButtons": ["Teach/Step0/Callout/Next", "Teach/Step1/Callout/Next"]}},
    ], [node("Dim", stretch(), [{"type": "Image", "fields": {"color": "#02030AC0"}}])] + steps, active=False)


def hall():
    fields = {
        "Set": "Set",
        "SetToggle": [None, None, None, "Set/Panel/Music/Toggle", "Set/Panel/Sound/Toggle", "Set/Panel/Shake/Toggle"],
        "SetButton": "SetBtn",
        "Teach": "Teach",
        "Gift": "Middle/GiftSlot/btn_LiWu",
        "GiftAni": "Middle/GiftSlot/btn_LiWu/IconHolder/Icon",
        "DaoJiShiAD": "Middle/GiftSlot/DaoJiShiAD",
        "DaoJiShi": "Middle/GiftSlot/DaoJiShiAD/Pill/DaoJiShi",
        "GiftAD": "Middle/GiftSlot/DaoJiShiAD/btn_GiftAD",
        "AD": "Middle/GiftSlot/DaoJiShiAD/btn_GiftAD/AD",
        "Gold": "Top/GoldBar/Gold",
        "Grade": "Scores/GradeCard/Grade",
        "MaxGrade": "Scores/BestCard/MaxGrade",
        "Nick": "Top/btn_Head/Nick",
        "MyCountry": "Top/btn_Head/MyCountry",
        "TaskContent": "Task/TaskContent",
        "TaskNum": "Task/TaskNum",
        "TaskSlider": "Task/TaskSlider",
        "Mask": "Mask",
        "Curve": curve((0, 0), (1.6, 1)),
        "RenWuPS": "Task/RenWuPS",
        "Shop": "Middle/ShopSlot/ShopRoot/btn_Shop",
        "ShopSuoObj": "Middle/ShopSlot/ShopSuoObj",
        "ShowShopEffect": "Middle/ShopSlot/ShowShopEffect",
        "ShowLevelEffect": "Bottom/ShowLevelEffect",
        "GoldPS": "GoldPS",
        "GoldImg": "Top/GoldBar/GoldImg",
        "GiftPS": "GiftPS",
    }
    gift_ps = node("GiftPS", rect(size=(48, 48), pos=(0, 80)), [], gift_drawing(), active=False)
    gift_ps["transform"] = {"scale": [2.6, 2.6, 1]}
    return node("UI_Hall", stretch(), [{"type": "UI_Hall", "fields": fields}], [
        backdrop(), top_bar(), scores(), task(), middle(), bottom(),
        coin("GoldPS", rect(size=(96, 96), pos=(0, 80)), active=False),
        gift_ps,
        settings(), gear_button(),
        node("Mask", stretch(), [{"type": "EmptyRaycast"}], active=False),
        teach(),
    ])


# --- Mode selection ------------------------------------------------------------------------------

def mode_card(name, y, color, chinese, english, desc_cn, desc_en, emblem):
    return pill(name, rect(size=(820, 330), pos=(0, y)), color, color, 48, [pressable()], [
        node("Emblem", rect((0, 0.5), size=(170, 170), pos=(130, 0)), [], emblem),
        words("Name", rect((0, 0.5), pivot=(0, 0.5), size=(540, 100), pos=(250, 50)), chinese, english, 72, color,
              MIDDLE_LEFT, best_fit=True),
        words("Desc", rect((0, 0.5), pivot=(0, 0.5), size=(540, 110), pos=(250, -52)), desc_cn, desc_en, 36,
              "#D8DEFF", MIDDLE_LEFT, best_fit=True),
    ], glow=22)


def select():
    endless = [
        node("LoopL", rect(size=(96, 96), pos=(-38, 0)), [ring(CYAN, 14)]),
        node("LoopR", rect(size=(96, 96), pos=(38, 0)), [ring(CYAN, 14)]),
    ]
    racing = [node("Flag", rect(size=(130, 130)), [shape("#FFFFFF", 10)])]
    for row in range(4):
        for col in range(4):
            if (row + col) % 2:
                racing.append(node("Sq%d%d" % (row, col), rect(size=(30, 30), pos=(-48 + 32 * col, 48 - 32 * row)),
                                   [shape("#10142E", 2)]))
    close = node("btn_Close", rect((1, 1), size=(100, 100), pos=(-74, -74)), [pressable()], [
        node("Face", stretch(), [shape(INK, 50, top=INK_TOP, raycast=True)]),
        node("Rim", stretch(), [ring(MAGENTA, 6)]),
        node("BarA", rect(size=(54, 10)), [shape(MAGENTA, 5)]) | {"transform": {"rotation": [0, 0, 45]}},
        node("BarB", rect(size=(54, 10)), [shape(MAGENTA, 5)]) | {"transform": {"rotation": [0, 0, -45]}},
    ])
    content = node("Content", stretch(), [], [
        words("Title", rect((0.5, 1), size=(760, 100), pos=(0, -100)), "选择模式", "CHOOSE A MODE", 64, "#FFFFFF"),
        mode_card("btn_Chall", 130, CYAN, "无尽模式", "ENDLESS", "一路向前，冲击最高分", "Drive on and on for the best score",
                  endless),
        mode_card("btn_Rac", -250, MAGENTA, "竞速模式", "RACING", "与其他玩家的幽灵赛车一决高下",
                  "Race the ghost cars of other players", racing),
        node("Zuo", rect((0.5, 0), size=(300, 12), pos=(0, 36)), [shape(CYAN + "88", 6)]),
        close,
    ], active=False)
    panel = node("Bg", rect(size=(940, 1040), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35,
                                                       "OpenPos": [0, 0], "ClosePos": [0, -2600]}}],
                 glow_frame(MAGENTA, CYAN, 56, 34) + [content])
    mask = node("btn_Mask", stretch(), [{"type": "Image", "fields": {"color": "#02030ACC"}}, pressable()])
    return node("UI_Select", stretch(), [{"type": "UI_Select", "fields": {"Bg": "Bg", "Zuo": "Bg/Content/Zuo"}}],
                [mask, panel])


def main():
    for name, tree in (("UI_Hall", hall()), ("UI_Select", select())):
        path = ROOT / "assets" / "UI" / (name + ".json")
        path.write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
        print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
