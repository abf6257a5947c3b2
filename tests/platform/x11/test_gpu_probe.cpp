// GPU choice: probes in child processes (scripted vendors, failures, a
// crash, messages too long for the pipe), the environment that leaves the
// choice alone, and the real GL probe on the test's X server.

#include "platform/x11/detect_prime_x11.h"
#include "tests/platform/x11/print_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// What probe 0 (default GPU) and probe 1 (DRI_PRIME=1) report; set before
// the children are forked, read in them. FAIL and CRASH are markers.
const char *const FAIL = "<fail>";
const char *const CRASH = "<crash>";
const char *const HANG = "<hang>";
std::string scripted_vendor[2];
std::string scripted_renderer[2];

bool scripted_probe(const char **r_vendor, const char **r_renderer) {
	const char *prime = getenv("DRI_PRIME");
	const int i = prime && strcmp(prime, "1") == 0 ? 1 : 0;
	if (scripted_vendor[i] == CRASH) {
		raise(SIGKILL);
	}
	if (scripted_vendor[i] == HANG) {
		for (;;) {
			pause(); // stuck, as a GL library on a lock the fork left held
		}
	}
	if (scripted_vendor[i] == FAIL) {
		return false;
	}
	*r_vendor = scripted_vendor[i].c_str();
	*r_renderer = scripted_renderer[i].c_str();
	return true;
}

// Probe 0 is the real GL one, probe 1 a scripted Intel GPU.
bool real_then_intel(const char **r_vendor, const char **r_renderer) {
	const char *prime = getenv("DRI_PRIME");
	if (prime && strcmp(prime, "1") == 0) {
		*r_vendor = "Intel";
		*r_renderer = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
		return true;
	}
	return gl_probe(r_vendor, r_renderer);
}

class GPUProbeTest : public testing::Test {
protected:
	ScopedEnv no_prime{ "DRI_PRIME", nullptr };

	void SetUp() override { set_gpu_probe_func(scripted_probe); }
	void TearDown() override { set_gpu_probe_func(nullptr); }

	void script(const std::string &p_vendor0, const std::string &p_vendor1) {
		scripted_vendor[0] = p_vendor0;
		scripted_vendor[1] = p_vendor1;
		scripted_renderer[0] = "renderer of " + p_vendor0;
		scripted_renderer[1] = "renderer of " + p_vendor1;
	}
};

} // namespace

TEST_F(GPUProbeTest, VendorsAreRanked) {
	struct Case {
		std::string vendor0, vendor1;
		int expected;
	};
	const Case cases[] = {
		{ "Intel", "NVIDIA Corporation", 1 },
		{ "NVIDIA Corporation", "Advanced Micro Devices, Inc.", 0 }, // a tie keeps the default
		{ "X.Org", FAIL, 0 }, // "Unknown" ranks 0
		{ FAIL, "nouveau", 1 },
		{ CRASH, "Intel Open Source Technology Center", 1 },
		{ "Mesa Project", "Some New Vendor", 0 },
		{ "Intel", "Intel", 0 },
		{ FAIL, FAIL, 0 },
	};
	for (const Case &c : cases) {
		script(c.vendor0, c.vendor1);
		EXPECT_EQ(detect_prime(), c.expected) << c.vendor0 << " / " << c.vendor1;
		EXPECT_EQ(getenv("DRI_PRIME"), nullptr); // only the second child saw it
	}
}

// A probe that never answers is killed at its time limit and its GPU
// counts as unknown: the start goes on.
TEST_F(GPUProbeTest, AProbeThatHangsIsGivenUp) {
	set_gpu_probe_time_limit(200);
	script(HANG, "NVIDIA Corporation");
	EXPECT_EQ(detect_prime(), 1);
	script("Intel", HANG);
	EXPECT_EQ(detect_prime(), 0);
	set_gpu_probe_time_limit(0);
}

TEST_F(GPUProbeTest, WhatIsPrinted) {
	script("Intel", "NVIDIA Corporation");
	{
		PrintCapture out;
		EXPECT_EQ(detect_prime(), 1);
		EXPECT_EQ(out.lines, (std::vector<std::string>{
									 "Found renderers:",
									 "Renderer 0: renderer of Intel with priority: 20",
									 "Renderer 1: renderer of NVIDIA Corporation with priority: 30",
									 "Using renderer: renderer of NVIDIA Corporation",
							 }));
	}
	script("X.Org", "X.Org");
	PrintCapture out;
	EXPECT_EQ(detect_prime(), 0);
	EXPECT_EQ(out.lines, (std::vector<std::string>{ "Only one GPU found, using default." }));
}

