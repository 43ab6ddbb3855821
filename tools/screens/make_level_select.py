#!/usr/bin/env python3
"""Writes the level selection and the chapter star pop-up with their parts:

    assets/UI/UI_Level.json        the level selection (chapter pages scrolling sideways, keys)
    assets/UI/UI_LevelPage.json    one chapter page (a grid of level buttons is made in it)
    assets/UI/UI_LevelButton.json  one level button (number, up to three stars, or a lock)
    assets/UI/UI_USS.json          the chapter star pop-up (its parts fly in when it opens)
    assets/USS/USS_{u}.json        the star gifts of chapter u, one per chapter of the tuning
    assets/USS/Star.png            the star picture every star of these screens is drawn with

The chapters, their level counts and gifts come from assets/Setting/LevelSetting.json, so run it
again after changing the tuning:
    python3 tools/screens/make_level_select.py

The look is the game's neon one (see neon.py). Everything is laid out against the 1080 x 1920
reference canvas; bars hang from the top and bottom edges and the pages from the centre, so the
screens stay whole from 540 x 960 to 1080 x 2520 and on 600 x 800.
"""
import json
import math
import pathlib
import struct
import zlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, ring,
                  shape, stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
STAR = "USS/Star"
GREEN = "#3DFFB5"
DIM = "#2A3366"
PAGE = (1080, 1040)
CELL = (184, 330)   # five levels a row, two rows: ten levels a chapter
COLUMNS = 5
PULSE = [[0, 1], [0.45, 1.1], [0.9, 1]]


# --- the star picture -------------------------------------------------------------------------

