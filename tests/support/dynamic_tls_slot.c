/* A library with thread-local data of its own, opened at run time by
 * dynamic_tls_exit.c: glibc gives each thread that touches the slot a block
 * taken from malloc. The slot is small so that the block falls in the
 * allocator's smallest classes, where it often starts 16 bytes into a page. */
__thread char qv_dynamic_tls_slot[8];

char *qv_dynamic_tls_touch(void) {
	qv_dynamic_tls_slot[0] = 1;
	return qv_dynamic_tls_slot;
}
