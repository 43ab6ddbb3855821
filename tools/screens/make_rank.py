#!/usr/bin/env python3
"""Writes the rank screens:

    assets/UI/UI_Rank.json          the world rankings (endless score, stars, racing) with the own row
    assets/UI/UI_RacingRank.json    the ranking of one racing level
    assets/UI/UI_MyInfo.json        the country screen: flags by continent
    assets/UI/UI_ChangeName.json    the nickname screen

Run it after changing it:
    python3 tools/screens/make_rank.py

The look is the game's neon one (see neon.py). Everything is laid out against the 1080 x 1920
reference canvas: bars hang from the top and bottom edges and the lists from the centre, so the
screens stay whole from 540 x 960 to 1080 x 2520 and on 600 x 800. A list's content sits with
its top 416 units above the centre of an 832-unit viewport; rows wait 1250 units to the right and
slide in from there (the code relies on both).
"""
import json
import pathlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, shape,
                  stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
FLAGS = "Assets/Zandor/Resources/Texture/Country/"
MIDDLE_LEFT = 3
MIDDLE_RIGHT = 5
ROW_W, ROW_H, PODIUM_H = 980, 118, 150
VIEW = (1000, 832)
# Everything hangs from the centre in one column that fits the shortest canvas (1080 x 1440 on a
# 600 x 800 screen): the title beside the back button, the tabs, the list, the own row.
TITLE_Y = 534
TABS_Y = 396
LIST_Y = -108
MY_ROW_TOP = LIST_Y - VIEW[1] / 2 - 36  # the own row's top, below the list's frame
SLIDE_OUT = [1250, 0]
PODIUM = [("#FFB300", GOLD), ("#8C9BB8", "#E6ECF5"), ("#B0602A", "#F0A36A")]
COUNTRIES = 30  # flag pictures 0 .. 29 (0: none chosen yet)
CONTINENTS = [("亚洲", "ASIA"), ("欧洲", "EUROPE"), ("非洲", "AFRICA"), ("美洲", "AMERICAS"), ("大洋洲", "OCEANIA")]


def aligned(value, size, color, align, best_fit=False):
    """A one-line label: best fit shrinks it to its width instead of wrapping it."""
    t = text(value, size, color, best_fit=best_fit, overflow=True)
    t["fields"]["alignment"] = align
    return t


def label(name, r, chinese, english, size, color, best_fit=False):
    return node(name, r, [text(chinese, size, color, best_fit=best_fit), localised(chinese, english, size)])


def pill_button(name, r, chinese, english, size, bottom, top, ink="#03150E"):
    h = r["sizeDelta"][1]
    return node(name, r, [shape(bottom, h / 2, top=top, raycast=True), pressable()],
                [label("Label", stretch(-24), chinese, english, size, ink, best_fit=True)])


def flag(name, r, number=0):
    return node(name, r, [{"type": "Image", "fields": {"sprite": FLAGS + str(number), "color": "#FFFFFF",
                                                       "preserveAspect": True, "raycastTarget": False}}])


# --- rows ---------------------------------------------------------------------------------------

def row(name, height, rim, rim_top, with_flag, medal=None, rank_w=None):
    """A ranking row: its panel (waiting to the right) holds the rank, the flag, the nickname and
    the value; podium rows carry a medal behind their rank."""
    x = 0
    parts = [node("Rim", stretch(6), [shape(rim, height / 2 + 3, softness=2, top=rim_top)]),
             node("Face", stretch(), [shape(INK, height / 2, top=INK_TOP)])]
    if medal:
        parts.append(node("Medal", rect((0, 0.5), size=(height - 24, height - 24), pos=(20 + (height - 24) / 2, 0)),
                          [shape(medal[0], (height - 24) / 2, softness=2, top=medal[1])]))
    rank_ink = "#1A1030" if medal else CYAN
    rank_w = rank_w or max(150, height)
    parts.append(node("Rank", rect((0, 0.5), pivot=(0, 0.5), size=(rank_w, height - 20), pos=(12, 0)),
                      [aligned("4", 54 if medal else 46, rank_ink, 4, best_fit=True)]))
    x = 24 + rank_w
    if with_flag:
        parts.append(flag("Country", rect((0, 0.5), pivot=(0, 0.5), size=(96, 64), pos=(x, 0))))
        x += 116
    parts.append(node("Nick", rect((0, 0.5), pivot=(0, 0.5), size=(ROW_W - x - 280, height - 30), pos=(x, 0)),
                      [aligned("Player", 44, "#FFFFFF", MIDDLE_LEFT, best_fit=True)]))
    parts.append(node("ScoreOrStar", rect((1, 0.5), pivot=(1, 0.5), size=(260, height - 30), pos=(-34, 0)),
                      [aligned("0", 46, GOLD if medal else "#FFFFFF", MIDDLE_RIGHT, best_fit=True)]))
    panel = node("Panel", rect((0, 0), (1, 1), pos=SLIDE_OUT),
                 [{"type": "OpenUIAniCtrl", "fields": {"DurTime": 0.3, "OpenPos": [0, 0], "ClosePos": SLIDE_OUT}}],
                 parts)
    return node(name, rect((0.5, 1), pivot=(0.5, 1), size=(ROW_W, height)), [{"type": "ARank", "fields": {}}],
                [panel], active=False)


