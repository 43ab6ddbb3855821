#!/usr/bin/env python3
"""Writes the racing selection and the racing play screen with their parts:

    assets/UI/UI_Racing.json        the racing selection (race chapters scrolling sideways, keys)
    assets/UI/UI_RacingPage.json    one race chapter page (a grid of race buttons is made in it)
    assets/UI/UI_RacingButton.json  one race button (number, or best time and rank once finished)
    assets/UI/UI_RacPlay.json       the racing play screen (clock, ghost distance, panels)

The selection is built like the level selection (its top bar and pages come from the same
builders) and the play screen like the level play screen (its buttons, panels and pause panel).
Everything is laid out against the 1080 x 1920 reference canvas, whose width always maps to the
screen's: bars hang from the top edge, pages and panels from the centre and fit the 1440-unit-tall
canvas of a 600 x 800 screen as well as the 1080 x 2520 one. Run it after changing it:
    python3 tools/screens/make_racing.py
"""
import json
import pathlib

import make_level_play as play
import make_level_select as select
from neon import CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, node, pressable, rect, shape, stretch, text

ROOT = pathlib.Path(__file__).resolve().parents[2]
GREEN = "#3DFFB5"
PAGE = (1080, 1040)
CELL = (300, 370)
BUTTON = (260, 340)
POP = [[0, 1], [0.12, 1.35], [0.3, 1]]


# --- race button and chapter page -------------------------------------------------------------

