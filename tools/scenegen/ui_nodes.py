"""Scene-data helpers for user-interface objects, shared by canvas.py and services_scene.py."""

LAYER_UI = 5


def rect(anchor=None, pivot=None, pos=(0, 0), size=(100, 100), anchor_min=None, anchor_max=None):
    """A RectTransform: one anchor point (or a stretched anchor box) and a pixel size."""
    r = {"type": "RectTransform", "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if anchor is not None:
        r["anchorMin"] = list(anchor)
        r["anchorMax"] = list(anchor)
    else:
        r["anchorMin"] = list(anchor_min)
        r["anchorMax"] = list(anchor_max)
    r["pivot"] = list(pivot if pivot is not None else (0.5, 0.5))
    return r


def stretch():
    """Fills the parent's rectangle."""
    return rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))


def node(oid, name, components, children=None, active=True):
    """A user-interface object on the UI layer."""
    o = {"name": name, "id": oid, "layer": LAYER_UI, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o
