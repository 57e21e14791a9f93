#!/usr/bin/python3
"""Peer of bench_packinglist: openpyxl fills the packing-list template with the same cells.

    packinglist_openpyxl.py TEMPLATE OUTPUT PACKS PARTS_PER_PACK
Prints the seconds spent and the peak resident set (kB) of this process.
"""
import resource
import sys
import time

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side


def main():
    template, output, packs, per_pack = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    start = time.perf_counter()
    wb = openpyxl.load_workbook(template)
    source = wb["sheet1"]
    thin = Side(style="thin")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    header = dict(font=Font(bold=True, size=10), border=box,
                  alignment=Alignment(horizontal="center", vertical="center"))
    data = dict(font=Font(bold=False, size=10), border=box, alignment=Alignment(vertical="center"))
    total = dict(font=Font(bold=True, size=12), border=box, alignment=Alignment(vertical="center"))

    def put(ws, ref, value, style=None):
        c = ws[ref]
        c.value = value
        if style:
            for k, v in style.items():
                setattr(c, k, v)

    for p in range(packs):
        ws = wb.copy_worksheet(source)
        ws.title = "包条码-P%06d" % p
        put(ws, "B2", "订单%d" % p)
        put(ws, "G2", "D%d" % p)
        put(ws, "B3", "客户")
        put(ws, "G3", "13800000000")
        put(ws, "B4", "地址")
        put(ws, "B5", "P%06d" % p)
        ws["G5"] = p + 1
        ws["I5"] = packs
        for col, w in (("B", 10.5), ("C", 10.5), ("D", 20), ("E", 20), ("G", 22), ("H", 16)):
            ws.column_dimensions[col].width = w
        for i in range(per_pack):
            r = 7 + i
            ws.row_dimensions[r].height = 20
            put(ws, "A%d" % r, str(i + 1), data)
            put(ws, "B%d" % r, "1", header)
            put(ws, "C%d" % r, "柜%d" % p, header)
            put(ws, "D%d" % r, "板件%d" % i, data)
            put(ws, "E%d" % r, "ID-%d-%d" % (p, i), data)
            put(ws, "F%d" % r, "1", data)
            put(ws, "G%d" % r, "颗粒板白", data)
            put(ws, "H%d" % r, "600*400*18", data)
            put(ws, "I%d" % r, "", data)
        t = 7 + per_pack
        put(ws, "A%d" % t, "合计", header)
        ws.merge_cells("A%d:E%d" % (t, t))
        put(ws, "F%d" % t, str(per_pack), total)
        for col in "GHI":
            put(ws, "%s%d" % (col, t), "", total)
        ws.merge_cells("B7:B%d" % (6 + per_pack))
        ws.merge_cells("C7:C%d" % (6 + per_pack))
    del wb["sheet1"]
    wb.save(output)
    seconds = time.perf_counter() - start
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


if __name__ == "__main__":
    main()
