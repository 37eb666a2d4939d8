"""The Metropolis scene: the game scene's components on a city almost three times as wide, with 10,000
pedestrians placed at the start and a spawner cap to match. Written by make_scenes.py with the
other scenes; start it with  throng --scene Metropolis."""
import make_scenes

PEDESTRIANS = 10000
BLOCKS = 15  # per side: 15 x 26 m + 8 m = 398 m between the walls, 8 times the game's area


def metropolis_scene():
    city = make_scenes.City(blocks=BLOCKS)
    return make_scenes.game_scene("Metropolis", city=city, pedestrians=PEDESTRIANS, cap=PEDESTRIANS, seed=11)
