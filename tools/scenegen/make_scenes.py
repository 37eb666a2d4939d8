#!/usr/bin/env python3
"""Writes the scene files in assets/scenes/ from one description of the city.

The scenes are data, as a scene editor would save them; this script is that editor for the
city's repetitive parts (the street grid, the buildings, the wander nodes). Run it after
changing the layout:  python3 tools/scenegen/make_scenes.py
"""
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import canvas  # noqa: E402  (the game scene's screens)
import dressing  # noqa: E402  (surface detail and street props)
import services_scene  # noqa: E402  (adverts, promotion dialog, start-up scene)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "assets", "scenes")

class City:
    """The street grid: `blocks` x `blocks` buildings of `block` metres between streets of
    `street` metres, with a street all round, closed by a low wall at its edge."""

    def __init__(self, blocks=5, block=18.0, street=8.0, heights=(5, 6, 7, 8, 9, 10),
                 wall_height=1.2, wall_thickness=1.0, plaza=True, plaza_grid=3):
        self.blocks = blocks
        self.block = block
        self.street = street
        self.heights = heights
        self.wall_height = wall_height
        self.wall_thickness = wall_thickness
        # The middle block (with an odd number of blocks) is an open square: the player starts
        # there, among the pedestrians that its own wander nodes draw.
        self.plaza = plaza and blocks % 2 == 1
        self.plaza_grid = plaza_grid
        self.pitch = street + block
        self.half = (blocks * self.pitch + street) / 2.0   # half the walled area's extent

    def street_centres(self):
        return [-self.half + self.street / 2 + self.pitch * i for i in range(self.blocks + 1)]

    def block_centres(self):
        return [-self.half + self.street + self.block / 2 + self.pitch * j for j in range(self.blocks)]

    def plaza_centre(self):
        if not self.plaza:
            return None
        c = self.block_centres()[self.blocks // 2]
        return (c, c)

    def plaza_points(self):
        if not self.plaza:
            return []
        cx, cz = self.plaza_centre()
        step = self.block / (self.plaza_grid + 1)
        offsets = [step * (i - (self.plaza_grid - 1) / 2) for i in range(self.plaza_grid)]
        return [(cx + dx, cz + dz) for dx in offsets for dz in offsets]

    def player_start(self):
        """The middle of the square, or the street crossing nearest the middle."""
        if self.plaza:
            cx, cz = self.plaza_centre()
            return [cx, 0, cz]
        c = min(self.street_centres(), key=abs)
        return [c, 0, c]


def r3(v):
    return [round(x, 3) for x in v]


def walls(city, with_components):
    """Four walls just outside the outer street. They stop the player's character controller
    (layer 0, as the buildings) and the navigation mesh ends at their inner face."""
    h, t, half = city.wall_height, city.wall_thickness, city.half
    length = 2 * (half + t)
    spans = [("North", [0, 0, half + t / 2], [length, h, t]), ("South", [0, 0, -half - t / 2], [length, h, t]),
             ("East", [half + t / 2, 0, 0], [t, h, length]), ("West", [-half - t / 2, 0, 0], [t, h, length])]
    out = {"name": "Walls", "id": "walls", "children": []}
    for name, pos, size in spans:
        w = {"name": "Wall " + name, "tag": "Wall", "position": r3(pos), "components": []}
        if with_components:
            w["components"] += [
                {"type": "BoxCollider", "center": [0, h / 2, 0], "size": r3(size)},
                {"type": "MeshRenderer", "mesh": "box", "material": "$mat_wall",
                 "bounds": {"center": [0, h / 2, 0], "size": r3(size)}},
            ]
        out["children"].append(w)
    return out


def city_objects(rng, with_components, city=None):
    """Ground, buildings, walls and the wander-node registry."""
    city = city or City()
    half = city.half
    objs = []
    ground = {"name": "Ground", "id": "ground", "layer": LAYER_SEE_THROUGH, "position": [0, 0, 0], "components": []}
    if with_components:
        ground["components"] += [
            {"type": "NavMeshSurface", "size": [2 * half, 2 * half]},
            # The streets end under the walls; the outskirts (dressing) run on past them, so
            # the far view never ends in the void.
            {"type": "MeshRenderer", "mesh": "plane", "material": "$mat_ground",
             "bounds": {"size": [2 * (half + city.wall_thickness), 0.1, 2 * (half + city.wall_thickness)]}},
        ]
    objs.append(ground)

    buildings = {"name": "Buildings", "id": "buildings", "children": []}
    n = 0
    for bx in city.block_centres():
        for bz in city.block_centres():
            if (bx, bz) == city.plaza_centre():
                continue
            n += 1
            h = rng.choice(city.heights)
            size = city.block - 2.0
            b = {"name": "Building %d" % n, "tag": "buildings", "position": r3([bx, 0, bz]), "components": []}
            if with_components:
                b["components"] += [
                    {"type": "BoxCollider", "center": [0, h / 2, 0], "size": [size, h, size]},
                    {"type": "NavMeshObstacle", "center": [0, h / 2, 0], "size": [size, h, size]},
                    {"type": "MeshRenderer", "mesh": "box", "material": "$mat_building",
                     "bounds": {"center": [0, h / 2, 0], "size": [size, h, size]}},
                ]
            else:
                b["scale"] = [1, 1, 1]
            buildings["children"].append(b)
    objs.append(buildings)
    objs.append(walls(city, with_components))

    nodes = {"name": "WanderNodes", "id": "nodes",
             "components": [{"type": "GX_AllNodes", "collectOnAwake": True}], "children": []}
    k = 0
    streets = city.street_centres()
    points = []
    for x in streets:
        for z in streets:
            points.append((x, z))
    for x in streets:
        for z in city.block_centres():
            points.append((x, z))
            points.append((z, x))
    points += city.plaza_points()
    for (x, z) in points:
        k += 1
        node = {"name": "Node %d" % k, "position": r3([x, 0, z]), "rotation": [0, rng.choice([0, 90, 180, 270]), 0],
                "components": []}
        if with_components:
            node["components"].append({"type": "MeshRenderer", "mesh": "marker", "material": "$mat_node",
                                       "bounds": {"size": [0.6, 0.1, 0.6]}})
        nodes["children"].append(node)
    objs.append(nodes)
    return objs


GROUPS = [
    # name, colour
    ("You", [0.10, 0.45, 1.00, 1]),
    ("Blaze", [0.93, 0.16, 0.22, 1]),
    ("Nova", [0.45, 0.85, 0.12, 1]),
    ("Rex", [1.00, 0.80, 0.08, 1]),
    ("Luna", [0.58, 0.28, 0.92, 1]),
    ("Zed", [1.00, 0.50, 0.05, 1]),
    ("Maya", [0.05, 0.80, 0.85, 1]),
    ("Kai", [1.00, 0.40, 0.72, 1]),
    ("Ozzy", [0.10, 0.55, 0.30, 1]),
    ("Pip", [0.86, 0.14, 0.86, 1]),
]

# The see-through ray looks through layer 8: the ground, and the player's leader, whose solid
# body would otherwise stop the ray on every clear view and keep the last building faded.
LAYER_SEE_THROUGH = 8
LAYER_NEUTRAL = 9
LAYER_GROUP0 = 10          # groups use layers 10..19
LAYER_LEADERS = 20
LAYER_SCAN = 21
LAYER_PLAYER = LAYER_SEE_THROUGH
LAYER_UI = 5


def materials(city=None):
    mats = [{"id": "mat_ground", "type": "Material", "name": "Ground", "color": [0.78, 0.80, 0.83, 1]},
            {"id": "mat_building", "type": "Material", "name": "Building", "shader": "Transparent",
             "color": [1, 1, 1, 1]},
            {"id": "mat_wall", "type": "Material", "name": "Wall", "color": [0.55, 0.57, 0.62, 1]},
            {"id": "mat_node", "type": "Material", "name": "Node", "color": [0.6, 0.6, 0.65, 1]},
            {"id": "mat_neutral", "type": "Material", "name": "Neutral", "color": [0.62, 0.64, 0.68, 1]},
            {"id": "mat_fill", "type": "Material", "name": "Fill", "color": [0.20, 0.20, 0.25, 1]},
            {"id": "mat_crown", "type": "Material", "name": "Crown", "color": [1.0, 0.84, 0.0, 1]}]
    for i, (name, col) in enumerate(GROUPS):
        mats.append({"id": "mat_group%d" % i, "type": "Material", "name": name, "color": col})
    return dressing.dress_materials(mats, city or City())


def character_parts(prefix, anim_id):
    """Renderer, animator and animation driver shared by every character."""
    renderer = {"type": "SkinnedMeshRenderer", "material": "$mat_neutral"}
    if prefix in ("l", "p"):
        renderer["character"] = "leader"   # drawn larger, with a rim in the group's colour
    return [
        renderer,
        {"type": "Animator"},
        {"type": "GX_AnimationController", "thisAnimator": "#" + anim_id},
    ]


def crown(prefix):
    return {"name": "Crown", "id": prefix + "_crown", "position": [0, 2.3, 0],
            "components": [{"type": "MeshRenderer", "mesh": "crown", "material": "$mat_crown",
                            "bounds": {"size": [0.8, 0.5, 0.8]}}]}


def follower_template():
    return {
        "name": "Follower", "id": "tpl_follower", "tag": "Followers", "layer": LAYER_NEUTRAL,
        "components": [
            {"type": "Rigidbody", "isKinematic": True},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.45, "center": [0, 0.9, 0]},
            {"type": "NavMeshAgent", "speed": 4, "acceleration": 4, "angularSpeed": 360, "radius": 0.35},
        ] + character_parts("f", "tpl_follower") + [
            # The join burst is played from copies shared by the whole crowd (a follower
            # carries none of its own), placed one metre above the follower.
            {"type": "GX_ParticleController", "burst": "#tpl_follower_burst"},
            {"type": "GX_Follower", "thisAnimator": "#tpl_follower", "particle": "#tpl_follower",
             "walkingSpeed": 4, "walkingAccel": 4},
            {"type": "GX_FollowAgentAuthoring"},
            {"type": "GX_OnScreenObjsCount"},
        ],
    }


