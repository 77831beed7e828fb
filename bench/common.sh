# What the bench scripts share; they set root, the source tree, before sourcing it.

# The programs, from the bench build (cmake --preset bench) unless TESSEL or
# TIMEIT name others.
tessel=${TESSEL:-$root/build/bench/tessel}
timeit=${TIMEIT:-$root/build/bench/bench/tessel_timeit}

# The median of the numbers given; of an even count, the mean of the middle two.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Reads "[-n RUNS] [-templates DIR] EVENTFILE" into runs (21 unless given),
# templates (-templates and the directory, or nothing) and eventFile; calls
# the script's usage on anything else.
readRunOptions() {
  runs=21
  templates=()
  eventFile=
  while (($# > 0)); do
    case $1 in
      -n) (($# >= 2)) || usage; runs=$2; shift 2 ;;
      -templates) (($# >= 2)) || usage; templates=(-templates "$(realpath "$2")"); shift 2 ;;
      -*) usage ;;
      *) [[ -z $eventFile ]] || usage; eventFile=$(realpath "$1"); shift ;;
    esac
  done
  [[ -n $eventFile && $runs =~ ^[0-9]+$ ]] && ((runs >= 1)) || usage
}

# The median of the per-run ratios a[i] / b[i] of two lists of times.
ratio() {
  local -n a=$1 b=$2
  local r=() i
  for ((i = 0; i < runs; i++)); do
    r+=("$(awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { printf "%.4f", x / y }')")
  done
  median "${r[@]}"
}

# timeInTurn F1 A1 F2 A2 F3 A3: one untimed run of each timing function F,
# then runs rounds in which each F appends its time to the array named A, the
# order rotating from round to round so that all see the same load.
timeInTurn() {
  local fns=("$1" "$3" "$5") i k
  local -n times0=$2 times1=$4 times2=$6
  times0=() times1=() times2=()
  for fn in "${fns[@]}"; do "$fn" >/dev/null; done
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < 3; k++)); do
      case $(((i + k) % 3)) in
        0) times0+=("$("${fns[0]}")") ;;
        1) times1+=("$("${fns[1]}")") ;;
        2) times2+=("$("${fns[2]}")") ;;
      esac
    done
  done
}
