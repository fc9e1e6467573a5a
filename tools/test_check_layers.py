#!/usr/bin/env python3
"""The layering check rejects a planted forbidden include and lets the
allowed ones pass, on tiny trees made for each case."""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# Every tree starts from these files, which are clean.
BASE_TREE = {
    "platform/base/wintypes.h": "#include <cstdint>\n",
    "platform/ui/gdi/gdi.h": '#include "platform/base/wintypes.h"\n#include <QImage>\n',
    "timecore/TimePoint.h": '#include "platform/base/wintypes.h"\n',
    "mapengine/GeoRect.h": '#include "timecore/TimePoint.h"\n',
    "mapengine/engine/MapEngine.h": '#include "mapengine/layers/SiteLayer.h"\n',
    "mapengine/engine/Options.h": "#include <cstdint>\n",
    "mapengine/engine/Sheet.h": '#include "mapengine/engine/SheetRows.h"\n',
    "mapengine/engine/SheetRows.h": '#include "mapengine/engine/MapEngine.h"\n#include "mapengine/engine/Sheet.h"\n',
    "mapengine/layers/SiteLayer.h": '#include "mapengine/objects/SiteObject.h"\n',
    "mapengine/objects/SiteObject.h": '#include "mapengine/GeoRect.h"\n',
    "mapengine/MapView.h": '#include "mapengine/GeoRect.h"\n',
    "mapui/controls/PageControls.h": '#include "mapengine/MapView.h"\n',
    "app/main.cpp": '#include "app/shell/MainApp.h"\n#include "mapui/controls/PageControls.h"\n',
    "app/shell/MainApp.h": '#include "app/control/ChronovistaCtrl.h"\n',
    "app/control/ChronovistaCtrl.h": '#include "app/clocks/Clock.h"\n',
    "app/clocks/Clock.h": '#include "timecore/TimePoint.h"\n',
}


