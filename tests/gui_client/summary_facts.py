#!/usr/bin/python3
"""Reads a multi-report summary with a reader of its format and prints, as
UTF-8, the "Duplicates" value of its summary block on the first line
("duplicates=<value>"), then every text the document holds, one per line
("text=<text>"): cells, text nodes, attributes ("<name>=<value>"),
strings. Exits 1 when the reader refuses the document or finds no summary
block.

Usage: summary_facts.py txt|csv|xml|html|json|pdf|xlsx FILE
"""
import csv
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile
from html.parser import HTMLParser


def after(texts, label):
    """The text that follows the first one equal to label."""
    stripped = [t.strip() for t in texts]
    return stripped[stripped.index(label) + 1]


def txt(path):
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    for line in lines:
        m = re.match(r"^Duplicates\s*:\s*(.*)$", line)
        if m:
            return m.group(1).strip(), lines
    raise ValueError("no summary block")


def csvdoc(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f, skipinitialspace=True))
    cells = [c for r in rows for c in r]
    for r in rows:
        if len(r) > 1 and r[0] == "Duplicates":
            return r[1].strip(), cells
    raise ValueError("no summary block")


def xmldoc(path):
    root = ET.parse(path).getroot()
    texts = []
    for el in root.iter():
        texts.extend("%s=%s" % (name, value) for name, value in el.attrib.items())
        if el.text and el.text.strip():
            texts.append(el.text)
    return root.find("summary/duplicates").text.strip(), texts


class Texts(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("style", "script")

    def handle_endtag(self, tag):
        self.skip -= tag in ("style", "script")

    def handle_data(self, data):
        if not self.skip and data.strip():
            self.texts.append(data)


def html(path):
    parser = Texts()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    return after(parser.texts, "Duplicates"), parser.texts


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
        doc = json.load(f)
    return doc["summary"]["duplicates"], list(strings(doc))


def pdf(path):
    out = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True).stdout
    lines = out.decode("utf-8").splitlines()
    for line in lines:
        m = re.match(r"^\s*Duplicates\s+(\S.*)$", line)
        if m:
            return m.group(1).strip(), lines
    raise ValueError("no summary block")


def xlsx(path):
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    book = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", ns):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
    sheets = sorted(n for n in book.namelist() if re.match(r"xl/worksheets/sheet\d+\.xml$", n))
    sheets.sort(key=lambda n: int(re.search(r"(\d+)\.xml$", n).group(1)))
    texts = []
    for name in sheets:
        for c in ET.fromstring(book.read(name)).iter("{%s}c" % ns["m"]):
            kind = c.get("t")
            v = c.find("m:v", ns)
            if kind == "s" and v is not None:
                texts.append(shared[int(v.text)])
            elif kind == "inlineStr":
                texts.append("".join(t.text or "" for t in c.iter("{%s}t" % ns["m"])))
            elif v is not None:
                texts.append(v.text)
    return after(texts, "Duplicates"), texts


def main():
    fmt, path = sys.argv[1], sys.argv[2]
    readers = {"txt": txt, "csv": csvdoc, "xml": xmldoc, "html": html, "json": jsondoc, "pdf": pdf, "xlsx": xlsx}
    try:
        duplicates, texts = readers[fmt](path)
    except Exception as e:  # the reader refused the document
        print("%s: %s" % (type(e).__name__, e), file=sys.stderr)
        sys.exit(1)
    out = sys.stdout.buffer
    out.write(("duplicates=%s\n" % duplicates).encode("utf-8"))
    for t in texts:
        out.write(("text=%s\n" % t.replace("\n", " ")).encode("utf-8", "surrogateescape"))


main()
