#!/usr/bin/env python3
"""Writes the per-language tuning asset assets/Setting/LanguageSetting.json.

Both languages share every number; only the texts differ (Chinese is entry 0, English entry 1).
The car handling comes from tools/content/cars.json (the car table); this script adds the
per-language texts telling how each car is obtained. Run it again after the car table changes.

    tools/content/make_tuning.py           # write the asset
    tools/content/make_tuning.py --check   # exit 1 when the asset is not what this script writes
"""

import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CARS = ROOT / "tools" / "content" / "cars.json"
OUT = ROOT / "assets" / "Setting" / "LanguageSetting.json"

ZH, EN = 0, 1

# ObtainType and TaskAward values of the game.
LOTTERY, TASK_CAR, BOX = 0, 1, 2
GOLD, CAR, THEME = 0, 1, 2

# TaskType values of the game.
(GRADE, RUN, ROTATE, FLY, DRAW, CON_GRADE, CON_RUN, CON_ROTATE, CON_FLY, ADD_GRADE, ADD_RUN,
 ADD_ROTATE, ADD_FLY, RNG_GRADE, RNG_RUN, RNG_ROTATE, RNG_FLY) = range(17)

# Fonts come from the system's font packages (fonts-wqy-microhei, fonts-dejavu-core): the last
# part of the path names the installed family unless a font file is shipped at that path.
FONTS = ["Font/WenQuanYi Micro Hei", "Font/DejaVu Sans"]

CAR_GRADES = [
    ["普通", "稀有", "超稀有", "史诗", "传说"],
    ["Normal", "Rare", "Super Rare", "Epic", "Ultra Rare"],
]

# Neon colour themes of the tracks; theme 0 is the free starting theme.
MAP_COLORS = [
    "#00E5FF",  # cyan
    "#FF2BD6",  # magenta
    "#7CFF3C",  # lime
    "#FF8A1F",  # orange
    "#A25BFF",  # violet
    "#FFE53B",  # yellow
    "#FF3860",  # hot red
    "#1FFFB4",  # aqua green
]

# The numbers of the game: minutes, seconds and distance units (metres) as each field says.
NUMBERS = {
    "GradeToGold": 5.0,        # 5 score points per gold coin: a good run pays 150-400 gold
    "KeepTime": 5.0,           # seconds the continue offer stays open
    "DistanceToGrade": 2,      # 2 m per score point: runs of 1.5-4 km score 750-2000
    "StartTime": 30.0,         # endless count-down at the start, seconds
    "HourglassTime": 5.0,      # the last 5 seconds tick
    "TimeWallPos": 300.0,      # the first time wall stands 300 m out
    "TimeWall": 15.0,          # seconds the wall adds
    "RotateTipNum": 2,         # a double flip earns the turn tip
    "FlyTipNum": 20,           # a 20 m jump earns the flight tip
    "KeyTime": 10,             # minutes per regenerated key
    "MaxKey": 20,
    "ADSKey": 5,
    "Max_ADSKey": 20,
    "DrawGold": 300,           # the first draw; each later draw costs twice the one before
    "GiftTime": 30,            # minutes between timed gifts (below an hour: the clock counts minutes)
    "GetGiftTime": 25,         # with less than 25 minutes left, an advertisement opens it at once
    "GetGoldOdds": 60,
    "GetCarOdds": 15,
    "GetThemeOdds": 25,
    "MinGold": 50,
    "MaxGold": 201,            # exclusive: 50..200 gold
}

# The moving obstacles' motion over normalised time: a smooth ease in and out.
ROTATE_MODE = [
    {"time": 0.0, "value": 0.0, "inTangent": 0.0, "outTangent": 0.0},
    {"time": 1.0, "value": 1.0, "inTangent": 0.0, "outTangent": 0.0},
]

TEXTS = [
    {
        "RotateTips": ["漂亮的空翻！", "转得好！", "完美旋转！", "翻滚大师！"],
        "FlyTips": ["飞起来了！", "好远的一跳！", "空中飞人！"],
        "FAndR": ["又高又远还会翻！", "空中杂技！", "炫酷特技！"],
        "ADLoadFileTip": "视频还没准备好，请稍后再试",
        "WaitTip": "商店即将开放，敬请期待！",
        "LockedTip": "先通过前一关，即可解锁本关",
        "Signs": {
            "sign.drive": "按住屏幕前进",
            "sign.jump": "前方跳台，加速！",
            "sign.gap": "小心断崖！",
            "sign.flip": "空中按住可翻转",
            "sign.land": "车轮着地！",
            "sign.move": "机关启动！",
        },
    },
    {
        "RotateTips": ["Nice flip!", "Spin master!", "Perfect rotation!", "Head over wheels!"],
        "FlyTips": ["Airborne!", "What a jump!", "Sky rider!"],
        "FAndR": ["High, far and flipping!", "Aerial stunt!", "Show-off!"],
        "ADLoadFileTip": "No video is ready yet. Please try again later.",
        "WaitTip": "The shop opens soon. Stay tuned!",
        "LockedTip": "Finish the level before to unlock this one",
        "Signs": {
            "sign.drive": "Hold to drive",
            "sign.jump": "Jump ahead, speed up!",
            "sign.gap": "Mind the gap!",
            "sign.flip": "Hold in the air to flip",
            "sign.land": "Land on your wheels!",
            "sign.move": "Moving parts!",
        },
    },
]

