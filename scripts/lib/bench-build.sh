# Sourced by the benchmark scripts: BUILD_TYPE (RelWithDebInfo by default) and BUILD_DIR, the folder
# of that build. The tests' build folder is RelWithDebInfo's (build); another type gets a folder of
# its own (build-release...). Both may be given in the environment.
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
if [[ $BUILD_TYPE == RelWithDebInfo ]]; then BUILD_DIR=${BUILD_DIR:-build}; else BUILD_DIR=${BUILD_DIR:-build-${BUILD_TYPE,,}}; fi
