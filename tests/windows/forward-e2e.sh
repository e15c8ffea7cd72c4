#!/usr/bin/env bash
# quorvane.exe under Wine forwarding to a Linux mosquitto over TLS: the broker's certificate is
# signed by a CA made here, which the INI's CaFile names; a record the terminal sends must reach
# a subscriber with its exact bytes, and the status log must say the connection stood.
#
# Sourced by scripts/windows-test.sh after program-e2e.sh (its e2e_write_ini, e2e_start,
# e2e_end, e2e_check_com1); needs, set by the caller: QV_DEPLOY, QV_COM1_PTY, QV_TERMINAL,
# QV_TERMSIM, QV_WORK (as program-e2e.sh says). The broker and the subscriber are stopped by
# their PIDs. Returns non-zero on any failure, with what was seen printed.

# forward_free_port: a TCP port on 127.0.0.1 that nobody listens on now.
forward_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# forward_wait FILE TEXT SECONDS: until FILE holds TEXT; false at the limit.
forward_wait() {
  local _
  for _ in $(seq 1 $(($3 * 10))); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

forward_e2e() {
  local app="$QV_WORK/app" tls="$QV_WORK/tls" log="$QV_WORK/quorvane.log"
  local port topic="qvwine/e2e" broker_pid sub_pid result=0
  mkdir -p "$app" "$tls"
  cp -r "$QV_DEPLOY/." "$app/"
  chmod -R u+w "$app"
  e2e_check_com1 || return 1

  # A CA of this run, and the broker's certificate for 127.0.0.1 signed by it.
  (cd "$tls" &&
   openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key \
           -out ca.crt -days 2 -subj "/CN=Quorvane Wine test CA" &&
   openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
           -out server.csr -subj "/CN=127.0.0.1" &&
   printf 'subjectAltName=IP:127.0.0.1\n' >server.ext &&
   openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt \
           -days 2 -extfile server.ext && chmod 644 server.key) >/dev/null 2>&1 || {
    echo "forward e2e: openssl could not make the certificates" >&2
    return 1
  }
  port=$(forward_free_port)
  {
    printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port"
    printf 'cafile %s\ncertfile %s\nkeyfile %s\n' "$tls/ca.crt" "$tls/server.crt" "$tls/server.key"
    [ "$(id -u)" = 0 ] && printf 'user root\n'
  } >"$QV_WORK/broker.conf"
  mosquitto -c "$QV_WORK/broker.conf" >"$QV_WORK/broker.log" 2>&1 &
  broker_pid=$!
  # The subscriber gives up at once on a broker that does not listen yet.
  if ! forward_wait "$QV_WORK/broker.log" "running" 20; then
    echo "forward e2e: the broker did not start" >&2
    cat "$QV_WORK/broker.log" >&2
    kill "$broker_pid" 2>/dev/null
    return 1
  fi
  stdbuf -oL mosquitto_sub -d -h 127.0.0.1 -p "$port" --cafile "$tls/ca.crt" -q 1 -v \
         -t "$topic/#" >"$QV_WORK/sub.out" 2>&1 &
  sub_pid=$!
  if ! forward_wait "$QV_WORK/sub.out" "received SUBACK" 20; then
    echo "forward e2e: the broker or its subscriber did not start" >&2
    cat "$QV_WORK/broker.log" "$QV_WORK/sub.out" >&2
    kill "$sub_pid" "$broker_pid" 2>/dev/null
    return 1
  fi

  e2e_write_ini "$app" KR418 "$QV_WORK/data.txt" "$QV_WORK"
  printf '[Forwarding]\r\nBroker=mqtts://127.0.0.1:%s\r\nTopic=%s\r\nCaFile=%s\r\n' \
         "$port" "$topic" "$(winepath -w "$tls/ca.crt")" >>"$app/quorvane.INI"
  if e2e_start "$app" "$log"; then
    if forward_wait "$log" "Inoltro al broker: connesso" 60; then
      echo "forward e2e: quorvane.exe connected to mqtts://127.0.0.1:$port (CA from CaFile)"
    else
      echo "forward e2e: quorvane.exe did not connect over TLS" >&2
      result=1
    fi
    local record=$'caff\xE8 via TLS;1,50'
    "$QV_TERMSIM" --line "$QV_TERMINAL" --baud 115200 --timeout 10000 --record "$record" \
        >"$QV_WORK/termsim.out" 2>&1 || result=1
    local bytes
    bytes=$(printf '%s' "$record" | base64)
    if forward_wait "$QV_WORK/sub.out" "\"bytes\":\"$bytes\"" 60; then
      echo "forward e2e: the record reached the Linux broker over TLS, byte-exact"
    else
      echo "forward e2e: the record did not reach the broker" >&2
      result=1
    fi
    e2e_end || result=1
  else
    result=1
  fi
  [ "$result" = 0 ] || cat "$log" "$QV_WORK/sub.out" >&2
  kill "$sub_pid" "$broker_pid" 2>/dev/null
  wait "$sub_pid" "$broker_pid" 2>/dev/null
  return "$result"
}
