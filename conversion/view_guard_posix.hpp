#pragma once

#include <cstddef>

// Another program may shorten the working copy while its view is read; touching a page beyond
// the new end then raises SIGBUS. While a view is guarded, the process's handler puts a page of
// zeros there and notes the loss, and the pass, which asks after using the text, reads the file
// afresh. One view is guarded at a time; faults elsewhere go to the handler there was before.
namespace Module1::os {

// Guards the view of `size` bytes at `data`, in place of the one guarded so far. The handler is
// installed by the first call.
void GuardView(const char* data, std::size_t size);

// Whether a fault in the guarded view at `data` met a part of the file that was gone.
bool GuardedViewWasCut(const char* data);

// The view at `data`, about to be unmapped, is guarded no longer; another view stays guarded.
void UnguardView(const char* data);

}  // namespace Module1::os
