#!/usr/bin/env python3
"""Writes builtin_reports.urp: the five built-in report definitions, byte for byte.

Written apart from the program's own encoder, straight from the record layout and the table
of built-in reports, so the test that compares the two catches a slip in either.
Run from this folder: ./make_builtin_reports.py
"""
import struct

RECORD = 20622
FIELDS = ["Country", "FaceValue", "Year", "Condition", "MintMark", "PurchasePr", "MarketValu",
          "PremiumVal", "Topic", "Descriptio", "PurchDate", "Miscellane", "Quantity", "Comment",
          "YearApprox", "Wanted", "UserDef1", "UserDef2", "UserDef3", "UserDef4"]
TOTALS = ["Market Value", "Purchase Price", "Premium Value", "Quantity"]


def string(text, room):
    data = text.encode("cp1252")[:room]
    return bytes([len(data)]) + data + bytes(room - len(data))


def font(name, size, bold):
    return string(name, 50) + struct.pack("<hBBBBI", size, bold, 0, 0, 0, 0)


def item(name, field_no, width, label=""):
    return string(name, 30) + struct.pack("<Bh", field_no, width) + string(label, 40)


def F(width):
    return item("<FILLER>", 0, width)


def L(text, width):
    return item("<LABEL>", 0, width, text)


def C(name, width):
    return item(name, FIELDS.index(name) + 1, width)


def T(name, width):
    return item(name, TOTALS.index(name) + 1, width)


def line(*items):
    items = list(items) or [F(150)]
    return b"".join(items) + F(0) * (20 - len(items))


INITIAL = line(F(150))
WIDE_TOTALS = line(L("Quantity:", 15), F(1), T("Quantity", 12), L("Purchase Price:", 18), F(1),
                   T("Purchase Price", 12), L("Market Value:", 16), F(1), T("Market Value", 12),
                   L("Premium Value:", 17), F(1), T("Premium Value", 12))
PRICES = line(L("Purchase Price:", 15), F(1), C("PurchasePr", 12), L("Market Value:", 15), F(1),
              C("MarketValu", 12), L("Topic:", 8), F(1), C("Topic", 20))


def report(name, chars, size, headers, rules, num_lines, totals, lines):
    arial = font("Arial", size, 0)
    body = (string(name, 30) + struct.pack("<h", chars) + arial * 3 + font("Courier New", 10, 0)
            + arial)
    # ColumnHeaders, PageNumbers, LandOrient, DateOnPage, UseTotals, NumLines
    body += struct.pack("<BBBBBh", headers, 1, 0, 1, 1, num_lines)
    body += totals + struct.pack("<dddd", 0.5, 0.5, 0.5, 0.5) + bytes([rules, rules])
    body += string("", 80) * 3
    lines = list(lines) + [INITIAL] * (12 - len(lines))
    body += b"".join(lines) + bytes([1, 0]) + bytes(498)
    assert len(body) == RECORD, len(body)
    return body


records = [
    report("Simple List Report", 90, 10, 1, 1, 1,
           line(L("Quantity:", 10), F(1), T("Quantity", 6), L("Purch Price:", 15), F(1),
                T("Purchase Price", 8), L("Market Val:", 14), F(1), T("Market Value", 8),
                L("Premium Val:", 15), F(1), T("Premium Value", 8)),
           [line(C("Country", 20), C("Year", 7), C("MintMark", 2), C("YearApprox", 7),
                 C("FaceValue", 20), C("Condition", 29), C("Quantity", 4))]),
    report("Simple List Plus Values Report", 120, 10, 1, 1, 1, WIDE_TOTALS,
           [line(C("Country", 20), C("Year", 7), C("MintMark", 3), C("YearApprox", 7),
                 C("FaceValue", 22), C("Condition", 30), C("PurchasePr", 14),
                 C("MarketValu", 14), C("Quantity", 4))]),
    report("Three Line Report", 120, 8, 0, 1, 4, WIDE_TOTALS,
           [line(L("Country:", 8), F(1), C("Country", 20), L("Year:", 7), F(1), C("Year", 7),
                 C("MintMark", 4), F(1), L("Approx Year:", 12), C("YearApprox", 5),
                 L("Quantity:", 11), F(1), C("Quantity", 7)),
            PRICES,
            line(L("Purchase Date:", 14), F(1), C("PurchDate", 11), L("Description:", 14), F(1),
                 C("Descriptio", 40), L("Condition:", 12), F(1), C("Condition", 30)),
            line(F(150))]),
    report("Complete Report", 120, 8, 0, 1, 8, WIDE_TOTALS,
           [line(L("Country:", 8), F(1), C("Country", 20), L("Year:", 7), F(1), C("Year", 4),
                 C("MintMark", 4), F(1), C("YearApprox", 5), L("Condition:", 12), F(1),
                 C("Condition", 30), L("Quantity:", 11), F(1), C("Quantity", 7)),
            PRICES,
            line(L("Purchase Date:", 14), F(1), C("PurchDate", 11), L("Description:", 14), F(1),
                 C("Descriptio", 40), L("Wanted:", 7), F(1), C("Wanted", 4)),
            line(L("Comment:", 8), F(1), C("Comment", 80)),
            line(L("Misc:", 5), F(1), C("Miscellane", 110)),
            line(L("User Def #1:", 12), F(1), C("UserDef1", 40), L("User Def #2:", 12), F(1),
                 C("UserDef2", 40)),
            line(L("User Def #3:", 12), F(1), C("UserDef3", 40), L("User Def #4:", 12), F(1),
                 C("UserDef4", 40)),
            line(F(150))]),
    report("Statistic/Summary Report", 120, 8, 0, 0, 0, WIDE_TOTALS, []),
]

with open("builtin_reports.urp", "wb") as out:
    out.write(b"".join(records))
