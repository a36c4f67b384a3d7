#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built manuals, rendered as man shows them and as lintian checks them, but with every groff
# warning on (lintian asks only for the macro warnings): any warning fails, and every program's page
# has the sections a reader looks for.
# Usage: man_pages_test.sh MAN_DIR   (the build's folder of compressed pages, NAME.1.gz and NAME.5.gz)
set -euo pipefail
dir=$1
failures=0
pages=("$dir"/*.[15].gz)
[ -e "${pages[0]}" ] || { echo "FAIL: no manuals in $dir"; exit 1; }
sections=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "EXIT STATUS" "EXAMPLES" "SEE ALSO")
for page in "${pages[@]}"; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page: $warnings"
        failures=$((failures + 1))
    fi
    [[ $page == *.1.gz ]] || continue
    headings=$(zcat "$page" | sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p')
    for section in "${sections[@]}"; do
        if ! grep -qx "$section" <<<"$headings"; then
            echo "FAIL: $page has no $section section"
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ] || exit 1
echo "manuals: ${#pages[@]} pages render without a warning"