def link_row(tree, path):
    """Points a row's ARank at its labels (paths from the template root)."""
    p = path + "/Panel/"
    fields = {"Rank": p + "Rank", "Nick": p + "Nick", "ScoreOrStar": p + "ScoreOrStar", "Slide": path + "/Panel"}
    if any(c["name"] == "Country" for c in tree["children"][0]["children"]):
        fields["Country"] = p + "Country"
    tree["components"][0]["fields"] = fields
    return tree


def own_row(path, with_flag):
    """The player's own row below the list: always in place (it does not slide)."""
    # Wide enough for "Not on  the list" on one line.
    tree = row("MyRank", 130, MAGENTA, CYAN, with_flag, rank_w=270)
    tree["rect"] = rect((0.5, 0.5), pivot=(0.5, 1), size=(ROW_W, 130), pos=(0, MY_ROW_TOP))
    tree["children"][0]["rect"] = stretch()
    tree["children"][0]["components"] = []
    fields = link_row(tree, path)["components"][0]["fields"]
    del fields["Slide"]
    return tree


# --- the list screens ---------------------------------------------------------------------------

def rank_list(screen_rows, with_flag):
    c = "Bg/Content/Scroll/Viewport/Content/"
    rows = [link_row(row("Rank%d" % (i + 1), PODIUM_H, PODIUM[i][0], PODIUM[i][1], with_flag, PODIUM[i]),
                     c + "Rank%d" % (i + 1)) for i in range(3)]
    rows.append(link_row(row("ARank", ROW_H, "#2E3A7A", "#5566B0", with_flag), c + "ARank"))
    scroll = node("Scroll", rect((0.5, 0.5), size=VIEW, pos=(0, screen_rows)), [
        {"type": "ScrollRect", "fields": {"content": c.rstrip("/"), "viewport": "Bg/Content/Scroll/Viewport",
                                          "horizontal": False, "movementType": 1, "decelerationRate": 0.1}}], [
        node("Viewport", stretch(), [{"type": "Image", "fields": {"color": "#0A0F2401"}}, {"type": "RectMask2D"}], [
            node("Content", rect((0.5, 0.5), pivot=(0.5, 1), size=(VIEW[0], 0), pos=(0, 416)), [], rows),
        ]),
    ])
    return scroll, [c + r["name"] for r in rows]


def title(chinese, english, y):
    """The title plate: it grows from a thin line to its size once the panel is in. It sits `y`
    above the centre, with the list it names, so tall phones keep them together."""
    return node("Title", rect((0.5, 0.5), size=(0, 0), pos=(0, y)), [], [
        node("Glow", rect((0, 0), (1, 1), size=(440, 60)), [shape(CYAN + "40", 70, softness=30)]),
        node("Plate", rect((0, 0), (1, 1), size=(380, 8)), [shape("#B0168F", 60, softness=2, top="#FF4FE0")]),
        label("Text", rect((0.5, 0.5), size=(560, 100)), chinese, english, 66, "#FFFFFF", best_fit=True),
    ])


def backdrop():
    return node("Backdrop", stretch(), [shape(INK, 0, top="#1B1446", raycast=True)], [
        node("HaloTop", rect((0.5, 1), size=(1400, 700)), [shape(CYAN + "22", 350, softness=300)]),
        node("HaloBottom", rect((0.5, 0), size=(1400, 700)), [shape(MAGENTA + "22", 350, softness=300)]),
    ])


def top_bar():
    return node("TopBar", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 200), pos=(0, -40)), [], [
        pill_button("btn_Return", rect((0, 0.5), pivot=(0, 0.5), size=(170, 110), pos=(30, 0)),
                    "返回", "BACK", 44, "#00A3B8", CYAN)])


def panel(children):
    content = node("Content", stretch(), [], children, active=False)
    return node("Bg", rect((0, 0), (1, 1), pos=(0, -2600)),
                [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35, "OpenPos": [0, 0],
                                                      "ClosePos": [0, -2600]}}], [content])


def list_frame(y):
    return node("ListFrame", rect((0.5, 0.5), size=(VIEW[0] + 40, VIEW[1] + 40), pos=(0, y)), [],
                glow_frame(MAGENTA, CYAN, 40, 16))


