#!/usr/bin/python3
"""Cutting-list workbooks for the import tests (Debian's python3 with openpyxl).

    cuttinglists.py gaps PATH      a sheet with an empty cell, dates, a time-only cell and an empty row
    cuttinglists.py big PATH ROWS  a header row and ROWS part rows in the shipped column order
    cuttinglists.py csv PATH       the records of a UTF-8 file as Python's csv module reads them (JSON)
"""
import csv
import datetime
import json
import sys

import openpyxl


def gaps(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["长度", "宽度", "厚度", "数量", "颜色", "板件ID", "部件名称", "所属柜", "订单编号", "规格(五金)", "类型"])
    ws.append([600, 400.5, 18, 2, "白", "P1", "左侧板", "柜A", "D1", None, "板件"])
    ws.append([100, None, 3, 4, None, "H1", "铰链", "柜A", "D1", "35mm", "五金"])
    # Row 4 stays empty; row 5 holds dates.
    ws.cell(row=5, column=1, value=datetime.datetime(2024, 3, 5, 8, 9))
    ws.cell(row=5, column=1).number_format = "yyyy-mm-dd hh:mm"
    ws.cell(row=5, column=2, value=datetime.time(10, 30))
    ws.cell(row=5, column=2).number_format = "hh:mm"
    ws.cell(row=5, column=3, value=datetime.date(2023, 12, 31))
    ws.cell(row=5, column=3).number_format = "yyyy/m/d"
    ws.cell(row=5, column=8, value="柜B")
    wb.save(path)


def big(path, rows):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet()
    ws.append(["长度", "宽度", "厚度", "数量", "颜色", "板件ID", "部件名称", "所属柜", "订单编号", "规格(五金)", "类型"])
    for i in range(int(rows)):
        ws.append([600 + i % 7, 400, 18, 1, "白", "P%d" % i, "板件%d" % (i % 50), "柜%d" % (i % 40), "D1", None, "板件"])
    wb.save(path)


def csv_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        print(json.dumps(list(csv.reader(f)), ensure_ascii=False))


if __name__ == "__main__":
    {"gaps": gaps, "big": big, "csv": csv_rows}[sys.argv[1]](*sys.argv[2:])
