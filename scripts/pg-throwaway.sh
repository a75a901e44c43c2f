# Sourced: pg_start starts a PostgreSQL server in a new temporary folder on a free port
# (as the postgres system user when run as root, since initdb refuses root) and sets
# PG_URI; pg_stop stops it and removes the folder.
pg_bin() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] && echo "$d"
}

pg_start() {
  local bin port user
  bin=$(pg_bin) || return 1
  PG_DIR=$(mktemp -d /tmp/dravont-pg.XXXXXX)
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 55432)
  user=$(id -un)
  PG_RUN=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$PG_DIR"
    PG_RUN=(runuser -u postgres --)
    user=postgres
  fi
  "${PG_RUN[@]}" "$bin/initdb" -D "$PG_DIR/data" -U "$user" -A trust >"$PG_DIR/initdb.log" 2>&1 || { cat "$PG_DIR/initdb.log"; return 1; }
  "${PG_RUN[@]}" "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 30 \
      -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null || { cat "$PG_DIR/server.log"; return 1; }
  "${PG_RUN[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U "$user" dravont_test || return 1
  PG_BIN=$bin
  PG_PORT=$port
  PG_USER=$user
  PG_URI="postgresql://$user@127.0.0.1:$port/dravont_test"
  export PG_URI PG_BIN PG_PORT PG_USER PG_DIR
  echo "throwaway PostgreSQL at 127.0.0.1:$port"
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
  PG_DIR=
}
