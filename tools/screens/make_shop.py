#!/usr/bin/env python3
"""Writes the templates of the shop and its lottery draw pop-up (assets/UI/UI_Shop.json,
UI_Draw.json).

The shop lists every car of the tuning as an entry (its picture from tools/pictures, its grade,
a lock cover telling how a locked car is won) and every colour theme as a swatch of its picture
framed in its colour, over the random-car switch and the draw button with the next price. It is
laid out against the 1080 x 1920 reference canvas, which keeps its width: the top bar hangs from
the top edge, the switch and the draw button from the bottom edge, the cars and themes sit in the
middle of what is left, so it stays whole from 1440 (600 x 800) to 2520 (1080 x 2520) units high.
A raised (selected) entry grows by 1.3 and still clears its neighbours. The cars and theme
colours come from assets/Setting/LanguageSetting.json, so run it again after changing them:
    python3 tools/screens/make_shop.py
"""
import json
import pathlib

from make_hall import DIM, GREEN, burst, coin, curve, pill, switch, words
from neon import CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, node, pressable, rect, ring, shape, stretch, text

ROOT = pathlib.Path(__file__).resolve().parents[2]
TEXTURE = "Assets/Zandor/Resources/Texture"
# Button names, index = car / theme number; the shop's code routes them in the same order.
CAR_BUTTONS = ["btn_ZiXingChe", "btn_BJiChe", "btn_SanLunChe", "btn_ShengHuaChe",
               "btn_ZiXingCheL", "btn_BJiCheH", "btn_SanLunCheM", "btn_MoTuoChe"]
THEME_BUTTONS = ["btn_Lan", "btn_Cheng", "btn_Zi"] + ["btn_Theme%d" % i for i in range(3, 8)]

TOP_END = 180
BOTTOM_END = 340
MIDDLE_Y = (BOTTOM_END - TOP_END) / 2
ENTRY = (190, 250)
COLUMNS = 4
CELL_X = 256
CELL_Y = 330
SWATCH = 96
SWATCH_X = 126
CONTENT = "Bg/Content/"


def tuning():
    data = json.loads((ROOT / "assets" / "Setting" / "LanguageSetting.json").read_text(encoding="utf-8"))
    first = data["Setting"][0]
    return len(first["CarSetting"]["Players"]), first["GameSetting"]["MapColor"]


def wrapped(size, color, minimum=14):
    """A label that wraps inside its rectangle and shrinks to fit."""
    t = text("", size, color, overflow=False)
    t["fields"].update({"resizeTextForBestFit": True, "resizeTextMinSize": minimum, "resizeTextMaxSize": size})
    return t


def lock(name, r, size):
    """A small padlock drawn inside `r` (its body `size` units wide)."""
    return node(name, r, [], [
        node("Shackle", rect(size=(size * 0.7, size * 0.7), pos=(0, size * 0.32)), [ring(GOLD, size * 0.13)]),
        node("Body", rect(size=(size, size * 0.74), pos=(0, -size * 0.12)), [shape("#FFB300", size * 0.16, top=GOLD)]),
        node("Hole", rect(size=(size * 0.16, size * 0.28), pos=(0, -size * 0.14)), [shape("#5A3A00", size * 0.08)]),
    ])


