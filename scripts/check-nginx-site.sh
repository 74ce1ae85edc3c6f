#!/usr/bin/env bash
# Checks deploy/nginx/zalt-server.conf as shipped (only its certificate paths, log folder and ports
# changed): nginx -t with a throw-away certificate, then nginx in front of the real server on the
# loopback. A login through it from 127.0.0.2 must be logged by the server with that address (the
# address a client writes in its own X-Forwarded-For ignored), a right login must get a Secure
# cookie over the server's plain HTTP, and nginx's access log must hold no query string.
#   scripts/check-nginx-site.sh build/backend/zalt-server
# Exit 77 (a skip for CTest) when nginx, curl or openssl is missing.
set -euo pipefail

server=$(realpath "${1:?uso: $0 caminho/do/zalt-server}")
site=$(cd "$(dirname "$0")/.." && pwd)/deploy/nginx/zalt-server.conf
for tool in nginx curl openssl; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null || {
    echo "SKIP: $tool ausente"; exit 77; }
done
export PATH=$PATH:/usr/sbin

source "$(dirname "$0")/lib/demo-server.sh" # free_port
work=$(mktemp -d)
server_pid="" nginx_pid=""
cleanup() {
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FALHOU: $*" >&2; exit 1; }

host=zalt.exemplo.com.br
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=$host" \
  -addext "subjectAltName=DNS:$host" -keyout "$work/servidor.key" -out "$work/servidor.crt" 2>/dev/null
mkdir -p "$work/logs" "$work/tmp"
chmod -R a+rX "$work"

# The server first, on a free port of its own choosing (it names it when it starts).
"$server" --db "$work/zalt.db" --demo --port 0 --trusted-proxy 127.0.0.1 >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
server_port=""
for _ in $(seq 1 600); do
  server_port=$(sed -n 's#.*escutando em http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$work/server.log" | head -1)
  [[ -n "$server_port" ]] && break
  kill -0 "$server_pid" 2>/dev/null || fail "o servidor não iniciou: $(cat "$work/server.log")"
  sleep 0.5
done
[[ -n "$server_port" ]] || fail "o servidor não informou a porta"

https_port=$(free_port)

sed -e "s#/etc/zalt-server/servidor\.crt#$work/servidor.crt#" \
    -e "s#/etc/zalt-server/servidor\.key#$work/servidor.key#" \
    -e "s#/var/log/nginx/#$work/logs/#" \
    -e "s#listen 443 ssl;#listen 127.0.0.1:$https_port ssl;#" \
    -e "s#listen \[::\]:443 ssl;##" \
    -e "s#server 127\.0\.0\.1:8080;#server 127.0.0.1:$server_port;#" \
    "$site" >"$work/site.conf"
for changed in "$work/servidor.crt" "127.0.0.1:$https_port ssl" "127.0.0.1:$server_port;"; do
  grep -qF "$changed" "$work/site.conf" || fail "o site mudou de forma: $changed não foi posto"
done
cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  include $work/site.conf;
}
CONF
nginx -t -q -p "$work" -c "$work/nginx.conf" || fail "nginx -t recusou o site"
nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx.stderr" &
nginx_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$https_port") 2>/dev/null && break
  sleep 0.1
done

# curl from 127.0.0.2 through nginx; prints the reply's headers and body.
through_nginx() {
  curl -sS -D - --max-time 60 --interface 127.0.0.2 --cacert "$work/servidor.crt" \
    --resolve "$host:$https_port:127.0.0.1" "$@" \
    "https://$host:$https_port/Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=$password"
}
password=senha-errada-77
wrong=$(through_nginx -H "X-Forwarded-For: 203.0.113.9") || fail "o login errado não passou pelo nginx"
grep -q 'STATUS="Usuário ou senha inválidos."' <<<"$wrong" || fail "resposta inesperada: $wrong"
password=zalt-admin
right=$(through_nginx -H "X-Forwarded-Proto: http") || fail "o login certo não passou pelo nginx"
grep -qi '^set-cookie: ZALTSESSAO=.*; Secure' <<<"$right" || fail "cookie sem Secure atrás do HTTPS: $right"

for _ in $(seq 1 100); do
  grep -q ' ENTRADA ' "$work/server.log" && break
  sleep 0.1
done
grep -q ' FALHA 127\.0\.0\.2 LOGIN EMPRESA="100" USUARIO="admin" ' "$work/server.log" ||
  fail "o servidor não registrou o endereço do cliente: $(cat "$work/server.log")"
grep -q ' ENTRADA 127\.0\.0\.2 LOGIN ' "$work/server.log" || fail "login certo sem o endereço do cliente"
! grep -q '203\.0\.113\.9' "$work/server.log" || fail "o X-Forwarded-For do cliente foi aceito"

kill "$nginx_pid" && wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""
access="$work/logs/zalt-server.access.log"
[[ $(grep -c '/Zuvurazev/ZaltEmissao.asp' "$access") -eq 2 ]] || fail "log de acesso inesperado: $(cat "$access")"
! grep -qE 'SENHA|zalt-admin|senha-errada|\?' "$access" || fail "o log de acesso guarda a consulta: $(cat "$access")"
! grep -qE 'SENHA|zalt-admin|senha-errada' "$work/logs/"*error.log 2>/dev/null || fail "o log de erros guarda a consulta"
echo "OK: nginx -t, o endereço do cliente, o cookie Secure e o log de acesso sem a consulta"
