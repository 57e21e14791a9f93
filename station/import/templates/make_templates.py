#!/usr/bin/python3
"""Makes the station's four Excel list templates (run with Debian's python3 and openpyxl).

    /usr/bin/python3 make_templates.py OUTPUT_FOLDER

The output is committed under station/app/resources/MainWidget/Resources/; the station
copies it to Config/ExcelFormTemplate/ at start-up.
"""
import datetime
import os
import sys

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
CENTRE = Alignment(horizontal="center", vertical="center", wrap_text=True)
LEFT = Alignment(horizontal="left", vertical="center", wrap_text=True)
FIXED_TIME = datetime.datetime(2024, 1, 1)


def book(title):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = title
    # Fixed properties, so that running the script again gives the same files.
    wb.properties.creator = "Velmor"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    return wb, ws


def boxed(ws, ref, value=None, bold=False, size=10, align=CENTRE):
    c = ws[ref]
    if value is not None:
        c.value = value
    c.font = Font(bold=bold, size=size)
    c.alignment = align
    c.border = BOX
    return c


def box_range(ws, ref, bold=False, size=10, align=CENTRE):
    for row in ws[ref]:
        for c in row:
            c.font = Font(bold=bold, size=size)
            c.alignment = align
            c.border = BOX


def a4(ws, scale):
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    ws.page_setup.scale = scale


def widths(ws, table):
    for col, w in table.items():
        ws.column_dimensions[col].width = w


def label_pairs(ws, pairs, value_bold=False):
    """pairs: (label cell, label, value range, sample)."""
    for label_ref, label, value_range, sample in pairs:
        boxed(ws, label_ref, label, bold=True)
        box_range(ws, value_range, bold=value_bold, align=LEFT)
        first = value_range.split(":")[0]
        ws[first].value = sample
        if ":" in value_range:
            ws.merge_cells(value_range)


def delivery_list(path):
    wb, ws = book("Sheet1")
    box_range(ws, "A1:G2", bold=True, size=18)
    ws["A1"] = "发货清单"
    ws.merge_cells("A1:G2")
    label_pairs(ws, [
        ("A3", "订单名称：", "B3:D3", "订单名称"),
        ("E3", "订单数量：", "F3:G3", "1"),
        ("A4", "客户名称：", "B4:D4", "客户名称"),
        ("E4", "客户电话：", "F4:G4", "客户电话"),
        ("A5", "客户地址：", "B5:D5", "客户地址"),
        ("E5", "收货人信息：", "F5:G5", "收货人/电话"),
        ("A6", "收货人地址：", "B6:D6", "收货人地址"),
        ("E6", "总包数：", "F6:G6", "0"),
    ])
    for i, h in enumerate(["序号", "包装类型", "包装ID", "仓位", "部件数量（块）", "订单编号"]):
        boxed(ws, ws.cell(row=7, column=i + 1).coordinate, h, bold=True)
    boxed(ws, "G7", bold=True)
    ws.merge_cells("F7:G7")
    ws.row_dimensions[1].height = 20
    ws.row_dimensions[2].height = 20
    for r in range(3, 8):
        ws.row_dimensions[r].height = 22
    widths(ws, {"A": 8, "B": 14, "C": 24, "D": 12, "E": 16, "F": 14, "G": 14})
    a4(ws, 76)
    ws.print_title_rows = "1:7"
    wb.save(path)


def packing_list(path):
    wb, ws = book("sheet1")
    box_range(ws, "A1:I1", bold=True, size=16)
    ws["A1"] = "订单装箱清单"
    ws.merge_cells("A1:I1")
    label_pairs(ws, [
        ("A2", "订单名称：", "B2:E2", "订单名称"),
        ("F2", "订单编号：", "G2:I2", "订单编号"),
        ("A3", "客户名称：", "B3:E3", "客户名称"),
        ("F3", "客户电话：", "G3:I3", "客户电话"),
        ("A4", "订单地址", "B4:I4", "订单地址"),
        ("A5", "包装ID：", "B5:E5", "包装ID"),
        ("F5", "包数：", "G5:H5", "1"),
    ], value_bold=True)
    boxed(ws, "I5", "1", bold=True, align=LEFT)
    for i, h in enumerate(["序号", "柜体序号", "柜体名称", "部件名称", "部件编号", "数量", "材料",
                           "尺寸规格(mm)", "备注"]):
        boxed(ws, ws.cell(row=6, column=i + 1).coordinate, h, bold=True)
    ws.row_dimensions[1].height = 30
    for r in range(2, 7):
        ws.row_dimensions[r].height = 20
    widths(ws, {"A": 6, "B": 10.5, "C": 10.5, "D": 20, "E": 20, "F": 8, "G": 22, "H": 16, "I": 16})
    a4(ws, 70)
    wb.save(path)


LEFTOVER_HEADINGS = ["序号", "订单号", "自定义单号", "订单名称", "房间名称", "客户名称", "客户地址",
                     "柜体名称", "部件名称", "部件ID", "异形", "基材", "颜色/型号", "长", "宽", "厚/高",
                     "剩余数量", "纹理", "备注"]


def leftover_list(path):
    wb, ws = book("包装遗留部件清单")
    box_range(ws, "A1:S1", bold=True, size=16)
    ws["A1"] = "包装遗留部件清单"
    ws.merge_cells("A1:S1")
    for i, h in enumerate(LEFTOVER_HEADINGS):
        boxed(ws, ws.cell(row=2, column=i + 1).coordinate, h, bold=True)
    ws.row_dimensions[1].height = 25.5
    widths(ws, {"A": 6.875, "B": 16.125, "C": 14, "D": 18.25, "E": 14, "F": 10.375, "G": 20,
                "H": 13.25, "I": 14.125, "J": 14.875, "K": 6, "L": 12.25, "M": 14,
                "N": 9, "O": 9, "P": 9, "Q": 9, "R": 9, "S": 19.375})
    a4(ws, 100)
    ws.page_setup.orientation = "landscape"
    wb.save(path)


UNSORTED_HEADINGS = ["序号", "订单号", "自定义单号", "订单名称", "房间名称", "客户名称", "客户地址",
                     "柜体名称", "板件名称", "板件ID", "基材", "颜色", "成品长", "成品宽", "厚度",
                     "数量", "纹理", "备注"]


def unsorted_list(path):
    wb, ws = book("未分拣板件清单")
    box_range(ws, "A1:R1", bold=True, size=16)
    ws["A1"] = "未分拣板件清单"
    ws.merge_cells("A1:R1")
    for i, h in enumerate(UNSORTED_HEADINGS):
        boxed(ws, ws.cell(row=2, column=i + 1).coordinate, h, bold=True)
    ws.row_dimensions[1].height = 25.5
    widths(ws, {"A": 6.875, "B": 16.125, "C": 14, "D": 18.25, "E": 14, "F": 10.375, "G": 13.125,
                "H": 13.25, "I": 14.125, "J": 14.875, "K": 10, "L": 12.25, "R": 19.375})
    wb.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    delivery_list(os.path.join(out, "发货清单.xlsx"))
    packing_list(os.path.join(out, "包装清单.xlsx"))
    leftover_list(os.path.join(out, "包装遗留部件清单.xlsx"))
    unsorted_list(os.path.join(out, "未分拣板件清单.xlsx"))


if __name__ == "__main__":
    main()
