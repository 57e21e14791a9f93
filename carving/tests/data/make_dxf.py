"""Writes DXF fixtures with ezdxf, an independent DXF writer, and their ezdxf extents.

Usage: make_dxf.py OUTDIR. Writes OUTDIR/*.dxf and OUTDIR/extents.json; extents are given
for the drawings whose outlines hold no bulges (the size reader measures vertices only).
"""
import json
import os
import sys

import ezdxf
from ezdxf import bbox


def outline(msp):
    msp.add_lwpolyline([(0, 0), (600, 0), (600, 400), (0, 400)], close=True)
    msp.add_circle((300, 200), 50)
    msp.add_arc((100, 100), 30, 200, 340)
    msp.add_line((50, 350), (550, 350))


def old_polyline(msp):
    msp.add_polyline2d([(0, 0), (80, 0), (80, 60)], close=True)
    msp.add_arc((1000, 0), 40, 350, 10)


def far_away(msp):
    msp.add_line((150000, 20), (150500, 20))
    msp.add_circle((150250, 300), 25)


def bulges(msp):
    msp.add_lwpolyline([(0, 0, 0, 0, 1), (10, 0, 0, 0, 1)], format="xyseb", close=True)
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 0.5), (10, 10, 0, 0, 0)],
                       format="xyseb")


def spline(msp):
    msp.add_spline(fit_points=[(0, 0, 0), (100, 50, 0), (200, 0, 0), (300, 80, 0)])


DRAWINGS = {
    # name: (version, builder, extents compared)
    "outline": ("R2013", outline, True),
    "old_polyline": ("R12", old_polyline, True),
    "far_away": ("R2000", far_away, True),
    "bulges": ("R2000", bulges, False),
    "spline": ("R2000", spline, False),
}


def main():
    out = sys.argv[1]
    extents = {}
    for name, (version, build, compared) in DRAWINGS.items():
        doc = ezdxf.new(version)
        msp = doc.modelspace()
        build(msp)
        doc.saveas(os.path.join(out, name + ".dxf"))
        if compared:
            box = bbox.extents(msp)
            extents[name] = [box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y]
    with open(os.path.join(out, "extents.json"), "w") as f:
        json.dump(extents, f)


if __name__ == "__main__":
    main()
