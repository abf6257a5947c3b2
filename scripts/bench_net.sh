#!/usr/bin/env bash
# The network benchmarks with every outside peer they compare against: builds
# them (release flags), starts nginx (light) on loopback with a private
# configuration in a temporary folder serving a 100 MB file, and runs
# network_bench (download rows beside curl) and secure_network_bench (TLS
# beside openssl and curl; WebSocket beside python3-websockets and
# libwebsockets). Arguments go to both programs (for example
# --benchmark_filter=Nginx). nginx is stopped on exit, whatever happens.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing
mkdir -p "$ROOT/build"
qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- network_bench secure_network_bench lws_echo

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A port the kernel just handed out and released.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/www" "$work/tmp"
head -c 100000000 /dev/zero > "$work/www/100mb.bin"
# nginx's workers drop to an unprivileged user when started as root: they
# must be able to read the files.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/100mb.bin"
cat > "$work/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
EOF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
ready=0
end=$((SECONDS + 10))
while [ "$SECONDS" -lt "$end" ]; do
  if curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/100mb.bin"; then
    ready=1
    break
  fi
  if ! kill -0 "$nginx_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "bench_net: nginx did not answer within 10 s" >&2
  cat "$work/error.log" >&2 || true
  exit 1
fi

export QV_BENCH_NGINX_PORT="$port"
for b in network_bench secure_network_bench; do
  echo "== $b"
  "$ROOT/build/bench/bench/$b" "$@"
done
