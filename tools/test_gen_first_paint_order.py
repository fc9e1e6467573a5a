#!/usr/bin/env python3
"""The start-up order's generator reads the program's functions out of a
callgrind profile and spells each as the section the compiler put it in."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_first_paint_order as gen  # noqa: E402

# A profile in callgrind's compressed-name form: names are given once, with
# their number, and later lines use the number alone.
PROFILE = """\
events: Ir
ob=(1) /usr/lib/libQt6Core.so.6
fn=(1) _ZN7QObjectC2EPS_
0 10
ob=(2) /build/app/chronovista
fn=(2) _ZN4CWnd6CreateERK4RECT
0 5
cob=(1)
cfn=(1)
calls=1 0
0 10
fn=(3) _ZN4CWnd10WindowProcEjml'2
0 3
fn=(4) _ZN4CWnd10WindowProcEjml.localalias
0 3
fn=(5) _ZN10CMapEngineC1Ev
0 4
fn=(6) _ZN10CMapEngineD1Ev
0 4
fn=(7) _ZN10CMapEngine6RenderEP3CDCPj.cold
0 1
fn=(8) _GLOBAL__sub_I_MapEngine.cpp
0 1
fn=(9) main
0 1
fn=(10) 0x0000000000017cf0
0 1
fn=(2)
0 1
ob=(1)
fn=(11) _ZN7QWidget4showEv
0 1
ob=(3) ???
fn=(12) _ZN10CMapEngine9PaintViewEP3CDC
0 1
fn=(13) 0x0000000008eef000
0 1
"""


class FunctionsOfTheProgram(unittest.TestCase):
    def test_each_case(self):
        order = gen.program_functions(PROFILE.splitlines(), "chronovista")
        cases = [
            # (function, kept, why)
            ("_ZN4CWnd6CreateERK4RECT", True, "a plain function, once though named twice"),
            ("_ZN4CWnd10WindowProcEjml", True, "recursion depth and local alias folded"),
            ("_ZN10CMapEngineC2Ev", True, "complete constructor lives in the base one's section"),
            ("_ZN10CMapEngineD2Ev", True, "so does the complete destructor"),
            ("_ZN10CMapEngine6RenderEP3CDCPj.cold", False, "cold parts stay with unlikely code"),
            ("_GLOBAL__sub_I_MapEngine.cpp", True, "static constructor"),
            ("main", True, "main"),
            ("0x0000000000017cf0", False, "an address is no section name"),
            ("_ZN7QObjectC2EPS_", False, "another library's function"),
            ("_ZN7QWidget4showEv", False, "another library's, after the program's"),
            ("_ZN10CMapEngine9PaintViewEP3CDC", True, "the program's, in a mapping valgrind left unnamed"),
            ("0x0000000008eef000", False, "unnamed code in an unnamed mapping"),
        ]
        for name, kept, why in cases:
            with self.subTest(why):
                self.assertEqual(name in order, kept, name)
        self.assertEqual(order.count("_ZN4CWnd10WindowProcEjml"), 1)
        self.assertEqual(order[0], "_ZN4CWnd6CreateERK4RECT")

    def test_sections_and_script(self):
        text = gen.script(["_ZN4CWnd6CreateERK4RECT", "main", "_GLOBAL__sub_I_MapEngine.cpp"])
        self.assertIn("    *(.text._ZN4CWnd6CreateERK4RECT)\n", text)
        self.assertIn("    *(.text.startup.main)\n", text)
        self.assertIn("    *(.text.startup._GLOBAL__sub_I_MapEngine.cpp)\n", text)
        self.assertIn("}\nINSERT BEFORE .text;\n", text)
        # The resources' block, which resembed names kBytes, has its own
        # place ahead of the other read-only data.
        self.assertIn("    *(.rodata._ZL6kBytes)\n", text)
        self.assertTrue(text.rstrip().endswith("INSERT BEFORE .rodata;"))

    def test_code_of_an_object_without_a_section_per_function_goes_whole(self):
        # libgcc's processor probe: several functions, one object, one line.
        text = gen.script(["__cpu_indicator_init", "get_available_features.constprop.0",
                           "set_cpu_feature.constprop.0", "_ZN4CWnd6CreateERK4RECT"])
        self.assertEqual(text.count("*libgcc.a:cpuinfo.o(.text.startup .text)"), 1)
        self.assertNotIn(".text.get_available_features", text)
        self.assertIn("    *(.text._ZN4CWnd6CreateERK4RECT)\n", text)

    def test_start_files_and_the_functions_of_thunks_are_placed(self):
        text = gen.script(["_ZThn168_NK16CChronovistaCtrl15GetDisplayClockEv",
                           "_ZTv0_n24_N5CTray6OnSizeEii", "_ZN4CWnd6CreateERK4RECT"])
        for line in ["*crt1.o(.text)", "*crtbegin*.o(.text)",
                     "*(.text._ZThn168_NK16CChronovistaCtrl15GetDisplayClockEv)",
                     "*(.text._ZNK16CChronovistaCtrl15GetDisplayClockEv)",
                     "*(.text._ZTv0_n24_N5CTray6OnSizeEii)", "*(.text._ZN5CTray6OnSizeEii)"]:
            with self.subTest(line):
                self.assertEqual(text.count("    %s\n" % line), 1)
        # A plain function is no thunk.
        self.assertEqual(text.count("CWnd6Create"), 1)

    def test_a_kernel_chosen_by_the_processor_goes_in_with_its_siblings(self):
        # The profile's machine ran the AVX2 one; another runs the SSSE3 or
        # the plain one. Each sibling's name is spelt with its own length.
        text = gen.script(["_ZN10shadelanes12WidenRgbAvx2EPKhPji", "_ZN4CWnd6CreateERK4RECT"])
        cases = [
            ("_ZN10shadelanes12WidenRgbAvx2EPKhPji", 1, "the one profiled"),
            ("_ZN10shadelanes13WidenRgbSsse3EPKhPji", 1, "a sibling of a longer name"),
            ("_ZN10shadelanes14WidenRgbScalarEPKhPji", 1, "the plain sibling"),
            ("_ZN10shadelanes12WidenRgbSse2EPKhPji", 1, "a sibling of the same length"),
            ("_ZN10shadelanes9WidenRgbEPKhPji", 0, "no variant is no sibling"),
        ]
        for name, count, why in cases:
            with self.subTest(why):
                self.assertEqual(text.count("    *(.text.%s)\n" % name), count)
        # A variant's name inside a longer one, or a name that is only a
        # variant's, has no siblings.
        for name in ["_ZN10shadelanes6ScalarEv", "_ZN4Sse29AvxHelperEv", "_ZN4CWnd6CreateERK4RECT"]:
            with self.subTest(name):
                self.assertEqual(gen.variant_siblings(name), [name])
        # The kernel of a class or namespace named like a variant.
        self.assertIn("_ZN4Sse213BlendRowsAvx2Ev", gen.variant_siblings("_ZN4Sse213BlendRowsSse2Ev"))

    def test_objects_give_the_section_a_function_lies_in(self):
        # objdump -t of an object: a lambda's move constructor the compiler
        # folded into its copy constructor's section, a hidden function, a
        # complete-object constructor in its base-object one's section, and
        # lines that are no function's.
        dump = (
            "0000000000000000 l    d  .text._ZZ1fvENUlvE_C2ERKS_\t0000000000000000 .text._ZZ1fvENUlvE_C2ERKS_\n"
            "0000000000000000 l     F .text._ZZ1fvENUlvE_C2ERKS_\t0000000000000024 _ZZ1fvENUlvE_C2ERKS_\n"
            "0000000000000000 l     F .text._ZZ1fvENUlvE_C2ERKS_\t0000000000000024 _ZZ1fvENUlvE_C1EOS_\n"
            "0000000000000000 g     F .text._Z4Hidev\t0000000000000010 .hidden _Z4Hidev\n"
            "0000000000000000 g     F .text._ZN4CWndC2Ev\t0000000000000030 _ZN4CWndC1Ev\n"
            "0000000000000000 g     O .data.rel.ro._ZTV4CWnd\t0000000000000040 _ZTV4CWnd\n"
            "0000000000000000         *UND*\t0000000000000000 _ZN7QObjectC2EPS_\n"
        )
        sections = gen.object_sections([dump])
        cases = [
            ("folded into another's section", "_ZZ1fvENUlvE_C1EOS_", "*(.text._ZZ1fvENUlvE_C2ERKS_)"),
            ("as the profile's names bring it", "_ZZ1fvENUlvE_C2EOS_", "*(.text._ZZ1fvENUlvE_C2ERKS_)"),
            ("hidden", "_Z4Hidev", "*(.text._Z4Hidev)"),
            ("complete-object constructor", "_ZN4CWndC2Ev", "*(.text._ZN4CWndC2Ev)"),
            ("not in the objects: by its name", "_ZN4CWnd6CreateERK4RECT", "*(.text._ZN4CWnd6CreateERK4RECT)"),
            ("an object without sections per function", "__cpu_indicator_init",
             "*libgcc.a:cpuinfo.o(.text.startup .text)"),
        ]
        for why, function, expected in cases:
            with self.subTest(why):
                self.assertEqual(gen.rule(function, sections), expected)
        self.assertNotIn("_ZTV4CWnd", sections)
        self.assertNotIn("_ZN7QObjectC2EPS_", sections)
        text = gen.script(["_ZZ1fvENUlvE_C1EOS_", "_ZZ1fvENUlvE_C2ERKS_"], sections)
        self.assertEqual(text.count("*(.text._ZZ1fvENUlvE_C2ERKS_)"), 1)

    def test_the_profiled_programs_build_tree_gives_its_objects(self):
        with tempfile.TemporaryDirectory() as d:
            own = os.path.join(d, "app", "CMakeFiles", "chronovista.dir")
            os.makedirs(own)
            os.makedirs(os.path.join(d, "platform", "base"))
            for path in (os.path.join(d, "platform", "base", "libplatform_base.a"), os.path.join(own, "main.cpp.o"),
                         os.path.join(d, "app", "CMakeFiles", "other.o")):
                open(path, "w").close()
            lines = ["ob=(1) /usr/lib/libc.so.6", "ob=(2) %s/app/chronovista" % d]
            self.assertEqual(gen.build_objects(lines, "chronovista"),
                             sorted([os.path.join(own, "main.cpp.o"),
                                     os.path.join(d, "platform", "base", "libplatform_base.a")]))
            self.assertEqual(gen.build_objects(lines[:1], "chronovista"), [])
            # Valgrind may leave the program's object unnamed; its command
            # names it.
            command = ["cmd:  %s/app/chronovista --flag" % d, "ob=(2) ???"]
            self.assertEqual(gen.build_objects(command, "chronovista"), gen.build_objects(lines, "chronovista"))
            # What is there but no object is refused, not passed over.
            profile = os.path.join(d, "start.cg")
            with open(profile, "w") as f:
                f.write(PROFILE.replace("/build/app/chronovista", d + "/app/chronovista"))
            out = os.path.join(d, "order.ld")
            self.assertEqual(gen.main(["gen", profile, out]), 1)
            self.assertFalse(os.path.exists(out))

    @unittest.skipUnless(shutil.which("cc") and shutil.which("objdump"), "needs cc and objdump")
    def test_a_real_objects_sections_are_read(self):
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "f.c")
            with open(source, "w") as f:
                # Put in a section not named after it, as the compiler may.
                f.write("__attribute__((section(\".text.elsewhere\"))) int Twice(int v) { return 2 * v; }\n")
            obj = os.path.join(d, "f.o")
            subprocess.run(["cc", "-c", "-O1", "-ffunction-sections", source, "-o", obj], check=True)
            profile = os.path.join(d, "start.cg")
            with open(profile, "w") as f:
                f.write("events: Ir\nob=(1) /x/app/chronovista\nfn=(1) Twice\n0 3\n")
            out = os.path.join(d, "order.ld")
            self.assertEqual(gen.main(["gen", profile, out, "chronovista", "--objects", obj]), 0)
            with open(out) as f:
                self.assertIn("    *(.text.elsewhere)\n", f.read())

    def test_bad_input_is_refused_with_a_message(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "order.ld")
            missing = os.path.join(d, "none.cg")
            self.assertEqual(gen.main(["gen", missing, out]), 1)
            empty = os.path.join(d, "empty.cg")
            with open(empty, "w") as f:
                f.write("events: Ir\nob=(1) /usr/lib/libc.so.6\nfn=(1) malloc\n")
            self.assertEqual(gen.main(["gen", empty, out]), 1)
            self.assertFalse(os.path.exists(out))
            self.assertEqual(gen.main(["gen"]), 2)
            good = os.path.join(d, "start.cg")
            with open(good, "w") as f:
                f.write(PROFILE)
            self.assertEqual(gen.main(["gen", good, out, "chronovista", "--objects",
                                       os.path.join(d, "none.a")]), 1)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
