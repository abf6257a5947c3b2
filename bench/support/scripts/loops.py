import time
def run():
    s = 0
    for i in range(3000):
        for j in range(3000):
            s = (s + i * j) % 1000003
    return s
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
