#!/usr/bin/env bash
# Checks deploy/nginx/zalt-server.conf installed as the README's step 9 says, its commands run as
# written in a private folder (/etc/nginx and the installed share/zalt-server moved there, nginx on a
# configuration of Debian's shape that includes sites-enabled/*), the editor's part done here: only the
# site's certificate paths, log folder and ports changed, and an RSA certificate added beside its
# elliptic-curve one. nginx -t must pass, with the site's own installation comment naming the same
# file. Then nginx in front of the real server on the loopback. Its handshakes must follow
# the server's own TLS policy (applyPolicy() in backend/http/TlsIdentity.cpp): the groups X25519,
# P-256 and P-384 only, in TLS 1.2 ECDHE with AES-GCM or ChaCha20-Poly1305 only, and tickets that
# live as long as the server's sessions. A login through it from 127.0.0.2 must be logged by the
# server with that address (the address a client writes in its own X-Forwarded-For ignored), a
# right login must get a Secure cookie over the server's plain HTTP, and nginx's access log must
# hold no query string. Last, the README's look at the certificate's end behind nginx: the end of the
# certificate served, and the check within 30 days; renewed as step 4 does, the certificate served is
# the old one until nginx is reloaded (step 7), then the new one.
#   scripts/check-nginx-site.sh build/backend/zalt-server
# Exit 77 (a skip for CTest) when nginx, curl or openssl is missing.
set -euo pipefail

server=$(realpath "${1:?uso: $0 caminho/do/zalt-server}")
sources=$(cd "$(dirname "$0")/.." && pwd)
site=$sources/deploy/nginx/zalt-server.conf
readme=$sources/README.md
for tool in nginx curl openssl; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null || {
    echo "SKIP: $tool ausente"; exit 77; }
done
export PATH=$PATH:/usr/sbin

