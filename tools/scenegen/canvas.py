#!/usr/bin/env python3
"""The game scene's screen: one overlay canvas with the four panels and their widgets.

canvas_objects(groups) returns the scene objects (in the format make_scenes.py writes) of the
canvas and the music source the menu's sound button drives. It references objects and assets
that the game scene already has: "#manager" (GX_GameManager) and the material "$mat_group0";
the HUD finds the match manager and the timer ("#timer") itself. player_components() and
camera_components() are the components the player's leader (the skin chooser) and the main
camera (the building see-through) carry for these screens. The timer's own Text is a plain
label the HUD copies; keep it disabled ("enabled": False) so it is not drawn.

Layout: every element is placed by anchors relative to its panel in canvas units; the canvas
scaler turns them into pixels (see REFERENCE below), so the screens keep their proportions
from a 360 x 640 phone to 2560 x 1440. Controls stay out of the banner's strip at the bottom
(BANNER_H) and inside the screen's safe area. labels(groups) gives the leader labels, which
live in the in-game panel under the HUD; the label layout keeps them off the HUD widgets.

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


# ---- layout --------------------------------------------------------------------------------

# The canvas is designed in canvas units for a 1280 x 720 screen; the canvas scaler scales it
# by the smaller of width / 1280 and height / 720, with the reference turned upright on
# portrait screens (720 x 1280). So every layout below must fit both 1280 x 720 and 720 x 1280.
REFERENCE = (1280, 720)
# The banner's strip along the bottom edge (house adverts draw it); no control sits under it.
BANNER_H = 72
MARGIN = 16


def scaler():
    return {"type": "CanvasScaler", "referenceResolution": list(REFERENCE), "screenMatchMode": "Expand",
            "followOrientation": True}


def safe_area(oid, name, children):
    """Holds widgets clear of notches and system bars (the screen's safe area)."""
    return node(oid, name, [stretch(), {"type": "SafeArea"}], children)


def above_banner():
    """Fills the parent except the banner's strip."""
    return rect(anchor_min=(0, 0), anchor_max=(1, 1), pos=(0, BANNER_H / 2), size=(0, -BANNER_H))


def backdrop(oid, sprite=None, tint=BOARD_TINT):
    return node(oid, "Backdrop", [stretch(), {"type": "Image", "sprite": sprite or SPRITES["board"], "color": tint,
                                              "raycastTarget": False}])


# ---- leader labels -----------------------------------------------------------------------

LABEL_SIZE = (120, 64)


def labels(groups):
    """One label per group: count badge and name, and the arrow its pointer turns. On screen
    the label sits just above its leader with the arrow under it; off screen the arrow sits
    on the screen edge and the label beside it, toward the centre."""
    out = []
    for i in range(len(groups)):
        lid = "label%d" % i
        out.append({
            "name": "Label %d" % i, "id": lid, "layer": LAYER_UI,
            "components": [
                {"type": "GX_Indicator", "onScreenText": "#%s_count" % lid, "onScreenName": "#%s_name" % lid,
                 "locationIndicator": "#%s" % lid, "imageRenders": ["#%s_badge" % lid, "#%s_arrow" % lid]},
                {"type": "GX_LocationIndicator", "enabled": False, "UiStational": "#%s_part" % lid,
                 "UiRotational": "#%s_arrow" % lid, "offScreenPositionOffset": 0.96,
                 "onScreenPositionOffset": [0, 8, 0], "onScreenPositionOffsetArrow": [0, -46, 0],
                 "offScreenLabelGap": [LABEL_SIZE[0] / 2 + 22, LABEL_SIZE[1] / 2 + 20]},
            ],
            "children": [
                {"name": "Part", "id": "%s_part" % lid, "layer": LAYER_UI,
                 "components": [{"type": "RectTransform", "sizeDelta": list(LABEL_SIZE)}],
                 "children": [
                    {"name": "Badge", "id": "%s_badge" % lid, "layer": LAYER_UI,
                     "components": [{"type": "RectTransform", "anchoredPosition": [0, -12], "sizeDelta": [64, 40]},
                                    {"type": "Image", "sprite": "badge", "raycastTarget": False}]},
                    {"name": "Count", "id": "%s_count" % lid, "layer": LAYER_UI,
                     "components": [{"type": "RectTransform", "anchoredPosition": [0, -12], "sizeDelta": [64, 40]},
                                    {"type": "Text", "text": "0", "fontSize": 28, "color": [1, 1, 1, 1]}]},
                    {"name": "Name", "id": "%s_name" % lid, "layer": LAYER_UI,
                     "components": [{"type": "RectTransform", "anchoredPosition": [0, 20], "sizeDelta": [120, 26]},
                                    {"type": "Text", "text": "", "fontSize": 22}]},
                 ]},
                {"name": "Arrow", "id": "%s_arrow" % lid, "layer": LAYER_UI,
                 "components": [{"type": "RectTransform", "sizeDelta": [30, 30]},
                                {"type": "Image", "sprite": "arrow", "raycastTarget": False}]},
            ],
        })
    return out


# Widgets no leader label may cover (the banner strip is added by the services' scene part).
LABEL_BLOCKERS = ["#hud_time_box", "#hud_kills_box", "#hud_ticker", "#board", "#wheel_area"]


# ---- panels ------------------------------------------------------------------------------

def ingame_panel(groups):
    # Before any standings exist, the rows show the order the first check will give: every
    # group at size 1, the last record first.
    order = list(reversed(range(len(groups))))[:3]
    # The HUD's rows: one line under the clock, the three leaders side by side.
    ticker = []
    for k, i in enumerate(order):
        ticker.append(text("hud_row%d" % (k + 1), "Row %d" % (k + 1), standing_line(groups, i),
                           rect(anchor=(0.5, 0.5), pos=(-228 + 228 * k, 0), size=(216, 34)),
                           font=22, color=record_colour(groups, i)))
    board_lines = []
    for k, key in enumerate(["first", "second", "third"]):
        board_lines.append(text("board_%s" % key, "Board %s" % key.capitalize(), "",
                                rect(anchor=(0, 1), pivot=(0, 1), pos=(14, -40 - 36 * k), size=(204, 34)),
                                font=26, align="MiddleLeft"))
    board = node("board", "Top Three", [
        rect(anchor=(0, 1), pivot=(0, 1), pos=(MARGIN, -MARGIN), size=(230, 156)),
        {"type": "GX_RankingUi", "dummyPlaybutton": "#board_placeholder", "firstText": "#board_first",
         "secondText": "#board_second", "thirdText": "#board_third"},
    ], [backdrop("board_back"),
        text("board_title", "Board Title", "TOP 3", rect(anchor=(0, 1), pivot=(0, 1), pos=(14, -6), size=(204, 30)),
             font=20, color=GOLD, align="MiddleLeft"),
        node("board_placeholder", "Board Placeholder", [rect(anchor=(1, 1), pivot=(1, 1), size=(0, 0))])]
       + board_lines)

    pad = node("drag_pad", "Drag Pad", [
        above_banner(),
        {"type": "Image", "sprite": "", "color": [1, 1, 1, 0], "raycastTarget": True},
        {"type": "GX_TouchRotateSingle", "maxDistanceInInch": 0.3},
        {"type": "GX_KeyboardSteering"},
    ])
    wheel = node("wheel_area", "Wheel Area", [
        rect(anchor=(1, 0), pivot=(0.5, 0.5), pos=(-MARGIN - 95, BANNER_H + MARGIN + 95), size=(190, 190)),
        # A dark disc behind the wheel keeps it readable over white roofs.
        {"type": "Image", "sprite": "circle", "color": [0.06, 0.08, 0.16, 0.55], "raycastTarget": False},
    ], [node("wheel", "Steering Wheel", [
        rect(anchor=(0.5, 0.5), size=(170, 170)),
        {"type": "Image", "sprite": SPRITES["wheel"], "raycastTarget": True},
        {"type": "GX_SteeringWheel", "UI_Element": "#wheel"},
    ])])
    hud = safe_area("hud", "HUD", [
        node("hud_time_box", "Time Box", [
            rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -MARGIN), size=(184, 72))], [
            backdrop("hud_time_back"),
            text("hud_time", "Time", "01:00", stretch(), font=56)]),
        node("hud_kills_box", "Kills Box", [
            rect(anchor=(1, 1), pivot=(1, 1), pos=(-MARGIN, -MARGIN), size=(140, 100))], [
            backdrop("hud_kills_back"),
            text("hud_kills_caption", "Kills Caption", "KILLS",
                 rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -6), size=(130, 28)), font=20, color=GOLD),
            text("hud_kills", "Kills", "0", rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(130, 56)),
                 font=44)]),
        node("hud_ticker", "Leaders", [
            rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -(MARGIN + 156 + 12)), size=(688, 40))],
             [backdrop("hud_ticker_back")] + ticker),
        board,
        wheel,
    ])
    return node("ingame_panel", "InGame Panel", [
        stretch(),
        {"type": "GX_InGame", "timeTxt": "#hud_time", "killNumTxt": "#hud_kills", "player1": "#hud_row1",
         "player2": "#hud_row2", "player3": "#hud_row3"},
    ], [pad, hud], active=False)  # the pad under everything