// The message is 200 bytes at most: a long renderer is cut, a vendor that
// fills the message leaves no renderer, and nothing is read past the end.
TEST_F(GPUProbeTest, LongTextsAreCut) {
	script("Intel", "");
	scripted_vendor[1] = std::string(150, 'v');
	scripted_renderer[1] = std::string(100, 'r');
	{
		PrintCapture out;
		detect_prime();
		EXPECT_EQ(out.count("Renderer 1: " + std::string(49, 'r') + " with priority: 0"), 1);
	}
	scripted_vendor[1] = std::string(250, 'v');
	PrintCapture out;
	detect_prime();
	EXPECT_EQ(out.count("Renderer 1:  with priority: 0"), 1);
}

TEST_F(GPUProbeTest, TheEnvironmentDecides) {
	script("Intel", "NVIDIA Corporation");
	TempDir libs;
	libs.write("libGL.so", "");
	struct Case {
		const char *variable;
		std::string value;
		std::vector<std::string> printed;
		const char *prime_after; // null: still unset
	};
	const Case cases[] = {
		{ "DRI_PRIME", "0", {}, "0" },
		{ "BUMBLEBEE_SOCKET", "/var/run/bumblebee.socket", { "Optirun/primusrun detected. Skipping GPU detection" }, nullptr },
		{ "PRIMUS_libGL", "/usr/lib/primus", { "Optirun/primusrun detected. Skipping GPU detection" }, nullptr },
		// The empty piece after the ":" looks at the root, which holds no libGL.
		{ "LD_LIBRARY_PATH", libs.path() + ":", { "Custom libGL override detected. Skipping GPU detection" }, nullptr },
		{ "LD_LIBRARY_PATH", libs.path() + ":" + libs.path(), { "Custom libGL override detected. Skipping GPU detection", "Custom libGL override detected. Skipping GPU detection" }, nullptr },
		{ "LD_LIBRARY_PATH", "/nonexistent", { "Detecting GPUs, set DRI_PRIME in the environment to override GPU detection logic.", "Found renderers:" }, "1" },
	};
	for (const Case &c : cases) {
		ScopedEnv set(c.variable, c.value.c_str());
		ScopedEnv prime_restored("DRI_PRIME", getenv("DRI_PRIME"));
		PrintCapture out;
		detect_prime_from_environment();
		const size_t shown = std::min(out.lines.size(), c.printed.size());
		EXPECT_EQ(std::vector<std::string>(out.lines.begin(), out.lines.begin() + shown), c.printed) << c.variable << "=" << c.value;
		if (c.prime_after) {
			ASSERT_NE(getenv("DRI_PRIME"), nullptr);
			EXPECT_STREQ(getenv("DRI_PRIME"), c.prime_after);
		} else {
			EXPECT_EQ(getenv("DRI_PRIME"), nullptr) << c.variable;
		}
	}
	// The winning case also tells the user how to turn the choice off.
	ScopedEnv prime_restored("DRI_PRIME", nullptr);
	PrintCapture out;
	detect_prime_from_environment();
	EXPECT_EQ(out.count("Found discrete GPU, setting DRI_PRIME=1 to use it."), 1);
	EXPECT_EQ(out.count("Note: Set DRI_PRIME=0 in the environment to disable Quoven from using the discrete GPU."), 1);
}

// The real probe on the test's X server: Mesa's software renderer answers
// in the child, and the scripted Intel GPU outranks its unlisted vendor.
TEST(GPUProbeReal, GLProbeOnTheDisplay) {
	if (!getenv("DISPLAY")) {
		GTEST_SKIP() << "no X server";
	}
	ScopedEnv no_prime("DRI_PRIME", nullptr);
	set_gpu_probe_func(real_then_intel);
	PrintCapture out;
	EXPECT_EQ(detect_prime(), 1);
	set_gpu_probe_func(nullptr);
	ASSERT_GE(out.lines.size(), 2u);
	EXPECT_EQ(out.lines[1].rfind("Renderer 0: llvmpipe", 0), 0u) << out.lines[1];

	// Without a display both real probes fail alike: the default GPU stays.
	ScopedEnv no_display("DISPLAY", nullptr);
	EXPECT_EQ(detect_prime(), 0);
}

// Both GPUs are probed, however many render devices the machine has: each
// probe child makes its small window on the display.
TEST(GPUProbeReal, BothGPUsAreProbedOnAnyMachine) {
	if (!getenv("DISPLAY")) {
		GTEST_SKIP() << "no X server";
	}
	ScopedEnv no_prime("DRI_PRIME", nullptr);
	Display *peer = XOpenDisplay(nullptr);
	ASSERT_NE(peer, nullptr);
	XSelectInput(peer, DefaultRootWindow(peer), SubstructureNotifyMask);
	XSync(peer, False);
	detect_prime();
	XSync(peer, False);
	int probe_windows = 0;
	while (XPending(peer)) {
		XEvent e;
		XNextEvent(peer, &e);
		probe_windows += e.type == CreateNotify && e.xcreatewindow.width == 10 && e.xcreatewindow.height == 10;
	}
	XCloseDisplay(peer);
	EXPECT_EQ(probe_windows, 2);
}

} // namespace QV_TEST_UNIT
