#!/usr/bin/python3
"""Reads an exported report with a real parser of its format and prints the
full file names it holds, one JSON string per line. Exits 1 when the document
does not parse or has the wrong shape (an HTML element made from a name, a
CSV row with the wrong number of cells).

Usage: check_export.py FORMAT MODE FILE [DELIMITER]
"""
import csv
import json
import sys
import xml.etree.ElementTree as ET

HTML_TAGS = {"html", "head", "meta", "title", "style", "body", "div", "table", "tbody", "tr", "td", "th", "a",
             "b", "footer"}


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def html(mode, path):
    import html5lib
    with open(path, "rb") as f:
        doc = html5lib.parse(f, treebuilder="etree", namespaceHTMLElements=False)
    for el in doc.iter():
        if isinstance(el.tag, str) and el.tag not in HTML_TAGS:
            fail("element made from text: " + el.tag)
    names = []
    for table in doc.iter("table"):
        rows = list(table.iter("tr"))
        if not rows or [th.text for th in rows[0].iter("th")][:2] not in (["", "File Name"], [None, "File Name"],
                                                                           ["Original File", "Files"]):
            continue
        header = [th.text for th in rows[0].iter("th")]
        col = 0 if header[0] == "Original File" else 1
        if header[0] == "Original File" and mode == 5:
            continue  # mode 5 names every file in the per-set tables
        for tr in rows[1:]:
            cells = list(tr.findall("td"))
            names.append("".join(cells[col].itertext()))
    return names


def xml(mode, path):
    root = ET.parse(path).getroot()
    if mode == 5:
        return [f.text or "" for f in root.iter("file")]
    return [s.get("original-file") for s in root.iter("set")]


def jsondoc(mode, path):
    with open(path, "rb") as f:
        doc = json.load(f)
    sets = doc.get("sets", [])
    if mode == 5:
        return [f["name"] for s in sets for f in s["files"]]
    return [s["original_file"] for s in sets]


def csvdoc(mode, path, delimiter):
    names = []
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.reader(f, delimiter=delimiter):
            if mode == 5 and row and row[0] == "File":
                if len(row) != 5:
                    fail("file row with %d cells" % len(row))
                names.append(row[4])
            elif mode == 1 and row and row[0] == "Set":
                if len(row) != 8:
                    fail("set row with %d cells" % len(row))
                names.append(row[7])
    return names


def main():
    fmt, mode, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    delimiter = sys.argv[4] if len(sys.argv) > 4 else ","
    try:
        names = {"html": html, "xml": xml, "json": jsondoc}[fmt](mode, path) if fmt != "csv" else \
            csvdoc(mode, path, delimiter)
    except Exception as e:  # a parser that refuses the document
        fail("%s: %s" % (type(e).__name__, e))
    for n in names:
        print(json.dumps(n, ensure_ascii=True))


main()
