#!/usr/bin/env python3
"""Scene data for the game's services: the start-up scene and what the game scene adds.

start_scene() returns the whole start-up scene (build index 0): the scene-surviving feed
manager with the feed reader, a splash screen and the promotion page. The manager loads the
game scene after its delay (at once when there is no network).

game_objects(canvas=None) returns the objects the game scene adds: the ad manager and the
analytics starter as roots. The promotion dialog and the in-game icon are placed into the
given canvas object of canvas.py (the dialog last, so it draws on top; the icon in the menu
panel); without a canvas they come in a canvas of their own, above the rest.

    python3 tools/scenegen/services_scene.py --feed
writes the bundled cross-promotion feed (assets/feed/*.xml and the pictures they name), so
the feed shows offline. Feed addresses in assets/config/services.json name these files as
"bundled:feed/<file>"; real feeds use https addresses.

    python3 tools/scenegen/services_scene.py --preview FILE
writes a stand-alone start-up scene whose next scene is "Game" (the services' tests load it).
"""
import argparse
import json
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FEED_DIR = os.path.join(ROOT, "assets", "feed")

import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_nodes import LAYER_UI, node, rect, stretch  # noqa: E402

BANNER_H = 72  # canvas units; the same strip canvas.py keeps free of controls
WHITE = [1, 1, 1, 1]
GOLD = [1.0, 0.84, 0.0, 1]

START_SCENE = "Start"
NEXT_SCENE = "Game"
START_DELAY = 5.0          # seconds on the splash before the game scene loads
OWN_PACKAGE = "org.throng.game"
BANNER_STRIP = "house_ad_banner_strip"  # id of the banner's strip along the bottom edge

# ---- the bundled feed -----------------------------------------------------------------------

# Other games of the studio: id, store package, main colour, accent colour.
GAMES = [
    ("crowd-rush", "org.throng.crowdrush", (0.93, 0.26, 0.30), (1.0, 0.84, 0.2)),
    ("city-sprint", "org.throng.citysprint", (0.12, 0.55, 0.95), (0.95, 0.95, 1.0)),
    ("paint-run", "org.throng.paintrun", (0.55, 0.30, 0.90), (0.35, 0.95, 0.65)),
    ("tower-stack", "org.throng.towerstack", (0.98, 0.55, 0.10), (0.20, 0.20, 0.30)),
    ("throng", OWN_PACKAGE, (0.10, 0.45, 1.00), (1.0, 0.84, 0.0)),
]
SIZES = {"portrait": (270, 480), "landscape": (480, 270), "icon": (128, 128)}

# Per publisher feed: which games each placement lists, in order.
FEEDS = {
    "brindlewick": {"moregames": ["crowd-rush", "throng", "city-sprint", "paint-run"],
                    "iconpromo": ["crowd-rush", "city-sprint", "tower-stack"],
                    "landscapepromo": ["city-sprint", "paint-run", "crowd-rush"]},
    "harrowfen": {"moregames": ["paint-run", "tower-stack", "throng"],
                  "iconpromo": ["paint-run", "crowd-rush"],
                  "landscapepromo": ["tower-stack", "paint-run"]},
    "pellucan": {"moregames": ["tower-stack", "crowd-rush"],
                 "iconpromo": ["tower-stack", "paint-run", "city-sprint"],
                 "landscapepromo": ["crowd-rush", "tower-stack"]},
    "ostrivale": {"moregames": ["city-sprint", "paint-run", "tower-stack"],
                  "iconpromo": ["city-sprint", "crowd-rush"],
                  "landscapepromo": ["paint-run", "city-sprint"]},
    "tamsk": {"moregames": ["crowd-rush", "tower-stack", "paint-run"],
              "iconpromo": ["crowd-rush", "tower-stack"],
              "landscapepromo": ["crowd-rush", "city-sprint"]},
}
PLACEMENTS = {  # element: (picture attribute, link attribute, picture kind)
    "moregames": ("mgImgLink", "mgLinkto", "portrait"),
    "iconpromo": ("iconimg", "iconLinkto", "icon"),
    "landscapepromo": ("landscImgLink", "landLinkto", "landscape"),
}