def follower_burst_template():
    return {
        "name": "Burst", "id": "tpl_follower_burst", "position": [0, 1, 0],
        "components": [{"type": "ParticleSystem", "playOnAwake": False, "looping": False, "duration": 0.4, "burstCount": 14, "startSpeed": 4, "startLifetime": 0.6,
                        "startSize": 0.35}],
        "children": [
            {"name": "Ember", "id": "tpl_follower_ember",
             "components": [{"type": "ParticleSystem", "playOnAwake": False, "looping": False, "duration": 0.4, "burstCount": 8, "startSpeed": 6,
                             "startLifetime": 0.4, "startSize": 0.15}]},
            {"name": "Smoke", "id": "tpl_follower_smoke",
             "components": [{"type": "ParticleSystem", "playOnAwake": False, "looping": False, "duration": 0.4, "burstCount": 6, "startSpeed": 1.5,
                             "startLifetime": 0.9, "startSize": 0.6}]},
        ],
    }


def leader_template():
    return {
        "name": "Leader", "id": "tpl_leader", "tag": "Leader", "layer": LAYER_LEADERS,
        "components": [
            {"type": "Rigidbody", "isKinematic": True},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.6, "center": [0, 0.9, 0]},
            {"type": "NavMeshAgent", "speed": 6, "acceleration": 8, "angularSpeed": 540, "radius": 0.4, "avoidancePriority": 30},
        ] + character_parts("l", "tpl_leader") + [
            {"type": "GX_Leader", "followingSpeed": 6, "followingAccel": 8, "scanTrigger": "#tpl_leader_scan",
             "gxAnimationController": "#tpl_leader"},
            {"type": "GX_OnScreenLeader", "leaderScript": "#tpl_leader"},
        ],
        "children": [
            {"name": "Scan", "id": "tpl_leader_scan", "layer": LAYER_SCAN, "scale": [1, 1, 1],
             "components": [
                 {"type": "Rigidbody", "isKinematic": True},
                 {"type": "SphereCollider", "isTrigger": True, "radius": 1.0},
                 {"type": "GX_TriggerSearch", "scanArea": 5},
             ]},
            crown("tpl_leader"),
        ],
    }


