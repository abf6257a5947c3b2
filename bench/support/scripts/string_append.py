import time
def run():
    s = ""
    for i in range(100000):
        s += "ab"
    return len(s)
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
