#!/usr/bin/env python3
"""Reads the exports of the document types back with Python's own spreadsheet readers
(openpyxl for .xlsx, xlrd for .xls) and checks them against the demo company.

    check_export.py FILE.xlsx FILE.xls   checks both; exit 0 when they hold what they should
    check_export.py --dump FILE          prints the cells (value, type, number format)
"""
import sys


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        rows.append([(c.value, c.data_type, c.number_format) for c in row])
    return [s.title for s in book.worksheets], rows


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_EMPTY: "e",
             xlrd.XL_CELL_BLANK: "e", xlrd.XL_CELL_BOOLEAN: "b"}
    rows = []
    for r in range(sheet.nrows):
        rows.append([(c.value, kinds.get(c.ctype, str(c.ctype)), None) for c in sheet.row(r)])
    return book.sheet_names(), rows


def read(path):
    return read_xlsx(path) if path.endswith(".xlsx") else read_xls(path)


# The visible fields of the list, in order, and fields the list hides.
HEADER = ["选定", "单据性质", "单别", "凭证单别", "对方科目", "备注"]
HIDDEN = ["公司编号", "录入者", "标识"]
ROWS = 31  # the titles and the 30 document types of the demo company


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def check_common(name, sheets, rows):
    check(sheets == ["AJSI05"], f"{name}: sheets {sheets}")
    check(len(rows) == ROWS, f"{name}: {len(rows)} rows, expected {ROWS}")
    header = [c[0] for c in rows[0]]
    check(header[:len(HEADER)] == HEADER, f"{name}: titles {header}")
    for hidden in HIDDEN:
        check(hidden not in header, f"{name}: the hidden field {hidden} was exported")
    check(all(t for t in header), f"{name}: an empty column among {header}")
    return header


def main(argv):
    if len(argv) == 3 and argv[1] == "--dump":
        sheets, rows = read(argv[2])
        print(sheets)
        for row in rows:
            print(row)
        return 0
    if len(argv) != 3:
        print(__doc__)
        return 2
    xlsx_sheets, xlsx = read_xlsx(argv[1])
    xls_sheets, xls = read_xls(argv[2])
    header = check_common("xlsx", xlsx_sheets, xlsx)
    check_common("xls", xls_sheets, xls)
    for name, rows in (("xlsx", xlsx), ("xls", xls)):
        nature = header.index("单据性质")
        first = rows[1]
        # A code shown through a combo box is exported as its description.
        check(first[nature][0] == "取得", f"{name}: nature {first[nature][0]!r}")
        check(first[nature][1] == "s", f"{name}: nature type {first[nature][1]}")
    # Texts of the formatted route are text cells ("@").
    doc_type = header.index("单别")
    check(xlsx[1][doc_type] == ("1101", "s", "@"), f"xlsx: document type {xlsx[1][doc_type]}")
    check(xls[1][doc_type][:2] == ("1101", "s"), f"xls: document type {xls[1][doc_type]}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