def picture_name(game, kind):
    return "%s-%s.png" % (game, kind)


def store_link(package, kind):
    # Icons use the store app's link (the web page opens when no store app takes it).
    if kind == "icon":
        return "market://details?id=" + package
    return "https://play.google.com/store/apps/details?id=" + package


def png(width, height, pixel):
    """A PNG (RGBA, 8 bits) of pixel(x, y) -> (r, g, b, a) in 0..255, rows top to bottom."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def draw_game(seed, main, accent, width, height):
    """A promotional picture: a vertical gradient, a road band and a crowd of dots."""
    dots = []
    n = 9 + seed % 5
    for k in range(n):
        fx = ((k * 37 + seed * 11) % 100) / 100.0
        fy = 0.45 + ((k * 53 + seed * 7) % 40) / 100.0
        dots.append((fx * width, fy * height, max(3.0, min(width, height) * (0.05 + (k % 3) * 0.015))))
    lead = (width * 0.5, height * 0.62, max(5.0, min(width, height) * 0.11))

    def pixel(x, y):
        t = y / max(1, height - 1)
        r, g, b = [c * (1.0 - 0.45 * t) for c in main]
        if abs(y - height * 0.7) < height * 0.12:
            r, g, b = 0.22, 0.23, 0.27
        for (cx, cy, rad) in dots:
            if (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad:
                r, g, b = accent
        if (x - lead[0]) ** 2 + (y - lead[1]) ** 2 <= lead[2] ** 2:
            r, g, b = 1.0, 1.0, 1.0
        border = min(width, height) * 0.04
        if x < border or y < border or x >= width - border or y >= height - border:
            r, g, b = accent
        return (int(r * 255), int(g * 255), int(b * 255), 255)

    return png(width, height, pixel)


def feed_xml(placements):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<GameData>"]
    for element, games in placements.items():
        pic_attr, link_attr, kind = PLACEMENTS[element]
        by_id = {g[0]: g for g in GAMES}
        attrs = []
        for n, gid in enumerate(games, start=1):
            attrs.append('%s%d="bundled:feed/%s"' % (pic_attr, n, picture_name(gid, kind)))
        for n, gid in enumerate(games, start=1):
            attrs.append('%s%d="%s"' % (link_attr, n, store_link(by_id[gid][1], kind)))
        lines.append("  <%s\n    %s />" % (element, "\n    ".join(attrs)))
    lines.append("</GameData>")
    return "\n".join(lines) + "\n"


def write_feed(folder=FEED_DIR):
    os.makedirs(folder, exist_ok=True)
    used = set()
    for name, placements in FEEDS.items():
        path = os.path.join(folder, name + ".xml")
        with open(path, "w") as f:
            f.write(feed_xml(placements))
        print("wrote", os.path.relpath(path, ROOT))
        for element, games in placements.items():
            for gid in games:
                used.add((gid, PLACEMENTS[element][2]))
    for seed, (gid, package, main, accent) in enumerate(GAMES):
        for kind in ("portrait", "landscape", "icon"):
            if (gid, kind) not in used:
                continue
            w, h = SIZES[kind]
            path = os.path.join(folder, picture_name(gid, kind))
            with open(path, "wb") as f:
                f.write(draw_game(seed, main, accent, w, h))
            print("wrote", os.path.relpath(path, ROOT))


def text(oid, name, value, r, font=24, color=WHITE):
    return node(oid, name, [r, {"type": "Text", "text": value, "fontSize": font, "color": color}])


def button(oid, name, r, label, font=24, sprite="button", color=WHITE):
    return node(oid, name, [r, {"type": "Image", "sprite": sprite, "color": color, "raycastTarget": True},
                            {"type": "Button"}],
                [text(oid + "_label", name + " Label", label, stretch(), font=font, color=[0.1, 0.1, 0.15, 1])])


# ---- start-up scene -------------------------------------------------------------------------

def promotion_page():
    """The feed's full-screen page: starts hidden (it hides itself when it wakes)."""
    picture = node("promo_picture", "Picture", [
        rect(anchor=(0.5, 0.55), size=(270, 480)),
        {"type": "RawImage", "raycastTarget": True},
    ])
    close = button("promo_close", "Close", rect(anchor=(0.5, 0.55), pos=(150, 255), size=(48, 48)), "X", font=26)
    get = button("promo_open", "Get It", rect(anchor=(0.5, 0.12), size=(220, 64)), "GET IT", font=30,
                 color=GOLD)
    return node("promo_page", "Promotion Page", [
        stretch(),
        {"type": "Image", "sprite": "", "color": [0, 0, 0, 0.78], "raycastTarget": True},
        {"type": "MenuAdPage", "MenuAdImg": "#promo_picture", "CloseBtn": "#promo_close",
         "openButton": "#promo_open"},
    ], [picture, close, get])


