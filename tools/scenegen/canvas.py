#!/usr/bin/env python3
"""The game scene's screen: one overlay canvas with the four panels and their widgets.

canvas_objects(groups) returns the scene objects (in the format make_scenes.py writes) of the
canvas and the music source the menu's sound button drives. It references objects and assets
that the game scene already has: "#manager" (GX_GameManager) and the material "$mat_group0";
the HUD finds the match manager and the timer ("#timer") itself. player_components() and
camera_components() are the components the player's leader (the skin chooser) and the main
camera (the building see-through) carry for these screens. The timer's own Text is a plain
label the HUD copies; keep it disabled ("enabled": False) so it is not drawn.

Layout: every element is placed by anchors relative to its panel, with pixel sizes that fit
the smallest supported screen (360 x 640 portrait) and stay usable up to 2560 x 1440.

    python3 tools/scenegen/canvas.py --preview FILE
writes a small stand-alone scene with this canvas and stand-ins for the referenced objects
(the screens' tests load it from tests/game/screens/data/canvas_preview.json).
"""
import argparse
import json
import os

import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_nodes import LAYER_UI, node, rect, stretch  # noqa: E402

# Sprite names of the pictures the canvas shows (the UI renderer's sprite sheet) and the tints
# of the plain shapes.
SPRITES = {
    "city": "gradient",
    "play": "button",
    "sound_on": "sound_on",
    "sound_off": "sound_off",
    "skin_left": "arrow_left",
    "skin_right": "arrow_right",
    "privacy": "button",
    "restart": "button",
    "wheel": "wheel",
    "dim": "white",
    "board": "panel",
}
CITY_TINT = [0.22, 0.42, 0.72, 1]
PLAY_TINT = [0.18, 0.72, 0.34, 1]
RESTART_TINT = [0.95, 0.55, 0.12, 1]
PRIVACY_TINT = [0.25, 0.27, 0.32, 0.85]
BOARD_TINT = [0, 0, 0, 0.35]

WHITE = [1, 1, 1, 1]
GOLD = [1.0, 0.84, 0.0, 1]


def text(oid, name, value, r, font=24, color=WHITE, align="MiddleCenter", bold=True):
    return node(oid, name, [r, {"type": "Text", "text": value, "fontSize": font, "color": color,
                                "alignment": align, "bold": bold}])


def button(oid, name, sprite, r, label=None, font=24, tint=WHITE):
    """An image that takes presses, with a Button; an optional caption on top."""
    children = []
    if label is not None:
        children.append(text(oid + "_label", name + " Label", label, stretch(), font=font))
    return node(oid, name, [r, {"type": "Image", "sprite": sprite, "color": tint, "raycastTarget": True},
                            {"type": "Button"}], children)


def record_colour(groups, i):
    return list(groups[i][1]) if i < len(groups) else WHITE


def standing_line(groups, i):
    """What a standings line shows before the first update: all groups at their start size."""
    return "%s  1" % groups[i][0] if i < len(groups) else ""


# ---- panels ------------------------------------------------------------------------------

