#ifndef QV_TEST_INHERITED_THREADS_H
#define QV_TEST_INHERITED_THREADS_H

// Makes Thread::wait_to_finish skip a thread that another process made: in
// a child a test forks, the parent's threads do not exist (see the .cpp).
// Call after the OS core has installed the thread functions, before any
// thread starts.
void join_only_threads_of_this_process();

#endif // QV_TEST_INHERITED_THREADS_H
