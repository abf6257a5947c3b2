import time
def matgen(n, salt):
    m = []
    for i in range(n):
        row = []
        for j in range(n):
            row.append(float((i * 31 + j * 17 + salt) % 100) / 100.0)
        m.append(row)
    return m
def matmul(a, b, n):
    c = []
    for i in range(n):
        ai = a[i]
        row = []
        for j in range(n):
            s = 0.0
            for k in range(n):
                s += ai[k] * b[k][j]
            row.append(s)
        c.append(row)
    return c
def run():
    n = 120
    c = matmul(matgen(n, 1), matgen(n, 2), n)
    t = 0.0
    for i in range(n):
        for j in range(n):
            t += c[i][j]
    return int(t * 1000.0)
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