def ingame_panel(groups):
    # Before any standings exist, the rows show the order the first check will give: every
    # group at size 1, the last record first.
    order = list(reversed(range(len(groups))))[:3]
    rows = []
    for k, i in enumerate(order):
        rows.append(text("hud_row%d" % (k + 1), "Row %d" % (k + 1), standing_line(groups, i),
                         rect(anchor=(0, 1), pivot=(0, 1), pos=(12, -64 - 32 * k), size=(160, 30)),
                         font=20, color=record_colour(groups, i), align="MiddleLeft"))
    board_lines = []
    for k, key in enumerate(["first", "second", "third"]):
        board_lines.append(text("board_%s" % key, "Board %s" % key.capitalize(), "",
                                rect(anchor=(1, 1), pivot=(1, 1), pos=(0, -32 * k), size=(160, 30)),
                                font=20, align="MiddleRight"))
    board = node("board", "Top Three", [
        rect(anchor=(1, 1), pivot=(1, 1), pos=(-12, -64), size=(160, 96)),
        {"type": "GX_RankingUi", "dummyPlaybutton": "#board_placeholder", "firstText": "#board_first",
         "secondText": "#board_second", "thirdText": "#board_third"},
    ], [node("board_placeholder", "Board Placeholder", [
        stretch(), {"type": "Image", "sprite": SPRITES["board"], "color": BOARD_TINT, "raycastTarget": False}])] + board_lines)

    pad = node("drag_pad", "Drag Pad", [
        stretch(),
        {"type": "Image", "sprite": "", "color": [1, 1, 1, 0], "raycastTarget": True},
        {"type": "GX_TouchRotateSingle", "maxDistanceInInch": 0.3},
    ])
    wheel = node("wheel", "Steering Wheel", [
        rect(anchor=(1, 0), pivot=(0.5, 0.5), pos=(-91, 91), size=(150, 150)),
        {"type": "Image", "sprite": SPRITES["wheel"], "raycastTarget": True},
        {"type": "GX_SteeringWheel", "UI_Element": "#wheel"},
    ])
    widgets = [
        pad,  # first child: under every other widget of the panel
        text("hud_time", "Time", "01:00", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -12), size=(100, 44)),
             font=36),
        text("hud_kills_caption", "Kills Caption", "Kills",
             rect(anchor=(1, 1), pivot=(1, 1), pos=(-12, -8), size=(90, 22)), font=16),
        text("hud_kills", "Kills", "0", rect(anchor=(1, 1), pivot=(1, 1), pos=(-12, -30), size=(90, 30)),
             font=26, color=GOLD),
    ] + rows + [board, wheel]
    return node("ingame_panel", "InGame Panel", [
        stretch(),
        {"type": "GX_InGame", "timeTxt": "#hud_time", "killNumTxt": "#hud_kills", "player1": "#hud_row1",
         "player2": "#hud_row2", "player3": "#hud_row3"},
    ], widgets, active=False)


def menu_panel(groups):
    player_colour = record_colour(groups, 0)
    widgets = [
        node("menu_city", "City", [stretch(), {"type": "Image", "sprite": SPRITES["city"], "color": CITY_TINT,
                                               "raycastTarget": True}]),
        text("menu_title", "Title", "THRONG", rect(anchor=(0.5, 0.9), size=(220, 56)), font=48, color=GOLD),
        text("menu_name", "Name", "", rect(anchor=(0.5, 0.8), size=(300, 34)), font=30, color=player_colour),
        text("menu_score", "Score", "0", rect(anchor=(0.5, 0.72), size=(300, 30)), font=26),
        text("menu_rank", "Rank", "", rect(anchor=(0.5, 0.65), size=(300, 28)), font=22),
        button("menu_play", "Play", SPRITES["play"], rect(anchor=(0.5, 0.45), size=(200, 80)), label="PLAY",
               font=36, tint=PLAY_TINT),
        button("menu_skin_left", "Skin Left", SPRITES["skin_left"], rect(anchor=(0.5, 0.25), pos=(-100, 0),
                                                                         size=(56, 56))),
        text("menu_skin_caption", "Skin Caption", "Skin", rect(anchor=(0.5, 0.25), size=(120, 40)), font=24),
        button("menu_skin_right", "Skin Right", SPRITES["skin_right"], rect(anchor=(0.5, 0.25), pos=(100, 0),
                                                                            size=(56, 56))),
        button("menu_sound", "Sound", SPRITES["sound_on"], rect(anchor=(1, 1), pivot=(1, 1), pos=(-12, -12),
                                                               size=(56, 56))),
        button("menu_privacy", "Privacy Policy", SPRITES["privacy"],
               rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, 12), size=(200, 36)), label="Privacy policy",
               font=18, tint=PRIVACY_TINT),
    ]
    return node("menu_panel", "Menu Panel", [
        stretch(),
        {"type": "GX_Menu", "audioSource": "#music", "bestscoreTxt": "#menu_score", "rankTxt": "#menu_rank",
         "nameTxt": "#menu_name", "city": "#menu_city", "play": "#menu_play", "sound": "#menu_sound",
         "soundOn": SPRITES["sound_on"], "soundOff": SPRITES["sound_off"], "playerMat": "$mat_group0",
         "playBtn": "#menu_play", "soundBtn": "#menu_sound", "leftBtn": "#menu_skin_left",
         "rightBtn": "#menu_skin_right", "privacyBtn": "#menu_privacy"},
    ], widgets)


