#!/usr/bin/env python3
"""Writes the template of the endless play screen (assets/UI/UI_Play.json).

Object references in component fields are paths from the template's root.
The HUD hangs from the top edge (pause, score, gold, the count-down with its hourglass) so the
middle of the screen, where the car drives, stays clear; the flip labels rise above the car and
fly to the score. The pause panel, the game-over panel (the continue dial, then the settlement)
and the first-run tutorial hang from the centre and fit the 600 x 800 window's 1440-unit-tall
canvas as well as the 1080 x 2520 one. Neon look of the pop-ups. Run it after changing it:
    python3 tools/screens/make_play.py
"""
import json
import pathlib

from neon import (CYAN, GOLD, INK, INK_TOP, MAGENTA, glow_frame, localised, node, pressable, rect, ring,
                  shape, stretch, text)

ROOT = pathlib.Path(__file__).resolve().parents[2]
GREEN = "#00FF00"
MIDDLE_LEFT = 3
MIDDLE_RIGHT = 5


def keys(*points):
    return [{"time": t, "value": v, "inTangent": 0, "outTangent": 0} for t, v in points]


def star(pulse=((0, 1), (0.4, 1.12), (0.8, 1)), pop=((0, 1), (0.12, 1.35), (0.3, 1))):
    return {"type": "StarCtrl", "fields": {"Curve": keys(*pulse), "EatCurve": keys(*pop)}}


def aligned(component, alignment):
    component["fields"]["alignment"] = alignment
    return component


def coin(name, size, active=True):
    """A drawn gold coin: a gold disc with a pale inner rim and a mark."""
    return node(name, rect(size=(size, size)), [], [
        node("Disc", stretch(), [ring(GOLD, size)]),
        node("Inner", stretch(-size * 0.2), [ring("#FFF1B8", max(3, size * 0.05))]),
        node("Mark", stretch(), [text("$", int(size * 0.55), "#6B4A00")]),
    ], active=active)


def clock(name, size, active=True):
    """A drawn clock: a cyan dial with two hands."""
    return node(name, rect(size=(size, size)), [], [
        node("Glow", stretch(size * 0.5), [shape(CYAN + "55", size, softness=size * 0.25)]),
        node("Face", stretch(), [ring(INK, size)]),
        node("Rim", stretch(), [ring(CYAN, max(4, size * 0.09))]),
        node("Hour", rect(pivot=(0.5, 0), size=(size * 0.09, size * 0.28)), [shape("#FFFFFF", size * 0.04)]),
        node("Minute", rect(pivot=(0, 0.5), size=(size * 0.36, size * 0.08)), [shape("#FFFFFF", size * 0.04)]),
    ], active=active)


def pill(name, r, bottom, top, label_cn, label_en, size, ink="#03150E"):
    return node(name, r, [shape(bottom, r["sizeDelta"][1] / 2, top=top, raycast=True), pressable()],
                [node("Label", stretch(), [text(label_cn, size, ink), localised(label_cn, label_en, size)])])


