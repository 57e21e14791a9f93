"""Workbooks for the xlsx layer's tests, made and read back with openpyxl (an independent
implementation), plus a few packages zipped by hand for what openpyxl does not write."""
import datetime
import hashlib
import json
import os
import random
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.utils import get_column_letter
from openpyxl.utils.escape import unescape
import posixpath
import xml.etree.ElementTree as ET

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def kinds(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "数据"
    ws["A1"] = "板件"
    ws["B1"] = 600.5
    ws["C1"] = datetime.datetime(2024, 3, 5, 14, 30)
    ws["C1"].number_format = "yyyy-mm-dd hh:mm"
    ws["D1"] = datetime.datetime(2024, 3, 5)
    ws["D1"].number_format = "mm-dd-yy"  # built-in 14
    ws["E1"] = datetime.time(8, 15)
    ws["E1"].number_format = "h:mm"  # built-in 20
    ws["F1"] = True
    ws["G1"] = "=B1*2"  # openpyxl keeps no cached result
    ws["I1"] = "after gap"
    ws["A2"] = 45000
    ws["A2"].number_format = '"day" 0'
    ws["B2"] = 1.5
    ws["B2"].number_format = "[Red]0.00"
    ws["C2"] = 45000
    ws["C2"].number_format = 'yyyy"年"m"月"d"日"'
    ws["D2"] = 12345.678
    ws["D2"].number_format = "0.00E+00"
    ws["E2"] = 45000.75
    ws["E2"].number_format = "[$-804]yyyy/m/d h:mm"
    ws["F2"] = 59
    ws["F2"].number_format = "yyyy-mm-dd"
    ws["G2"] = 60
    ws["G2"].number_format = "yyyy-mm-dd"
    ws["H2"] = 61
    ws["H2"].number_format = "yyyy-mm-dd"
    ws["I2"] = 600
    ws["A4"] = "  spaced\nline  "
    ws["C5"] = "last"
    wb.save(path)


def random_book(path, seed):
    rnd = random.Random(int(seed))
    wb = openpyxl.Workbook()
    alphabet = "abcXYZ 0123_-板件柜体颜色é€\t"
    for s in range(2):
        ws = wb.active if s == 0 else wb.create_sheet()
        ws.title = "表%d" % s
        for _ in range(150):
            cell = ws.cell(row=rnd.randint(1, 60), column=rnd.randint(1, 12))
            kind = rnd.randrange(6)
            if kind == 0:
                cell.value = "".join(rnd.choice(alphabet) for _ in range(rnd.randint(1, 12))).strip() or "x"
            elif kind == 1:
                cell.value = rnd.randint(-10**9, 10**9)
            elif kind == 2:
                cell.value = rnd.uniform(-1e6, 1e6)
            elif kind == 3:
                cell.value = rnd.random() < 0.5
            elif kind == 4:
                cell.value = datetime.datetime(1901, 1, 1) + datetime.timedelta(
                    minutes=rnd.randint(0, 200 * 365 * 24 * 60))
                cell.number_format = rnd.choice(["yyyy-mm-dd hh:mm", "mm-dd-yy", "d-mmm-yy", "m/d/yy h:mm"])
            else:
                cell.value = rnd.uniform(0, 1e5)
                cell.number_format = rnd.choice(["0.00", "#,##0", "0%", '"mm" 0.0', "@"])
    wb.save(path)


def big(path, rows):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("大表")
    for r in range(1, int(rows) + 1):
        ws.append(["P%d" % r, r, r * 0.5, "柜%d" % (r % 7), 600, 400, 18, r % 2 == 0])
    wb.save(path)


def cell_view(c):
    v = c.value
    if v is None:
        return None
    if c.is_date:
        if isinstance(v, datetime.datetime):
            when = v
        elif isinstance(v, datetime.date):
            when = datetime.datetime.combine(v, datetime.time())
        else:  # a time of day alone
            when = datetime.datetime.combine(datetime.date(1899, 12, 31), v)
        return ["date", when.strftime("%Y-%m-%dT%H:%M:%S")]
    if isinstance(v, bool):
        return ["bool", v]
    if isinstance(v, (int, float)):
        return ["number", float(v)]
    return ["text", unescape(str(v))]


def values(path):
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                view = cell_view(c)
                if view is not None:
                    cells[c.coordinate] = view
        out[ws.title] = cells
    print(json.dumps(out, ensure_ascii=False))


def template(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "sheet1"
    thin = Side(style="thin")
    ws["A1"] = "订单装箱清单"
    ws["A1"].font = Font(bold=True, size=16)
    ws["A1"].alignment = Alignment(horizontal="center")
    ws.merge_cells("A1:I1")
    ws["A2"] = "订单名称："
    ws["B2"] = "sample"
    ws["B2"].font = Font(bold=True, size=12)
    ws["B2"].border = Border(left=thin, right=thin, top=thin, bottom=thin)
    ws.merge_cells("B2:E2")
    ws["F2"] = "订单编号："
    ws.merge_cells("G2:I2")
    for i, h in enumerate(["序号", "柜体序号", "柜体名称", "部件名称", "部件编号", "数量", "材料", "尺寸规格(mm)", "备注"]):
        c = ws.cell(row=6, column=i + 1, value=h)
        c.font = Font(bold=True)
    ws.column_dimensions["A"].width = 6.875
    ws.column_dimensions["D"].width = 18.25
    ws.row_dimensions[1].height = 25.5
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    ws.page_setup.scale = 70
    ws.print_area = "A1:I20"
    wb.save(path)
    # A part that no xlsx library knows, and a formula chain that must go once cells change.
    with zipfile.ZipFile(path, "a") as z:
        z.writestr("customXml/item1.xml", '<?xml version="1.0"?><velmor note="kept"><x>1</x></velmor>')


def raw_styles(path):
    """Style index of every cell as the sheet parts hold it (openpyxl hides merged cells' styles)."""
    out = {}
    with zipfile.ZipFile(path) as z:
        ns = {"m": MAIN, "r": REL, "p": "http://schemas.openxmlformats.org/package/2006/relationships"}
        rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))}
        for sh in ET.fromstring(z.read("xl/workbook.xml")).find("m:sheets", ns):
            target = rels[sh.get("{%s}id" % REL)]
            part = target.lstrip("/") if target.startswith("/") else posixpath.normpath("xl/" + target)
            cells = {}
            for c in ET.fromstring(z.read(part)).iter("{%s}c" % MAIN):
                cells[c.get("r")] = int(c.get("s", "0"))
            out[sh.get("name")] = cells
    return out


