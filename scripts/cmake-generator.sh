# Sourced by the build scripts: Ninja keeps both cores busy across targets; a
# build folder keeps the generator it was made with.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