def labels_layer(groups, extra_blockers=()):
    """The leader labels, under every panel; shown while the in-game panel is."""
    return node("labels", "Labels", [
        stretch(), {"type": "GX_LabelLayout", "blockers": LABEL_BLOCKERS + list(extra_blockers), "spacing": 4,
                    "showWith": "#ingame_panel"}], labels(groups))


def menu_panel(groups):
    player_colour = record_colour(groups, 0)
    widgets = [
        text("menu_title", "Title", "THRONG", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -44), size=(440, 110)),
             font=96, color=GOLD),
        text("menu_name", "Name", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -164), size=(420, 60)), font=48,
             color=player_colour),
        text("menu_score", "Score", "0", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -226), size=(420, 44)),
             font=30),
        text("menu_rank", "Rank", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -272), size=(420, 36)), font=26),
        button("menu_play", "Play", SPRITES["play"], rect(anchor=(0.5, 0.5), pos=(0, -24), size=(320, 120)),
               label="PLAY", font=60, tint=PLAY_TINT),
        button("menu_skin_left", "Skin Left", SPRITES["skin_left"],
               rect(anchor=(0.5, 0.5), pos=(-170, -170), size=(88, 88))),
        text("menu_skin_caption", "Skin Caption", "Skin", rect(anchor=(0.5, 0.5), pos=(0, -170), size=(180, 56)),
             font=34),
        button("menu_skin_right", "Skin Right", SPRITES["skin_right"],
               rect(anchor=(0.5, 0.5), pos=(170, -170), size=(88, 88))),
        button("menu_sound", "Sound", SPRITES["sound_on"], rect(anchor=(1, 1), pivot=(1, 1), pos=(-MARGIN, -MARGIN),
                                                               size=(88, 88))),
        button("menu_privacy", "Privacy Policy", SPRITES["privacy"],
               rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, BANNER_H + MARGIN), size=(300, 56)),
               label="Privacy policy", font=26, tint=PRIVACY_TINT),
    ]
    return node("menu_panel", "Menu Panel", [
        stretch(),
        {"type": "GX_Menu", "audioSource": "#music", "bestscoreTxt": "#menu_score", "rankTxt": "#menu_rank",
         "nameTxt": "#menu_name", "city": "#menu_city", "play": "#menu_play", "sound": "#menu_sound",
         "soundOn": SPRITES["sound_on"], "soundOff": SPRITES["sound_off"], "playerMat": "$mat_group0",
         "playBtn": "#menu_play", "soundBtn": "#menu_sound", "leftBtn": "#menu_skin_left",
         "rightBtn": "#menu_skin_right", "privacyBtn": "#menu_privacy"},
    ], [node("menu_city", "City", [stretch(), {"type": "Image", "sprite": SPRITES["city"], "color": CITY_TINT,
                                               "raycastTarget": True}]),
        safe_area("menu_safe", "Menu", widgets)])