# Numbers that grow (gold, grades, the time) shrink to fit their boxes at their longest.
def hud():
    bar = node("Bar", stretch(), [shape(INK + "E6", 0, top=INK_TOP + "F0")], [
        node("Edge", rect((0, 0), (1, 0), pivot=(0.5, 0.5), size=(0, 4)), [shape(CYAN, 2)]),
        node("EdgeGlow", rect((0, 0), (1, 0), pivot=(0.5, 0.5), size=(0, 30)), [shape(CYAN + "40", 15, softness=14)]),
    ])
    pause = node("btn_Pause", rect((0, 1), pivot=(0, 1), size=(124, 124), pos=(34, -44)),
                 [shape(CYAN, 62, softness=2, top=MAGENTA, raycast=True), pressable()], [
                     node("Face", stretch(-10), [shape(INK, 52, top=INK_TOP)]),
                     node("BarL", rect(size=(16, 50), pos=(-14, 0)), [shape("#FFFFFF", 6)]),
                     node("BarR", rect(size=(16, 50), pos=(14, 0)), [shape("#FFFFFF", 6)]),
                 ])
    score = node("ScoreBox", rect((0.5, 1), pivot=(0.5, 1), size=(440, 200), pos=(0, -22)), [], [
        node("Caption", rect((0.5, 1), pivot=(0.5, 1), size=(440, 56), pos=(0, 0)),
             [text("得分", 40, CYAN), localised("得分", "SCORE", 40)]),
        node("Grade", rect((0.5, 0), pivot=(0.5, 0), size=(440, 150), pos=(0, 0)), [text("0", 120, "#FFFFFF", best_fit=True)]),
    ])
    gold = node("GoldBox", rect((1, 1), pivot=(1, 1), size=(290, 104), pos=(-34, -54)), [], [
        node("Rim", stretch(6), [shape(GOLD, 55, softness=2, top="#FFF1B8")]),
        node("Face", stretch(), [shape(INK, 52, top=INK_TOP)]),
        dict(coin("Coin", 76), rect=rect((0, 0.5), pivot=(0, 0.5), size=(76, 76), pos=(14, 0))),
        node("Gold", rect((0, 0), (1, 1), size=(-110, 0), pos=(45, 0)),
             [aligned(text("0", 56, GOLD, best_fit=True), MIDDLE_RIGHT), star()]),
    ])
    glass = node("Hourglass", rect((0, 0.5), pivot=(0.5, 0.5), size=(58, 90), pos=(52, 0)),
                 [{"type": "UI_Hourglass", "fields": {"top": "HUD/TimeBox/Hourglass/Top",
                                                                     "down": "HUD/TimeBox/Hourglass/Down"}}], [
                     node("Glass", stretch(8), [shape(CYAN, 18, softness=2, top=MAGENTA)]),
                     node("Inside", stretch(2), [shape(INK, 14)]),
                     node("Top", rect((0, 0.5), (1, 1), size=(-14, -10), pos=(0, -3)),
                          [{"type": "Image", "fields": {"color": GREEN, "type": 2, "fillMethod": 1,
                                                        "fillOrigin": 1, "fillAmount": 0, "raycastTarget": False}}]),
                     node("Down", rect((0, 0), (1, 0.5), size=(-14, -10), pos=(0, 3)),
                          [{"type": "Image", "fields": {"color": GREEN, "type": 2, "fillMethod": 1,
                                                        "fillOrigin": 0, "fillAmount": 1, "raycastTarget": False}}]),
                     node("Neck", rect(size=(44, 6)), [shape(CYAN, 3)]),
                     node("CapTop", rect((0.5, 1), size=(74, 10)), [shape("#FFFFFF", 5)]),
                     node("CapBottom", rect((0.5, 0), size=(74, 10)), [shape("#FFFFFF", 5)]),
                 ])
    time = node("TimeBox", rect((0.5, 1), pivot=(0.5, 1), size=(400, 112), pos=(0, -222)), [], [
        node("Glow", stretch(40), [shape(MAGENTA + "40", 76, softness=20)]),
        node("Rim", stretch(6), [shape(MAGENTA, 59, softness=2, top=CYAN)]),
        node("Face", stretch(), [shape(INK, 56, top=INK_TOP)]),
        glass,
        node("DownTime", rect((0, 0), (1, 1), size=(-120, 0), pos=(40, 0)),
             [text("00:30:00", 58, GREEN, best_fit=True), star(pulse=((0, 1), (0.25, 1.14), (0.5, 1)))]),
    ])
    return node("HUD", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 356)), [], [bar, pause, score, gold, time])


def flip_labels():
    """The flip scoring labels: they rise above the car and fly to the score when banked."""
    def holder(name, color):
        return node("Text" + name[-1], rect(size=(320, 130), pos=(0, 330)), [star(pop=((0, 1), (0.1, 1.4), (0.25, 1)))],
                    [node(name, stretch(), [text("", 96, color)])])
    target = node("Target", rect((0.5, 1), size=(200, 120), pos=(0, -130)), [star()])
    return node("Flip", stretch(), [{"type": "RotateAdd", "fields": {
        "Add1": "Flip/Text1/Add1", "Add2": "Flip/Text2/Add2", "Text1": "Flip/Text1", "Text2": "Flip/Text2",
        "Target": "Flip/Target", "T0": "Flip/Target", "T1": "Flip/Text1", "T2": "Flip/Text2"}}],
        [target, holder("Add2", CYAN), holder("Add1", MAGENTA)])


def tip_line():
    # Below the car, clear of the flip labels that rise above it to the score.
    return node("Tip", rect(size=(1000, 130), pos=(0, -300)),
                [text("", 64, "#FFE97A", best_fit=True, overflow=False)])