def world_rank():
    list_y = LIST_Y
    scroll, rows = rank_list(list_y, True)
    specs = [("btn_Endless", -335, "无尽分数", "ENDLESS", "#00A3B8", CYAN),
             ("btn_Challenge", 0, "关卡星数", "STARS", "#E0A000", "#FFF1B8"),
             ("btn_Racing", 335, "竞速", "RACING", "#B0168F", "#FF4FE0")]
    tab_nodes = []
    for i, (name, x, cn, en, bottom, top) in enumerate(specs):
        # The chosen tab's mark: a glow behind it and a bar under it.
        tab_nodes.append(node("Chosen%d" % i, rect((0.5, 0.5), size=(310, 104), pos=(x, 0)), [], [
            node("Glow", stretch(44), [shape(top + "A0", 74, softness=24)]),
            node("Bar", rect((0.5, 0), pivot=(0.5, 1), size=(200, 8), pos=(0, -4)), [shape("#FFFFFF", 5)]),
        ], active=False))
        tab_nodes.append(pill_button(name, rect((0.5, 0.5), size=(310, 104), pos=(x, 0)), cn, en, 44, bottom, top))
    tabs = node("Tabs", rect((0.5, 0.5), size=(1000, 120), pos=(0, TABS_Y)), [], tab_nodes)

    mine = own_row("Bg/Content/MyRank", True)
    my_ps = node("MyPS", rect((0.5, 0.5), size=(10, 10), pos=(0, MY_ROW_TOP - 65)),
                 [{"type": "UIBurst", "fields": {"count": 24, "color": MAGENTA, "color2": CYAN, "speed": 640,
                                                 "life": 0.7, "size": 24}}])
    content = [top_bar(), title("世界排行", "WORLD RANKING", TITLE_Y), tabs, list_frame(list_y), scroll, mine, my_ps]
    mask = node("Mask", stretch(), [{"type": "EmptyRaycast"}])
    return node("UI_Rank", stretch(), [{"type": "UI_Rank", "fields": {
        "Mask": "Mask", "Ranks": rows, "TabMarks": ["Bg/Content/Tabs/Chosen%d" % i for i in range(3)], "Bg": "Bg", "Parent": "Bg/Content/Scroll/Viewport/Content",
        "Title": "Bg/Content/Title", "MyRank": "Bg/Content/MyRank", "MyPS": "Bg/Content/MyPS"}}],
        [backdrop(), panel(content), mask])


def level_rank():
    list_y = LIST_Y
    scroll, rows = rank_list(list_y, False)
    scroll["active"] = False
    caption = label("Caption", rect((0.5, 0.5), size=(900, 80), pos=(0, TABS_Y)),
                    "最快用时", "BEST TIMES", 48, CYAN)
    mine = own_row("Bg/Content/MyRank", False)
    content = [top_bar(), title("竞速排行", "RACE RANKING", TITLE_Y), caption, list_frame(list_y), scroll, mine]
    return node("UI_RacingRank", stretch(), [{"type": "UI_LevelRank", "fields": {
        "Scrollview": "Bg/Content/Scroll", "Ranks": rows, "Bg": "Bg",
        "Parent": "Bg/Content/Scroll/Viewport/Content", "Title": "Bg/Content/Title",
        "MyRank": "Bg/Content/MyRank"}}], [backdrop(), panel(content)])


# --- the country screen -------------------------------------------------------------------------

C2C = {0: [1, 3, 7, 9, 11, 12, 24, 27, 28], 1: [4, 6, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 26], 2: [],
       3: [2, 5, 10, 20, 29], 4: [8, 25]}


def tab_language(chinese, english):
    """A tab label's two languages: the English names are longer, so they are set smaller."""
    return {"type": "LanguageCtrl", "fields": {"Change": 0, "Texts": [
        {"text": chinese, "fontSize": 40}, {"text": english, "fontSize": 31}]}}