def start_scene(next_scene=NEXT_SCENE, delay=START_DELAY, channel=0):
    manager = {"name": "AdManager", "id": "feed_manager", "components": [
        {"type": "AdManager", "NextSceneToload": next_scene, "timetoload": delay, "IsPortrait": True,
         "channelName": channel},
        # On the manager's object, so the picture downloads go on across the scene load.
        {"type": "XMLReader"},
    ]}
    splash = node("splash", "Splash", [{"type": "Canvas", "sortingOrder": 0}, {"type": "RectTransform"}], [
        node("splash_back", "Background", [stretch(), {"type": "Image", "sprite": "gradient",
                                                        "color": [0.08, 0.12, 0.22, 1], "raycastTarget": False}]),
        text("splash_title", "Title", "THRONG", rect(anchor=(0.5, 0.62), size=(300, 70)), font=56, color=GOLD),
        text("splash_loading", "Loading", "Loading the city...", rect(anchor=(0.5, 0.4), size=(320, 34)), font=22),
        promotion_page(),
    ])
    return {"name": START_SCENE, "objects": [manager, splash]}


# ---- game scene additions -------------------------------------------------------------------

def promotion_dialog():
    """The backend-driven dialog: hidden until the promotion record says to show it."""
    panel = node("tips_panel", "Panel", [
        rect(anchor=(0.5, 0.5), pos=(0, BANNER_H / 2), size=(340, 590)),
        {"type": "Image", "sprite": "panel", "color": [0.97, 0.97, 1.0, 1], "raycastTarget": True},
    ], [
        text("tips_title", "Title", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -14), size=(310, 40)), font=28,
             color=[0.1, 0.1, 0.2, 1]),
        # Hidden until its picture has arrived: the dialog never shows an empty frame.
        node("tips_picture", "Picture", [rect(anchor=(0.5, 0.5), pos=(0, 12), size=(225, 400)),
                                         {"type": "RawImage", "raycastTarget": False, "enabled": False}]),
        button("tips_ok", "OK", rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, 16), size=(180, 56)), "OK", font=28,
               color=GOLD),
        button("tips_close", "Close", rect(anchor=(1, 1), pivot=(0.5, 0.5), pos=(-8, -8), size=(44, 44)), "X",
               font=24),
    ])
    return node("tips_dialog", "Promotion Dialog", [
        stretch(),
        {"type": "Image", "sprite": "", "color": [0, 0, 0, 0.6], "raycastTarget": True},
        {"type": "_TipsAD", "btn_OK": "#tips_ok", "btn_Close": "#tips_close", "image": "#tips_panel",
         "title": "#tips_title", "targetImage": "#tips_picture"},
    ], [panel], active=False)


def in_game_icon():
    """The feed's pulsing icon, top left; it hides itself until the feed's icons are in."""
    return node("promo_icon", "Promotion Icon", [
        rect(anchor=(0, 1), pivot=(0, 1), pos=(16, -16), size=(110, 110)),
        {"type": "RawImage", "raycastTarget": True},
        {"type": "Button"},
        {"type": "ShowInGameIcon"},
    ])