def teach():
    def page(i, cn, en, button_cn, button_en, icon):
        return node("Page%d" % i, rect(size=(860, 760)), [], glow_frame(MAGENTA, CYAN, 50, 30) + [
            node("Title", rect((0.5, 1), size=(780, 90), pos=(0, -70)),
                 [text("新手教学", 56, CYAN), localised("新手教学", "HOW TO PLAY", 56)]),
            icon,
            node("Text", rect(size=(760, 200), pos=(0, -90)),
                 [text(cn, 50, "#FFFFFF", best_fit=True, overflow=False), localised(cn, en, 50)]),
            pill("Next", rect((0.5, 0), pivot=(0.5, 0), size=(480, 130), pos=(0, 60)), "#00C27A", "#3DFFB5",
                 button_cn, button_en, 56),
        ], active=False)
    hand = node("Hand", rect(size=(150, 150), pos=(0, 110)), [], [
        node("Ripple", stretch(60), [ring(CYAN + "70", 10)]),
        node("Dot", stretch(), [ring(CYAN, 75)]),
        node("Core", stretch(-60), [ring("#FFFFFF", 45)]),
    ])
    flip = node("Flip", rect(size=(180, 180), pos=(0, 110)), [], [
        node("Arc", stretch(), [{"type": "AdRing", "fields": {"color": MAGENTA, "thickness": 16, "fillAmount": 0.8,
                                                              "raycastTarget": False}}]),
        node("Plus", stretch(), [text("+1", 72, "#FFFFFF")]),
    ])
    pages = [page(0, "按住屏幕：车在地面上加速前进", "Hold the screen: on the ground the car drives on",
                  "下一步", "NEXT", hand),
             page(1, "在空中按住：车会翻转。平稳落地，翻转得分！",
                  "Hold in the air: the car flips. Land on the wheels to bank the points!", "开始", "START", flip)]
    mask = node("Mask", stretch(), [{"type": "Image", "fields": {"color": "#02030ACC"}}], active=False)
    return node("Teach", stretch(), [{"type": "Teaching", "fields": {
        "Teachs": ["Teach/Page0", "Teach/Page1"], "Mask": "Teach/Mask",
        "ClickNextButtons": ["Teach/Page0/Next", "Teach/Page1/Next"]}}], [mask] + pages, active=False)


def pause_panel():
    panel = node("Panel", rect(size=(820, 760)), [], glow_frame(CYAN, MAGENTA, 56, 34) + [
        node("Title", rect((0.5, 1), size=(700, 110), pos=(0, -120)),
             [text("暂停", 88, CYAN), localised("暂停", "PAUSED", 88)]),
        pill("btn_Continue", rect(size=(580, 150), pos=(0, 10)), "#00C27A", "#3DFFB5", "继续游戏", "CONTINUE", 60),
        pill("btn_GoBack", rect((0.5, 0), pivot=(0.5, 0), size=(580, 150), pos=(0, 80)), "#B0168F", "#FF4FE0",
             "返回大厅", "BACK TO HALL", 56, ink="#FFFFFF"),
    ])
    mask = node("btn_PauseMask", stretch(), [{"type": "Image", "fields": {"color": "#02030ACC"}}, pressable()])
    return node("Pause", stretch(), [], [mask, panel], active=False)