def formulas(path):
    """Formula text of every cell of the first sheet, as the part holds it."""
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    out = {}
    for c in root.iter("{%s}c" % MAIN):
        f = c.find("{%s}f" % MAIN)
        out[c.get("r")] = None if f is None else dict(f.attrib, text=f.text or "")
    print(json.dumps(out))


def inspect(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "entries": {}, "rawStyles": raw_styles(path), "streamed": {}}
    streamed = openpyxl.load_workbook(path, read_only=True)
    for ws in streamed.worksheets:
        try:
            out["streamed"][ws.title] = ws.calculate_dimension()
        except ValueError:  # the sheet records no range
            out["streamed"][ws.title] = None
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            out["entries"][name] = hashlib.md5(z.read(name)).hexdigest()
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                b = c.border
                cells[c.coordinate] = {
                    "value": cell_view(c),
                    "type": c.data_type,
                    "bold": bool(c.font.b),
                    "size": float(c.font.sz) if c.font.sz else None,
                    "border": [b.left.style, b.right.style, b.top.style, b.bottom.style],
                    "horizontal": c.alignment.horizontal,
                    "vertical": c.alignment.vertical,
                }
        out[ws.title] = {
            "cells": cells,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": {get_column_letter(i): v.width for v in ws.column_dimensions.values() if v.customWidth
                       for i in range(v.min, v.max + 1)},
            "heights": {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None},
            "paperSize": ws.page_setup.paperSize and int(ws.page_setup.paperSize),
            "orientation": ws.page_setup.orientation,
            "scale": ws.page_setup.scale and int(ws.page_setup.scale),
            "printArea": ws.print_area,
        }
    print(json.dumps(out, ensure_ascii=False))