def dim_background(oid):
    return node(oid, "Dim", [stretch(), {"type": "Image", "sprite": SPRITES["dim"], "color": [0, 0, 0, 0.72],
                                         "raycastTarget": True}])


def timeout_panel():
    widgets = [
        dim_background("timeout_dim"),
        text("timeout_title", "Title", "TIME UP!", rect(anchor=(0.5, 0.85), size=(320, 56)), font=44, color=GOLD),
        text("timeout_head_name", "Head Name", "Crowd", rect(anchor=(0.5, 0.7), pos=(-80, 0), size=(160, 30)),
             font=18),
        text("timeout_head_rank", "Head Size", "Size", rect(anchor=(0.5, 0.7), pos=(50, 0), size=(80, 30)),
             font=18),
        text("timeout_head_kill", "Head Kills", "Kills", rect(anchor=(0.5, 0.7), pos=(130, 0), size=(60, 30)),
             font=18),
    ]
    fields = {}
    for k in range(1, 4):
        y = 0.7 - 0.08 * k
        colour = GOLD if k == 1 else WHITE
        widgets += [
            text("timeout_name%d" % k, "Name %d" % k, "", rect(anchor=(0.5, y), pos=(-80, 0), size=(160, 36)),
                 font=26, color=colour),
            text("timeout_rank%d" % k, "Size %d" % k, "", rect(anchor=(0.5, y), pos=(50, 0), size=(80, 36)),
                 font=26, color=colour),
            text("timeout_kill%d" % k, "Kills %d" % k, "", rect(anchor=(0.5, y), pos=(130, 0), size=(60, 36)),
                 font=26, color=colour),
        ]
        fields["name%d" % k] = "#timeout_name%d" % k
        fields["rank%d" % k] = "#timeout_rank%d" % k
        fields["kill%d" % k] = "#timeout_kill%d" % k
    widgets.append(button("timeout_restart", "Restart", SPRITES["restart"],
                          rect(anchor=(0.5, 0.22), size=(200, 70)), label="RESTART", font=30,
                          tint=RESTART_TINT))
    fields["restartButton"] = "#timeout_restart"
    return node("timeout_panel", "TimeOut Panel", [stretch(), dict({"type": "GX_TimeOut"}, **fields)], widgets,
                active=False)


def killedby_panel():
    widgets = [
        dim_background("killedby_dim"),
        text("killedby_title", "Title", "ELIMINATED!", rect(anchor=(0.5, 0.78), size=(320, 56)), font=40,
             color=GOLD),
        text("killedby_caption", "Caption", "by", rect(anchor=(0.5, 0.66), size=(200, 30)), font=22),
        text("killedby_name", "Killed Name", "", rect(anchor=(0.5, 0.58), size=(320, 50)), font=40),
        button("killedby_restart", "Restart", SPRITES["restart"], rect(anchor=(0.5, 0.3), size=(200, 70)),
               label="RESTART", font=30, tint=RESTART_TINT),
    ]
    return node("killedby_panel", "KilledBy Panel", [
        stretch(), {"type": "GX_KilledBy", "Killedname": "#killedby_name", "restartButton": "#killedby_restart"},
    ], widgets, active=False)


