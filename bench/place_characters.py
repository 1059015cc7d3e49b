#!/usr/bin/env python3
"""The overlays store file of the benchmarks: the first COUNT built-in characters of the
catalogue, walking along the bottom of a 1920×1080 display, 340 points apart.

    place_characters.py CATALOG DISPLAY_ID COUNT > overlays.json
"""
import json
import sys

catalog, display, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(catalog) as file:
    characters = [e for e in json.load(file)["entries"] if e.get("kind") == "character"][:count]
overlays = [{"id": f"bench-{i}", "source": {"assetId": "seed:" + e["slug"], "slug": e["slug"], "name": e["name"],
             "assetType": e["assetType"], "origin": "builtin", "character": e["character"],
             "width": e["width"], "height": e["height"]},
             "displayId": display, "x": 100 + 340 * i, "y": 876, "size": 180, "opacity": 1, "speed": 1,
             "mirror": False, "paused": False, "clickThrough": False, "locked": False, "alwaysOnTop": True,
             "petMode": True, "createdAt": "2026-01-01T00:00:00.000Z"} for i, e in enumerate(characters)]
print(json.dumps({"mode": "edit", "allPaused": False, "overlays": overlays}))
