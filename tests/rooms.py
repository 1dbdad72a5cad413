#!/usr/bin/env python3
"""Every include points down: the widget-free core includes no widget room and no widget header,
and each widget room includes only the rooms below it. Run with the source root."""
import os
import re
import sys

CORE = ["document", "render", "editing", "output", "settings", "stock", "merge", "svgcheck"]
# Each widget room and the widget rooms it may not include (those above it).
WIDGET_ROOMS = {
    "shell": ["printing", "panels", "app"],
    "printing": ["panels", "app"],
    "panels": ["app"],
    "app": [],
}
# Print support's dialogs are widgets; its QPrinter and page layout are not.
WIDGET_PRINT_HEADERS = {"QPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog", "QPrintPreviewWidget",
                        "QAbstractPrintDialog"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers():
    names = set(WIDGET_PRINT_HEADERS)
    for root in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"):
        if os.path.isdir(root):
            names.update(n for n in os.listdir(root) if n.startswith("Q") and "." not in n)
    return names


def sources(folder):
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(base, name)


def main():
    src = os.path.join(sys.argv[1], "src")
    widgets = widget_headers()
    if len(widgets) < 50:
        print("Qt's widget headers are not installed: nothing to check against")
        return 77
    faults = []
    for room in CORE + list(WIDGET_ROOMS):
        folder = os.path.join(src, room)
        barred = (["shell", "printing", "panels", "app"] if room in CORE else WIDGET_ROOMS[room])
        for path in sources(folder):
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{os.path.relpath(path, sys.argv[1])}:{number}: {line.strip()}"
                    if kind == '"' and target.split("/")[0] in barred:
                        faults.append(f"{where}  ({room}/ may not include {target.split('/')[0]}/)")
                    if room in CORE and kind == "<" and target.split("/")[-1] in widgets:
                        faults.append(f"{where}  (a widget header in the core)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
