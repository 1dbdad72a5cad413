# A print server of the test's own, sourced by the print tests: its folders under $work, listening
# on loopback ($port) and on $work/cups.sock. The caller defines skip and fail.

# Writes the server's two settings files; lines given are added to cups-files.conf.
write_cupsd_conf() {
  cat > "$work/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Listen $work/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  {
    cat <<CONF
ServerRoot $work/conf
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
SystemGroup root
CONF
    for line in "$@"; do echo "$line"; done
  } > "$work/conf/cups-files.conf"
}

# Starts the server in the background ($cupsd_pid) and waits until it answers; skips the test
# when it cannot start here.
start_cupsd() {
  "$cupsd" -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" &
  cupsd_pid=$!
  export CUPS_SERVER="$work/cups.sock"
  for _ in $(seq 50); do
    [ -S "$work/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || skip "cupsd did not start: $(tail -n 5 "$work/log/error_log" 2>/dev/null)"
    sleep 0.2
  done
  lpstat -r >/dev/null 2>&1 || skip "cupsd does not answer"
}
