# The hardening that Debian's dpkg-buildflags asks of a package: position-independent
# executables, fortified libc calls, stack protection, and read-only relocations bound at
# start-up. Applied to everything built here, tests and benchmarks included.
option(TARNWELL_HARDEN "Build with the usual hardening flags (PIE, fortify, stack protector, relro)"
       ON)
if(TARNWELL_HARDEN)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong)
    # Fortification needs the optimiser; a Debug build would only warn about it. Any
    # level the compiler sets by default is replaced, not redefined.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(-Wl,-z,relro,-z,now)
endif()
