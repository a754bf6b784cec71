# Shared by the package checks: failing with a message, and running the project's VST3 host test
# on an installed bundle.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The host test's identity, parameter and state checks, run on the bundle at the given path
# instead of the one in the build tree.
host_test_loads() {
    local host="$1" bundle="$2" log="$3"
    DUNMO_VST3_BUNDLE="$bundle" "$host" --gtest_brief=1 \
        --gtest_filter='HostedPlugin.Identity:HostedPlugin.ParametersWithDefaultTexts:HostedPlugin.StateMovesBetweenInstances' \
        > "$log" 2>&1 || { cat "$log"; fail "the VST3 host test does not load $bundle"; }
    grep -q "PASSED.*] 3 tests" "$log" || { cat "$log"; fail "the VST3 host test ran no tests on $bundle"; }
}
