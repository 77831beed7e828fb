# What the bench scripts share; they set root, the source tree, before sourcing it.

# The programs, from the bench build (cmake --preset bench) unless TESSEL or
# TIMEIT name others.
tessel=${TESSEL:-$root/build/bench/tessel}
timeit=${TIMEIT:-$root/build/bench/bench/tessel_timeit}

# The median of the numbers given; of an even count, the mean of the middle two.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
