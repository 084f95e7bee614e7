#!/usr/bin/python3
"""Reads a saved report with a strict reader of its format and prints every
text it holds (cells, text nodes, attribute values, strings), one per line, as
UTF-8. Exits 1 when the reader refuses the document.

Usage: document_texts.py html|xlsx|xml|json|csv FILE [--nul]

With --nul the texts are ended by a zero byte and kept whole (line ends
included), so a caller can compare them with a file name's bytes.
"""
import csv
import json
import sys
import xml.etree.ElementTree as ET


def html(path):
    import html5lib
    # Strict: a parse error (a noncharacter in the page among them) refuses.
    with open(path, "rb") as f:
        doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f)
    return [t for t in doc.itertext()]


def xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    return [str(c.value) for sheet in book.worksheets for row in sheet.iter_rows() for c in row
            if c.value is not None]


def xml(path):
    texts = []
    for el in ET.parse(path).getroot().iter():
        texts.extend(el.attrib.values())
        if el.text:
            texts.append(el.text)
    return texts


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def jsondoc(path):
    with open(path, encoding="utf-8") as f:
        return list(strings(json.load(f)))


def csvdoc(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [cell for row in csv.reader(f) for cell in row]


def main():
    fmt, path = sys.argv[1], sys.argv[2]
    try:
        texts = {"html": html, "xlsx": xlsx, "xml": xml, "json": jsondoc, "csv": csvdoc}[fmt](path)
    except Exception as e:  # the reader refused the document
        print("%s: %s" % (type(e).__name__, e), file=sys.stderr)
        sys.exit(1)
    nul = sys.argv[3:] == ["--nul"]
    out = sys.stdout.buffer
    for t in texts:
        if nul:
            out.write(t.encode("utf-8", "surrogateescape") + b"\0")
        else:
            out.write(t.replace("\n", " ").encode("utf-8", "surrogateescape") + b"\n")


main()
