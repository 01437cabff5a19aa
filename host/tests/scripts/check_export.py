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
HEADER = ["单据性质", "单别", "单别名称", "凭证单别", "单别名称", "对方科目", "会计科目名称",
          "凭证生成方式", "账款科目缺省顺序", "同单号科目汇总", "借方摘要来源", "贷方摘要来源", "备注"]
# Labels of fields the list hides (and the grid's own selection column): none is a column.
HIDDEN = ["底稿开立方式", "分录类别", "借方会计科目-4", "贷方会计科目-6", "公司编号", "录入者",
          "COMPANY", "CREATOR", "UDF01", "UDF51", "选定"]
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
        first, second = rows[1], rows[2]
        # Codes shown through a combo box are exported as the combo shows them.
        nature = header.index("单据性质")
        check(first[nature][:2] == ("C0.取得", "s"), f"{name}: nature {first[nature]}")
        making = header.index("凭证生成方式")
        check(first[making][0] == "逐张" and second[making][0] == "汇总",
              f"{name}: voucher making {first[making]} {second[making]}")
        remark = header.index("备注")
        check(first[remark][0] == "取得类单别设置示例1", f"{name}: remark {first[remark]}")
        last = rows[-1]
        check(last[header.index("单别")][0] != "", f"{name}: the last row is empty")
    # Texts of the formatted route are text cells ("@").
    doc_type = header.index("单别")
    check(xlsx[1][doc_type] == ("1101", "s", "@"), f"xlsx: document type {xlsx[1][doc_type]}")
    check(xls[1][doc_type][:2] == ("1101", "s"), f"xls: document type {xls[1][doc_type]}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
