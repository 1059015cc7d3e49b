# The CPU time of processes, for the benchmarks that measure it (sourced; tests/e2e/session.sh
# gives e2e_descendants).
# bench_ticks_of PID: user and system clock ticks used so far; 0 for a process that is gone.
bench_ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# bench_percent TICKS SECONDS: those ticks as per cent of one core over SECONDS.
bench_percent() { awk -v t="$1" -v h="$(getconf CLK_TCK)" -v s="$2" 'BEGIN {printf "%.1f", 100 * t / h / s}'; }
# bench_median VALUES...: the middle one (the lower of the two middle ones of an even count).
bench_median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