def over_panel():
    dial = 460
    keep = node("Keep", rect(size=(dial, dial), pos=(0, -90)),
                [{"type": "Image", "fields": {"color": CYAN, "type": 2, "fillMethod": 2, "fillOrigin": 2,
                                              "fillClockwise": True, "fillAmount": 1, "raycastTarget": False}}], [
        # The fill is a square fan: an ink ring over its corners and an ink disc inside leave a dial.
        node("Corners", rect(size=(dial + 200, dial + 200)), [ring(INK, 100)]),
        node("Hole", rect(size=(dial - 64, dial - 64)), [ring(INK, dial)]),
        node("Track", rect(size=(dial - 64, dial - 64)), [ring(CYAN + "40", 6)]),
        node("KeepGlow", rect(size=(360, 360)), [shape("#3DFFB570", 180, softness=40)]),
        node("btn_Keep", rect(size=(310, 310)), [shape("#00C27A", 155, top="#3DFFB5", raycast=True), pressable()], [
            node("Label", rect(size=(300, 90), pos=(0, 22)),
                 [text("复活", 76, "#03150E"), localised("复活", "REVIVE", 66)]),
            node("Sub", rect(size=(280, 60), pos=(0, -58)),
                 [text("看广告继续", 34, "#03150E"), localised("看广告继续", "WATCH AN AD", 32)]),
            node("AdBadge", rect((1, 1), size=(120, 64), pos=(-30, -30)),
                 [shape(MAGENTA, 32, softness=2, top="#FF8AEB")],
                 [node("Text", stretch(), [text("AD", 38, "#FFFFFF")])]),
        ]),
        node("Hint", rect((0.5, 0), pivot=(0.5, 1), size=(760, 70), pos=(0, -40)),
             [text("继续这一局？", 44, "#FFFFFF"), localised("继续这一局？", "CONTINUE THIS RUN?", 44)]),
    ])
    back = node("Back", stretch(), [], [
        node("EarnCaption", rect(size=(760, 60), pos=(0, 80)),
             [text("获得金币", 44, CYAN), localised("获得金币", "GOLD EARNED", 44)]),
        dict(coin("EarnCoin", 96), rect=rect(size=(96, 96), pos=(-120, -20))),
        node("EarnGold", rect(pivot=(0, 0.5), size=(400, 120), pos=(-50, -20)),
             [aligned(text("+0", 96, GOLD, best_fit=True), MIDDLE_LEFT)]),
        node("BestCaption", rect(size=(300, 60), pos=(-90, -140)),
             [aligned(text("最高分", 44, "#B8C4FF"), MIDDLE_RIGHT), localised("最高分", "BEST", 44)]),
        node("BestGrade", rect(pivot=(0, 0.5), size=(300, 60), pos=(80, -140)),
             [aligned(text("0", 50, "#FFFFFF", best_fit=True), MIDDLE_LEFT)]),
        pill("btn_Back", rect((0.5, 0), pivot=(0.5, 0), size=(580, 150), pos=(0, 70)), "#00C27A", "#3DFFB5",
             "返回大厅", "BACK TO HALL", 58),
    ], active=False)
    panel = node("Panel", rect(size=(880, 1200)), [], [
        node("Glow", stretch(68), [shape(MAGENTA + "66", 90, softness=34)]),
        node("Rim", stretch(8), [shape(MAGENTA, 60, softness=2, top=CYAN)]),
        # A plain face: the dial's ink cover must match it.
        node("Face", stretch(0), [shape(INK, 56, raycast=True)]),
        node("Title", rect((0.5, 1), size=(800, 110), pos=(0, -95)),
             [text("游戏结束", 84, MAGENTA), localised("游戏结束", "GAME OVER", 84)]),
        keep,
        back,
        node("FinalCaption", rect((0.5, 1), size=(600, 56), pos=(0, -190)),
             [text("本局得分", 40, CYAN), localised("本局得分", "SCORE", 40)]),
        node("FinalGrade", rect((0.5, 1), size=(700, 190), pos=(0, -300)), [text("0", 130, "#FFFFFF", best_fit=True)]),
    ])
    dim = node("Dim", stretch(), [{"type": "Image", "fields": {"color": "#02030AB3"}}])
    return node("Over", stretch(), [], [dim, panel], active=False)


def play():
    fields = {
        "Pause": "Pause", "Over": "Over", "Keep": "Over/Panel/Keep", "Back": "Over/Panel/Back", "Teach": "Teach",
        "Gold": "HUD/GoldBox/Gold", "Grade": "HUD/ScoreBox/Grade", "Tip": "Tip",
        "DownTime": "HUD/TimeBox/DownTime", "NaoPS": "NaoPS", "GoldPS": "GoldPS",
        "EarnGold": "Over/Panel/Back/EarnGold", "BestGrade": "Over/Panel/Back/BestGrade",
        "FinalGrade": "Over/Panel/FinalGrade",
    }
    nao = dict(clock("NaoPS", 110, active=False), rect=rect(size=(110, 110), pos=(0, 120)))
    gold = dict(coin("GoldPS", 96, active=False), rect=rect(size=(96, 96), pos=(-120, -20)))
    return node("UI_Play", stretch(), [{"type": "UI_Play", "fields": fields}],
                [flip_labels(), tip_line(), hud(), teach(), pause_panel(), over_panel(), nao, gold])


def main():
    path = ROOT / "assets" / "UI" / "UI_Play.json"
    path.write_text(json.dumps(play(), ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