def player(city):
    return {
        "name": "Player", "id": "player", "tag": "Player", "layer": LAYER_PLAYER, "position": r3(city.player_start()),
        "components": [
            {"type": "Rigidbody", "isKinematic": True},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.6, "center": [0, 0.9, 0]},
            {"type": "CharacterController", "radius": 0.4, "height": 1.8},
        ] + character_parts("p", "player") + [
            {"type": "GX_PlayerMovement", "speed": 6},
            {"type": "GX_PlayerController", "thisAnim": "#player", "movementScript": "#player"},
        ] + canvas.player_components(),
        "children": [crown("player")],
    }


def manager(pedestrians, cap):
    data = []
    for i, (name, col) in enumerate(GROUPS):
        # Every group starts empty: a leader alone can be eliminated from the first contact.
        rec = {"LeaderName": name, "leaderMaterial": "$mat_group%d" % i, "groupId": i, "GroupCount": 0,
               "PhysicsLayerID": LAYER_GROUP0 + i, "groupColor": col}
        if i == 0:
            rec["groupLeader"] = "#player"
        data.append(rec)
    ignore = [[LAYER_NEUTRAL, LAYER_NEUTRAL], [LAYER_SCAN, LAYER_SCAN], [LAYER_SCAN, LAYER_LEADERS],
              [LAYER_SCAN, LAYER_PLAYER], [LAYER_LEADERS, LAYER_LEADERS]]
    ignore += [[LAYER_GROUP0 + i, LAYER_GROUP0 + i] for i in range(len(GROUPS))]
    # Buildings (layer 0) only stop the player's character controller.
    ignore += [[0, l] for l in range(LAYER_NEUTRAL, LAYER_SCAN + 1)]
    return [
        {"name": "GameManager", "id": "manager", "components": [
            {"type": "GX_GameManager", "FollowerTemplate": "#tpl_follower", "LeaderTemplate": "#tpl_leader",
             "data": data, "globalFollowersLimit": cap, "startingPeopleCount": pedestrians, "leaderCount": len(GROUPS),
             "followerMaterial": "$mat_neutral", "camScript": "#camera", "fillMaterial": "$mat_fill"},
            {"type": "PhysicsSettings", "ignoreLayerCollisions": ignore},
        ]},
        {"name": "Timer", "id": "timer", "components": [
            {"type": "GX_GameTimer", "timeText": "#timer", "targetTime": 60},
            {"type": "Text", "text": "01:00", "enabled": False},
        ]},
    ]