# The task chain, easiest first: (type, TaskNum, TaskNum1, TaskNum2, award type, award).
# TaskNum: the target of a plain task, the runs in a row of Con_/Rng_, the window of Add_.
# Grade, run and the Con_/Add_/Rng_ tasks progress at the end of endless runs; plain turn and
# flight tasks in any run.
TASKS = [
    (RUN, 300, 0, 0, GOLD, 100),
    (ROTATE, 1, 0, 0, GOLD, 100),
    (GRADE, 200, 0, 0, GOLD, 150),
    (FLY, 15, 0, 0, THEME, 1),
    (CON_RUN, 2, 800, 0, GOLD, 200),
    (ADD_GRADE, 3, 1500, 0, GOLD, 200),
    (ROTATE, 2, 0, 0, GOLD, 200),
    # Every "TASK" post moves a Draw task by 2 and completes it once progress + 1 reaches
    # TaskNum; the endless settlement posts once per run, so 3 here means two endless runs.
    (DRAW, 3, 0, 0, GOLD, 150),
    (CON_ROTATE, 3, 2, 0, CAR, 4),
    (ADD_RUN, 3, 5000, 0, GOLD, 300),
    (RNG_GRADE, 2, 400, 600, THEME, 2),
    (CON_FLY, 2, 25, 0, GOLD, 300),
    (ADD_ROTATE, 3, 10, 0, GOLD, 300),
    (RNG_RUN, 3, 1000, 1500, THEME, 3),
    (CON_GRADE, 3, 500, 0, GOLD, 400),
    (ADD_FLY, 3, 150, 0, GOLD, 400),
    (RNG_ROTATE, 3, 3, 3, THEME, 4),
    (RNG_FLY, 2, 30, 45, GOLD, 500),
    (GRADE, 1200, 0, 0, GOLD, 600),
    (RUN, 3000, 0, 0, CAR, 7),
]


def task_text(lang, t):
    kind, n, n1, n2 = t[0], t[1], t[2], t[3]
    if lang == ZH:
        return {
            GRADE: f"无尽模式单局得分达到{n}",
            RUN: f"无尽模式单局行驶{n}米",
            ROTATE: f"一次跳跃完成{n}个空翻",
            FLY: f"一次飞跃{n}米",
            DRAW: f"完成{(n + 1) // 2}局无尽模式",
            CON_GRADE: f"连续{n}局无尽模式得分达到{n1}",
            CON_RUN: f"连续{n}局无尽模式行驶{n1}米",
            CON_ROTATE: f"连续{n}局无尽模式中完成一次{n1}连空翻",
            CON_FLY: f"连续{n}局无尽模式中飞跃{n1}米",
            ADD_GRADE: f"最近{n}局无尽模式累计得分{n1}",
            ADD_RUN: f"最近{n}局无尽模式累计行驶{n1}米",
            ADD_ROTATE: f"最近{n}局无尽模式累计空翻{n1}次",
            ADD_FLY: f"最近{n}局无尽模式累计飞跃{n1}米",
            RNG_GRADE: f"连续{n}局无尽模式得分在{n1}到{n2}之间",
            RNG_RUN: f"连续{n}局无尽模式行驶{n1}到{n2}米",
            RNG_ROTATE: (f"连续{n}局无尽模式中完成一次恰好{n1}个空翻" if n1 == n2
                         else f"连续{n}局无尽模式中完成一次{n1}到{n2}个空翻"),
            RNG_FLY: f"连续{n}局无尽模式中飞跃{n1}到{n2}米",
        }[kind]
    return {
        GRADE: f"Score {n} in one endless run",
        RUN: f"Drive {n} m in one endless run",
        ROTATE: f"Flip {n} times in one jump" if n > 1 else "Flip once in one jump",
        FLY: f"Fly {n} m in one jump",
        DRAW: f"Finish {(n + 1) // 2} endless runs",
        CON_GRADE: f"Score {n1} in {n} endless runs in a row",
        CON_RUN: f"Drive {n1} m in {n} endless runs in a row",
        CON_ROTATE: f"Land a {n1}-flip jump in {n} endless runs in a row",
        CON_FLY: f"Fly {n1} m in one jump in {n} endless runs in a row",
        ADD_GRADE: f"Score {n1} in total over your last {n} endless runs",
        ADD_RUN: f"Drive {n1} m in total over your last {n} endless runs",
        ADD_ROTATE: f"Flip {n1} times in total over your last {n} endless runs",
        ADD_FLY: f"Fly {n1} m in total over your last {n} endless runs",
        RNG_GRADE: f"Score between {n1} and {n2} in {n} endless runs in a row",
        RNG_RUN: f"Drive between {n1} and {n2} m in {n} endless runs in a row",
        RNG_ROTATE: (f"Land exactly {n1} flips in one jump in {n} endless runs in a row" if n1 == n2
                     else f"Land {n1} to {n2} flips in one jump in {n} endless runs in a row"),
        RNG_FLY: f"Fly {n1} to {n2} m in one jump in {n} endless runs in a row",
    }[kind]


