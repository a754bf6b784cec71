# Runs ardour7-lua to its end. Should it stop on a signal, writes the signal and the backtraces
# into the logging file the caller named, and leaves gdb with status 200.
set pagination off
set confirm off
set debuginfod enabled off
# Symbols are read only when a crash needs them: reading them for every library Ardour loads
# would add seconds to every run.
set auto-solib-add off
set print thread-events off
set print inferior-events off
handle SIGPIPE SIGUSR1 SIGUSR2 nostop noprint pass
run
if $_isvoid ($_exitcode) && $_isvoid ($_exitsignal)
  sharedlibrary
  set logging overwrite on
  set logging redirect on
  set logging enabled on
  printf "signal %d\n", $_siginfo.si_signo
  bt
  thread apply all bt
  set logging enabled off
  kill
  quit 200
end
quit $_isvoid ($_exitcode) ? 128 + $_exitsignal : $_exitcode