def star_png(size=128, samples=4):
    """A white five-pointed star with soft edges (tinted by the images that show it)."""
    cx = cy = size / 2
    outer, inner = size * 0.48, size * 0.2
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))

    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            n = sum(inside(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    for sx in range(samples) for sy in range(samples))
            row += bytes((255, 255, 255, round(255 * n / samples ** 2)))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


# --- small builders ---------------------------------------------------------------------------

def star_image(color, filled=False, fill=1.0):
    fields = {"sprite": STAR, "color": color, "raycastTarget": False, "preserveAspect": True}
    if filled:
        # Fills from the bottom up: a big star rises as it takes its stars.
        fields.update({"type": 2, "fillMethod": 1, "fillOrigin": 0, "fillAmount": fill})
    return {"type": "Image", "fields": fields}


def burst(count=16, color=GOLD, color2=CYAN, speed=520, life=0.7, size=22, gravity=0):
    return {"type": "UIBurst", "fields": {"count": count, "color": color, "color2": color2, "speed": speed,
                                          "life": life, "size": size, "gravity": gravity}}


def label(name, r, chinese, english, size, color, best_fit=False):
    return node(name, r, [text(chinese, size, color, best_fit=best_fit), localised(chinese, english, size)])


def pill_button(name, r, chinese, english, size, bottom, top, ink="#03150E"):
    h = r["sizeDelta"][1]
    return node(name, r, [shape(bottom, h / 2, top=top, raycast=True), pressable()],
                [label("Label", stretch(-20), chinese, english, size, ink, best_fit=True)])


def key_icon(name, r):
    """A key: a ring bow, a shaft and two teeth."""
    return node(name, r, [], [
        node("Bow", rect((0.5, 0.5), size=(46, 46), pos=(-22, 0)), [ring(GOLD, 12)]),
        node("Shaft", rect((0.5, 0.5), size=(48, 12), pos=(18, 0)), [shape(GOLD, 6)]),
        node("Tooth0", rect((0.5, 0.5), size=(10, 18), pos=(28, -12)), [shape(GOLD, 4)]),
        node("Tooth1", rect((0.5, 0.5), size=(10, 14), pos=(40, -10)), [shape(GOLD, 4)]),
    ])


def lock_icon(name, r, color="#8C96C8"):
    return node(name, r, [], [
        node("Shackle", rect((0.5, 0.5), size=(44, 50), pos=(0, 14)), [ring(color, 9)]),
        node("Body", rect((0.5, 0.5), size=(62, 46), pos=(0, -10)), [shape(color, 10)]),
        node("Hole", rect((0.5, 0.5), size=(10, 16), pos=(0, -10)), [shape(INK, 5)]),
    ])


def slider(name, r, bar_color, value=0.0, back="#1A2250"):
    """A progress bar: a slider nobody can drag, its fill stretching from the left."""
    h = r["sizeDelta"][1]
    return {"name": name, "rect": r, "children": [
        node("Background", stretch(), [shape(back, h / 2)]),
        node("Fill Area", stretch(), [], [node("Fill", stretch(), [shape(bar_color, h / 2, top="#FFFFFF")])]),
    ], "components": [{"type": "Slider", "fields": {"interactable": False, "transition": 0, "fillRect": None,
                                                    "minValue": 0, "maxValue": 1, "value": value}}]}


def fix_slider_paths(tree, prefix=""):
    """Slider fill references are paths from the template root: filled in once the tree is built."""
    path = prefix + tree["name"] if prefix is not None else ""
    for c in tree.get("components", []):
        if c["type"] == "Slider" and c["fields"].get("fillRect", 0) is None:
            c["fields"]["fillRect"] = path + "/Fill Area/Fill"
    for child in tree.get("children", []):
        fix_slider_paths(child, (path + "/") if path else "")


def fix_root(tree):
    for child in tree.get("children", []):
        fix_slider_paths(child, "")
    return tree


# --- level button and chapter page ------------------------------------------------------------

def level_button():
    w, h = 172, 290
    stars_row = node("StarParent", rect((0.5, 0.5), size=(160, 52), pos=(0, -88)), [], [
        node("Slot%d" % i, rect((0.5, 0.5), size=(48, 48), pos=(-52 + 52 * i, 0)), [star_image(DIM)])
        for i in range(3)] + [
        node("Star%d" % i, rect((0.5, 0.5), size=(48, 48), pos=(-52 + 52 * i, 0)), [star_image(GOLD)],
             active=False) for i in range(3)])
    open_face = node("Open", stretch(), [shape(CYAN, 40, softness=2, top=MAGENTA, raycast=True), pressable()], [
        node("Face", stretch(-10), [shape(INK, 34, top="#23306A")]),
        node("Shine", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-50, 6), pos=(0, -14)), [shape("#FFFFFF40", 3)]),
    ])
    # A locked level still answers a press: its lock shakes and a toast says what opens it.
    closed = node("Close", stretch(), [shape("#3A4270", 40, softness=2, raycast=True), pressable()], [
        node("Face", stretch(-8), [shape("#10142C", 35)]),
        lock_icon("Lock", rect((0.5, 0.5), size=(80, 80), pos=(0, -88))),
    ], active=False)
    number = node("LevelText", rect((0.5, 0.5), size=(156, 150), pos=(0, 36)), [text("1", 96, "#FFFFFF", best_fit=True)])
    zha = node("Zha", rect((0.5, 0.5), size=(10, 10)), [burst(count=22, speed=700)], active=False)
    return node("ALevel", rect((0.5, 0.5), size=(w, h)), [{"type": "SelectLevel", "fields": {
        "LevelText": "LevelText", "Open": "Open", "Close": "Close", "StarParent": "StarParent",
        "Stars": ["StarParent/Star0", "StarParent/Star1", "StarParent/Star2"], "Zha": "Zha"}}],
        [open_face, closed, number, stars_row, zha])


