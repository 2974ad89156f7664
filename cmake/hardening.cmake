# Hardening of everything we build, on both systems, as Debian's dpkg-buildflags gives it with
# hardening=+all: a stack protector, fortified calls where the compiler optimises, format
# checks, and on Linux read-only relocations bound at start; on Windows what the loader
# honours. Sanitizer and fuzz builds leave out what clashes with their run-times.
option(KJP_HARDEN "Build with the hardening flags" ON)
if(NOT KJP_HARDEN)
  return()
endif()

target_compile_options(kjp_options INTERFACE -fstack-protector-strong -Wformat
                                             -Werror=format-security)
# No build folder's or clone's path in what we ship: sources are named from their folder.
target_compile_options(kjp_options INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# The sanitizers intercept the very calls FORTIFY replaces, and FORTIFY needs optimisation,
# which only these build types have. CMake passes no CPPFLAGS, so it is defined here.
if(NOT (KJP_SANITIZE OR KJP_THREAD_SANITIZE OR KJP_FUZZ))
  set(kjp_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_compile_options(kjp_options INTERFACE $<${kjp_optimised}:-U_FORTIFY_SOURCE>
                                               $<${kjp_optimised}:-D_FORTIFY_SOURCE=2>)
endif()

if(WIN32)
  # mingw-w64's stack protector and fortified calls live in libssp, named after the objects;
  # its canary comes from CryptGenRandom, so the program imports advapi32 too.
  target_link_libraries(kjp_options INTERFACE ssp)
  # Relocatable, no-execute data, a 64-bit address space, Terminal Server aware, and the
  # headers give Windows 10 as the oldest system, which the program needs. No link time in the
  # header, so that a build is the same bytes each time.
  target_link_options(kjp_options INTERFACE
    -Wl,--dynamicbase,--nxcompat,--high-entropy-va,--tsaware
    -Wl,--major-subsystem-version,10,--minor-subsystem-version,0
    -Wl,--major-os-version,10,--minor-os-version,0
    -Wl,--no-insert-timestamp)
else()
  target_link_options(kjp_options INTERFACE -Wl,-z,relro,-z,now)
endif()
