# Sourced by the measuring scripts that drive a real window. rerun_under_xvfb makes sure of
# the packages, builds the targets named (one word, space-separated) and runs the calling
# script again under Xvfb with Mesa's software GL: with its arguments, then "inside".
#
#   rerun_under_xvfb "$0" "quillmere save_memory" "$megabytes"
rerun_under_xvfb() {
    local script=$1 targets=$2
    shift 2
    source scripts/deps.sh
    ensure_packages build gui smoke measure
    local target_list
    read -r -a target_list <<<"$targets"
    cmake --build build --target "${target_list[@]}" >/dev/null
    export LIBGL_ALWAYS_SOFTWARE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$script" "$@" inside
}
