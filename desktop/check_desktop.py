#!/usr/bin/env python3
"""Checks what the desktop sees of the program.

  check_desktop.py sources DESKTOP_DIR VERSION
      the menu entry, the AppStream metadata and the manual pages pass their validators, and
      the changelog and the metadata's latest release carry VERSION
  check_desktop.py tree ROOT
      an installed tree (ROOT/usr/...) holds what the menu entry and the metadata point to,
      and its menu entry and metadata pass their validators
  check_desktop.py install BUILD_DIR
      installs BUILD_DIR into a scratch folder with `cmake --install` and checks that tree

Every fault found is printed; the exit status is 1 when there was one.
"""

import configparser
import gzip
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Everything the package may install lies below one of these.
INSTALLED_PLACES = (
    "usr/bin/",
    "usr/share/applications/",
    "usr/share/icons/hicolor/",
    "usr/share/metainfo/",
    "usr/share/man/man1/",
    "usr/share/doc/quillbury/",
)

faults = []


def fault(text):
    faults.append(text)
    print("FAULT: " + text, file=sys.stderr)


def run(command):
    """Runs a validator; its complaints become a fault."""
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except FileNotFoundError:
        fault(f"{command[0]} is not installed (./quill installs it)")
        return
    output = (done.stdout + done.stderr).strip()
    if done.returncode != 0:
        fault(f"{' '.join(command)} failed:\n{output}")


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    with open(path, encoding="utf-8") as f:
        entry.read_file(f)
    return entry


def metainfo(path):
    return ElementTree.parse(path).getroot()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


# ---- sources


def check_man_page(path):
    # As lintian reads manual pages: every groff warning counts.
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    done = subprocess.run(
        ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
        capture_output=True,
        text=True,
        env=environment,
    )
    if done.returncode != 0 or done.stderr.strip():
        fault(f"the manual page {path} has faults:\n{done.stderr.strip()}")


def check_sources(folder, version):
    desktop_files = [n for n in os.listdir(folder) if n.endswith(".desktop")]
    metainfo_files = [n for n in os.listdir(folder) if n.endswith(".metainfo.xml")]
    if len(desktop_files) != 1 or len(metainfo_files) != 1:
        fault(f"{folder} should hold one menu entry and one metadata file")
        return
    desktop_path = os.path.join(folder, desktop_files[0])
    metainfo_path = os.path.join(folder, metainfo_files[0])
    run(["desktop-file-validate", desktop_path])
    run(["appstreamcli", "validate", "--no-net", metainfo_path])
    for page in sorted(n for n in os.listdir(folder) if re.fullmatch(r".+\.[1-8]", n)):
        check_man_page(os.path.join(folder, page))

    root = metainfo(metainfo_path)
    component_id = root.findtext("id")
    if metainfo_files[0] != f"{component_id}.metainfo.xml":
        fault(f"the metadata file {metainfo_files[0]} is not named after its id {component_id}")
    if desktop_files[0] != f"{component_id}.desktop":
        fault(f"the menu entry {desktop_files[0]} is not named after the program's id")
    releases = [r.get("version") for r in root.iter("release")]
    if not releases or releases[0] != version:
        fault(f"the metadata's latest release is {releases[:1]}, the build's version {version}")
    with open(os.path.join(folder, "changelog"), encoding="utf-8") as f:
        top = re.match(r"(\S+) \((\S+)\)", f.readline())
    if not top or top.group(2) != version:
        fault(f"the changelog's latest entry is not version {version}")

    icon = desktop_entry(desktop_path)["Desktop Entry"]["Icon"]
    if not os.path.isfile(os.path.join(folder, f"{icon}.svg")):
        fault(f"the menu entry's icon {icon} has no drawing {icon}.svg")

    # The screenshot's address ends in the path of the picture in this folder.
    homepage = root.findtext("url[@type='homepage']") or ""
    for image in root.iter("image"):
        address = image.text.strip()
        if not address.startswith(homepage.rstrip("/") + "/"):
            fault(f"the screenshot {address} is not published under the homepage {homepage}")
            continue
        picture = os.path.join(folder, address[len(homepage.rstrip("/")) + 1 :])
        size = png_size(picture) if os.path.isfile(picture) else None
        if size is None:
            fault(f"the screenshot {address} is not a PNG in {folder}")
        elif image.get("width") and size != (int(image.get("width")), int(image.get("height"))):
            fault(f"the screenshot {picture} is {size}, the metadata says otherwise")