def screens():
    """The canvas with its panels (the leader labels are in its in-game panel)."""
    objs = canvas.canvas_objects([(name, col) for name, col in GROUPS],
                                 extra_blockers=["#" + services_scene.BANNER_STRIP])
    root = objs[0]
    objs += services_scene.game_objects(root)
    return objs


# The camera's nearest distance: it sits this high (and 1.5 times as far back), above the
# tallest building, so it is never inside one.
CAMERA_NEAR = 11
CAMERA_FAR = 28


def camera(city):
    assert max(city.heights) < CAMERA_NEAR, "the camera would sit inside the tallest buildings"
    x, _, z = city.player_start()
    return {"name": "Main Camera", "id": "camera", "tag": "MainCamera",
            "position": r3([x, CAMERA_NEAR, z - 1.5 * CAMERA_NEAR]),
            "rotation": [33.69, 0, 0],
            "components": [
                {"type": "Camera", "fieldOfView": 60, "near": 0.3, "far": 1000},
                {"type": "GX_CamFollower", "remapDistance": [CAMERA_NEAR, CAMERA_FAR]},
            ] + canvas.camera_components()}


def game_scene(name="Game", city=None, pedestrians=100, cap=500, seed=7):
    """A playable match scene: the city, the player, the camera, the match manager with
    `pedestrians` placed at the start and the spawner's cap, and the screens."""
    city = city or City()
    rng = random.Random(seed)
    return {
        "name": name,
        "assets": materials(city),
        "templates": [follower_template(), follower_burst_template(), leader_template()],
        "objects": city_objects(rng, with_components=True, city=city) + [player(city), camera(city)] +
        manager(pedestrians, cap) + screens() + dressing.street_props(random.Random(seed + 4), city) +
        dressing.outskirts(city),
    }


def write(name, scene):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


def main():
    write("City", {"name": "City", "objects": city_objects(random.Random(7), with_components=False)})
    write("Game", game_scene())
    write("Start", services_scene.start_scene())
    import metropolis  # noqa: E402  (the large city, built from the functions above)
    write("Metropolis", metropolis.metropolis_scene())


if __name__ == "__main__":
    main()