source "$(dirname "$0")/lib/demo-server.sh" # free_port
source "$(dirname "$0")/lib/readme.sh"      # readme_block
work=$(mktemp -d)
server_pid=""
# nginx runs as a daemon, its master's pid in the file its configuration names.
stop_nginx() {
  local pid
  pid=$(cat "$work/nginx.pid" 2>/dev/null) || return 0
  kill -QUIT "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
}
cleanup() {
  stop_nginx
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FALHOU: $*" >&2; exit 1; }

host=zalt.exemplo.com.br
# The site's certificate as the README makes it (P-256), and an RSA one, as a public authority may
# give, so that the RSA suites (static RSA among them) can be offered at all: valid for DAYS, made
# beside the live files and moved into place, as the README's step 4 does.
make_certificates() {
  local days=$1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days "$days" -subj "/CN=$host" \
    -addext "subjectAltName=DNS:$host" -keyout "$work/servidor.key.novo" -out "$work/servidor.pem.novo" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=$host" \
    -addext "subjectAltName=DNS:$host" -keyout "$work/rsa.key.novo" -out "$work/rsa.pem.novo" 2>/dev/null
  chmod a+r "$work"/*.novo
  for file in servidor.key servidor.pem rsa.key rsa.pem; do mv "$work/$file.novo" "$work/$file"; done
}
make_certificates 1
cat "$work/servidor.pem" "$work/rsa.pem" >"$work/confiaveis.pem"
mkdir -p "$work/logs" "$work/tmp"
chmod -R a+rX "$work"

# The server first, on a free port of its own choosing (it names it when it starts).
# Its log exists before the server's shell opens it, so that the first look never fails (set -e).
: >"$work/server.log"
"$server" --db "$work/zalt.db" --demo --port 0 --trusted-proxy 127.0.0.1 >"$work/server.out" 2>>"$work/server.log" &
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

# What cmake --install puts in share/zalt-server, and /etc/nginx as Debian's package leaves it: an
# nginx.conf whose http block includes sites-enabled/*.
etc=$work/etc/nginx
mkdir -p "$work/share/nginx" "$etc/sites-available" "$etc/sites-enabled"
cp "$site" "$work/share/nginx/"
cat >"$etc/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  include $etc/sites-enabled/*;
}
CONF
# The editor's part: the test's certificates, log folder and ports in the site.
edit_site() {
  sed -i -e "s#/etc/zalt-server/servidor\.pem#$work/servidor.pem#" \
    -e "s#/etc/zalt-server/servidor\.key#$work/servidor.key#" \
    -e "\#^ *ssl_certificate_key $work/servidor\.key;#a\\    ssl_certificate $work/rsa.pem; ssl_certificate_key $work/rsa.key;" \
    -e "s#/var/log/nginx/#$work/logs/#" \
    -e "s#listen 443 ssl;#listen 127.0.0.1:$https_port ssl;#" \
    -e "s#listen \[::\]:443 ssl;##" \
    -e "s#server 127\.0\.0\.1:8080;#server 127.0.0.1:$server_port;#" \
    "$1"
  for changed in "$work/servidor.pem" "$work/servidor.key;" "$work/rsa.pem" "127.0.0.1:$https_port ssl" "127.0.0.1:$server_port;"; do
    grep -qF "$changed" "$1" || fail "o site mudou de forma: $changed não foi posto"
  done
}
# The README's commands as written, in a subshell where its programs act on the private folder.
run_readme() {
  (
    editor() { edit_site "$@"; }
    nginx() { command nginx -p "$work" -c "$etc/nginx.conf" "$@"; }
    systemctl() {
      [[ $* == "reload nginx" ]] || fail "systemctl $* no README"
      if [[ -s $work/nginx.pid ]]; then nginx -s reload; else nginx; fi
    }
    eval "$(sed -e "s#/etc/nginx/#$etc/#g" -e "s#/usr/local/share/zalt-server/#$work/share/#g" \
      -e "s#/etc/zalt-server/#$work/#g" -e "s#127\.0\.0\.1:443 #127.0.0.1:$https_port #g" <<<"$1")"
  )
}

install_site=$(readme_block "$readme" '9. **Behind a proxy' 'sites-enabled')
[[ -n $install_site ]] || fail "o passo 9 do README não instala o site do nginx"
# The site's own installation comment links the file the README installs.
link=$(sed -n 's/^#   \(ln -s .*\)$/\1/p' "$site")
grep -qxF "$link" <<<"$install_site" || fail "o comentário do site diz \"$link\", o passo 9 do README não"
run_readme "$install_site" >"$work/readme.out" 2>&1 ||
  fail "o passo 9 do README, seguido à letra, falhou (nginx -t): $(cat "$work/readme.out")"
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$https_port") 2>/dev/null && break
  sleep 0.1
done

# The handshakes: what a client offers alone, and whether the site takes it. A refusal counts only
# beside the taken cases, which show that the client could handshake at all.
handshakes=(
  "TLS 1.3, X25519|aceito|-tls1_3 -groups X25519"
  "TLS 1.3, P-256|aceito|-tls1_3 -groups P-256"
  "TLS 1.3, P-384|aceito|-tls1_3 -groups P-384"
  "ffdhe2048 sozinho|recusado|-groups ffdhe2048"
  "ffdhe8192 sozinho|recusado|-groups ffdhe8192"
  "X448 sozinho|recusado|-groups X448"
  "P-521 sozinho|recusado|-groups P-521"
  "TLS 1.2 ECDHE-ECDSA-AES128-GCM-SHA256|aceito|-tls1_2 -cipher ECDHE-ECDSA-AES128-GCM-SHA256"
  "TLS 1.2 ECDHE-RSA-AES256-GCM-SHA384|aceito|-tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384"
  "TLS 1.2 ECDHE-RSA-CHACHA20-POLY1305|aceito|-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305"
  "TLS 1.2 CBC ECDHE-ECDSA-AES128-SHA256|recusado|-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA256"
  "TLS 1.2 CBC ECDHE-RSA-AES256-SHA|recusado|-tls1_2 -cipher ECDHE-RSA-AES256-SHA"
  "TLS 1.2 RSA estático AES128-GCM-SHA256|recusado|-tls1_2 -cipher AES128-GCM-SHA256"
  "TLS 1.2 DHE-RSA-AES128-GCM-SHA256|recusado|-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256"
)
# openssl s_client: true when the handshake is done.
handshake() {
  # shellcheck disable=SC2086 # the options of a row, one word each
  openssl s_client -connect "127.0.0.1:$https_port" -servername "$host" $1 </dev/null >"$work/handshake.out" 2>&1
}
wrong_handshakes=()
for row in "${handshakes[@]}"; do
  IFS='|' read -r offered expected options <<<"$row"
  handshake "$options" && got=aceito || got=recusado
  printf '  %-8s  %s\n' "$got" "$offered"
  [[ $got == "$expected" ]] || wrong_handshakes+=("$offered: $got, devia ser $expected")
done
[[ ${#wrong_handshakes[@]} -eq 0 ]] || fail "handshakes fora da política do servidor: ${wrong_handshakes[*]}"
# A TLS 1.2 ticket (handed over during the handshake) lives as long as the server's sessions.
handshake -tls1_2 || fail "handshake TLS 1.2 recusado"
grep -q 'TLS session ticket lifetime hint: 3600 ' "$work/handshake.out" ||
  fail "o ticket não vale 1 hora: $(grep -i 'ticket' "$work/handshake.out")"

# curl from 127.0.0.2 through nginx; prints the reply's headers and body.
through_nginx() {
  curl -sS -D - --max-time 60 --interface 127.0.0.2 --cacert "$work/confiaveis.pem" \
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

# The certificate's end behind nginx, as the README's step 9 reads it: the end of the certificate served
# (either of the two), and the check on the file, failing within 30 days of its end.
end_of() { openssl x509 -noout -enddate -in "$1"; }
look_at_the_end() { run_readme "$(readme_block "$readme" '9. **Behind a proxy' 'openssl x509 -noout -enddate')"; }
served_end() { look_at_the_end 2>/dev/null | grep '^notAfter=' || true; }
old_ends="$(end_of "$work/servidor.pem") $(end_of "$work/rsa.pem")"
! look_at_the_end >"$work/fim.out" 2>&1 || fail "a verificação dos 30 dias passou num certificado de 1 dia"
end=$(grep '^notAfter=' "$work/fim.out") || fail "o passo 9 não mostra o fim do certificado: $(cat "$work/fim.out")"
[[ " $old_ends " == *" $end "* ]] || fail "o fim mostrado, $end, não é o do certificado servido ($old_ends)"
# Renewed as step 4 does: nginx serves the old certificate until it is reloaded (step 7).
make_certificates 400
new_ends="$(end_of "$work/servidor.pem") $(end_of "$work/rsa.pem")"
look_at_the_end >"$work/fim.out" 2>&1 || fail "a verificação dos 30 dias falhou num certificado de 400 dias"
[[ " $old_ends " == *" $(served_end) "* ]] || fail "o nginx serviu o certificado novo sem ser recarregado"
run_readme "systemctl reload nginx" >"$work/reload.out" 2>&1 || fail "nginx não recarregou: $(cat "$work/reload.out")"
for _ in $(seq 1 100); do
  [[ " $new_ends " == *" $(served_end) "* ]] && break
  sleep 0.1
done
[[ " $new_ends " == *" $(served_end) "* ]] || fail "recarregado, o nginx não serve o certificado novo: $(served_end)"

stop_nginx
access="$work/logs/zalt-server.access.log"
[[ $(grep -c '/Zuvurazev/ZaltEmissao.asp' "$access") -eq 2 ]] || fail "log de acesso inesperado: $(cat "$access")"
! grep -qE 'SENHA|zalt-admin|senha-errada|\?' "$access" || fail "o log de acesso guarda a consulta: $(cat "$access")"
! grep -qE 'SENHA|zalt-admin|senha-errada' "$work/logs/"*error.log 2>/dev/null || fail "o log de erros guarda a consulta"
echo "OK: o passo 9 do README e nginx -t, os handshakes da política do servidor, o endereço do cliente, o cookie Secure, o log de acesso sem a consulta e o fim do certificado antes e depois de recarregar o nginx"
