#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a server may do to the records, on a real PostgreSQL server
# (postgres_server.sh) and a misbehaving one played by pg_relay.py on 127.0.0.1:
#   postgres_trust_test.sh TAVRIN_CLI
# - text that is not UTF-8 goes as the JSON has it, the raw bytes in _hex;
# - a row sent again because it changed in the file replaces the server's;
# - a record the server refuses is kept aside with its reason, later ones go,
#   and --retry-refused sends it once the server takes it;
# - the server's notices never reach the terminal raw;
# - a silent or frozen server holds neither `history --forward` nor a run
#   past the stated bounds, with one warning;
# - no secret of a connection string is ever shown;
# - someone else's tavrin_records is refused with the column that differs and
#   left as it was; the first tavrin's own table is taken and migrated.
set -euo pipefail
cli=$(realpath "$1")
source "$(dirname "$0")/postgres_server.sh"

url="postgresql://postgres@127.0.0.1:$port/postgres"
file="$work/history.sqlite"
export XDG_CONFIG_HOME="$work/config"
unset TAVRIN_HISTORY_DB
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
raw_escape() { grep -q $'\x1b' "$@"; }

head -c 1024 /dev/urandom >"$work/app.bin"
# 产品 in GB18030: the window shows it, the server's text cannot hold it raw.
"$cli" pack -o "$work/gb.zpr" --product $'\xb2\xfa\xc6\xb7' --section "0x08010000:$work/app.bin" >/dev/null

echo "== text that is not UTF-8 goes with its raw bytes beside it"
"$cli" test --port virtual --history "$file" --history-db "$url" --tag $'SN\xff-1' >/dev/null 2>"$work/err" || fail "test run: $(cat "$work/err")"
"$cli" download --port /dev/tavrin-no-such-port --history "$file" --history-db "$url" --tag gb "$work/gb.zpr" >/dev/null 2>"$work/err" && fail "missing port exited 0"
[ -s "$work/err" ] && grep -q "records not sent" "$work/err" && fail "not sent: $(cat "$work/err")"
[ "$(sql "select tag_hex from tavrin_records where tag = 'SN'||chr(65533)||'-1'")" = 534eff2d31 ] || fail "tag: $(sql 'select tag, tag_hex from tavrin_records')"
[ "$(sql "select product_hex from tavrin_records where tag = 'gb'")" = b2fac6b7 ] || fail "product_hex"
[ "$(sql "select product = chr(65533)||chr(65533)||chr(439) from tavrin_records where tag = 'gb'")" = t ] || fail "product: $(sql "select product from tavrin_records where tag = 'gb'")"
[ "$(sql "select count(*) from tavrin_records where station_hex is not null or tag = 'gb' and tag_hex is not null")" = 0 ] || fail "_hex where the text is UTF-8"
[ "$(sql "select obj_description('tavrin_records'::regclass, 'pg_class')")" = "tavrin_records schema 2" ] || fail "no mark on our table"

echo "== a row sent again because it changed in the file replaces the server's"
# As a run first sent as interrupted, whose end came later from the journal.
sql "UPDATE tavrin_records SET outcome = 'interrupted' WHERE tag = 'gb'" >/dev/null
sqlite3 "$file" "UPDATE records SET forwarded_at = NULL WHERE tag = 'gb'"
"$cli" history --history "$file" --history-db "$url" --forward >/dev/null 2>"$work/err" || fail "forward: $(cat "$work/err")"
[ "$(sql "select outcome from tavrin_records where tag = 'gb'")" = open_failed ] ||
  fail "the server kept $(sql "select outcome from tavrin_records where tag = 'gb'")"
[ "$(sql "select count(*) from tavrin_records where tag = 'gb'")" = 1 ] || fail "the row is there twice"

echo "== a refused record is kept aside; later ones go; --retry-refused sends it"
sql "CREATE FUNCTION line_rules() RETURNS trigger LANGUAGE plpgsql AS \$\$
BEGIN
  RAISE NOTICE 'checked %', E'\\x1b]0;pwned\\x07';
  IF NEW.tag = 'scrap-me' THEN RAISE EXCEPTION 'tag % is on the scrap list%', NEW.tag, E'\\x1b[2J'; END IF;
  IF NEW.tag = 'warn-me' THEN RAISE WARNING 'odd tag%', E'\\x1b[31m'; END IF;
  RETURN NEW;
