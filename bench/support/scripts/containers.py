import time
def run():
    d = {}
    for i in range(1000000):
        d[i] = i
    s = 0
    for i in range(1000000):
        s += d[i]
    a = []
    for i in range(1000000):
        a.append((i * 7919) % 1000003)
    for i in range(1000000):
        s += a[i]
    a.sort()
    return (s + a[0] + a[999999]) % 1000003
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