def level_page():
    w, h = PAGE
    card = node("Card", rect((0.5, 0.5), size=(w - 140, h - 70)), [], glow_frame(MAGENTA, CYAN, 56, 20))
    header = node("Header", rect((0.5, 1), pivot=(0.5, 1), size=(w - 200, 250), pos=(0, -45)), [], [
        label("Caption", rect((0.5, 1), pivot=(0.5, 1), size=(600, 70), pos=(0, -26)), "章节", "CHAPTER", 46, CYAN),
        node("Units", rect((0.5, 1), pivot=(0.5, 1), size=(300, 170), pos=(0, -80)), [text("1", 120, GOLD)]),
        node("StarCount", rect((1, 1), pivot=(1, 1), size=(230, 90), pos=(-10, -40)), [
            shape("#1A2250", 45), ], [
            node("Icon", rect((0, 0.5), size=(66, 66), pos=(52, 2)), [star_image(GOLD)]),
            node("AllStar", rect((0, 0.5), pivot=(0, 0.5), size=(140, 80), pos=(92, 0)),
                 [{"type": "Text", "fields": {"text": "0", "fontSize": 54, "color": "#FFFFFF", "alignment": 3,
                                               "raycastTarget": False}}]),
        ]),
    ])
    grid = node("Grid", rect((0.5, 0.5), size=(CELL[0] * COLUMNS, CELL[1] * 2), pos=(0, -100)))
    return node("Page", rect((0.5, 0.5), size=(w, h)), [{"type": "ScrollItem", "fields": {
        "ALevel": "UI/UI_LevelButton", "Units": "Header/Units", "AllStar": "Header/StarCount/AllStar",
        "LevelParent": "Grid", "Columns": COLUMNS, "Cell": list(CELL)}}], [card, header, grid])


# --- the level selection ----------------------------------------------------------------------

def input_field(name, r, hint):
    base = "Bg/Content/Authoring/" + name
    return node(name, r, [{"type": "Image", "fields": {"color": "#E9ECEF"}},
                          {"type": "InputField", "fields": {"characterLimit": 3, "textComponent": base + "/Text",
                                                            "placeholder": base + "/Placeholder"}}], [
        node("Text", stretch(-20), [text("", 40, "#101010")]),
        node("Placeholder", stretch(-20), [text(hint, 36, "#8D99AE")]),
    ])


def key_top_bar(return_button):
    """The selections' top edge: the way back, the keys and the key advertisement group."""
    return node("TopBar", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 200), pos=(0, -40)), [], [
        pill_button(return_button, rect((0, 0.5), pivot=(0, 0.5), size=(220, 110), pos=(40, 0)),
                    "返回", "BACK", 50, "#00A3B8", CYAN),
        node("KeyPanel", rect((1, 0.5), pivot=(1, 0.5), size=(330, 110), pos=(-165, 0)),
             [shape(GOLD, 55, softness=2, top="#FFF1B8")], [
                 node("Face", stretch(-8), [shape(INK, 51, top=INK_TOP)]),
                 key_icon("KeyIcon", rect((0, 0.5), size=(110, 80), pos=(66, 0))),
                 node("Key", rect((0, 0.5), pivot=(0, 0.5), size=(200, 90), pos=(122, 0)),
                      [text("0/5", 56, "#FFFFFF")]),
                 node("TiLiPS", rect((0, 0.5), size=(10, 10), pos=(66, 0)), [burst(count=20, speed=460)]),
                 node("TiLIPSDA", stretch(30), [shape(GOLD + "60", 80, softness=26)], active=False),
             ]),
        node("Add", rect((1, 0.5), pivot=(1, 0.5), size=(400, 200), pos=(-30, -40)), [], [
            node("btn_AddKey", rect((1, 1), pivot=(1, 1), size=(120, 120), pos=(0, -4)),
                 [shape("#00C27A", 60, top=GREEN, raycast=True), pressable()], [
                     node("Plus", rect((0.5, 0.5), size=(60, 14)), [shape("#03150E", 7)]),
                     node("PlusV", rect((0.5, 0.5), size=(14, 60)), [shape("#03150E", 7)]),
                 ]),
            node("AddKeyTime", rect((1, 0), pivot=(1, 0), size=(260, 64), pos=(-150, 0)),
                 [text("00:00", 44, GREEN)]),
        ]),
    ])


