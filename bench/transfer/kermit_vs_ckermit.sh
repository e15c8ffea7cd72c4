#!/bin/sh
# Our Kermit sender against C-Kermit as the sender, both into `gkermit -r -i` over one pty
# cable: 4 MB random binary + 4 MB text, alternating runs, median of five (or $2 runs).
# usage: bench/transfer/kermit_vs_ckermit.sh <build dir> [runs]
set -eu
build=${1:?usage: $0 <build dir> [runs]}
ninja -C "$build" transfer_kermit_vs_ckermit >/dev/null
exec "$build/bench/transfer/transfer_kermit_vs_ckermit" "${2:-5}"
