#!/usr/bin/env python3
"""The overlays store file of the benchmarks: the first COUNT built-in characters of the
catalogue along the bottom of a 1920×1080 display, 340 points apart.

    place_characters.py CATALOG DISPLAY_ID COUNT [SCENE [REST [WALK]]] > overlays.json

SCENE "resting" places them resting: REST "still" (the default) turns pet mode off (the user's
"stay where I put you"), "paused" pauses them. WALK "always" makes their walk endless and their
first state, with no moment of their own that stops it, so that all of them walk all the time.
STILL (default 0) keeps that many of the last ones where they are put (pet mode off) while the
others live or walk: content that stands still beside content that moves.
"""
import json
import sys

catalog, display, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
scene = sys.argv[4] if len(sys.argv) > 4 else "walking"
rest = sys.argv[5] if len(sys.argv) > 5 else "still"
walk = sys.argv[6] if len(sys.argv) > 6 else ""
still = int(sys.argv[7]) if len(sys.argv) > 7 and sys.argv[7] else 0
with open(catalog) as file:
    characters = [e for e in json.load(file)["entries"] if e.get("kind") == "character"][:count]
if walk == "always":
    for e in characters:
        states = e["character"]["states"]
        if "walk" in states:
            states["walk"] = {k: v for k, v in states["walk"].items() if k not in ("loop", "durationMs", "next")}
            e["character"]["defaultState"] = "walk"
            # Nothing of their own (a nap when the user is away, a random sit, a wave when two
            # meet, a landing) stops them, and every reaction ends in walking again.
            e["character"]["triggers"] = [t for t in e["character"].get("triggers", [])
                                          if t.get("on") in ("click", "double_click", "drag_start", "drag_end", "feed", "pet")]
            for state in states.values():
                if state.get("next") == "idle":
                    state["next"] = "walk"
resting = scene == "resting"
# A character whose asset id begins "seed:" gets its definition from the catalogue at start-up;
# an endless walk must keep its own.
prefix = "bench:" if walk == "always" else "seed:"
overlays = [{"id": f"bench-{i}", "source": {"assetId": prefix + e["slug"], "slug": e["slug"], "name": e["name"],
             "assetType": e["assetType"], "origin": "builtin", "character": e["character"],
             "width": e["width"], "height": e["height"]},
             "displayId": display, "x": 100 + 340 * i, "y": 876, "size": 180, "opacity": 1, "speed": 1,
             "mirror": False, "paused": resting and rest == "paused", "clickThrough": False, "locked": False,
             "alwaysOnTop": True, "petMode": not (resting and rest == "still") and i < len(characters) - still,
             "createdAt": "2026-01-01T00:00:00.000Z"} for i, e in enumerate(characters)]
print(json.dumps({"mode": "edit", "allPaused": False, "overlays": overlays}))