def dim_background(oid):
    return node(oid, "Dim", [stretch(), {"type": "Image", "sprite": SPRITES["dim"], "color": [0, 0, 0, 0.72],
                                         "raycastTarget": True}])


# Columns of the results table: place, name, size, kills (x of the centre, width).
COLUMNS = [(-250, 80), (-50, 300), (150, 100), (260, 100)]


COLUMN_NAMES = ["Place", "Name", "Size", "Kills"]


def table_row(ids, names, values, font=30, colour=WHITE):
    cells = []
    for (x, w), oid, name, value in zip(COLUMNS, ids, names, values):
        cells.append(text(oid, name, value, rect(anchor=(0.5, 0.5), pos=(x, 0), size=(w, 44)), font=font,
                          color=colour))
    return cells


def timeout_panel():
    widgets = [
        text("timeout_title", "Title", "TIME UP!", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -36), size=(600, 90)),
             font=76, color=GOLD),
        text("timeout_result", "Result", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -130), size=(640, 56)),
             font=40),
        node("timeout_head", "Head", [rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -196), size=(620, 36))],
             table_row(["timeout_head_place", "timeout_head_name", "timeout_head_rank", "timeout_head_kill"],
                       ["Head " + n for n in COLUMN_NAMES], ["", "Crowd", "Size", "Kills"], font=22)),
    ]
    fields = {}
    for k in range(1, 4):
        colour = GOLD if k == 1 else WHITE
        ids = ["timeout_place%d" % k, "timeout_name%d" % k, "timeout_rank%d" % k, "timeout_kill%d" % k]
        widgets.append(node("timeout_row%d" % k, "Row %d" % k,
                            [rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -236 - 48 * (k - 1)), size=(620, 44))],
                            table_row(ids, ["%s %d" % (n, k) for n in COLUMN_NAMES],
                                      [["1st", "2nd", "3rd"][k - 1], "", "", ""], colour=colour)))
        fields["name%d" % k] = "#timeout_name%d" % k
        fields["rank%d" % k] = "#timeout_rank%d" % k
        fields["kill%d" % k] = "#timeout_kill%d" % k
    # The player's own row, shown when the player is outside the top three.
    own_ids = ["timeout_own_place", "timeout_own_name", "timeout_own_rank", "timeout_own_kill"]
    widgets.append(node("timeout_own", "Your Row",
                        [rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -392), size=(620, 48))],
                        [backdrop("timeout_own_back", tint=[1, 1, 1, 0.14])]
                        + table_row(own_ids, ["Own " + n for n in COLUMN_NAMES], ["", "", "", ""]), active=False))
    widgets.append(button("timeout_restart", "Restart", SPRITES["restart"],
                          rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, BANNER_H + 36), size=(320, 110)),
                          label="RESTART", font=48, tint=RESTART_TINT))
    fields.update({"restartButton": "#timeout_restart", "resultText": "#timeout_result", "ownRow": "#timeout_own",
                   "ownPlace": "#timeout_own_place", "ownName": "#timeout_own_name", "ownRank": "#timeout_own_rank",
                   "ownKill": "#timeout_own_kill"})
    return node("timeout_panel", "TimeOut Panel", [stretch(), dict({"type": "GX_TimeOut"}, **fields)],
                [dim_background("timeout_dim"), safe_area("timeout_safe", "Results", widgets)], active=False)