END \$\$;
CREATE TRIGGER line_rules BEFORE INSERT ON tavrin_records FOR EACH ROW EXECUTE FUNCTION line_rules();"
# Kept locally while the server is away, then sent in one go, the refused one
# between the others.
for tag in before scrap-me warn-me after; do
  "$cli" test --port virtual --history "$file" --tag "$tag" >/dev/null 2>&1 || fail "test run $tag"
done
"$cli" history --history "$file" --history-db "$url" --forward >"$work/out" 2>"$work/err" && fail "a refusal exited 0"
grep -q "^3 records sent" "$work/out" || fail "forward said: $(cat "$work/out") $(cat "$work/err")"
grep -q '1 record refused .* kept aside: tag scrap-me is on the scrap list\\x1B\[2J' "$work/err" || fail "refusal: $(cat "$work/err")"
grep -q 'says: WARNING: odd tag\\x1B\[31m' "$work/err" || fail "the warning: $(cat "$work/err")"
raw_escape "$work/out" "$work/err" && fail "raw escape bytes reached the terminal: $(cat -v "$work/err")"
grep -Eq "NOTICE|checked|pwned" "$work/err" && fail "a notice reached the terminal: $(cat -v "$work/err")"
[ "$(grep -c . "$work/err")" = 2 ] || fail "not two lines: $(cat "$work/err")"
[ "$(sql "select count(*) from tavrin_records where tag in ('before', 'warn-me', 'after')")" = 3 ] || fail "later records held back"
[ "$(sql "select count(*) from tavrin_records where tag = 'scrap-me'")" = 0 ] || fail "the refused one is there"
"$cli" history --history "$file" --tag scrap-me >"$work/out" || fail "history"
grep -q 'refused: tag scrap-me is on the scrap list\\x1B\[2J' "$work/out" || fail "history does not show the refusal: $(cat -v "$work/out")"
raw_escape "$work/out" && fail "history shows raw escape bytes"
"$cli" history --history "$file" --tag scrap-me --json | grep -q '"refused_reason":"tag scrap-me' || fail "no refused_reason in JSON"
"$cli" history --history "$file" --tag before | grep -q SERVER && fail "a refusal column without a refusal"
# Plain --forward leaves it aside (exit 0: nothing new failed) ...
"$cli" history --history "$file" --history-db "$url" --forward >"$work/out" 2>"$work/err" || fail "forward after: $(cat "$work/err")"
grep -q "^0 records sent" "$work/out" || fail "sent again: $(cat "$work/out")"
# ... a retry while the rule holds keeps it aside, with the reason ...
"$cli" history --history "$file" --history-db "$url" --forward --retry-refused >"$work/out" 2>"$work/err" && fail "refused again, exit 0"
grep -q "1 record refused" "$work/err" || fail "retry: $(cat "$work/err")"
# ... and once the line lets it through, the retry sends it.
sql "DROP TRIGGER line_rules ON tavrin_records"
"$cli" history --history "$file" --history-db "$url" --forward --retry-refused >"$work/out" 2>"$work/err" || fail "retry: $(cat "$work/err")"
grep -q "^1 record sent" "$work/out" || fail "retry said: $(cat "$work/out")"
[ "$(sql "select count(*) from tavrin_records where tag = 'scrap-me'")" = 1 ] || fail "retry did not send it"
"$cli" history --history "$file" --tag scrap-me | grep -q refused && fail "still shown refused"
"$cli" history --history "$file" --retry-refused >/dev/null 2>&1 && fail "--retry-refused without --forward accepted"

