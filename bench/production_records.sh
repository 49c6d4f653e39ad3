#!/usr/bin/env bash
# Makes the records of a large production for the speed of pelorin-report -production: from
# the records of one real test plan (a folder where pelorin-plan tested a chip pair, its
# pelorin-plans.jsonl with the plan's begin and end lines and pelorin-runs.jsonl with its
# steps' runs), PLANS copies of that plan in OUT_DIR, each with a plan id, run numbers and
# dates of its own, on 5,000 chip pairs (chips 100001 to 110000) tested in turn, so that the
# first pairs are tested again; every 20th plan fails its slot 2 chip.
#
#   bench/production_records.sh PLAN_FOLDER OUT_DIR [PLANS]
#
# 12,500 plans of six steps (the example plan) are 100,000 record lines: 75,000 run lines and
# 25,000 plan lines, of 10,000 chips.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 PLAN_FOLDER OUT_DIR [PLANS]" >&2
    exit 2
fi
from="$1"
out="$2"
plans="${3:-12500}"
mkdir -p "$out"
for record in pelorin-plans.jsonl pelorin-runs.jsonl; do
    [ -f "$from/$record" ] || { echo "production_records: no $from/$record" >&2; exit 1; }
done
awk -v plans="$plans" -v out="$out" '
    # The civil date of a day counted from 1970-01-01.
    function civil(z,    era, doe, yoe, y, doy, mp, d, m) {
        z += 719468
        era = int(z / 146097)
        doe = z - era * 146097
        yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
        y = yoe + era * 400
        doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
        mp = int((5 * doy + 2) / 153)
        d = doy - int((153 * mp + 2) / 5) + 1
        m = mp < 10 ? mp + 3 : mp - 9
        return sprintf("%04d-%02d-%02d", y + (m <= 2), m, d)
    }
    FNR == 1 { file++ }
    file == 1 { planLines[++nPlan] = $0; next }
    file == 2 && index($0, "\"plan\":\"") > 0 { runLines[++nRun] = $0 }
    END {
        if (nPlan < 2 || nRun < 1) {
            print "production_records: the folder holds no whole plan" > "/dev/stderr"
            exit 1
        }
        match(planLines[1], /"plan_id":"[^"]*"/)
        id = substr(planLines[1], RSTART + 11, RLENGTH - 12)
        match(planLines[1], /"chip_1":[0-9]+/)
        chip1 = substr(planLines[1], RSTART + 9, RLENGTH - 9)
        match(planLines[1], /"chip_2":[0-9]+/)
        chip2 = substr(planLines[1], RSTART + 9, RLENGTH - 9)
        day0 = 20697  # 2026-09-01
        for (p = 0; p < plans; ++p) {
            pair = p % 5000
            c1 = 100001 + 2 * pair
            c2 = c1 + 1
            newId = sprintf("%s-%05d", id, p)
            date = civil(day0 + int(p / 125))
            n = 0
            for (i = 1; i <= nPlan + nRun; ++i) {
                line = i <= nPlan ? planLines[i] : runLines[i - nPlan]
                gsub(id, newId, line)
                gsub("\"chip_1\":" chip1, "\"chip_1\":" c1, line)
                gsub("\"chip_2\":" chip2, "\"chip_2\":" c2, line)
                gsub("\"chip\":" chip1 ",", "\"chip\":" c1 ",", line)
                gsub("\"chip\":" chip2 ",", "\"chip\":" c2 ",", line)
                gsub("\"chip\":" chip1 "}", "\"chip\":" c1 "}", line)
                gsub("\"chip\":" chip2 "}", "\"chip\":" c2 "}", line)
                gsub(/"(time|start|end)":"[0-9-]+T/, "&", line)
                gsub(/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T/, date "T", line)
                if (p % 20 == 7) {
                    gsub("\"chip\":" c2 ",\"slot\":2,\"verdict\":\"PASS\"",
                         "\"chip\":" c2 ",\"slot\":2,\"verdict\":\"FAIL\"", line)
                }
                print line > (out "/" (i <= nPlan ? "pelorin-plans.jsonl" : "pelorin-runs.jsonl"))
            }
        }
    }' "$from/pelorin-plans.jsonl" "$from/pelorin-runs.jsonl"