def load_cars():
    """The car table, by car number; a placeholder table when the file is not there yet."""
    if not CARS.exists():
        print(f"warning: {CARS} is missing; writing a placeholder car table", file=sys.stderr)
        return [{"number": i, "Rank": min(i // 2, 4), "ObType": LOTTERY, "Position": [0, 0.6, 0],
                 "mass": 1.0, "MoveForce": 18.0, "Drag": 0.3, "RotateForce": 4.0} for i in range(8)]
    cars = json.loads(CARS.read_text(encoding="utf-8"))["cars"]
    cars.sort(key=lambda c: c["number"])
    for i, c in enumerate(cars):
        if c["number"] != i:
            sys.exit(f"{CARS}: car numbers must run 0..{len(cars) - 1} without gaps")
    return cars


def car_obtained(lang, number, car, tasks):
    if number == 0:
        return "初始赛车" if lang == ZH else "Your starting car"
    if car["ObType"] == TASK_CAR:
        for i, t in enumerate(TASKS):
            if t[4] == CAR and t[5] == number:
                text = tasks[i]["TaskContent"]
                return f"完成任务：{text}" if lang == ZH else f"Complete the task: {text}"
        return "完成任务获得" if lang == ZH else "Complete a task"
    if car["ObType"] == BOX:
        return "打开章节星星宝箱获得" if lang == ZH else "Open a chapter's star gift box"
    return "商店抽奖或礼盒获得" if lang == ZH else "Win it in the shop's draw or the gift box"


def language(lang, cars):
    tasks = [{
        "TaskID": i,
        "TaskType": t[0],
        "TaskContent": task_text(lang, t),
        "TaskNum": t[1],
        "TaskNum1": t[2],
        "TaskNum2": t[3],
        "AwardType": t[4],
        "TaskAward": t[5],
    } for i, t in enumerate(TASKS)]
    players = [{
        "Rank": c["Rank"],
        "ObType": c["ObType"],
        "ObContent": car_obtained(lang, i, c, tasks),
        "Position": c["Position"],
        "mass": c["mass"],
        "MoveForce": c["MoveForce"],
        "Drag": c["Drag"],
        "RotateForce": c["RotateForce"],
    } for i, c in enumerate(cars)]
    n = NUMBERS
    game = {
        "GradeToGold": n["GradeToGold"],
        "KeepTime": n["KeepTime"],
        "RotateMode": ROTATE_MODE,
        "DistanceToGrade": n["DistanceToGrade"],
        "StartTime": n["StartTime"],
        "HourglassTime": n["HourglassTime"],
        "TimeWallPos": n["TimeWallPos"],
        "TimeWall": n["TimeWall"],
        "MapColor": MAP_COLORS,
        "RotateTipNum": n["RotateTipNum"],
        "FlyTipNum": n["FlyTipNum"],
        **{k: v for k, v in TEXTS[lang].items() if k not in ("Signs", "LockedTip")},
    }
    for key in ("KeyTime", "MaxKey", "ADSKey", "Max_ADSKey", "DrawGold", "GiftTime", "GetGiftTime",
                "GetGoldOdds", "GetCarOdds", "GetThemeOdds", "MinGold", "MaxGold"):
        game[key] = n[key]
    # The tracks' signs name their text by key (tools/content/make_maps.py), shown in this language.
    game["Signs"] = [{"Key": k, "Text": v} for k, v in TEXTS[lang]["Signs"].items()]
    game["LockedTip"] = TEXTS[lang]["LockedTip"]
    return {
        "CarSetting": {"Players": players},
        "GameSetting": game,
        "Tasks": {"AllTask": tasks},
        "DefaultFont": FONTS[lang],
        "CarGrade": CAR_GRADES[lang],
    }


def build():
    cars = load_cars()
    data = {
        "_about": "Generated by tools/content/make_tuning.py from tools/content/cars.json; "
                  "edit the script, not this file. Setting[0] is Chinese, Setting[1] English.",
        "Setting": [language(ZH, cars), language(EN, cars)],
    }
    return dump(data) + "\n"


def dump(value, indent=0):
    """JSON with two-space indents; lists of plain values stay on one line."""
    pad = "  " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {dump(v, indent + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * indent + "}"
    if isinstance(value, list) and any(isinstance(v, (dict, list)) for v in value):
        items = [pad + dump(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + "  " * indent + "]"
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="only compare with the asset on disk")
    args = parser.parse_args()
    text = build()
    if args.check:
        current = OUT.read_text(encoding="utf-8") if OUT.exists() else ""
        if current != text:
            print(f"{OUT} is out of date: run {pathlib.Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(text, encoding="utf-8")
    print(f"wrote {OUT.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
