#ifndef QV_BENCH_RATIO_H
#define QV_BENCH_RATIO_H

// Ratio rows: pairs an engine row with a standard row that does the same work.
// After the run, the benchmark program prints engine time / standard time for
// every pair whose two rows ran (bench/support/bench_main.cpp), and names the
// rows that are in no pair. Rows match by registered name plus the same
// argument suffix, so "BM_String_CopyThenWrite/16" is read against
// "BM_StdString_CopyThenWrite/16"; a standard row without arguments stands
// for every argument of the engine row, and a row run on one thread
// ("/threads:1") counts as the plain row. The time is CPU time, or real time for rows
// registered with UseRealTime, or the measured time of UseManualTime rows.
//
// Only pair like with like: a copy-on-write share is not a copy.

// Records one pair; returns 0 (for use in a static initialiser).
int qv_bench_ratio(const char *p_engine, const char *p_standard);
// Runs the benchmarks the command line chose, the ratios printed under the
// table (bench_main.cpp calls it; so does a program with a main of its own).
void qv_bench_run_with_ratios();

#define QV_BENCH_RATIO_JOIN2(m_a, m_b) m_a##m_b
#define QV_BENCH_RATIO_JOIN(m_a, m_b) QV_BENCH_RATIO_JOIN2(m_a, m_b)
// QV_BENCH_RATIO("BM_String_Find", "BM_StdString_Find"); at namespace scope.
#define QV_BENCH_RATIO(m_engine, m_standard) \
	static const int QV_BENCH_RATIO_JOIN(qv_bench_ratio_, __LINE__) = qv_bench_ratio(m_engine, m_standard)

#endif // QV_BENCH_RATIO_H