def _find(obj, oid):
    if obj.get("id") == oid:
        return obj
    for c in obj.get("children", []):
        found = _find(c, oid)
        if found:
            return found
    return None


def house_ad_overlay():
    """The desktop's house adverts: a full-screen panel over everything, and a banner strip."""
    panel = node("house_ad_panel", "House Advert", [
        stretch(), {"type": "Image", "sprite": "panel", "color": [0.05, 0.06, 0.1, 0.92], "raycastTarget": True}], [
        node("house_ad_picture", "Picture", [rect(anchor=(0.5, 0.52), size=(300, 420)),
                                              {"type": "RawImage", "raycastTarget": False}]),
        text("house_ad_title", "Title", "", rect(anchor=(0.5, 0.9), size=(600, 50)), font=30),
        text("house_ad_reward", "Reward", "", rect(anchor=(0.5, 0.12), size=(400, 40)), font=24),
        button("house_ad_close", "Close", rect(anchor=(1, 1), pivot=(1, 1), pos=(-16, -16), size=(64, 64)), "X",
               font=30),
    ])
    # The banner's own strip: full width along the bottom edge, taking the presses that land on
    # it (no control of the game sits under it).
    strip = node(BANNER_STRIP, "Banner Strip", [
        rect(anchor_min=(0, 0), anchor_max=(1, 0), pivot=(0.5, 0), size=(0, BANNER_H)),
        {"type": "Image", "sprite": "white", "color": [0.04, 0.05, 0.09, 1], "raycastTarget": True}], [
        node("house_ad_banner", "Banner", [
            rect(anchor=(0.5, 0.5), size=(BANNER_H * 6.4 * 0.9, BANNER_H * 0.9)),
            {"type": "RawImage", "raycastTarget": False}])])
    return node("house_ads", "House Adverts", [
        stretch(),
        {"type": "HouseAdOverlay", "panel": "#house_ad_panel", "picture": "#house_ad_picture",
         "title": "#house_ad_title", "rewardText": "#house_ad_reward", "closeButton": "#house_ad_close",
         "bannerStrip": "#" + BANNER_STRIP, "bannerPicture": "#house_ad_banner"}], [strip, panel])


def game_objects(canvas=None):
    """Root objects for the game scene. The dialog and the icon go into `canvas` (the object
    dict of canvas.py: the icon into its "menu_panel", the dialog last among its children)."""
    roots = [
        {"name": "ADManager", "id": "ad_manager", "components": [{"type": "GX_ADManager", "tipsad": "#tips_dialog"}]},
        {"name": "Analytics", "id": "analytics", "components": [{"type": "AnalyticsStarter"}]},
    ]
    if canvas is None:
        roots.append(node("services_canvas", "Services Canvas",
                          [{"type": "Canvas", "sortingOrder": 50}, {"type": "RectTransform"}],
                          [in_game_icon(), promotion_dialog(), house_ad_overlay()]))
        return roots
    menu = _find(canvas, "menu_safe") or _find(canvas, "menu_panel") or canvas
    menu.setdefault("children", []).append(in_game_icon())
    canvas.setdefault("children", []).append(promotion_dialog())
    canvas["children"].append(house_ad_overlay())
    return roots


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--feed", action="store_true", help="write the bundled feed into assets/feed/")
    parser.add_argument("--preview", metavar="FILE", help="write the stand-alone start-up scene to FILE")
    args = parser.parse_args()
    if not args.feed and not args.preview:
        parser.error("nothing to do: give --feed and/or --preview FILE (make_scenes.py writes the scenes)")
    if args.feed:
        write_feed()
    if args.preview:
        os.makedirs(os.path.dirname(os.path.abspath(args.preview)), exist_ok=True)
        with open(args.preview, "w") as f:
            json.dump(start_scene(), f, indent=1)
            f.write("\n")
        print("wrote", args.preview)


if __name__ == "__main__":
    main()
