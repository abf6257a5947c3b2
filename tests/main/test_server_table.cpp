// The server table walked point by point in the order the process reaches
// the points, with every row's functions replaced by recorders: the order
// in which set-up makes, the frame loop steps and shutdown frees the
// engine's servers, that a server added as one row is made, stepped and
// freed at its points among the others, and that a failed maker stops its
// point.

#include "main/server_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<std::string> walked; // "<point> <row name>" for every recorded call, in order
std::vector<std::string> names; // the names of the recording rows, by index
std::string point; // the point being walked
int failing_row = -1; // the row whose maker fails

template <size_t I>
bool record_make() {
	walked.push_back(point + " " + names[I]);
	return (int)I != failing_row;
}

template <size_t I>
void record_free() {
	walked.push_back(point + " " + names[I]);
}

template <size_t I>
void record_step(double) {
	walked.push_back(point + " " + names[I]);
}

const size_t max_rows = 24;

// p_rows with each function replaced by the recorder of its row; a null
// maker (made elsewhere) and empty step slots stay so.
template <size_t... I>
std::vector<ServerRow> recording(std::vector<ServerRow> p_rows, std::index_sequence<I...>) {
	static bool (*const makers[])() = { record_make<I>... };
	static void (*const freers[])() = { record_free<I>... };
	static void (*const steppers[])(double) = { record_step<I>... };
	names.clear();
	for (size_t i = 0; i < p_rows.size(); i++) {
		ServerRow &row = p_rows[i];
		names.push_back(row.name);
		row.make = row.make ? makers[i] : nullptr;
		row.free = freers[i];
		for (ServerStep &step : row.steps) {
			step.run = step.run ? steppers[i] : nullptr;
		}
	}
	return p_rows;
}

std::vector<ServerRow> engine_rows() {
	const ServerTable &table = server_table();
	return std::vector<ServerRow>(table.rows, table.rows + table.count);
}

// Every point once, in the order of a run: set-up and the OS's start, one
// physics step and one frame, shutdown with the OS's finalisation.
std::vector<std::string> walk_a_run(const std::vector<ServerRow> &p_rows) {
	EXPECT_LE(p_rows.size(), max_rows);
	const std::vector<ServerRow> rows = recording(p_rows, std::make_index_sequence<max_rows>());
	const ServerTable table = { rows.data(), (int)rows.size() };
	walked.clear();
	const std::pair<const char *, ServerMakePoint> makes[] = {
		{ "first", MADE_FIRST }, { "settings", MADE_WITH_SETTINGS }, { "services", MADE_WITH_SERVICES },
		{ "packs", MADE_WITH_PACKS }, { "on request", MADE_ON_REQUEST }, { "context", MADE_WITH_CONTEXT },
		{ "window", MADE_AFTER_WINDOW }, { "modules", MADE_AFTER_MODULES }
	};
	for (const auto &m : makes) {
		point = std::string("make ") + m.first;
		server_table_make(m.second, table);
	}
	const std::pair<const char *, ServerStepPoint> steps[] = {
		{ "start", STEP_START }, { "physics sync", STEP_PHYSICS_SYNC }, { "physics", STEP_PHYSICS },
		{ "draw", STEP_DRAW }, { "frame end", STEP_FRAME_END }, { "shutdown", STEP_SHUTDOWN }
	};
	for (const auto &s : steps) {
		point = std::string("step ") + s.first;
		server_table_step(s.second, 0, table);
	}
	const std::pair<const char *, ServerFreePoint> frees[] = {
		{ "before types", FREED_BEFORE_TYPES }, { "after types", FREED_AFTER_TYPES }, { "context", FREED_WITH_CONTEXT },
		{ "after os", FREED_AFTER_OS }, { "packs", FREED_WITH_PACKS }, { "core", FREED_WITH_CORE }
	};
	for (const auto &f : frees) {
		point = std::string("free ") + f.first;
		server_table_free(f.second, table);
	}
	return walked;
}