# ---- installed tree


def executable(root, command):
    """The installed file a desktop entry's command starts, or None."""
    program = shlex.split(command)[0]
    path = os.path.join(root, "usr/bin", program) if "/" not in program else root + program
    return path if os.path.isfile(path) and os.access(path, os.X_OK) else None


def check_tree(root):
    installed = []
    for folder, _, names in os.walk(root):
        installed += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    if not installed:
        fault(f"nothing is installed in {root}")
        return
    for path in sorted(installed):
        if not path.startswith(INSTALLED_PLACES):
            fault(f"{path} is installed outside the program's places")

    programs = sorted(os.listdir(os.path.join(root, "usr/bin")))
    for program in ("quillbury", "quillbury-dbf"):
        if program not in programs:
            fault(f"usr/bin/{program} is not installed")
    for program in programs:
        page = os.path.join(root, "usr/share/man/man1", program + ".1.gz")
        if not os.path.isfile(page):
            fault(f"usr/bin/{program} has no manual page")
            continue
        with gzip.open(page, "rt", encoding="utf-8") as f:
            if not f.read().startswith(".\\\""):
                fault(f"the manual page of {program} is not roff")

    applications = os.path.join(root, "usr/share/applications")
    entries = sorted(n for n in os.listdir(applications) if n.endswith(".desktop"))
    if len(entries) != 1:
        fault(f"usr/share/applications holds {entries}, not one menu entry")
    for name in entries:
        run(["desktop-file-validate", os.path.join(applications, name)])
        entry = desktop_entry(os.path.join(applications, name))
        main = entry["Desktop Entry"]
        for key in ("Exec", "TryExec"):
            if key in main and not executable(root, main[key]):
                fault(f"{name}: {key}={main[key]} starts no installed program")
        for section in entry.sections():
            if section.startswith("Desktop Action ") and not executable(root, entry[section]["Exec"]):
                fault(f"{name}: the action {section} starts no installed program")
        icon = main["Icon"]
        theme = os.path.join(root, "usr/share/icons/hicolor")
        if not os.path.isfile(os.path.join(theme, "scalable/apps", icon + ".svg")):
            fault(f"the icon {icon} has no scalable drawing")
        for size in ICON_SIZES:
            png = os.path.join(theme, f"{size}x{size}/apps", icon + ".png")
            actual = png_size(png) if os.path.isfile(png) else None
            if actual != (size, size):
                fault(f"the icon {icon} at {size}x{size} is {actual or 'missing'}")

    metadata = os.path.join(root, "usr/share/metainfo")
    files = sorted(n for n in os.listdir(metadata) if n.endswith(".metainfo.xml"))
    if len(files) != 1:
        fault(f"usr/share/metainfo holds {files}, not one metadata file")
    for name in files:
        run(["appstreamcli", "validate", "--no-net", os.path.join(metadata, name)])
        component = metainfo(os.path.join(metadata, name))
        for launchable in component.iter("launchable"):
            if launchable.text not in entries:
                fault(f"{name} launches {launchable.text}, which is not installed")
        for binary in component.iter("binary"):
            if binary.text not in programs:
                fault(f"{name} provides {binary.text}, which is not in usr/bin")

    documents = os.path.join(root, "usr/share/doc/quillbury")
    for document in ("copyright", "changelog.gz"):
        if not os.path.isfile(os.path.join(documents, document)):
            fault(f"usr/share/doc/quillbury/{document} is not installed")


def check_install(build):
    with tempfile.TemporaryDirectory(prefix="quillbury-install-") as scratch:
        done = subprocess.run(
            ["cmake", "--install", build, "--prefix", "/usr"],
            env=dict(os.environ, DESTDIR=scratch),
            capture_output=True,
            text=True,
        )
        if done.returncode != 0:
            fault(f"cmake --install failed:\n{done.stdout}{done.stderr}")
            return
        check_tree(scratch)


def main(argv):
    if len(argv) == 4 and argv[1] == "sources":
        check_sources(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "tree":
        check_tree(argv[2])
    elif len(argv) == 3 and argv[1] == "install":
        check_install(argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