def level_select():
    top = key_top_bar("btn_LevelReturn")
    title = label("Title", rect((0.5, 1), pivot=(0.5, 1), size=(900, 110), pos=(0, -285)),
                  "关卡模式", "LEVEL MODE", 76, CYAN)
    scroll = node("Scroll", rect((0.5, 0.5), size=PAGE, pos=(0, -20)), [
        {"type": "ScrollRect", "fields": {"content": "Bg/Content/Scroll/Viewport/Content",
                                          "viewport": "Bg/Content/Scroll/Viewport", "vertical": False,
                                          "movementType": 1, "decelerationRate": 0.02}},
        {"type": "ScrollDa", "fields": {"m_ScrollRect": "Bg/Content/Scroll", "m_itemRendererTemplate": "UI/UI_LevelPage",
                                        "m_MaxVelocity": 120, "m_durtingTime": 0.3,
                                        "Dots": "Bg/Content/PageDots", "Prev": "Bg/Content/btn_PrevPage",
                                        "Next": "Bg/Content/btn_NextPage", "DotColor": CYAN + "50",
                                        "DotOnColor": CYAN, "DotSize": 26}}], [
        node("Viewport", stretch(), [{"type": "Image", "fields": {"color": "#0A0F2401"}}, {"type": "RectMask2D"}], [
            node("Content", rect((0.5, 0.5), pivot=(0, 0.5), size=(0, PAGE[1]), pos=(-PAGE[0] / 2, 0))),
        ]),
    ], active=False)
    # Which chapter of how many, and arrows to the ones beside it (hidden at the ends).
    dots = node("PageDots", rect((0.5, 0.5), size=(600, 40), pos=(0, -20 - PAGE[1] / 2 - 10)))

    def arrow(name, side):
        bar = lambda n, y, angle: dict(node(n, rect((0.5, 0.5), size=(46, 14), pos=(0, y)), [shape(CYAN, 7)]),
                                       transform={"rotation": [0, 0, angle]})
        return node(name, rect((0.5, 0.5), size=(84, 170), pos=(side * (PAGE[0] / 2 - 46), -20)),
                    [shape(INK + "C0", 30, top="#23306AC0", raycast=True), pressable()],
                    [bar("Up", 14, -45 * side), bar("Down", -14, 45 * side)])

    prev_page, next_page = arrow("btn_PrevPage", -1), arrow("btn_NextPage", 1)
    teach = node("Teach", rect((0.5, 0.5), size=(900, 120), pos=(0, -620)), [shape(MAGENTA + "C0", 50)], [
        label("Text", stretch(-40), "向左滑动，前往下一章", "SWIPE LEFT FOR THE NEXT CHAPTER", 42, "#FFFFFF",
              best_fit=True)], active=False)
    uss = node("USSGroup", rect((0.5, 0), pivot=(0.5, 0), size=(660, 190), pos=(0, 110)), [], [
        node("Glow", stretch(50), [shape(GOLD + "70", 110, softness=30)]),
        node("btn_USS", stretch(), [shape("#E0A000", 95, top="#FFF1B8", raycast=True), pressable()], [
            node("Icon", rect((0, 0.5), size=(110, 110), pos=(100, 4)), [star_image("#FFFFFF")]),
            label("Label", rect((0, 0), (1, 1), size=(-220, -20), pos=(60, 0)), "星级奖励", "STAR GIFTS", 64,
                  "#2A1600", best_fit=True),
        ]),
    ])
    start_go = node("StartGo", rect((0.5, 0.5), size=(700, 260)), [], [
        node("Glow", stretch(60), [shape(CYAN + "60", 130, softness=40)]),
        node("Text", stretch(), [text("GO!", 200, "#FFFFFF")]),
    ], active=False)
    authoring = node("Authoring", rect((0.5, 0), pivot=(0.5, 0), size=(1000, 120), pos=(0, 320)), [], [
        input_field("Unit", rect((0, 0.5), size=(140, 90), pos=(80, 0)), "U"),
        input_field("Level", rect((0, 0.5), size=(140, 90), pos=(240, 0)), "L"),
    ] + [pill_button(n, rect((0, 0.5), size=(150, 90), pos=(400 + 160 * i, 0)), t, t, 30, "#506090", "#8090C0",
                     "#FFFFFF")
         for i, (n, t) in enumerate([("Button", "Look"), ("Button (1)", "Save"), ("Button (2)", "Play"),
                                     ("Button (3)", "Clear")])], active=False)
    content = node("Content", stretch(), [], [top, title, scroll, dots, prev_page, next_page, teach, uss,
                                                authoring, start_go], active=False)
    panel = node("Bg", rect((0, 0), (1, 1), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35, "OpenPos": [0, 0],
                                                       "ClosePos": [0, -2600]}}], [content])
    backdrop = node("Backdrop", stretch(), [shape(INK, 0, top="#1B1446", raycast=True)], [
        node("HaloTop", rect((0.5, 1), size=(1400, 700)), [shape(CYAN + "22", 350, softness=300)]),
        node("HaloBottom", rect((0.5, 0), size=(1400, 700)), [shape(MAGENTA + "22", 350, softness=300)]),
    ])
    c = "Bg/Content/"
    return node("UI_Level", stretch(), [{"type": "UI_Level", "fields": {
        "Bg": "Bg", "Scroll": c + "Scroll", "Teach": c + "Teach", "Key": c + "TopBar/KeyPanel/Key",
        "Add": c + "TopBar/Add", "AddKeyTime": c + "TopBar/Add/AddKeyTime", "StartGo": c + "StartGo",
        "TiLIPSDA": c + "TopBar/KeyPanel/TiLIPSDA", "TiLiPS": c + "TopBar/KeyPanel/TiLiPS",
        "Unit": c + "Authoring/Unit", "Level": c + "Authoring/Level"}}], [backdrop, panel])