def car_entry(i, pos):
    name = CAR_BUTTONS[i] if i < len(CAR_BUTTONS) else "btn_Car%d" % i
    path = CONTENT + "Middle/Cars/" + name + "/"
    # The cover dims the picture rather than hiding it: a locked car is still shown.
    cover = node("Mask", rect((0.5, 1), pivot=(0.5, 1), size=(ENTRY[0] - 12, 180), pos=(0, -6)),
                 [shape("#05081870", 26, raycast=True)], [
                     lock("Lock", rect((1, 1), size=(44, 44), pos=(-26, -28)), 32),
                     node("Band", rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 96), pos=(0, 0)),
                          [shape("#050818E8", 20)]),
                     node("GetConent", rect((0, 0), (1, 0), pivot=(0.5, 0), size=(-16, 92), pos=(0, 2)),
                          [wrapped(24, "#D8DEFF")]),
                 ], active=False)
    entry = pill(name, rect(size=ENTRY, pos=pos), CYAN, MAGENTA, 30,
                 [pressable(), {"type": "ShopItemCtrl", "fields": {
                     "Rect": path[:-1], "Mask": path + "Mask", "Rank": path + "Rank",
                     "GetConent": path + "Mask/GetConent", "Icon": path + "Car"}}], [
                     node("Car", rect((0.5, 1), pivot=(0.5, 1), size=(164, 164), pos=(0, -12)),
                          [{"type": "Image", "fields": {"sprite": TEXTURE + "/Car/car%d_s" % i, "preserveAspect": True,
                                                        "raycastTarget": False}}]),
                     node("Rank", rect((0.5, 0), pivot=(0.5, 0), size=(ENTRY[0] - 16, 50), pos=(0, 10)),
                          [text("", 34, "#FFFFFF", best_fit=True, overflow=False)]),
                     cover,
                 ], glow=12)
    return name, entry


def theme_swatch(i, color, x):
    name = THEME_BUTTONS[i] if i < len(THEME_BUTTONS) else "btn_Theme%d" % i
    return name, node(name, rect(size=(SWATCH, SWATCH), pos=(x, 0)), [pressable()], [
        node("Glow", stretch(24), [shape(color + "66", 30, softness=12)]),
        node("Rim", stretch(8), [shape(color, 22, softness=1)]),
        node("Picture", stretch(-4), [{"type": "Image", "fields": {
            "sprite": TEXTURE + "/Theme/theme%d_s" % i, "raycastTarget": True}}]),
        node("Close", stretch(), [shape("#05081890", 18, raycast=True)], [
            lock("Lock", rect(size=(50, 50)), 36),
        ], active=False),
    ])


def top_bar():
    back = node("btn_ShopReturn", rect((0, 0.5), pivot=(0, 0.5), size=(120, 120)), [pressable()], [
        node("Glow", stretch(28), [shape(CYAN + "55", 74, softness=14)]),
        node("Face", stretch(), [shape(INK, 60, top=INK_TOP, raycast=True)]),
        node("Rim", stretch(), [ring(CYAN, 6)]),
        node("ArmA", rect(size=(46, 12), pos=(-4, 14)), [shape(CYAN, 6)]) | {"transform": {"rotation": [0, 0, 45]}},
        node("ArmB", rect(size=(46, 12), pos=(-4, -14)), [shape(CYAN, 6)]) | {"transform": {"rotation": [0, 0, -45]}},
    ])
    title = words("Title", rect(size=(420, 110)), "商店", "SHOP", 80, MAGENTA)
    gold = pill("GoldBar", rect((1, 0.5), pivot=(1, 0.5), size=(280, 104)), "#FFB300", GOLD, 52, [], [
        coin("Coin", rect((0, 0.5), size=(80, 80), pos=(56, 0))),
        node("SGold", rect((0, 0.5), pivot=(0, 0.5), size=(170, 80), pos=(102, 0)),
             [text("0", 52, GOLD, best_fit=True, overflow=False)]),
    ], glow=14)
    return node("Top", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-72, 130), pos=(0, -36)), [], [back, title, gold])