def flag_icon(name, r, color):
    """A chequered finish flag: a pole and a 3 x 2 board."""
    cells = [node("Cell%d" % i, rect((0, 1), pivot=(0, 1), size=(20, 20), pos=(20 * (i % 3), -20 * (i // 3))),
                  [shape(color if (i % 3 + i // 3) % 2 == 0 else INK, 2)]) for i in range(6)]
    return node(name, r, [], [
        node("Pole", rect((0, 0.5), pivot=(0, 0.5), size=(8, 70)), [shape(color, 3)]),
        node("Board", rect((0, 1), pivot=(0, 1), size=(60, 40), pos=(10, 0)), [], cells),
    ])


def race_button():
    w, h = BUTTON
    new_face = node("NoPass", stretch(), [], [
        node("btn_Race", stretch(), [shape(CYAN, 44, softness=2, top=MAGENTA, raycast=True), pressable()], [
            node("Face", stretch(-10), [shape(INK, 38, top="#23306A")]),
            node("Shine", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(-60, 6), pos=(0, -14)), [shape("#FFFFFF40", 3)]),
            flag_icon("Flag", rect((0.5, 1), size=(70, 70), pos=(-20, -62)), "#FFFFFF"),
            node("LevelTT", rect((0.5, 0.5), size=(220, 140), pos=(0, -10)), [text("1", 110, "#FFFFFF")]),
            select.label("Caption", rect((0.5, 0), pivot=(0.5, 0), size=(220, 60), pos=(0, 26)), "未完成", "NEW",
                         40, CYAN, best_fit=True),
        ]),
    ])
    done_face = node("Pass", stretch(), [], [
        node("btn_Race", stretch(), [shape(GOLD, 44, softness=2, top=GREEN, raycast=True), pressable()], [
            node("Face", stretch(-10), [shape(INK, 38, top="#2A2A5A")]),
            node("Number", rect((0.5, 1), size=(110, 70), pos=(0, -56)), [shape(GOLD, 35)], [
                node("LevelT", stretch(), [text("1", 54, "#2A1600")])]),
            select.label("TimeCaption", rect((0.5, 0.5), size=(220, 44), pos=(0, 56)), "最佳", "BEST", 34, CYAN),
            node("TimeT", rect((0.5, 0.5), size=(236, 70), pos=(0, 6)),
                 [text("00:00.00", 50, "#FFFFFF", best_fit=True, overflow=False)]),
        ]),
        node("btn_RaceRank", rect((0.5, 0), pivot=(0.5, 0), size=(220, 96), pos=(0, 22)),
             [shape("#1A4FD0", 48, top="#3DC8FF", raycast=True), pressable()], [
                 select.label("Caption", rect((0, 0.5), pivot=(0, 0.5), size=(110, 80), pos=(12, 0)), "排名",
                              "RANK", 34, "#FFFFFF", best_fit=True),
                 node("RankT", rect((1, 0.5), pivot=(1, 0.5), size=(96, 80), pos=(-14, 0)),
                      [text("0", 48, GOLD, best_fit=True, overflow=False)]),
             ]),
    ], active=False)
    return node("ALevel", rect((0.5, 0.5), size=(w, h)), [{"type": "SelectRacing", "fields": {
        "Pass": "Pass", "NoPass": "NoPass", "LevelTT": "NoPass/btn_Race/LevelTT",
        "LevelT": "Pass/btn_Race/Number/LevelT", "TimeT": "Pass/btn_Race/TimeT", "RankT": "Pass/btn_RaceRank/RankT",
        "StartButton": "NoPass/btn_Race", "StartButton2": "Pass/btn_Race", "RankButton": "Pass/btn_RaceRank"}}],
        [new_face, done_face])


def race_page():
    w, h = PAGE
    card = node("Card", rect((0.5, 0.5), size=(w - 140, h - 70)), [], glow_frame(CYAN, MAGENTA, 56, 20))
    header = node("Header", rect((0.5, 1), pivot=(0.5, 1), size=(w - 200, 200), pos=(0, -45)), [], [
        select.label("Caption", rect((0.5, 1), pivot=(0.5, 1), size=(600, 60), pos=(0, -20)), "赛道", "TRACK", 42,
                     CYAN),
        node("Units", rect((0.5, 1), pivot=(0.5, 1), size=(300, 110), pos=(0, -70)), [text("1", 90, GOLD)]),
    ])
    grid = node("Grid", rect((0.5, 0.5), size=(CELL[0] * 3, CELL[1] * 2), pos=(0, -110)))
    return node("Page", rect((0.5, 0.5), size=(w, h)), [{"type": "ScrollItemRacing", "fields": {
        "ALevel": "UI/UI_RacingButton", "Units": "Header/Units", "LevelParent": "Grid", "Columns": 3,
        "Cell": list(CELL)}}], [card, header, grid])


# --- the racing selection ---------------------------------------------------------------------

def racing_select():
    top = select.key_top_bar("btn_Return")
    title = select.label("Title", rect((0.5, 1), pivot=(0.5, 1), size=(900, 110), pos=(0, -285)), "竞速模式",
                         "RACING", 76, MAGENTA)
    hint = select.label("Hint", rect((0.5, 1), pivot=(0.5, 1), size=(900, 64), pos=(0, -395)),
                        "跑赢其他玩家的幽灵赛车", "BEAT ANOTHER PLAYER'S GHOST", 40, "#B8C4FF", best_fit=True)
    scroll = node("Scroll", rect((0.5, 0.5), size=PAGE, pos=(0, -40)), [
        {"type": "ScrollRect", "fields": {"content": "Bg/Content/Scroll/Viewport/Content",
                                          "viewport": "Bg/Content/Scroll/Viewport", "vertical": False,
                                          "movementType": 1, "decelerationRate": 0.02}},
        {"type": "ScrollDaRacing", "fields": {"m_ScrollRect": "Bg/Content/Scroll",
                                              "m_itemRendererTemplate": "UI/UI_RacingPage", "m_MaxVelocity": 120,
                                              "m_durtingTime": 0.3}}], [
        node("Viewport", stretch(), [{"type": "Image", "fields": {"color": "#0A0F2401"}}, {"type": "RectMask2D"}], [
            node("Content", rect((0.5, 0.5), pivot=(0, 0.5), size=(0, PAGE[1]), pos=(-PAGE[0] / 2, 0))),
        ]),
    ], active=False)
    swipe = select.label("Swipe", rect((0.5, 0.5), size=(900, 60), pos=(0, -600)), "左右滑动切换赛道",
                         "SWIPE FOR MORE TRACKS", 38, CYAN + "B0", best_fit=True)
    content = node("Content", stretch(), [], [top, title, hint, scroll, swipe], active=False)
    panel = node("Bg", rect((0, 0), (1, 1), pos=(0, -2600)),
                 [{"type": "OpenUIAniCtrl", "fields": {"Child": "Bg/Content", "DurTime": 0.35, "OpenPos": [0, 0],
                                                       "ClosePos": [0, -2600]}}], [content])
    backdrop = node("Backdrop", stretch(), [shape(INK, 0, top="#2A0F46", raycast=True)], [
        node("HaloTop", rect((0.5, 1), size=(1400, 700)), [shape(MAGENTA + "22", 350, softness=300)]),
        node("HaloBottom", rect((0.5, 0), size=(1400, 700)), [shape(CYAN + "22", 350, softness=300)]),
    ])
    c = "Bg/Content/"
    return node("UI_Racing", stretch(), [{"type": "UI_Racing", "fields": {
        "Bg": "Bg", "Scroll": c + "Scroll", "Units": c + "Title", "Key": c + "TopBar/KeyPanel/Key",
        "Add": c + "TopBar/Add", "AddKeyTime": c + "TopBar/Add/AddKeyTime"}}], [backdrop, panel])


# --- the racing play screen -------------------------------------------------------------------

def hud():
    """The top edge: pause at the left, the race clock in the middle, the keys at the right; under
    them the lead over the ghost (left, green) or the gap to it (right, magenta)."""
    pause = node("btn_Pause", rect((0, 1), size=(112, 112), pos=(92, -118)),
                 [shape(INK, 30, top=INK_TOP, raycast=True), pressable()], [
                     node("Rim", stretch(6), [shape(CYAN, 33, softness=2, top=MAGENTA)]),
                     node("Face", stretch(), [shape(INK, 30, top=INK_TOP)]),
                     node("Bar1", rect(size=(16, 48), pos=(-14, 0)), [shape("#FFFFFF", 5)]),
                     node("Bar2", rect(size=(16, 48), pos=(14, 0)), [shape("#FFFFFF", 5)]),
                 ])
    clock = node("TimeBox", rect((0.5, 1), size=(460, 140), pos=(-20, -118)), [play.pulse()], [
        node("Glow", stretch(40), [shape(MAGENTA + "40", 90, softness=22)]),
        node("Rim", stretch(6), [shape(MAGENTA, 73, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK, 70, top=INK_TOP)]),
        node("TimeClock", stretch(-20), [text("00:00.00", 88, "#FFFFFF")]),
    ])
    keys = node("Keys", rect((1, 1), size=(220, 100), pos=(-140, -118)), [], [
        node("Rim", stretch(6), [shape(GOLD + "B0", 53, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK, 50, top=INK_TOP)]),
        play.key_icon("KeyIcon", 80, r=rect((0, 0.5), size=(80, 80), pos=(52, 0))),
        node("TiLi", rect((1, 0.5), size=(110, 90), pos=(-62, 0)), [text("0", 56, "#FFFFFF")]),
    ])

    def lead(name, marker, side, color, top, chinese, english, arrow):
        x = -270 if side == "left" else 270
        return node(name + "Box", rect((0.5, 1), size=(420, 96), pos=(x, -262)), [], [
            node(marker, stretch(), [], [
                node("Glow", stretch(30), [shape(top + "50", 63, softness=18)]),
                node("Back", stretch(), [shape(color, 48, top=top)]),
                node("Arrow", rect((0 if side == "left" else 1, 0.5), size=(60, 80), pos=(44 if side == "left" else -44, 0)),
                     [text(arrow, 58, INK)]),
                play.label("Caption", chinese, english, 38, INK,
                           rect((0, 0.5), (1, 0.5), size=(-120, 80), pos=(-60 if side == "right" else 60, 22)),
                           best_fit=True),
            ], active=False),
            node(name, rect((0, 0.5), (1, 0.5), size=(-120, 60), pos=(-60 if side == "right" else 60, -20)),
                 [text("", 44, "#FFFFFF")]),
        ])
    # The arrow points at the ghost: back when ahead of it, on when behind it.
    ahead = lead("Zuo", "ZuoTu", "left", "#00C27A", GREEN, "领先幽灵", "AHEAD", "<")
    behind = lead("You", "YuoTu", "right", "#B0168F", "#FF4FE0", "落后幽灵", "BEHIND", ">")
    return [pause, clock, keys, ahead, behind]


def flip_labels():
    """The flip seconds: "-0.5" rises over the car per turn and flies into the race clock on landing."""
    def holder(name, color):
        return node("Text" + name[-1], rect(size=(320, 130), pos=(0, 330)),
                    [{"type": "StarCtrl", "fields": {"Curve": [[0, 1], [0.4, 1.12], [0.8, 1]], "EatCurve": POP}}],
                    [node(name, stretch(), [text("", 96, color)])])
    target = node("Target", rect((0.5, 1), size=(200, 120), pos=(-20, -118)),
                  [{"type": "StarCtrl", "fields": {"Curve": [[0, 1], [0.4, 1.12], [0.8, 1]], "EatCurve": POP}}])
    return node("Flip", stretch(), [{"type": "RetateReduce", "fields": {
        "Add1": "Flip/Text1/Add1", "Add2": "Flip/Text2/Add2", "Text1": "Flip/Text1", "Text2": "Flip/Text2",
        "Target": "Flip/Target", "T0": "Flip/Target", "T1": "Flip/Text1", "T2": "Flip/Text2"}}],
        [target, holder("Add2", CYAN), holder("Add1", GREEN)])


TEACH_PAGES = [
    ("这是竞速模式：另一位玩家的幽灵赛车和你同场比赛", "RACING: ANOTHER PLAYER'S GHOST RACES YOU"),
    ("空中每翻转一圈，计时减少0.5秒", "EVERY FLIP IN THE AIR TAKES 0.5 S OFF YOUR TIME"),
    ("跑赢幽灵，冲过终点，刷新排名", "BEAT THE GHOST TO THE FINISH AND CLIMB THE RANKS"),
]


def teach():
    """The first race's tutorial: one page after the other, the race waiting behind a veil."""
    pages = []
    for i, (chinese, english) in enumerate(TEACH_PAGES):
        last = i == len(TEACH_PAGES) - 1
        pages.append(node("Teach%d" % i, rect(size=(900, 520), pos=(0, -80)), [],
                          glow_frame(MAGENTA, CYAN, 48, 26) + [
                              node("Step", rect((0.5, 1), size=(300, 56), pos=(0, -54)),
                                   [text("%d / %d" % (i + 1, len(TEACH_PAGES)), 36, CYAN)]),
                              play.label("Text", chinese, english, 56, "#FFFFFF",
                                         rect(size=(800, 200), pos=(0, 40)), best_fit=True),
                              play.button("Next", "开始比赛" if last else "下一步", "RACE!" if last else "NEXT",
                                          rect((0.5, 0), size=(420, 110), pos=(0, 96)), size=54),
                          ], active=False))
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": play.DIM + "B0"}}], active=False)
    fields = {"Teachs": ["Teach/Teach%d" % i for i in range(len(TEACH_PAGES))], "Mask": "Teach/Mask",
              "ClickNextButtons": ["Teach/Teach%d/NextGroup/Next" % i for i in range(len(TEACH_PAGES))]}
    return node("Teach", stretch(), [{"type": "Teaching", "fields": fields}], [mask] + pages, active=False)


def win_panel():
    body = [
        node("WinP", rect((0.5, 1), size=(10, 10), pos=(0, -260)),
             [play.burst(26, GOLD, CYAN, speed=760, life=1.0, size=30, gravity=300)]),
        play.label("Title", "完成比赛！", "RACE COMPLETE!", 76, GOLD, rect((0.5, 1), size=(760, 110), pos=(0, -110))),
        play.label("TimeCaption", "用时", "YOUR TIME", 44, CYAN, rect((0.5, 1), size=(600, 60), pos=(0, -205))),
        node("WinTime", rect((0.5, 1), size=(700, 150), pos=(0, -310)), [text("00:00.00", 128, "#FFFFFF")]),
        node("Next", rect((0.5, 1), size=(600, 140), pos=(0, -490)), [], [
            play.button("btn_NextPass", "下一场", "NEXT RACE", rect(size=(600, 140)), size=62,
                        extra=[play.key_cost()])]),
        play.button("btn_Again", "再跑一次", "RACE AGAIN", rect((0.5, 1), size=(600, 120), pos=(0, -660)),
                    color="#1A4FD0", top="#3DC8FF", ink="#FFFFFF", size=56, extra=[play.key_cost()]),
        node("Return", rect((0.5, 1), size=(600, 120), pos=(0, -820)), [], [
            play.button("btn_Back", "返回", "BACK", rect(size=(600, 120)), color="#8A1670", top=MAGENTA,
                        ink="#FFFFFF")]),
    ]
    return play.modal("Win", [play.panel("Panel", (860, 960), (0, -30), CYAN, GOLD, body)])


def lose_panel():
    body = [
        node("LoseP", rect((0.5, 1), size=(10, 10), pos=(0, -120)),
             [play.burst(20, MAGENTA, "#FF6A3D", speed=640, life=0.9, size=26, gravity=500)]),
        play.label("Title", "撞车了！", "CRASHED!", 80, MAGENTA, rect((0.5, 1), size=(760, 110), pos=(0, -110))),
        play.label("Hint", "幽灵还在等你", "THE GHOST IS WAITING", 46, "#FFFFFFB0",
                   rect((0.5, 1), size=(760, 70), pos=(0, -210))),
        play.button("btn_Again", "再试一次", "RETRY", rect((0.5, 1), size=(600, 140), pos=(0, -380)), size=62,
                    extra=[play.key_cost()]),
        play.button("btn_Back", "返回", "BACK", rect((0.5, 1), size=(600, 120), pos=(0, -560)), color="#8A1670",
                    top=MAGENTA, ink="#FFFFFF"),
    ]
    return play.modal("Lose", [play.panel("Panel", (860, 700), (0, 40), MAGENTA, CYAN, body)])


def racing_play():
    children = [flip_labels()] + hud() + [play.tip_line(), teach(), play.pause_panel(), win_panel(), lose_panel()]
    win = "Win/Panel/"
    fields = {
        "Pause": "Pause", "Win": "Win", "Lose": "Lose", "Next": win + "Next", "Return": win + "Return",
        "Teach": "Teach", "Tip": "Tip", "TiLi": "Keys/TiLi", "WinP": win + "WinP", "LoseP": "Lose/Panel/LoseP",
        "ZuoTu": "ZuoBox/ZuoTu", "YuoTu": "YouBox/YuoTu", "TimeClock": "TimeBox/TimeClock",
        "Zuo": "ZuoBox/Zuo", "You": "YouBox/You", "WinTime": win + "WinTime",
    }
    return node("UI_RacPlay", stretch(), [{"type": "UI_RacPlay", "fields": fields}], children)


def write(relative, tree):
    path = ROOT / "assets" / relative
    path.write_text(json.dumps(select.fix_root(tree), ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


def main():
    write("UI/UI_RacingButton.json", race_button())
    write("UI/UI_RacingPage.json", race_page())
    write("UI/UI_Racing.json", racing_select())
    write("UI/UI_RacPlay.json", racing_play())


if __name__ == "__main__":
    main()
