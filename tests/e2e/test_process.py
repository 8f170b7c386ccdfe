"""The process plugin in the real program: a restart starts the same program again with the
same arguments, and this copy ends."""


def test_restart_starts_the_program_again_and_ends_this_copy(app, program_path):
    new = app.restart(program_path.resolve())
    assert [argv[1:] for argv in new.values()] == [list(app.args)], new