def my_info():
    tab_w = 196
    tabs = node("Tabs", rect((0.5, 0.5), size=(1000, 110), pos=(0, TABS_Y)), [], [
        node("btn_Continent%d" % i, rect((0.5, 0.5), size=(tab_w - 8, 100), pos=(-2 * tab_w + i * tab_w, 0)),
             [shape("#1A2250", 50, raycast=True), pressable()], [
                 node("Label", stretch(-16), [text(cn, 40, "#684DA0"), tab_language(cn, en)])])
        for i, (cn, en) in enumerate(CONTINENTS)])
    # Flags of a continent fill a grid from the top left; each continent's flags share the cells.
    cols, rows, cell = 5, 3, (192, 150)
    slot = {}
    for numbers in C2C.values():
        for k, n in enumerate(numbers):
            slot[n] = k
    flags = []
    for n in range(COUNTRIES):
        k = slot.get(n, 0)
        x = -(cols - 1) / 2 * cell[0] + (k % cols) * cell[0]
        y = -(k // cols) * cell[1]
        flags.append(node(str(n), rect((0.5, 1), pivot=(0.5, 1), size=(176, 130), pos=(x, y - 10)),
                          [shape("#1A2250", 20, raycast=True), pressable()], [
                              node("Mark", stretch(14), [shape(GOLD, 26, softness=2, top="#FFF1B8")], active=False),
                              node("Face", stretch(), [shape(INK, 20, top=INK_TOP)]),
                              flag("Flag", rect((0.5, 0.5), size=(138, 92)), n),
                          ], active=False))
    frame_h = rows * cell[1] + 40
    frame_y = TABS_Y - 55 - 24 - frame_h / 2
    grid = node("Flags", rect((0.5, 0.5), size=(cols * cell[0], rows * cell[1]), pos=(0, frame_y)), [], [
        node("Grid", rect((0.5, 1), pivot=(0.5, 1), size=(cols * cell[0], 0)), [], flags)])
    frame = node("FlagFrame", rect((0.5, 0.5), size=(cols * cell[0] + 40, frame_h), pos=(0, frame_y)), [],
                 glow_frame(MAGENTA, CYAN, 40, 16))
    hint = label("Hint", rect((0.5, 0.5), size=(900, 80), pos=(0, frame_y - frame_h / 2 - 60)), "选择你的国家或地区",
                 "PICK YOUR COUNTRY OR REGION", 42, CYAN, best_fit=True)
    sure = pill_button("btn_Sure", rect((0.5, 0.5), size=(520, 150), pos=(0, frame_y - frame_h / 2 - 220)),
                       "确定", "OK", 64, "#00C27A", "#3DFFB5")
    content = [top_bar(), title("我的国家", "MY COUNTRY", TITLE_Y), tabs, frame, grid, hint, sure]
    c = "Bg/Content/"
    return node("UI_MyInfo", stretch(), [{"type": "UI_MyInfo", "fields": {
        "Bg": "Bg", "Title": c + "Title",
        "Lables": [c + "Tabs/btn_Continent%d/Label" % i for i in range(len(CONTINENTS))],
        "Countrys": [c + "Flags/Grid/%d" % n for n in range(COUNTRIES)]}}], [backdrop(), panel(content)])


# --- the nickname screen ------------------------------------------------------------------------

def change_name():
    base = "Bg/Content/Nick"
    field = node("Nick", rect((0.5, 0.5), size=(720, 130), pos=(0, 40)),
                 [shape("#E9ECF8", 30, raycast=True),
                  {"type": "InputField", "fields": {"characterLimit": 24, "textComponent": base + "/Text",
                                                    "placeholder": base + "/Placeholder",
                                                    "caretColor": "#101030", "customCaretColor": True}}], [
        node("Text", stretch(-50), [aligned("", 50, "#101030", MIDDLE_LEFT)]),
        node("Placeholder", stretch(-50), [aligned("输入新昵称", 46, "#8D99AE", MIDDLE_LEFT),
                                           localised("输入新昵称", "TYPE A NEW NICKNAME", 46)]),
    ])
    content = node("Content", stretch(), [], [
        label("Title", rect((0.5, 1), pivot=(0.5, 1), size=(700, 100), pos=(0, -50)), "修改昵称", "NICKNAME",
              64, CYAN, best_fit=True),
        field,
        pill_button("btn_Sure", rect((0.5, 0), pivot=(0.5, 0), size=(460, 140), pos=(0, 60)), "确定", "OK", 60,
                    "#00C27A", "#3DFFB5"),
    ], active=False)
    cancel = label("Cancel", rect((0.5, 0.5), size=(900, 70), pos=(0, -300)), "点击空白处取消", "TAP OUTSIDE TO CANCEL",
                   40, "#8C96C8", best_fit=True)
    box = node("Bg", rect(size=(900, 640), pos=(0, -2600)),
               [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35, "OpenPos": [0, 120],
                                                     "ClosePos": [0, -2600]}}],
               glow_frame(MAGENTA, CYAN, 56, 30) + [content])
    mask = node("btn_Mask", stretch(), [{"type": "Image", "fields": {"color": "#02030ADD"}}, pressable()])
    return node("UI_ChangeName", stretch(), [{"type": "UI_ChangeName", "fields": {"Bg": "Bg", "Nick": base}}],
                [mask, cancel, box])


def write(relative, tree):
    path = ROOT / "assets" / relative
    path.write_text(json.dumps(tree, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


def main():
    write("UI/UI_Rank.json", world_rank())
    write("UI/UI_RacingRank.json", level_rank())
    write("UI/UI_MyInfo.json", my_info())
    write("UI/UI_ChangeName.json", change_name())


if __name__ == "__main__":
    main()
