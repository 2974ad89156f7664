#include "conversion/view_guard_posix.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace Module1::os {
namespace {

// Shared with the handler, which may run on any thread.
std::atomic<std::uintptr_t> live_begin{0};
std::atomic<std::uintptr_t> live_end{0};
std::atomic<bool> live_cut{false};
// Asked before the handler is installed: sysconf is not safe in a signal handler.
std::atomic<std::uintptr_t> page_size{0};
struct sigaction previous_action {};

void PassOn(int signal, siginfo_t* info, void* context) {
  if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
    previous_action.sa_sigaction(signal, info, context);
  } else if (previous_action.sa_handler != SIG_IGN && previous_action.sa_handler != SIG_DFL) {
    previous_action.sa_handler(signal);
  } else {
    // The fault comes back on return and, with the default action, ends the process as it
    // would have without us.
    ::signal(signal, SIG_DFL);
  }
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address < live_begin.load() || address >= live_end.load())
    return PassOn(signal, info, context);
  const std::uintptr_t page = page_size.load();
  // The mmap system call itself, which is safe in a signal handler on Linux (the C library's
  // wrapper adds nothing but errno).
  const long mapped = ::syscall(SYS_mmap, address & ~(page - 1), page, PROT_READ,
                                MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == -1) return PassOn(signal, info, context);
  live_cut.store(true);
}

// AddressSanitizer, which catches SIGBUS itself, lets a program set its own handler by default
// (handle_sigbus=1); its handler is then the previous one that other faults are passed on to.
void InstallHandler() {
  static const bool installed = [] {
    page_size.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous_action);
    return true;
  }();
  (void)installed;
}

}  // namespace

void GuardView(const char* data, std::size_t size) {
  InstallHandler();
  live_cut.store(false);
  live_end.store(0);
  live_begin.store(reinterpret_cast<std::uintptr_t>(data));
  live_end.store(reinterpret_cast<std::uintptr_t>(data) + size);
}

bool GuardedViewWasCut(const char* data) {
  return live_begin.load() == reinterpret_cast<std::uintptr_t>(data) && live_cut.load();
}

void UnguardView(const char* data) {
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (live_begin.compare_exchange_strong(begin, 0)) live_end.store(0);
}

}  // namespace Module1::os
