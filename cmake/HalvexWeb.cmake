# The browser build: `scripts/setup-web`, then `cmake --preset web` and
# `cmake --build --preset web`. Every library comes from the sysroot that setup-web builds from
# Debian's sources (HALVEX_WEB_SYSROOT); Emscripten's own ports cannot be used (its cache is frozen).
#
# Built: the engine libraries, the wire protocol, the ad network SDK (its events delivered by a
# browser timer: a page without -pthread has no worker thread), the game library (its message
# channel and analytics post through the browser's fetch), the sandbox page (halvex-sandbox.html)
# and the game (halvex.html), each with its .js, .wasm and the assets as a .data package. The
# game's embedded server is the server library's core (halvex_server_core: the service, SQLite
# storage and rankings, without the HTTP front, its threads, libpq or hiredis), reached through the
# message channel in the page (OnlineEndpoints, EmbeddedServer::InProcess).
# The data folder (stored settings, the embedded server's database) is on IDBFS, written back after
# each change (pre.js).

set(HALVEX_WEB_SYSROOT "${PROJECT_SOURCE_DIR}/build/web-deps/sysroot" CACHE PATH
    "The libraries built for wasm by scripts/setup-web")
if(NOT EXISTS "${HALVEX_WEB_SYSROOT}/lib/libSDL2.a")
    message(FATAL_ERROR "no wasm libraries in ${HALVEX_WEB_SYSROOT}: run scripts/setup-web first")
endif()
# The sysroot is searched before Emscripten's cache, whose SDL2 package only names the port.
list(PREPEND CMAKE_FIND_ROOT_PATH "${HALVEX_WEB_SYSROOT}")
list(PREPEND CMAKE_PREFIX_PATH "${HALVEX_WEB_SYSROOT}")

find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# Static SDL packages name their targets ...-static; our libraries link the plain names.
foreach(_halvex_lib SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer)
    if(NOT TARGET ${_halvex_lib})
        if(NOT TARGET ${_halvex_lib}-static)
            message(FATAL_ERROR "the wasm sysroot has no ${_halvex_lib}: run scripts/setup-web --clean all")
        endif()
        add_library(${_halvex_lib} ALIAS ${_halvex_lib}-static)
    endif()
endforeach()

# Emscripten's libc++ has <coroutine> only under experimental/: a shim gives the standard header.
# The same libc++ has no floating-point from_chars/to_chars and no std::bit_cast: a header
# included first into every C++ file adds them.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/src/apps/web/compat")
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/apps/web/compat/HalvexWebCompat.h>")

# Routines hand over between coroutines by tail calls (symmetric transfer): the browsers' wasm
# tail calls carry them. Needed: without the flag this clang refuses every file with a routine
# ("WebAssembly 'tail-call' feature not enabled"), so the page needs a browser with wasm tail
# calls (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-mtail-call>")
add_link_options("-mtail-call")

# Linking runs Emscripten's JavaScript optimiser under node, which needs Debian's node-acorn; a
# node from another vendor does not look in Debian's module folder by itself.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# A page has no fontconfig: Font.cpp looks for the two families at the paths the data package
# gives them (HALVEX_WEB_FONTS below), so the target the render library links stays empty.
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

add_subdirectory(src/engine)
add_subdirectory(src/sdk)
add_subdirectory(src/protocol)

# The game server's core alone (its folder stops before the desktop's front and backends).
add_subdirectory(src/server)

# The game library's message channel posts through the browser's fetch in the page
# (net/WebChannelFetch.cpp) instead of libcurl: an empty libcurl stands for what the library links
# on the desktop, so that its folder configures unchanged.
add_library(CURL::libcurl INTERFACE IMPORTED)
add_subdirectory(src/game)
set_source_files_properties("${PROJECT_SOURCE_DIR}/src/game/net/WebChannelCurl.cpp" DIRECTORY src/game
    PROPERTIES HEADER_FILE_ONLY ON)
target_sources(halvex_game PRIVATE "${PROJECT_SOURCE_DIR}/src/game/net/WebChannelFetch.cpp")
target_link_options(halvex_game INTERFACE "-sFETCH=1")

# The game servers a link may point the page at ("?server=ORIGIN") besides the page's own origin:
# origins ("https://host[:port]"), separated by ';'. Empty: only the page's own.
set(HALVEX_WEB_SERVER_ORIGINS "" CACHE STRING
    "Game server origins a link may point the page at besides its own (https://host[:port];...)")
foreach(_origin ${HALVEX_WEB_SERVER_ORIGINS})
    if(NOT _origin MATCHES "^https?://[^/?#@ ]+/?$")
        message(FATAL_ERROR "HALVEX_WEB_SERVER_ORIGINS: \"${_origin}\" is not an origin such as https://host:port")
    endif()
endforeach()

# The fonts the page's data package carries, at the paths Debian installs them to.
set(HALVEX_WEB_FONTS
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf;/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
    CACHE STRING "Font files packed into the page's data, at the same paths")

# halvex_web_page(<target>): the target becomes <target>.html, .js, .wasm and .data (the assets
# and fonts, loaded with the page's progress bar), its frames driven by the browser.
function(halvex_web_page target)
    set_target_properties(${target} PROPERTIES SUFFIX ".html")
    set(_preload "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets")
    foreach(_font ${HALVEX_WEB_FONTS})
        if(NOT EXISTS "${_font}")
            message(FATAL_ERROR "the font ${_font} is missing (scripts/setup installs the font packages)")
        endif()
        list(APPEND _preload "--preload-file=${_font}@${_font}")
    endforeach()
    target_link_options(${target} PRIVATE
        ${_preload}
        "--pre-js=${PROJECT_SOURCE_DIR}/src/apps/web/pre.js"
        "--shell-file=${PROJECT_SOURCE_DIR}/src/apps/web/shell.html"
        "-sALLOW_MEMORY_GROWTH=1" "-sINITIAL_MEMORY=64MB" "-sEXIT_RUNTIME=0"
        "-sMINIFY_HTML=0" # Debian's emscripten calls a minifier it does not ship
        # SDL's audio calls these library functions from JavaScript (Emscripten's SDL port would
        # add them); a file, as make and the shell would take the $ signs
        "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/src/apps/web/library-funcs.json"
        "-sMIN_WEBGL_VERSION=2" "-sMAX_WEBGL_VERSION=2"
        "-lidbfs.js") # the data folder in IndexedDB (pre.js)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${PROJECT_SOURCE_DIR}/src/apps/web/pre.js" "${PROJECT_SOURCE_DIR}/src/apps/web/shell.html"
        "${PROJECT_SOURCE_DIR}/src/apps/web/library-funcs.json")
endfunction()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/src/apps")
# The game's set-up library (halvex_app), which halvex.html links; the desktop program's own
# target there stays out of the build (the page has its own main, src/apps/web/GamePage.cpp).
add_subdirectory(src/apps/game EXCLUDE_FROM_ALL)
add_subdirectory(src/apps/web)
