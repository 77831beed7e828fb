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