def killedby_panel():
    widgets = [
        text("killedby_title", "Title", "ELIMINATED!", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -60),
                                                              size=(640, 90)), font=76, color=GOLD),
        text("killedby_caption", "Caption", "by", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(300, 44)),
             font=32),
        text("killedby_name", "Killed Name", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -220), size=(600, 80)),
             font=64),
        button("killedby_restart", "Restart", SPRITES["restart"],
               rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, BANNER_H + 36), size=(320, 110)),
               label="RESTART", font=48, tint=RESTART_TINT),
    ]
    return node("killedby_panel", "KilledBy Panel", [
        stretch(), {"type": "GX_KilledBy", "Killedname": "#killedby_name", "restartButton": "#killedby_restart"},
    ], [dim_background("killedby_dim"), safe_area("killedby_safe", "Eliminated", widgets)], active=False)


def pause_panel():
    """Esc, P or a lost focus pause the match: resume, sound and quit."""
    widgets = [
        text("pause_title", "Title", "PAUSED", rect(anchor=(0.5, 0.5), pos=(0, 190), size=(500, 90)), font=72,
             color=GOLD),
        button("pause_resume", "Resume", SPRITES["play"], rect(anchor=(0.5, 0.5), pos=(0, 60), size=(320, 100)),
               label="RESUME", font=48, tint=PLAY_TINT),
        button("pause_sound", "Pause Sound", SPRITES["sound_on"], rect(anchor=(0.5, 0.5), pos=(0, -60), size=(88, 88))),
        button("pause_quit", "Quit", SPRITES["restart"], rect(anchor=(0.5, 0.5), pos=(0, -170), size=(260, 80)),
               label="QUIT", font=36, tint=PRIVACY_TINT),
    ]
    return node("pause_panel", "Pause Panel", [stretch()],
                [dim_background("pause_dim"), safe_area("pause_safe", "Pause", widgets)], active=False)


def canvas_objects(groups, extra_blockers=()):
    """The canvas and the music source; groups is a list of (name, [r, g, b, a]), record 0 first.
    extra_blockers: ids ("#id") of more widgets the leader labels keep off (the banner strip)."""
    canvas = node("canvas", "Canvas", [
        {"type": "Canvas", "sortingOrder": 0},
        scaler(),
        {"type": "RectTransform"},
        {"type": "GX_UIManager", "menuPanel": "#menu_panel", "ingamePanel": "#ingame_panel",
         "timeOutPanel": "#timeout_panel", "killedByPanel": "#killedby_panel"},
        {"type": "GX_PauseMenu", "panel": "#pause_panel", "resumeBtn": "#pause_resume", "soundBtn": "#pause_sound",
         "quitBtn": "#pause_quit", "soundOn": SPRITES["sound_on"], "soundOff": SPRITES["sound_off"],
         "audioSource": "#music"},
    ], [labels_layer(groups, extra_blockers), ingame_panel(groups), menu_panel(groups), timeout_panel(), killedby_panel(), pause_panel()])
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
