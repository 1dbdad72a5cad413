#!/usr/bin/env python3
"""Writes a CSV file's rows as the sheet "Addresses" of a workbook (.xlsx or .ods), after a sheet
"Cover", the way spreadsheets store them: Postcode as a number formatted 00000, Joined as a date
formatted dd.mm.yyyy, Balance as a number formatted 0.00, everything else as text.
Usage: make_workbooks.py people.csv people.xlsx people.ods"""
import csv
import datetime
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr


def typed(name, text):
    """(kind, value) of a cell: kind is "text", "postcode", "date" or "amount"."""
    if name == "Postcode" and text.isdigit():
        return "postcode", int(text)
    if name == "Joined" and text:
        d, m, y = (int(p) for p in text.split("."))
        return "date", datetime.date(y, m, d)
    if name == "Balance":
        try:
            return "amount", float(text)
        except ValueError:
            pass
    return "text", text


def column(i):
    letters = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        letters = chr(65 + r) + letters
    return letters


def xlsx(path, rows):
    styles = {"postcode": 1, "date": 2, "amount": 3}
    sheet = []
    for r, row in enumerate(rows, 1):
        cells = []
        for c, text in enumerate(row):
            kind, value = typed(rows[0][c], text) if r > 1 else ("text", text)
            ref = f"{column(c)}{r}"
            if kind == "text":
                if text:
                    cells.append(f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(text)}</t></is></c>')
            else:
                if kind == "date":
                    value = (value - datetime.date(1899, 12, 30)).days
                cells.append(f'<c r="{ref}" s="{styles[kind]}"><v>{value!r}</v></c>')
        sheet.append(f'<row r="{r}">{"".join(cells)}</row>')
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = 'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"'
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override '
                   'PartName="/xl/workbook.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships {pkg}><Relationship Id="r1" Type="{rel}/officeDocument" '
                                  'Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook {ns} xmlns:r="{rel}"><sheets><sheet name="Cover" sheetId="1" '
                                      'r:id="r1"/><sheet name="Addresses" sheetId="2" r:id="r2"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<Relationships {pkg}><Relationship Id="r1" Type="{rel}/worksheet" Target="worksheets/cover.xml"/>'
                   f'<Relationship Id="r2" Type="{rel}/worksheet" Target="worksheets/addresses.xml"/>'
                   f'<Relationship Id="r3" Type="{rel}/styles" Target="styles.xml"/></Relationships>')
        z.writestr("xl/styles.xml", f'<styleSheet {ns}><numFmts><numFmt numFmtId="164" formatCode="00000"/>'
                                    '<numFmt numFmtId="165" formatCode="dd\\.mm\\.yyyy"/></numFmts><cellXfs>'
                                    '<xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="2"/>'
                                    '</cellXfs></styleSheet>')
        z.writestr("xl/worksheets/cover.xml", f'<worksheet {ns}><sheetData><row r="1"><c r="A1" t="inlineStr"><is>'
                                              '<t>Cover</t></is></c></row></sheetData></worksheet>')
        z.writestr("xl/worksheets/addresses.xml", f'<worksheet {ns}><sheetData>{"".join(sheet)}</sheetData></worksheet>')


def ods(path, rows):
    def cell(name, text, header):
        kind, value = ("text", text) if header else typed(name, text)
        paragraphs = "".join(f"<text:p>{escape(line)}</text:p>" for line in text.split("\n")) if text else ""
        attrs = {"text": ' office:value-type="string"' if text else "",
                 "postcode": f' office:value-type="float" office:value="{value}"',
                 "amount": f' office:value-type="float" office:value="{value!r}"',
                 "date": f' office:value-type="date" office:date-value="{value}"'}[kind]
        return f"<table:table-cell{attrs}>{paragraphs}</table:table-cell>"
    table = "".join("<table:table-row>" + "".join(cell(rows[0][c], t, r == 0) for c, t in enumerate(row))
                    + '<table:table-cell table:number-columns-repeated="1017"/></table:table-row>'
                    for r, row in enumerate(rows))
    table += '<table:table-row table:number-rows-repeated="1048000"><table:table-cell/></table:table-row>'
    content = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
               'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
               '<table:table table:name="Cover"><table:table-row><table:table-cell office:value-type="string">'
               '<text:p>Cover</text:p></table:table-cell></table:table-row></table:table>'
               f'<table:table table:name="Addresses">{table}</table:table>'
               '</office:spreadsheet></office:body></office:document-content>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)


with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
xlsx(sys.argv[2], rows)
ods(sys.argv[3], rows)
