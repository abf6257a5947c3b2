#!/bin/sh
# Runs a test program. When it ends in the leak checker's own crash at exit
# ("LeakSanitizer has encountered a fatal error"), it runs once more; any
# other failure, a reported leak included, stands as it is. The one cause
# of that crash found so far, the sanitizer's guess of the bounds of Mesa's
# and LLVM's dynamic TLS blocks, is off in the test environment
# (intercept_tls_get_addr=0, leak_check_dynamic_tls).
# Commands by their full path: some entries run with a PATH of their own
# (the X11 suites hold only the programs they call there).
out=$(/usr/bin/mktemp)
"$@" >"$out" 2>&1
status=$?
/usr/bin/cat "$out"
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && /usr/bin/grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
	! /usr/bin/grep -q "^\[  FAILED  \]" "$out"; then
	echo "note: the leak checker crashed at exit after every test passed; running again"
	"$@"
	status=$?
fi
/usr/bin/rm -f "$out"
exit "$status"