def run_check(extra):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE_TREE, **extra}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_layers.main(["check_layers.py", root])
        return code, out.getvalue()


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_check({})
        self.assertEqual(code, 0, out)

    def test_forbidden_includes_fail(self):
        cases = [
            ("upward between folders", "timecore/Bad.h", '#include "mapengine/GeoRect.h"\n'),
            ("engine reaches into the sheets", "mapengine/Bad.cpp", '  # include "mapui/controls/PageControls.h"\n'),
            ("platform reaches into the program", "platform/ui/Bad.h", '#include "app/clocks/Clock.h"\n'),
            ("Qt in the Qt-free base", "platform/base/Bad.cpp", "#include <QString>\n"),
            ("Qt in timecore", "timecore/Bad.cpp", "#include <QtCore/qglobal.h>\n"),
            ("Qt by its file name", "platform/base/Bad.h", "#include <qstring.h>\n"),
            ("Qt linked into the base", "platform/base/CMakeLists.txt",
             "target_link_libraries(platform_base PRIVATE Qt6::Core)\n"),
            ("Qt looked for by timecore", "timecore/CMakeLists.txt", "find_package(Qt6 COMPONENTS Core)\n"),
            ("backwards between sub-folders", "mapengine/objects/Bad.h", '#include "mapengine/layers/SiteLayer.h"\n'),
            ("a layer given the engine", "mapengine/layers/Bad.cpp", '#include "mapengine/engine/MapEngine.h"\n'),
            ("an object given the engine", "mapengine/objects/Bad.cpp", '#include "mapengine/engine/MapEngine.h"\n'),
            ("a sheet given the engine", "mapui/features/Bad.cpp", '#include "mapengine/engine/MapEngine.h"\n'),
            ("a sheet given the engine through a header that includes it", "mapui/features/Bad.cpp",
             '#include "mapengine/engine/Sheet.h"\n'),
            ("folder top level reaches down", "mapengine/Bad.h", '#include "mapengine/objects/SiteObject.h"\n'),
            ("app sub-folder backwards", "app/clocks/Bad.cpp", '#include "app/control/ChronovistaCtrl.h"\n'),
            ("mapui sub-folder backwards", "mapui/controls/Bad.cpp",
             '#include "mapui/objectsheet/ObjectPropertySheet.h"\n'),
            ("a sub-folder missing from the table", "app/newthing/X.h", '#include "app/clocks/Clock.h"\n'),
            ("a sub-folder missing from the table, reaching only down", "app/newthing/Y.h",
             '#include "timecore/TimePoint.h"\n'),
            ("an include relative to the including file", "app/clocks/Bad.cpp", '#include "ChronovistaCtrl.h"\n'),
            ("an include climbing out of its folder", "app/clocks/Bad.h", '#include "../control/ChronovistaCtrl.h"\n'),
            ("a root include that climbs back", "app/clocks/Bad.h",
             '#include "app/clocks/../control/ChronovistaCtrl.h"\n'),
            ("an absolute include", "timecore/Bad.h", '#include "/src/mapengine/GeoRect.h"\n'),
            ("a test's include relative to its folder", "tests/app/Bad.cpp", '#include "FakeNow.h"\n'),
            ("a fuzz target's include climbing out", "fuzz/Bad.cpp", '#include "../timecore/TimePoint.h"\n'),
            ("a benchmark's include of a folder that is not one", "bench/Bad.cpp", '#include "support/Thing.h"\n'),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                code, out = run_check({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(path + ":", out)

    def test_allowed_includes_pass(self):
        cases = [
            ("skipping a layer downwards", "app/Ok.cpp", '#include "platform/base/wintypes.h"\n'),
            ("downwards between sub-folders", "app/trays/Ok.cpp", '#include "app/clocks/Clock.h"\n'),
            ("system headers", "timecore/Ok.cpp", "#include <vector>\n"),
            ("GCC's quad maths", "timecore/Ok.cpp", "#include <quadmath.h>\n"),
            ("a build that names Qt in a comment", "timecore/CMakeLists.txt", "# no Qt6::Core here\n"),
            ("Qt on the Qt side", "platform/ui/Ok.cpp", "#include <qstring.h>\n"),
            ("an include in a comment", "timecore/Ok.h", '// #include "app/main.cpp"\n'),
            ("a shipped table", "timecore/Ok.cpp", '#include "resources/tables/zones.inc"\n'),
            ("a test including from anywhere, from the root", "tests/app/Ok.cpp",
             '#include "app/clocks/Clock.h"\n#include "tests/support/FakeNow.h"\n#include "fuzz/support/F.h"\n'),
            ("a test's moc output", "tests/app/Ok.cpp", '#include "test_ok.moc"\n'),
            ("a benchmark reaching the sheets", "bench/Ok.cpp", '#include "mapui/controls/PageControls.h"\n'),
            ("a sheet given an engine header that does not include the engine", "mapui/features/Ok.cpp",
             '#include "mapengine/engine/Options.h"\n'),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                code, out = run_check({path: text})
                self.assertEqual(code, 0, out)


ARCHITECTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ARCHITECTURE.md")


def documented_arrows(text):
    """The folder table's "may include from" column, platform/* spelled out,
    for the folders of code (the data's row names none)."""
    arrows = {}
    for match in re.finditer(r"^\| `([a-z/]+)/` \|[^|]*\|([^|]*\S[^|]*)\|$", text, re.M):
        named = set()
        for name in re.findall(r"`([a-z/*]+)`", match.group(2)):
            named |= {"platform/ui", "platform/base"} if name == "platform/*" else {name}
        arrows[match.group(1)] = named
    return arrows


def documented_ranks(text):
    """The ranked sub-folders of each folder, "" standing for its top level,
    from the list of ranks under the heading that introduces them."""
    section = re.search(r"^### Inside .*?(?=^#)", text, re.M | re.S)
    ranks = {}
    listed = section.group(0) if section else ""
    for match in re.finditer(r"^- `([a-z]+)/`: (.*?)(?=\n\n|\n- )", listed, re.M | re.S):
        steps = re.sub(r"\s+", " ", match.group(2)).split(" → ")
        ranks[match.group(1)] = ["" if step.startswith("(top level") else step.strip("`") for step in steps]
    return ranks


class ArchitectureTest(unittest.TestCase):
    """ARCHITECTURE.md and the check's tables say the same thing."""

    def setUp(self):
        with open(ARCHITECTURE, encoding="utf-8") as f:
            self.text = f.read()

    def test_folder_table_matches(self):
        self.assertEqual(documented_arrows(self.text), check_layers.FOLDERS)

    def test_sub_folder_ranks_match(self):
        self.assertEqual(documented_ranks(self.text), check_layers.RANKS)


if __name__ == "__main__":
    unittest.main()