def entries(path):
    """The md5 of each entry of a package, without reading it as a workbook."""
    with zipfile.ZipFile(path) as z:
        print(json.dumps({name: hashlib.md5(z.read(name)).hexdigest() for name in z.namelist()}))


def package(path, parts):
    """A minimal package around the given parts (name -> text)."""
    base = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        '</Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % REL,
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
        '<Relationship Id="rId3" Type="%s/styles" Target="/xl/styles.xml"/>'
        '</Relationships>' % (REL, REL, REL),
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?>'
        '<workbook xmlns="%s" xmlns:r="%s">%%s<sheets><sheet name="Hand" sheetId="1" r:id="rId1"/></sheets></workbook>'
        % (MAIN, REL),
    }
    pr = parts.pop("workbookPr", "")
    base["xl/workbook.xml"] = base["xl/workbook.xml"] % pr
    base.update(parts)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in base.items():
            if text is not None:
                z.writestr(name, text)


def state_sizes(path, size):
    """Writes `size` as every entry's uncompressed size, in its local and its central header."""
    import struct
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = data.find(signature)
        while at >= 0:
            struct.pack_into("<I", data, at + offset, size)
            at = data.find(signature, at + 4)
    with open(path, "wb") as f:
        f.write(data)


def sheet(rows):
    return '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (MAIN, rows)


def many_sheets(parts, count, target):
    """Workbook and relationships naming `count` sheets S1.. at `target` % i (rId10 + i), or all at `target`."""
    names = "".join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (i, i, 10 + i) for i in range(1, count + 1))
    rels = "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="%s"/>' % (10 + i, REL, target % i if "%" in target else target)
                   for i in range(1, count + 1))
    parts["xl/workbook.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s">'
                                '<sheets>%s</sheets></workbook>' % (MAIN, REL, names))
    parts["xl/_rels/workbook.xml.rels"] = ('<?xml version="1.0" encoding="UTF-8"?>'
                                           '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                           '%s<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
                                           '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>'
                                           % (rels, REL, REL))