// The engine's run: set-up (one and two) makes, the frame loop steps and
// shutdown frees in the order of the start-up, frame and shutdown steps.
const std::vector<std::string> engine_run = {
	"make first Engine",
	"make settings ProjectSettings",
	"make settings InputMap",
	"make services TranslationServer",
	"make services Performance",
	"make packs PackedData",
	"make context RedoruRezize",
	"make window AudioServer",
	"make window ARVRServer",
	"make modules CameraServer",
	"make modules PhysicsServer",
	"make modules Physics2DServer",
	"step start RedoruRezize",
	"step physics sync PhysicsServer",
	"step physics sync Physics2DServer",
	"step physics PhysicsServer",
	"step physics Physics2DServer",
	"step draw RedoruRezize",
	"step frame end AudioServer",
	"step shutdown RedoruRezize",
	"free before types ARVRServer",
	"free after types AudioServer",
	"free after types CameraServer",
	"free context RedoruRezize",
	"free after os PhysicsServer",
	"free after os Physics2DServer",
	"free packs PackedData",
	"free packs FileAccessNetworkClient",
	"free core Performance",
	"free core InputMap",
	"free core TranslationServer",
	"free core ProjectSettings",
	"free core Engine",
};

} // namespace

TEST(ServerTable, TheEngineRowsKeepTheOrderOfARun) {
	failing_row = -1;
	EXPECT_EQ(walk_a_run(engine_rows()), engine_run);
}

TEST(ServerTable, ANewServerIsOneRow) {
	failing_row = -1;
	std::vector<ServerRow> rows = engine_rows();
	// Its functions are replaced by recorders, as every row's are.
	rows.push_back({ "NewServer", MADE_AFTER_MODULES, FREED_AFTER_TYPES, record_make<0>, record_free<0>,
			{ { STEP_FRAME_END, record_step<0> }, { STEP_PHYSICS_SYNC, record_step<0> } } });

	std::vector<std::string> expected = engine_run;
	const std::pair<const char *, const char *> after[] = {
		{ "make modules Physics2DServer", "make modules NewServer" },
		{ "step physics sync Physics2DServer", "step physics sync NewServer" },
		{ "step frame end AudioServer", "step frame end NewServer" },
		{ "free after types CameraServer", "free after types NewServer" },
	};
	for (const auto &a : after) {
		auto at = std::find(expected.begin(), expected.end(), a.first);
		ASSERT_NE(at, expected.end()) << a.first;
		expected.insert(at + 1, a.second);
	}
	EXPECT_EQ(walk_a_run(rows), expected);
}

TEST(ServerTable, AFailedMakerStopsItsPointOnly) {
	const ServerRow rows[] = {
		{ "A", MADE_AFTER_MODULES, FREED_AFTER_OS, record_make<0>, record_free<0>, {} },
		{ "B", MADE_AFTER_MODULES, FREED_AFTER_OS, record_make<1>, record_free<1>, {} },
		{ "C", MADE_AFTER_MODULES, FREED_AFTER_OS, record_make<2>, record_free<2>, {} },
		{ "D", MADE_AFTER_WINDOW, FREED_AFTER_OS, record_make<3>, record_free<3>, {} },
	};
	const ServerTable table = { rows, 4 };
	names = { "A", "B", "C", "D" };
	point = "make";
	walked.clear();
	failing_row = 1;
	EXPECT_TRUE(server_table_make(MADE_AFTER_WINDOW, table));
	EXPECT_FALSE(server_table_make(MADE_AFTER_MODULES, table));
	// Freeing takes every row of its point, made or not: each frees only what it made.
	point = "free";
	server_table_free(FREED_AFTER_OS, table);
	failing_row = -1;
	const std::vector<std::string> expected = { "make D", "make A", "make B", "free A", "free B", "free C", "free D" };
	EXPECT_EQ(walked, expected);
}

} // namespace QV_TEST_UNIT