# --- the chapter star pop-up ------------------------------------------------------------------

def star_pop_up():
    shan = node("Shan", rect((0.5, 0.5), size=(960, 1040), pos=(0, 2400)), [], glow_frame(MAGENTA, CYAN, 60, 30))
    da = node("Da", rect((0.5, 0.5), size=(720, 130), pos=(-1500, 440)), [shape("#B0168F", 65, top="#FF4FE0")], [
        label("Title", stretch(-30), "星级奖励", "STAR REWARDS", 68, "#FFFFFF", best_fit=True)])
    xiao = node("Xiao", rect((0.5, 0.5), size=(420, 96), pos=(1500, 320)), [shape("#1A2250", 48)], [
        node("Icon", rect((0, 0.5), size=(76, 76), pos=(62, 2)), [star_image(GOLD)]),
        label("Caption", rect((0, 0.5), pivot=(0, 0.5), size=(170, 80), pos=(104, 0)), "总星数", "TOTAL", 40, CYAN),
        node("AllStar", rect((1, 0.5), pivot=(1, 0.5), size=(140, 80), pos=(-24, 0)), [text("0", 56, "#FFFFFF")]),
    ])
    you = node("You", rect((0.5, 0.5), size=(120, 120), pos=(1500, -338)),
               [star_image(GOLD), {"type": "StarCtrl", "fields": {"Curve": PULSE}}])
    zuo = node("Zuo", rect((0.5, 0.5), size=(120, 120), pos=(-1500, -348)),
               [star_image(CYAN), {"type": "StarCtrl", "fields": {"Curve": PULSE}}])
    di = node("Di", rect((0.5, 0.5), size=(460, 140), pos=(0, -1600)), [], [
        pill_button("btn_Return", rect((0.5, 0.5), size=(460, 140)), "返回", "BACK", 60, "#00A3B8", CYAN)])
    content = node("Content", rect((0.5, 0.5), size=(900, 560), pos=(0, -10)))
    panel = node("Panel", rect((0.5, 0.5), size=(1000, 1300)), [], [shan, da, xiao, content, zuo, you, di])
    back = node("Bg", stretch(), [{"type": "Image", "fields": {"color": "#02030ADD"}}, pressable()])
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": "#00000000", "raycastTarget": False}},
                                    {"type": "Button", "fields": {"interactable": False, "transition": 0}}])
    p = "Panel/"
    return node("UI_USS", stretch(), [{"type": "UI_USS", "fields": {
        "AllStar": p + "Xiao/AllStar", "YouS": p + "You", "ZuoS": p + "Zuo", "Shan": p + "Shan", "Da": p + "Da",
        "Xiao": p + "Xiao", "You": p + "You", "Zuo": p + "Zuo", "Di": p + "Di", "Mask": "Mask",
        "Content": p + "Content"}}], [back, mask, panel])