def handmade(path, variant):
    sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="3" uniqueCount="3">'
           '<si><r><rPr><b/></rPr><t>柜</t></r><r><t xml:space="preserve">体 A</t></r>'
           '<rPh sb="0" eb="1"><t>ガイ</t></rPh><phoneticPr fontId="0"/></si>'
           '<si><t>plain_x000D_line</t></si>'
           '<si><t>_x005F_x0041_</t></si></sst>' % MAIN)
    styles = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s">'
              '<fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
              '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/></cellXfs>'
              '</styleSheet>' % MAIN)
    parts = {"xl/sharedStrings.xml": sst, "xl/styles.xml": styles}
    if variant == "rich":
        # Rows and cells without r, a blank cell, cached formula results, an error, an inline string.
        parts["xl/worksheets/sheet1.xml"] = sheet(
            '<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c></row>'
            '<row><c/><c t="n"><v>3.25</v></c><c t="b"><v>0</v></c></row>'
            '<row r="5"><c r="C5" t="str"><f>A1&amp;"x"</f><v>cached</v></c><c t="e"><v>#N/A</v></c>'
            '<c t="inlineStr"><is><t>in_x0009_line</t></is></c><c><f>1+1</f><v>2</v></c></row>')
    elif variant == "1904":
        parts["workbookPr"] = '<workbookPr date1904="1"/>'
        parts["xl/worksheets/sheet1.xml"] = sheet(
            '<row r="1"><c r="A1" s="1"><v>0</v></c></row>'
            '<row r="2"><c r="A2" s="1"><v>1462.5</v></c></row>'
            '<row r="3"><c r="A3" s="1"><v>0.25</v></c></row>')
    elif variant == "badsheet":
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1"><v>1</v></row>')
    elif variant == "badindex":
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="s"><v>3</v></c></row>')
    elif variant == "badref":
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="1A"><v>1</v></c></row>')
    elif variant == "sharedformula":
        parts["xl/worksheets/sheet1.xml"] = sheet(
            '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>'
            '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>'
            '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>6</v></c></row>')
    elif variant == "prefixed":
        # Some generators bind the main namespace to a prefix; new elements must use it too.
        parts["xl/workbook.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x="%s" xmlns:rel="%s">'
                                    '<x:sheets><x:sheet name="Hand" sheetId="1" rel:id="rId1"/></x:sheets>'
                                    '<x:definedNames><x:definedName name="_xlnm.Print_Area" localSheetId="0">Hand!$A$1:$C$3'
                                    '</x:definedName></x:definedNames></x:workbook>' % (MAIN, REL))
        parts["xl/worksheets/sheet1.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="%s">'
                                             '<x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c></x:row>'
                                             '</x:sheetData><x:pageMargins left="0.7" right="0.7" top="0.75" '
                                             'bottom="0.75" header="0.3" footer="0.3"/></x:worksheet>' % MAIN)
    elif variant in ("plain", "plain-full"):
        # The same cells twice: laid out as spreadsheet programs write them, and with a comment
        # in the sheet data, which only the full XML reader takes.
        rows = ('<row r="1" spans="1:11" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>1</v></c><c r="B1"><v>600</v></c>'
                '<c r="C1" s="1"><v>45000.5</v></c><c r="D1"><v> -1.25E3 </v></c><c r="E1"><v>abc</v></c>'
                '<c r="F1" t="b"><v>1</v></c><c r="G1" t="e"><v>#N/A</v></c><c r="H1" t="str"><v>x_x0041_</v></c>'
                '<c r="I1" s="1"/><c r="J1" t="n"><v>7</v></c><c r="K1"><v/></c></row>\r\n'
                "<row r='3' ht='20' customHeight='1'>\n  <c r='C3'><v>1e-7</v></c>\n  <c><v>2</v></c>"
                '<c r="A3" ><v>3</v ></c></row><row><c><v>4</v></c></row>'
                '<row r="3"><c r="B3" t="s"><v>2</v></c></row><row r="9" hidden="1"/>')
        comment = "<!-- read in full -->" if variant == "plain-full" else ""
        parts["xl/worksheets/sheet1.xml"] = (
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s" '
            'xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"><dimension ref="A1"/>'
            '<sheetData>%s%s</sheetData><mergeCells count="1"><mergeCell ref="A5:B6"/></mergeCells></worksheet>'
            % (MAIN, comment, rows))
    elif variant in ("rowcounter", "rowcounter-full"):
        # Rows without r follow the row before them, not the rows their cells name; a cell with
        # r lies where it says. The comment sends the sheet data through the full XML reader.
        comment = "<!-- read in full -->" if variant == "rowcounter-full" else ""
        parts["xl/worksheets/sheet1.xml"] = sheet(
            comment + '<row><c><v>1</v></c></row><row><c r="C5"><v>5</v></c></row><row><c><v>3</v></c></row>'
            '<row r="7"><c r="B9"><v>9</v></c><c><v>10</v></c></row>')
    elif variant == "plainzip":
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("readme.txt", "not a workbook")
        return
    elif variant == "nosheetpart":
        parts["xl/worksheets/sheet1.xml"] = None
    elif variant == "noworkbook":
        parts["xl/workbook.xml"] = None
    elif variant == "doctype":
        parts["xl/worksheets/sheet1.xml"] = ('<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "aaaaaaaa">]>'
                                             '<worksheet xmlns="%s"><sheetData/></worksheet>' % MAIN)
    elif variant == "deepcell":
        # 100,000 nested elements inside one cell value.
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1"><v>' + "<x>" * 100000 + "1"
                                                  + "</x>" * 100000 + '</v></c></row>')
    elif variant == "deepstring":
        parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s"><si><t>' % MAIN
                                         + "<x>" * 100000 + "</x>" * 100000 + '</t></si></sst>')
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
    elif variant == "farblank":
        # One value and one styled blank at the sheet's last cell.
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1"><v>1</v></c></row>'
                                                  '<row r="1048576"><c r="XFD1048576" s="1"/></row>')
    elif variant == "widerows":
        # 20,000 rows of three values, and one styled blank at XFD1.
        rows = ['<row r="1"><c r="A1"><v>0</v></c><c r="XFD1" s="1"/></row>']
        rows += ['<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><v>2</v></c><c r="C%d"><v>3</v></c></row>'
                 % (r, r, r, r, r) for r in range(2, 20001)]
        parts["xl/worksheets/sheet1.xml"] = sheet("".join(rows))
    elif variant == "stringbomb":
        # 2,000,000 tiny shared strings in a small file.
        parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s">' % MAIN
                                         + "<si><t>a</t></si>" * 2000000 + '</sst>')
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
    elif variant == "runbomb":
        # One shared string of 1,500,000 rich-text runs of no text (3,000,000 elements).
        parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s"><si>' % MAIN
                                         + "<r><t/></r>" * 1500000 + '</si></sst>')
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
    elif variant == "colbomb":
        # 1,500,000 column records, a file of a few hundred KB.
        parts["xl/worksheets/sheet1.xml"] = (
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><cols>' % MAIN
            + '<col min="1" max="1" width="9"/>' * 1500000
            + '</cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>')
    elif variant == "emptyrows":
        # 400,000 rows without cells, each with a height (three records each).
        parts["xl/worksheets/sheet1.xml"] = sheet("".join('<row r="%d" ht="20" customHeight="1"/>' % r
                                                          for r in range(1, 400001)))
    elif variant == "mergebomb":
        parts["xl/worksheets/sheet1.xml"] = (
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData/><mergeCells>' % MAIN
            + '<mergeCell ref="A1:B2"/>' * 1100000 + '</mergeCells></worksheet>')
    elif variant == "longstring":
        # One shared string of 1,000,000 characters, used in every one of 2,000 rows.
        parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s"><si><t>' % MAIN
                                         + "板" * 1000000 + '</t></si></sst>')
        parts["xl/worksheets/sheet1.xml"] = sheet("".join('<row r="%d"><c r="G%d" t="s"><v>0</v></c></row>' % (r, r)
                                                          for r in range(1, 2001)))
    elif variant == "widestring":
        # A cutting list of 20,000 parts whose part name is one shared string of 32,767
        # characters, the most a cell holds, with blanks around it.
        long_name = " " + "板" * 32765 + " "
        texts = [long_name, "白", "柜A", "D1", "板件"]
        parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s">' % MAIN
                                         + "".join('<si><t xml:space="preserve">%s</t></si>' % t for t in texts)
                                         + '</sst>')
        rows = ['<row r="1"><c r="A1" t="inlineStr"><is><t>长度</t></is></c></row>']
        for r in range(2, 20002):
            rows.append(('<row r="{r}"><c r="A{r}"><v>600</v></c><c r="B{r}"><v>400</v></c><c r="C{r}"><v>18</v></c>'
                         '<c r="D{r}"><v>1</v></c><c r="E{r}" t="s"><v>1</v></c><c r="F{r}"><v>{r}</v></c>'
                         '<c r="G{r}" t="s"><v>0</v></c><c r="H{r}" t="s"><v>2</v></c><c r="I{r}" t="s"><v>3</v></c>'
                         '<c r="K{r}" t="s"><v>4</v></c></row>').format(r=r))
        parts["xl/worksheets/sheet1.xml"] = sheet("".join(rows))
    elif variant == "longvalue":
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>' + "x" * 100000
                                                  + '</t></is></c></row>')
    elif variant == "manysheets":
        # 20,000 sheets whose relationships name their parts in other case than the package.
        count = 20000
        many_sheets(parts, count, "Worksheets/Sheet%d.xml")
        for i in range(1, count + 1):
            parts["xl/worksheets/sheet%d.xml" % i] = sheet('<row r="1"><c r="A1"><v>%d</v></c></row>' % i)
    elif variant == "onepart":
        # 50,000 sheets that all name one part of one cell and 20 KB of header text.
        many_sheets(parts, 50000, "worksheets/sheet1.xml")
        parts["xl/worksheets/sheet1.xml"] = (
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData><row r="1"><c r="A1"><v>1</v></c>'
            '</row></sheetData><headerFooter><oddHeader>%s</oddHeader></headerFooter></worksheet>' % (MAIN, "x" * 20000))
    elif variant == "stylebomb":
        # 1,500,000 cell formats.
        parts["xl/styles.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><cellXfs>' % MAIN
                                  + '<xf/>' * 1500000 + '</cellXfs></styleSheet>')
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1"><v>1</v></c></row>')
    elif variant.startswith("sheets"):
        # "sheets:<kind of the second and later sheets>:<count>": the first sheet is small and
        # good; the others are bad or big, and only the first is asked for.
        _, kind, count = variant.split(":")
        count = int(count)
        others = {
            "bad": sheet('<row r="1"><c r="A1"><v>1</v></row>'),
            "big": sheet("".join('<row r="%d">%s</row>' % (r, "<c><v>1</v></c>" * 1000) for r in range(1, 701))),
        }[kind]
        many_sheets(parts, count, "worksheets/sheet%d.xml")
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1"><v>7</v></c></row>')
        for i in range(2, count + 1):
            parts["xl/worksheets/sheet%d.xml" % i] = others
    elif variant == "farvalues":
        # A cutting list of 200 parts in the shipped column order, each row with one more
        # value at XFD (the sheet's last column).
        def cells(r, values):
            return "".join('<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (chr(65 + i), r, v)
                           for i, v in enumerate(values))
        header = ["长度", "宽度", "厚度", "数量", "颜色", "板件ID", "部件名称", "所属柜", "订单编号", "规格(五金)", "类型"]
        rows = ['<row r="1">%s</row>' % cells(1, header)]
        for r in range(2, 202):
            values = ["600", "400", "18", "1", "白", "P%d" % r, "门", "柜%d" % (r % 4), "D1", "", "板件"]
            rows.append('<row r="%d">%s<c r="XFD%d" t="inlineStr"><is><t>x</t></is></c></row>' % (r, cells(r, values), r))
        parts["xl/worksheets/sheet1.xml"] = sheet("".join(rows))
    elif variant == "statedsizes":
        # 20,000 tiny parts whose headers each state a megabyte.
        parts["xl/worksheets/sheet1.xml"] = sheet('<row r="1"><c r="A1"><v>1</v></c></row>')
        for i in range(20000):
            parts["xl/media/m%d.xml" % i] = "<a/>"
        package(path, parts)
        state_sizes(path, 1000000)
        return
    elif variant == "bomb":
        # Highly compressible: 2,000,000 blank cells in a file of a few hundred KB.
        row = "<c/>" * 2000
        parts["xl/worksheets/sheet1.xml"] = sheet("".join('<row r="%d">%s</row>' % (r, row) for r in range(1, 1001)))
    else:
        raise SystemExit("unknown variant " + variant)
    package(path, parts)


COMMANDS = {"kinds": kinds, "random": random_book, "big": big, "values": values, "template": template,
            "inspect": inspect, "entries": entries, "formulas": formulas, "handmade": handmade}


def run(argv):
    COMMANDS[argv[0]](*argv[1:])


def run_caught(argv):
    # A worker that exits would leave the pool waiting for its answer for ever.
    try:
        run(argv)
        return None
    except BaseException as e:  # SystemExit too
        return "%s: %s" % (" ".join(argv), e)


def batch(args):
    """Several commands separated by "--", run side by side: a suite that needs twenty
    workbooks pays for starting Python and openpyxl once, not twenty times."""
    commands = [[]]
    for a in args:
        if a == "--":
            commands.append([])
        else:
            commands[-1].append(a)
    commands = [c for c in commands if c]
    import multiprocessing
    workers = max(1, min(4, len(os.sched_getaffinity(0)), len(commands)))
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        failed = [f for f in pool.map(run_caught, commands, chunksize=1) if f]
    if failed:
        raise SystemExit("\n".join(failed))


if __name__ == "__main__":
    if sys.argv[1] == "batch":
        batch(sys.argv[2:])
    else:
        run(sys.argv[1:])