echo "== a silent server: bounded, one warning"
start_relay silent 40
silent="postgresql://postgres@127.0.0.1:$relay_port/postgres?sslpassword=sekret-key"
"$cli" test --port virtual --history "$file" --tag pending >/dev/null 2>&1
start=$(date +%s%N)
"$cli" history --history "$file" --history-db "$silent" --forward >"$work/out" 2>"$work/err" && fail "silent server, exit 0"
took=$(ms_since "$start")
echo "history --forward to a silent server: $took ms"
[ "$took" -lt 4500 ] || fail "history --forward took $took ms"
grep -q "did not answer within 3 s" "$work/err" || fail "no reason: $(cat "$work/err")"
grep -q sekret "$work/out" "$work/err" && fail "sslpassword shown: $(cat "$work/err")"
start=$(date +%s%N)
code=0
"$cli" download --port /dev/tavrin-no-such-port --history "$file" --history-db "$silent" --tag silent "$work/gb.zpr" >/dev/null 2>"$work/err" || code=$?
took=$(ms_since "$start")
echo "download (port missing) with a silent server: $took ms, exit $code"
[ "$code" = 3 ] || fail "exit $code"
[ "$took" -lt 3000 ] || fail "took $took ms"
[ "$(grep -c "records not sent" "$work/err")" = 1 ] || fail "not one warning: $(cat "$work/err")"
grep -q sekret "$work/err" && fail "sslpassword shown"
"$cli" history --history "$file" --tag silent --json | grep -q '"outcome":"open_failed"' || fail "the end of the run was lost"

echo "== a server that freezes mid-statement: bounded"
start_relay freeze 40
start=$(date +%s%N)
"$cli" history --history "$file" --history-db "postgresql://postgres@127.0.0.1:$relay_port/postgres" --forward >"$work/out" 2>"$work/err" && fail "frozen server, exit 0"
took=$(ms_since "$start")
echo "history --forward to a frozen server: $took ms"
[ "$took" -lt 6500 ] || fail "took $took ms"
grep -q "did not answer within 5 s" "$work/err" || fail "no reason: $(cat "$work/err")"

echo "== secrets"
"$cli" history --history "$file" --history-db "postgresql://postgres:sek%ret@127.0.0.1:$port/postgres" --forward >"$work/out" 2>"$work/err" && fail "unparsable string, exit 0"
grep -q "cannot be parsed" "$work/err" || fail "no reason: $(cat "$work/err")"
grep -q "sek" "$work/out" "$work/err" && fail "shown: $(cat "$work/out" "$work/err")"
"$cli" test --port virtual --history "$file" --history-db "postgresql://postgres:100%25-sekret@127.0.0.1:$relay_port/postgres" >/dev/null 2>"$work/err" || fail "test run"
grep -q "records not sent to user=postgres" "$work/err" || fail "no warning: $(cat "$work/err")"
grep -q "sekret" "$work/err" && fail "shown: $(cat "$work/err")"

echo "== someone else's table is refused and left as it was; the first tavrin's is taken"
sql "CREATE DATABASE other" && sql "CREATE DATABASE legacy"
sql other "CREATE TABLE tavrin_records (id integer PRIMARY KEY, serial text)"
"$cli" history --history "$file" --history-db "postgresql://postgres@127.0.0.1:$port/other" --forward >"$work/out" 2>"$work/err" && fail "foreign table, exit 0"
grep -q "tavrin_records is left as it is: it is not tavrin's: its column id is integer, not text" "$work/err" || fail "reason: $(cat "$work/err")"
[ "$(sql other "select string_agg(attname, ',' order by attnum) from pg_attribute where attrelid = 'tavrin_records'::regclass and attnum > 0")" = id,serial ] || fail "the table was altered"
columns="id text PRIMARY KEY, kind text, started_at text, ended_at text, host text, \"user\" text, station text, front_end text,
  tool_version text, port text, device_path text, adapter text, image_path text, image_size bigint, image_crc32 text,
  product text, product_hex text, sequence text, bytes_sent bigint, bytes_total bigint, outcome text, message text,
  reason text, exit_code bigint, tag text"
sql legacy "CREATE TABLE tavrin_records ($columns)"
"$cli" test --port virtual --history "$file" --tag $'L\xfe' >/dev/null 2>&1 || fail "test run"
"$cli" history --history "$file" --history-db "postgresql://postgres@127.0.0.1:$port/legacy" --forward >"$work/out" 2>"$work/err" || fail "legacy: $(cat "$work/err")"
[ "$(sql legacy "select count(*) from tavrin_records where tag_hex is not null")" = 1 ] || fail "legacy table not migrated"
[ "$(sql legacy "select obj_description('tavrin_records'::regclass, 'pg_class')")" = "tavrin_records schema 2" ] || fail "legacy not marked"
echo "PASS"
