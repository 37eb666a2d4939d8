#!/usr/bin/env python3
"""Writes the scene files in assets/scenes/ from one description of the city.

The scenes are data, as a scene editor would save them; this script is that editor for the
city's repetitive parts (the street grid, the buildings, the wander nodes). Run it after
changing the layout:  python3 tools/scenegen/make_scenes.py
"""
import json
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "assets", "scenes")

STREET = 8.0      # street width
BLOCK = 20.0      # block size between streets
BLOCKS = 9        # blocks per side
PITCH = STREET + BLOCK
HALF = (BLOCKS * PITCH + STREET) / 2.0   # half the city's extent, 130 m


def street_centres():
    return [-HALF + STREET / 2 + PITCH * i for i in range(BLOCKS + 1)]


def block_centres():
    return [-HALF + STREET + BLOCK / 2 + PITCH * j for j in range(BLOCKS)]


def r3(v):
    return [round(x, 3) for x in v]


def city_objects(rng, with_components):
    """Ground, buildings and the wander-node registry."""
    objs = []
    ground = {"name": "Ground", "id": "ground", "layer": 8, "position": [0, 0, 0], "components": []}
    if with_components:
        ground["components"] += [
            {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [2 * HALF + 20, 1, 2 * HALF + 20]},
            {"type": "NavMeshSurface", "size": [2 * HALF + 4, 2 * HALF + 4]},
            {"type": "MeshRenderer", "mesh": "ground", "material": "$mat_ground",
             "boundsSize": [2 * HALF + 20, 0.1, 2 * HALF + 20]},
        ]
    objs.append(ground)

    buildings = {"name": "Buildings", "id": "buildings", "children": []}
    n = 0
    for bx in block_centres():
        for bz in block_centres():
            n += 1
            h = rng.choice([8, 10, 12, 14, 16, 18, 22, 26])
            size = BLOCK - 2.0
            b = {"name": "Building %d" % n, "tag": "buildings", "position": r3([bx, 0, bz]), "components": []}
            if with_components:
                b["components"] += [
                    {"type": "BoxCollider", "center": [0, h / 2, 0], "size": [size, h, size]},
                    {"type": "NavMeshObstacle", "center": [0, h / 2, 0], "size": [size, h, size]},
                    {"type": "MeshRenderer", "mesh": "box", "material": "$mat_building",
                     "boundsCenter": [0, h / 2, 0], "boundsSize": [size, h, size]},
                ]
            else:
                b["scale"] = [1, 1, 1]
            buildings["children"].append(b)
    objs.append(buildings)

    nodes = {"name": "WanderNodes", "id": "nodes",
             "components": [{"type": "GX_AllNodes", "collectOnAwake": True}], "children": []}
    k = 0
    streets = street_centres()
    points = []
    for x in streets:
        for z in streets:
            points.append((x, z))
    for x in streets:
        for z in block_centres():
            points.append((x, z))
            points.append((z, x))
    for (x, z) in points:
        k += 1
        node = {"name": "Node %d" % k, "position": r3([x, 0, z]), "rotation": [0, rng.choice([0, 90, 180, 270]), 0],
                "components": []}
        if with_components:
            node["components"].append({"type": "MeshRenderer", "mesh": "marker", "material": "$mat_node",
                                       "boundsSize": [0.6, 0.1, 0.6]})
        nodes["children"].append(node)
    objs.append(nodes)
    return objs


def write(name, scene):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


def main():
    write("City", {"name": "City", "objects": city_objects(random.Random(7), with_components=False)})


if __name__ == "__main__":
    main()