PRIZES = {0: ("金币", "GOLD"), 1: ("赛车", "CAR"), 2: ("主题", "THEME")}
PRIZE_COLORS = {0: GOLD, 1: CYAN, 2: MAGENTA}


def gift_box(color):
    return [
        node("Box", rect((0.5, 0.5), size=(96, 70), pos=(0, -4)), [shape(color, 14, top="#FFFFFF")]),
        node("Lid", rect((0.5, 0.5), size=(112, 28), pos=(0, 38)), [shape(color, 10, top="#FFFFFF")]),
        node("Ribbon", rect((0.5, 0.5), size=(18, 98), pos=(0, 8)), [shape(INK + "C0", 6)]),
    ]


def chapter_stars(u, chapter):
    levels = len(chapter["Levels"])
    gifts = chapter["Gifts"]
    width, step = 860, 860 / max(levels, 1)
    xs = [-width / 2 + step / 2 + i * step for i in range(levels)]
    star_size = min(78, step - 26)
    row_y, bar_y, gift_y = 120, 20, -150
    children = [
        node("Bg", rect((0.5, 0.5), size=(960, 240), pos=(0, row_y)), [shape(GOLD + "40", 120, softness=60)], [
            label("Done", rect((0.5, 1), pivot=(0.5, 0), size=(600, 60), pos=(0, -30)), "章节全部完成!",
                  "CHAPTER COMPLETE!", 40, GOLD)], active=False),
        label("Caption", rect((0.5, 1), pivot=(0.5, 1), size=(500, 70), pos=(-160, -6)),
              "第%d章" % (u + 1), "CHAPTER %d" % (u + 1), 46, CYAN),
        node("AllStar", rect((0.5, 1), pivot=(0.5, 1), size=(300, 70), pos=(250, -6)), [text("0/0", 46, "#FFFFFF")]),
    ]
    # Bars first: the stars draw over their ends.
    for i in range(levels - 1):
        a, b = xs[i] + star_size / 2 - 6, xs[i + 1] - star_size / 2 + 6
        children.append(slider("Tiao%d" % i, rect((0.5, 0.5), size=(b - a, 14), pos=((a + b) / 2, row_y)), CYAN))
    for i in range(levels):
        r = rect((0.5, 0.5), size=(star_size, star_size), pos=(xs[i], row_y))
        children.append(node("Slot%d" % i, r, [star_image(DIM)]))
        children.append(node("BigStar%d" % i, r, [star_image(GOLD, filled=True, fill=0)]))
        children.append(node("StarT%d" % i, r))
        children.append(node("StarPS%d" % i, rect((0.5, 0.5), size=(10, 10), pos=(xs[i], row_y)),
                             [burst(count=18, speed=420, size=20)]))
    children.append(slider("BigTiao", rect((0.5, 0.5), size=(width, 22), pos=(0, bar_y)), GOLD))
    for g, gift in enumerate(gifts):
        need = max(1, min(gift["NeedStar"], levels))
        x = xs[need - 1]
        kind = gift["Type"]
        chinese, english = PRIZES.get(kind, ("奖励", "PRIZE"))
        if kind == 0:
            chinese = english = "%d" % gift["NumOrID"]
        color = PRIZE_COLORS.get(kind, CYAN)
        pos = (x, gift_y)
        # What a locked gift leaves in its place: a dim box and the big stars it needs.
        children.append(node("Slot_Gift%d" % g, rect((0.5, 0.5), size=(150, 150), pos=pos),
                             [shape("#1A2250", 30)], [
            lock_icon("Lock", rect((0.5, 0.5), size=(70, 70), pos=(0, 12)), "#5A6498"),
            node("Need", rect((0.5, 0), pivot=(0.5, 0), size=(100, 60), pos=(-14, 0)),
                 [text("%d" % need, 40, "#8C96C8")]),
            node("NeedStar", rect((0.5, 0), pivot=(0.5, 0), size=(36, 36), pos=(26, 10)), [star_image("#8C96C8")]),
        ]))
        children.append(node("CanGetPS%d" % g, rect((0.5, 0.5), size=(210, 210), pos=pos),
                             [shape(color + "70", 105, softness=50)], active=False))
        children.append(node("GiftBtn%d" % g, rect((0.5, 0.5), size=(150, 150), pos=pos),
                             [shape(color, 30, softness=2, top="#FFFFFF", raycast=True), pressable(),
                              {"type": "StarCtrl", "fields": {"Curve": PULSE}}], [
            node("Face", stretch(-8), [shape(INK, 26, top=INK_TOP)]),
            node("Icon", rect((0.5, 0.5), size=(130, 130), pos=(0, 14)), [], gift_box(color)),
            label("Prize", rect((0.5, 0), pivot=(0.5, 0), size=(140, 50), pos=(0, 2)), chinese, english, 34,
                  "#FFFFFF", best_fit=True),
        ], active=False))
        children.append(node("Gifts%d" % g, rect((0.5, 0.5), size=(150, 150), pos=pos), [shape(INK + "D8", 30)], [
            label("Mark", stretch(-10), "已领取", "OPENED", 34, GREEN, best_fit=True)], active=False))
        children.append(node("GetPS%d" % g, rect((0.5, 0.5), size=(10, 10), pos=pos),
                             [burst(count=26, color=color, speed=640, size=26)], active=False))
    for i in range(3):
        children.append(node("Fly%d" % i, rect((0.5, 0.5), size=(star_size, star_size), pos=(-90 + 90 * i, -260)),
                             [star_image(GOLD)], active=False))
    children.append(node("Mask", rect((0.5, 0.5), size=(1000, 700)),
                         [{"type": "Image", "fields": {"color": "#00000000"}}], active=False))
    n = len(gifts)
    return node("USS_%d" % u, rect((0.5, 0.5), size=(900, 560)), [{"type": "GiftCtrl", "fields": {
        "Units": u, "Mask": "Mask", "Bg": "Bg",
        "Star": ["Fly%d" % i for i in range(3)],
        "StarT": ["StarT%d" % i for i in range(levels)],
        "Stars": ["BigStar%d" % i for i in range(levels)],
        "StarPS": ["StarPS%d" % i for i in range(levels)],
        "Tiaos": ["Tiao%d" % i for i in range(levels - 1)],
        "BigTiao": "BigTiao",
        "GiftBtns": ["GiftBtn%d" % g for g in range(n)],
        "CanGetPS": ["CanGetPS%d" % g for g in range(n)],
        "GetPS": ["GetPS%d" % g for g in range(n)],
        "Gifts": ["Gifts%d" % g for g in range(n)],
        "AllStar": "AllStar"}}], children)


def write(relative, tree):
    path = ROOT / "assets" / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(fix_root(tree), ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


def main():
    star = ROOT / "assets" / (STAR + ".png")
    star.parent.mkdir(parents=True, exist_ok=True)
    star.write_bytes(star_png())
    print("wrote", star.relative_to(ROOT))
    write("UI/UI_LevelButton.json", level_button())
    write("UI/UI_LevelPage.json", level_page())
    write("UI/UI_Level.json", level_select())
    write("UI/UI_USS.json", star_pop_up())
    tuning = json.loads((ROOT / "assets" / "Setting" / "LevelSetting.json").read_text(encoding="utf-8"))
    for u, chapter in enumerate(tuning["Units"]):
        write("USS/USS_%d.json" % u, chapter_stars(u, chapter))


if __name__ == "__main__":
    main()