def middle(cars, colors):
    rows = (cars + COLUMNS - 1) // COLUMNS
    grid_h = rows * CELL_Y
    entries, car_paths = [], []
    for i in range(cars):
        col, row = i % COLUMNS, i // COLUMNS
        x = (col - (COLUMNS - 1) / 2) * CELL_X
        y = grid_h / 2 - CELL_Y / 2 - row * CELL_Y
        name, entry = car_entry(i, (x, y))
        entries.append(entry)
        car_paths.append(CONTENT + "Middle/Cars/" + name)
    swatches, theme_paths, close_paths = [], [], []
    for i, color in enumerate(colors):
        x = (i - (len(colors) - 1) / 2) * SWATCH_X
        name, swatch = theme_swatch(i, color, x)
        swatches.append(swatch)
        theme_paths.append(CONTENT + "Middle/Themes/" + name)
        close_paths.append(CONTENT + "Middle/Themes/" + name + "/Close")
    # Heading, grid, heading, swatches, from the top of the group down.
    total = 50 + grid_h + 60 + 130
    top = total / 2
    group = node("Middle", rect(size=(1080, total), pos=(0, MIDDLE_Y)), [], [
        words("CarsTitle", rect(size=(700, 60), pos=(0, top - 25)), "赛车", "CARS", 40, CYAN),
    ])
    cars_node = node("Cars", rect(size=(1080, grid_h), pos=(0, top - 50 - grid_h / 2)), [], entries)
    themes_title = words("ThemesTitle", rect(size=(700, 60), pos=(0, top - 50 - grid_h - 30)), "主题", "THEMES",
                         40, CYAN)
    themes_node = node("Themes", rect(size=(1080, 130), pos=(0, top - 50 - grid_h - 60 - 65)), [], swatches)
    group["children"] += [cars_node, themes_title, themes_node]
    return group, car_paths, theme_paths, close_paths


def bottom():
    toggle_row = switch("Range", 0, "随机赛车", "RANDOM CAR", parent=CONTENT + "Bottom/")
    toggle_row["rect"] = rect((0.5, 0), pivot=(0.5, 0), size=(760, 110), pos=(0, 220))
    price = node("Price", rect((1, 0.5), pivot=(1, 0.5), size=(250, 96), pos=(-40, 0)), [], [
        node("Face", stretch(), [shape("#050818", 48, top="#1B2450")]),
        coin("Coin", rect((0, 0.5), size=(64, 64), pos=(46, 0))),
        node("Gold", rect((0, 0.5), pivot=(0, 0.5), size=(160, 72), pos=(84, 0)),
             [text("0", 48, GOLD, best_fit=True, overflow=False)]),
    ])
    draw = node("btn_Draw", rect(size=(760, 170)), [pressable()], [
        node("Glow", stretch(56), [shape(MAGENTA + "66", 110, softness=36)]),
        node("Rim", stretch(8), [shape(MAGENTA, 89, softness=2, top=GOLD)]),
        node("Face", stretch(0), [shape("#C01A9C", 85, top="#FF5FE3", raycast=True)]),
        words("Label", rect((0, 0), (1, 1), size=(-290, 0), pos=(-125, 0)), "抽奖", "DRAW", 80, "#FFFFFF"),
        price,
    ])
    mask = node("DrawMask", rect(size=(776, 186)), [shape("#050818D8", 93, raycast=True)], [
        lock("Lock", rect((0, 0.5), size=(80, 80), pos=(76, 0)), 56),
    ], active=False)
    holder = node("DrawSlot", rect((0.5, 0), pivot=(0.5, 0), size=(760, 170), pos=(0, 40)), [], [draw, mask])
    return node("Bottom", rect((0.5, 0), pivot=(0.5, 0), size=(1080, BOTTOM_END)), [], [toggle_row, holder])


def backdrop():
    return node("Back", stretch(), [shape(INK, 0, top=INK_TOP, raycast=True)], [
        node("Glow", rect((0.5, 0.8), size=(1500, 800)), [shape(MAGENTA + "1E", 400, softness=320)]),
        node("Glow2", rect((0.5, 0.15), size=(1400, 600)), [shape(CYAN + "18", 300, softness=260)]),
    ])


def shop():
    cars, colors = tuning()
    group, car_paths, theme_paths, close_paths = middle(cars, colors)
    content = node("Content", stretch(), [], [top_bar(), group, bottom()], active=False)
    panel = node("Bg", rect((0, 0), (1, 1), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.3,
                                                       "OpenPos": [0, 0], "ClosePos": [0, -2600]}}],
                 [backdrop(), content])
    fields = {
        "Bg": "Bg", "DrawMask": CONTENT + "Bottom/DrawSlot/DrawMask", "SGold": CONTENT + "Top/GoldBar/SGold",
        "Gold": CONTENT + "Bottom/DrawSlot/btn_Draw/Price/Gold", "Range": CONTENT + "Bottom/Range/Toggle",
        "Cars": car_paths, "Themes": theme_paths, "ThemesClose": close_paths,
        "Draw": CONTENT + "Bottom/DrawSlot/btn_Draw",
    }
    return node("UI_Shop", stretch(), [{"type": "UI_Shop", "fields": fields}], [panel])


