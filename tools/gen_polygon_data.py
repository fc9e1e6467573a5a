#!/usr/bin/env python3
"""Write the small polygon data that the polygon-run index tests read.

Usage: gen_polygon_data.py [OUT_DIR]

Writes to OUT_DIR (default tests/mapengine/data of the project):
- polygons.sdf: 300 generated outlines (wobbly rings of 6 to 90 points
  scattered over the world) and a few on purpose: a box on the equator and
  the prime meridian, a polygon of one point, one of two, an empty one, and
  one through (0, 0) and the date line;
- polygons.sdx: the word offset of each polygon;
- polygons.lst: the polygon-run index these polygons give on the quadtree
  of the world split once and then at SPLITS, worked out here on its own so
  that the test compares two independent builds.

Layouts (little-endian 32-bit words): .sdf: polygon count, 0, bounding box
west, north, east, south in millionths of a degree, then per polygon its
point count, four words (its number and three zeros), and (longitude,
latitude) pairs. .lst: the value 10, then for each leaf with runs, in the
tree's pre-order, (uint32 offset of the run's first point, uint16 count)
pairs ended by (0, 0).
"""
import math
import os
import struct
import sys

from lcg import Lcg

GENERATED = 300
# Cells split after the first split of the world; the test splits the same.
SPLITS = [(10.0, 10.0), (100.0, 80.0), (-60.0, -30.0), (100.0, 60.0)]
MAX_RUN = 0xFFFF
WORLD = (-180.0, 90.0, 180.0, -90.0)  # west, north, east, south


def micro(value, limit):
    return max(-limit, min(limit, int(round(value * 1e6))))


def generated_polygons():
    rnd = Lcg(36)
    polygons = []
    for _ in range(GENERATED):
        cx = rnd.between(-170.0, 170.0)
        cy = rnd.between(-80.0, 80.0)
        radius = rnd.between(0.5, 25.0)
        n = 6 + int(rnd.next() * 85)
        points = []
        for i in range(n):
            angle = 2.0 * math.pi * i / n
            r = radius * rnd.between(0.6, 1.0)
            lon = cx + r * math.cos(angle)
            lat = cy + 0.8 * r * math.sin(angle)
            points.append((micro(lon, 180000000), micro(lat, 90000000)))
        polygons.append(points)
    return polygons


def special_polygons():
    m = 1000000
    return [
        [(-10 * m, 0), (10 * m, 0), (10 * m, -10 * m), (-10 * m, -10 * m), (-10 * m, 0)],
        [(45 * m, 45 * m)],
        [(-120 * m, -45 * m), (120 * m, 45 * m)],
        [],
        [(0, 0), (180 * m, 10 * m), (179 * m, -5 * m), (-180 * m, -5 * m), (0, 0)],
    ]


def write_sdf(polygons):
    words = []
    offsets = []
    lons = [p[0] for poly in polygons for p in poly]
    lats = [p[1] for poly in polygons for p in poly]
    header = [len(polygons), 0, min(lons), max(lats), max(lons), min(lats)]
    offset = len(header)
    for number, poly in enumerate(polygons):
        offsets.append(offset)
        words += [len(poly), number, 0, 0, 0]
        for lon, lat in poly:
            words += [lon, lat]
        offset += 5 + 2 * len(poly)
    data = struct.pack("<%di" % len(header), *header) + struct.pack("<%di" % len(words), *words)
    return data, offsets


# The quadtree: a cell is None (a leaf) or a list of four cells.
def quadrant(box, x, y):
    west, north, east, south = box
    mx = (west + east) / 2.0
    my = (north + south) / 2.0
    if x >= mx:
        return 0 if y >= my else 1
    return 3 if y >= my else 2


def shrink(box, q):
    west, north, east, south = box
    mx = (west + east) / 2.0
    my = (north + south) / 2.0
    if q == 0:
        return (mx, north, east, my)
    if q == 1:
        return (mx, my, east, south)
    if q == 2:
        return (west, my, mx, south)
    return (west, north, mx, my)


class Cell:
    def __init__(self):
        self.kids = None

    def split(self):
        self.kids = [Cell() for _ in range(4)]


def find_leaf(root, x, y):
    box = WORLD
    cell = root
    while cell.kids:
        q = quadrant(box, x, y)
        box = shrink(box, q)
        cell = cell.kids[q]
    return cell, box


def pre_order(root):
    order = []

    def walk(cell):
        order.append(cell)
        for kid in cell.kids or []:
            walk(kid)

    walk(root)
    return order


def inside(box, x, y):
    west, north, east, south = box
    return west <= x < east and south < y <= north


def run_lists(root, polygons, offsets):
    runs = {}
    for poly, offset in zip(polygons, offsets):
        if not poly:
            continue
        points = [(lon * 1e-6, lat * 1e-6) for lon, lat in poly]
        first = offset + 5
        leaf, box = find_leaf(root, *points[0])
        current = [first, 0]
        runs.setdefault(id(leaf), []).append(current)
        k = 2
        for j in range(1, len(points)):
            if not inside(box, *points[j]):
                current[1] = k
                leaf, box = find_leaf(root, *points[j])
                current = [first + 2 * (j - 1), 0]
                runs.setdefault(id(leaf), []).append(current)
                k = 2
            k += 1
            if k == MAX_RUN and j < len(points) - 1:
                current[1] = k
                current = [first + 2 * j, 0]
                runs.setdefault(id(leaf), []).append(current)
                k = 2
        current[1] = k
    return runs


def write_lst(root, runs):
    out = struct.pack("<i", 10)
    for cell in pre_order(root):
        for offset, count in runs.get(id(cell), []):
            out += struct.pack("<IH", offset, count)
        if id(cell) in runs:
            out += struct.pack("<IH", 0, 0)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "mapengine", "data")
    polygons = generated_polygons() + special_polygons()
    sdf, offsets = write_sdf(polygons)
    root = Cell()
    root.split()
    for x, y in SPLITS:
        find_leaf(root, x, y)[0].split()
    lst = write_lst(root, run_lists(root, polygons, offsets))
    with open(os.path.join(out_dir, "polygons.sdf"), "wb") as f:
        f.write(sdf)
    with open(os.path.join(out_dir, "polygons.sdx"), "wb") as f:
        f.write(struct.pack("<%dI" % len(offsets), *offsets))
    with open(os.path.join(out_dir, "polygons.lst"), "wb") as f:
        f.write(lst)
    print("%d polygons, %d bytes of data, %d bytes of runs" % (len(polygons), len(sdf), len(lst)))


if __name__ == "__main__":
    main()
