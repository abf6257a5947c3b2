// A primitive whose face arrays the allocator refuses: a cylinder of 250000
// sides (a million faces) with every block over 16 MiB refused (its corner
// array, 36 MiB) or over 64 MiB (the brush's faces, some 90 MiB, after the
// arrays were had). The cylinder is left empty with the report, and the
// script goes on; the primitive wrote on into the arrays it never had.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

TEST(CSGAllocationLimits, APrimitiveWhoseArraysCannotBeHadIsLeftEmpty) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large primitives\"\n");
	dir.write("shapes.qv",
			"extends SceneTree\n"
			"func faces(shape):\n"
			"\tvar meshes = shape.get_meshes()\n"
			"\tvar count = 0\n"
			"\tif not meshes.empty():\n"
			"\t\tfor s in range(meshes[1].get_surface_count()):\n"
			"\t\t\tcount += meshes[1].surface_get_arrays(s)[Mesh.ARRAY_VERTEX].size() / 3\n"
			"\treturn count\n"
			"func _init():\n"
			"\tvar cylinder = CSGCylinder.new()\n"
			"\tcylinder.sides = 250000\n"
			"\troot.add_child(cylinder)\n"
			"\tvar box = CSGBox.new()\n"
			"\troot.add_child(box)\n"
			"\tyield(self, \"idle_frame\")\n"
			"\tyield(self, \"idle_frame\")\n"
			"\tprint(faces(cylinder), \" \", faces(box))\n"
			"\tquit()\n");
	for (const int cap_mb : { 16, 64 }) {
		SCOPED_TRACE(cap_mb);
		QuovenRun r = run_with_allocation_cap(dir, "shapes.qv", cap_mb);
		EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
		EXPECT_EQ(quoven_after_banner(r.out), "0 12\n") << r.err.substr(0, 3000);
		EXPECT_NE(r.err.find("CSG primitive settings ask for too many faces; the primitive is left empty."), std::string::npos) << r.err.substr(0, 3000);
		expect_no_sanitizer_report(r);
	}
#endif
}

} // namespace QV_TEST_UNIT