def gift_box():
    """The prize box: a glowing case with a lid band; the car sits in its window."""
    return [
        node("Glow", stretch(90), [shape(GOLD + "55", 120, softness=60)]),
        node("Rim", stretch(10), [shape(GOLD, 64, softness=2, top=MAGENTA)]),
        node("Face", stretch(), [shape(INK, 60, top="#2A1850")]),
        node("Window", stretch(-40), [shape("#0E1430", 40, top="#1A2148")]),
        node("Car", stretch(-70), [{"type": "Image", "fields": {"color": "#000000", "preserveAspect": True,
                                                                "raycastTarget": False}}]),
        node("BandL", rect((0, 1), pivot=(0, 1), size=(40, 40), pos=(0, 0)), [shape(MAGENTA, 12)]),
        node("BandR", rect((1, 1), pivot=(1, 1), size=(40, 40), pos=(0, 0)), [shape(MAGENTA, 12)]),
    ]


def draw():
    box = node("Box", rect(size=(520, 520), pos=(0, -1500)), [], gift_box(), active=False)
    collect = node("btn_MaskBg", rect((0.5, 0), pivot=(0.5, 0), size=(560, 140), pos=(0, 70)),
                   [shape("#00C27A", 70, top=GREEN, raycast=True), pressable()],
                   [words("Label", stretch(), "收下", "COLLECT", 60, "#03150E")])
    content = node("Content", stretch(), [], [
        words("Title", rect((0.5, 1), size=(800, 90), pos=(0, -110)), "幸运抽奖", "LUCKY DRAW", 64, GOLD),
        words("Hint", rect((0.5, 1), size=(800, 60), pos=(0, -180)), "一辆新赛车", "A NEW CAR", 36, DIM),
        node("Rank", rect(size=(800, 90), pos=(0, -270)), [text("", 64, "#FFFFFF", best_fit=True, overflow=False)],
             active=False),
        collect,
        # Over the collect button while it rises, and the sparks over the box.
        box,
        node("Burst", rect(size=(10, 10), pos=(0, 80)), [burst(count=28, color=GOLD, color2=MAGENTA, speed=900,
                                                               life=1.0, size=34)]),
        node("Burst2", rect(size=(10, 10), pos=(0, 80)), [burst(count=20, color=CYAN, color2="#FFFFFF", speed=600,
                                                                life=1.3, size=22)]),
    ], active=False)
    panel = node("Bg", rect(size=(900, 1200), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35,
                                                       "OpenPos": [0, 0], "ClosePos": [0, -2600]}}],
                 glow_frame(GOLD, MAGENTA, 56, 34) + [content])
    mask = node("btn_Mask", stretch(), [{"type": "Image", "fields": {"color": "#02030ADD"}}, pressable()])
    # The box rises fast, overshoots a little and settles.
    box_curve = [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2.2},
                 {"time": 0.7, "value": 1.08, "inTangent": 0, "outTangent": 0},
                 {"time": 1, "value": 1, "inTangent": 0, "outTangent": 0}]
    fields = {"Bg": "Bg", "Box": "Bg/Content/Box", "BoxCurve": box_curve, "Car": "Bg/Content/Box/Car",
              "Rank": "Bg/Content/Rank", "DrawTime": 0.9, "DrawPos": [0, 80],
              "PS": ["Bg/Content/Burst", "Bg/Content/Burst2"]}
    return node("UI_Draw", stretch(), [{"type": "UI_Draw", "fields": fields}], [mask, panel])


def main():
    for name, tree in (("UI_Shop", shop()), ("UI_Draw", draw())):
        path = ROOT / "assets" / "UI" / (name + ".json")
        path.write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
        print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