def canvas_objects(groups):
    """The canvas and the music source; groups is a list of (name, [r, g, b, a]), record 0 first."""
    canvas = node("canvas", "Canvas", [
        {"type": "Canvas", "sortingOrder": 0},
        {"type": "RectTransform"},
        {"type": "GX_UIManager", "menuPanel": "#menu_panel", "ingamePanel": "#ingame_panel",
         "timeOutPanel": "#timeout_panel", "killedByPanel": "#killedby_panel"},
    ], [ingame_panel(groups), menu_panel(groups), timeout_panel(), killedby_panel()])
    music = {"name": "Music", "id": "music", "components": [
        {"type": "AudioSource", "clip": "music", "volume": 0.6, "loop": True, "playOnAwake": True}]}
    return [canvas, music]


def player_components():
    """Components the player's leader object carries for the screens: the skin chooser."""
    return [{"type": "GX_PlayerMaterialChanger", "gxGameMangerInstance": "#manager"}]


def camera_components():
    """Components the main camera carries for the screens: the building see-through."""
    return [{"type": "GX_ClearViewer"}]


# ---- stand-alone preview ---------------------------------------------------------------

PREVIEW_GROUPS = [
    ("You", [0.10, 0.45, 1.00, 1]), ("Crimson", [0.93, 0.16, 0.22, 1]), ("Lime", [0.45, 0.85, 0.12, 1]),
    ("Sunny", [1.00, 0.80, 0.08, 1]), ("Violet", [0.58, 0.28, 0.92, 1]), ("Tangerine", [1.00, 0.50, 0.05, 1]),
    ("Aqua", [0.05, 0.80, 0.85, 1]), ("Bubblegum", [1.00, 0.40, 0.72, 1]), ("Forest", [0.10, 0.55, 0.30, 1]),
    ("Coral", [1.00, 0.50, 0.42, 1]),
]


def preview_scene(groups=PREVIEW_GROUPS):
    """The canvas with the smallest stand-ins for what it references: a match manager with the
    group records, the timer, a camera, a player body for the skin chooser, the materials."""
    assets = [{"id": "mat_group%d" % i, "type": "Material", "name": name, "color": col}
              for i, (name, col) in enumerate(groups)]
    assets.append({"id": "mat_fill", "type": "Material", "name": "Fill", "color": [0.2, 0.2, 0.25, 1]})
    data = [{"LeaderName": name, "leaderMaterial": "$mat_group%d" % i, "groupId": i, "groupColor": col}
            for i, (name, col) in enumerate(groups)]
    objects = [
        {"name": "GameManager", "id": "manager", "components": [
            {"type": "GX_GameManager", "data": data, "leaderCount": len(groups), "startingPeopleCount": 0,
             "fillMaterial": "$mat_fill"}]},
        {"name": "Timer", "id": "timer", "components": [
            {"type": "GX_GameTimer", "timeText": "#timer", "targetTime": 60},
            {"type": "Text", "text": "01:00", "enabled": False}]},
        {"name": "Main Camera", "id": "camera", "tag": "MainCamera", "position": [0, 14, -20],
         "components": [{"type": "Camera"}] + camera_components()},
        {"name": "Player", "id": "player", "components": [{"type": "SkinnedMeshRenderer",
                                                           "material": "$mat_group0"}] + player_components()},
    ]
    return {"name": "CanvasPreview", "assets": assets, "objects": objects + canvas_objects(groups)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="FILE", help="write the stand-alone preview scene to FILE")
    args = parser.parse_args()
    if not args.preview:
        parser.error("nothing to do: give --preview FILE (make_scenes.py merges the canvas into the game scene)")
    os.makedirs(os.path.dirname(os.path.abspath(args.preview)), exist_ok=True)
    with open(args.preview, "w") as f:
        json.dump(preview_scene(), f, indent=1)
        f.write("\n")
    print("wrote", args.preview)


if __name__ == "__main__":
    main()
