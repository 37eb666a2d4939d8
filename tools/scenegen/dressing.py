"""Dressing of the game's city: how the renderer details its surfaces, and street props.

Materials say how the lit shader draws them with a "_Surface" colour property
[kind, a, b, c]: 1 facade (a: palette offset), 2 street grid (a: pitch, b: a street's centre
line, taken modulo the pitch, c: asphalt half width over the pitch), 3 paving, 4 stone wall. The props (trees, street lamps, benches)
are renderers only: no colliders, no navigation obstacles, so they change nothing a character
or a ray can meet.
"""

SIDEWALK = 2.2      # paved width the renderer draws round every building
FACADE, STREET, PAVING, WALL, LAWN = 1, 2, 3, 4, 6


def dress_materials(mats, city):
    """Adds the surface properties to the city's materials and the props' own materials."""
    pitch = city.pitch
    asphalt_half = city.street / 2.0 - (SIDEWALK - (city.block - building_size(city)) / 2.0)
    surfaces = {
        "mat_ground": [STREET, pitch, city.street_centres()[0] % pitch, asphalt_half / pitch],
        "mat_building": [FACADE, 0, 0, 0],
        "mat_wall": [WALL, 0, 0, 0],
    }
    for m in mats:
        if m["id"] in surfaces:
            m.setdefault("colors", {})["_Surface"] = surfaces[m["id"]]
        if m["id"] == "mat_ground":
            m["color"] = [0.3, 0.31, 0.33, 1]
        if m["id"] == "mat_wall":
            m["color"] = [0.7, 0.62, 0.52, 1]     # sandstone
        if m["id"] == "mat_node":
            # Wander nodes read as iron covers in the street.
            m["color"] = [0.24, 0.25, 0.27, 1]
    mats += [
        {"id": "mat_outskirts", "type": "Material", "name": "Outskirts", "color": [0.4, 0.5, 0.3, 1],
         "colors": {"_Surface": [LAWN, 0, 0, 0]}},
        {"id": "mat_foliage", "type": "Material", "name": "Foliage", "color": [0.34, 0.56, 0.26, 1]},
        {"id": "mat_foliage2", "type": "Material", "name": "Foliage Autumn", "color": [0.62, 0.6, 0.22, 1]},
        {"id": "mat_lamp", "type": "Material", "name": "Lamp", "color": [1, 1, 1, 1]},
        {"id": "mat_wood", "type": "Material", "name": "Bench Wood", "color": [0.6, 0.4, 0.24, 1]},
    ]
    return mats


def _prop(name, mesh, material, pos, yaw):
    return {"name": name, "position": [round(pos[0], 3), 0, round(pos[1], 3)], "rotation": [0, yaw, 0],
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}


def building_size(city):
    return city.block - 2.0


def street_props(rng, city):
    """Two trees along one side of each block, a lamp at a corner, a bench on another side.

    Everything stands on the paving between the building and the kerb."""
    block_centres = city.block_centres()
    inset = building_size(city) / 2.0 + SIDEWALK * 0.55     # from the block's centre to the props' line
    children = []
    n = 0
    for i, bx in enumerate(block_centres):
        for j, bz in enumerate(block_centres):
            n += 1
            # Sides as (outward x, outward z, yaw facing the street).
            sides = [(1, 0, 90), (-1, 0, 270), (0, 1, 0), (0, -1, 180)]
            first = (i + j) % 2
            tree_sides = [sides[first] if rng.random() < 0.5 else sides[2 + first]]
            leaf = "$mat_foliage2" if rng.random() < 0.25 else "$mat_foliage"
            for (sx, sz, yaw) in tree_sides:
                for along in (-5.0, 5.0):
                    px = bx + sx * inset + (along if sx == 0 else 0)
                    pz = bz + sz * inset + (along if sz == 0 else 0)
                    children.append(_prop("Tree %d" % n, "tree", leaf, (px, pz), rng.choice([0, 60, 120, 200])))
            for (cx, cz) in ((1, 1),) if first else ((-1, 1),):
                yaw = 90 if cx > 0 else 270
                children.append(_prop("Lamp %d" % n, "lamp", "$mat_lamp",
                                      (bx + cx * (inset + 0.2), bz + cz * (inset - 1.0)), yaw))
            sx, sz, yaw = sides[1 - first]
            children.append(_prop("Bench %d" % n, "bench", "$mat_wood",
                                  (bx + sx * (inset - 0.3), bz + sz * (inset - 0.3)), yaw))
    return [{"name": "Street Props", "id": "props", "children": children}]


def outskirts(city):
    """Lawn beyond the walls, a little below the streets, out to the fog."""
    size = 2 * city.half + 400
    return [{"name": "Outskirts", "id": "outskirts", "position": [0, -0.03, 0],
             "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "$mat_outskirts",
                             "bounds": {"size": [size, 0.1, size]}}]}]
