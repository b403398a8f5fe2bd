# Makes sure the Debian packages given as arguments are installed: with apt-get when
# running as root, otherwise by printing the one command to run and stopping.
# Sourced by run.sh and test.sh.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" || {
            echo "apt-get could not install: ${missing[*]}"
            exit 1
        }
    else
        echo "Missing packages. Install them with:"
        echo "sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

# What building and running the game needs (and the glTF reader of gloamwick-import).
GW_BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev libsndfile1-dev libgtest-dev
                   libgmock-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core libtinygltf-dev
                   nlohmann-json3-dev libjpeg-dev)
# What the tests need on top: the sanitizer and fuzz compilers, a private X server and its
# driver, the debugger that reads crash dumps, sound measurement, a window manager and the
# X tools the focus tests use, and the glTF samples the importer's tests read.
GW_TEST_PACKAGES=(clang libclang-rt-14-dev xvfb xdotool lldb sox libx11-dev openbox x11-utils libxfixes-dev
                  assimp-testmodels)
# What the Windows build needs (./build-windows.sh): the mingw-w64 cross compiler with the
# posix thread model (its headers, C++ library and binutils), clang and lld which compile
# and link for it and write the PDB, and llvm (llvm-readobj, llvm-pdbutil) to check the
# exe's resources and the PDB. And what the Windows
# tests need on top: Wine to run the binaries, and a PulseAudio server whose null sink
# gives wave-out a device.
GW_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix clang lld googletest llvm)
GW_WINDOWS_TEST_PACKAGES=(wine wine64 pulseaudio pulseaudio-utils)
# What the web build needs (./build-web.sh): emscripten (its system libraries build on
# first use; its downloaded ports are not used) and Node.js to run its tools. And what the
# web tests need on top: a headless Chromium driven over its DevTools protocol from Python
# (the websocket client is ours), and GoogleTest's sources for the tests built for Node.js.
GW_WEB_PACKAGES=(emscripten nodejs)
GW_WEB_TEST_PACKAGES=(chromium googletest)
